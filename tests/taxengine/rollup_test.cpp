// The annual roll-up over fixture month rows: transport, house rent, standard
// deduction, 80CCD(2), provident fund, the 80C re-qualification and caps, the
// landlord question, months of service, and one recompute through the ledger.
#include "taxengine/engine_fixture.h"

#include "ledger/recompute.h"
#include "shell/globals.h"
#include "taxengine/recompute.h"
#include "taxengine/rollup.h"

using namespace tav;
using namespace tav::test;
using namespace tav::taxengine;
using tav::dbf::Date;

namespace {

// Twelve month rows of the year with the same figures (and `extra` in the months listed).
void months(EngineCompany& c, const std::string& code, const std::string& year, const dbf::Assignments& each,
            std::initializer_list<int> only = {}) {
    // An empty `only` means all twelve months. Rows are appended in month order, so on a fresh
    // table record n is month n (1 = April), and the tests below address month rows by record
    // number on that strength.
    dbf::Table m = c.employeeTable(code, "msalary");
    for (int eno = 1; eno <= 12; ++eno) {
        if (only.size() && std::find(only.begin(), only.end(), eno) == only.end()) continue;
        dbf::Assignments a = {{"code", code}, {"year", year}, {"eno", eno}};
        a.insert(a.end(), each.begin(), each.end());
        m.append(a);
    }
}

// The own row is the salary row with a blank name; rows of previous employers carry one. Only the
// first such row is read, whatever its year.
Decimal ownRow(EngineCompany& c, const std::string& code, const char* field) {
    dbf::Table s = c.employeeTable(code, "salary");
    for (uint32_t r : s.rows())
        if (s.record(r).text("name").empty()) return s.record(r).number(field);
    // The zero returned below could equal an expected zero, so a missing row is reported as a
    // failure of its own. ADD_FAILURE does not stop the test.
    ADD_FAILURE() << "no own row";
    return {};
}

// Matches on the code alone and takes the first live row, so it suits companies where an employee
// has a single year. A missing row yields a default Decimal without a failure, so an expected zero
// does not prove that the row exists.
Decimal assessee(EngineCompany& c, const std::string& code, const char* field) {
    dbf::Table a = c.table("assessee");
    for (uint32_t r : a.rows())
        if (a.record(r).text("code") == code) return a.record(r).number(field);
    return {};
}

// Reads record 1, so the row of the tested year has to be the first one in the table.
Decimal ded80(EngineCompany& c, const std::string& code, const char* field) {
    dbf::Table d = c.employeeTable(code, "ded_us80");
    return d.record(1).number(field);
}

// setmonth stores what it works out in the company's tables. The RollupResult carries only a few
// figures and flags, which is why the tests read most results back through the helpers above.
RollupResult rollUp(EngineCompany& c, const std::string& code, const std::string& year, int xcat = 9,
                    bool msalshow = false) {
    Run run = c.run(code, year);
    run.xcat = xcat;
    run.msalshow = msalshow;
    return setmonth(run);
}

// The exempt part is what was received less the taxable part: 2000 - 400 = 1600 a month for
// 2018-19 and 1000 - 200 = 800 for 2015-16. In 2026-27 nothing is exempt without a disability, and
// with one the whole 3200 is.
TEST(Rollup, TransportAllowanceByYearAndDisability) {
    struct Case { const char* year; int received; bool disabled; int taxable; } cases[] = {
        {"2026-27", 3200, false, 3200}, {"2026-27", 3200, true, 0}, {"2018-19", 2000, false, 400},
        {"2018-19", 2000, true, 0}, {"2015-16", 1000, false, 200}};
    for (const auto& k : cases) {
        EngineCompany c;
        c.addEmployee("E1", k.year, {{"bf4", k.disabled ? 2 : 1}});
        // The row has no salary, so its n_taxable has to equal the taxable part of this one
        // allowance.
        months(c, "E1", k.year, {{"a19", k.received}, {"allow_amt", k.received}}, {1});
        rollUp(c, "E1", k.year);
        dbf::Table m = c.employeeTable("E1", "msalary");
        EXPECT_EQ(m.record(1).number("a20"), Decimal(k.taxable)) << k.year << k.disabled;
        EXPECT_EQ(m.record(1).number("allow_exm"), Decimal(k.received - k.taxable)) << k.year;
        EXPECT_EQ(m.record(1).number("n_taxable"), Decimal(k.taxable)) << k.year;
    }
}

TEST(Rollup, HouseRentExemptionOnTheYearsFigures) {
    struct Case { int rentMonthly; int bf5; int exempt; int taxable; } cases[] = {
        {15000, 2, 120000, 120000},   // least of 240000, 180000 - 60000, 40 % of 600000
        {4000, 2, 0, 240000},         // rent paid below a tenth of the salary
        {15000, 1, 12000, 228000},    // worked out month by month: the months' own figures stand
    };
    for (const auto& k : cases) {
        EngineCompany c;
        c.addEmployee("E1", "2026-27", {{"bf5", k.bf5}});
        // The months' own a44 and a74 add up to 228000 and 12000, which differ from anything the
        // yearly calculation gives here, so the result shows which of the two ways was taken. a73
        // false selects the 40 % limit; with true it is half of the salary.
        months(c, "E1", "2026-27",
               {{"salary", 50000}, {"a42", 20000}, {"a43", k.rentMonthly}, {"a44", 19000}, {"a74", 1000},
                {"allow_amt", 20000}, {"a73", false}});
        rollUp(c, "E1", "2026-27");
        EXPECT_EQ(ownRow(c, "E1", "a74"), Decimal(k.exempt)) << k.rentMonthly << " " << k.bf5;
        EXPECT_EQ(ownRow(c, "E1", "a44"), Decimal(k.taxable)) << k.rentMonthly << " " << k.bf5;
        EXPECT_EQ(ownRow(c, "E1", "allow_tax"), Decimal(240000 - k.exempt));
        // The year's salary of 12 x 50000 plus the allowance left after the exemption, so 720000
        // in the first case.
        EXPECT_EQ(ownRow(c, "E1", "n_taxable"), Decimal(600000 + 240000 - k.exempt));
    }
    EXPECT_EQ(hraExemption(240000, 400000, 600000, true), Decimal(240000));
    EXPECT_EQ(hraExemption(400000, 400000, 600000, true), Decimal(300000));
}

// The retirement benefits' exempt parts are summed into the own row's tds10, and what
// remains of the year's tds12 (with perquisite tax) into its tds11.
TEST(Rollup, TheOwnRowSplitsTheYearsTdsTwelveIntoExemptAndTaxable) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27");
    months(c, "E1", "2026-27", {{"salary", 30000}, {"tds12", 2000}, {"perk_tax", 500}},
           {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The retirement figures sit in the last month only. April to March are still appended in
    // order, so the year has one row per month.
    months(c, "E1", "2026-27",
           {{"salary", 30000}, {"tds12", 42000}, {"perk_tax", 500}, {"grat_exm", 20000}, {"leav_exm", 10000},
            {"uncom_exm", 3000}, {"comu_exm", 2000}, {"vrs_exm", 5000}},
           {12});
    rollUp(c, "E1", "2026-27");
    EXPECT_EQ(ownRow(c, "E1", "salary"), Decimal(360000));
    EXPECT_EQ(ownRow(c, "E1", "tds12"), Decimal(70000));   // 11 x 2,500 and 42,500
    // 20000 + 10000 + 3000 + 2000 + 5000, all from March. The 70000 of tds12 less this sum leaves
    // the 30000 expected in tds11.
    EXPECT_EQ(ownRow(c, "E1", "tds10"), Decimal(40000));
    EXPECT_EQ(ownRow(c, "E1", "tds11"), Decimal(30000));
    EXPECT_EQ(ownRow(c, "E1", "vrs_exm"), Decimal(5000));
    EXPECT_EQ(ownRow(c, "E1", "allow_exm"), Decimal(5000));
}

// lga1 holds the old regime's deduction and lga2 the new one's, each limited to the salary: 12 x
// 5000 = 60000 stays under the new regime's 75000 but exceeds the old 50000. st_ded takes the
// column of the chosen regime, while t_salary is reduced by lga1 under either, hence 1200000 -
// 50000 = 1150000 in the third case.
TEST(Rollup, StandardDeductionByYearAndRegime) {
    struct Case { const char* year; int taxon; int monthly; int lga1, lga2, st, tsal; } cases[] = {
        {"2025-26", 2, 5000, 50000, 60000, 60000, 10000},
        {"2025-26", 1, 5000, 50000, 60000, 50000, 10000},
        {"2026-27", 2, 100000, 50000, 75000, 75000, 1150000},
        {"2019-20", 1, 2500, 30000, 0, 30000, 0},   // no new regime yet: nothing in its column
        {"2017-18", 1, 2500, 0, 0, 0, 30000},
    };
    for (const auto& k : cases) {
        EngineCompany c;
        c.addEmployee("E1", k.year, {{"taxon", k.taxon}});
        months(c, "E1", k.year, {{"salary", k.monthly}, {"tds12", k.monthly}});
        rollUp(c, "E1", k.year);
        EXPECT_EQ(assessee(c, "E1", "lga1"), Decimal(k.lga1)) << k.year;
        EXPECT_EQ(assessee(c, "E1", "lga2"), Decimal(k.lga2)) << k.year;
        EXPECT_EQ(assessee(c, "E1", "st_ded"), Decimal(k.st)) << k.year << k.taxon;
        EXPECT_EQ(assessee(c, "E1", "t_salary"), Decimal(k.tsal)) << k.year;
        // Without perquisites in the months lg1 and lg2 agree; perquisite tax would raise lg2
        // alone.
        EXPECT_EQ(assessee(c, "E1", "lg1"), Decimal(12 * k.monthly)) << k.year;
        EXPECT_EQ(assessee(c, "E1", "lg2"), Decimal(12 * k.monthly)) << k.year;
    }
}

// The employer pays 12 x 10000 = 120000 on a base of 1000000. A limit of 10 % allows 100000; the
// 14 % limit, for category 1 or under the new regime from 2025-26, lets the whole 120000 through.
// With no contribution in the months the typed amount stands.
TEST(Rollup, EmployerPensionContributionByYearRegimeAndCategory) {
    struct Case { const char* year; int taxon; int xcat; int contribution; int stored; int allowed; } cases[] = {
        {"2024-25", 1, 9, 10000, 0, 100000},
        {"2024-25", 1, 1, 10000, 0, 120000},
        {"2024-25", 2, 9, 10000, 0, 100000},
        {"2025-26", 2, 9, 10000, 0, 120000},
        {"2025-26", 1, 9, 10000, 0, 100000},
        {"2025-26", 1, 9, 0, 70000, 70000},   // typed in the chapter VI-A form
        {"2013-14", 1, 9, 10000, 5000, 0},
        {"2012-13", 1, 9, 10000, 5000, 5000},  // the 80CCF amount of those years stays
    };
    for (const auto& k : cases) {
        EngineCompany c;
        c.addEmployee("E1", k.year, {{"taxon", k.taxon}});
        // The chapter VI-A row has to be there before the run, because the allowed amount is
        // stored only in a row that already exists. The last part of this test shows the other
        // case.
        c.appendTo("E1", "ded_us80", {{"year", k.year}, {"a80hhe", k.stored}});
        // basic pay 960000 and dearness allowance 40000
        months(c, "E1", k.year, {{"salary", 80000}, {"allow1_tax", k.contribution}});
        // The dearness allowance is put in April alone, which is enough because the limit is taken
        // on the sum of the year.
        c.employeeTable("E1", "msalary").replace(1, "allow1_rcd", 40000);
        const RollupResult r = rollUp(c, "E1", k.year, k.xcat);
        EXPECT_EQ(ded80(c, "E1", "a80hhe"), Decimal(k.allowed)) << k.year << " cat " << k.xcat;
        EXPECT_EQ(r.va80hhe, Decimal(k.allowed)) << k.year;
    }
    // a year without its chapter VI-A row gets one, and nothing is allowed in that run
    EngineCompany c;
    c.addEmployee("E1", "2026-27");
    months(c, "E1", "2026-27", {{"salary", 80000}, {"allow1_tax", 10000}});
    rollUp(c, "E1", "2026-27");
    dbf::Table d = c.employeeTable("E1", "ded_us80");
    // Fatal on purpose, since record 1 can be read only if the run added the row.
    ASSERT_EQ(d.liveCount(), 1u);
    EXPECT_EQ(d.record(1).number("a80hhe"), Decimal());
}

// The cap is 150000: the first item qualifies in full and the next gets the 50000 left of its
// 80000. The item of nothing is dropped and the rest are numbered afresh from 1, although all
// three were entered with number 9.
TEST(Rollup, SectionEightyCItemsQualifyInOrderUpToTheCap) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27");
    c.appendTo("E1", "ded_us80", {{"year", "2026-27"}});
    // An item of another year comes first in the table, so the renumbering and the cap have to go
    // by year and not by record position.
    c.appendTo("E1", "rebate", {{"year", "2025-26"}, {"no", 1}, {"type", 1}, {"amt_inv", 5}});
    for (int amt : {100000, 0, 80000})
        c.appendTo("E1", "rebate", {{"code", "E1"}, {"year", "2026-27"}, {"no", 9}, {"type", 2},
                                     {"nature", "Life Insurance Premium"}, {"amt_inv", amt}, {"docs", 1}});
    rollUp(c, "E1", "2026-27");
    dbf::Table rb = c.employeeTable("E1", "rebate");
    std::vector<std::pair<int, Decimal>> items;
    for (uint32_t r : rb.rows())
        if (rb.record(r).text("year") == "2026-27")
            items.emplace_back(int(rb.record(r).number("no").toInt()), rb.record(r).number("qlfy_amt"));
    EXPECT_EQ(items, (std::vector<std::pair<int, Decimal>>{{1, Decimal(100000)}, {2, Decimal(50000)}}));
    EXPECT_EQ(rb.liveCount(), 3u);   // the other year's item stays
    // t_qlfy_amt is the total before the cap, 100000 + 80000; tot_rebate is what remains after it.
    EXPECT_EQ(assessee(c, "E1", "t_qlfy_amt"), Decimal(180000));
    EXPECT_EQ(assessee(c, "E1", "tot_rebate"), Decimal(150000));
}

// 80CCD(1), kept in a80dda, uses up the 150000 first, then 80CCC, then the 80C items. In the first
// case 50000 + 20000 leaves 80000 for 80C; in the second nothing is left, so the stored a80ccc
// itself is brought down to zero.
TEST(Rollup, CombinedCapOfEightyCEightyCccAndEightyCcdOne) {
    struct Case { int ccc, dda; int cccAfter, totRebate; } cases[] = {
        {20000, 50000, 20000, 80000},
        {10000, 150000, 0, 0},
        {0, 0, 0, 150000},
        // 80CCD(1) alone over the cap: nothing below nothing, as the deduction form keeps it
        {10000, 160000, 0, 0},
    };
    for (const auto& k : cases) {
        EngineCompany c;
        c.addEmployee("E1", "2026-27");
        c.appendTo("E1", "ded_us80", {{"year", "2026-27"}, {"a80ccc", k.ccc}, {"a80dda", k.dda}});
        // One 80C item fills the cap by itself, so tot_rebate shows directly how much room the
        // other two left.
        c.appendTo("E1", "rebate", {{"year", "2026-27"}, {"type", 1}, {"amt_inv", 150000}});
        rollUp(c, "E1", "2026-27");
        EXPECT_EQ(ded80(c, "E1", "a80ccc"), Decimal(k.cccAfter)) << k.ccc << " " << k.dda;
        EXPECT_EQ(assessee(c, "E1", "tot_rebate"), Decimal(k.totRebate)) << k.ccc << " " << k.dda;
    }
}

// Months with pf_type 2 feed a single 80C item of type 5; months with pf_type 3 do not. The typed
// item of 20000 must survive every run unchanged.
TEST(Rollup, ProvidentFundIsOneEightyCItemUnlessUnrecognised) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27");
    c.appendTo("E1", "rebate", {{"year", "2026-27"}, {"no", 1}, {"type", 1}, {"amt_inv", 20000}});
    months(c, "E1", "2026-27", {{"salary", 30000}, {"pf_type", 2}, {"pf_empe", 1800}});
    // allow2_rcd of a month is added to the employee's fund money: 21600 + 400 = 22000. It sits in
    // June, so it drops out later when the first six months change their type.
    c.employeeTable("E1", "msalary").replace(3, "allow2_rcd", 400);
    rollUp(c, "E1", "2026-27");
    // Opens the table afresh at each call and so sees what the latest run stored. It returns a
    // list, so a second fund item left by a repeated run would fail the comparison.
    auto pfItems = [&] {
        std::vector<Decimal> out;
        dbf::Table rb = c.employeeTable("E1", "rebate");
        for (uint32_t r : rb.rows())
            if (rb.record(r).number("type").toInt() == 5) {
                EXPECT_EQ(rb.record(r).text("nature"), "Provident Fund");
                out.push_back(rb.record(r).number("amt_inv"));
            }
        return out;
    };
    EXPECT_EQ(pfItems(), std::vector<Decimal>{Decimal(12 * 1800 + 400)});
    EXPECT_EQ(ownRow(c, "E1", "pf_empe"), Decimal(12 * 1800 + 400));
    EXPECT_EQ(assessee(c, "E1", "tot_rebate"), Decimal(20000 + 12 * 1800 + 400));

