/*
 * Links the tax of salary months to the challans that paid it, and undoes such links. A link lives
 * in four places that must agree: a dep_adj row, an sdep_adj row, the employee's adj<m> in empmast
 * and the year's adj<m> in the 192 table. The list functions build lines split by bars, and the
 * read functions take the challan number, employee code or link back out of a chosen line for
 * linkSalary and cancelSalaryLink. The 192 total is summed afresh from dep_adj, so it has to be
 * stored after the links have changed.
 */
#include "ledger/sadjust.h"

#include <algorithm>
#include <cstdio>

#include "ledger/action.h"
#include "company/tablekit.h"
#include "ledger/adjust.h"
#include "ledger/deposit.h"
#include "ledger/ledger.h"
#include "masters/employee.h"
#include "platform/dbf/table.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

namespace {

using dbf::Table;
using dbf::Value;
namespace kit = company::kit;

// Cuts or blank-fills to exactly the width. Both the list columns and the index keys below depend
// on this fixed width.
std::string padded(std::string_view s, size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

// Builds a numbered field name: "adj" and 5 give "adj5". Callers keep the month within 1 to 12.
std::string field(const char* prefix, int month) { return prefix + std::to_string(month); }
std::string monthText(int month) { return std::to_string(month); }

// Splits at each bar and trims the parts. There is always one column more than there are bars, so
// an empty line gives one empty column and "a|b|" gives three, the last one empty. The read
// functions rely on this count.
std::vector<std::string> columns(std::string_view line) {
    std::vector<std::string> cols;
    size_t start = 0;
    while (true) {
        const size_t bar = line.find('|', start);
        cols.push_back(kit::trim(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return cols;
}

bool isSalaryLink(const dbf::RecordView& v, std::string_view year) {
    return kit::trim(v.text("year")) == year && kit::trim(v.text("section")) == kSalarySection;
}

// Live salary links of the year on the challan.
std::vector<uint32_t> challanLinks(const Table& t, std::string_view year, std::string_view dno) {
    // The key is the year in 7 characters and the number in 10, such as "2026-27" followed by the
    // padded number. Without the tag all rows are taken, so the filter below has to test year,
    // section and number itself. The number must come in trimmed, in the form the table stores.
    std::vector<uint32_t> rows =
        t.hasTag("yearddno") ? t.seekAll("yearddno", Value(padded(year, 7) + padded(dno, 10))) : t.rows();
    std::erase_if(rows, [&](uint32_t r) {
        if (t.isDeleted(r)) return true;
        const dbf::RecordView v = t.record(r);
        return !isSalaryLink(v, year) || kit::trim(v.text("ddno")) != dno;
    });
    return rows;
}

// Live salary links of the year of the month; "1" is not "10".
std::vector<uint32_t> monthLinks(const Table& t, std::string_view year, int month) {
    const std::string m = monthText(month);
    // Padding the month to 10 characters keeps the key of month 1 apart from that of month 10; the
    // exact comparison below does the same when the tag is missing.
    std::vector<uint32_t> rows =
        t.hasTag("yearpdno") ? t.seekAll("yearpdno", Value(padded(year, 7) + padded(m, 10))) : t.rows();
    std::erase_if(rows, [&](uint32_t r) {
        if (t.isDeleted(r)) return true;
        const dbf::RecordView v = t.record(r);
        return !isSalaryLink(v, year) || kit::trim(v.text("pdno")) != m;
    });
    return rows;
}

Decimal sumOf(const Table& t, const std::vector<uint32_t>& rows) {
    Decimal s;
    for (uint32_t r : rows) s += t.record(r).number("adj_amt");
    return s;
}

// Sums over all months and employees of the challan, because they all draw on the same balance.
Decimal linkedTotal(std::string_view year, std::string_view dno) {
    const Table t = Table::open(companyTable("dep_adj"));
    return sumOf(t, challanLinks(t, year, dno));
}

// The year's row of `192`, appended when the year has none.
uint32_t sectionYearRow(Table& t, std::string_view year) {
    for (uint32_t r : t.rows())
        if (kit::trim(t.record(r).text("year")) == year) return r;
    // The new row carries only company and year; storeSectionTotal then fills in its month field.
    return t.append({{"ccode", Value(shell::globals().xccode)}, {"year", Value(year)}});
}

// `adj<m>` of the year's `192` row := what the month's links add up to.
void storeSectionTotal(std::string_view year, int month) {
    // Summing the live links again, instead of adding or subtracting one amount, lets linking and
    // both cancellations share this step. Call it only after the change to dep_adj is made, or it
    // stores the old total.
    Decimal total;
    {
        const Table adj = Table::open(companyTable("dep_adj"));
        total = sumOf(adj, monthLinks(adj, year, month));
    }
    Table t = Table::open(companyTable(kSalarySection));
    t.replace(sectionYearRow(t, year), field("adj", month), Value(total));
}

// The first row with both year and code wins. The code is compared as given, so callers trim it
// first.
std::optional<uint32_t> employeeRow(const Table& t, std::string_view year, std::string_view code) {
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text("year")) == year && kit::trim(v.text("code")) == code) return r;
    }
    return std::nullopt;
}

// The salary challan of the year with the number, and the dp_trans row it is.
std::optional<ChallanRow> salaryChallan(std::string_view year, std::string_view dno) {
    const std::string number = documentNumber(dno);
    for (const ChallanRow& row : challansOf(year, kSalarySection))
        if (row.challan.dno == number) return row;
    return std::nullopt;
}

// Packs a table whose rows were just deleted; a table another window holds stays
// as it is, its deleted rows hidden until the next pack.
void packQuietly(const std::string& path) {
    try {
        // Packing needs the table exclusively. The callers end the scope of their own Table first,
        // so that their handle is not what stands in the way.
        Table t = Table::open(path, dbf::OpenMode::Exclusive);
        t.pack();
    } catch (const dbf::DbfError&) {
    }
}

std::string documentNumberOf(std::string_view s) { return kit::upper(kit::trim(s)); }

}  // namespace

std::string monthLine(int month) { return "  " + padded(shell::mntconv(month), 10); }

// Month 5 is not below 4 but is at most 6, so it gives {4, 5, 6}. Values below 1 fall into the
// first group and values above 12 into the last; no range check is made here.
std::array<int, 3> quarterMonths(int challanMonth) {
    if (challanMonth < 4) return {1, 2, 3};
    if (challanMonth <= 6) return {4, 5, 6};
    if (challanMonth <= 9) return {7, 8, 9};
    return {10, 11, 12};
}

namespace {
// A 192 challan with what is linked to it and what is left.
SalaryChallanLine salaryLineOf(std::string_view year, const ChallanRow& row) {
    const Challan& c = row.challan;
    SalaryChallanLine l;
    l.dno = c.dno;
    l.dpDate = c.dpDate;
    l.amount = row.amount;
    l.linked = linkedTotal(year, c.dno);
    // The balance starts from adjustable(), not from the amount shown beside it, so amount less
    // linked need not equal it.
    l.balance = c.adjustable() - l.linked;
    l.interest = c.interest;
    l.month = c.month;
    return l;
}
}  // namespace

std::vector<SalaryChallanLine> salaryChallanLines(std::string_view year) {
    std::vector<SalaryChallanLine> out;
    for (const ChallanRow& row : challansOf(year, kSalarySection)) {
        const Challan& c = row.challan;
        SalaryChallanLine l = salaryLineOf(year, row);
        // Only a balance of exactly zero hides a challan; a negative one is still listed.
        if (l.balance.isZero()) continue;
        // The number has to stay the first column, because readSalaryChallanNumber takes it from
        // there.
        l.text = padded(c.dno, 10) + "|" + padded(c.dpDate.dmy(), 10) + "|" + amountColumn(l.amount) + "|" +
                 amountColumn(l.balance) + "|" + amountColumn(l.interest) + "|" + amountColumn(Decimal(c.month), 2);
        out.push_back(std::move(l));
    }
    return out;
}

// Unlike salaryChallanLines this applies no balance filter, so used-up challans appear, and so do
// those with nothing linked yet.
std::vector<SalaryChallanLine> salaryLinkedLines(std::string_view year) {
    std::vector<SalaryChallanLine> out;
    for (const ChallanRow& row : challansOf(year, kSalarySection)) {
        const Challan& c = row.challan;
        SalaryChallanLine l = salaryLineOf(year, row);
        l.text = padded(c.dno, 10) + "|" + padded(c.dpDate.dmy(), 10) + "|" + amountColumn(l.amount) + "|" +
                 amountColumn(l.linked);
        out.push_back(std::move(l));
    }
    return out;
}

// Serves both challan lists, whose lines have six and four columns; a line with fewer than four
// gives an empty string.
std::string readSalaryChallanNumber(std::string_view line) {
    const std::vector<std::string> cols = columns(line);
    return cols.size() >= 4 ? cols[0] : std::string();
}

// Pending is the month's t_ded less its adj: 2000 deducted with 500 already linked leaves 1500.
// Employees with nothing left, or linked beyond their tax, are left out. A month outside 1 to 12
// gives an empty list.
std::vector<PendingEmployee> pendingEmployees(std::string_view year, int month) {
    std::vector<PendingEmployee> out;
    if (month < 1 || month > 12) return out;
    const Table t = Table::open(masters::zarelTable("empmast"));
    // The field positions are looked up once, before the loop, and a table without them is
    // reported instead of being read.
    const int ded = t.fieldIndex(field("t_ded", month)), adj = t.fieldIndex(field("adj", month));
    if (ded < 0 || adj < 0) throw dbf::DbfError("Table " + t.path() + " has no field " + field("adj", month));
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text("year")) != year) continue;
        const Decimal pending = v.number(ded) - v.number(adj);
        if (pending <= Decimal(0)) continue;
        PendingEmployee e{kit::trim(v.text("code")), kit::trim(v.text("name")), pending, {}};
        e.text = padded(e.code, 5) + "     |" + amountColumn(pending) + "|" + e.name;
        out.push_back(std::move(e));
    }
    // A stable sort keeps rows with the same code in table order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return out;
}

