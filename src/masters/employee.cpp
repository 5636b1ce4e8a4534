/*
 * Checks employee entries and stores them for the open company and working year, both read from
 * the shared globals at each call. For a new employee openNewEmployee prepares the tables,
 * checkNewEmployee corrects and tests the entry in place, and saveNewEmployee appends the rows
 * inside one write group before the employee folder is made. Rows are looked up through an index
 * tag when the table has one and otherwise by reading the records. The value builders in detail
 * keep the column lists in one place, so a column added there is written by each caller.
 */
#include "masters/employee.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/strings/strings.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/templates.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::masters {

using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using shell::globals;

namespace {

// The order is part of the stored data: `scode` holds the position counted from 1, so moving or
// inserting an entry changes what existing rows mean. DELHI has to stay ninth to match kDelhi.
constexpr std::array<std::string_view, kStateCount> kStates{
    "ANDMAN AND NICOBAR", "ANDHRA PRADESH", "ARUNACHAL",      "ASSAM",       "BIHAR",         "CHANDIGARH",
    "DADAR & NAGAR",      "DAMAN & DIV",    "DELHI",          "GOA",         "GUJRAT",        "HARYANA",
    "HIMACHAL",           "JAMMU & KASHMIR", "KARNATAKA",     "KERALA",      "LAKHSWADEEP",   "MADHYA PRADESH",
    "MAHARASHTRA",        "MANIPUR",        "MEGHALAYA",      "MIZORAM",     "NAGALAND",      "ORISSA",
    "PONDICHERRY",        "PUNJAB",         "RAJASTHAN",      "SIKKIM",      "TAMILNADU",     "TRIPURA",
    "UTTAR PRADESH",      "WEST BENGAL",    "CHHATISHGARH",   "UTTARANCHAL", "JHARKHAND"};

using strings::padded;

// The working folder of the globals, or the application's own folder while none is set.
std::string appFolder() {
    const std::string& w = globals().xwdir;
    return w.empty() ? paths::appDir() : w;
}

// Collects record numbers, not record views, so that callers can read the rows again after the
// pass.
std::vector<uint32_t> scan(const Table& t, const std::function<bool(const dbf::RecordView&)>& keep) {
    std::vector<uint32_t> out;
    t.forEach([&](const dbf::RecordView& r) {
        if (keep(r)) out.push_back(r.recno());
    });
    return out;
}

// Takes the values by copy, so one prepared list can serve several years, and puts the two key
// columns in front of them.
dbf::Assignments keyed(const std::string& year, const std::string& code, dbf::Assignments values) {
    values.insert(values.begin(), {{"year", year}, {"code", code}});
    return values;
}

// Why a code cannot name an employee folder; empty when it can: exactly five letters
// or digits.
std::string codeRefusal(const std::string& code) {
    // Tested before the length because the code becomes a folder name; the length test then
    // narrows it to exactly five characters.
    if (!paths::isSafeCode(code)) return paths::refusedCodeMessage("employee code", code);
    if (code.size() != size_t(limits::Code))
        return "The employee code \"" + code + "\" is not valid: it must be five letters or digits.";
    return {};
}

// Anything but 'F' is stored as male. The text is two characters long, the letter and a blank.
std::string sexText(char sex) { return std::string(1, sex == 'F' ? 'F' : 'M') + " "; }

}  // namespace

namespace detail {

void warn(const ui::Ask& ask, const std::string& text) { ask(text, ui::style::Exclamation); }

const std::string& workingYear() { return globals().xyear; }

std::string codeOf(std::string_view code) { return upper(trimmed(code)); }

// Live rows of a code in every year.
std::vector<uint32_t> rowsOfCode(const Table& t, const std::string& code) {
    // Without the tag the records are compared one by one and exactly, so the code must already
    // have gone through codeOf.
    if (t.hasTag("code")) return t.seekAll("code", dbf::Value(code));
    const int c = t.fieldIndex("code");
    return scan(t, [&](const dbf::RecordView& r) { return r.text(c) == code; });
}

// Live rows of a code in one year.
std::vector<uint32_t> rowsOf(const Table& t, const std::string& year, const std::string& code) {
    // The tag's key is year and code joined, so both parts need their full width: 7 characters and
    // 5, 12 in all. An unpadded year would shift the code and the seek would miss.
    if (t.hasTag("yearcode")) return t.seekAll("yearcode", dbf::Value(padded(year, 7) + padded(code, limits::Code)));
    const int y = t.fieldIndex("year");
    std::vector<uint32_t> out;
    for (uint32_t r : rowsOfCode(t, code))
        if (t.record(r).text(y) == year) out.push_back(r);
    return out;
}

std::optional<uint32_t> firstRowOf(const Table& t, const std::string& year, const std::string& code) {
    std::vector<uint32_t> rows = rowsOf(t, year, code);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// The field index belongs to the structure of `t`, so use the predicate on that table only. The
// year is captured by copy and may go out of scope before the predicate does.
dbf::Predicate ofYear(const Table& t, const std::string& year) {
    const int y = t.fieldIndex("year");
    return [y, year](const dbf::RecordView& r) { return r.text(y) == year; };
}

// ---- the values the master writes ----

// The identity and answers of `assessee`, as New and Modify write them.
}  // namespace detail

// Skips leading blanks and stops at the first character that is no digit, then drops leading
// zeros: "  011-2345" gives "011" and then "11".
std::string telephoneDigits(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && text[b] == ' ') ++b;
    size_t e = b;
    while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
    std::string digits(text.substr(b, e - b));
    // For "000" the search finds nothing and returns npos; the minimum turns that into the full
    // length, so the text becomes empty and "0" is returned.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    return digits.empty() ? "0" : digits;
}

