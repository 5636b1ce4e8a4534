/*
 * Keeps one employee's TDS and TCS certificates for a year as rows of TDS16A and carries their
 * tax, together with that of the salary rows, into the tds of the assessee row. A window calls
 * open() first, then rows() for record numbers, which load, modify and remove take. Adding,
 * changing or deleting a certificate touches TDS16A alone, so assessee.tds follows when close()
 * sums both tables again. The writing methods of OtherCredits work inside a write group, and
 * creditFaults is left to the caller to run before a write.
 */
#include "incomeheads/tds16a.h"

#include <algorithm>

#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "platform/paths/paths.h"
#include "salaryform/empselc.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

namespace rows = taxengine::rows;
using dbf::Table;

std::optional<std::string> missingEmployeeTable(const taxengine::Run& run, const std::string& table) {
    if (Table::exists(run.employeeTable(table))) return std::nullopt;
    return "The table " + table + " of employee " + run.code + " is missing.";
}

namespace {

// A table without a tds field counts as 0 just as a missing one does, so an employee with no
// certificates still gets a total from the other table.
Decimal yearTds(const std::string& path, const std::string& year) {
    auto t = rows::openIfThere(path);
    if (!t || !t->hasField("tds")) return Decimal();
    return rows::sum(*t, rows::ofYear(*t, year), "tds");
}

}  // namespace

Decimal taxDeductedByOthers(const taxengine::Run& run) {
    return yearTds(run.employeeTable("salary"), run.year) + yearTds(run.employeeTable("TDS16A"), run.year);
}

// The sum replaces the stored figure instead of being added to it, so a second run leaves the same
// value. With 12000 in salary and 3000 in TDS16A the row gets 15000 both times.
Decimal writeTaxDeductedByOthers(const taxengine::Run& run) {
    const Decimal tds = taxDeductedByOthers(run);
    Table a = Table::open(run.zarelTable("assessee"));
    if (auto r = rows::firstOf(rows::ofEmployee(a, run.year, run.code))) a.replace(*r, "tds", tds);
    a.close();
    return tds;
}

std::vector<Fault> creditFaults(const Credit& c, const std::string& year) {
    std::vector<Fault> out;
    // The wording depends on whether a fault is already in the list, so the push order matters. Of
    // the eight checks the date is the one whose two wordings differ, in their spacing. The checks
    // don't stop at the first fault.
    auto fail = [&](const char* first, const char* later, const char* box) {
        out.push_back({out.empty() ? first : later, box});
    };
    if (!shell::tanchk(c.tan)) fail("=> Please check TAN No.", "=> Please check TAN No.", "tan");
    if (rows::trimmed(c.name).empty()) fail("=> Deductor name can't be blank ", "=> Deductor name can't be blank ", "name");
    if (rows::trimmed(c.city).empty()) fail("=> Deductor City can't be blank ", "=> Deductor City can't be blank ", "city");
    if (rows::trimmed(c.state).empty()) fail("=> Check Deductor State ", "=> Check Deductor State ", "state");
    if (rows::trimmed(c.pin).size() < 6) fail("=> Check Deductor Pin Code ", "=> Check Deductor Pin Code ", "pin");
    if (c.amount <= Decimal())
        fail("=> Amount can't be less than or equal to Zero ", "=> Amount can't be less than or equal to Zero ", "amount");
    if (!shell::pdates(c.date, year)) fail("=>  Check Date of payment  ", "=> Check Date of payment ", "date");
    if (c.tds <= Decimal())
        fail("=> Tax can't be less than or equal to Zero ", "=> Tax can't be less than or equal to Zero ", "tds");
    return out;
}

std::string faultText(const std::vector<Fault>& faults) {
    std::string out;
    for (const Fault& f : faults) out += (out.empty() ? "" : "\n") + f.line;
    return out;
}

// Clamping first keeps the result at two characters whatever comes in: 9 gives " 9", 120 gives
// "99" and -3 gives " 0".
std::string stateCode(int position) {
    std::string s = std::to_string(std::clamp(position, 0, 99));
    return s.size() < 2 ? " " + s : s;
}

