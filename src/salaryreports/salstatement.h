#pragma once
// The year salary statement of an employee: a header of three lines (`fprn`) and a
// table of 174 columns (`grs_det`) with every salary head, allowance, retirement
// benefit, perquisite and deduction of the year month by month, April to March, and
// the year's figure. Two drivers: the Year Salary run over picked employees
// (`sal_det`) and the statement of the employee open in the salary form
// (`sal_det_b`). The rows print as stored; no table changes.
#include <string>
#include <utility>
#include <vector>

#include "salaryreports/salrows.h"
#include "salaryreports/salrun.h"

namespace tav::salaryreports {

// The first and last month of service (1 = April .. 12 = March; 0 and 0 for none)
// from the dates of joining and leaving, either of which may be empty.
std::pair<int, int> monthsOfService(const dbf::Date& join, const dbf::Date& leave, const std::string& year);

struct StatementInput {
    std::string code;   // as picked
    std::string year;   // "2026-27"
    Employee employee;  // blank without rows of the year
    FolderRows rows;
};

// The three header lines.
std::vector<std::string> fprn(const StatementInput& in);
// The table, for the months of service `stm` .. `edm`.
std::vector<std::string> grs_det(const StatementInput& in, int stm, int edm);
// Header and table of one employee with an own salary row.
std::vector<std::string> statementLines(const StatementInput& in);

// `sal_det`: the statements of `codes` in order. With a printer: its dialog, then
// "Set orientation as LANDSCAPE" and nothing unless it is set to landscape, else
// Courier New 7 bold, each statement from a new page. Without: report.rpt in the
// company's `zarel` folder, copied to <ccode>.txt there and shown.
RunResult sal_det(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                  const ui::Ask& ask, const Progress& progress = {});

// `sal_det_b`: the statement of one employee into report.rpt of the company's
// `zarel` folder, copied to <code>.txt there and shown in the text viewer; the menu
// bar stays as it is. Without an own salary row of the year the message, and the
// file is shown empty. A code that cannot name a file is refused with a message and
// nothing is written. `output` is the file shown.
RunResult sal_det_b(const Context& c, const std::string& code, const ui::Ask& ask);

}  // namespace tav::salaryreports