// With a box limit of 17 digits, numbers of 15 to 17 digits take the second path.
dbf::Value telephoneValue(const std::string& digits) {
    // what an amount holds goes in as one; longer numbers as their digits
    if (digits.size() <= 14) return dbf::Value(Decimal::parseOrZero(digits));
    return dbf::Value(digits);
}

namespace detail {

// Both names go in twice: `name` in capitals beside `v_name` as typed, and the father's name
// unchanged in two columns. The key columns are missing here; keyed adds them for new rows.
dbf::Assignments identityValues(const EmployeeEntry& e) {
    return {{"form_no", kFormFolder},
            {"panno", upper(trimmed(e.pan))},
            {"girno", e.pf},
            {"wcr", e.wcr},
            {"name", strings::upper1252(e.name)},
            {"status", 1},
            {"dob", e.dob},
            {"sex", sexText(e.sex)},
            {"fathername", e.fathername},
            {"resi_india", 1},
            {"add1", e.add1},
            {"add2", e.add2},
            {"add3", e.add3},
            {"pinno", e.pin},
            {"telephone", telephoneValue(e.telephone)},
            {"v_name", e.name},
            {"v_fname", e.fathername},
            {"v_capacity", shell::decode(1)},
            {"n1", e.designation},
            {"bf5", e.hra},
            {"da_ret", e.da},
            {"bf4", e.disabled}};
}

// The state is stored as text and as position, and the two must agree: position 9 writes DELHI
// padded to 19 characters and `scode` 9.
dbf::Assignments addressValues(const EmployeeEntry& e) {
    return {{"add4", e.add4},   {"add5", e.add5},    {"state", stateText(e.state)},
            {"scode", e.state}, {"std", e.stdCode}, {"email", e.email}};
}

// The name is converted exactly as for `assessee`, so that both tables hold the same spelling.
dbf::Assignments employmentValues(const EmployeeEntry& e) {
    return {{"name", strings::upper1252(e.name)}, {"date_join", e.doj}, {"date_leave", e.dol}};
}

// The entry's answer of a list position stored as a number; anything but 1 or 2 is no answer.
int answerOf(Decimal n) {
    // The range is tested on the 64-bit value before narrowing, so a large stored number cannot
    // wrap round to 1 or 2.
    const int64_t v = n.toInt();
    return v == 1 || v == 2 ? int(v) : 0;
}

// The checks the two forms share, from the name on; `newEmployee` adds the test of a
// date of birth after the financial year and the tests of the joining and leaving
// dates against its end.
EmployeeBox checkEntry(EmployeeEntry& e, bool newEmployee, const ui::Ask& ask) {
    const std::string& year = workingYear();
    const Date yearEnd = shell::fcdate(year);
    // Up to the PAN the first failure returns at once. The entry is changed in place on the way,
    // so the caller has to show it again even when a check fails.
    if (trimmed(e.name).empty()) {
        warn(ask, emptext::NameBlank);
        return EmployeeBox::Name;
    }
    if (!strings::isCleanName(e.name)) {
        warn(ask, strings::uncleanNameMessage(kNameLabel));
        return EmployeeBox::Name;
    }
    // For a financial year ending in 2005 the limit is 31 March 1987, so a birth on 1 April 1987
    // raises the question. Only Yes lets the entry through. An empty date is left to the blank
    // test below.
    if (!e.dob.isEmpty() && e.dob > adultBirthLimit(year) &&
        ask(emptext::Under18, ui::style::YesNo + ui::style::Question) != ui::answer::Yes)
        return EmployeeBox::Dob;
    // No message of its own: a date this late has already raised the under-18 question, and that
    // was answered Yes.
    if (newEmployee && e.dob > yearEnd) return EmployeeBox::Dob;
    if (e.dob.isEmpty()) {
        warn(ask, emptext::DobBlank);
        // The default is filled in but the check still fails, so the user sees the date and has to
        // save again to accept it.
        e.dob = defaultDob();
        return EmployeeBox::Dob;
    }
    // Trimmed before the blank test, so a PAN of blanks counts as missing.
    e.pan = upper(trimmed(e.pan));
    if (e.pan.empty()) {
        warn(ask, emptext::PanBlank);
        e.pan = kPanNotAvailable;
        return EmployeeBox::Pan;
    }

    // from here on every check runs; the focus ends at the last that failed
    EmployeeBox last = EmployeeBox::None;
    if (e.pan != kPanNotAvailable && !shell::panchk(e.pan)) last = EmployeeBox::Pan;
    // Only the years are compared. For a birth in 1981, joining in 1995 fails (1995 - 14 = 1981)
    // and joining in 1996 passes.
    if (!e.doj.isEmpty() && e.doj.year() - 14 <= e.dob.year()) {
        warn(ask, emptext::CheckJoining);
        last = EmployeeBox::Doj;
    }
    if (newEmployee && e.doj > yearEnd) {
        warn(ask, emptext::CheckJoining);
        last = EmployeeBox::Doj;
    }
    // Being the last test, it decides the focus when the joining date failed as well.
    if (newEmployee && e.dol > yearEnd) {
        warn(ask, emptext::CheckLeaving);
        last = EmployeeBox::Dol;
    }
    return last;
}

void requireEmployeeTables() {
    // companies made by older releases may lack ass2: it comes from the templates
    if (!Table::exists(zarelTable("ass2"))) shell::iifcopy("ass2.dbf");
    // Runs after the copy above, so an `ass2` that could not be copied is caught here too, before
    // a row is written.
    for (const char* name : {"assessee", "empmast", "ass2"})
        if (!Table::exists(zarelTable(name)))
            throw dbf::DbfError("The table " + std::string(name) + " is missing from " + zarelFolder() + ".");
}

}  // namespace detail

