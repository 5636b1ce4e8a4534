#include "platform/report/render.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

#include "platform/ui/text.h"

namespace tav::report {

using dbf::Value;

// ---- rows ----

RowSource RowSource::recordOrder(const dbf::Table& table) { return RowSource(table); }

RowSource RowSource::tag(const dbf::Table& table, std::string tagName) {
    RowSource s(table);
    s.kind_ = Kind::Tag;
    s.tag_ = std::move(tagName);
    return s;
}

RowSource RowSource::records(const dbf::Table& table, std::vector<uint32_t> recnos) {
    RowSource s(table);
    s.kind_ = Kind::Records;
    s.recnos_ = std::move(recnos);
    return s;
}

std::vector<uint32_t> RowSource::rows() const {
    switch (kind_) {
        case Kind::RecordOrder: return table_->rows();
        case Kind::Tag:
            if (!table_->hasTag(tag_))
                throw ReportError("table " + table_->path() + " has no index tag " + tag_);
            return table_->ordered(tag_);
        case Kind::Records: break;
    }
    std::vector<uint32_t> out;
    out.reserve(recnos_.size());
    const uint32_t count = table_->recCount();
    for (uint32_t r : recnos_) {
        if (r == 0 || r > count)
            throw ReportError("table " + table_->path() + " has no record " + std::to_string(r) + " (it has " +
                              std::to_string(count) + ")");
        if (!table_->isDeleted(r)) out.push_back(r);
    }
    return out;
}

namespace {

// ---- the pages: what the layout pass makes, and what is painted or listed ----

struct Drawn {
    enum class Kind { Band, Text, Line, Box };
    Kind kind = Kind::Text;
    double x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0, pen = 0;
    QString text;
    int font = 0;
    Align align = Align::Left;
    BandType band = BandType::Detail;
};

struct Document {
    Page page;
    std::vector<Font> fonts;
    std::vector<std::vector<Drawn>> pages;
    QString title;
};

// What expressions read: the row's fields (an empty row when there is none), then
// PAGENO, ROWCOUNT, the parameters and the variables.
class Context : public dbf::FieldAccess {
public:
    Context(const Layout& l, const dbf::Table& t) : l_(l), t_(t) {}
    Value field(int index) const override {
        const size_t n = l_.fields.size();
        if (size_t(index) < n) return recno_ ? t_.record(recno_).field(index) : blankOf(l_.fields[size_t(index)]);
        return extra[size_t(index) - n];
    }
    bool deleted() const override { return recno_ && t_.isDeleted(recno_); }
    uint32_t recno() const override { return recno_; }

    uint32_t recno_ = 0;
    std::vector<Value> extra;

private:
    const Layout& l_;
    const dbf::Table& t_;
};

QString formatDate(const dbf::Date& d, const QString& format) {
    if (d.isEmpty()) return {};
    auto two = [](int v) { return QString::number(v).rightJustified(2, '0'); };
    QString out;
    for (int i = 0; i < format.size();) {
        if (format.mid(i, 4) == "YYYY") { out += QString::number(d.year()).rightJustified(4, '0'); i += 4; }
        else if (format.mid(i, 2) == "YY") { out += two(d.year() % 100); i += 2; }
        else if (format.mid(i, 2) == "MM") { out += two(d.month()); i += 2; }
        else if (format.mid(i, 2) == "DD") { out += two(d.day()); i += 2; }
        else out += format[i++];
    }
    return out;
}

QString formatValue(const Item& it, const Value& v) {
    if (v.isNull()) return {};
    if (v.isNumber()) {
        Decimal d = v.number();
        if (it.blankWhenZero && d.rounded(it.decimals < 0 ? 4 : it.decimals).isZero()) return {};
        return QString::fromStdString(it.decimals < 0 ? d.toString() : d.toString(it.decimals));
    }
    if (v.isDate()) return formatDate(v.date(), it.dateFormat);
    if (v.isBool()) return v.boolean() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    std::string_view s = v.text();
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return ui::fromCp1252(s);
}

// Texts are drawn on one line: line breaks and tabs (of memo fields) become blanks,
// in the pages and so in the dump.
QString oneLine(QString s) {
    for (QChar& c : s)
        if (c.unicode() < 0x20) c = QLatin1Char(' ');
    return s;
}

class Engine {
public:
    Engine(const Layout& l, const dbf::Table& t, const Params& params) : l_(l), t_(t), ctx_(l, t) {
        if (t.fields() != l.fields)
            fail("it was loaded for other fields than those of table " + t.path());
        ctx_.extra.resize(size_t(Layout::kBuiltins) + l.parameters.size() + l.variables.size());
        ctx_.extra[1] = Value(Decimal());   // ROWCOUNT before any row
        auto upper = [](std::string s) {
            for (char& c : s)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            return s;
        };
        for (const auto& [name, value] : params) {
            const std::string up = upper(name);
            bool known = false;
            for (size_t i = 0; i < l.parameters.size(); ++i) {
                if (l.parameters[i].name != up) continue;
                known = true;
                const char type = l.parameters[i].type;
                bool fits = (type == 'C' && value.isText()) || (type == 'N' && value.isNumber()) ||
                            (type == 'D' && value.isDate()) || (type == 'L' && value.isBool());
                if (!fits) {
                    const char* want = type == 'C' ? "text" : type == 'N' ? "a number" : type == 'D' ? "a date" : "a logical value";
                    fail("parameter " + up + " must be " + want);
                }
                ctx_.extra[size_t(Layout::kBuiltins) + i] = value;
            }
            if (!known) fail("parameter " + name + " is not one of the layout's parameters");
        }
        for (size_t i = 0; i < l.parameters.size(); ++i) {
            bool given = false;
            for (const auto& entry : params) given = given || upper(entry.first) == l.parameters[i].name;
            if (!given) fail("parameter " + l.parameters[i].name + " is not given");
        }
        vars_.assign(l.variables.size(), Decimal());
        for (size_t i = 0; i < vars_.size(); ++i) setVar(i, Decimal());
        doc_.page = l.page;
        doc_.fonts = l.fonts;
        doc_.title = QFileInfo(QString::fromStdString(l.file)).completeBaseName();
        footerHeight_ = l.pageFooter ? l.pageFooter->height : 0;
        limit_ = l.page.height - l.page.bottom - footerHeight_;
        freshRoom_ = limit_ - l.page.top - (l.pageHeader ? l.pageHeader->height : 0);
    }

