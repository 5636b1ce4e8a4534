#pragma once
// Salary tax linked to the salary challans (section 192): the tax of one employee and
// financial-year month (1 = April), in part where the challan is short. A link of
// amount A is held in four places that always move together: a `dep_adj` row (pdno =
// the month, cert_no = the employee), an `sdep_adj` row, `adj<m>` of the year's `192`
// row (the sum of the month's `dep_adj` rows) and `adj<m>` of the employee's `empmast`
// row (raised by A). Cancelling one link, or every link of a month, undoes all four.
// Tables that cannot be read or written throw dbf::DbfError.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::ledger {

inline constexpr const char* kSalarySection = "192";

// A salary challan with what is linked of it.
struct SalaryChallanLine {
    std::string dno;
    dbf::Date dpDate;
    Decimal amount;     // everything deposited
    Decimal balance;    // tds + surcharge + cess less what is linked
    Decimal linked;
    Decimal interest;
    int month = 0;
    std::string text;   // the pick-list line
};

// Challans of the year that still have a balance, by deposit date:
// "dno|date|amount|balance|interest|month".
std::vector<SalaryChallanLine> salaryChallanLines(std::string_view year);
// Every challan of the year with its linked total, by deposit date: "dno|date|amount|linked".
std::vector<SalaryChallanLine> salaryLinkedLines(std::string_view year);
// The number read back from either kind of line; empty for a blank line.
std::string readSalaryChallanNumber(std::string_view line);

// A month as the month lists show it: "  April     " ... "  March     ".
std::string monthLine(int month);

// The three months of the challan's quarter (a month below 4, 0 included, is the first).
std::array<int, 3> quarterMonths(int challanMonth);

// An employee with tax of the month still to link.
struct PendingEmployee {
    std::string code;
    std::string name;   // as stored (Windows-1252)
    Decimal pending;    // t_ded<m> - adj<m>
    std::string text;   // "code     |pending|name"
};
std::vector<PendingEmployee> pendingEmployees(std::string_view year, int month);
std::string readEmployeeCode(std::string_view line);

struct SalaryLinkOutcome {
    Decimal amount;        // linked; 0 when there was nothing to link
    std::string refusal;   // why nothing was written
    bool ok() const { return refusal.empty(); }
};
// Links the smaller of the employee's pending tax of the month and the challan's
// balance. Refused when the challan, the employee or the month does not fit.
SalaryLinkOutcome linkSalary(std::string_view year, std::string_view challanDno, int month, std::string_view ecode);

// A link of a challan as the cancellation lists it: "month name|pdno|amount|code".
struct SalaryLink {
    int month = 0;
    Decimal amount;
    std::string ecode;
    std::string text;
};
// The challan's links, by month as text ("1", "10", "11", "12", "2", ...).
std::vector<SalaryLink> salaryLinksOf(std::string_view year, std::string_view challanDno);
std::optional<SalaryLink> readSalaryLinkLine(std::string_view line);

// Cancels one link of the challan (one row of each table, though two may be alike).
// Empty when cancelled, else the reason nothing was changed.
std::string cancelSalaryLink(std::string_view year, std::string_view challanDno, const SalaryLink& link);
// Cancels every salary link of the month of the year, on every challan.
void cancelSalaryMonth(std::string_view year, int month);
// "This will CANCEL ALL Adjustment for the month 1, Are you Sure"
std::string cancelMonthQuestion(int month);

// The month's links: Σ of the `dep_adj` rows, `192.adj<m>`, Σ of `empmast.adj<m>`.
struct SalaryMonthTotals {
    Decimal links, section, employees;
};
SalaryMonthTotals salaryMonthTotals(std::string_view year, int month);

// Opening the adjustment: `empmast` packed and its open-year tag rebuilt.
void prepareSalaryEmployees();

namespace sadjusttext {
inline constexpr const char* NoTds = "No TDS for adjustment !";
inline constexpr const char* NoUnadjust = "No TDS to unadjust !";
}  // namespace sadjusttext

// The windows' openers: "sadjust", "sunadjust" and "cansal".
void registerSalaryAdjustOpeners();

}  // namespace tav::ledger
