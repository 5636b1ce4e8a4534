#pragma once
// Salary tax in summary form: for one employee of the open company and year, the
// taxable salary and the tax deducted of each financial-year month (1 = April). Saving
// writes the month rows (`msalary`), the month tax (`empmast`) and the standard
// deduction (`assessee`), then has the tax engine recompute the employee. A month
// whose tax is partly linked to a challan keeps its tax. Tables that cannot be read
// or written throw dbf::DbfError.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "schema/calendar.h"

namespace tav::dbf {
class Table;
}

namespace tav::ledger {

inline constexpr int kSummaryMonths = 12;

// A year of the employee's `msalary` without any row gets its twelve month rows
// (`eno` 1 = April .. 12 = March, named by month); a year with at least one row gets
// none. True when the rows were added.
bool addMissingMonthRows(dbf::Table& msalary, std::string_view year, const std::string& code);
using MonthAmounts = std::array<Decimal, kSummaryMonths>;

// One employee of the pick list (`otass`).
struct SummaryPick {
    std::string code;
    std::string name;   // as stored (Windows-1252)
};
enum class SummaryOrder { Name, Code };
std::vector<SummaryPick> summaryEmployees(SummaryOrder order);

// The read-only results shown beside the months.
struct SummaryPanel {
    Decimal totalSalary, standardDeduction, houseProperty, otherSources, grossTotal, chapterVIA, totalIncome, tax,
        surcharge, cess, taxPayable, relief89, taxDeducted, balance;
};

struct SummaryEmployee {
    std::string code, name, pan;
    dbf::Date dob;
    MonthAmounts salary{};       // taxable salary of the month (`n_taxable`)
    MonthAmounts tds{};          // tax deducted of the month (`t_ded<m>`)
    MonthAmounts adjusted{};     // of it linked to challans (`adj<m>`)
    std::array<bool, kSummaryMonths> tdsLocked{};
    // The month rows' basic and taxable salaries total the same for the year; otherwise
    // the salaries come from the detailed entry and cannot be changed here.
    bool salaryEditable = true;
    SummaryPanel panel;
    // "Account No. <code> Name <name>  PAN NO. <pan> DOB <dd/mm/yyyy>"
    std::string caption() const;
};

// Reads the employee for the working year; a year without month rows gets its twelve
// empty ones first. Nothing when the employee has no `assessee` row of the year.
std::optional<SummaryEmployee> loadSummaryEmployee(std::string_view year, const std::string& code);

// The panel from the employee's `assessee` row of the year, with the tax deducted total.
SummaryPanel summaryPanel(std::string_view year, const std::string& code, Decimal taxDeducted);

// A month's tax may be changed only while none of it is linked.
bool tdsLocked(Decimal tds, Decimal adjusted);

// The standard deduction on a year's salary total under the regime (2 new, else old);
// nothing for a year whose rule the program does not know.
std::optional<Decimal> standardDeduction(std::string_view year, int regime, Decimal salaryTotal);
// Old and new regime amounts of the year (both when the law has one amount).
struct StandardDeductionRule {
    calendar::Ay from;
    int oldRegime;
    int newRegime;
    const char* source;
};
// The row of a year of the calendar; nothing for any other year.
const StandardDeductionRule* standardDeductionRule(calendar::Ay ay);

enum class SummaryBox { None, Salary, Tds };
struct SummaryOutcome {
    std::string fault;           // refused: nothing was stored
    SummaryBox box = SummaryBox::None;
    int month = 0;               // the box's month, 1..12
    std::string engineNotice;    // what the tax engine had to say (saved all the same)
    bool ok() const { return fault.empty(); }
};

// Checks every amount, then stores the year and recomputes the employee. A locked
// month keeps the tax stored for it whatever `tds` holds.
SummaryOutcome saveSummary(std::string_view year, const std::string& code, const MonthAmounts& salary,
                           const MonthAmounts& tds);

// "Salary", "T D S" boxes take whole rupees of up to ten digits.
inline constexpr int64_t kMaxAmount = 9999999999;

namespace summarytext {
inline constexpr const char* Caption = "EMPLOYEE";
}  // namespace summarytext

// The window's opener: "empayment".
void registerSummaryOpeners();

}  // namespace tav::ledger