    Document run(const std::vector<uint32_t>& rows) {
        const size_t groups = l_.groups.size();
        ctx_.recno_ = rows.empty() ? 0 : rows.front();
        startPage(true);
        std::vector<Value> keys(groups), prevKeys(groups);
        uint32_t prev = 0;
        for (uint32_t recno : rows) {
            ctx_.recno_ = recno;
            size_t level = prev ? groups : 0;
            for (size_t g = 0; g < groups; ++g) {
                keys[g] = eval(l_.groups[g].expr, "group " + l_.groups[g].name + " expression");
                if (prev && level == groups && !(keys[g] == prevKeys[g])) level = g;
            }
            if (level < groups) {
                if (prev) {
                    ctx_.recno_ = prev;
                    groupFooters(level);
                    ctx_.recno_ = recno;
                }
                for (size_t i = 0; i < l_.variables.size(); ++i) {
                    const Variable& v = l_.variables[i];
                    if (v.reset == Variable::Reset::Group && size_t(v.group) >= level) setVar(i, Decimal());
                }
                // A group's headers stay on the page of its first row.
                double need = l_.detail ? l_.detail->height : 0;
                for (size_t g = level; g < groups; ++g)
                    if (l_.groups[g].header) need += l_.groups[g].header->height;
                if (need <= freshRoom_) ensure(need);
                for (size_t g = level; g < groups; ++g)
                    if (l_.groups[g].header) put(*l_.groups[g].header);
            }
            if (l_.detail) ensure(l_.detail->height);
            count(recno);
            if (l_.detail) put(*l_.detail);
            prev = recno;
            std::swap(keys, prevKeys);
        }
        if (prev) {
            ctx_.recno_ = prev;
            groupFooters(0);
        }
        if (l_.summary) put(*l_.summary);
        endPage();
        rows_ = uint32_t(rows.size());
        return std::move(doc_);
    }

    uint32_t rows() const { return rows_; }

private:
    [[noreturn]] void fail(const std::string& message) const {
        throw ReportError("layout file " + l_.file + ": " + message);
    }

    Value eval(const dbf::Expr& e, const std::string& where) const {
        try {
            return e.eval(ctx_);
        } catch (const dbf::DbfError& err) {
            fail(where + ": " + err.what() + (ctx_.recno_ ? " (record " + std::to_string(ctx_.recno_) + ")" : ""));
        }
    }

    void setVar(size_t i, Decimal d) {
        vars_[i] = d;
        ctx_.extra[size_t(Layout::kBuiltins) + l_.parameters.size() + i] = Value(d);
    }

    // Counts the row in ROWCOUNT and the variables, before its detail band.
    void count(uint32_t recno) {
        ++rowCount_;
        ctx_.extra[1] = Value(Decimal(int64_t(rowCount_)));
        for (size_t i = 0; i < l_.variables.size(); ++i) {
            const Variable& v = l_.variables[i];
            if (v.kind == Variable::Kind::Count) {
                setVar(i, vars_[i] + Decimal(1));
                continue;
            }
            Value x = eval(v.expr, "variable " + v.name);
            if (!x.isNumber() && !x.isNull())
                fail("variable " + v.name + ": the sum's expression did not give a number (record " +
                     std::to_string(recno) + ")");
            setVar(i, vars_[i] + x.number());
        }
        lastCounted_ = recno;
    }

