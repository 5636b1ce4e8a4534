#pragma once
// The month page's side of the stored rows: what a load reads of the month's
// `msalary` row and of the employee's `empmast` row, the transfer row `tsalary`
// that the detail sheets open as a table, and the heads the page writes into it
// before a sheet opens.
#include <map>
#include <optional>
#include <string>

#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::salaryform {

// The page's boxes by lower-case control name.
using Boxes = std::map<std::string, Decimal>;

// The boxes a load fills from the month row, in the order the page lists them.
extern const char* const kRowBoxes[];
extern const size_t kRowBoxCount;

struct MonthLoad {
    // From the month row; empty when the year has no row of the month.
    std::optional<Boxes> row;
    int pfType = 0;
    // From the employee's `empmast` row of the year; empty when there is none.
    struct Tax {
        Decimal tds, tax, surcharge, cess;
        bool locked = false;
    };
    std::optional<Tax> tax;
};

// Reads month `eno`; with `remakeTransfer`, `tsalary` becomes a one-row copy of the
// month row (only when that row exists).
MonthLoad loadMonth(const taxengine::Run& run, int eno, bool remakeTransfer);

// Writes the page's heads into the one row of `tsalary` (and `allow_tax` when asked),
// making the row from the month row when the file or its row is missing.
void writeTransferHeads(const taxengine::Run& run, int eno, const Boxes& boxes, bool withAllowTax);

// The employee's months of service in the year, from the `empmast` row (every month
// when there is no row or the year cannot be read).
taxengine::ServiceMonths serviceMonths(const taxengine::Run& run);

}  // namespace tav::salaryform