using namespace detail;

// ---- the State list ----

const std::array<std::string_view, kStateCount>& states() { return kStates; }

std::string stateText(int position) {
    // Positions count from 1 and the array from 0, so 9 reads kStates[8]; the range is settled
    // before the subtraction.
    if (position < 1 || position > kStateCount) position = kDelhi;
    return padded(std::string(kStates[size_t(position - 1)]), kStateWidth);
}

// ---- folders ----

std::string zarelFolder() {
    // Nothing is cached: the path follows the company open at the moment of the call. The code is
    // tested before it becomes part of a path.
    const std::string& ccode = globals().xccode;
    if (!paths::isSafeCode(ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", ccode));
    return paths::resolve(paths::join({appFolder(), ccode, "zarel"}));
}

std::string zarelTable(std::string_view name) { return paths::join({zarelFolder(), name}); }

// Tested here as well, whatever the caller checked, because the code becomes a folder name. The
// length of five is not tested here.
std::string employeeFolder(const std::string& code) {
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("employee code", code));
    return paths::resolve(paths::join({zarelFolder(), kFormFolder, code}));
}

// ---- small rules ----

bool panAcceptedOnLeaving(std::string_view pan) {
    const std::string p = trimmed(pan);
    if (p == "PANNOTAVBL" || p == "PANAPPLIED" || p == "PANINVALID") return true;
    return shell::panchk(p);
}

// A financial year that ends in 2005 gives 31 March 1987.
Date adultBirthLimit(const std::string& year) { return Date(shell::fcdate(year).year() - 18, 3, 31); }

Date defaultDob() { return Date(1981, 1, 1); }

// ---- New ----

int openNewEmployee() {
    std::string zarel = zarelFolder();
    if (!Table::exists(paths::join({zarel, "assessee"}))) {
        if (!shell::setidir())
            throw dbf::DbfError("The employee data folder of company " + globals().xccode + " could not be prepared.");
        // Asked again because the folder may only have come into being with the call above.
        zarel = zarelFolder();
    }
    const std::string assessee = paths::join({zarel, "assessee"});
    const std::string otass = paths::join({zarel, "otass"});
    // An existing `otass` is left as it is; a new one receives only the rows of the working year.
    // The inner block lets go of `assessee` before the tags are built on it.
    if (!Table::exists(otass)) {
        Table a = Table::open(assessee);
        a.copyTo(otass, {}, ofYear(a, workingYear()));
    }
    schema::buildTags(schema::table("assessee", schema::Folder::Zarel), assessee, {"year", "yearcode"});

    const std::string last = codeOf(globals().xcode);
    if (last.empty()) return 2;
    Table a = Table::open(assessee);
    std::optional<uint32_t> row = firstRowOf(a, workingYear(), last);
    // The conjunction binds before the conditional, so a missing row gives 2 and its record is
    // never read.
    return row && a.record(*row).number("bf5") == Decimal(1) ? 1 : 2;
}

EmployeeBox checkTypedSoFar(const EmployeeEntry& e, EmployeeBox arriving, const ui::Ask& ask) {
    const std::string code = codeOf(e.code);
    // A box being entered is not checked, or the user could never get into it to correct it. An
    // empty code passes; the form asks for it separately.
    if (arriving != EmployeeBox::Code && !code.empty() && !codeRefusal(code).empty()) {
        warn(ask, codeRefusal(code));
        return EmployeeBox::Code;
    }
    if (arriving != EmployeeBox::Code && arriving != EmployeeBox::Name && !strings::isCleanName(e.name)) {
        warn(ask, strings::uncleanNameMessage(kNameLabel));
        return EmployeeBox::Name;
    }
    return EmployeeBox::None;
}

// Blank and short codes come first so that they get their own messages: "AB1" is reported as too
// short. Whether the code is already in use is left to saveNewEmployee.
EmployeeBox checkNewEmployee(EmployeeEntry& e, const ui::Ask& ask) {
    e.code = codeOf(e.code);
    if (e.code.empty()) {
        warn(ask, emptext::CodeBlank);
        return EmployeeBox::Code;
    }
    if (e.code.size() < size_t(limits::Code)) {
        warn(ask, emptext::CodeShort);
        return EmployeeBox::Code;
    }
    if (!codeRefusal(e.code).empty()) {
        warn(ask, codeRefusal(e.code));
        return EmployeeBox::Code;
    }
    return checkEntry(e, true, ask);
}

// Looks in every year, because saving writes three of them and a code held in another year could
// collide.
std::optional<std::string> codeHolder(const std::string& code) {
    Table a = Table::open(zarelTable("assessee"));
    std::vector<uint32_t> rows = rowsOfCode(a, codeOf(code));
    if (rows.empty()) return std::nullopt;
    return trimmed(a.record(rows.front()).text("name"));
}

// Works on its own copy and repeats the code test, so it does not depend on checkNewEmployee
// having run.
EmployeeBox saveNewEmployee(const EmployeeEntry& entry, const ui::Ask& ask) {
    EmployeeEntry e = entry;
    e.code = codeOf(e.code);
    if (!codeRefusal(e.code).empty()) {
        warn(ask, codeRefusal(e.code));
        return EmployeeBox::Code;
    }
    if (std::optional<std::string> holder = codeHolder(e.code)) {
        warn(ask, emptext::CodeTaken + *holder);
        return EmployeeBox::Code;
    }
    requireEmployeeTables();
    const std::string& year = workingYear();
    // Three years in three tables make nine rows for each new employee.
    const std::string years[] = {shell::prev(year), year, shell::nyear(year)};

    dbf::Assignments identity = identityValues(e);
    identity.push_back({"autosetoff", true});
    dbf::WriteGroup group(zarelFolder());   // the employee's rows in all three tables, or in none
    {
        Table a = Table::open(zarelTable("assessee"));
        for (const std::string& y : years) a.append(keyed(y, e.code, identity));
        a.close();
    }
    {
        Table m = Table::open(zarelTable("empmast"));
        for (const std::string& y : years) m.append(keyed(y, e.code, employmentValues(e)));
        m.close();
    }
    {
        Table s = Table::open(zarelTable("ass2"));
        for (const std::string& y : years) s.append(keyed(y, e.code, addressValues(e)));
        s.close();
    }
    // Reached only when all nine rows were appended and the tables closed; an exception on the way
    // skips it.
    group.commit();
    globals().xform = kFormFolder;
    // Comes after the commit, and its result is not passed on: the employee counts as saved even
    // when a template was not copied.
    makeEmployeeFolder(e.code, ask);
    return EmployeeBox::None;
}

bool makeEmployeeFolder(const std::string& code, const ui::Ask& ask) {
    const std::string folder = employeeFolder(code);
    // A salary.dbf already in place proves that the folder exists, so making it is skipped.
    if (!paths::findExisting(paths::join({folder, "salary.dbf"})) && !paths::makeDirs(folder)) {
        warn(ask, "The folder " + folder + " could not be made.");
        return false;
    }
    bool all = true;
    // The copy stands before `all` on purpose: the other way round, the first failure would
    // short-circuit and skip the remaining templates.
    for (std::string_view t : shell::employeeTemplatesWithYearTag) all = shell::efcopy(std::string(t), code) && all;
    for (std::string_view t : shell::employeeTemplatesWithoutTag) all = shell::eifcopy(std::string(t), code) && all;
    return all;
}

}  // namespace tav::masters