std::string readEmployeeCode(std::string_view line) {
    const std::vector<std::string> cols = columns(line);
    return cols.size() >= 3 ? cols[0] : std::string();
}

// Makes all its checks first, so each refusal returns before anything is written. It then adds the
// dep_adj row, stores the 192 total, adds the sdep_adj row and raises the employee's adj<m>.
SalaryLinkOutcome linkSalary(std::string_view year, std::string_view challanDno, int month, std::string_view ecode) {
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    SalaryLinkOutcome out;
    const std::optional<ChallanRow> row = salaryChallan(year, challanDno);
    if (!row) {
        out.refusal = "The challan " + documentNumberOf(challanDno) + " is not a salary challan of " + std::string(year);
        return out;
    }
    const Challan& c = row->challan;
    const std::array<int, 3> quarter = quarterMonths(c.month);
    // A challan can only take tax from the months of its own quarter: one of month 5 accepts 4, 5
    // and 6.
    if (std::find(quarter.begin(), quarter.end(), month) == quarter.end()) {
        out.refusal = "The month " + monthText(month) + " is not in the quarter of challan " + c.dno;
        return out;
    }
    const std::string code = kit::trim(ecode);
    Table emp = Table::open(masters::zarelTable("empmast"));
    const std::optional<uint32_t> er = employeeRow(emp, year, code);
    if (!er) {
        out.refusal = "The employee " + code + " has no row of the year " + std::string(year);
        return out;
    }
    const Decimal pending = emp.record(*er).number(field("t_ded", month)) - emp.record(*er).number(field("adj", month));
    const Decimal balance = c.adjustable() - linkedTotal(year, c.dno);
    // Links the smaller of the two, without decimals: 1500 pending against a balance of 900.75
    // links 900, and the other 600 stays pending for another challan.
    const Decimal amount = Decimal::min(pending, balance).truncated(0);
    // Tested before the amount, since a used-up challan also makes the amount zero and the user
    // would otherwise be told that the employee has no tax left.
    if (balance.truncated(0) <= Decimal(0)) {
        out.refusal = "The challan " + c.dno + " has no unadjusted balance left: double-click another challan.";
        return out;
    }
    if (amount <= Decimal(0)) {
        out.refusal = "The employee " + code + " has no tax of " + kit::trim(shell::mntconv(month)) + " left to adjust.";
        return out;
    }

    std::string bankAdd2;
    {
        const Table dp = Table::open(companyTable("dp_trans"));
        // The second address line is read from the dp_trans row itself, through the record number
        // that came with the challan.
        bankAdd2 = kit::trim(dp.record(row->recno).text("bank_add2"));
    }
    // The same challan details go into both link rows, so they are put together once.
    const dbf::Assignments challanCopy = {{"dp_date", Value(c.dpDate)},     {"challan", Value(c.serial)},
                                          {"bankcode", Value(c.bankCode)},  {"bank_name", Value(c.bankName)},
                                          {"bank_add1", Value(c.bankAdd1)}, {"bank_add2", Value(bankAdd2)}};
    const std::string ccode = shell::globals().xccode;
    {
        Table adj = Table::open(companyTable("dep_adj"));
        // In a salary link pdno holds the month as text and cert_no the employee code. monthLinks,
        // salaryLinksOf and cancelSalaryLink read them back in that sense.
        dbf::Assignments a = {{"ccode", Value(ccode)},          {"year", Value(year)},
                              {"section", Value(kSalarySection)}, {"ddno", Value(c.dno)},
                              {"pdno", Value(monthText(month))}, {"adj_amt", Value(amount)},
                              {"cert_no", Value(code)}};
        a.insert(a.end(), challanCopy.begin(), challanCopy.end());
        adj.append(a);
    }
    // The new dep_adj row must already be there, because the total is read back from that table.
    storeSectionTotal(year, month);
    {
        Table sadj = Table::open(companyTable("sdep_adj"));
        // Here the month is a number and the employee has a field of its own, so a search in this
        // table differs from one in dep_adj.
        dbf::Assignments a = {{"ccode", Value(ccode)}, {"year", Value(year)},         {"ecode", Value(code)},
                              {"ddno", Value(c.dno)},  {"month", Value(Decimal(month))}, {"adj_amt", Value(amount)}};
        a.insert(a.end(), challanCopy.begin(), challanCopy.end());
        sadj.append(a);
    }
    // Added to what is there, since the month may already be partly linked to another challan: 500
    // plus 900 gives 1400.
    emp.replace(*er, field("adj", month), Value(emp.record(*er).number(field("adj", month)) + amount));
    // The other tables close with their blocks; this one spans the whole function and is closed by
    // hand, so none is open at the commit.
    emp.close();
    group.commit();
    out.amount = amount;
    return out;
}

