#include "masters/shippedlists.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "schema/layouts.h"
#include "schema/schema.h"
#include "shell/globals.h"

namespace tav::masters {

namespace {

using schema::Folder;
using schema::TableDef;

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper((unsigned char)c));
    return out;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// The list files and the tables made from them. `TTRATE` is made from the rate list.
struct ListFile {
    const char* table;
    const char* file;
};
constexpr ListFile kLists[] = {
    {"section", "section.csv"}, {"trate", "trate.csv"},     {"TTRATE", "trate.csv"},
    {"state", "state.csv"},     {"country", "country.csv"}, {"nature", "nature.csv"},
};

const dbf::FieldDef* fieldOf(const TableDef& def, std::string_view name) {
    for (const auto& f : def.fields)
        if (upper(f.name) == upper(name)) return &f;
    return nullptr;
}

std::string at(const CsvRows& rows, size_t row, std::string_view field) {
    for (size_t i = 0; i < rows.header.size(); ++i)
        if (upper(rows.header[i]) == upper(field)) return rows.rows[row][i];
    return {};
}

bool isYearLabel(std::string_view y) {
    if (y.size() != 7 || y[4] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6})
        if (!std::isdigit((unsigned char)y[i])) return false;
    int first = std::stoi(std::string(y.substr(0, 4)));
    int second = std::stoi(std::string(y.substr(5, 2)));
    return (first + 1) % 100 == second;
}

bool lettersAndDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum((unsigned char)c); });
}

std::string lineOf(const CsvRows& rows, size_t row) { return "line " + std::to_string(rows.lines[row]); }

// The checks every list shares: known fields, values that fit their fields.
std::string checkShape(const TableDef& def, const CsvRows& rows) {
    if (rows.header.empty()) return "no line naming the fields";
    for (const std::string& h : rows.header)
        if (!fieldOf(def, h)) return "unknown field \"" + h + "\"";
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        if (rows.rows[r].size() != rows.header.size())
            return lineOf(rows, r) + ": " + std::to_string(rows.rows[r].size()) + " values for " +
                   std::to_string(rows.header.size()) + " fields";
        for (size_t i = 0; i < rows.header.size(); ++i) {
            const dbf::FieldDef& f = *fieldOf(def, rows.header[i]);
            const std::string& v = rows.rows[r][i];
            const std::string cp = ui::toCp1252(QString::fromUtf8(v.data(), int(v.size())));
            if (f.type == 'C') {
                if (cp.size() > size_t(f.width))
                    return lineOf(rows, r) + ": \"" + v + "\" is longer than " + f.name + " (" +
                           std::to_string(f.width) + ")";
            } else if (f.type == 'N') {
                std::optional<Decimal> n = Decimal::parse(v);
                if (!n) return lineOf(rows, r) + ": \"" + v + "\" is not a number (" + f.name + ")";
                if (n->toString(f.decimals).size() > size_t(f.width))
                    return lineOf(rows, r) + ": " + v + " does not fit " + f.name;
            }
        }
    }
    return {};
}

std::string checkSections(const CsvRows& rows) {
    std::set<std::string> seen;
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        const std::string code = at(rows, r, "section");
        if (!lettersAndDigits(code) || !schema::isSectionTable(code))
            return lineOf(rows, r) + ": \"" + code + "\" names no section table";
        if (!seen.insert(upper(code)).second) return lineOf(rows, r) + ": section " + code + " twice";
        if (at(rows, r, "desc").empty()) return lineOf(rows, r) + ": no description";
    }
    return {};
}

std::string checkRates(const CsvRows& rows) {
    std::map<std::string, int> count;
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        const std::string year = at(rows, r, "year");
        const std::string section = at(rows, r, "section");
        if (!isYearLabel(year)) return lineOf(rows, r) + ": \"" + year + "\" is no assessment year";
        if (!schema::isSectionTable(section)) return lineOf(rows, r) + ": \"" + section + "\" names no section";
        const Decimal no = Decimal::parseOrZero(at(rows, r, "no"));
        if (no != Decimal(1) && no != Decimal(2)) return lineOf(rows, r) + ": status must be 1 or 2";
        const std::string key = year + "|" + upper(section) + "|" + no.toString(0);
        const int expected = ++count[key];
        if (Decimal::parseOrZero(at(rows, r, "sno")) != Decimal(expected))
            return lineOf(rows, r) + ": category number must be " + std::to_string(expected);
        const Decimal sum = Decimal::parseOrZero(at(rows, r, "trate")) + Decimal::parseOrZero(at(rows, r, "surcharge")) +
                            Decimal::parseOrZero(at(rows, r, "cess"));
        if (Decimal::parseOrZero(at(rows, r, "total_rat")) != sum)
            return lineOf(rows, r) + ": total rate is not rate + surcharge + cess";
    }
    return {};
}

