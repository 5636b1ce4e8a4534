// The other-sources window's logic: the items of its five lists, the list totals, the
// summary with race-horse income, and the close step with section 57, the category
// lists, 80TTA / 80TTB and the tax.
#include "incomeheads/otsources.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "incomeheads/incomeheads_fixture.h"
#include "incomeheads/racehorse.h"

using namespace tav;
using namespace tav::incomeheads;
using tav::dbf::Date;
using tav::dbf::Table;

namespace {

// Builds one stored row. The net is set on its own and not worked out from amount and expenses, so
// a test can make the two disagree and show which field the rules read.
OtRow item(int kind, int amount, int expenses = 0, int net = 0, int depreciation = 0) {
    OtRow r;
    r.kind = kind;
    r.amount = Decimal(amount);
    r.all_exp = Decimal(expenses);
    r.net_income = Decimal(net);
    r.depriciati = Decimal(depreciation);
    return r;
}

// A third of the pension, rounded to the nearest rupee and then held to the year's cap: 1000 gives
// 333.33, so 333; 1001 gives 333.67, so 334; 44999 gives 14999.67, so 15000. The last row expects
// no deduction at all for 2027-28.
TEST(OtherSourcesRules, FamilyPensionThirdAndNetOfAnEntry) {
    struct Pension {
        int amount;
        const char* year;
        bool newRegime;
        int expenses;
    };
    const Pension pensions[] = {
        {30000, "2026-27", false, 10000}, {45000, "2026-27", false, 15000}, {90000, "2026-27", false, 15000},
        {1000, "2026-27", false, 333},    {1001, "2026-27", false, 334},    {44999, "2026-27", false, 15000},
        // the new regime's cap of 25000 from AY 2025-26; the year before it, 15000
        {90000, "2024-25", true, 15000},  {90000, "2025-26", true, 25000},  {75001, "2026-27", true, 25000},
        {60000, "2025-26", true, 20000},  {90000, "2025-26", false, 15000},
        // a year of one regime takes its cap whatever the stored choice
        {90000, "2020-21", true, 15000},  {90000, "2027-28", false, 0},
    };
    for (const Pension& p : pensions)
        EXPECT_EQ(familyPensionExpenses(Decimal(p.amount), p.year, p.newRegime), Decimal(p.expenses))
            << p.amount << " " << p.year << " " << p.newRegime;
    // Boxes hold typed text, and the ones left blank count as nothing. 100000 of hire less 20000
    // depreciation and 5000 expenses leaves 75000; taking off the 9000 of hiretds as well would
    // show as 66000.
    OtEntry hire;
    hire.hire = "100000";
    hire.depreciation = "20000";
    hire.all_exp = "5000";
    hire.hiretds = "9000";   // no part of the income
    EXPECT_EQ(entryNet(hire), Decimal(75000));
    // Rows of kinds 4 to 7 keep their gross amount but carry a net of 0, as the provident fund
    // item further down shows. The neighbours on both sides of a range are tested because an
    // off-by-one here would untax bank or post office interest.
    for (int type : {4, 5, 6, 7}) EXPECT_TRUE(taxFreeInterest(type)) << type;
    for (int type : {8, 9, 25}) EXPECT_FALSE(taxFreeInterest(type)) << type;
}

// Age is taken on 1 April, the first day of the assessment year. For 2026-27 a birth date of 1
// April 1966 is exactly 60 and brings in kind 8 and the 50000 cap; one day later leaves kind 9
// alone with a cap of 10000.
TEST(OtherSourcesRules, SavingsDeductionByYearAndAge) {
    struct Case {
        const char* what;
        const char* year;
        Date dob;
        std::vector<OtRow> interest;
        int qualifying, deduction;
    } cases[] = {
        {"under 60: bank deposits, at most 10000", "2026-27", Date(1966, 4, 2), {item(9, 25000), item(8, 40000)},
         25000, 10000},
        {"60 on 1 April: bank and post office, at most 50000", "2026-27", Date(1966, 4, 1),
         {item(9, 25000), item(8, 40000)}, 65000, 50000},
        {"senior below the cap", "2026-27", Date(1950, 1, 1), {item(9, 12000), item(8, 3000)}, 15000, 15000},
        {"before AY 2019-20 a senior has 80TTA", "2018-19", Date(1948, 5, 5), {item(9, 25000), item(8, 40000)},
         25000, 10000},
        {"first year of 80TTB", "2019-20", Date(1959, 4, 1), {item(9, 25000), item(8, 40000)}, 65000, 50000},
        {"the gross amount counts, not the net", "2026-27", Date(1980, 1, 1), {item(9, 12000, 2000, 10000)}, 12000,
         10000},
        {"no date of birth is under 60", "2026-27", Date(), {item(9, 25000), item(8, 40000)}, 25000, 10000},
        {"other kinds do not count", "2026-27", Date(1950, 1, 1), {item(10, 5000), item(25, 5000)}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SavingsDeduction d = savingsDeduction(c.year, c.dob, c.interest);
        // The qualifying sum is taken before the cap, so it may exceed the deduction: 25000 +
        // 40000 = 65000 against 50000.
        EXPECT_EQ(d.qualifying, Decimal(c.qualifying));
        EXPECT_EQ(d.deduction, Decimal(c.deduction));
    }
}

// A row of kind k adds to slot k - 1 of both arrays, am for the sum and t for the label. A kind
// that is left out keeps an empty label and a sum of 0.
TEST(OtherSourcesRules, CategoryListsAndSection57) {
    const std::vector<OtRow> dividends = {item(1, 5000, 500, 4500), item(1, 1000, 0, 1000), item(3, 8000, 0, 8000),
                                          item(2, 0, 0, 0)};
    const std::vector<OtRow> interest = {item(9, 3000, 0, 3000), item(9, 4000, 2000, 4000), item(21, 900, 0, 900),
                                         item(5, 700, 0, 0)};
    const CategoryLists c = categoryLists(dividends, interest);
    // The two rows of kind 1 are added by their nets, 4500 + 1000. The gross amounts would give
    // 6000.
    EXPECT_EQ(c.am[0], Decimal(5500));
    EXPECT_EQ(c.t[0], "Indian Company/Co-operative Society ");
    EXPECT_EQ(c.t[1], "");   // an amount of 0 is not listed
    EXPECT_EQ(c.t[2], "");   // nor a foreign company
    EXPECT_EQ(c.am[2], Decimal(0));
    // 3000 + 4000. The second row's net is deliberately not its amount less expenses, so a sum
    // that recomputed the net would come to 5000.
    EXPECT_EQ(c.am[8], Decimal(7000));
    EXPECT_EQ(c.t[8], "Deposits with Banking Company/Co-Operative Bank                  ");
    // The trailing blanks belong to the label; trimming it would fail here.
    EXPECT_EQ(c.t[8].size(), 65u);
    EXPECT_EQ(c.am[20], Decimal(0));   // kind 21 is not listed
    // Kind 5 is tax-free interest with a net of 0, so its amount of 700 must not appear.
    EXPECT_EQ(c.am[4], Decimal(0));

    // The arguments are the dividend, interest, rental and other rows, in that order; winnings are
    // not passed. Expenses add up to 500 + 2000 + 5000 + 15000 = 22500, and the 20000 of
    // depreciation is kept apart and joins only in the total.
    const Section57 s = section57({item(1, 10000, 500)}, {item(9, 10000, 2000)}, {item(0, 100000, 5000, 0, 20000)},
                                  {item(1, 45000, 15000)});
    EXPECT_EQ(s.other, Decimal(22500));
    EXPECT_EQ(s.depreciation, Decimal(20000));
    EXPECT_EQ(s.total, Decimal(42500));
}

// Drives OtherSources against real tables. Results are mostly read back from the files and not
// from the object, so a value that was computed but never stored fails the test.
class OtherSourcesRoad : public ::testing::Test {
protected:
    // Building the company points the shared shell globals at it. They are reset here so that no
    // later test starts with this employee selected.
    void TearDown() override { shell::resetGlobals(); }

    // Fills only the boxes the dividend and interest lists need. Net, hire and TDS stay as a new
    // entry has them, so winnings and rentals set up their own entries.
    OtEntry entry(const char* particulars, int kind, const char* amount, const char* expenses = "") {
        OtEntry e;
        e.particulars = particulars;
        e.kind = kind;
        e.amount = amount;
        e.all_exp = expenses;
        return e;
    }
    // Finds the row by its year. The -1 stands for no row of that year, which keeps a missing row
    // from passing as the 0 of a new one.
    Decimal summaryField(const char* field) {
        Table t = c.employeeTable(c.code, "othersou");
        for (uint32_t r : t.rows())
            if (t.record(r).text("year") == "2026-27") return t.record(r).number(field);
        return Decimal(-1);
    }
    // The same lookup in the deductions table, read after the close step has filled it.
    Decimal dedField(const char* field) {
        Table t = c.employeeTable(c.code, "ded_us80");
        for (uint32_t r : t.rows())
            if (t.record(r).text("year") == "2026-27") return t.record(r).number(field);
        return Decimal(-1);
    }
    // gtest builds a new fixture object for each test, and with it the company, its tables and the
    // globals, before the test body creates its OtherSources.
    test::IncomeCompany c;
};

TEST_F(OtherSourcesRoad, ItemsTheirSerialsAndTheListTotals) {
    OtherSources o(c.run());
    // open, add and modify return a message when they refuse and nothing when they succeed, hence
    // the checks for false.
    ASSERT_FALSE(o.open());
    EXPECT_EQ(summaryField("dividend"), Decimal(0));   // the year's summary row was made
    EXPECT_EQ(o.add(OtList::Dividend, entry("r\xE9liance industries ltd", 1, "0")), std::string(kEnterAmount));
    EXPECT_TRUE(o.rows(OtList::Dividend).empty());
    EXPECT_FALSE(o.add(OtList::Dividend, entry("r\xE9liance industries ltd", 1, "5000", "500")));
    EXPECT_FALSE(o.add(OtList::Dividend, entry("Foreign Co", 3, "2000")));
    // The interest list stores the entry's kind plus 3: 3 becomes 6 and 6 becomes 9. Dividend
    // kinds are stored as given.
    EXPECT_FALSE(o.add(OtList::Interest, entry("ppf account", 3, "9000")));   // kind 6
    EXPECT_FALSE(o.add(OtList::Interest, entry("sbi savings", 6, "12000", "2000")));   // kind 9

    std::vector<OtRow> d = o.rows(OtList::Dividend);
    ASSERT_EQ(d.size(), 2u);
    // The first 20 bytes end in the blank before the last word. That blank is gone when the payer
    // is read back, which leaves 19.
    EXPECT_EQ(d[0].payer, "R\xE9liance Industries");   // proper case, cut to 20
    EXPECT_EQ(d[0].slno, 1);
    EXPECT_EQ(d[1].slno, 2);
    EXPECT_EQ(d[0].net_income, Decimal(4500));
    EXPECT_EQ(d[1].kind, 3);
    // The totals add nets: 4500 + 2000.
    EXPECT_EQ(summaryField("dividend"), Decimal(6500));
    std::vector<OtRow> i = o.rows(OtList::Interest);
    ASSERT_EQ(i.size(), 2u);
    EXPECT_EQ(i[0].kind, 6);
    EXPECT_EQ(i[0].net_income, Decimal(0));   // public provident fund: no taxable income
    EXPECT_EQ(i[1].kind, 9);
    EXPECT_EQ(i[1].net_income, Decimal(10000));
    EXPECT_EQ(summaryField("interest"), Decimal(10000));

    // modify the second dividend, delete it, and the next one takes its serial
    EXPECT_EQ(o.modify(OtList::Dividend, 0, entry("X", 1, "1")), std::string(kSelectToModify));
    EXPECT_EQ(o.modify(OtList::Dividend, d[1].recno, entry("X", 1, "")), std::string(kEnterAmount));
    // The row is changed in place: 4500 + (3000 - 100) = 7400. The record number read earlier
    // therefore still serves for the removal below.
    EXPECT_FALSE(o.modify(OtList::Dividend, d[1].recno, entry("uti fund", 2, "3000", "100")));
    EXPECT_EQ(summaryField("dividend"), Decimal(7400));
    o.remove(OtList::Dividend, d[1].recno);
    EXPECT_EQ(summaryField("dividend"), Decimal(4500));
    EXPECT_FALSE(o.add(OtList::Dividend, entry("Later", 1, "100")));
    EXPECT_EQ(o.rows(OtList::Dividend).back().slno, 2);

    // winnings: the amount won is the taxable-income box; hire charges net of depreciation
    OtEntry lottery;
    lottery.particulars = "";
    lottery.kind = 1;
    // The amount box is left blank, which the dividend list would refuse; here the net box carries
    // the figure. The payer may be blank too, and the 15000 of TDS does not lower the 50000.
    lottery.net = "50000";
    lottery.tds = "15000";
    EXPECT_FALSE(o.add(OtList::Winnings, lottery));
    OtEntry hire;
    hire.particulars = "crane";
    hire.hire = "100000";
    hire.hiretds = "2000";
    hire.depreciation = "20000";
    hire.all_exp = "5000";
    EXPECT_FALSE(o.add(OtList::Rentals, hire));
    EXPECT_EQ(summaryField("winnings"), Decimal(50000));
    EXPECT_EQ(summaryField("rentalinco"), Decimal(75000));
    // The TDS on hire is typed in a box of its own but lands in the tds field that the rows of a
    // list share.
    EXPECT_EQ(o.rows(OtList::Rentals)[0].tds, Decimal(2000));
}

// An ordinary loss is set against race income first. In the first case 10000 - 40000 = -30000
// meets 20000 of race income, so 20000 is set off and -10000 is left. In the second the loss of
// 5000 is used up and 15000 of race income remains. A race loss is not set against the ordinary
// income in storage: 12000 and -4000 are kept in separate fields, though the chargeable figure is
// 8000.
TEST_F(OtherSourcesRoad, SummaryWithRaceHorses) {
    struct Case {
        const char* what;
        int dividendAmount, dividendExpenses, winnings, race;
        int setOff, lossLeft, chargeable;
        int t_other, in_winning, p_in_races, n_in_races, p_in_other, n_in_other;
    } cases[] = {
        {"a loss above the race income", 10000, 40000, 0, 20000, 20000, -10000, -10000,
         -10000, 0, 0, 0, 0, -10000},
        {"a loss below the race income", 10000, 15000, 0, 20000, 5000, 0, 15000, 15000, 0, 15000, 0, 0, 0},
        {"a race loss", 12000, 0, 0, -4000, 0, 0, 8000, 8000, 0, 0, -4000, 12000, 0},
        {"winnings alone", 0, 0, 50000, 0, 0, 0, 50000, 50000, 50000, 0, 0, 0, 0},
        {"an ordinary loss of 30000", 10000, 40000, 0, 0, 0, -30000, -30000, -30000, 0, 0, 0, 0, -30000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets its own employee, R0, R1 and so on, from its position in the array, so
        // items of one case cannot enter the next. The position needs k to be a reference into the
        // array.
        test::IncomeCompany company(std::string("R") + std::to_string(&k - cases));
        OtherSources o(company.run());
        ASSERT_FALSE(o.open());
        // add refuses an amount of 0, so a case without dividends or winnings adds no row.
        if (k.dividendAmount) {
            ASSERT_FALSE(o.add(OtList::Dividend, entry("D", 1, std::to_string(k.dividendAmount).c_str(),
                                                      std::to_string(k.dividendExpenses).c_str())));
        }
        if (k.winnings) {
            OtEntry w;
            w.net = std::to_string(k.winnings);
            ASSERT_FALSE(o.add(OtList::Winnings, w));
        }
        // The race boxes are set directly, which recalculates nothing, so summary() has to be
        // called. Gross and expenses are chosen to agree with the net: 20000 of net goes with
        // 21000 and 1000.
        o.boxes().vnet_in_rac = Decimal(k.race);
        o.boxes().vin_race_ho = std::to_string(k.race + 1000);
        o.boxes().vus57_race = "1000";
        o.summary();
        EXPECT_EQ(o.boxes().vcy_l_adj_o, Decimal(k.setOff));
        EXPECT_EQ(o.boxes().vloss_other, Decimal(k.lossLeft));
        EXPECT_EQ(o.boxes().vchg_income, Decimal(k.chargeable));
        const std::pair<const char*, int> stored[] = {{"t_other", k.t_other},       {"in_winning", k.in_winning},
                                                      {"p_in_races", k.p_in_races}, {"n_in_races", k.n_in_races},
                                                      {"p_in_other", k.p_in_other}, {"n_in_other", k.n_in_other}};
        // Losses are stored with their minus sign in the n_ fields, and in each case at most one
        // of a p_ and n_ pair is other than 0.
        for (auto [field, value] : stored) EXPECT_EQ(company.assessee(field), Decimal(value)) << field;
    }
}

TEST_F(OtherSourcesRoad, CloseStoresTheDeductionsAndTheTaxFollows) {
    OtherSources o(c.run());
    ASSERT_FALSE(o.open());
    ASSERT_FALSE(o.add(OtList::Interest, entry("Bank Of Baroda", 6, "25000", "1000")));   // kind 9
    ASSERT_FALSE(o.add(OtList::Interest, entry("Post Office", 5, "40000")));             // kind 8
    ASSERT_FALSE(o.add(OtList::Dividend, entry("Infosys", 1, "5000", "500")));
    o.close(1);
    // 1000 of interest expenses and 500 of dividend expenses; no rental was entered, so
    // depreciation is 0.
    EXPECT_EQ(summaryField("us57_other"), Decimal(1500));
    EXPECT_EQ(summaryField("us57_depri"), Decimal(0));
    EXPECT_EQ(summaryField("us57totald"), Decimal(1500));
    // The employee was born in 1980, so only the bank deposit qualifies and the 40000 of kind 8
    // stays out. The gross 25000 counts here, while the category amount am9 below takes the net
    // 24000.
    EXPECT_EQ(dedField("hhea3"), Decimal(25000));
    EXPECT_EQ(dedField("hhea4"), Decimal(10000));
    EXPECT_EQ(dedField("total"), Decimal(10000));
    EXPECT_EQ(dedField("am1"), Decimal(4500));
    EXPECT_EQ(dedField("am8"), Decimal(40000));
    EXPECT_EQ(dedField("am9"), Decimal(24000));
    // 4500 + 40000 + 24000. The savings deduction is not taken off here but in the tax.
    EXPECT_EQ(c.assessee("p_in_other"), Decimal(68500));
    // 1200000 + 68500 - 10000 = 1258500: 12500 + 100000 + 77550
    EXPECT_EQ(c.assessee("tot_in_tax"), Decimal(190050));
    EXPECT_EQ(c.assessee("t_ded_us80"), Decimal(10000));
}

// Thirty identical items must neither merge nor stop at a fixed number: 30 x 10 of expenses, 30 x
// 990 of net and 30 x 1000 of gross, of which 10000 is deductible.
TEST_F(OtherSourcesRoad, EveryItemOfALongListCountsAtTheClose) {
    OtherSources o(c.run());
    ASSERT_FALSE(o.open());
    for (int n = 0; n < 30; ++n) ASSERT_FALSE(o.add(OtList::Interest, entry("Bank", 6, "1000", "10")));
    EXPECT_EQ(o.rows(OtList::Interest).back().slno, 30);
    o.close(1);
    EXPECT_EQ(summaryField("us57_other"), Decimal(300));
    EXPECT_EQ(dedField("am9"), Decimal(29700));
    EXPECT_EQ(dedField("hhea3"), Decimal(30000));
    EXPECT_EQ(dedField("hhea4"), Decimal(10000));
}

TEST_F(OtherSourcesRoad, OlderListsGetTheirSerialsInEntryOrder) {
    const std::string path = c.employeePath(c.code, "dividend");
    dbf::FieldList f = schema::table("dividend", schema::Folder::Employee).fields;
    // Relies on slno being the last field of the schema. The count checked next fails if the
    // schema grows.
    f.pop_back();   // no slno: ten fields
    ASSERT_EQ(f.size(), 10u);
    Table::create(path, f);
    {
        // The inner block gives up this handle before open() changes the layout of the same file.
        Table t = dbf::testing::arranged(Table::open(path));
        t.append({{"year", "2026-27"}, {"company", "A"}, {"amount", 1}});
        t.append({{"year", "2025-26"}, {"company", "B"}, {"amount", 1}});
        t.append({{"year", "2026-27"}, {"company", "C"}, {"amount", 1}});
    }
    OtherSources o(c.run());
    ASSERT_FALSE(o.open());
    Table t = Table::open(path);
    ASSERT_EQ(t.fieldCount(), 11);
    // Serials run separately for each year in record order: records 1 and 3 are the first and
    // second of 2026-27, and record 2 starts its own year at 1.
    EXPECT_EQ(t.record(1).number("slno"), Decimal(1));
    EXPECT_EQ(t.record(2).number("slno"), Decimal(1));
    EXPECT_EQ(t.record(3).number("slno"), Decimal(2));
    t.close();
    ASSERT_FALSE(o.add(OtList::Dividend, entry("D", 1, "10")));
    EXPECT_EQ(o.rows(OtList::Dividend).back().slno, 3);
}

TEST_F(OtherSourcesRoad, AMissingListOpensNothingAndChangesNothing) {
    std::filesystem::remove(Table::resolve(c.employeePath(c.code, "winnings")));
    // The file was removed behind the table layer's back, so what it holds in memory for that path
    // must be dropped too.
    Table::invalidate(c.employeePath(c.code, "winnings"));
    OtherSources o(c.run());
    const auto refused = o.open();
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("winnings"), std::string::npos) << *refused;
    // A successful open makes the year's summary row; a refusal has to come before that, so the
    // table is still empty.
    EXPECT_EQ(Table::open(c.employeePath(c.code, "othersou")).recCount(), 0u);
}

}  // namespace
