/*
 * Loads, checks and stores one employee's twelve monthly salaries and tax amounts for a year, and
 * works out the standard deduction that follows from them. Loading gathers the name from
 * `assessee`, the salaries from `msalary` and the tax from `empmast`, then builds the result
 * panel. Saving reads the stored rows again, makes its checks before the first write, and runs the
 * recompute inside the same write group. Months count from 1 = April in field names and messages,
 * while the arrays count from 0, hence the `m - 1` throughout.
 */
#include "ledger/empayment.h"

#include <filesystem>
#include <algorithm>

#include "ledger/action.h"
#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "ledger/recompute.h"
#include "masters/employee.h"
#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

namespace {

using dbf::Table;
using dbf::Value;
namespace kit = company::kit;

// Month fields carry their number without padding: field("t_ded", 3) is "t_ded3", the June tax.
std::string field(const char* prefix, int month) { return prefix + std::to_string(month); }

// The first live row of the year and code (a second one is never used).
std::optional<uint32_t> rowOf(const Table& t, std::string_view year, std::string_view code) {
    // A table lacking either column throws, so that it can't be mistaken for one without the
    // employee. Only the stored text is trimmed below; `year` and `code` must arrive without
    // padding.
    const int yi = t.fieldIndex("year"), ci = t.fieldIndex("code");
    if (yi < 0 || ci < 0) throw dbf::DbfError("Table " + t.path() + " has no year or code field");
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text(yi)) == year && kit::trim(v.text(ci)) == code) return r;
    }
    return std::nullopt;
}

std::string msalaryPath(const std::string& code) { return paths::join({masters::employeeFolder(code), "msalary"}); }

// The year's month rows by month: the first row of each `eno`.
std::array<std::optional<uint32_t>, kSummaryMonths> monthRows(const Table& t, std::string_view year) {
    // An `eno` of 4 (July) lands in slot 3. Numbers outside 1..12 are passed over, and a month
    // without a row stays empty, which callers must test before using the slot.
    std::array<std::optional<uint32_t>, kSummaryMonths> out;
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text("year")) != year) continue;
        const int64_t eno = v.number("eno").toInt();
        if (eno >= 1 && eno <= kSummaryMonths && !out[size_t(eno - 1)]) out[size_t(eno - 1)] = r;
    }
    return out;
}

bool hasYearRows(const Table& t, std::string_view year) {
    const int yi = t.fieldIndex("year");
    for (uint32_t r : t.rows())
        if (kit::trim(t.record(r).text(yi)) == year) return true;
    return false;
}

// The twelve month rows of a year the employee has none of.
void addMonthRows(Table& t, std::string_view year, const std::string& code) {
    // The form number comes from the session globals, so they must be set for the open company
    // before rows are added. No amount field is given a value here.
    const std::string form = shell::globals().xform;
    for (int m = 1; m <= kSummaryMonths; ++m)
        t.append({{"eno", Value(Decimal(m))},
                  {"code", Value(code)},
                  {"form_no", Value(form)},
                  {"year", Value(year)},
                  {"name", Value(shell::mntconv(m))}});
}

const char* monthName(int m) {
    static const char* const names[] = {"April",   "May",      "June",     "July",    "August",   "September",
                                        "October", "November", "December", "January", "February", "March"};
    return m >= 1 && m <= kSummaryMonths ? names[m - 1] : "";
}

std::string rupees(Decimal d) { return std::to_string(d.toInt()); }

// The fault of a typed amount, empty when it can be stored.
std::string amountFault(Decimal d, const char* column, int month) {
    // The tests run in this order: -5 is refused as negative, 1500.50 because it differs from its
    // truncated 1500, and 10000000000 as too long, while 9999999999 still passes.
    const std::string where = std::string(column) + " of " + monthName(month);
    if (d.isNegative()) return "=> " + where + " can't be less than 0";
    if (d != d.truncated(0)) return "=> " + where + " must be whole rupees";
    if (d > Decimal(kMaxAmount)) return "=> " + where + " is more than 10 digits";
    return {};
}

}  // namespace

bool addMissingMonthRows(dbf::Table& msalary, std::string_view year, const std::string& code) {
    // One row is enough to leave the year alone. A year holding only some of its months is
    // therefore not completed here, and saveSummary refuses it, naming the first month missing.
    if (hasYearRows(msalary, year)) return false;
    addMonthRows(msalary, year, code);
    return true;
}

std::string SummaryEmployee::caption() const {
    return "Account No. " + kit::trim(code) + " Name " + kit::trim(name) + "  PAN NO. " + pan + " DOB " + dob.dmy();
}