std::vector<SalaryLink> salaryLinksOf(std::string_view year, std::string_view challanDno) {
    const std::string dno = documentNumberOf(challanDno);
    const Table t = Table::open(companyTable("dep_adj"));
    std::vector<uint32_t> rows = challanLinks(t, year, dno);
    // pdno is compared as text, so month 10 comes before month 2. Links of the same month keep the
    // order in which they were found.
    std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
        return kit::trim(t.record(a).text("pdno")) < kit::trim(t.record(b).text("pdno"));
    });
    std::vector<SalaryLink> out;
    for (uint32_t r : rows) {
        const dbf::RecordView v = t.record(r);
        const std::string pdno = kit::trim(v.text("pdno"));
        SalaryLink l;
        l.month = int(Decimal::parseOrZero(pdno).toInt());
        l.amount = v.number("adj_amt");
        l.ecode = kit::trim(v.text("cert_no"));
        l.text = padded(shell::mtconv(l.month), 10) + "|" + padded(pdno, 10) + "|" + amountColumn(l.amount) + "|" +
                 l.ecode;
        out.push_back(std::move(l));
    }
    return out;
}

// Reverses the line built by salaryLinksOf. The month comes from the number in the second column,
// not from the name in the first. Any other column count, an empty code or a month outside 1 to 12
// gives nullopt, so a heading or blank line is never taken for a link.
std::optional<SalaryLink> readSalaryLinkLine(std::string_view line) {
    const std::vector<std::string> cols = columns(line);
    if (cols.size() != 4 || cols[3].empty()) return std::nullopt;
    SalaryLink l;
    l.month = int(Decimal::parseOrZero(cols[1]).toInt());
    l.amount = Decimal::parseOrZero(cols[2]);
    l.ecode = cols[3];
    l.text = std::string(line);
    if (l.month < 1 || l.month > 12) return std::nullopt;
    return l;
}

