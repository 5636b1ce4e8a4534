#pragma once
// The other-sources window's close step: the deductions under section 57, the
// category lists of dividends and interest and the 80TTA / 80TTB deduction in the
// employee's `ded_us80` row, then the tax. The pure parts are apart for the tests.
#include <array>
#include <string>
#include <vector>

#include "incomeheads/otsources.h"
#include "platform/dbf/value.h"

namespace tav::incomeheads {

// Section 57: the expenses of the dividend, interest, hire-charge and other-income
// items, and the depreciation of the hire charges.
struct Section57 {
    Decimal other, depreciation, total;
};
Section57 section57(const std::vector<OtRow>& dividends, const std::vector<OtRow>& interest,
                    const std::vector<OtRow>& rentals, const std::vector<OtRow>& other);

// The interest that qualifies (gross amounts) and the deduction: for a senior citizen
// in the years of 80TTB the post-office and bank deposits up to 50000, else the bank
// deposits up to 10000.
struct SavingsDeduction {
    Decimal qualifying, deduction;
    bool senior = false;   // 80TTB
};
SavingsDeduction savingsDeduction(const std::string& year, const dbf::Date& dob, const std::vector<OtRow>& interest);

// `am1`..`am25` and `t1`..`t25`: dividends of kinds 1 and 2 and interest of kinds 8 to
// 20, each category's net income and its text.
struct CategoryLists {
    std::array<Decimal, 25> am{};
    std::array<std::string, 25> t{};   // empty: blank
};
CategoryLists categoryLists(const std::vector<OtRow>& dividends, const std::vector<OtRow>& interest);

// The chapter VI-A fields whose sum the close step stores in `ded_us80.total`.
const std::vector<std::string>& chapterTotalFields();

// Runs the close step for the run's employee and year; the engine's messages.
std::vector<std::string> closeOtherSources(taxengine::Run& run, int xstatus);

}  // namespace tav::incomeheads
