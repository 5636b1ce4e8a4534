/*
 * Turns the open company, year and form into folder paths, and moves data between those folders'
 * tables and plain structs that windows can hold. A Context is the input to nearly all of it: its
 * paths locate the employee, company and receipt tables, and its year picks the rows. The pick
 * list is loaded once and then changes only in memory; its marked codes are handed on through one
 * shared list that lives as long as a FarrScope. Receipt numbers take two steps, openReceipts()
 * supplying the row number that writeReceipts() later checks and writes to.
 */
#include "certificates/picklist.h"

#include <algorithm>

#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"

namespace tav::certificates {

using dbf::Table;
using strings::trimmed;

// ---------------------------------------------------------------- context

std::string Context::companyFolder() const {
    // The code becomes a path component, so it is checked before the join; a refused one throws
    // and no path is built.
    if (!paths::isSafeCode(ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", ccode));
    return paths::resolve(paths::join({appDir, ccode}));
}

// Goes through companyFolder(), so a refused company code throws from here as well.
std::string Context::zarel() const { return paths::resolve(paths::join({companyFolder(), "zarel"})); }

std::string Context::employeeFolder(const std::string& code) const {
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("employee code", code));
    return paths::resolve(paths::join({zarel(), form, code}));
}

RunFolders RunFolders::of(const Context& c) {
    RunFolders f;
    f.zarel = c.zarel();
    // Builds on the zarel path already resolved above, so employee() later has only the last
    // component to add and resolve.
    f.form = paths::resolve(paths::join({f.zarel, c.form}));
    return f;
}

std::string RunFolders::employee(const std::string& code) const {
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("employee code", code));
    return paths::resolve(paths::join({form, code}));
}

Context currentContext() {
    const shell::Globals& g = shell::globals();
    Context c;
    c.appDir = g.xwdir.empty() ? paths::appDir() : g.xwdir;
    c.ccode = trimmed(g.xccode);
    c.year = trimmed(g.xyear);
    c.cname = trimmed(g.xcname);
    // A blank or all-space form falls back to the same folder name that Context has by default.
    c.form = trimmed(g.xform).empty() ? std::string("FORM2D") : trimmed(g.xform);
    return c;
}

// Gives as a value the message that companyFolder() would throw, so a caller can test the company
// before using any path.
std::string refusedCompany(const Context& c) {
    return paths::isSafeCode(c.ccode) ? std::string() : paths::refusedCodeMessage("company code", c.ccode);
}

// ---------------------------------------------------------------- pick list

PickList PickList::ofYear(const Context& c) {
    const Table t = Table::open(paths::join({c.zarel(), "assessee"}));
    const int year = t.fieldIndex("year"), code = t.fieldIndex("code"), name = t.fieldIndex("name"),
              salary = t.fieldIndex("t_salary");
    // A negative index means the field is absent; stopping here keeps the loop below from reading
    // through such an index.
    if (year < 0 || code < 0 || name < 0 || salary < 0)
        throw dbf::DbfError("The employee table " + t.path() + " lacks the year, code, name or t_salary field.");
    struct Row {
        std::string key;
        PickRow row;
    };
    std::vector<Row> rows;
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        // Only the stored year is trimmed here, so c.year must come already trimmed, as
        // currentContext() delivers it. Negative salaries are kept, since only zero is dropped.
        if (trimmed(v.text(year)) != c.year || v.number(salary).isZero()) continue;
        // The sort key is the raw stored name, while the name kept for display loses its trailing
        // blanks.
        rows.push_back({std::string(v.raw(name)), {trimmed(v.text(code)), strings::rtrimmed(v.text(name)), false}});
    }
    // the order of the name tag: the stored names byte by byte, equal ones in record order
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    std::vector<PickRow> out;
    out.reserve(rows.size());
    for (Row& r : rows) out.push_back(std::move(r.row));
    return PickList(std::move(out));
}

void PickList::toggle(int row) {
    // at() throws std::out_of_range for a bad row; a negative one turns into a huge size_t and is
    // caught the same way.
    PickRow& r = rows_.at(size_t(row));
    r.marked = !r.marked;
}

void PickList::setAll(bool on) {
    for (PickRow& r : rows_) r.marked = on;
}

bool PickList::anyMarked() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const PickRow& r) { return r.marked; });
}

std::vector<std::string> PickList::markedCodes() const {
    std::vector<std::string> out;
    for (const PickRow& r : rows_)
        if (r.marked) out.push_back(r.code);
    return out;
}

namespace {
std::vector<std::string>& farrSlot() {
    // One list for the whole process, created on first use and shared by farr() and FarrScope.
    static std::vector<std::string> codes;
    return codes;
}
}  // namespace

const std::vector<std::string>& farr() { return farrSlot(); }
FarrScope::FarrScope(std::vector<std::string> codes) { farrSlot() = std::move(codes); }
// Empties the list instead of restoring what was there before, so scopes must not be nested: the
// end of an inner one would leave the outer one with no codes.
FarrScope::~FarrScope() { farrSlot().clear(); }