// Finds the link by challan, month, amount and employee, as it carries no number of its own.
// Returns an empty string on success and otherwise the message for the user.
std::string cancelSalaryLink(std::string_view year, std::string_view challanDno, const SalaryLink& link) {
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    const std::string dno = documentNumberOf(challanDno);
    const std::string code = kit::trim(link.ecode);
    const std::string m = monthText(link.month);
    {
        Table adj = Table::open(companyTable("dep_adj"));
        std::optional<uint32_t> hit;
        for (uint32_t r : challanLinks(adj, year, dno)) {
            const dbf::RecordView v = adj.record(r);
            if (kit::trim(v.text("pdno")) == m && v.number("adj_amt") == link.amount &&
                kit::trim(v.text("cert_no")) == code) {
                // Two equal links cannot be told apart, so only the first is removed and the other
                // stays counted in the total.
                hit = r;
                break;
            }
        }
        // The dep_adj row decides: when it is gone, the function ends before anything has been
        // changed.
        if (!hit) return "The adjustment of " + code + " for month " + m + " on challan " + dno + " is no longer there.";
        adj.remove(*hit);
    }
    storeSectionTotal(year, link.month);
    {
        Table sadj = Table::open(companyTable("sdep_adj"));
        // A missing sdep_adj row does not stop the cancellation; the loop simply finds nothing to
        // remove.
        for (uint32_t r : sadj.rows()) {
            const dbf::RecordView v = sadj.record(r);
            if (kit::trim(v.text("year")) == year && kit::trim(v.text("ddno")) == dno &&
                v.number("month").toInt() == link.month && v.number("adj_amt") == link.amount &&
                kit::trim(v.text("ecode")) == code) {
                sadj.remove(r);
                break;
            }
        }
    }
    {
        Table emp = Table::open(masters::zarelTable("empmast"));
        if (const std::optional<uint32_t> er = employeeRow(emp, year, code)) {
            const std::string f = field("adj", link.month);
            // Takes off just this link's amount, so the month's other links stay counted: 1400
            // less 900 leaves 500.
            emp.replace(*er, f, Value(emp.record(*er).number(f) - link.amount));
        }
    }
    packQuietly(companyTable("dep_adj"));
    packQuietly(companyTable("sdep_adj"));
    group.commit();
    return {};
}

