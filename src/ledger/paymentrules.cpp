#include "ledger/paymentrules.h"

#include <algorithm>
#include <limits>

#include "company/tablekit.h"
#include "masters/otmastcommon.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

namespace {

using dbf::Date;
namespace kit = company::kit;

constexpr int kNone = std::numeric_limits<int>::min();

// A day written in a table; {0, 0, 0} is "from the beginning".
struct Day {
    int y = 0, m = 0, d = 0;
    bool reachedBy(const Date& date) const { return y == 0 || !(date < Date(y, m, d)); }
};

bool isSection(std::string_view xsec, std::string_view code) { return kit::sameText(kit::trim(xsec), code); }

// The last row of the section whose day the date has reached; rows of a section are
// in date order.
template <typename Row, size_t N>
const Row* rowFor(const Row (&rows)[N], std::string_view xsec, const Date& date) {
    const Row* found = nullptr;
    for (const Row& r : rows)
        if (isSection(xsec, r.section) && r.from.reachedBy(date)) found = &r;
    return found;
}

const char* const kYears[] = {"2021-22", "2022-23", "2023-24", "2024-25", "2025-26", "2026-27"};

struct ThresholdRow {
    const char* section;
    Day from;
    int limit = kNone;
    Period period = Period::Year;
    int single = kNone;
    int excess = kNone;
};

// A section without a row has no threshold.
const ThresholdRow kThresholds[] = {
    {"193", {}, 2500},
    {"193", {2010, 7, 1}, 5000},
    {"193", {2025, 4, 1}, 10000},
    {"194", {}, 2500},
    {"194", {2010, 7, 1}, 5000},
    {"194", {2025, 4, 1}, 10000},
    {"194A", {}, 5000},
    {"194A", {2025, 4, 1}, 10000},
    {"194B", {2025, 4, 1}, kNone, Period::Year, 10000},
    {"194C", {}, 75000},
    {"194C", {2016, 6, 1}, 100000, Period::Year, 30000},
    {"194D", {2025, 4, 1}, 20000},
    {"194H", {}, 5000},
    {"194H", {2016, 6, 1}, 15000},
    {"194H", {2025, 4, 1}, 20000},
    {"194I", {2025, 4, 1}, 50000, Period::Month},
    {"194J", {}, 20000},
    {"194J", {2010, 7, 1}, 30000},
    {"194J", {2025, 4, 1}, 50000},
    {"194Q", {}, kNone, Period::Year, kNone, 5000000},
    {"194R", {}, 20000},
    {"194S", {}, 10000},
    {"194T", {2025, 4, 1}, 20000},
};

// A full rate reduced in one assessment year for payments from a date on.
struct FactorRow {
    const char* year;
    Day from;
    int64_t factorRaw;   // Decimal raw value
};
const FactorRow kFullRateFactors[] = {
    {"2021-22", {2020, 5, 14}, 7500},
};

struct SectionRateRow {
    const char* section;
    Day from;
    int64_t rateRaw;
};
const SectionRateRow kSectionFullRates[] = {
    {"194H", {2024, 10, 1}, 20000},
};

struct CutRow {
    const char* section;
    Day from;
    int from_, to;
};
// In the order they apply.
const CutRow kTotalRateCuts[] = {
    {"194H", {2016, 6, 1}, 10, 5},
    {"194H", {2024, 10, 1}, 5, 2},
};

struct NoPanRow {
    const char* section;
    int rate;
};
const NoPanRow kNoPanRates[] = {{"194O", 5}, {"194Q", 5}};
constexpr int kNoPanDefault = 20;

}  // namespace

const std::vector<std::string>& paymentYears() {
    static const std::vector<std::string> years(std::begin(kYears), std::end(kYears));
    return years;
}

const std::string& lastKnownPaymentYear() { return paymentYears().back(); }

bool isPaymentWindowYear(std::string_view year) {
    const std::vector<std::string>& ys = paymentYears();
    return std::find(ys.begin(), ys.end(), kit::trim(year)) != ys.end();
}

bool isAfterKnownYears(std::string_view year) { return kit::trim(year) > lastKnownPaymentYear(); }

std::string paymentYearRefusal(std::string_view year) {
    if (isAfterKnownYears(year))
        return "No TDS rules are known for the assessment year " + kit::trim(year) + "; the last known year is " +
               lastKnownPaymentYear();
    return "Payment entry for this assessment year is not available";
}

bool rulesKnownFor(const Date& d) { return !d.isEmpty() && !(shell::fcdate(lastKnownPaymentYear()) < d); }

std::string noRulesText(const Date& d) {
    return "No TDS rules are known for a payment dated " + d.dmy() + "; the last known year is " +
           lastKnownPaymentYear();
}

Threshold thresholdFor(std::string_view xsec, const Date& d) {
    Threshold t;
    const ThresholdRow* r = rowFor(kThresholds, xsec, d);
    if (!r) return t;
    auto opt = [](int v) { return v == kNone ? std::nullopt : std::optional<int>(v); };
    t.limit = opt(r->limit);
    t.period = r->period;
    t.single = opt(r->single);
    t.excess = opt(r->excess);
    return t;
}

Decimal fullRateFactor(std::string_view year, const Date& d) {
    for (const FactorRow& r : kFullRateFactors)
        if (kit::trim(year) == r.year && r.from.reachedBy(d)) return Decimal::fromRaw(r.factorRaw);
    return 1;
}

std::optional<Decimal> sectionFullRate(std::string_view xsec, const Date& d) {
    const SectionRateRow* r = rowFor(kSectionFullRates, xsec, d);
    if (!r) return std::nullopt;
    return Decimal::fromRaw(r->rateRaw);
}

Decimal cutTotalRate(std::string_view xsec, const Date& d, const Decimal& totalRate) {
    Decimal rate = totalRate;
    for (const CutRow& c : kTotalRateCuts)
        if (isSection(xsec, c.section) && c.from.reachedBy(d) && rate == Decimal(c.from_)) rate = c.to;
    return rate;
}

std::optional<Decimal> noPanRate(std::string_view xsec) {
    if (isSection(xsec, "195")) return std::nullopt;
    for (const NoPanRow& r : kNoPanRates)
        if (isSection(xsec, r.section)) return Decimal(r.rate);
    return Decimal(kNoPanDefault);
}

bool isWithoutPan(std::string_view pan) {
    const std::string p = kit::upper(kit::trim(pan));
    return p.empty() || masters::isPanPlaceholder(p);
}

}  // namespace tav::ledger
