#pragma once
// Quarterly summaries: for one quarter of the open company and year, month by month,
// the tax deducted and the tax deposited — `summary_s` for salaries (section 192),
// `summary_q` for the other sections with the amounts paid, the split between
// non-corporate and corporate deductees and a row for consolidated challans. Both fill
// the shared work table SUMMARY of the application folder, which the layouts
// SUMMARY_s and SUMMARY_q print.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/field.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/report/render.h"

namespace tav::ledger {

// "summary_s" and "summary_q": the report windows.
void registerQuarterSummaryOpeners();

enum class SummaryKind { Salary, Other };

struct SummaryRow {
    std::string section;
    std::array<int, 3> month{};
    std::array<Decimal, 3> amt, tds, tax;
    Decimal amtNcorp, tdsNcorp, amtCorp, tdsCorp;
};

// The quarter the windows preselect on a day (0 before April of the financial year).
int summaryQuarter(const dbf::Date& today, const std::string& year);
// The first and last day of the quarter, and of each of its months.
struct QuarterPeriod {
    dbf::Date start, end;
    std::array<dbf::Date, 3> monthStart, monthEnd;
    std::array<int, 3> months{};   // financial-year months, 1 = April
};
QuarterPeriod quarterPeriod(const std::string& year, int quarter);

// The work table SUMMARY of the application folder and its columns, which the
// section summary of the registers fills too.
std::string summaryTablePath();
dbf::FieldList summaryTableFields();

// Builds the rows of a summary and writes them into SUMMARY (emptied first). Throws
// dbf::DbfError when a table cannot be read or written.
std::vector<SummaryRow> buildSummary(SummaryKind kind, const std::string& year, int quarter);

// Prints SUMMARY with the layout of the kind (SUMMARY_s, SUMMARY_q). Throws
// report::ReportError or dbf::DbfError.
report::Rendered renderSummary(SummaryKind kind, const std::string& year, int quarter,
                               const report::Target& target);

// Tests: takes the place of the preview and the printer (kind, quarter, printer).
using SummaryOutput = std::function<void(SummaryKind, int, bool)>;
void setSummaryOutput(SummaryOutput output);
const SummaryOutput& summaryOutput();

}  // namespace tav::ledger