    void groupFooters(size_t level) {
        for (size_t g = l_.groups.size(); g-- > level;)
            if (l_.groups[g].footer) put(*l_.groups[g].footer);
    }

    void ensure(double h) {
        if (y_ + h > limit_ + 1e-6) {
            endPage();
            startPage(false);
        }
    }

    void put(const Band& b) {
        ensure(b.height);
        place(b, y_);
        y_ += b.height;
    }

    void startPage(bool first) {
        ++page_;
        doc_.pages.emplace_back();
        ctx_.extra[0] = Value(Decimal(page_));
        for (size_t i = 0; i < l_.variables.size(); ++i)
            if (l_.variables[i].reset == Variable::Reset::Page) setVar(i, Decimal());
        y_ = l_.page.top;
        if (first && l_.title) {
            place(*l_.title, y_);
            y_ += l_.title->height;
        }
        if (l_.pageHeader) {
            place(*l_.pageHeader, y_);
            y_ += l_.pageHeader->height;
        }
    }

    void endPage() {
        if (!l_.pageFooter) return;
        // The footer speaks of the rows above it, not of the row that did not fit.
        const uint32_t keep = ctx_.recno_;
        if (lastCounted_) ctx_.recno_ = lastCounted_;
        place(*l_.pageFooter, l_.page.height - l_.page.bottom - footerHeight_);
        ctx_.recno_ = keep;
    }

    void place(const Band& b, double top) {
        std::vector<Drawn>& out = doc_.pages.back();
        const double left = l_.page.left;
        Drawn band;
        band.kind = Drawn::Kind::Band;
        band.x = left;
        band.y = top;
        band.h = b.height;
        band.band = b.type;
        out.push_back(band);
        for (size_t i = 0; i < b.items.size(); ++i) {
            const Item& it = b.items[i];
            Drawn d;
            d.x = left + it.x;
            d.y = top + it.y;
            d.w = it.width;
            d.h = it.height;
            d.pen = it.pen;
            d.font = it.font;
            d.align = it.align;
            switch (it.type) {
                case Item::Type::Text:
                    d.kind = Drawn::Kind::Text;
                    d.text = oneLine(it.text);
                    break;
                case Item::Type::Field:
                    d.kind = Drawn::Kind::Text;
                    d.text = oneLine(formatValue(it, eval(it.expr, std::string("band ") + bandTypeName(b.type) +
                                                                       ", item " + std::to_string(i + 1))));
                    break;
                case Item::Type::Line:
                    d.kind = Drawn::Kind::Line;
                    d.x2 = left + it.x2;
                    d.y2 = top + it.y2;
                    break;
                case Item::Type::Box:
                    d.kind = Drawn::Kind::Box;
                    break;
            }
            out.push_back(std::move(d));
        }
    }

