// The pure calculators: slab tax by regime and age, 87A with its relief, surcharge
// with marginal relief, cess, special rates, relief, rounding and the year tables.
#include <gtest/gtest.h>

#include "taxengine/calc.h"

using tav::Decimal;
using tav::dbf::Date;
using namespace tav::taxengine;

namespace {

// The text must be a well-formed number, because the parse result is dereferenced unchecked.
// Amounts stay text so that paise such as 90000.10 reach Decimal without passing through a binary
// double.
Decimal dec(const char* s) { return *Decimal::parse(s); }

// The second half of a label must be the last two digits of the next year, so 2026-28 gives no
// year while 2099-00 wraps to 2099. The rule tables run from 2010-11 to 2026-27, and both edges
// are tried from each side, since falling back on a neighbouring year would return a plausible but
// wrong tax.
TEST(TaxYears, LabelsAndRefusalOutsideTheTables) {
    EXPECT_EQ(ayOf("2026-27"), 2026);
    EXPECT_EQ(ayOf("2026-28"), std::nullopt);
    EXPECT_EQ(ayOf("2099-00"), 2099);
    EXPECT_EQ(ayLabel(2009), "2009-10");
    EXPECT_TRUE(hasTaxRules("2010-11"));
    EXPECT_TRUE(hasTaxRules("2026-27"));
    EXPECT_FALSE(hasTaxRules("2027-28"));
    EXPECT_FALSE(hasTaxRules("2009-10"));
    // EXPECT_THROW would not look at the message, and ctax hands this same text to its caller, so
    // the exception is caught by hand. FAIL covers the case where nothing is thrown.
    try {
        slabTax(2027, Regime::Old, {}, 500000);
        FAIL();
    } catch (const NoTaxRules& e) {
        EXPECT_STREQ(e.what(), "No tax rules for assessment year 2027-28");
    }
    EXPECT_THROW(slabTax(2009, Regime::Old, {}, 500000), NoTaxRules);
    EXPECT_THROW(cessRate(2027), NoTaxRules);
    EXPECT_THROW(cap80C(2027), NoTaxRules);
    EXPECT_THROW(standardDeduction(2027, 1), NoTaxRules);
    EXPECT_THROW(transportTaxable(2027, false, 1), NoTaxRules);
    // ntcalc refuses 2020 although the old regime's slabs accept it: the new regime covers a
    // shorter run of years than hasTaxRules reports.
    EXPECT_THROW(ntcalc(2020, 500000), NoTaxRules);
    EXPECT_EQ(ntcalc(2026, 1300000), Decimal(75000));
    EXPECT_EQ(tcalc(2026, {}, 500000), Decimal(12500));
    TaxInput in;
    // Nothing but the year is set, so the refusal has to come from the year and not from the
    // amounts.
    in.ay = 2027;
    EXPECT_THROW(computeTax(in), NoTaxRules);
}

// An age counts as attained when the birth date is no later than 1 April of the assessment year
// less the age: 2026 - 60 = 1966, so 1 April 1966 qualifies and 2 April does not.
TEST(TaxYears, AgeIsAttainedByThoseBornOnOrBeforeTheFirstOfApril) {
    EXPECT_TRUE(attainsAge(Date(1966, 4, 1), 2026, 60));
    EXPECT_FALSE(attainsAge(Date(1966, 4, 2), 2026, 60));
    EXPECT_TRUE(attainsAge(Date(1946, 4, 1), 2026, 80));
    EXPECT_FALSE(attainsAge(Date(1946, 4, 2), 2026, 80));
    EXPECT_FALSE(attainsAge(Date(), 2026, 60));   // no date of birth: under 60
    // The limit here is 65 (2010 - 65 = 1945), where ssenior asks for 60 in 2020 and susenior for
    // 80. A blank date again counts as not attained.
    EXPECT_TRUE(seniorty(Date(1945, 4, 1), 2010));
    EXPECT_FALSE(seniorty(Date(1945, 4, 2), 2010));
    EXPECT_TRUE(ssenior(Date(1960, 4, 1), 2020));
    EXPECT_FALSE(susenior(Date(1940, 4, 2), 2020));
    EXPECT_FALSE(susenior(Date(), 2020));
}

TEST(TaxRounding, NearestTenFiveGoingUp) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"500004", "500000"}, {"500005", "500010"}, {"1200015", "1200020"}, {"1200014.99", "1200010"},
        {"-15", "-20"}, {"-14", "-10"}, {"0", "0"}};
    for (const auto& c : cases) EXPECT_EQ(roundToTen(dec(c.in)), dec(c.out)) << c.in;
}

