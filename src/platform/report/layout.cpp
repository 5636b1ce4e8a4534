#include "platform/report/layout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QSizeF>

#include <algorithm>
#include <set>

#include "platform/dbf/value.h"
#include "platform/paths/paths.h"
#include "platform/ui/text.h"
#include "platform/strings/strings.h"

namespace tav::report {

const char* bandTypeName(BandType t) {
    switch (t) {
        case BandType::Title: return "title";
        case BandType::PageHeader: return "pageHeader";
        case BandType::GroupHeader: return "groupHeader";
        case BandType::Detail: return "detail";
        case BandType::GroupFooter: return "groupFooter";
        case BandType::PageFooter: return "pageFooter";
        case BandType::Summary: return "summary";
    }
    return "?";
}

dbf::Value blankOf(const dbf::FieldDef& field) {
    switch (field.type) {
        case 'N': case 'F': case 'I': case 'Y': case 'B': return dbf::Value(Decimal());
        case 'D': return dbf::Value(dbf::Date());
        case 'L': return dbf::Value(false);
        case 'C': return dbf::Value(std::string(size_t(std::max(field.width, 0)), ' '));
        default: return dbf::Value(std::string());
    }
}

namespace {

using strings::upper;

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

bool isName(std::string_view s) {
    if (s.empty() || !isNameStart(s[0])) return false;
    return std::all_of(s.begin(), s.end(), isNameChar);
}

// The first name in an expression that is neither a function, a keyword nor one of
// `known` (upper case): the compiler takes such a name for a memory variable, which
// a layout has none of.
std::string unknownName(std::string_view text, const std::set<std::string>& known) {
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '"' || c == '\'' || c == '[') {
            size_t end = text.find(c == '[' ? ']' : c, i + 1);
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        if (c == '.') {  // .AND. .T. and the like
            size_t j = i + 1;
            while (j < n && isNameStart(text[j])) ++j;
            i = (j < n && text[j] == '.' && j > i + 1) ? j + 1 : i + 1;
            continue;
        }
        if (c >= '0' && c <= '9') {
            while (i < n && (isNameChar(text[i]) || text[i] == '.')) ++i;
            continue;
        }
        if (!isNameStart(c)) { ++i; continue; }
        size_t start = i;
        while (i < n && isNameChar(text[i])) ++i;
        std::string name = upper(text.substr(start, i - start));
        size_t j = i;
        while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < n && text[j] == '(') continue;  // a function
        if (name == "M" && i < n && (text[i] == '.' || (text[i] == '-' && i + 1 < n && text[i + 1] == '>'))) {
            size_t k = i + (text[i] == '.' ? 1 : 2);
            size_t e = k;
            while (e < n && isNameChar(text[e])) ++e;
            return std::string(text.substr(start, e - start));
        }
        if (name == "AND" || name == "OR" || name == "NOT") continue;
        if (!known.count(name)) return std::string(text.substr(start, i - start));
    }
    return {};
}

// Walks the JSON with the path of what it looks at, so every fault says where it is.
class Loader {
public:
    Loader(std::string file, const dbf::FieldList& fields) : file_(std::move(file)) {
        layout_.file = file_;
        layout_.fields = fields;
    }

