#pragma once
// The duplicate deductee-code check that ends every Open Company: deductee masters
// of the open company's working year that use one code on more than one row.
//
// The scratch tables `temp1` (the year's masters with a PAN, in name order) and
// `temp` (the rows reported, tag `pan` on `panno`) are rewritten in the company
// folder on every run and left there. No master row is changed.
#include <functional>
#include <string>
#include <vector>

#include "platform/report/render.h"
#include "platform/ui/messagebox.h"

namespace tav::company {

struct DupRow {
    std::string ocode, name, panno, section, add5;
    bool operator==(const DupRow&) const = default;
};

// Rewrites `temp1` and `temp` for `xccode` and `xyear` and returns the rows of
// `temp`: every row of a code used on two or more rows with a PAN, in the order the
// codes first occur by name, and of rows sharing a PAN and a section only the first.
// A company without `ot_mast` gives no rows and writes nothing. Throws
// dbf::DbfError when a table cannot be read or written.
std::vector<DupRow> findDuplicateCodes();

// The report `dupdetail` over the rows of `temp`, sent to `target`. Throws
// report::ReportError or dbf::DbfError.
report::Rendered renderDupDetail(const report::Target& target);

// The check as Open Company runs it: finds the rows and, when there are any, says
// so and shows the report. A table or report that fails is reported in a message.
// True when duplicates were found.
bool duplicateCheck(const ui::Ask& ask);

// What shows the report once the rows are in `temp`: the preview window unless a
// test put its own (empty: back to the preview window).
using DupReportViewer = std::function<void()>;
void setDupReportViewer(DupReportViewer viewer);

inline constexpr const char* kDuplicateMessage =
    "You have some MASTER with same Code, Please contact Halvoric for assistance";

}  // namespace tav::company