    // a later run only updates the amount; unrecognised months are not 80C items
    dbf::Table m = c.employeeTable("E1", "msalary");
    // April to September leave the fund item, and June's 400 with them, so only 6 x 1800 = 10800
    // remains.
    for (uint32_t r = 1; r <= 6; ++r) m.replace(r, "pf_type", 3);
    // Closed so that no handle of the test is still open on msalary while the engine works on the
    // table.
    m.close();
    rollUp(c, "E1", "2026-27");
    EXPECT_EQ(pfItems(), std::vector<Decimal>{Decimal(6 * 1800)});

    // a year without any recognised fund has no such item
    m = c.employeeTable("E1", "msalary");
    for (uint32_t r = 1; r <= 12; ++r) m.replace(r, "pf_type", 3);
    m.close();
    rollUp(c, "E1", "2026-27");
    // The item is removed rather than left with an amount of zero, and the total falls back to the
    // typed 20000.
    EXPECT_TRUE(pfItems().empty());
    EXPECT_EQ(assessee(c, "E1", "tot_rebate"), Decimal(20000));
}

// The first case meets every condition: old regime, form open, rent above 100000 in the year and
// no landlord on record. Each later case breaks exactly one of them.
TEST(Rollup, LandlordsAreAskedForOnlyUnderTheOldRegimeWithTheFormOpen) {
    struct Case { int taxon; int rentMonthly; bool formOpen; bool landlordKnown; bool ask; } cases[] = {
        {1, 10000, true, false, true},
        {2, 10000, true, false, false},
        {1, 10000, false, false, false},
        {1, 10000, true, true, false},
        {1, 8333, true, false, false},   // 99996 in the year
    };
    for (const auto& k : cases) {
        EngineCompany c;
        c.addEmployee("E1", "2026-27", {{"taxon", k.taxon}});
        months(c, "E1", "2026-27", {{"salary", 30000}, {"a43", k.rentMonthly}});
        // This row has no name, so it is the own row. One filled landlord name and PAN there is
        // enough to stop the question.
        if (k.landlordKnown)
            c.appendTo("E1", "salary", {{"year", "2026-27"}, {"nlandlord2", "R\xE9mi"}, {"plandlord2", "AAAPA1234A"}});
        const RollupResult r = rollUp(c, "E1", "2026-27", 9, k.formOpen);
        EXPECT_EQ(r.askForLandlords, k.ask) << k.taxon << k.formOpen << k.landlordKnown << k.rentMonthly;
        // The rent is reported whether or not the question is asked.
        EXPECT_EQ(r.rentPaid, Decimal(12 * k.rentMonthly));
    }
    // exactly 100000 is not above it
    EngineCompany c;
    // The rent goes into one month because twelve equal whole amounts cannot add up to exactly
    // 100000.
    c.addEmployee("E1", "2026-27");
    months(c, "E1", "2026-27", {{"a43", 100000}}, {1});
    EXPECT_FALSE(rollUp(c, "E1", "2026-27", 9, true).askForLandlords);
}