    Layout run(const QByteArray& json) {
        QJsonParseError pe;
        QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
        if (pe.error != QJsonParseError::NoError) {
            int line = 1, col = 1;
            // Qt's offset is just past the character at fault.
            for (int i = 0; i < pe.offset - 1 && i < json.size(); ++i) {
                if (json[i] == '\n') { ++line; col = 1; } else { ++col; }
            }
            fail("not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                 pe.errorString().toStdString());
        }
        if (!doc.isObject()) fail("the file must hold one JSON object");
        QJsonObject top = doc.object();
        allowKeys(top, {"page", "fonts", "parameters", "variables", "bands"});

        page(top.value("page"));
        fonts(top.value("fonts"));
        parameters(top.value("parameters"));
        // Groups and their names come first: variables reset on them.
        QJsonValue bandsValue = top.value("bands");
        if (!bandsValue.isArray()) fail("\"bands\" must be a list of bands");
        QJsonArray bands = bandsValue.toArray();
        collectGroups(bands);
        variableNames(top.value("variables"));
        buildNames();
        groupExpressions(bands);
        variables(top.value("variables"));
        for (int i = 0; i < bands.size(); ++i) band(bands[i], i);
        checkHeights();
        return std::move(layout_);
    }

private:
    [[noreturn]] void fail(const std::string& message) const {
        std::string where;
        for (const std::string& p : path_) where += p + ": ";
        throw ReportError("layout file " + file_ + ": " + where + message);
    }

    struct Scope {
        Loader& l;
        Scope(Loader& loader, std::string what) : l(loader) { l.path_.push_back(std::move(what)); }
        ~Scope() { l.path_.pop_back(); }
    };

    void allowKeys(const QJsonObject& o, std::initializer_list<const char*> keys) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* k : keys) ok = ok || it.key() == QLatin1String(k);
            if (!ok) fail("unknown key \"" + it.key().toStdString() + "\"");
        }
    }

    QJsonObject object(const QJsonValue& v, const std::string& what) const {
        if (!v.isObject()) fail(what + " must be an object");
        return v.toObject();
    }

    double number(const QJsonObject& o, const char* key, double def, bool required = false, bool positive = false) const {
        QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required) fail(std::string("\"") + key + "\" is missing");
            return def;
        }
        if (!v.isDouble()) fail(std::string("\"") + key + "\" must be a number");
        double d = v.toDouble();
        if (d < 0 || (positive && d == 0))
            fail(std::string("\"") + key + "\" must be " + (positive ? "more than zero" : "zero or more"));
        return d;
    }

    QString string(const QJsonObject& o, const char* key, bool required) const {
        QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required) fail(std::string("\"") + key + "\" is missing");
            return {};
        }
        if (!v.isString()) fail(std::string("\"") + key + "\" must be text");
        return v.toString();
    }

    bool boolean(const QJsonObject& o, const char* key) const {
        QJsonValue v = o.value(key);
        if (v.isUndefined()) return false;
        if (!v.isBool()) fail(std::string("\"") + key + "\" must be true or false");
        return v.toBool();
    }

    std::string newName(const QString& given, const char* what) {
        std::string name = given.toStdString();
        if (!isName(name)) fail(std::string(what) + " name \"" + name + "\" must be letters, digits and '_'");
        std::string up = upper(name);
        for (const dbf::FieldDef& f : layout_.fields)
            if (upper(f.name) == up) fail(std::string(what) + " " + name + " has the name of a field of the table");
        if (up == "PAGENO" || up == "ROWCOUNT") fail(std::string(what) + " " + name + " has the name of a report variable");
        if (!taken_.insert(up).second) fail(std::string(what) + " " + name + " is defined twice");
        return up;
    }

    // ---- page, fonts, parameters ----

    void page(const QJsonValue& v) {
        Scope s(*this, "page");
        Page& p = layout_.page;
        if (v.isUndefined()) return;
        QJsonObject o = object(v, "\"page\"");
        allowKeys(o, {"size", "orientation", "margins"});
        QString size = string(o, "size", false);
        if (size.isEmpty()) size = "A4";
        QPageSize::PageSizeId id;
        if (size.compare("A4", Qt::CaseInsensitive) == 0) { id = QPageSize::A4; p.size = "A4"; }
        else if (size.compare("Letter", Qt::CaseInsensitive) == 0) { id = QPageSize::Letter; p.size = "Letter"; }
        else if (size.compare("Legal", Qt::CaseInsensitive) == 0) { id = QPageSize::Legal; p.size = "Legal"; }
        else fail("size \"" + size.toStdString() + "\" is not one of A4, Letter, Legal");
        QString orient = string(o, "orientation", false);
        if (orient.isEmpty() || orient == "portrait") p.landscape = false;
        else if (orient == "landscape") p.landscape = true;
        else fail("orientation \"" + orient.toStdString() + "\" is not portrait or landscape");
        QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
        p.width = p.landscape ? mm.height() : mm.width();
        p.height = p.landscape ? mm.width() : mm.height();
        QJsonValue m = o.value("margins");
        if (!m.isUndefined()) {
            Scope ms(*this, "margins");
            QJsonObject mo = object(m, "\"margins\"");
            allowKeys(mo, {"left", "top", "right", "bottom"});
            p.left = number(mo, "left", p.left);
            p.top = number(mo, "top", p.top);
            p.right = number(mo, "right", p.right);
            p.bottom = number(mo, "bottom", p.bottom);
        }
        if (p.left + p.right >= p.width || p.top + p.bottom >= p.height) fail("the margins leave no room on the page");
    }

    void fonts(const QJsonValue& v) {
        Font def;
        def.name = "default";
        layout_.fonts.push_back(def);
        if (v.isUndefined()) return;
        Scope s(*this, "fonts");
        QJsonObject o = object(v, "\"fonts\"");
        // The default font first: the others take its family when they give none.
        std::vector<QString> names = {"default"};
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key() != "default") names.push_back(it.key());
        for (const QString& name : names) {
            if (!o.contains(name)) continue;
            Scope fs(*this, "font " + name.toStdString());
            QJsonObject fo = object(o.value(name), "a font");
            allowKeys(fo, {"family", "size", "bold"});
            Font f;
            f.name = name;
            f.family = string(fo, "family", false);
            if (f.family.isEmpty()) f.family = layout_.fonts[0].family;
            f.size = number(fo, "size", layout_.fonts[0].size, false, true);
            f.bold = boolean(fo, "bold");
            if (name == "default") layout_.fonts[0] = f;
            else layout_.fonts.push_back(f);
        }
    }

    int fontIndex(const QString& name) const {
        if (name.isEmpty()) return 0;
        for (size_t i = 0; i < layout_.fonts.size(); ++i)
            if (layout_.fonts[i].name == name) return int(i);
        fail("font \"" + name.toStdString() + "\" is not one of the layout's fonts");
    }

    void parameters(const QJsonValue& v) {
        if (v.isUndefined()) return;
        Scope s(*this, "parameters");
        QJsonObject o = object(v, "\"parameters\"");
        for (auto it = o.begin(); it != o.end(); ++it) {
            Parameter p;
            p.name = newName(it.key(), "parameter");
            QString type = it.value().toString();
            if (type == "text") p.type = 'C';
            else if (type == "number") p.type = 'N';
            else if (type == "date") p.type = 'D';
            else if (type == "logical") p.type = 'L';
            else fail("parameter " + it.key().toStdString() + ": type must be text, number, date or logical");
            layout_.parameters.push_back(p);
        }
    }

    // ---- groups and variables ----

    void collectGroups(const QJsonArray& bands) {
        for (int i = 0; i < bands.size(); ++i) {
            if (!bands[i].isObject()) continue;  // reported with the band
            QJsonObject o = bands[i].toObject();
            if (o.value("type").toString() != "groupHeader") continue;
            Scope s(*this, "band " + std::to_string(i + 1) + " (groupHeader)");
            QString name = string(o, "group", true);
            Group g;
            g.name = upper(name.toStdString());
            if (!isName(g.name)) fail("group name \"" + name.toStdString() + "\" must be letters, digits and '_'");
            if (g.name == "REPORT" || g.name == "PAGE") fail("a group may not be called " + name.toStdString());
            if (groupIndex(g.name) >= 0) fail("group " + name.toStdString() + " has two groupHeaders");
            layout_.groups.push_back(std::move(g));
        }
    }

    int groupIndex(const std::string& upperName) const {
        for (size_t i = 0; i < layout_.groups.size(); ++i)
            if (layout_.groups[i].name == upperName) return int(i);
        return -1;
    }

    void variableNames(const QJsonValue& v) {
        if (v.isUndefined()) return;
        if (!v.isArray()) fail("\"variables\" must be a list");
        QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) {
            Scope s(*this, "variable " + std::to_string(i + 1));
            QJsonObject o = object(a[i], "a variable");
            Variable var;
            var.name = newName(string(o, "name", true), "variable");
            layout_.variables.push_back(std::move(var));
        }
    }

    // The names expressions see beyond the table's fields, typed so that the
    // compiler checks their use.
    void buildNames() {
        for (const dbf::FieldDef& f : layout_.fields) known_.insert(upper(f.name));
        names_ = layout_.fields;
        names_.push_back({"PAGENO", 'N', 10, 0});
        names_.push_back({"ROWCOUNT", 'N', 10, 0});
        for (const Parameter& p : layout_.parameters)
            names_.push_back({p.name, p.type == 'C' ? 'M' : p.type, p.type == 'N' ? 20 : 10, p.type == 'N' ? 4 : 0});
        for (const Variable& v : layout_.variables) names_.push_back({v.name, 'N', 20, 4});
        for (size_t i = layout_.fields.size(); i < names_.size(); ++i) known_.insert(names_[i].name);
    }

    dbf::Expr compile(const QString& text) const {
        if (text.trimmed().isEmpty()) fail("the expression is empty");
        std::string bytes = ui::toCp1252(text);
        dbf::Expr e;
        try {
            e = dbf::Expr::compile(bytes, names_);
        } catch (const dbf::DbfError& err) {
            fail(err.what());
        }
        if (e.usesVariables()) {
            std::string name = unknownName(bytes, known_);
            fail("expression \"" + bytes + "\": " + (name.empty() ? std::string("a name") : name) +
                 " is not a field of the table, a parameter or a variable of the layout");
        }
        return e;
    }

    // What an expression gives for a row of empty fields, to check what the
    // compiler cannot see (the kind of a result).
    dbf::Value tryBlank(const dbf::Expr& e) const {
        class Blank : public dbf::FieldAccess {
        public:
            explicit Blank(const dbf::FieldList& f) : f_(f) {}
            dbf::Value field(int index) const override { return blankOf(f_[size_t(index)]); }
        private:
            const dbf::FieldList& f_;
        };
        try {
            return e.eval(Blank(names_));
        } catch (const dbf::DbfError& err) {
            fail(err.what());
        }
    }

    // The decimals a bare field or variable name shows with; -1 for anything else.
    int ownDecimals(const QString& text) const {
        std::string name = upper(text.trimmed().toStdString());
        for (size_t i = 0; i < names_.size(); ++i) {
            if (upper(names_[i].name) != name) continue;
            if (i < layout_.fields.size()) {
                char t = names_[i].type;
                if (t == 'N' || t == 'F') return names_[i].decimals;
                if (t == 'I') return 0;
                return -1;
            }
            if (name == "PAGENO" || name == "ROWCOUNT") return 0;
            for (const Variable& v : layout_.variables)
                if (v.name == name) return v.decimals;
            return -1;
        }
        return -1;
    }

    void groupExpressions(const QJsonArray& bands) {
        int g = 0;
        for (int i = 0; i < bands.size(); ++i) {
            if (!bands[i].isObject() || bands[i].toObject().value("type").toString() != "groupHeader") continue;
            Scope s(*this, "band " + std::to_string(i + 1) + " (groupHeader)");
            layout_.groups[size_t(g++)].expr = compile(string(bands[i].toObject(), "expr", true));
        }
    }

    void variables(const QJsonValue& v) {
        if (v.isUndefined()) return;
        QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) {
            Scope s(*this, "variable " + std::to_string(i + 1) + " (" + layout_.variables[size_t(i)].name + ")");
            QJsonObject o = a[i].toObject();
            allowKeys(o, {"name", "kind", "expr", "reset"});
            Variable& var = layout_.variables[size_t(i)];
            QString kind = string(o, "kind", true);
            if (kind == "sum") {
                var.kind = Variable::Kind::Sum;
                QString text = string(o, "expr", true);
                var.expr = compile(text);
                var.decimals = ownDecimals(text);
                if (!tryBlank(var.expr).isNumber()) fail("the expression of a sum must give a number");
            } else if (kind == "count") {
                var.kind = Variable::Kind::Count;
                var.decimals = 0;
                if (o.contains("expr")) fail("a count counts rows and takes no \"expr\"");
            } else {
                fail("kind \"" + kind.toStdString() + "\" is not sum or count");
            }
            QString reset = string(o, "reset", false);
            if (reset.isEmpty() || reset == "report") {
                var.reset = Variable::Reset::Report;
            } else if (reset == "page") {
                var.reset = Variable::Reset::Page;
            } else {
                var.reset = Variable::Reset::Group;
                var.group = groupIndex(upper(reset.toStdString()));
                if (var.group < 0)
                    fail("reset \"" + reset.toStdString() + "\" is not report, page or the name of a group");
            }
        }
    }

    // ---- bands and items ----

    void band(const QJsonValue& v, int index) {
        Scope s(*this, "band " + std::to_string(index + 1));
        QJsonObject o = object(v, "a band");
        QString type = string(o, "type", true);
        static const std::pair<const char*, BandType> kTypes[] = {
            {"title", BandType::Title}, {"pageHeader", BandType::PageHeader},
            {"groupHeader", BandType::GroupHeader}, {"detail", BandType::Detail},
            {"groupFooter", BandType::GroupFooter}, {"pageFooter", BandType::PageFooter},
            {"summary", BandType::Summary}};
        const BandType* found = nullptr;
        for (const auto& [name, t] : kTypes)
            if (type == QLatin1String(name)) found = &t;
        if (!found)
            fail("unknown band type \"" + type.toStdString() +
                 "\" (title, pageHeader, groupHeader, detail, groupFooter, pageFooter, summary)");
        path_.back() += " (" + type.toStdString() + ")";
        Band b;
        b.type = *found;
        bool grouped = b.type == BandType::GroupHeader || b.type == BandType::GroupFooter;
        if (b.type == BandType::GroupHeader) allowKeys(o, {"type", "group", "expr", "height", "items"});
        else if (b.type == BandType::GroupFooter) allowKeys(o, {"type", "group", "height", "items"});
        else allowKeys(o, {"type", "height", "items"});
        b.height = number(o, "height", 0, true);
        QJsonValue items = o.value("items");
        if (!items.isUndefined() && !items.isArray()) fail("\"items\" must be a list");
        QJsonArray list = items.toArray();
        for (int i = 0; i < list.size(); ++i) b.items.push_back(item(list[i], i, b.height));

        std::optional<Band>* slot = nullptr;
        switch (b.type) {
            case BandType::Title: slot = &layout_.title; break;
            case BandType::PageHeader: slot = &layout_.pageHeader; break;
            case BandType::Detail: slot = &layout_.detail; break;
            case BandType::Summary: slot = &layout_.summary; break;
            case BandType::PageFooter: slot = &layout_.pageFooter; break;
            default: break;
        }
        if (grouped) {
            std::string name = upper(string(o, "group", true).toStdString());
            int g = groupIndex(name);
            if (g < 0) fail("group \"" + string(o, "group", true).toStdString() + "\" has no groupHeader");
            Group& group = layout_.groups[size_t(g)];
            slot = b.type == BandType::GroupHeader ? &group.header : &group.footer;
        }
        if (slot->has_value()) fail("there is already a band of this type" + std::string(grouped ? " for the group" : ""));
        *slot = std::move(b);
    }

    Item item(const QJsonValue& v, int index, double bandHeight) {
        Scope s(*this, "item " + std::to_string(index + 1));
        QJsonObject o = object(v, "an item");
        QString type = string(o, "type", true);
        Item it;
        if (type == "text") {
            it.type = Item::Type::Text;
            allowKeys(o, {"type", "text", "x", "y", "width", "align", "font"});
            it.text = string(o, "text", true);
        } else if (type == "field") {
            it.type = Item::Type::Field;
            allowKeys(o, {"type", "expr", "x", "y", "width", "align", "font", "decimals", "dateFormat", "blankWhenZero"});
            QString text = string(o, "expr", true);
            it.expr = compile(text);
            it.decimals = ownDecimals(text);
            if (o.contains("decimals")) {
                QJsonValue d = o.value("decimals");
                if (!d.isDouble() || d.toDouble() != double(d.toInt()) || d.toInt() < 0 || d.toInt() > 4)
                    fail("\"decimals\" must be a whole number from 0 to 4");
                it.decimals = d.toInt();
            }
            if (o.contains("dateFormat")) {
                it.dateFormat = string(o, "dateFormat", true);
                checkDateFormat(it.dateFormat);
            }
            it.blankWhenZero = boolean(o, "blankWhenZero");
        } else if (type == "line") {
            it.type = Item::Type::Line;
            allowKeys(o, {"type", "x", "y", "x2", "y2", "pen"});
            it.x2 = number(o, "x2", 0, true);
            it.y2 = number(o, "y2", 0, true);
            if (it.y2 > bandHeight) fail("the line ends below the band's height");
        } else if (type == "box") {
            it.type = Item::Type::Box;
            allowKeys(o, {"type", "x", "y", "width", "height", "pen"});
        } else {
            fail("unknown item type \"" + type.toStdString() + "\" (text, field, line, box)");
        }
        it.x = number(o, "x", 0, true);
        it.y = number(o, "y", 0, true);
        if (it.y > bandHeight) fail("the item starts below the band's height");
        if (it.type == Item::Type::Box) {
            it.width = number(o, "width", 0, true, true);
            it.height = number(o, "height", 0, true, true);
            if (it.y + it.height > bandHeight) fail("the box reaches below the band's height");
        }
        if (it.type == Item::Type::Line || it.type == Item::Type::Box) it.pen = number(o, "pen", it.pen, false, true);
        if (it.type == Item::Type::Text || it.type == Item::Type::Field) {
            it.width = number(o, "width", 0);
            QString align = string(o, "align", false);
            if (align.isEmpty() || align == "left") it.align = Align::Left;
            else if (align == "center") it.align = Align::Center;
            else if (align == "right") it.align = Align::Right;
            else fail("align \"" + align.toStdString() + "\" is not left, center or right");
            if (it.align != Align::Left && it.width <= 0) fail("a centred or right-aligned item needs a \"width\"");
            it.font = fontIndex(string(o, "font", false));
        }
        double right = std::max(it.x + it.width, it.x2);
        double room = layout_.page.width - layout_.page.left - layout_.page.right;
        if (right > room + 1e-9) fail("the item reaches beyond the right margin");
        return it;
    }

    void checkDateFormat(const QString& f) const {
        for (int i = 0; i < f.size();) {
            if (f.mid(i, 4) == "YYYY") i += 4;
            else if (f.mid(i, 2) == "YY" || f.mid(i, 2) == "MM" || f.mid(i, 2) == "DD") i += 2;
            else if (f[i].isLetterOrNumber())
                fail("\"dateFormat\" \"" + f.toStdString() + "\" may hold only DD, MM, YYYY, YY and separators");
            else ++i;
        }
    }

    // Every band must fit on a page beside the page header and footer, or the
    // pages could never be filled.
    void checkHeights() {
        const Page& p = layout_.page;
        double room = p.height - p.top - p.bottom;
        double frame = (layout_.pageHeader ? layout_.pageHeader->height : 0) +
                       (layout_.pageFooter ? layout_.pageFooter->height : 0);
        auto check = [&](const std::optional<Band>& b, double extra) {
            if (b && b->height + frame + extra > room + 1e-9)
                fail(std::string("band ") + bandTypeName(b->type) +
                     " does not fit on a page with the page header and footer");
        };
        if (frame > room + 1e-9) fail("the page header and footer do not fit on a page");
        check(layout_.title, 0);
        check(layout_.detail, 0);
        check(layout_.summary, 0);
        for (const Group& g : layout_.groups) {
            check(g.header, 0);
            check(g.footer, 0);
        }
    }

    std::string file_;
    Layout layout_;
    std::vector<std::string> path_;
    std::set<std::string> taken_;   // names of parameters, variables and groups
    dbf::FieldList names_;
    std::set<std::string> known_;
};

}  // namespace

Layout parseLayout(const QByteArray& json, const std::string& file, const dbf::FieldList& fields) {
    return Loader(file, fields).run(json);
}

Layout loadLayout(const std::string& file, const dbf::FieldList& fields) {
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError("layout file " + file + ": cannot be read: " + f.errorString().toStdString());
    return parseLayout(f.readAll(), file, fields);
}

std::string layoutPath(std::string_view name) {
    std::string n(name);
    bool ok = !n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return isNameChar(c) || c == '-'; });
    if (!ok) throw ReportError("report layout name \"" + n + "\" is not valid: only letters, digits, '_' and '-'");
    std::string path = paths::join({paths::appDir(), "layouts", n + ".json"});
    if (auto found = paths::findExisting(path)) return *found;
    throw ReportError("report layout " + n + " not found: there is no file " + path);
}

}  // namespace tav::report