// The length and digit tests come before stoi, which would throw on text such as "AB". " 9" gives
// 9, while "36", "0" and a blank give 0.
int statePosition(const std::string& scode) {
    const std::string t = rows::trimmed(scode);
    if (t.empty() || t.size() > 2 || !std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return 0;
    const int n = std::stoi(t);
    return n >= 1 && n <= 35 ? n : 0;
}

std::string OtherCredits::path() const { return run_.employeeTable("TDS16A"); }

std::optional<std::string> OtherCredits::open() {
    if (auto missing = missingEmployeeTable(run_, "TDS16A")) return missing;
    try {
        const std::string file = Table::resolve(path());
        // The field count decides on the upgrade, so a table of another width is left as it is and
        // just checked below. This Table is a temporary, gone before the columns are added.
        if (Table::open(file).fieldCount() == 8) {
            dbf::WriteGroup group(run_.company);   // the upgrade stored whole, a failure heard
            salaryform::addColumnsAtCount(file, "tds16a", 8);
            group.commit();
        }
        const Table t = Table::open(path());
        // load() and fieldsOf() use these four fields, so a table still lacking one is refused
        // here and not at the first read or write.
        for (const char* f : {"city", "state", "scode", "pin"})
            if (!t.hasField(f)) return "The table TDS16A of employee " + run_.code + " has no field " + f + ".";
    } catch (const dbf::DbfError& e) {
        return "The table TDS16A of employee " + run_.code + " could not be brought up to date: " + e.what();
    }
    return std::nullopt;
}

std::vector<uint32_t> OtherCredits::rows() const {
    const Table t = Table::open(path());
    return rows::ofYear(t, run_.year);
}

Credit OtherCredits::load(uint32_t recno) const {
    const Table t = Table::open(path());
    const auto r = t.record(recno);
    Credit c;
    c.tan = rows::trimmed(r.text("tan"));
    c.name = rows::trimmed(r.text("name"));
    c.address = rows::trimmed(r.text("address"));
    c.amount = r.number("amount");
    c.date = r.date("date");
    c.tds = r.number("tds");
    c.claim = r.number("tds_claim");
    c.city = rows::trimmed(r.text("city"));
    c.state = r.text("state");
    while (!c.state.empty() && c.state.back() == ' ') c.state.pop_back();
    // A code outside the list comes back as 0, which tells the window to show the state's name as
    // text.
    c.statePos = statePosition(r.text("scode"));
    c.pin = rows::trimmed(r.text("pin"));
    return c;
}

namespace {

// The year is left out because modify() must keep the row's own; add() puts it in front. The city
// is cut by bytes, which are whole characters in Windows-1252.
dbf::Assignments fieldsOf(const Credit& c) {
    return {{"tan", c.tan},
            {"name", c.name},
            {"address", c.address},
            {"amount", c.amount},
            {"date", c.date},
            {"tds", c.tds},
            {"tds_claim", c.claim},
            {"city", c.city.substr(0, std::min<size_t>(c.city.size(), 30))},
            {"state", c.state},
            {"scode", stateCode(c.statePos)},
            {"pin", c.pin}};
}

}  // namespace

void OtherCredits::add(const Credit& c) {
    dbf::WriteGroup group(run_.company);   // a failed write is heard, not swallowed
    Table t = Table::open(path());
    dbf::Assignments a = {{"year", run_.year}};
    const dbf::Assignments f = fieldsOf(c);
    a.insert(a.end(), f.begin(), f.end());
    t.append(a);
    t.close();
    group.commit();
}

void OtherCredits::modify(uint32_t recno, const Credit& c) {
    dbf::WriteGroup group(run_.company);
    Table t = Table::open(path());
    t.replace(recno, fieldsOf(c));
    t.close();
    group.commit();
}

void OtherCredits::remove(uint32_t recno) {
    dbf::WriteGroup group(run_.company);
    Table t = Table::open(path(), dbf::OpenMode::Exclusive);
    t.remove(recno);
    // Packing drops the deleted row and moves the later ones down, so after removing record 3 the
    // old record 4 is number 3. Record numbers read earlier must be fetched again through rows().
    // It needs the table opened exclusively.
    t.pack();
    t.close();
    group.commit();
}

Decimal OtherCredits::close() {
    return dbf::storedTogether(run_.company, [&] { return writeTaxDeductedByOthers(run_); });
}

}  // namespace tav::incomeheads