// Clears the month for all employees and challans of the year at once. A month outside 1 to 12
// changes nothing, as there is no adj field for it.
void cancelSalaryMonth(std::string_view year, int month) {
    if (month < 1 || month > 12) return;
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    const std::string f = field("adj", month);
    {
        Table emp = Table::open(masters::zarelTable("empmast"));
        for (uint32_t r : emp.rows())
            if (kit::trim(emp.record(r).text("year")) == year && !emp.record(r).number(f).isZero())
                emp.replace(r, f, Value(Decimal(0)));
    }
    {
        Table adj = Table::open(companyTable("dep_adj"));
        // monthLinks has collected its row numbers before the first removal, so the loop does not
        // depend on the index while rows go.
        for (uint32_t r : monthLinks(adj, year, month)) adj.remove(r);
    }
    packQuietly(companyTable("dep_adj"));
    {
        Table sadj = Table::open(companyTable("sdep_adj"));
        for (uint32_t r : sadj.rows())
            if (kit::trim(sadj.record(r).text("year")) == year && sadj.record(r).number("month").toInt() == month)
                sadj.remove(r);
    }
    packQuietly(companyTable("sdep_adj"));
    // Comes after the removals, so the sum finds no live link of the month and zero is stored.
    storeSectionTotal(year, month);
    group.commit();
}

std::string cancelMonthQuestion(int month) {
    char m[8];
    // The width of two supplies the blank before a single digit, so 5 reads "month 5".
    std::snprintf(m, sizeof m, "%2d", month);
    return std::string("This will CANCEL ALL Adjustment for the month") + m + ", Are you Sure";
}

// Reads the same month's total from three places: the links, the 192 row and the employees.
// linkSalary and the cancel functions change all three together, so a difference between them
// shows that one was changed in some other way.
SalaryMonthTotals salaryMonthTotals(std::string_view year, int month) {
    SalaryMonthTotals t;
    {
        const Table adj = Table::open(companyTable("dep_adj"));
        t.links = sumOf(adj, monthLinks(adj, year, month));
    }
    {
        const Table s = Table::open(companyTable(kSalarySection));
        for (uint32_t r : s.rows())
            if (kit::trim(s.record(r).text("year")) == year) {
                t.section = s.record(r).number(field("adj", month));
                break;
            }
    }
    {
        const Table emp = Table::open(masters::zarelTable("empmast"));
        for (uint32_t r : emp.rows())
            if (kit::trim(emp.record(r).text("year")) == year) t.employees += emp.record(r).number(field("adj", month));
    }
    return t;
}

// Drops the deleted rows of empmast and rebuilds its tag. Unlike packQuietly it lets a failed
// exclusive open reach the caller.
void prepareSalaryEmployees() {
    const std::string path = masters::zarelTable("empmast");
    {
        dbf::WriteGroup group(companyFolder());   // the pack stored whole, a failed write heard
        Table t = Table::open(path, dbf::OpenMode::Exclusive);
        t.pack();
        t.close();
        group.commit();
    }
    // Packing renumbers the rows that remain, so the tag is built only after the packed table is
    // closed and committed.
    schema::buildTags(*schema::find("empmast", schema::Folder::Zarel), path, {"tyl"});
}

}  // namespace tav::ledger
