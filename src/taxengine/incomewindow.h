#pragma once
// How the new-regime total income of an employee is made up, from the figures the
// roll-up and the engine stored last. Read-only.
#include <array>
#include <string>
#include <utility>

#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::taxengine {

struct IncomeDetail {
    Decimal grossSalary;        // own row: tds12
    Decimal section10;          // own row: tds10
    Decimal netCurrent;         // lg2
    Decimal previousEmployers;  // n_taxable of the rows with a name
    Decimal totalSalary;
    Decimal standardDeduction;  // the new regime's, by the year
    Decimal salaryTaxable;
    Decimal letOut;             // lg3
    Decimal otherSources;
    Decimal grossTotal;         // lg4 + 80CCD(2)
    Decimal ded80ccd2;
    Decimal netTotal;           // lg4
};

// `stored80ccd2`: the amount to show when the year has no chapter VI-A row.
IncomeDetail incomeDetail(const Run& run, Decimal stored80ccd2);

// The captions in the order the window shows them, with their figures.
std::array<std::pair<const char*, Decimal>, 12> incomeDetailLines(const IncomeDetail& d);

inline constexpr const char* kIncomeWindowCaption = "INCOME DETAIL U/S 115BAC ( New Regime )";

}  // namespace tav::taxengine