// Leaving on 20 September ends the service with the sixth month, and that month counts in full.
// Rows exist for all twelve months, so the sums show that the later ones are passed over.
TEST(Rollup, OnlyTheMonthsOfServiceAndTheFirstRowOfAMonthCount) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27", {}, {{"date_leave", Date(2025, 9, 20)}});
    // A named row is a previous employer's. It must not be taken for the own row, which therefore
    // gets the next number, 2.
    c.appendTo("E1", "salary", {{"eno", 1}, {"year", "2026-27"}, {"name", "Previous Employer Ltd"},
                                 {"n_taxable", 70000}, {"pf_empe", 100}});
    months(c, "E1", "2026-27", {{"salary", 10000}, {"tds12", 10000}});
    months(c, "E1", "2026-27", {{"salary", 99999}}, {2});   // a second row for May
    rollUp(c, "E1", "2026-27", 4);
    EXPECT_EQ(ownRow(c, "E1", "salary"), Decimal(60000));   // April to September
    EXPECT_EQ(ownRow(c, "E1", "tds12"), Decimal(60000));
    EXPECT_EQ(ownRow(c, "E1", "eno"), Decimal(2));
    // The stored category is derived from xcat, here 4 to 2, and is not a copy of it.
    EXPECT_EQ(ownRow(c, "E1", "category"), Decimal(2));
    // The previous employer's 70000 joins the own 60000 before the one standard deduction comes
    // off, leaving 80000.
    EXPECT_EQ(assessee(c, "E1", "t_salary"), Decimal(60000 + 70000 - 50000));

    // a second run finds the same own row
    rollUp(c, "E1", "2026-27", 4);
    // The previous employer's row and one own row: the second run has to update the row it finds
    // instead of adding another.
    EXPECT_EQ(c.employeeTable("E1", "salary").liveCount(), 2u);
}