std::vector<SummaryPick> summaryEmployees(SummaryOrder order) {
    const Table t = Table::open(masters::zarelTable("otass"));
    const char* tag = order == SummaryOrder::Name ? "name" : "code";
    std::vector<uint32_t> rows;
    // The table's own index gives the order when it has that tag. Otherwise the rows are sorted by
    // the stored text, and employees with equal names keep their table order.
    if (t.hasTag(tag)) {
        rows = t.ordered(tag);
    } else {
        rows = t.rows();
        std::stable_sort(rows.begin(), rows.end(),
                         [&](uint32_t a, uint32_t b) { return t.record(a).text(tag) < t.record(b).text(tag); });
    }
    std::vector<SummaryPick> out;
    for (uint32_t r : rows) {
        if (t.isDeleted(r)) continue;
        const dbf::RecordView v = t.record(r);
        out.push_back({kit::trim(v.text("code")), kit::trim(v.text("name"))});
    }
    return out;
}

// Both amounts must be non-zero. Tax of 5000 with 2000 linked is locked; 5000 with nothing linked
// is open, and so is 0 with 2000 linked, where saveSummary applies a lower limit instead.
bool tdsLocked(Decimal tds, Decimal adjusted) { return !tds.isZero() && !adjusted.isZero(); }

// The table is static because callers receive a pointer to a row of it.
const StandardDeductionRule* standardDeductionRule(calendar::Ay ay) {
    // The one table of the standard deduction on salary, read by the tax engine as well.
    static const std::vector<StandardDeductionRule> rules = {
        {2010, 0, 0, "none from 2006-07 until s. 16(ia) came back"},
        {2019, 40000, 0, "s. 16(ia), Finance Act 2018"},
        {2020, 50000, 0, "s. 16(ia), Finance Act 2019"},
        {2024, 50000, 50000, "s. 115BAC(2), Finance Act 2023"},
        {2025, 50000, 75000, "s. 16(ia), Finance (No. 2) Act 2024"},
    };
    return calendar::ruleFor(rules, ay);
}

// The regime's amount is a ceiling, and the deduction never passes the salary itself. For the 2025
// row a total of 60000 gives 60000 under the new regime (ceiling 75000) and 50000 under the old; a
// negative total gives 0. The year must have the seven characters of the form 2025-26, or nothing
// is returned.
std::optional<Decimal> standardDeduction(std::string_view year, int regime, Decimal salaryTotal) {
    const calendar::Year* y = year.size() == 7 ? calendar::find(year) : nullptr;
    const StandardDeductionRule* r = y ? standardDeductionRule(y->ay) : nullptr;
    if (!r) return std::nullopt;
    const Decimal cap(regime == 2 ? r->newRegime : r->oldRegime);
    return Decimal::max(Decimal(0), Decimal::min(salaryTotal, cap));
}

SummaryPanel summaryPanel(std::string_view year, const std::string& code, Decimal taxDeducted) {
    SummaryPanel p;
    p.taxDeducted = taxDeducted;
    const Table t = Table::open(masters::zarelTable("assessee"));
    const std::optional<uint32_t> r = rowOf(t, year, code);
    // Without an `assessee` row there is no tax to set against the deductions, so 1200 deducted
    // shows as a balance of -1200.
    if (!r) {
        p.balance = -taxDeducted;
        return p;
    }
    const dbf::RecordView v = t.record(*r);
    auto n = [&](const char* name) { return v.number(name); };
    p.totalSalary = n("t_salary");
    p.standardDeduction = n("st_ded");
    p.houseProperty = n("p_in_house") + n("n_in_house");
    p.otherSources = n("in_winning") + n("p_in_other") + n("n_in_other");
    p.grossTotal = n("f1") + n("f2") + n("f6");
    p.chapterVIA = n("t_ded_us80");
    p.totalIncome = n("inc_nr_rat");
    p.tax = n("tot_in_tax") - n("rebate_88");
    p.surcharge = n("surcharge");
    p.cess = n("bf2");
    p.taxPayable = n("tot10");
    p.relief89 = n("r_89");
    // Tax payable less what the row already counts as paid, less the months' deductions: 10000 -
    // (2000 + 1000) - 6000 leaves 1000 to pay. Below zero, more was paid than is due.
    p.balance = n("tot10") - (n("tds") + n("tot_ad_tax")) - taxDeducted;
    return p;
}

