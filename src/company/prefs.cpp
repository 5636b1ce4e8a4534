#include "company/prefs.h"

#include <QString>

#include <functional>

#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"

namespace tav::company {

using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using shell::globals;

namespace {

std::string appFolder() {
    const std::string& w = globals().xwdir;
    return w.empty() ? paths::appDir() : w;
}

std::string appTable(const char* name) { return paths::join({appFolder(), name}); }

std::string companyFolder() {
    const std::string& ccode = globals().xccode;
    if (!paths::isSafeCode(ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", ccode));
    return paths::join({appFolder(), ccode});
}

std::string companyTable(const char* name) { return paths::join({companyFolder(), name}); }

// The live row of the open company and year in a table keyed by ccode and year.
std::optional<uint32_t> rowOfCompany(const Table& t) {
    const std::string& ccode = globals().xccode;
    const std::string& year = globals().xyear;
    if (ccode.empty()) return std::nullopt;
    const int c = t.fieldIndex("ccode"), y = t.fieldIndex("year");
    if (c < 0 || y < 0) throw dbf::DbfError("Table " + t.path() + " has no fields ccode and year");
    std::optional<uint32_t> found;
    t.forEach([&](const dbf::RecordView& r) {
        if (!found && r.text(c) == ccode && r.text(y) == year) found = r.recno();
    });
    return found;
}

std::optional<uint32_t> rowOfYear(const Table& t, const std::string& year) {
    const int y = t.fieldIndex("year");
    if (y < 0) throw dbf::DbfError("Table " + t.path() + " has no field year");
    std::optional<uint32_t> found;
    t.forEach([&](const dbf::RecordView& r) {
        if (!found && r.text(y) == year) found = r.recno();
    });
    return found;
}

std::string numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

}  // namespace

// ---- Last Date ----

std::optional<Date> loadLastDate() {
    Table t = Table::open(appTable("company"));
    std::optional<uint32_t> row = rowOfCompany(t);
    if (!row) return std::nullopt;
    return t.record(*row).date("l_date");
}

bool checkLastDate(const Date& d, const ui::Ask& ask) {
    bool ok = true;
    if (d.isEmpty()) {
        ask(preftext::LastDateBlank, ui::style::Information);
        ok = false;
    }
    // pdates refuses an empty date as well, with its own message
    if (!shell::pdates(d)) ok = false;
    return ok;
}

bool saveLastDate(const Date& d) {
    Table t = Table::open(appTable("company"));
    std::optional<uint32_t> row = rowOfCompany(t);
    if (!row) return false;
    t.replace(*row, "l_date", d);
    t.close();
    return true;
}

// ---- PF Setting ----

PfSetting loadPfSetting() {
    PfSetting s;
    Table t = Table::open(appTable("company"));
    if (std::optional<uint32_t> row = rowOfCompany(t)) {
        const dbf::RecordView r = t.record(*row);
        s.fixed = r.boolean(r.index("pf_fix"));
        s.rate = s.fixed ? Decimal(0) : r.number("pf_rate");
    }
    return s;
}

bool savePfSetting(const PfSetting& s) {
    Table t = Table::open(appTable("company"));
    std::optional<uint32_t> row = rowOfCompany(t);
    if (!row) return false;
    t.replace(*row, {{"pf_fix", s.fixed}, {"pf_rate", s.rate}});
    t.close();
    globals().xpffix = s.fixed;
    globals().xpfrate = s.rate;
    return true;
}

// ---- Salary Dates ----

SalaryDates loadSalaryDates() {
    const std::string path = companyTable("192");
    const std::string& year = globals().xyear;
    try {
        schema::buildTags(schema::table("192", schema::Folder::Company), path, {"year"});
    } catch (const dbf::DbfError&) {
        // held by another window: the engine keeps the tag current all the same
    }
    SalaryDates out;
    dbf::StoredAtEnd storedAtEnd(companyFolder());   // a row made here is durable, a failed write heard
    Table t = Table::open(path);
    std::optional<uint32_t> row = rowOfYear(t, year);
    out.rowFound = row.has_value();
    // the year gets its row on opening, with the dates still empty
    if (!row) row = t.append({{"year", year}});
    {
        const dbf::RecordView r = t.record(*row);
        for (int i = 0; i < 12; ++i) {
            out.taxDeducted[size_t(i)] = r.number(numbered("t_ded", i + 1));
            out.dates[size_t(i)] = r.date(numbered("d_date", i + 1));
        }
    }
    const Date first = shell::fydate(year);
    for (int i = 0; i < 12; ++i)
        if (out.dates[size_t(i)].isEmpty()) out.dates[size_t(i)] = shell::months(first, i + 1);
    return out;
}

std::array<Date, 12> dueDates(const std::array<Date, 12>& dates, const std::string& year) {
    std::array<Date, 12> due{};
    for (size_t i = 0; i < 11; ++i) due[i] = dates[i].addDays(7);
    due[11] = Date(shell::fcdate(year).year(), 4, 30);
    return due;
}

void saveSalaryDates(const std::array<Date, 12>& dates) {
    const std::string& year = globals().xyear;
    dbf::WriteGroup group(companyFolder());   // durable, and a failed write heard
    Table t = Table::open(companyTable("192"));
    std::optional<uint32_t> row = rowOfYear(t, year);
    if (!row) row = t.append({{"year", year}});
    const std::array<Date, 12> due = dueDates(dates, year);
    dbf::Assignments values;
    for (int i = 0; i < 12; ++i) {
        values.push_back({numbered("d_date", i + 1), dates[size_t(i)]});
        values.push_back({numbered("due", i + 1), due[size_t(i)]});
    }
    t.replace(*row, values);
    t.close();
    group.commit();
}

// ---- Interest Rate ----

InterestRates loadInterestRates() {
    InterestRates r;
    const std::string path = appTable("int");
    if (!Table::exists(path)) return r;
    Table t = Table::open(path);
    if (std::optional<uint32_t> row = rowOfCompany(t)) {
        const dbf::RecordView v = t.record(*row);
        r.housing = v.number("hra_rate");
        r.other = v.number("pf_rate");
        if (t.hasField("vh_rate")) r.vehicle = v.number("vh_rate");
    }
    return r;
}

void saveInterestRates(const InterestRates& r) {
    const std::string path = appTable("int");
    const schema::TableDef& def = schema::table("int", schema::Folder::App);
    if (!Table::exists(path)) {
        schema::createTable(def, path, true);
    } else if (!Table::open(path).hasField("vh_rate")) {
        Table t = Table::open(path, OpenMode::Exclusive);
        for (const dbf::FieldDef& f : def.fields)
            if (f.name == "vh_rate") t.addColumn(f);
        t.close();
    }
    Table t = Table::open(path);
    const dbf::Assignments rates = {{"hra_rate", r.housing}, {"pf_rate", r.other}, {"vh_rate", r.vehicle}};
    if (std::optional<uint32_t> row = rowOfCompany(t)) {
        t.replace(*row, rates);
    } else {
        dbf::Assignments values = {{"year", globals().xyear}, {"ccode", globals().xccode}};
        values.insert(values.end(), rates.begin(), rates.end());
        t.append(values);
    }
    t.close();
    globals().int_hou = r.housing;
    globals().int_oth = r.other;
    globals().int_veh = r.vehicle;
}

}  // namespace tav::company