// ---------------------------------------------------------------- company row

namespace {

// Yields the first row matching both company and year, or nullopt; a later duplicate is never
// reached.
std::optional<uint32_t> companyRow(const Table& t, const Context& c) {
    const int code = t.fieldIndex("ccode"), year = t.fieldIndex("year");
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (trimmed(v.text(code)) == c.ccode && trimmed(v.text(year)) == c.year) return r;
    }
    return std::nullopt;
}

}  // namespace

Responsible readResponsible(const Context& c) {
    Responsible out;
    const Table t = Table::open(paths::join({c.appDir, "company"}));
    if (const auto r = companyRow(t, c)) {
        const dbf::RecordView v = t.record(*r);
        out.person = trimmed(v.text("c_r_person"));
        out.design = trimmed(v.text("c_r_design"));
        out.date = v.date("c_r_date");
    }
    return out;
}

bool writeResponsible(const Context& c, const Responsible& r) {
    Table t = Table::open(paths::join({c.appDir, "company"}));
    const auto row = companyRow(t, c);
    // Leaves before anything is replaced; unlike writeReceipts(), no row is added for a missing
    // year.
    if (!row) return false;
    t.replace(*row, {{"c_r_date", r.date}, {"c_r_person", r.person}, {"c_r_design", r.design}});
    t.close();
    return true;
}

// ---------------------------------------------------------------- receipts

const char* receiptTable(ReceiptKind k) { return k == ReceiptKind::Receipt8 ? "ntinfc" : "tinfc"; }

bool validReceipt(ReceiptKind k, const std::string& text) {
    const std::string t = trimmed(text);
    // The length is an upper limit only: "1234" passes for both kinds, "AB12" only for Receipt8.
    // Blank text trims to nothing and passes, as all_of is true on an empty range.
    if (t.size() > (k == ReceiptKind::Receipt8 ? 8u : 15u)) return false;
    return std::all_of(t.begin(), t.end(), [k](char ch) {
        // Plain ASCII ranges keep accented Windows-1252 letters out whatever the locale.
        const bool digit = ch >= '0' && ch <= '9';
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        return k == ReceiptKind::Receipt8 ? digit || letter : digit;
    });
}

Receipts openReceipts(const Context& c, ReceiptKind k) {
    dbf::WriteGroup group(c.companyFolder());   // the year's row made, or nothing
    Table t = Table::open(paths::join({c.companyFolder(), receiptTable(k)}));
    // The seek below depends on this tag, so it has to be built first.
    t.createTag({"year", "year", ""});
    Receipts out;
    if (const auto r = t.seek("year", dbf::Value(c.year))) {
        out.recno = *r;
        for (int q = 0; q < 4; ++q) out.quarter[q] = trimmed(t.record(*r).text("qr" + std::to_string(q + 1) + "_24"));
    } else {
        // The new row holds only the year, and the quarters returned stay empty strings.
        out.recno = t.append({{"year", c.year}});
    }
    t.close();
    group.commit();
    return out;
}

void writeReceipts(const Context& c, ReceiptKind k, const Receipts& r) {
    dbf::WriteGroup group(c.companyFolder());   // durable, and a failed write is heard
    Table t = Table::open(paths::join({c.companyFolder(), receiptTable(k)}));
    dbf::Assignments values;
    for (int q = 0; q < 4; ++q) values.push_back({"qr" + std::to_string(q + 1) + "_24", r.quarter[q]});
    // Row numbers start at 1, so a default Receipts with recno 0 goes to the append. The range is
    // tested before the record is read, and the year check keeps a stale number from overwriting
    // another year's row. With 4 rows, recno 5 appends; recno 3 replaces only if row 3 is of
    // c.year.
    if (r.recno >= 1 && r.recno <= t.recCount() && trimmed(t.record(r.recno).text("year")) == c.year)
        t.replace(r.recno, values);
    else {
        values.push_back({"year", c.year});
        t.append(values);
    }
    t.close();
    group.commit();
}

// ---------------------------------------------------------------- checks

std::vector<Check> actionChecks(const Responsible* person, const PickList& list, const dbf::Date& today) {
    std::vector<Check> out;
    // A null person skips these three checks and leaves only the one on the selection.
    if (person) {
        if (trimmed(person->person).empty()) out.push_back({"Name of Person cannot be Blank !", 40, Check::Box::Person});
        if (trimmed(person->design).empty())
            out.push_back({"Designation of Person cannot be Blank !", 40, Check::Box::Design});
        // Emptiness is tested first, so a date yields at most one message; today's date passes,
        // tomorrow's does not.
        if (person->date.isEmpty())
            out.push_back({"Date of certificate cannot be Blank !", 40, Check::Box::Date});
        else if (person->date > today)
            out.push_back({"Check Date of certificate ?", 40, Check::Box::Date});
    }
    // An empty list fails here too, since it has no marked row.
    if (!list.anyMarked()) out.push_back({"Nothing has been Selected !", 32, Check::Box::SelectAll});
    return out;
}

}  // namespace tav::certificates