// Sex and birth date are given for every row because the year decides whether they matter. Income
// and tax stay text to keep the paise exact.
struct SlabCase {
    Ay ay;
    Regime regime;
    bool female;
    Date dob;
    const char* income;
    const char* tax;
};

// slabTax does no rounding of its own: in 2024-25 under the new regime the tax on 1200000.50 is
// 90000 plus 20 % of 0.50, which is 90000.10. An income below zero yields zero tax in either
// regime.
TEST(SlabTax, ByYearRegimeSexAndAge) {
    // Born in 1990, this person is at most 36 in the years tried, so no age row can apply.
    const Date under60(1990, 5, 5);
    // Neighbouring rows isolate one fact. In 2012-13 an income of 200000 costs a woman 10 % above
    // 190000, so 1000, and a man 10 % above 180000, so 2000. Age goes before sex: a woman of 65
    // with 300000 pays 10 % above 250000, so 5000. In 2011-12 the senior row starts only at 65, so
    // a woman of 62 still takes the women's row.
    const SlabCase cases[] = {
        {2026, Regime::New, false, under60, "1300000", "75000"},
        {2024, Regime::New, false, under60, "1200000.50", "90000.10"},
        {2022, Regime::New, false, under60, "500010", "12501"},
        {2026, Regime::Old, false, under60, "500000", "12500"},
        {2026, Regime::Old, false, under60, "1000000", "112500"},
        // born on 1 April sixty years back is a senior citizen, on 2 April not
        {2026, Regime::Old, false, Date(1966, 4, 1), "300000", "0"},
        {2026, Regime::Old, false, Date(1966, 4, 2), "300000", "2500"},
        {2026, Regime::Old, false, Date(1946, 4, 1), "500000", "0"},
        {2026, Regime::Old, false, Date(1946, 4, 2), "500000", "10000"},
        {2026, Regime::Old, false, Date(1946, 4, 1), "1000000", "100000"},
        {2026, Regime::Old, false, Date(), "500000", "12500"},
        {2020, Regime::Old, false, Date(1960, 4, 1), "300000", "0"},
        {2020, Regime::Old, false, Date(1960, 4, 2), "300000", "2500"},
        {2020, Regime::Old, false, Date(1940, 4, 1), "500000", "0"},
        {2015, Regime::Old, false, under60, "500000", "25000"},
        {2015, Regime::Old, false, under60, "500010", "25002"},
        {2013, Regime::Old, true, under60, "250000", "5000"},      // women taxed like men
        {2012, Regime::Old, true, under60, "200000", "1000"},      // women's row
        {2012, Regime::Old, false, under60, "200000", "2000"},
        {2012, Regime::Old, true, Date(1946, 6, 1), "300000", "5000"},   // a woman of 65: the 60-79 row
        {2012, Regime::Old, false, Date(1930, 6, 1), "600000", "20000"},
        {2011, Regime::Old, true, Date(1949, 6, 1), "200000", "1000"},   // a woman of 62: the women's row
        {2011, Regime::Old, false, Date(1945, 6, 1), "900000", "116000"},
        {2010, Regime::Old, true, under60, "300000", "11000"},
        {2010, Regime::Old, true, under60, "500000", "51000"},
        {2010, Regime::Old, false, under60, "500000", "54000"},
        {2010, Regime::Old, false, Date(1944, 4, 1), "300000", "6000"},
        {2026, Regime::Old, false, under60, "-50000", "0"},
        {2026, Regime::New, false, under60, "-50000", "0"},
    };
    for (const auto& c : cases) {
        Person p{c.female, c.dob};
        // One row traced: in 2011-12 a man of 65 has 240000 free, so 900000 costs 10 % of 260000,
        // 20 % of 300000 and 30 % of 100000, that is 26000 + 60000 + 30000 = 116000.
        EXPECT_EQ(slabTax(c.ay, c.regime, p, dec(c.income)), dec(c.tax))
            << ayLabel(c.ay) << " " << c.income << " born " << c.dob.dmy();
    }
}

