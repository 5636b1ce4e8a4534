#pragma once
// The salary checklist as a workbook.
//
// `esaltax`: one row per employee with salary in columns A to AV, the tax method
// marked cyan (new) or yellow, the balance marked red (due), green (0) or cyan
// (refund), a TOTAL row two rows below the last employee, and the money columns whose
// total is 0 deleted (all but Gross Payment, Stand. ded., Total Salary and Refund /
// Due). Saved as <ccode>.XLSX in the zarel folder and opened.
//
// `efyrrep`: the older form, from the screen run's work table: every employee, the
// dates of joining and leaving, only the columns that carry amounts, no marks and no
// totals, laid out for landscape pages with the code, name and head row on every
// page. Saved as SALTAX.xlsx in the zarel folder and opened.
//
// A workbook is written beside its target and renamed over it; when that fails a
// message names the path, the earlier file stays and nothing is opened.
#include <string>

#include "platform/workbook/workbook.h"
#include "salaryreports/checklist.h"

namespace tav::salaryreports {

// Fills of the marks.
inline constexpr uint32_t kCyan = workbook::rgb(0, 255, 255);
inline constexpr uint32_t kYellow = workbook::rgb(255, 255, 0);
inline constexpr uint32_t kRed = workbook::rgb(255, 0, 0);
inline constexpr uint32_t kGreen = workbook::rgb(0, 255, 0);

// The `esaltax` sheet of a built checklist, columns deleted and widths not yet fitted.
workbook::Sheet esaltaxSheet(const Checklist& list);
// The `efyrrep` sheet from the work table at `table`: row 1 the heads, then its rows.
// Throws dbf::DbfError when the table cannot be read.
workbook::Sheet efyrrepSheet(const std::string& table, const ColumnSums& sums);

struct SheetRunResult {
    bool ran = false;
    int employees = 0;
    std::string output;   // the saved workbook
};

SheetRunResult esaltax(const Context& c, const ui::Ask& ask, const Progress& progress = {});
SheetRunResult efyrrep(const Context& c, const ui::Ask& ask, const Progress& progress = {});

}  // namespace tav::salaryreports