// Each table lives in its own block and is gone before the next step, so `assessee` is no longer
// held here when summaryPanel opens it again.
std::optional<SummaryEmployee> loadSummaryEmployee(std::string_view year, const std::string& code) {
    SummaryEmployee e;
    {
        const Table a = Table::open(masters::zarelTable("assessee"));
        const std::optional<uint32_t> r = rowOf(a, year, code);
        // Leaves before `msalary` is touched, so an employee without a row of the year gets no
        // month rows added.
        if (!r) return std::nullopt;
        const dbf::RecordView v = a.record(*r);
        e.code = kit::trim(v.text("code"));
        e.name = kit::trim(v.text("name"));
        e.pan = v.text("panno");
        e.dob = v.date("dob");
    }
    {
        const std::string path = msalaryPath(code);
        if (!Table::exists(path)) throw dbf::DbfError("The table msalary of employee " + code + " is missing.");
        // the pack and the year's month rows stored whole, a failed write heard
        dbf::StoredAtEnd storedAtEnd(std::filesystem::path(Table::resolve(path)).parent_path().string());
        // Declared after `storedAtEnd`, so the table is destroyed first and the guard ends last.
        // Packing moves records, which is why row numbers are collected only after it and after
        // the missing months are added.
        Table t = Table::open(path, dbf::OpenMode::Exclusive);
        t.pack();
        addMissingMonthRows(t, year, code);
        Decimal basic, taxable;
        const auto rows = monthRows(t, year);
        for (int m = 0; m < kSummaryMonths; ++m) {
            if (!rows[size_t(m)]) continue;
            const dbf::RecordView v = t.record(*rows[size_t(m)]);
            e.salary[size_t(m)] = v.number("n_taxable");
        }
        // Adds up every row of the year, including repeated months and odd `eno` values that
        // monthRows leaves out. A basic of 50000 against a taxable 48000 makes the salaries
        // read-only.
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            if (kit::trim(v.text("year")) != year) continue;
            basic += v.number("salary");
            taxable += v.number("n_taxable");
        }
        e.salaryEditable = basic == taxable;
    }
    Decimal taxDeducted;
    {
        const Table t = Table::open(masters::zarelTable("empmast"));
        // An employee without an `empmast` row still loads, with no tax in any month; saving is
        // what insists on the row.
        if (const std::optional<uint32_t> r = rowOf(t, year, code)) {
            const dbf::RecordView v = t.record(*r);
            for (int m = 1; m <= kSummaryMonths; ++m) {
                e.tds[size_t(m - 1)] = v.number(field("t_ded", m));
                e.adjusted[size_t(m - 1)] = v.number(field("adj", m));
                e.tdsLocked[size_t(m - 1)] = tdsLocked(e.tds[size_t(m - 1)], e.adjusted[size_t(m - 1)]);
                taxDeducted += e.tds[size_t(m - 1)];
            }
        }
    }
    e.panel = summaryPanel(year, code, taxDeducted);
    return e;
}