// Up to the income limit the rebate is the smaller of the tax and the year's maximum: 350000 in
// 2018-19 with 5000 of tax gets 2500. Past the limit the old regime drops straight to zero, and so
// does the new regime in 2022-23. From 2024-25 the new regime instead keeps the tax from exceeding
// the income above the limit.
TEST(Rebate87A, LimitsAmountsAndMarginalRelief) {
    struct Case { Ay ay; Regime regime; const char* income; const char* tax; const char* rebate; } cases[] = {
        {2026, Regime::Old, "500000", "12500", "12500"},
        {2026, Regime::Old, "500010", "12502", "0"},
        {2026, Regime::Old, "500000", "0", "0"},          // cut to the tax
        {2018, Regime::Old, "350000", "5000", "2500"},
        {2014, Regime::Old, "210000", "1000", "1000"},
        {2017, Regime::Old, "500000", "12500", "5000"},
        {2013, Regime::Old, "300000", "10000", "0"},
        {2022, Regime::New, "500000", "12500", "12500"},
        {2022, Regime::New, "500010", "12501", "0"},
        {2024, Regime::New, "700000", "25000", "25000"},
        {2024, Regime::New, "700010", "25001", "24991"},
        {2024, Regime::New, "727770", "27777", "7"},
        {2024, Regime::New, "727780", "27778", "0"},
        {2025, Regime::New, "700000", "20000", "20000"},
        {2025, Regime::New, "722220", "22222", "2"},
        {2025, Regime::New, "722230", "22223", "0"},
        {2026, Regime::New, "1200000", "60000", "60000"},
        {2026, Regime::New, "1270580", "70587", "7"},
        {2026, Regime::New, "1270590", "70588.50", "0"},
    };
    // Marginal relief is the tax less the excess income, floored at zero. With the limit at
    // 700000, an income of 727770 leaves 27777 - 27770 = 7; ten rupees more gives 27778 - 27780,
    // below zero, so the rebate is 0. The rows of 2025-26 and 2026-27 straddle the same kind of
    // crossing point.
    for (const auto& c : cases)
        EXPECT_EQ(rebate87A(c.ay, c.regime, dec(c.income), dec(c.tax)), dec(c.rebate))
            << ayLabel(c.ay) << " " << c.income;
}

// The second argument is the long-term gain and the third the winnings; both are plain amounts, so
// a swap would compile. Winnings bear 30 % in both years tried, while gains go from 20 % in
// 2024-25 to 12.5 % in 2025-26. The last line adds 12500 and 30 % of 10, which is 12503.
TEST(SpecialRates, WinningsAndLongTermGains) {
    EXPECT_EQ(specialRateTax(2026, 0, 100000).total, Decimal(30000));
    EXPECT_EQ(specialRateTax(2012, 0, 100000).total, Decimal(30000));
    EXPECT_EQ(specialRateTax(2024, 100000, 0).ltcg, Decimal(20000));
    EXPECT_EQ(specialRateTax(2025, 100000, 0).ltcg, Decimal(12500));
    EXPECT_EQ(specialRateTax(2025, 100000, 10).total, Decimal(12503));
}

TEST(YearTables, CessCapsDeductionsTransport) {
    // Each pair sits on the two sides of a change, so a table row shifted by one year shows up.
    EXPECT_EQ(cessRate(2018), dec("0.03"));
    EXPECT_EQ(cessRate(2019), dec("0.04"));
    EXPECT_EQ(cap80C(2014), Decimal(100000));
    EXPECT_EQ(cap80C(2015), Decimal(150000));

    // The deduction is the smaller of the salary t and the year's cap for the regime, so a salary
    // of 30000 in 2019-20 gives 30000. A zero means the regime has no standard deduction that
    // year: neither has one in 2018-19, and the new regime still has none in 2023-24.
    struct Sd { Ay ay; int t; int oldR; int newR; } sd[] = {
        {2025, 60000, 50000, 60000}, {2026, 90000, 50000, 75000}, {2024, 90000, 50000, 50000},
        {2019, 30000, 30000, 0}, {2018, 90000, 0, 0}, {2023, 90000, 50000, 0}, {2020, 40000, 40000, 0}};
    for (const auto& c : sd) {
        auto d = standardDeduction(c.ay, c.t);
        EXPECT_EQ(d.oldRegime, Decimal(c.oldR)) << c.ay;
        EXPECT_EQ(d.newRegime, Decimal(c.newR)) << c.ay;
    }

    // What exceeds the exemption is taxed: 2000 - 1600 = 400 in 2018-19 and 1000 - 800 = 200 in
    // 2015-16. By 2026-27 the general exemption is gone and the whole 3200 is taxed, but nothing
    // of a disabled employee's 3200.
    struct Tr { Ay ay; bool disabled; int received; int taxable; } tr[] = {
        {2026, false, 3200, 3200}, {2026, true, 3200, 0}, {2018, false, 2000, 400}, {2018, true, 2000, 0},
        {2015, false, 1000, 200}, {2016, true, 1000, 0}};
    for (const auto& c : tr)
        EXPECT_EQ(transportTaxable(c.ay, c.disabled, c.received), Decimal(c.taxable)) << c.ay;
}