std::string checkStates(const CsvRows& rows) {
    if (rows.rows.size() > 36) return "more than 36 states (position 36 is stored as 99)";
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        const size_t p = r + 1;
        const std::string want = p == 36 ? "99" : (p < 10 ? "0" : "") + std::to_string(p);
        if (at(rows, r, "code") != want) return lineOf(rows, r) + ": code must be " + want;
        if (at(rows, r, "name").empty()) return lineOf(rows, r) + ": no name";
    }
    return {};
}

std::string checkCountries(const CsvRows& rows) {
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        const int p = int(r) + 1;
        const int want = p <= 99 ? p : p + 1;
        if (Decimal::parseOrZero(at(rows, r, "code")) != Decimal(want))
            return lineOf(rows, r) + ": code must be " + std::to_string(want);
        if (at(rows, r, "name").empty()) return lineOf(rows, r) + ": no name";
    }
    return {};
}

std::string checkNatures(const CsvRows& rows) {
    if (rows.rows.size() != 8) return "8 natures of remittance are needed, not " + std::to_string(rows.rows.size());
    for (size_t r = 0; r < rows.rows.size(); ++r)
        if (at(rows, r, "particular").empty()) return lineOf(rows, r) + ": no text";
    return {};
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

dbf::Assignments assignmentsOf(const TableDef& def, const CsvRows& rows, size_t r) {
    dbf::Assignments a;
    for (size_t i = 0; i < rows.header.size(); ++i) {
        const dbf::FieldDef& f = *fieldOf(def, rows.header[i]);
        const std::string& v = rows.rows[r][i];
        if (f.type == 'N') a.push_back({f.name, dbf::Value(Decimal::parseOrZero(v))});
        else a.push_back({f.name, dbf::Value(ui::toCp1252(QString::fromUtf8(v.data(), int(v.size()))))});
    }
    return a;
}

std::optional<dbf::Table> openList(const std::string& appFolder, const char* name) {
    try {
        const std::string path = paths::join({appFolder, name});
        if (!dbf::Table::exists(path)) return std::nullopt;
        return dbf::Table::open(path);
    } catch (const dbf::DbfError&) {
        return std::nullopt;
    }
}

std::string textOf(const dbf::RecordView& r, const dbf::Table& t, const char* field) {
    const int i = t.fieldIndex(field);
    return i < 0 ? std::string() : std::string(r.text(i));
}

}  // namespace

// ---------------------------------------------------------------- CSV

CsvRows parseCsv(std::string_view text) {
    CsvRows out;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNo == 1 && line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        if (trim(line).empty() || trim(line).front() == '#') continue;

        std::vector<std::string> values;
        size_t i = 0;
        while (true) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            std::string value;
            if (i < line.size() && line[i] == '"') {
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    if (line[i] == '"') {
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            value += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    value += line[i++];
                }
                if (!closed) throw std::runtime_error("line " + std::to_string(lineNo) + ": a quote is not closed");
                while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
                if (i < line.size() && line[i] != ',')
                    throw std::runtime_error("line " + std::to_string(lineNo) + ": text after a quoted value");
            } else {
                const size_t comma = line.find(',', i);
                value = trim(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
                i = comma == std::string_view::npos ? line.size() : comma;
            }
            values.push_back(std::move(value));
            if (i >= line.size()) break;
            ++i;   // the comma
        }
        if (out.header.empty()) {
            out.header = std::move(values);
        } else {
            out.rows.push_back(std::move(values));
            out.lines.push_back(lineNo);
        }
    }
    return out;
}

std::string checkList(std::string_view table, const CsvRows& rows) {
    const TableDef* def = schema::find(table, Folder::App);
    if (!def) return "no such list";
    if (std::string fault = checkShape(*def, rows); !fault.empty()) return fault;
    const std::string t = upper(table);
    if (t == "SECTION") return checkSections(rows);
    if (t == "TRATE" || t == "TTRATE") return checkRates(rows);
    if (t == "STATE") return checkStates(rows);
    if (t == "COUNTRY") return checkCountries(rows);
    if (t == "NATURE") return checkNatures(rows);
    return {};
}

// ---------------------------------------------------------------- building

