/*
 * Computes the exempt and taxable parts of allowances, perquisites and full-and-final payments
 * from figures the caller passes in; nothing is read from or written to tables here. Rates and
 * ceilings that change with the law sit in year tables, looked up by assessment year through rowOf
 * or accommodationRow. A label that is no assessment year raises a runtime_error in requireYear,
 * and a year before the first row raises NoTaxRules. Most results are held at zero or above by
 * lessUpTo or a closing max.
 */
#include "salarysheets/valuation.h"

#include <stdexcept>
#include <vector>

namespace tav::salarysheets {

namespace {

// A raw Decimal unit is a ten-thousandth: 75 becomes raw 750, which is 0.0750.
Decimal pct(int tenths) { return Decimal::fromRaw(int64_t(tenths) * 10); }   // per cent in tenths: 75 = 7.5 %

template <class Row>
const Row& rowOf(const std::vector<Row>& table, Ay ay) {
    if (const Row* r = calendar::ruleFor(table, ay)) return *r;
    throw taxengine::NoTaxRules(ay);
}

// ---- the year tables ----

// A row holds from its first month (assessment year, financial-year month 1 = April)
// until the next row: the rates of Rule 3 changed on 1 September 2023, in the middle
// of AY 2024-25.
struct AccommodationRow {
    Ay from;
    int fromMonth;
    int rented, owned[3], hotel;   // per cent in tenths of the salary base
    // In the order of owned: the caption at an index names the population band whose rate stands
    // there.
    const char* bands[3];
    const char* source;
};
const std::vector<AccommodationRow>& accommodationRates() {
    static const std::vector<AccommodationRow> t = {
        {2010, 1, 150, {75, 100, 150}, 240, {"<10,00,000", "<25,00,000", ">25,00,000"}, "Rule 3(1)"},
        {2024, 6, 100, {50, 75, 100}, 240, {"<15,00,000", "<40,00,000", ">40,00,000"},
         "Rule 3(1), from 1 September 2023"},
    };
    return t;
}
const AccommodationRow& accommodationRow(std::string_view year, int month) {
    const Ay ay = requireYear(year);
    // A month outside 1 to 12 is taken as March, the last of the financial year.
    const int m = month >= 1 && month <= 12 ? month : 12;
    // Year and month make one sortable number. For AY 2024-25, August 2023 is month 5 and gives
    // 202405, below the second row's 202406, so the older rates hold; September gives 202406 and
    // takes the new ones.
    const int at = ay * 100 + m;
    const AccommodationRow* row =
        calendar::ruleFor(accommodationRates(), ay, [at](const AccommodationRow& r) { return at >= r.from * 100 + r.fromMonth; });
    if (!row) throw taxengine::NoTaxRules(ay);
    return *row;
}

// The fixed monthly car amounts of Rule 3(2) by capacity (up to 1.6 litres, above),
// without the chauffeur's 900.
struct CarRow {
    Ay from;
    // Index 0 is for cars up to 1.6 litres, index 1 for larger ones.
    int byEmployer[2], byEmployee[2], chauffeur;
    const char* source;
};
const std::vector<CarRow>& carAmounts() {
    static const std::vector<CarRow> t = {{2010, {1800, 2400}, {600, 900}, 900, "Rule 3(2)"}};
    return t;
}

struct LimitRow {
    Ay from;
    int64_t amount;
    const char* source;
};
const std::vector<LimitRow>& leaveLimits() {
    static const std::vector<LimitRow> t = {{2010, 300000, "s. 10(10AA)(ii)"},
                                                {2024, 2500000, "s. 10(10AA)(ii), notification of May 2023"}};
    return t;
}
// A ceiling holds until the next row: AY 2018 still gets 1000000, AY 2019 gets 2000000.
const std::vector<LimitRow>& gratuityCeilings() {
    static const std::vector<LimitRow> t = {{2010, 350000, "s. 10(10)(iii)"},
                                                {2011, 1000000, "s. 10(10)(iii), notification of May 2010"},
                                                {2019, 2000000, "s. 10(10)(iii), notification of March 2019"}};
    return t;
}

Decimal limitOf(const std::vector<LimitRow>& t, std::string_view year) {
    return Decimal(rowOf(t, requireYear(year)).amount);
}

}  // namespace

// Never below zero: 500 less 800 gives 0, 500 less 200 gives 300. A negative b raises the result.
Decimal lessUpTo(Decimal a, Decimal b) { return a - Decimal::min(a, b); }
Decimal rupee(Decimal d) { return d.rounded(0); }

Ay requireYear(std::string_view label) {
    const auto ay = taxengine::ayOf(label);
    if (!ay) throw std::runtime_error(taxengine::noTaxRulesMessage(label));
    return *ay;
}

// ---- allowances ----

Split academic(Decimal received, Decimal spent) {
    // Spending above the allowance exempts no more than was received: 1000 received and 1500 spent
    // gives 1000 exempt and 0 taxable.
    const Decimal exempt = Decimal::min(received, spent);
    return {exempt, received - exempt};
}

// position counts from 1, and the first choice allows nothing. No valid choice gives nullopt,
// which is not the same as a taxable amount of zero.
std::optional<Decimal> childrenEducationTaxable(Decimal received, int position) {
    static const int allowed[] = {0, 100, 200};
    if (position < 1 || position > 3) return std::nullopt;
    return lessUpTo(received, allowed[position - 1]);
}

std::optional<Decimal> hostelTaxable(Decimal received, int position) {
    static const int allowed[] = {0, 300, 600};
    if (position < 1 || position > 3) return std::nullopt;
    return lessUpTo(received, allowed[position - 1]);
}

Decimal counterInsurgencyTaxable(Decimal received) { return lessUpTo(received, 3900); }

Decimal transportTaxable(std::string_view year, bool disabled, Decimal received) {
    return taxengine::transportTaxable(requireYear(year), disabled, received);
}

Decimal foreignTaxable(Decimal received, bool conditionMet) { return conditionMet ? Decimal() : received; }

// The typed figure is kept between zero and the amount received.
Decimal washingExempt(Decimal received, Decimal typed) {
    if (typed.isNegative()) return Decimal();
    return Decimal::min(typed, received);
}

Split houseRent(Decimal received, Decimal rentPaid, Decimal salaryBase, bool metro) {
    const Decimal share = salaryBase * (metro ? pct(500) : pct(400));
    // Negative when the rent is below a tenth of the salary; the max below then makes the
    // exemption zero and the whole allowance taxable.
    const Decimal excess = rentPaid - salaryBase * pct(100);
    // With 20000 received, rent 18000 and a salary base of 30000 outside a metro, share is 12000
    // and excess 15000, so 12000 is exempt and 8000 taxable.
    const Decimal exempt = Decimal::max(Decimal::min(received, Decimal::min(share, excess)), Decimal());
    return {exempt, received - exempt};
}

const std::array<const char*, 22> kTaxableFields = {"a5",  "a8",  "a14", "a18", "a20", "a23", "a26", "a29",
                                                    "a31", "a34", "a38", "a41", "a44", "a48", "a51", "a54",
                                                    "a58", "a60", "a62", "a65", "a68", "a70"};

Decimal totalTaxable(const FieldReader& a) {
    Decimal t;
    for (const char* f : kTaxableFields) t += a(f);
    return t;
}

AllowanceTotals allowanceTotals(const FieldReader& a) {
    AllowanceTotals t;
    for (const char* f : {"a1", "a6", "a9", "a12", "a15", "a19", "a21", "a24", "a27", "a30", "a32", "a35",
                          "a37", "a39", "a42", "a45", "a49", "a53", "a55", "a59", "a61", "a63", "a66", "a69"})
        t.received += a(f);
    // the heads whose exempt part is the field their dialog computes
    for (const char* f : {"a3", "a28", "a74", "a46", "a67"}) t.exempt += a(f);
    // the others: received less taxable
    static const std::pair<const char*, const char*> lessTaxable[] = {
        {"a6", "a8"},   {"a12", "a14"}, {"a15", "a18"}, {"a19", "a20"}, {"a21", "a23"}, {"a24", "a26"},
        {"a30", "a31"}, {"a32", "a34"}, {"a35", "a36"}, {"a37", "a38"}, {"a39", "a41"}, {"a49", "a51"},
        {"a53", "a54"}, {"a55", "a58"}, {"a59", "a60"}, {"a61", "a62"}, {"a63", "a65"}, {"a69", "a70"}};
    // Each pair adds its difference: 500 received with 200 taxable adds 300. The taxable field
    // must therefore be up to date before the totals are taken.
    for (const auto& [received, taxable] : lessTaxable) t.exempt += a(received) - a(taxable);
    // Summed from the taxable fields themselves, not worked out as received less exempt.
    t.taxable = totalTaxable(a);
    return t;
}

// ---- perquisites ----

Decimal employerLessEmployee(Decimal employer, Decimal employee) { return lessUpTo(employer, employee); }

std::optional<Decimal> carFixedAmount(std::string_view year, int kind, int carClass) {
    // The year is looked up first, so a year without rules throws even for a kind that has no
    // fixed amount.
    const CarRow& r = rowOf(carAmounts(), requireYear(year));
    if (carClass < 1 || carClass > 4) return std::nullopt;
    // classes 1, 2: up to 1.6 litres without and with a chauffeur; 3, 4: above
    const int size = (carClass - 1) / 2, chauffeur = carClass % 2 == 0 ? r.chauffeur : 0;
    // Kind 2 with class 4 gives size 1 and a chauffeur: 2400 + 900 = 3300. Kind 3 with class 2
    // gives 600 + 900 = 1500.
    if (kind == 2 || kind == 4) return Decimal(r.byEmployer[size] + chauffeur);
    if (kind == 3) return Decimal(r.byEmployee[size] + chauffeur);
    return std::nullopt;
}

std::string carDescription(int kind, int carClass) {
    // Kinds 1 and 5 do not depend on the car class, so they are answered before it is checked.
    if (kind == 1) return "Car Owned By Employer Used For Personal Purpose";
    if (kind == 5) return "Any Other Motor Vehicle Expenses Met By Employer";
    if (kind < 2 || kind > 4 || carClass < 1 || carClass > 4) return {};
    static const char* const capacity[] = {"Less Then 1.6 litres without Chauffeur",
                                           "Less Then 1.6 litres with Chauffeur",
                                           "More Then 1.6 litres without Chauffeur",
                                           "More Then 1.6 litres with Chauffeur"};
    const std::string owner = kind == 4 ? "Car Owned By Employee" : "Car Owned By Employer";
    std::string d = owner + " Cubic Capacity " + capacity[carClass - 1];
    if (kind == 2) d += " (Exp met by employer)";
    if (kind == 3) d += " (Exp met by employee)";
    return d;
}

Decimal stockOptionTaxable(Decimal shares, Decimal marketPrice, Decimal offerPrice) {
    const Decimal atMarket = shares * marketPrice, atOffer = shares * offerPrice;
    // 100 shares at a market price of 250, offered at 200, give 25000 - 20000 = 5000; an offer at
    // or above the market gives 0.
    return lessUpTo(atMarket, atOffer);
}

Decimal accommodationValue(std::string_view year, int month, const AccommodationInput& in) {
    const AccommodationRow& r = accommodationRow(year, month);
    Decimal v;
    // For a government employer the licence fee is the value, whatever the kind of lodging.
    if (governmentEmployer(in.xcat)) {
        v = in.licenceFee;
    } else {
        switch (in.kind) {
        case Lodging::Rented: v = Decimal::min(in.rentPaid, in.salaryBase * pct(r.rented)); break;
        case Lodging::Hotel: v = Decimal::min(in.rentPaid, in.salaryBase * pct(r.hotel)); break;
        case Lodging::Owned: {
            // A band not yet chosen counts as the first, which also keeps the index inside the
            // table.
            const int band = in.band >= 1 && in.band <= 3 ? in.band : 1;
            v = rupee(in.salaryBase * pct(r.owned[band - 1]));
            break;
        }
        }
    }
    // Own furniture counts a tenth of its cost a year, spread over twelve months: a cost of 12000
    // adds 100 a month.
    const Decimal furniture = in.ownFurniture ? in.furnitureCost * pct(100) / 12 : in.furnitureHire;
    // The floor comes last, so what the employee pays beyond the lodging value also reduces the
    // furniture: 3750 - 4000 + 600 leaves 350.
    return Decimal::max(v - in.paidByEmployee + furniture, Decimal());
}

std::array<std::string, 3> populationBands(std::string_view year, int month) {
    const AccommodationRow& r = accommodationRow(year, month);
    return {r.bands[0], r.bands[1], r.bands[2]};
}

Decimal loanTaxable(const LoanBalances& b, Decimal rateHousing, Decimal rateOther, Decimal rateVehicle,
                    Decimal interestPaid) {
    auto charge = [](const std::array<Decimal, 12>& balances, Decimal rate) {
        Decimal sum;
        for (Decimal d : balances) sum += d;
        // 1200 is twelve months times one hundred per cent. A balance of 100000 in all twelve
        // months at 12 per cent gives 1200000 * 12 / 1200 = 12000.
        return sum * rate / 1200;
    };
    // loans that total at most 20000 in every month are no perquisite
    bool small = true;
    // The three loans are added month by month. Exactly 20000 is still small, but one month above
    // it brings the balances of all twelve into the charge.
    for (size_t m = 0; m < 12; ++m)
        if (b.housing[m] + b.other[m] + b.vehicle[m] > Decimal(kSmallLoans)) small = false;
    if (small) return Decimal();
    const Decimal t = charge(b.housing, rateHousing) + charge(b.other, rateOther) + charge(b.vehicle, rateVehicle) -
                      interestPaid;
    return Decimal::max(rupee(t), Decimal());
}

// ---- full and final ----

ServiceLength serviceLength(const dbf::Date& joined, const dbf::Date& left) {
    ServiceLength s;
    if (joined.isEmpty() || left.isEmpty() || left < joined) return s;
    s.days = left.julian() - joined.julian();
    // Every year counts as 365 days, leap years included.
    s.years = Decimal(s.days) / 365;
    s.rounded = int(s.years.toInt());
    // Rounding to two places first lets service a day short count as full: 3649 days are 9.997
    // years, which becomes 10.00 and so 10 completed years.
    s.completed = int(s.years.rounded(2).wholePart());
    return s;
}

Decimal leaveEncashmentLimit(std::string_view year) { return limitOf(leaveLimits(), year); }

LeaveValue leaveEncashment(int xcat, Decimal received, int completedYears, Decimal daysTaken, Decimal averageSalary,
                           Decimal amountSpecified) {
    LeaveValue v;
    // Thirty days of leave per completed year: 20 years less 120 days taken, at 30000 a month,
    // give 480 * 30000 / 30 = 480000.
    v.calculated = rupee((Decimal(completedYears * 30) - daysTaken) * averageSalary / 30);
    if (xcat == 1 || xcat == 2) {   // Central and State Government employees: all exempt
        v.exempt = received;
        return v;
    }
    Decimal least = Decimal::min(received, averageSalary * 10);
    // The least of four figures is exempt. The statutory limit enters only as amountSpecified, so
    // the caller supplies what remains of it.
    least = Decimal::min(least, Decimal::min(v.calculated, amountSpecified));
    // More leave taken than earned makes the calculated value negative; the exemption then stops
    // at zero.
    v.exempt = Decimal::max(least, Decimal());
    v.taxable = received - v.exempt;
    return v;
}

Decimal gratuityCeiling(std::string_view year) { return limitOf(gratuityCeilings(), year); }

Split gratuity(std::string_view year, int xcat, int kind, Decimal received, const ServiceLength& service,
               Decimal salary) {
    Decimal exempt;
    if (governmentEmployer(xcat)) {
        exempt = received;
    } else {
        // Kind 2 takes completed years and a 30-day month, other kinds the rounded years and 26
        // days: 10 years at 26000 give 10 * 15 * 26000 / 26 = 150000.
        const Decimal formula = kind == 2 ? Decimal(service.completed) * 15 * salary / 30
                                          : Decimal(service.rounded) * 15 * salary / 26;
        exempt = Decimal::min(gratuityCeiling(year), Decimal::min(received, formula));
    }
    exempt = rupee(exempt);
    // Taken from the rounded exemption, so the two parts add up to the amount received.
    return {exempt, received - exempt};
}

// Turns a calendar month into a financial-year month: April (4) gives 1, March (3) gives 12.
int amn(int calendarMonth) { return (calendarMonth + 8) % 12 + 1; }

int lastMonthOfService(Ay ay, const dbf::Date& joined, const dbf::Date& left) {
    // For AY 2025 the year runs from 1 April 2024 to 31 March 2025; leaving on 15 September 2024
    // gives month 6.
    const dbf::Date first(ay - 1, 4, 1), last(ay, 3, 31);
    const bool joinedAfter = !joined.isEmpty() && joined > last;
    if (left.isEmpty()) return joinedAfter ? 0 : 12;
    if (left > last) return joinedAfter ? 0 : 12;
    // a leaving date on or before 31 March
    const bool joinedBefore = joined.isEmpty() || joined < first;
    // Service that ended before the year began has no month in it; a missing joining date counts
    // as joined earlier.
    if (left < first && joinedBefore) return 0;
    return amn(left.month());
}

}  // namespace tav::salarysheets