TEST(YearTables, EmployerPensionContribution) {
    // On a salary of 1000000 the limit is 10 % (100000), or 14 % (140000) when central is set and,
    // from 2025-26, under the new regime; so 120000 is cut in some rows and whole in others. The
    // stored amount counts only when the contribution is zero. An empty out differs from 0:
    // 2013-14 answers zero, 2012-13 gives no answer.
    struct Case { Ay ay; Regime regime; bool central; int contribution; int stored; std::optional<int> out; } cases[] = {
        {2024, Regime::Old, false, 120000, 0, 100000},
        {2024, Regime::Old, true, 120000, 0, 120000},
        {2024, Regime::New, false, 120000, 0, 100000},
        {2025, Regime::New, false, 120000, 0, 120000},
        {2025, Regime::Old, false, 120000, 0, 100000},
        {2025, Regime::Old, false, 0, 50000, 50000},   // nothing paid: the stored amount, capped
        {2025, Regime::Old, false, 0, 150000, 100000},
        {2013, Regime::Old, false, 120000, 5000, 0},
        {2012, Regime::Old, false, 120000, 5000, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = deduction80CCD2(c.ay, c.regime, c.central, 1000000, c.contribution, c.stored);
        if (c.out) {
            // This must stop the test on an empty result, since the next line dereferences it.
            ASSERT_TRUE(got) << c.ay;
            EXPECT_EQ(*got, Decimal(*c.out)) << c.ay;
        } else {
            EXPECT_FALSE(got) << c.ay;
        }
    }
    // 14 % of 100003 rounds half away from zero
    EXPECT_EQ(*deduction80CCD2(2026, Regime::New, false, 100003, 100000, 0), Decimal(14000));
}

// ---- the whole computation ----

TaxInput salaryOnly(Ay ay, Regime regime, const char* income) {
    TaxInput in;
    in.ay = ay;
    in.regime = regime;
    in.person.dob = Date(1990, 5, 5);
    // The old regime starts from f[0] and the new one from lg2, so the salary goes into both and a
    // test can switch regimes. lg2 is the figure before the new regime's standard deduction, which
    // is left at zero here.
    in.f[0] = dec(income);
    in.lg2 = dec(income);
    return in;
}

// The figures stand in the order they are derived: tax, less rebate, plus surcharge, plus cess on
// the result, gives tot8. For 1270580 in 2026-27 that is 70587 - 7 + 0 + 2823 = 73403.
struct Expect {
    const char* taxBefore;
    const char* rebate;
    const char* surcharge;
    const char* cess;
    const char* tot8;
};

// bf2 holds the cess. The last comparison ties the after-rebate tax to the two figures it comes
// from, so that it cannot drift from them.
void check(const TaxResult& r, const Expect& e, const std::string& what) {
    EXPECT_EQ(r.tot_in_tax, dec(e.taxBefore)) << what;
    EXPECT_EQ(r.rebate_88, dec(e.rebate)) << what;
    EXPECT_EQ(r.surcharge, dec(e.surcharge)) << what;
    EXPECT_EQ(r.bf2, dec(e.cess)) << what;
    EXPECT_EQ(r.tot8, dec(e.tot8)) << what;
    EXPECT_EQ(r.tax_a_88_b, r.tot_in_tax - r.rebate_88) << what;
}

// Tax and surcharge together may not exceed the tax and surcharge at the threshold plus the income
// above it. For 20100000 in 2026-27: at two crore 5580000 + 837000 = 6417000, plus 100000 is
// 6517000, less the tax of 5610000 leaves 907000. The threshold figure must carry the lower band's
// surcharge, or the relief would be far too large.
TEST(ComputeTax, SalaryAcrossRegimesYearsAndBands) {
    struct Case { Ay ay; Regime regime; const char* income; Expect e; } cases[] = {
        {2026, Regime::Old, "500000", {"12500", "12500", "0", "0", "0"}},
        {2026, Regime::Old, "500010", {"12502", "0", "0", "500", "13002"}},
        {2026, Regime::Old, "500004", {"12500", "12500", "0", "0", "0"}},   // income rounded down
        {2022, Regime::New, "500000", {"12500", "12500", "0", "0", "0"}},
        {2024, Regime::New, "727770", {"27777", "7", "0", "1111", "28881"}},
        {2026, Regime::New, "1200000", {"60000", "60000", "0", "0", "0"}},
        // the total income is rounded to ten first: 1200015 is taxed as 1200020
        {2026, Regime::New, "1200015", {"60003", "59983", "0", "1", "21"}},
        {2026, Regime::New, "1270580", {"70587", "7", "0", "2823", "73403"}},
        // surcharge: ten rupees above the threshold costs seven
        {2026, Regime::Old, "5000000", {"1312500", "0", "0", "52500", "1365000"}},
        {2026, Regime::Old, "5000010", {"1312503", "0", "7", "52500", "1365010"}},
        // the relieved amount is never more than the full surcharge
        {2025, Regime::New, "5177760", {"1243328", "0", "124333", "54706", "1422367"}},
        {2026, Regime::New, "5100000", {"1110000", "0", "70000", "47200", "1227200"}},
        {2026, Regime::New, "20100000", {"5610000", "0", "907000", "260680", "6777680"}},
        {2024, Regime::New, "60000000", {"17700000", "0", "4425000", "885000", "23010000"}},
        {2021, Regime::New, "60000000", {"17737500", "0", "6562875", "972015", "25272390"}},
        // one crore in 2015-16 has the same marginal relief as later years
        {2015, Regime::Old, "10000010", {"2825003", "0", "7", "84750", "2909760"}},
        {2018, Regime::Old, "20000000", {"5812500", "0", "871875", "200531", "6884906"}},
        {2013, Regime::Old, "20000000", {"5830000", "0", "0", "174900", "6004900"}},
        {2018, Regime::Old, "350000", {"5000", "2500", "0", "75", "2575"}},
        {2018, Regime::Old, "350010", {"5001", "0", "0", "150", "5151"}},
        // each figure to the rupee on its own: the parts add up to the total, where
        // rounding only the total would give 1568747
        {2026, Regime::Old, "5195940", {"1371282", "0", "137128", "60336", "1568746"}},
        {2014, Regime::Old, "210000", {"1000", "1000", "0", "0", "0"}},
        {2019, Regime::Old, "600000", {"32500", "0", "0", "1300", "33800"}},
    };
    // The top rate depends on the year: 60000000 under the new regime bears 37 % in 2021-22
    // (17737500 gives 6562875) but 25 % in 2024-25 (17700000 gives 4425000). In the 1200015 row
    // the tax of 60003 less 20 of excess income makes the rebate 59983, and the 20 left bears 0.80
    // of cess, rounded to 1.
    for (const auto& c : cases) {
        TaxInput in = salaryOnly(c.ay, c.regime, c.income);
        check(computeTax(in), c.e, ayLabel(c.ay) + " " + c.income);
    }
}

TEST(ComputeTax, SurchargeOnTheWholeTaxWithSpecialRateIncome) {
    // normal income 200000 below fifty lakh with 300000 of long-term gains
    TaxInput in = salaryOnly(2024, Regime::Old, "4800000");
    in.f[4] = 300000;
    TaxResult r = computeTax(in);
    EXPECT_EQ(r.inc_sp_rat, Decimal(300000));
    EXPECT_EQ(r.tax_lcapg, Decimal(60000));
    EXPECT_EQ(r.tot_in_tax, Decimal(1312500));
    // The threshold case keeps the gains whole and cuts the normal income to 4700000: 1222500 +
    // 60000 = 1282500, plus the 100000 over fifty lakh, less 1312500, leaves 70000. Cutting the
    // gains instead would give 80000.
    EXPECT_EQ(r.surcharge, Decimal(70000));

    // 80 and over, ten rupees above five crore
    in = salaryOnly(2026, Regime::Old, "50000010");
    in.person.dob = Date(1940, 1, 1);
    // At five crore the tax is 14800000 and its 25 % surcharge 3700000; adding ten rupees and
    // taking off the tax of 14800003 gives 3700007. The threshold tax has to use the same age row
    // as the tax itself.
    EXPECT_EQ(computeTax(in).surcharge, Decimal(3700007));
}

// Winnings enter the new regime's total lg4 but are taxed apart from the slabs, where the rebate
// cannot reach them: 70000 - 40000 leaves 30000, and 4 % cess makes 31200.
TEST(ComputeTax, WinningsBearThirtyPercentWithoutRebateOrExemption) {
    TaxInput in = salaryOnly(2026, Regime::New, "1000000");
    in.in_winning = 100000;
    TaxResult r = computeTax(in);
    EXPECT_EQ(r.lg4, Decimal(1100000));
    EXPECT_EQ(r.sg1, Decimal(70000));         // 40000 on the salary + 30000 on the winnings
    EXPECT_EQ(r.rebate_88, Decimal(40000));   // against the slab tax only
    EXPECT_EQ(r.tot8, Decimal(31200));

    // old regime of an older year: the winnings count toward the 87A limit
    in = salaryOnly(2020, Regime::Old, "400000");
    in.in_winning = 100000;
    r = computeTax(in);
    EXPECT_EQ(r.inc_sp_rat, Decimal(100000));
    EXPECT_EQ(r.tax_sp_rt, Decimal(30000));
    EXPECT_EQ(r.tot_in_tax, Decimal(37500));
    EXPECT_EQ(r.rebate_88, Decimal(7500));
    EXPECT_EQ(r.tot8, Decimal(31200));
    // Salary and winnings now make 500010, ten over the limit, and without marginal relief in the
    // old regime the whole rebate goes.
    in.f[0] = 400010;
    EXPECT_EQ(computeTax(in).rebate_88, Decimal());
    EXPECT_FALSE(r.newRegimeFigures);
}

// Unlike winnings, the gains stay out of lg4 yet still count toward the rebate limit. The tax on
// them is paid in full: 25000 plus 1000 of cess is 26000.
TEST(ComputeTax, LongTermGainsAreTaxedInTheNewRegimeAndCountForTheRebate) {
    TaxInput in = salaryOnly(2026, Regime::New, "1000000");
    in.f[4] = 200000;
    TaxResult r = computeTax(in);
    EXPECT_EQ(r.lg4, Decimal(1000000));
    EXPECT_EQ(r.tax_lcapg, Decimal(25000));
    EXPECT_EQ(r.sg1, Decimal(65000));         // 40000 by the slabs + 12.5 % of the gains
    EXPECT_EQ(r.rebate_88, Decimal(40000));   // whole income 1200000: the slab tax goes
    EXPECT_EQ(r.tot8, Decimal(26000));
    // ten rupees over the limit with the gains, though the slab income alone is under
    // it: the marginal relief leaves ten rupees of the slab tax
    in.f[4] = 200010;
    r = computeTax(in);
    EXPECT_EQ(r.rebate_88, Decimal(39990));
    // 12.5 % of 200010 is 25001.25, which is kept to the rupee.
    EXPECT_EQ(r.tax_lcapg, Decimal(25001));
    // 2024-25: 20 %, and the old regime's figures are the same gains' as before
    in = salaryOnly(2024, Regime::New, "900000");
    in.f[4] = 100000;
    r = computeTax(in);
    EXPECT_EQ(r.tax_lcapg, Decimal(20000));
    EXPECT_EQ(r.sg1, Decimal(45000 + 20000));
    // With the gains the income is 300000 over the limit of 700000, far more than the 45000 of
    // slab tax, so the relief comes to nothing.
    EXPECT_EQ(r.rebate_88, Decimal());
    EXPECT_EQ(r.tot8, Decimal(67600));
}

TEST(ComputeTax, DeductionsCapsAndNewRegimeIncome) {
    TaxInput in = salaryOnly(2012, Regime::Old, "900000");
    in.a80ccc = 120000;
    in.chapterVIA = 120000;
    in.tot_rebate = 60000;
    TaxResult r = computeTax(in);
    // tot_rebate is cut to what a80ccc leaves of the year's 80C cap and may fall below zero:
    // 100000 - 120000 = -20000. The minus is needed because chapterVIA still holds the full
    // 120000, and the sum then comes back to 100000. In 2016-17 the cap is 150000, so 30000
    // remains.
    EXPECT_EQ(r.tot_rebate, Decimal(-20000));
    EXPECT_EQ(r.t_ded_us80, Decimal(100000));
    in.ay = 2016;
    EXPECT_EQ(computeTax(in).tot_rebate, Decimal(30000));

    in = salaryOnly(2026, Regime::Old, "300000");
    in.tot_rebate = 150000;
    in.a80ccc = 20000;
    in.chapterVIA = 20000 + 400000;
    r = computeTax(in);
    EXPECT_EQ(r.tot_rebate, Decimal(130000));
    EXPECT_EQ(r.t_ded_us80, Decimal(300000));   // cut to the income
    EXPECT_EQ(r.inc_nr_rat, Decimal());
    // The capped result fed back as input must come out unchanged, since a rerun starts from
    // stored figures.
    in.tot_rebate = 130000;
    EXPECT_EQ(computeTax(in).tot_rebate, Decimal(130000));

    // losses left after set-off: nothing deducted, the income stored below nothing, no tax
    in = salaryOnly(2016, Regime::Old, "100000");
    in.bal_n_hous = -150005;
    in.chapterVIA = 10000;
    r = computeTax(in);
    EXPECT_EQ(r.t_ded_us80, Decimal());
    // 100000 - 150005 is -50005, and rounding to ten goes away from zero.
    EXPECT_EQ(r.inc_nr_rat, Decimal(-50010));
    EXPECT_EQ(r.tot8, Decimal());

    // let-out losses do not go below nothing; the new regime's standard deduction
    // is the one the year's table gives (none before 2024-25)
    in = salaryOnly(2024, Regime::New, "800000");
    in.lga2 = 50000;
    in.letOutIncome = -30000;
    in.a80hhe = 20000;
    in.otherEmployers = 100000;
    r = computeTax(in);
    EXPECT_EQ(r.lg3, Decimal());
    // 800000 - 50000 - 20000 + 100000 = 830000; letting the let-out loss through would give
    // 800000.
    EXPECT_EQ(r.lg4, Decimal(830000));
    in.ay = 2023;
    in.lga2 = standardDeduction(2023, 800000).newRegime;
    in.letOutIncome = 30000;
    r = computeTax(in);
    EXPECT_EQ(r.lg3, Decimal(30000));
    // With no standard deduction this is 800000 + 30000 - 20000 + 100000.
    EXPECT_EQ(r.lg4, Decimal(910000));
    // the new regime chosen: the old figures still stand beside it
    EXPECT_EQ(r.inc_nr_rat, Decimal(800000));
    EXPECT_EQ(r.tax_nr_rt, Decimal(72500));
    EXPECT_EQ(r.tot_in_tax, r.sg1);
}

TEST(ComputeTax, ReliefAndBalances) {
    TaxInput in = salaryOnly(2026, Regime::Old, "600000");   // tax 32500, cess 1300, tot8 33800
    in.r_89 = 50000;
    TaxResult r = computeTax(in);
    // Relief is cut to the tax itself, so an excess of it cannot turn into a refund.
    EXPECT_EQ(r.r_89_90_91, Decimal(33800));
    EXPECT_EQ(r.tot10, Decimal());

    in.r_89 = 800;
    in.tds = 10000;
    in.tot_ad_tax = 3000;
    in.slf_amt = {Decimal(1000), Decimal(), Decimal(), Decimal(1000)};
    r = computeTax(in);
    // 33800 - 800 = 33000; tds and advance tax take off 13000, and the two payments in slf_amt
    // another 2000. What is still due goes to tot17, what is overpaid to tot18.
    EXPECT_EQ(r.tot10, Decimal(33000));
    EXPECT_EQ(r.tot14, Decimal(20000));
    EXPECT_EQ(r.tot17, Decimal(18000));
    EXPECT_EQ(r.tot18, Decimal());

    in.tds = 28000;   // paid exactly the tax
    r = computeTax(in);
    EXPECT_EQ(r.tot17, Decimal());
    EXPECT_EQ(r.tot18, Decimal());
    in.tds = 38000;
    r = computeTax(in);
    // 38000 + 3000 + 2000 = 43000 has been paid against 33000.
    EXPECT_EQ(r.tot18, Decimal(10000));
}

}  // namespace