// The refusal comes back as a message in the result, and it has to come before the first write.
// Even the blank rows that a normal run adds for a year must not appear.
TEST(Rollup, AYearWithoutRulesStoresNothing) {
    EngineCompany c;
    c.addEmployee("E1", "2027-28");
    months(c, "E1", "2027-28", {{"salary", 10000}, {"a19", 5000}});
    // Whole rows are kept from before the run, so a change to a field the test does not name would
    // show as well.
    const auto month = c.snapshot(c.employeePath("E1", "msalary"), "E1", "2027-28");
    const auto row = c.snapshot(c.zarelPath("assessee"), "E1", "2027-28");
    const RollupResult r = rollUp(c, "E1", "2027-28");
    EXPECT_EQ(r.refused, std::optional<std::string>("No tax rules for assessment year 2027-28"));
    EXPECT_EQ(c.snapshot(c.employeePath("E1", "msalary"), "E1", "2027-28"), month);
    EXPECT_EQ(c.snapshot(c.zarelPath("assessee"), "E1", "2027-28"), row);
    EXPECT_EQ(c.employeeTable("E1", "salary").liveCount(), 0u);
    EXPECT_EQ(c.employeeTable("E1", "rebate").liveCount(), 0u);
    EXPECT_EQ(c.employeeTable("E1", "ded_us80").liveCount(), 0u);
}

