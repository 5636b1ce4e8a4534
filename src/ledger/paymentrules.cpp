/*
 * Answers payment entry's questions about a section, a payment date or an assessment year from
 * constant tables. The thresholds, the section-wide rates and the payee rates are looked up
 * through rowFor, which keeps the last row of a section whose day the date has reached, so the
 * rows of one section must stay in date order. The two windows share one threshold table, its rows
 * told apart by their window, while the earlier years' rates have one table for leaving the date
 * and one for picking the payee. No state is kept, so the calls may come in any order. The lookups
 * do not test whether the date lies within the known years; rulesKnownFor answers that separately.
 */
#include "ledger/paymentrules.h"

#include <algorithm>
#include <limits>

#include "company/tablekit.h"
#include "masters/otmastcommon.h"
#include "schema/calendar.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

namespace {

using dbf::Date;
namespace kit = company::kit;

// Marks an absent figure in the threshold rows. It is the lowest int and not 0, so a row could
// still state a limit of 0; thresholdOf turns it into an empty optional.
constexpr int kNone = std::numeric_limits<int>::min();

// A day written in a table; {0, 0, 0} is "from the beginning".
struct Day {
    int y = 0, m = 0, d = 0;
    // The day itself counts as reached: a row from 1 June 2016 holds for a payment of that date
    // but not for one of 31 May. Year 0 answers before a Date would be built from zeros.
    bool reachedBy(const Date& date) const { return y == 0 || !(date < Date(y, m, d)); }
    bool operator==(const Day&) const = default;
};

// Only the caller's section is trimmed, so the codes in the tables must be written without blanks.
bool isSection(std::string_view xsec, std::string_view code) { return kit::sameText(kit::trim(xsec), code); }

// The last row of the section whose day the date has reached; rows of a section are
// in date order.
template <typename Row, size_t N, typename Keep>
const Row* rowFor(const Row (&rows)[N], std::string_view xsec, const Date& date, Keep keep) {
    // There is no early exit, since a later match replaces an earlier one. For 194C on 1 July 2016
    // the 75000 row matches first and the 100000 row then takes its place. Null means that no row
    // of the section holds yet.
    const Row* found = nullptr;
    for (const Row& r : rows)
        if (isSection(xsec, r.section) && r.from.reachedBy(date) && keep(r)) found = &r;
    return found;
}
template <typename Row, size_t N>
const Row* rowFor(const Row (&rows)[N], std::string_view xsec, const Date& date) {
    return rowFor(rows, xsec, date, [](const Row&) { return true; });
}

// Which payment window serves a year: the earlier years' window up to AY 2020-21.
enum class Window { Earlier, Current };
constexpr calendar::Rule<Window> kWindows[] = {
    {2010, Window::Earlier, "the rates and thresholds before Finance Act 2020"},
    {2021, Window::Current, "the rates and thresholds from Finance Act 2020"},
};

// The years come in the calendar's order; one that no rule covers lands in neither window's list.
std::vector<std::string> yearsOf(Window w) {
    std::vector<std::string> out;
    for (const calendar::Year& y : calendar::years()) {
        const calendar::Rule<Window>* r = calendar::ruleFor(kWindows, y.ay);
        if (r && r->value == w) out.push_back(y.label());
    }
    return out;
}
bool served(std::string_view year, Window w) {
    const calendar::Rule<Window>* r = calendar::ruleFor(kWindows, year);
    return r && r->value == w;
}

// Which payment window a row holds for; the earlier years' window keeps the figures of
// its own rules where the current one follows later law.
enum class For { Both, Current, Earlier };

// Figures left out stay kNone and the window stays Both, so section, day and limit alone make a
// yearly limit for both windows. Where the windows differ from a day on, each needs its own row,
// as 194C has for 1 June 2016: rowFor passes over the other window's row, and without its own a
// window would stay on the older figures.
struct ThresholdRow {
    const char* section;
    Day from;
    int limit = kNone;
    Period period = Period::Year;
    int single = kNone;
    int excess = kNone;
    For window = For::Both;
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
    {"194C", {2016, 6, 1}, 100000, Period::Year, 30000, kNone, For::Current},
    {"194C", {2016, 6, 1}, 100000, Period::Year, kNone, kNone, For::Earlier},
    {"194D", {2025, 4, 1}, 20000},
    {"194H", {}, 5000},
    {"194H", {2016, 6, 1}, 15000},
    {"194H", {2025, 4, 1}, 20000},
    {"194I", {2025, 4, 1}, 50000, Period::Month},
    {"194J", {}, 20000},
    {"194J", {2010, 7, 1}, 30000},
    {"194J", {2025, 4, 1}, 50000},
    {"194Q", {}, kNone, Period::Year, kNone, 5000000, For::Current},
    {"194R", {}, 20000, Period::Year, kNone, kNone, For::Current},
    {"194S", {}, 10000, Period::Year, kNone, kNone, For::Current},
    {"194T", {2025, 4, 1}, 20000},
};

// A full rate reduced in one assessment year for payments from a date on.
struct FactorRow {
    const char* year;
    Day from;
    // In raw units 10000 is 1, so 7500 is a factor of 0.75 and a full rate of 10 becomes 7.5.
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

// Tax on payments to residents bore surcharge and cess up to this day.
constexpr Day kResidentSurchargeCessEnd{2009, 10, 1};

// The earlier years' rate of a full-rate payee by status and category. Of a section's
// rows, those of the latest day the payment date has reached hold; the first of them
// that fits the payee gives the rate, none leaves the rate as it is.
enum class RateOf { Fixed, Master, FixedPlusLower };
// As the lower category bound, kAny switches the category test off and the upper bound has no
// effect. With a real lower bound, kAbove lets categories up to 99 through.
constexpr int kAny = 0, kAbove = 99;
struct PayeeRateRow {
    const char* section;
    Day from;
    int status = kAny;
    int categoryFrom = kAny, categoryTo = kAbove;
    RateOf of = RateOf::Master;
    int64_t rateRaw = 0;
};
// Turns a whole percentage into Decimal's raw value: pc(2) is 20000.
constexpr int64_t pc(int rate) { return int64_t(rate) * 10000; }

// When the date box is left.
const PayeeRateRow kEarlierDateRates[] = {
    {"194A", {}},
    {"194A", {2009, 10, 1}, kAny, kAny, kAbove, RateOf::Fixed, pc(10)},
    {"194C", {}},
    {"194C", {2009, 10, 1}, 1, 1, 3, RateOf::Fixed, pc(1)},
    {"194C", {2009, 10, 1}, 1, 4, kAbove, RateOf::Fixed, pc(2)},
    {"194C", {2009, 10, 1}, 2, 1, 3, RateOf::Fixed, pc(2)},
    {"194H", {}},
    {"194I", {}},
    {"194I", {2009, 10, 1}, 1, 1, 3, RateOf::Fixed, pc(10)},
    {"194I", {2009, 10, 1}, 1, 4, 4, RateOf::Fixed, pc(2)},
    {"194I", {2009, 10, 1}, 2, 1, 1, RateOf::Fixed, pc(10)},
    {"194I", {2009, 10, 1}, 2, 2, 2, RateOf::Fixed, pc(2)},
};

// When the payee is picked.
const PayeeRateRow kEarlierPickRates[] = {
    {"194C", {2009, 10, 1}, 1, 1, 1, RateOf::FixedPlusLower, pc(1)},
    {"194C", {2009, 10, 1}, 1, 2, kAbove, RateOf::FixedPlusLower, pc(2)},
    {"194C", {2009, 10, 1}, 2, kAny, kAbove, RateOf::FixedPlusLower, pc(2)},
    {"194H", {}},
    {"194I", {2009, 10, 1}, 1, 2, 2, RateOf::FixedPlusLower, pc(2)},
    {"194I", {2009, 10, 1}, 2, 1, 1, RateOf::FixedPlusLower, pc(10)},
    {"194I", {2009, 10, 1}, 2, 2, 2, RateOf::FixedPlusLower, pc(2)},
};

template <size_t N>
std::optional<Decimal> payeeRate(const PayeeRateRow (&rows)[N], std::string_view xsec, const Date& d,
                                 const EarlierPayee& p) {
    // This pass only finds the day whose rows hold; the loop then looks among the rows of that day
    // alone. Older rows are no fallback: in the date table, 194C from 1 October 2009 with status 2
    // and category 5 fits no row and gives nothing, although the undated row would have given the
    // master's rate.
    const PayeeRateRow* latest = rowFor(rows, xsec, d);
    if (!latest) return std::nullopt;
    std::optional<Decimal> rate;
    for (const PayeeRateRow& r : rows) {
        if (!isSection(xsec, r.section) || !(r.from == latest->from)) continue;
        if (r.status != kAny && r.status != p.status) continue;
        if (r.categoryFrom != kAny && (p.category < r.categoryFrom || p.category > r.categoryTo)) continue;
        // For example, the pick row of 194C for status 1 and category 1 gives 1 plus the payee's
        // lrate, so an lrate of 0.5 makes 1.5.
        switch (r.of) {
        case RateOf::Master: rate = p.trate; break;
        case RateOf::Fixed: rate = Decimal::fromRaw(r.rateRaw); break;
        case RateOf::FixedPlusLower: rate = Decimal::fromRaw(r.rateRaw) + p.lrate; break;
        }
        // Ends the loop, not the switch, so the first fitting row wins and a narrow row must stand
        // before a wider one of the same day.
        break;
    }
    // a rate the section sets for every full-rate payee from a date on holds over these
    if (const std::optional<Decimal> section = sectionFullRate(xsec, d); section && rate) rate = section;
    // The section's own rate replaces a rate that was found but never supplies a missing one. In
    // 194H from 1 October 2024 a master's rate of 5 becomes 2.
    return rate;
}

}  // namespace

std::vector<std::string> paymentYears() { return yearsOf(Window::Current); }

std::string lastKnownPaymentYear() { return calendar::last().label(); }

bool isPaymentWindowYear(std::string_view year) { return served(year, Window::Current); }

std::vector<std::string> earlierPaymentYears() { return yearsOf(Window::Earlier); }

bool isEarlierPaymentYear(std::string_view year) { return served(year, Window::Earlier); }

// The labels are compared as text, which follows the order of the years because they begin with
// the four-digit year.
bool isAfterKnownYears(std::string_view year) { return kit::trim(year) > lastKnownPaymentYear(); }

std::string paymentYearRefusal(std::string_view year) {
    if (isAfterKnownYears(year))
        return "No TDS rules are known for the assessment year " + kit::trim(year) + "; the last known year is " +
               lastKnownPaymentYear();
    // Reached for a year that is not after the last known one, so an earlier year gets this text
    // too.
    return "Payment entry for this assessment year is not available";
}

// The bound is inclusive: a payment on the date fcdate gives for the last known year still has
// rules. An empty date has none.
bool rulesKnownFor(const Date& d) { return !d.isEmpty() && !(shell::fcdate(lastKnownPaymentYear()) < d); }

std::string noRulesText(const Date& d) {
    return "No TDS rules are known for a payment dated " + d.dmy() + "; the last known year is " +
           lastKnownPaymentYear();
}

namespace {

// The window is filtered inside the search, not after it. For 194Q the earlier window therefore
// finds no row and returns an empty Threshold, for which none() is true. For 194C from 1 June 2016
// both windows get a limit of 100000, but only the current one a single limit of 30000.
Threshold thresholdOf(std::string_view xsec, const Date& d, For window) {
    Threshold t;
    const ThresholdRow* r = rowFor(kThresholds, xsec, d, [&](const ThresholdRow& row) {
        return row.window == For::Both || row.window == window;
    });
    if (!r) return t;
    auto opt = [](int v) { return v == kNone ? std::nullopt : std::optional<int>(v); };
    t.limit = opt(r->limit);
    t.period = r->period;
    t.single = opt(r->single);
    t.excess = opt(r->excess);
    return t;
}

}  // namespace

Threshold thresholdFor(std::string_view xsec, const Date& d) { return thresholdOf(xsec, d, For::Current); }

Threshold earlierThresholdFor(std::string_view xsec, const Date& d) { return thresholdOf(xsec, d, For::Earlier); }

Decimal fullRateFactor(std::string_view year, const Date& d) {
    for (const FactorRow& r : kFullRateFactors)
        if (kit::trim(year) == r.year && r.from.reachedBy(d)) return Decimal::fromRaw(r.factorRaw);
    // A factor of 1 leaves the rate as it is, so callers can multiply without testing.
    return 1;
}

std::optional<Decimal> sectionFullRate(std::string_view xsec, const Date& d) {
    const SectionRateRow* r = rowFor(kSectionFullRates, xsec, d);
    if (!r) return std::nullopt;
    return Decimal::fromRaw(r->rateRaw);
}

Decimal cutTotalRate(std::string_view xsec, const Date& d, const Decimal& totalRate) {
    // Each cut sees the result of the one before it, so the table order matters. From 1 October
    // 2024 a 194H rate of 10 becomes 5 and then 2; between 1 June 2016 and that day it stops at 5.
    // Only an exact match is cut: 7 stays 7.
    Decimal rate = totalRate;
    for (const CutRow& c : kTotalRateCuts)
        if (isSection(xsec, c.section) && c.from.reachedBy(d) && rate == Decimal(c.from_)) rate = c.to;
    return rate;
}

// Empty means that the section sets no least rate, which differs from a rate of 0. A section
// without a row of its own gets the default of 20.
std::optional<Decimal> noPanRate(std::string_view xsec) {
    if (isSection(xsec, "195")) return std::nullopt;
    for (const NoPanRow& r : kNoPanRates)
        if (isSection(xsec, r.section)) return Decimal(r.rate);
    return Decimal(kNoPanDefault);
}

// The end day is the first day without them: 30 September 2009 answers true, 1 October 2009 false.
// An empty date answers false.
bool residentSurchargeAndCess(const Date& d) { return !d.isEmpty() && !kResidentSurchargeCessEnd.reachedBy(d); }

std::optional<Decimal> earlierRateOnDate(std::string_view xsec, const Date& d, const EarlierPayee& p) {
    return payeeRate(kEarlierDateRates, xsec, d, p);
}

// The pick table has no row for 194A and none before 1 October 2009 for 194C and 194I, so picking
// a payee there leaves the rate alone.
std::optional<Decimal> earlierRateOnPick(std::string_view xsec, const Date& d, const EarlierPayee& p) {
    return payeeRate(kEarlierPickRates, xsec, d, p);
}

// The value is trimmed and upper-cased first, so a placeholder typed in small letters or with
// blanks around it still counts as missing.
bool isWithoutPan(std::string_view pan) {
    const std::string p = kit::upper(kit::trim(pan));
    return p.empty() || masters::isPanPlaceholder(p);
}

}  // namespace tav::ledger
