#pragma once
// The company's monthly salary tax totals kept in `192`: the sums of every employee's
// `t_ded` months of the year in `empmast`, with a stamp of the `empmast` rows they were
// summed from, so that a change by another writer, a restored or copied table, or a
// save cut short is seen and the totals counted again.
#include <array>
#include <string>
#include <string_view>

#include "platform/dbf/table.h"
#include "platform/money/decimal.h"

namespace tav::ledger {

using MonthTotals = std::array<Decimal, 12>;   // April .. March

// The stamp `192` keeps of the `empmast` rows (16 hex digits).
std::string employeeRowsStamp(const dbf::Table& empmast);
std::string employeeRowsStamp(const dbf::RecordsStamp& s);

// The sums of the `t_ded` months of every `empmast` row of the year, read afresh.
MonthTotals recountSalaryTotals(const dbf::Table& empmast, std::string_view year);

struct CheckedTotals {
    MonthTotals tds{};
    bool recounted = false;   // the stored totals were stale (or missing) and were counted again
};
// The totals of the year as `192` holds them when its stamp matches `empmast`, counted
// from `empmast` otherwise. A reader stores nothing: the next save writes them.
CheckedTotals checkedSalaryTotals(const std::string& table192, const std::string& empmast, std::string_view year);

}  // namespace tav::ledger