    const Layout& l_;
    const dbf::Table& t_;
    Context ctx_;
    Document doc_;
    std::vector<Decimal> vars_;
    int page_ = 0;
    double y_ = 0, limit_ = 0, footerHeight_ = 0, freshRoom_ = 0;
    uint32_t rowCount_ = 0, lastCounted_ = 0, rows_ = 0;
};

// ---- targets ----

std::string mm(double v) { return QString::number(v, 'f', 1).toStdString() + "mm"; }

std::string dump(const Document& d) {
    std::string out;
    const std::string of = " of " + std::to_string(d.pages.size());
    for (size_t p = 0; p < d.pages.size(); ++p) {
        const std::string page = "page " + std::to_string(p + 1);
        out += page + of + "\n";
        for (const Drawn& x : d.pages[p]) {
            out += page + " y=" + mm(x.y) + " x=" + mm(x.x);
            switch (x.kind) {
                case Drawn::Kind::Band: out += std::string(" band ") + bandTypeName(x.band); break;
                case Drawn::Kind::Text:
                    out += " '" + x.text.toStdString() + "'";
                    if (x.align != Align::Left) out += std::string(x.align == Align::Right ? " right" : " center") + " w=" + mm(x.w);
                    if (x.font != 0) out += " font=" + d.fonts[size_t(x.font)].name.toStdString();
                    break;
                case Drawn::Kind::Line: out += " line to y=" + mm(x.y2) + " x=" + mm(x.x2); break;
                case Drawn::Kind::Box: out += " box w=" + mm(x.w) + " h=" + mm(x.h); break;
            }
            out += "\n";
        }
    }
    return out;
}

QPageLayout pageLayout(const Page& p) {
    QPageSize::PageSizeId id = p.size == "Letter" ? QPageSize::Letter : p.size == "Legal" ? QPageSize::Legal : QPageSize::A4;
    return QPageLayout(QPageSize(id), p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QFont qfont(const Font& f) {
    QFont q;
    if (!f.family.isEmpty()) q.setFamily(f.family);
    q.setPointSizeF(f.size);
    q.setBold(f.bold);
    return q;
}

// Paints the pages with the painter's origin at the paper's corner; `dpi` is the
// device's resolution, `newPage` moves the device to a new sheet.
template <class NewPage>
void paint(const Document& d, QPainter& p, double dpi, NewPage newPage) {
    const double s = dpi / 25.4;
    std::vector<QFont> fonts;
    for (const Font& f : d.fonts) fonts.push_back(qfont(f));
    for (size_t i = 0; i < d.pages.size(); ++i) {
        if (i > 0) newPage();
        for (const Drawn& x : d.pages[i]) {
            switch (x.kind) {
                case Drawn::Kind::Band: break;
                case Drawn::Kind::Text: {
                    const QFont& f = fonts[size_t(x.font)];
                    p.setFont(f);
                    double lineHeight = QFontMetricsF(f, p.device()).height();
                    double width = x.w > 0 ? x.w * s : (d.page.width - x.x) * s;
                    int flags = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip |
                                (x.align == Align::Right ? Qt::AlignRight : x.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
                    p.setPen(Qt::black);
                    p.drawText(QRectF(x.x * s, x.y * s, width, lineHeight), flags, x.text);
                    break;
                }
                case Drawn::Kind::Line:
                    p.setPen(QPen(Qt::black, x.pen * s));
                    p.drawLine(QPointF(x.x * s, x.y * s), QPointF(x.x2 * s, x.y2 * s));
                    break;
                case Drawn::Kind::Box:
                    p.setPen(QPen(Qt::black, x.pen * s));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(QRectF(x.x * s, x.y * s, x.w * s, x.h * s));
                    break;
            }
        }
    }
}

void setUpPrinter(QPrinter& printer, const Document& d) {
    printer.setFullPage(true);
    QPageLayout pl = pageLayout(d.page);
    printer.setPageSize(pl.pageSize());
    printer.setPageOrientation(pl.orientation());
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (printer.docName().isEmpty()) printer.setDocName(d.title);
}

void printTo(const Document& d, QPrinter& printer) {
    setUpPrinter(printer, d);
    QPainter p;
    if (!p.begin(&printer)) throw ReportError("report " + d.title.toStdString() + ": the printer cannot be started");
    paint(d, p, printer.resolution(), [&] { printer.newPage(); });
    p.end();
}

void writePdf(const Document& d, const std::string& path) {
    const QString file = QString::fromStdString(path);
    {
        QPdfWriter w(file);
        w.setResolution(600);
        w.setTitle(d.title);
        w.setCreator(QStringLiteral("Tavrolenix"));
        w.setPageLayout(pageLayout(d.page));
        QPainter p;
        if (!p.begin(&w)) throw ReportError("report " + d.title.toStdString() + ": cannot write the PDF file " + path);
        paint(d, p, w.resolution(), [&] { w.newPage(); });
        p.end();
    }
    if (QFileInfo(file).size() <= 0)
        throw ReportError("report " + d.title.toStdString() + ": cannot write the PDF file " + path);
}

}  // namespace

Rendered render(const Layout& layout, const RowSource& rows, const Params& params, const Target& target) {
    Engine engine(layout, rows.table(), params);
    auto doc = std::make_shared<Document>(engine.run(rows.rows()));
    Rendered result{int(doc->pages.size()), engine.rows()};
    if (auto* pdf = std::get_if<PdfFile>(&target)) {
        writePdf(*doc, pdf->path);
    } else if (auto* printer = std::get_if<QPrinter*>(&target)) {
        printTo(*doc, **printer);
    } else if (auto* preview = std::get_if<QPrintPreviewDialog*>(&target)) {
        QPrintPreviewDialog* dialog = *preview;
        setUpPrinter(*dialog->printer(), *doc);
        QObject::disconnect(dialog, &QPrintPreviewDialog::paintRequested, nullptr, nullptr);
        QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [doc](QPrinter* printer) {
            // The preview's own printer always starts; nothing may leave a slot.
            try {
                printTo(*doc, *printer);
            } catch (const ReportError& e) {
                qWarning("%s", e.what());
            }
        });
    } else if (auto* text = std::get_if<TextDump*>(&target)) {
        (*text)->text = dump(*doc);
    }
    return result;
}

}  // namespace tav::report