// Refusals all come before the first replace, and a return or an exception before the commit at
// the end leaves the write group uncommitted. A new check belongs above the writes.
SummaryOutcome saveSummary(std::string_view year, const std::string& code, const MonthAmounts& salary,
                           const MonthAmounts& tds) {
    SummaryOutcome out;
    // Box and month tell the form where to put the cursor; faults that belong to no single box
    // keep the defaults None and 0.
    auto refuse = [&](std::string text, SummaryBox box = SummaryBox::None, int month = 0) {
        out.fault = std::move(text);
        out.box = box;
        out.month = month;
        return out;
    };
    // every typed amount first, in the order of the boxes
    for (int m = 1; m <= kSummaryMonths; ++m)
        if (std::string f = amountFault(salary[size_t(m - 1)], "Salary", m); !f.empty())
            return refuse(f, SummaryBox::Salary, m);
    for (int m = 1; m <= kSummaryMonths; ++m)
        if (std::string f = amountFault(tds[size_t(m - 1)], "T D S", m); !f.empty())
            return refuse(f, SummaryBox::Tds, m);

    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    Table assessee = Table::open(masters::zarelTable("assessee"));
    const std::optional<uint32_t> ar = rowOf(assessee, year, code);
    if (!ar) return refuse("=> Employee " + code + " has no row of the year " + std::string(year) + " in assessee");
    Table empmast = Table::open(masters::zarelTable("empmast"));
    const std::optional<uint32_t> er = rowOf(empmast, year, code);
    if (!er) return refuse("=> Employee " + code + " has no row of the year " + std::string(year) + " in empmast");
    const std::string msalary = msalaryPath(code);
    if (!Table::exists(msalary)) return refuse("=> The table msalary of employee " + code + " is missing");
    Table months = Table::open(msalary);
    const auto monthRow = monthRows(months, year);
    for (int m = 1; m <= kSummaryMonths; ++m)
        if (!monthRow[size_t(m - 1)])
            return refuse("=> Employee " + code + " has no salary row of " + monthName(m) + " " + std::string(year));
    {
        // The test behind `salaryEditable`, repeated on the rows as they are stored now, since the
        // caller's copy may be older than the table.
        Decimal basic, taxable;
        for (uint32_t r : months.rows()) {
            const dbf::RecordView v = months.record(r);
            if (kit::trim(v.text("year")) != year) continue;
            basic += v.number("salary");
            taxable += v.number("n_taxable");
        }
        if (basic != taxable)
            return refuse("=> The salaries of employee " + code +
                          " come from the detailed salary entry and can't be changed here");
    }

    // a month keeps what is linked of its tax
    MonthAmounts stored{}, linked{}, written = tds;
    {
        const dbf::RecordView v = empmast.record(*er);
        for (int m = 1; m <= kSummaryMonths; ++m) {
            stored[size_t(m - 1)] = v.number(field("t_ded", m));
            linked[size_t(m - 1)] = v.number(field("adj", m));
        }
    }
    // With 5000 stored and 2000 linked, the month is locked and the typed figure is dropped
    // without a message. With 0 stored and 2000 linked, 1500 is refused and 2000 accepted, so tax
    // never falls below its linked part.
    for (int m = 1; m <= kSummaryMonths; ++m) {
        const size_t i = size_t(m - 1);
        if (tdsLocked(stored[i], linked[i])) written[i] = stored[i];
        else if (written[i] < linked[i])
            return refuse("=> T D S of " + std::string(monthName(m)) + " can't be less than " + rupees(linked[i]) +
                              " adjusted against challans",
                          SummaryBox::Tds, m);
    }

    Decimal total;
    for (const Decimal& d : salary) total += d;
    // A `taxon` of 2 selects the new regime; any other value, 0 included, counts as the old.
    const int regime = int(assessee.record(*ar).number("taxon").toInt()) == 2 ? 2 : 1;
    const std::optional<Decimal> deduction = standardDeduction(year, regime, total);
    if (!deduction)
        return refuse("=> The standard deduction of the assessment year " + std::string(year) +
                      " is not known to this program; nothing was saved");
    // Both can be dereferenced: whether a deduction exists depends on the year alone, and the year
    // has just passed that test.
    const Decimal oldMethod = *standardDeduction(year, 1, total);
    const Decimal newMethod = *standardDeduction(year, 2, total);

    // the checks passed: the month rows, the month tax, the salary head
    for (int m = 1; m <= kSummaryMonths; ++m)
        months.replace(*monthRow[size_t(m - 1)],
                       {{"salary", Value(salary[size_t(m - 1)])}, {"n_taxable", Value(salary[size_t(m - 1)])}});
    // Both salary fields received the same figure, which keeps the basic and taxable totals equal,
    // so the year can be changed here again. The tables are closed before the recompute starts.
    months.close();
    {
        dbf::Assignments a;
        for (int m = 1; m <= kSummaryMonths; ++m) {
            const size_t i = size_t(m - 1);
            // a month left as it was keeps its parts; a new amount is all tax
            if (written[i] == stored[i]) continue;
            // The parts must still add up to the month's tax: when 5000 becomes 6000, `tax` takes
            // 6000 while `sur` and `cess` go to 0.
            a.emplace_back(field("t_ded", m), Value(written[i]));
            a.emplace_back(field("tax", m), Value(written[i]));
            a.emplace_back(field("sur", m), Value(Decimal(0)));
            a.emplace_back(field("cess", m), Value(Decimal(0)));
        }
        // When no month's tax changed there is nothing to assign, and the row is left untouched.
        if (!a.empty()) empmast.replace(*er, a);
        empmast.close();
    }
    // The salary head is net of the deduction: a total of 600000 less 50000 stores 550000 in
    // `t_salary` and `f1`. The gross total goes to `lg2`, and the deductions under both regimes to
    // `lga1` and `lga2`, whichever one applies.
    const Decimal head = total - *deduction;
    assessee.replace(*ar, {{"st_ded", Value(*deduction)},
                           {"t_salary", Value(head)},
                           {"f1", Value(head)},
                           {"lga1", Value(oldMethod)},
                           {"lga2", Value(newMethod)},
                           {"lg2", Value(total)}});
    // Taken while the table is still open, because the globals below need it after the close.
    const dbf::Date dob = assessee.record(*ar).date("dob");
    assessee.close();

    // The session's current employee becomes this one before the recompute, and stays so after the
    // save.
    shell::Globals& g = shell::globals();
    g.xcode = code;
    g.xdob = dob;
    if (std::optional<std::string> notice = recomputeEmployee({g.xccode, std::string(year), code}))
        out.engineNotice = std::move(*notice);
    // An engine notice doesn't prevent the commit, and ok() remains true because only `fault`
    // decides it. If the recompute throws, this line isn't reached.
    group.commit();
    return out;
}

}  // namespace tav::ledger
