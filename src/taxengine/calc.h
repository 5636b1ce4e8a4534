#pragma once
// The income-tax calculators of an employee: pure functions over amounts and an
// assessment year. Every rule that changes with the year lives in one table keyed
// by the year (in calc.cpp); a year missing from a table is refused with NoTaxRules,
// never given another year's value.
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "schema/calendar.h"

namespace tav::taxengine {

// An assessment year by its first year: 2026 for "2026-27".
using Ay = calendar::Ay;

// "2026-27" -> 2026; nothing for a label that is not of that shape.
inline std::optional<Ay> ayOf(std::string_view label) { return calendar::parse(label); }
inline std::string ayLabel(Ay ay) { return calendar::labelOf(ay); }   // 2026 -> "2026-27"

// The rule tables hold every year of the calendar.
bool hasTaxRules(Ay ay);
bool hasTaxRules(std::string_view label);
// "No tax rules for assessment year 2027-28"
std::string noTaxRulesMessage(std::string_view label);

class NoTaxRules : public std::runtime_error {
public:
    explicit NoTaxRules(Ay ay);
};

enum class Regime { Old, New };

// The years with both regimes (the new one of section 115BAC).
bool hasNewRegime(Ay ay);

struct Person {
    bool female = false;
    dbf::Date dob;   // empty: under 60
};

// True when the person is `age` or older during the financial year of the AY: born on
// or before 1 April of (the year in which the financial year ends - age). An empty
// date of birth is never old.
bool attainsAge(const dbf::Date& dob, Ay ay, int age);

// The calculators' own age tests by their usual names: 65, 60 and 80 years.
inline bool seniorty(const dbf::Date& dob, Ay ay) { return attainsAge(dob, ay, 65); }
inline bool ssenior(const dbf::Date& dob, Ay ay) { return attainsAge(dob, ay, 60); }
inline bool susenior(const dbf::Date& dob, Ay ay) { return attainsAge(dob, ay, 80); }

// Nearest ten rupees, five going up (away from zero).
Decimal roundToTen(Decimal amount);

// Slab tax of an income at normal rates; never below 0. The old regime goes by the
// person's age (and, in the earliest years, sex); the new regime by the year alone.
Decimal slabTax(Ay ay, Regime regime, const Person& person, Decimal income);
// The old-regime (`tcalc`) and new-regime (`ntcalc`) slab tax.
inline Decimal tcalc(Ay ay, const Person& person, Decimal income) { return slabTax(ay, Regime::Old, person, income); }
inline Decimal ntcalc(Ay ay, Decimal income) { return slabTax(ay, Regime::New, {}, income); }

// Rebate u/s 87A: tested on the total income (special-rate income included), set
// only against the slab tax, with the marginal relief of the years that have one
// (the tax on an income just above the limit is at most the income above it).
Decimal rebate87A(Ay ay, Regime regime, Decimal totalIncome, Decimal slabTaxAmount);

// Tax of the special-rate income: winnings at 30 % (no exemption, no rebate) and
// long-term capital gains at the year's rate.
struct SpecialTax {
    Decimal total;
    Decimal ltcg;   // the part on the long-term capital gains
};
SpecialTax specialRateTax(Ay ay, Decimal ltcg, Decimal winnings);

// Surcharge after marginal relief: the smaller of the band's rate on the tax and
// tax at the threshold x (1 + rate of the band below) + (income - threshold) - tax.
// `taxOn(x)` gives the tax (before surcharge) on a total income of x.
Decimal surcharge(Ay ay, Regime regime, Decimal totalIncome, Decimal taxAfterRebate,
                  const std::function<Decimal(Decimal)>& taxOn);

Decimal cessRate(Ay ay);   // 0.03 or 0.04

// Caps and deductions by year.
Decimal cap80C(Ay ay);     // 80C with 80CCC (and 80CCD(1) in the roll-up)
// The most of a house property loss set off against the other heads in a year
// (s.71(3A), old regime): none before AY 2018-19.
std::optional<Decimal> houseLossSetOffCap(Ay ay);
// The deduction u/s 57(iia) from a family pension: one third of it to the nearest
// rupee, at most the cap of the year and the regime (the old regime's cap in a year
// without the new one).
Decimal familyPensionDeduction(Ay ay, Regime regime, Decimal pension);
struct StandardDeduction {
    Decimal oldRegime;
    Decimal newRegime;
};
StandardDeduction standardDeduction(Ay ay, Decimal taxableSalary);
// Taxable part of a month's transport allowance.
Decimal transportTaxable(Ay ay, bool differentlyAbled, Decimal received);
// 80CCD(2): the employer's pension contribution allowed, or nothing in the years
// where the stored amount belongs to another section and is left as it is.
// `centralGovernment` is the deductor category 1.
std::optional<Decimal> deduction80CCD2(Ay ay, Regime regime, bool centralGovernment, Decimal basicPlusDa,
                                       Decimal contribution, Decimal stored);

// ---- the whole computation of one employee's year ----

struct TaxInput {
    Ay ay = 0;
    Regime regime = Regime::Old;
    Person person;
    // heads after set-off and the losses left
    std::array<Decimal, 6> f{};
    Decimal bal_n_hous, bal_n_busi;
    Decimal cf_cy_busi, club_in_2d, pexpenses, sp_ltcapg;
    // other sources
    Decimal in_winning, p_in_other, n_in_other, p_in_races, n_in_races, bf_l_r_adj;
    // new regime
    Decimal lg2, lga2;
    Decimal letOutIncome;     // sum over the let-out properties (may be negative)
    Decimal otherEmployers;   // taxable salary of other and previous employers
    Decimal a80hhe;           // 80CCD(2)
    // deductions
    Decimal chapterVIA;       // the eighteen amounts of the chapter VI-A row
    Decimal a80ccc;
    Decimal tot_rebate;
    // relief, credits, payments
    Decimal r_89, r_90, r_91;
    Decimal tds, tot_ad_tax;
    std::array<Decimal, 4> slf_amt{};
};

struct TaxResult {
    bool newRegimeFigures = false;   // lg3, lg4, sg1 computed (the years with both regimes)
    Decimal lg3, lg4, sg1;
    Decimal tot_rebate, t_ded_us80;
    Decimal inc_nr_rat, tax_nr_rt, inc_sp_rat, tax_sp_rt, tax_lcapg;
    Decimal tot_in_tax, rebate_88, rebate_88b, bf3, tax_a_88_b, surcharge;
    Decimal int_234a, int_234b, int_234c, t_int_234;
    Decimal bf2, tot8, r_89_90_91, tot10, tot14, tot17, tot18;
};

// Throws NoTaxRules for a year outside the tables.
TaxResult computeTax(const TaxInput& in);

}  // namespace tav::taxengine
