/*
 * Works out the income tax of one employee for one assessment year from the amounts passed in and
 * constant tables, with no results kept between calls. A table row is looked up by year, in some
 * tables by regime too, and a required row that is not there throws NoTaxRules. computeTax ties
 * the calculators together: incomes and deductions first, then slab and special-rate tax, rebate,
 * surcharge, cess, relief and payments, each step reading figures already put in the result. The
 * surcharge is handed a function that recomputes the tax at another income, because its relief
 * compares with the tax at the band's threshold.
 */
#include "taxengine/calc.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "ledger/empayment.h"

namespace tav::taxengine {
namespace {

// Rates are fractions held in ten-thousandths: pct(5) is raw 500, that is 0.05, so rate times
// amount needs no division by 100.
constexpr Decimal pct(int percent) { return Decimal::fromRaw(int64_t(percent) * 100); }
// Tenths of a percent (12.5 % = pctTenths(125)).
constexpr Decimal pctTenths(int tenths) { return Decimal::fromRaw(int64_t(tenths) * 10); }
// Upper end of the open last slab. Half the largest raw value leaves room to add or subtract an
// amount without overflow.
const Decimal kNoEnd = Decimal::fromRaw(std::numeric_limits<int64_t>::max() / 2);

// Each table's rows hold from their first year until the next row, up to the last
// year of the calendar; a year without a row has no rules.
template <class Row>
const Row* rowFor(const std::vector<Row>& table, Ay ay) {
    return calendar::ruleFor(table, ay);
}

// The reference points into the table, so callers pass static tables. For lookups where a year
// without a rule must stop the computation instead of counting as zero.
template <class Row>
const Row& requireRow(const std::vector<Row>& table, Ay ay) {
    if (const Row* r = rowFor(table, ay)) return *r;
    throw NoTaxRules(ay);
}

// ---- slabs ----

struct Slab {
    Decimal upTo;   // upper end, inclusive
    Decimal rate;
};
using Slabs = std::vector<Slab>;

// Taxes each slice between two slab ends at its own rate, so the ends must rise and the last must
// be kNoEnd. With the new slabs of 2026 an income of 1000000 gives 0 on the first 400000, 20000 on
// the next 400000 and 10 % of the last 200000, 40000 in all. A zero or negative income stops at
// the first slab with no tax.
Decimal taxBySlabs(const Slabs& slabs, Decimal income) {
    Decimal tax, lower;
    for (const Slab& s : slabs) {
        if (income <= lower) break;
        tax += s.rate * (Decimal::min(income, s.upTo) - lower);
        lower = s.upTo;
    }
    return Decimal::max(tax, Decimal());
}

// Who takes which row of an old-regime table.
enum class Scheme {
    SexAnd65,          // women under 65, others under 65, 65 and over
    SexUnder60And80,   // women under 60, others under 60, 60 to 79, 80 and over
    Age60And80,        // under 60, 60 to 79, 80 and over
};

// Lists that the scheme does not use stay empty. taxBySlabs makes no tax of an empty list and
// reports nothing, so scheme and filled lists have to agree in each row.
struct OldSlabRow {
    Ay from;
    Scheme scheme;
    Slabs women;        // the women's row where the scheme has one
    Slabs young;        // others under 60 (or 65)
    Slabs senior;       // 60 to 79 (or 65 and over)
    Slabs verySenior;   // 80 and over
    const char* source;
};

// The first slab is the exempt one, at rate zero; the arguments are upper ends, not widths.
Slabs four(int nil, int first, int second, Decimal r1, Decimal r2, Decimal r3) {
    return {{nil, Decimal()}, {first, r1}, {second, r2}, {kNoEnd, r3}};
}
// For the oldest group: the exempt slab runs straight into the 20 % one, without the lower rate
// that the other lists have.
Slabs noFirst(int nil, int second) { return {{nil, Decimal()}, {second, pct(20)}, {kNoEnd, pct(30)}}; }

const std::vector<OldSlabRow>& oldSlabs() {
    static const std::vector<OldSlabRow> t = {
        {2010, Scheme::SexAnd65,
         four(190000, 300000, 500000, pct(10), pct(20), pct(30)),
         four(160000, 300000, 500000, pct(10), pct(20), pct(30)),
         four(240000, 300000, 500000, pct(10), pct(20), pct(30)), {}, "Finance (No. 2) Act 2009"},
        {2011, Scheme::SexAnd65,
         four(190000, 500000, 800000, pct(10), pct(20), pct(30)),
         four(160000, 500000, 800000, pct(10), pct(20), pct(30)),
         four(240000, 500000, 800000, pct(10), pct(20), pct(30)), {}, "Finance Act 2010"},
        {2012, Scheme::SexUnder60And80,
         four(190000, 500000, 800000, pct(10), pct(20), pct(30)),
         four(180000, 500000, 800000, pct(10), pct(20), pct(30)),
         four(250000, 500000, 800000, pct(10), pct(20), pct(30)), noFirst(500000, 800000), "Finance Act 2011"},
        {2013, Scheme::Age60And80, {},
         four(200000, 500000, 1000000, pct(10), pct(20), pct(30)),
         four(250000, 500000, 1000000, pct(10), pct(20), pct(30)), noFirst(500000, 1000000), "Finance Act 2012"},
        {2015, Scheme::Age60And80, {},
         four(250000, 500000, 1000000, pct(10), pct(20), pct(30)),
         four(300000, 500000, 1000000, pct(10), pct(20), pct(30)), noFirst(500000, 1000000),
         "Finance (No. 2) Act 2014"},
        {2018, Scheme::Age60And80, {},
         four(250000, 500000, 1000000, pct(5), pct(20), pct(30)),
         four(300000, 500000, 1000000, pct(5), pct(20), pct(30)), noFirst(500000, 1000000), "Finance Act 2017"},
    };
    return t;
}

// The age that ends the women's row moves with the scheme: a woman of 62 has the women's slabs in
// 2011, where the limit is 65, and the senior slabs in 2012, where it is 60.
const Slabs& oldSlabsFor(Ay ay, const Person& p) {
    const OldSlabRow& r = requireRow(oldSlabs(), ay);
    switch (r.scheme) {
    case Scheme::SexAnd65:
        if (seniorty(p.dob, ay)) return r.senior;
        return p.female ? r.women : r.young;
    case Scheme::SexUnder60And80:
        if (!ssenior(p.dob, ay)) return p.female ? r.women : r.young;
        return susenior(p.dob, ay) ? r.verySenior : r.senior;
    case Scheme::Age60And80:
        break;
    }
    if (!ssenior(p.dob, ay)) return r.young;
    return susenior(p.dob, ay) ? r.verySenior : r.senior;
}

struct NewSlabRow {
    Ay from;
    Slabs slabs;
    const char* source;
};

// The first row also fixes where the new regime begins, since hasNewRegime asks this table. A row
// put in for an earlier year would switch on the new regime's figures in computeTax for that year.
const std::vector<NewSlabRow>& newSlabs() {
    static const std::vector<NewSlabRow> t = {
        {2021,
         {{250000, Decimal()}, {500000, pct(5)}, {750000, pct(10)}, {1000000, pct(15)}, {1250000, pct(20)},
          {1500000, pct(25)}, {kNoEnd, pct(30)}},
         "s. 115BAC, Finance Act 2020"},
        {2024,
         {{300000, Decimal()}, {600000, pct(5)}, {900000, pct(10)}, {1200000, pct(15)}, {1500000, pct(20)},
          {kNoEnd, pct(30)}},
         "s. 115BAC(1A), Finance Act 2023"},
        {2025,
         {{300000, Decimal()}, {700000, pct(5)}, {1000000, pct(10)}, {1200000, pct(15)}, {1500000, pct(20)},
          {kNoEnd, pct(30)}},
         "s. 115BAC(1A), Finance (No. 2) Act 2024"},
        {2026,
         {{400000, Decimal()}, {800000, pct(5)}, {1200000, pct(10)}, {1600000, pct(15)}, {2000000, pct(20)},
          {2400000, pct(25)}, {kNoEnd, pct(30)}},
         "s. 115BAC(1A), Finance Act 2025"},
    };
    return t;
}

// ---- rebate u/s 87A ----

struct RebateRow {
    Ay from;
    Regime regime;
    Decimal limit;
    Decimal amount;     // 0: no rebate in the year
    bool marginalRelief;
    const char* source;
};

// Rows of the two regimes stand in one list and each regime has its own sequence: the old row of
// 2020 stays in force after the new-regime row of 2021. The new regime has no row before 2021, so
// asking for it there throws.
const std::vector<RebateRow>& rebates() {
    static const std::vector<RebateRow> t = {
        {2010, Regime::Old, 0, 0, false, "no rebate before s. 87A"},
        {2014, Regime::Old, 500000, 2000, false, "s. 87A, Finance Act 2013"},
        {2017, Regime::Old, 500000, 5000, false, "s. 87A, Finance Act 2016"},
        {2018, Regime::Old, 350000, 2500, false, "s. 87A, Finance Act 2017"},
        {2020, Regime::Old, 500000, 12500, false, "s. 87A, Finance Act 2019"},
        {2021, Regime::New, 500000, 12500, false, "s. 87A with s. 115BAC, Finance Act 2020"},
        {2024, Regime::New, 700000, 25000, true, "s. 87A proviso, Finance Act 2023"},
        {2026, Regime::New, 1200000, 60000, true, "s. 87A, Finance Act 2025"},
    };
    return t;
}

// ---- surcharge ----

struct Band {
    Decimal threshold;   // the band covers incomes above it
    Decimal rate;
};

struct SurchargeRow {
    Ay from;
    Regime regime;
    std::vector<Band> bands;   // rising thresholds; empty: no surcharge
    const char* source;
};

// An empty band list means no surcharge, which is different from a missing row, which throws.
// Thresholds must rise, because the search stops at the first one that the income does not pass.
const std::vector<SurchargeRow>& surcharges() {
    // Shared by the old regime's row of 2020 and the new regime's row of 2021. The new regime
    // drops the 37 % band from 2024, the old one keeps it.
    static const std::vector<Band> four = {
        {5000000, pct(10)}, {10000000, pct(15)}, {20000000, pct(25)}, {50000000, pct(37)}};
    static const std::vector<SurchargeRow> t = {
        {2010, Regime::Old, {}, "no surcharge on individuals"},
        {2014, Regime::Old, {{10000000, pct(10)}}, "Finance Act 2013"},
        {2016, Regime::Old, {{10000000, pct(12)}}, "Finance Act 2015"},
        {2017, Regime::Old, {{10000000, pct(15)}}, "Finance Act 2016"},
        {2018, Regime::Old, {{5000000, pct(10)}, {10000000, pct(15)}}, "Finance Act 2017"},
        {2020, Regime::Old, four, "Finance (No. 2) Act 2019"},
        {2021, Regime::New, four, "s. 115BAC, Finance Act 2020"},
        {2024, Regime::New, {{5000000, pct(10)}, {10000000, pct(15)}, {20000000, pct(25)}},
         "s. 115BAC(1A), Finance Act 2023"},
    };
    return t;
}

// The filter passes over rows of the other regime, so that a newer row of one regime does not hide
// the older row still valid for the other.
template <class Row>
const Row& requireRow(const std::vector<Row>& table, Ay ay, Regime regime) {
    if (const Row* r = calendar::ruleFor(table, ay, [regime](const Row& row) { return row.regime == regime; }))
        return *r;
    throw NoTaxRules(ay);
}

// ---- cess, special rates, caps, deductions ----

struct RateRow {
    Ay from;
    Decimal rate;
    const char* source;
};

const std::vector<RateRow>& cessRates() {
    static const std::vector<RateRow> t = {{2010, pct(3), "education cess"},
                                               {2019, pct(4), "health and education cess, Finance Act 2018"}};
    return t;
}

struct SpecialRow {
    Ay from;
    Decimal winnings;
    Decimal ltcg;
    const char* source;
};

const std::vector<SpecialRow>& specialRates() {
    static const std::vector<SpecialRow> t = {{2010, pct(30), pct(20), "s. 115BB and s. 112"},
                                                  {2025, pct(30), pctTenths(125), "s. 112, Finance (No. 2) Act 2024"}};
    return t;
}

struct AmountRow {
    Ay from;
    Decimal amount;
    const char* source;
};

const std::vector<AmountRow>& caps80C() {
    static const std::vector<AmountRow> t = {{2010, 100000, "s. 80CCE"},
                                                 {2015, 150000, "s. 80CCE, Finance (No. 2) Act 2014"}};
    return t;
}

struct TransportRow {
    Ay from;
    Decimal exemptDisabled, exemptOthers;   // a month's exempt amount
    const char* source;
};

const std::vector<TransportRow>& transport() {
    static const std::vector<TransportRow> t = {
        {2010, 800, 800, "s. 10(14), Rule 2BB"},
        {2016, 1600, 1600, "Rule 2BB, from 2015"},
        {2018, 3200, 1600, "Rule 2BB, from 2017"},
        {2019, 3200, 0, "the standard deduction in its place, Finance Act 2018"}};
    return t;
}

// None and Keep reach the caller differently: a zero that replaces the amount, against no value,
// which tells the caller to leave it.
enum class CcdRule {
    None,      // nothing allowed: the amount is cleared
    Keep,      // the amount belongs to another section in these years and stays
    Rates,
};

struct CcdRow {
    Ay from;
    CcdRule rule;
    Decimal central;       // deductor category 1
    Decimal others;        // any other category, old regime
    Decimal newRegime;     // any category, new regime
    const char* source;
};

const std::vector<CcdRow>& ccd2Rates() {
    static const std::vector<CcdRow> t = {
        {2010, CcdRule::None, 0, 0, 0, "s. 80CCD(2)"},
        {2011, CcdRule::Keep, 0, 0, 0, "the amount is the s. 80CCF deduction"},
        {2013, CcdRule::None, 0, 0, 0, "s. 80CCD(2)"},
        {2015, CcdRule::Rates, pct(14), pct(10), pct(10), "s. 80CCD(2)"},
        {2025, CcdRule::Rates, pct(14), pct(10), pct(14), "s. 80CCD(2), Finance (No. 2) Act 2024"},
    };
    return t;
}

}  // namespace

// ---- years ----

bool hasTaxRules(Ay ay) { return calendar::known(ay); }

// A label that does not parse counts as a year without rules, so callers can pass entered text
// without checking its shape first.
bool hasTaxRules(std::string_view label) {
    auto ay = ayOf(label);
    return ay && hasTaxRules(*ay);
}

std::string noTaxRulesMessage(std::string_view label) {
    return "No tax rules for assessment year " + std::string(label);
}

NoTaxRules::NoTaxRules(Ay ay) : std::runtime_error(noTaxRulesMessage(ayLabel(ay))) {}

bool hasNewRegime(Ay ay) { return rowFor(newSlabs(), ay) != nullptr; }

bool attainsAge(const dbf::Date& dob, Ay ay, int age) {
    if (dob.isEmpty()) return false;
    // For 2026 and age 60 the limit is 1 April 1966; someone born on 2 April 1966 does not count
    // as 60 until 2027.
    return dob <= dbf::Date(ay - age, 4, 1);
}

// Works on the raw integer. Division cuts toward zero and the remainder keeps the sign, so its
// absolute value is tested and the step goes away from zero: 1234.99 gives 1230, 1235 gives 1240
// and -1235 gives -1240.
Decimal roundToTen(Decimal amount) {
    const int64_t unit = 10 * Decimal::kOne;
    int64_t raw = amount.raw();
    int64_t q = raw / unit, r = raw % unit;
    if (std::llabs(r) * 2 >= unit) q += raw < 0 ? -1 : 1;
    return Decimal::fromRaw(q * unit);
}

// ---- the calculators ----

Decimal slabTax(Ay ay, Regime regime, const Person& person, Decimal income) {
    // The person plays no part in the new regime. In a year before that regime the lookup throws;
    // it does not fall back to the old slabs.
    if (regime == Regime::New) return taxBySlabs(requireRow(newSlabs(), ay).slabs, income);
    return taxBySlabs(oldSlabsFor(ay, person), income);
}

// Three outcomes: up to the limit the whole tax or the year's amount, whichever is less; just
// above it, in years with marginal relief, the part of the tax that exceeds the extra income;
// otherwise nothing.
Decimal rebate87A(Ay ay, Regime regime, Decimal totalIncome, Decimal slabTaxAmount) {
    const RebateRow& r = requireRow(rebates(), ay, regime);
    const Decimal tax = Decimal::max(slabTaxAmount, Decimal());
    if (r.amount.isZero()) return Decimal();
    if (totalIncome <= r.limit) return Decimal::min(r.amount, tax);
    if (!r.marginalRelief) return Decimal();
    // the tax may not exceed the income above the limit
    const Decimal above = totalIncome - r.limit;
    // For 2026, new regime, an income of 1210000 bears slab tax of 61500 and lies 10000 above the
    // limit, so the rebate is 51500 and 10000 remains. At 1300000 the tax of 75000 is below the
    // excess of 100000 and there is no rebate.
    return above < tax ? tax - above : Decimal();
}

SpecialTax specialRateTax(Ay ay, Decimal ltcg, Decimal winnings) {
    const SpecialRow& r = requireRow(specialRates(), ay);
    SpecialTax t;
    // Each kind of income is floored at zero on its own, so a capital loss cannot lower the tax on
    // winnings. Gains of 100000 bear 20000 in 2024 and 12500 in 2025.
    t.ltcg = r.ltcg * Decimal::max(ltcg, Decimal());
    t.total = t.ltcg + r.winnings * Decimal::max(winnings, Decimal());
    return t;
}

// Finds the highest band whose threshold the income exceeds, then limits its charge so that
// crossing the threshold costs no more than the income gained by it. An income exactly at a
// threshold still belongs to the band below.
Decimal surcharge(Ay ay, Regime regime, Decimal income, Decimal taxAfterRebate,
                  const std::function<Decimal(Decimal)>& taxOn) {
    const SurchargeRow& row = requireRow(surcharges(), ay, regime);
    const Band* band = nullptr;
    Decimal below;
    for (const Band& b : row.bands) {
        if (income <= b.threshold) break;
        // Takes the rate of the band being left before moving on; it stays zero while the first
        // band is the one reached.
        if (band) below = band->rate;
        band = &b;
    }
    if (!band) return Decimal();
    const Decimal full = band->rate * taxAfterRebate;
    const Decimal atThreshold = taxOn(band->threshold);
    // Old regime, 2018, under 60, income 5100000: the tax is 1342500 and 10 % of it 134250. The
    // tax at 5000000 is 1312500, so the relieved figure is 1312500 + 100000 - 1342500 = 70000, and
    // that is charged.
    const Decimal relieved = atThreshold + below * atThreshold + (income - band->threshold) - taxAfterRebate;
    return Decimal::max(Decimal(), Decimal::min(full, relieved));
}

Decimal cessRate(Ay ay) { return requireRow(cessRates(), ay).rate; }

Decimal cap80C(Ay ay) { return requireRow(caps80C(), ay).amount; }

// No value means that the loss is set off without a limit, not that the year is unknown; an
// unknown year throws.
std::optional<Decimal> houseLossSetOffCap(Ay ay) {
    static const std::vector<calendar::Rule<std::optional<int>>> t = {
        {2010, std::nullopt, "no cap before s. 71(3A)"},
        {2018, 200000, "s. 71(3A), Finance Act 2017"},
    };
    const std::optional<int> cap = requireRow(t, ay).value;
    if (!cap) return std::nullopt;
    return Decimal(*cap);
}

// The third is rounded before the cap is applied. For 2025 a pension of 60000 gives 20000 in the
// new regime and 15000 in the old.
Decimal familyPensionDeduction(Ay ay, Regime regime, Decimal pension) {
    struct Row {
        Ay from;
        Regime regime;
        int cap;
        const char* source;
    };
    static const std::vector<Row> t = {
        {2010, Regime::Old, 15000, "s. 57(iia)"},
        {2021, Regime::New, 15000, "s. 57(iia) under s. 115BAC, Finance Act 2020"},
        {2025, Regime::New, 25000, "s. 57(iia) proviso, Finance (No. 2) Act 2024"},
    };
    // Without this a caller asking for the new regime before 2021 would find no row and get an
    // exception.
    const Regime r = hasNewRegime(ay) ? regime : Regime::Old;
    const Row& row = requireRow(t, ay, r);
    return Decimal::min((pension / Decimal(3)).rounded(0), Decimal(row.cap));
}

// Each deduction is limited to the salary, so it cannot turn a small salary into a loss; a
// negative salary gets zero.
StandardDeduction standardDeduction(Ay ay, Decimal taxableSalary) {
    // the salary summary entry's table: one table for both
    const ledger::StandardDeductionRule* r = ledger::standardDeductionRule(ay);
    if (!r) throw NoTaxRules(ay);
    const Decimal t = Decimal::max(taxableSalary, Decimal());
    return {Decimal::min(t, Decimal(r->oldRegime)), Decimal::min(t, Decimal(r->newRegime))};
}

// The exemption never exceeds what was received, so the result does not go below zero for a
// positive allowance. In 2017 an allowance of 2000 leaves 400 taxable; from 2019 the whole of it
// is taxable unless the employee is differently abled.
Decimal transportTaxable(Ay ay, bool differentlyAbled, Decimal received) {
    const TransportRow& r = requireRow(transport(), ay);
    return received - Decimal::min(received, differentlyAbled ? r.exemptDisabled : r.exemptOthers);
}

// The result is the smaller of the year's share of basic pay with DA and the contribution. For
// 2025 in the new regime, 600000 at 14 % allows 84000, so a contribution of 100000 is cut to
// 84000.
std::optional<Decimal> deduction80CCD2(Ay ay, Regime regime, bool centralGovernment, Decimal basicPlusDa,
                                       Decimal contribution, Decimal stored) {
    const CcdRow& r = requireRow(ccd2Rates(), ay);
    if (r.rule == CcdRule::Keep) return std::nullopt;
    if (r.rule == CcdRule::None) return Decimal();
    const Decimal rate = centralGovernment ? r.central : regime == Regime::New ? r.newRegime : r.others;
    const Decimal allowed = (rate * basicPlusDa).rounded(0);
    // A contribution of zero is read as not given, and the stored amount is then held to the same
    // limit.
    return Decimal::min(allowed, contribution.isZero() ? stored : contribution);
}

// ---- one year's computation ----

TaxResult computeTax(const TaxInput& in) {
    const Ay ay = in.ay;
    if (!hasTaxRules(ay)) throw NoTaxRules(ay);
    TaxResult r;
    const bool both = hasNewRegime(ay);
    // In years without the new regime the employee's choice is ignored, so no later step looks up
    // a new-regime row that does not exist.
    const Regime regime = both ? in.regime : Regime::Old;

    // the new regime's total income
    const Decimal winnings = in.in_winning;
    // Done whenever the year has both regimes, even if the old one is chosen, so that the result
    // can show the two taxes side by side.
    if (both) {
        r.newRegimeFigures = true;
        // A loss on let-out property is dropped here and does not reduce the other income of the
        // new regime.
        r.lg3 = Decimal::max(in.letOutIncome, Decimal());
        const Decimal otherSources =
            in.in_winning + in.p_in_other + in.n_in_other + in.p_in_races + in.n_in_races + in.bf_l_r_adj;
        // Winnings are inside this total through otherSources; they must come out again before the
        // slabs are applied. Long-term gains are not in it.
        r.lg4 = roundToTen(in.lg2 + in.otherEmployers - in.lga2 + r.lg3 + otherSources - in.a80hhe);
    }

    // chapter VI-A and the 80C cap (80C with 80CCC)
    const Decimal cap = cap80C(ay);
    // 80CCC keeps its amount and the 80C part gives way: with a cap of 150000, 40000 of 80CCC and
    // 130000 of 80C, the latter becomes 110000.
    r.tot_rebate = in.tot_rebate + in.a80ccc > cap ? cap - in.a80ccc : in.tot_rebate;
    // f[4] is left out on purpose: it joins the long-term gains below and is taxed at their rate,
    // outside the slabs.
    const Decimal gross = in.f[0] + (in.f[1] + in.bal_n_hous) + (in.f[2] + in.bal_n_busi + in.cf_cy_busi) + in.f[3] +
                          in.f[5] + in.club_in_2d + in.pexpenses;
    // Deductions can bring the income down to zero but not below. If gross is already negative the
    // deduction is zero and the negative figure stays, which the slabs treat as no tax.
    r.t_ded_us80 = Decimal::max(Decimal(), Decimal::min(in.chapterVIA + r.tot_rebate, gross));
    r.inc_nr_rat = roundToTen(gross - r.t_ded_us80);

    // Both taxes. Each figure is kept to the rupee as it is made, and every total is
    // the sum of its kept parts, so that the parts printed anywhere add up.
    const auto rupee = [](Decimal d) { return d.rounded(0); };
    r.tax_nr_rt = rupee(slabTax(ay, Regime::Old, in.person, r.inc_nr_rat));
    const Decimal ltcg = in.f[4] + in.sp_ltcapg;
    r.inc_sp_rat = ltcg + winnings;
    const SpecialTax sp = specialRateTax(ay, ltcg, winnings);
    r.tax_lcapg = rupee(sp.ltcg);
    // The two parts are rounded separately: 100.40 and 200.40 give 100 + 200 = 300, where rounding
    // their sum would give 301 and the printed parts would not add up.
    r.tax_sp_rt = r.tax_lcapg + rupee(sp.total - sp.ltcg);
    // long-term gains bear their own rate in the new regime too, outside the slabs
    const Decimal newLtcg = Decimal::max(ltcg, Decimal());
    Decimal newSlabPart;
    if (both) {
        // Winnings come out because they are taxed at their own rate in tax_sp_rt; left in, they
        // would be taxed twice.
        newSlabPart = rupee(slabTax(ay, Regime::New, in.person, r.lg4 - winnings));
        r.sg1 = newSlabPart + r.tax_sp_rt;
    }

    // the chosen regime, the rebate and the surcharge
    Decimal tested;
    // Set in the branch of the chosen regime. Both versions hold the special-rate income and its
    // tax fixed and let the normal income absorb the change, never below zero.
    std::function<Decimal(Decimal)> taxOn;
    if (regime == Regime::Old) {
        r.tot_in_tax = r.tax_sp_rt + r.tax_nr_rt;
        tested = r.inc_sp_rat + r.inc_nr_rat;
        // The limit is tested on the whole income, but the amount handed over is the slab tax
        // alone, so the rebate does not reach the tax on gains and winnings.
        r.rebate_88 = rupee(rebate87A(ay, Regime::Old, tested, r.tax_nr_rt));
        taxOn = [&](Decimal x) {
            return slabTax(ay, Regime::Old, in.person, Decimal::max(Decimal(), x - r.inc_sp_rat)) + r.tax_sp_rt;
        };
    } else {
        r.tot_in_tax = r.sg1;
        // the 87A test and the surcharge band take the whole income, gains included
        tested = r.lg4 + newLtcg;
        r.rebate_88 = rupee(rebate87A(ay, Regime::New, tested, newSlabPart));
        const Decimal specialTax = r.tax_sp_rt;
        taxOn = [&, specialTax, newLtcg](Decimal x) {
            return slabTax(ay, Regime::New, in.person, Decimal::max(Decimal(), x - winnings - newLtcg)) + specialTax;
        };
    }
    r.rebate_88 = Decimal::min(r.rebate_88, r.tot_in_tax);
    r.tax_a_88_b = r.tot_in_tax - (r.rebate_88 + r.rebate_88b + r.bf3);
    // Must follow the rebate, since the surcharge is charged on the tax left after it, and must
    // come before the cess, which is charged on both.
    r.surcharge = rupee(surcharge(ay, regime, tested, r.tax_a_88_b, taxOn));

    // cess, relief and the balance
    const Decimal base = Decimal::max(Decimal(), r.tot_in_tax + r.surcharge - (r.rebate_88 + r.rebate_88b + r.bf3));
    r.bf2 = rupee(base * cessRate(ay));
    r.tot8 = base + r.bf2;
    // Relief is held to the tax with cess, so tot10 cannot become negative; taxes already paid can
    // still make tot14 negative.
    r.r_89_90_91 = Decimal::min(r.tot8, rupee(in.r_89 + in.r_90 + in.r_91));
    r.tot10 = r.tot8 - r.r_89_90_91;
    r.tot14 = r.tot10 + (r.int_234a + r.int_234b + r.int_234c) - (in.tds + in.tot_ad_tax);
    Decimal paid;
    for (const Decimal& s : in.slf_amt) paid += s;
    const Decimal balance = r.tot14 - paid;
    // At most one of the two is above zero, and both are kept positive: tot14 of 5000 with 6000
    // paid gives tot17 = 0 and tot18 = 1000.
    r.tot17 = balance > Decimal() ? balance : Decimal();
    r.tot18 = balance < Decimal() ? -balance : Decimal();
    return r;
}

}  // namespace tav::taxengine
