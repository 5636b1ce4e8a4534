#pragma once
// The monthly salary slip (`saldet`, one slip an employee by `detls`): a framed table
// of 74 columns with what the employee received in the month under each salary
// head, allowance and terminal benefit (received, exempt, taxable), the deductions,
// the gross salary, provident fund and tax deducted, then the net payment and a
// signature line, under the company's heading. The month rows print as stored:
// nothing is recomputed and no table changes.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"
#include "salaryreports/salrows.h"
#include "salaryreports/salrun.h"

namespace tav::salaryreports {

// What one slip shows.
struct SlipInput {
    std::string cname;          // the open company's name
    CompanyHeading company;     // no heading when not found
    Employee employee;
    std::string year;           // "2026-27"
    int month = 1;              // 1 = April .. 12 = March
    std::optional<Pay> pay;     // the month's `msalary` row; none: every amount 0
    std::optional<OtherAllowances> other;
    Decimal taxDeducted;        // t_ded<month> of `empmast`
};

// The slip's lines, without line ends.
std::vector<std::string> detls(const SlipInput& in);

// `saldet`: the slips of `codes` in order for `month`. With a printer: its dialog,
// then "Set orientation as PORTRAIT" and nothing when it is set to landscape, else
// Courier New 10 bold, a page a slip. Without: report.rpt in the company's `zarel`
// folder, copied to <ccode>.txt there and shown. An employee without an own salary
// row of the year, with a code that cannot name a folder or with tables that cannot
// be read gets a message and no slip; the others are printed.
RunResult saldet(const Context& c, const std::vector<std::string>& codes, int month, report::TextPrinter* printer,
                 const ui::Ask& ask, const Progress& progress = {});

}  // namespace tav::salaryreports