TEST(Recompute, ThroughTheLedgerEntryAndAgainWithoutChange) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27", {{"taxon", 1}});
    c.appendTo("E1", "ded_us80", {{"year", "2026-27"}, {"a80d", 25000}});
    c.appendTo("E1", "rebate", {{"year", "2026-27"}, {"type", 1}, {"amt_inv", 90000}});
    months(c, "E1", "2026-27", {{"salary", 100000}, {"tds12", 100000}, {"pf_type", 2}, {"pf_empe", 6000}});
    // The ledger entry is given only company, year and employee; the application folder comes from
    // the shell's globals, so it has to be set before the first recompute.
    shell::globals().xwdir = c.app;
    registerTaxEngine();
    ASSERT_TRUE(ledger::hasEmployeeRecompute());
    EXPECT_EQ(ledger::recomputeEmployee({EngineCompany::kCode, "2026-27", "E1"}), std::nullopt);
    // salary 1200000 less 50000; 80C 90000 + 72000 capped at 150000, 80D 25000
    EXPECT_EQ(assessee(c, "E1", "tot_rebate"), Decimal(150000));
    // 1200000 - 50000 - 150000 of 80C - 25000 of 80D = 975000. The old regime's tax on that is
    // 12500 plus 20 % of 475000, which gives 107500; the 4 % cess of 4300 makes it 111800.
    EXPECT_EQ(assessee(c, "E1", "inc_nr_rat"), Decimal(1200000 - 50000 - 175000));
    EXPECT_EQ(assessee(c, "E1", "tax_nr_rt"), Decimal(107500));
    EXPECT_EQ(assessee(c, "E1", "tot8"), Decimal(111800));
    const auto first = c.snapshot(c.zarelPath("assessee"), "E1", "2026-27");
    const auto plans = c.snapshot(c.zarelPath("empmast"), "E1", "2026-27");
    // 111800 / 12 = 9316.67, rounded to the rupee and compared as stored text, padded on the left
    // to the width of the field.
    EXPECT_EQ(plans.at("a_tobd1"), "      9317");   // the plan follows the tax just computed
    // The second run starts from the figures the first one stored, so equal snapshots show that no
    // result feeds back into its own input.
    EXPECT_EQ(ledger::recomputeEmployee({EngineCompany::kCode, "2026-27", "E1"}), std::nullopt);
    EXPECT_EQ(c.snapshot(c.zarelPath("assessee"), "E1", "2026-27"), first);
    EXPECT_EQ(c.snapshot(c.zarelPath("empmast"), "E1", "2026-27"), plans);

    // A code that would lead out of the employee folders is refused, and the ledger entry hands
    // the message back as its return value.
    EXPECT_EQ(ledger::recomputeEmployee({EngineCompany::kCode, "2026-27", "../x"}),
              std::optional<std::string>(paths::refusedCodeMessage("employee code", "../x")));
    // The registered function is global to the process, so it is taken out again before other
    // tests run.
    ledger::setEmployeeRecompute({});
}

// The employee of 2025-26 must stay out of the year's totals: t_ded1 of the section row is 100 +
// 250 = 350, without the 999.
TEST(Recompute, BatchOverEveryEmployeeRebuildsTheTotalsOnce) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27", {}, {{"t_ded1", 100}});
    c.addEmployee("E2", "2026-27", {}, {{"t_ded1", 250}});
    c.addEmployee("E3", "2025-26", {}, {{"t_ded1", 999}});
    months(c, "E1", "2026-27", {{"salary", 100000}});
    months(c, "E2", "2026-27", {{"salary", 50000}});
    EXPECT_TRUE(recomputeAll(c.app, EngineCompany::kCode, "2026-27", 9).empty());
    EXPECT_EQ(assessee(c, "E1", "t_salary"), Decimal(1150000));
    EXPECT_EQ(assessee(c, "E2", "t_salary"), Decimal(550000));
    dbf::Table t = dbf::Table::open(paths::join({c.company, "192"}));
    // Two employees are recomputed, yet the section keeps a single row.
    ASSERT_EQ(t.liveCount(), 1u);
    EXPECT_EQ(t.record(1).number("t_ded1"), Decimal(350));
}

}  // namespace