ShippedListsReport makeShippedLists(const std::string& appFolder, const std::string& listFolder) {
    ShippedListsReport report;
    for (const ListFile& list : kLists) {
        const TableDef* def = schema::find(list.table, Folder::App);
        const std::string path = paths::join({appFolder, list.table});
        try {
            if (dbf::Table::exists(path)) {
                dbf::Table t = dbf::Table::open(path);
                const bool hasRows = t.liveCount() > 0;
                std::vector<std::string> missingTags;
                for (const dbf::TagDef& tag : def->tags)
                    if (!t.hasTag(tag.name)) missingTags.push_back(tag.name);
                t.close();
                if (hasRows) {
                    if (!missingTags.empty()) schema::buildTags(*def, path, missingTags);
                    continue;
                }
            }
            const std::optional<std::string> file = paths::findExisting(paths::join({listFolder, list.file}));
            if (!file) {
                report.faults.push_back(std::string(list.table) + ": the list " +
                                        paths::join({listFolder, list.file}) + " is missing");
                continue;
            }
            CsvRows rows;
            try {
                rows = parseCsv(readFile(*file));
            } catch (const std::runtime_error& e) {
                report.faults.push_back(std::string(list.table) + ": " + *file + ": " + e.what());
                continue;
            }
            if (std::string fault = checkList(list.table, rows); !fault.empty()) {
                report.faults.push_back(std::string(list.table) + ": " + *file + ": " + fault);
                continue;
            }
            schema::createTable(*def, path, true);
            dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
            for (size_t r = 0; r < rows.rows.size(); ++r) t.append(assignmentsOf(*def, rows, r));
            t.close();
            report.made.push_back(list.table);
        } catch (const dbf::DbfError& e) {
            report.faults.push_back(std::string(list.table) + ": " + e.what());
        }
    }
    return report;
}

void makeShippedLists(const ui::Ask& ask) {
    const shell::Globals& g = shell::globals();
    const std::string root = g.xwdir.empty() ? paths::appDir() : g.xwdir;
    const ShippedListsReport report = makeShippedLists(root, paths::join({root, "lists"}));
    if (report.faults.empty()) return;
    QStringList lines;
    for (const std::string& f : report.faults) lines << QString::fromStdString(f);
    ask(ui::toCp1252("Some shipped lists of the application folder could not be made:\n" + ui::faultLines(lines)),
        ui::style::Exclamation);
}

// ---------------------------------------------------------------- reading

bool sameSection(std::string_view a, std::string_view b) { return upper(trimRight(a)) == upper(trimRight(b)); }

std::vector<SectionEntry> sectionList(const std::string& appFolder) {
    std::vector<SectionEntry> out;
    std::optional<dbf::Table> t = openList(appFolder, "section");
    if (!t) return out;
    t->forEach([&](const dbf::RecordView& r) {
        std::string code = textOf(r, *t, "section").substr(0, 4);
        code.resize(4, ' ');
        out.push_back({code, textOf(r, *t, "desc")});
    });
    return out;
}

std::vector<std::string> shippedSectionCodes(const std::string& appFolder) {
    std::vector<std::string> out;
    for (const SectionEntry& s : sectionList(appFolder)) out.emplace_back(trimRight(s.code));
    return out;
}

std::vector<std::string> stateNames(const std::string& appFolder) {
    std::vector<std::string> out;
    if (std::optional<dbf::Table> t = openList(appFolder, "state"))
        t->forEach([&](const dbf::RecordView& r) { out.push_back(textOf(r, *t, "name")); });
    return out;
}

std::vector<CountryEntry> countryList(const std::string& appFolder) {
    std::vector<CountryEntry> out;
    if (std::optional<dbf::Table> t = openList(appFolder, "country"))
        t->forEach([&](const dbf::RecordView& r) {
            out.push_back({int(Decimal::parseOrZero(textOf(r, *t, "code")).toInt()), textOf(r, *t, "name")});
        });
    return out;
}

std::vector<std::string> natureList(const std::string& appFolder) {
    std::vector<std::string> out;
    if (std::optional<dbf::Table> t = openList(appFolder, "nature"))
        t->forEach([&](const dbf::RecordView& r) { out.push_back(textOf(r, *t, "particular")); });
    return out;
}

std::vector<Category> categories(const std::string& appFolder, std::string_view year, std::string_view section,
                                 int status) {
    std::vector<Category> out;
    std::optional<dbf::Table> t = openList(appFolder, "trate");
    if (!t) return out;
    const int y = t->fieldIndex("year"), s = t->fieldIndex("section"), no = t->fieldIndex("no"),
              sno = t->fieldIndex("sno"), d = t->fieldIndex("descript"), tr = t->fieldIndex("trate"),
              sur = t->fieldIndex("surcharge"), ce = t->fieldIndex("cess"), tot = t->fieldIndex("total_rat");
    if (y < 0 || s < 0 || no < 0 || sno < 0) return out;
    const std::string_view wantYear = trimRight(year);
    t->forEach([&](const dbf::RecordView& r) {
        if (r.text(y) != wantYear || !sameSection(r.text(s), section) || r.number(no) != Decimal(status)) return;
        Category c;
        c.sno = int(r.number(sno).toInt());
        if (d >= 0) c.descript = std::string(r.text(d));
        if (tr >= 0) c.trate = r.number(tr);
        if (sur >= 0) c.surcharge = r.number(sur);
        if (ce >= 0) c.cess = r.number(ce);
        if (tot >= 0) c.total = r.number(tot);
        out.push_back(std::move(c));
    });
    return out;
}

}  // namespace tav::masters
