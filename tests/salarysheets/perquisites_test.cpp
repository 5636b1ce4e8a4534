// The perquisite sheet on the month's `mperks` row: the year's rows, the yearly lines
// by month of service, the total, the hand-back into the month page and the
// full-and-final settlement it opens; and each dialog as the user meets it.
#include "salarysheets/sheets_fixture.h"

#include "salarysheets/perquisites.h"

using namespace tav;
using namespace tav::test;
using namespace tav::salarysheets;

namespace {

// Works the perquisite sheet's boxes and dialogs by name, as a window would, and checks the
// results mostly in the employee's tables rather than in the sheet. The sheet is opened with
// nothing but a message callback, so it learns the employee, year and month from shared state;
// every test therefore calls employee() before sheet(). Amounts flow from a dialog into the
// month's row, from there into the total, and on closing into the fake page's boxes. Tests that
// need other dates, salary figures or rates set them before opening the sheet or dialog that uses
// them.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class Perquisites : public SheetsTest {
protected:
    std::unique_ptr<PerquisiteSheet> sheet() {
        auto s = openPerquisiteSheet(recorder());
        EXPECT_TRUE(s);
        return s;
    }
    dbf::Table perks() { return dbf::Table::open(c.employeePath(kCode, "mperks")); }
    // Looks the row up anew on every call, so a check sees what has been stored by then and not
    // what a box displays.
    Decimal p(const char* f) { return perquisiteRow(run(), shell::globals().xmnth).num(f); }
    // Returns null when pressing the box opens nothing, which several tests rely on. The Driver's
    // callback captures the local Driver, so after this returns the sheet's next dialog must be
    // opened through another call or a new Driver, which replaces that callback.
    std::unique_ptr<Sheet> dialog(PerquisiteSheet& s, const char* box) {
        Driver drive(s);
        s.press(box);
        return std::move(drive.dialog);
    }
    int leavesOpened = 0;
    void countLeaves() {
        // Only counts the call and builds no settlement, so nothing here ever closes one and the
        // salary form stays as the sheet left it.
        shell::registerOpener("leaves", [this] { ++leavesOpened; });
    }
};

TEST_F(Perquisites, TheYearsRowsAreAppendedOnce) {
    employee({}, 4);
    auto s = sheet();
    dbf::Table t = perks();
    ASSERT_EQ(t.liveCount(), 12u);
    for (uint32_t r = 1; r <= 12; ++r) {
        EXPECT_EQ(t.record(r).number("eno"), Decimal(int(r)));
        EXPECT_EQ(t.record(r).text("year"), "2026-27");
        EXPECT_EQ(t.record(r).text("code"), kCode);
    }
    // Only the opened month, 4, gets the description of the third other benefit; the rows appended
    // for other months leave it blank.
    EXPECT_EQ(t.record(4).text("o_desc_3"), kPfNpsExcess);
    EXPECT_EQ(t.record(5).text("o_desc_3"), "");
    // The second opening finds the twelve rows already there and must not append another set.
    sheet();
    EXPECT_EQ(perks().liveCount(), 12u);
}

// Months count from April, and assessment year 2026-27 covers April 2025 to March 2026, so
// September 2025 is month 6. The yearly lines open from the last month of service onwards, or in
// March without a leaving date. The settlement opens in that last month alone: leaving on 20
// September settles in month 6, not in 7. A leaving date after the year counts as March, one
// before it opens the lines but settles nothing.
TEST_F(Perquisites, YearlyLinesAndTheSettlementByMonthOfService) {
    struct Case {
        const char* what;
        dbf::Date joined, left;
        int month;
        bool yearly, settles;
    } cases[] = {
        {"no leaving date, February", {}, {}, 11, false, false},
        {"no leaving date, March", {}, {}, 12, true, false},
        {"leaving in September, August", dbf::Date(2015, 6, 1), dbf::Date(2025, 9, 20), 5, false, false},
        {"leaving in September, September", dbf::Date(2015, 6, 1), dbf::Date(2025, 9, 20), 6, true, true},
        {"leaving in September, October", dbf::Date(2015, 6, 1), dbf::Date(2025, 9, 20), 7, true, false},
        {"leaving after the year, March", dbf::Date(2015, 6, 1), dbf::Date(2026, 5, 2), 12, true, true},
        {"no service in the year", dbf::Date(2015, 6, 1), dbf::Date(2024, 5, 2), 3, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        employee({}, k.month);
        // employee() creates the employee only once per year, so the dates of later cases have to
        // be written into the existing record, before the sheet opens.
        dates(k.joined, k.left);
        shell::clearOpeners();
        leavesOpened = 0;
        countLeaves();
        auto s = sheet();
        EXPECT_EQ(s->enabled("amt_tax5"), k.yearly);
        EXPECT_EQ(s->enabled("o_emp_4"), k.yearly);
        // Pressing the box outside the yearly months must open no dialog, so the pointer itself is
        // the answer.
        EXPECT_EQ(bool(dialog(*s, "amt_tax5")), k.yearly);
        EXPECT_TRUE(s->closeBox());
        EXPECT_EQ(leavesOpened, k.settles ? 1 : 0);
        EXPECT_EQ(s->openedLeaves(), k.settles);
        // the settlement keeps the salary form disabled until it closes
        EXPECT_EQ(form->isEnabled(), !k.settles);
        // employee() set this to false; closing the sheet turns it on whether or not a settlement
        // follows.
        EXPECT_TRUE(shell::globals().msalshow);
        // Each case has a new page with no focus recorded, so an empty name proves the sheet left
        // the focus alone when the settlement took over.
        EXPECT_EQ(page->focused, k.settles ? "" : "leav_encas");
    }
}

TEST_F(Perquisites, TheTotalAndTheHandBack) {
    employee({}, 12);
    auto s = sheet();
    Driver drive(*s);
    EXPECT_TRUE(drive.type("amt_tax3", "1000"));
    EXPECT_TRUE(drive.type("amt_tax5", "12000"));   // the loans, in the last month of service
    // Too large for a 32-bit integer, which is why the expected total below adds it as int64_t.
    EXPECT_TRUE(drive.type("amt_tax15", "9999900000"));
    EXPECT_TRUE(drive.type("p_in_lieu", "700"));
    EXPECT_TRUE(drive.type("o_emp_4", "2500"));
    // the PF / NPS excess makes the other benefits the two perks and itself
    perquisiteRow(run(), 12).set({{"o_amt_tax1", 300}, {"o_amt_tax2", 200}});
    EXPECT_TRUE(drive.type("Text16", "20000"));
    // 300 + 200 + 20000 = 20500. The two perks were written straight into the row while the sheet
    // was open, so the sheet has to read them from there.
    EXPECT_EQ(p("o_amt_tax4"), Decimal(20500));
    const Decimal total = Decimal(1000 + 12000 + 700 + 2500 + 20500) + Decimal(int64_t(9999900000));
    EXPECT_EQ(p("tot_tax"), total);
    // a bad amount is refused and stores nothing
    EXPECT_FALSE(drive.type("amt_tax3", "1o00"));
    EXPECT_EQ(told, std::vector<std::string>{kWholeRupees});
    EXPECT_EQ(p("amt_tax3"), Decimal(1000));
    EXPECT_TRUE(s->closeBox());
    EXPECT_EQ(page->boxes["perk_tax"], total);
    // The amount typed into o_emp_4 also reaches the transfer row, under another field name.
    EXPECT_EQ(t("vrs_exm"), Decimal(2500));
    EXPECT_EQ(page->focused, "leav_encas");
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(Perquisites, ATypedTotalIsWhatThePageGets) {
    employee({}, 3);
    auto s = sheet();
    EXPECT_TRUE(s->leave("amt_tax2", "400"));
    s->enter("amt_tax2");
    EXPECT_EQ(p("tot_tax"), Decimal(400));
    // Nothing adds the lines up again after this, so closing hands over 999 although the lines
    // still come to 400.
    EXPECT_TRUE(s->leave("tot_tax", "999"));
    EXPECT_TRUE(s->closeBox());
    EXPECT_EQ(page->boxes["perk_tax"], Decimal(999));
}

TEST_F(Perquisites, SimpleHeadsAreTheEmployersCostLessTheEmployees) {
    employee({}, 6);
    auto s = sheet();
    // The heads left out have dialogs with rules of their own and are tested separately.
    for (int n : {3, 4, 6, 8, 9, 10, 11, 12, 13, 14}) {
        SCOPED_TRACE(n);
        const std::string k = std::to_string(n);
        auto d = dialog(*s, ("amt_tax" + k).c_str());
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->leave("employer" + k, "12000"));
        EXPECT_TRUE(d->leave("employee" + k, "3000"));
        EXPECT_EQ(d->text("amt_tax" + k), "9000");
        // One rupee more than the employer's 12000 would give -1; the taxable amount stops at
        // zero.
        EXPECT_TRUE(d->leave("employee" + k, "12001"));
        d->press("Ok");
        EXPECT_TRUE(d->done);
        EXPECT_EQ(p(("amt_tax" + k).c_str()), Decimal(0));
    }
    // travel: its taxable box opens empty; Ok without a computation keeps what is stored
    perquisiteRow(run(), 6).set({{"employer7", 5000}, {"employee7", 1000}, {"amt_tax7", 4000}});
    auto travel = dialog(*s, "amt_tax7");
    EXPECT_EQ(travel->text("amt_tax7"), "");
    travel->press("Ok");
    EXPECT_EQ(p("amt_tax7"), Decimal(4000));
    travel = dialog(*s, "amt_tax7");
    // Changing one box is enough to compute: the stored employer's cost of 5000 less 1500 gives
    // 3500.
    EXPECT_TRUE(travel->leave("employee7", "1500"));
    travel->press("Ok");
    EXPECT_EQ(p("amt_tax7"), Decimal(3500));
}

TEST_F(Perquisites, CarsByKindAndClass) {
    employee({}, 6);
    auto s = sheet();
    // A null net or recovered leaves that box untouched. For the employee's own car the class sets
    // a deduction: 2500 becomes 700 in class 1, which is 1800 off, while in class 3 the whole 2000
    // is absorbed.
    struct Case {
        const char* what;
        int kind, carClass;   // class 0: none chosen
        const char* net;
        const char* recovered;
        int taxable;
    } cases[] = {
        {"employer's car, personal use", 1, 0, "5000", "1000", 4000},
        {"recovered above expenses", 1, 0, "1000", "5000", 0},
        {"expenses met by the employer, class 4", 2, 4, nullptr, nullptr, 3300},
        {"expenses met by the employee, class 2", 3, 2, nullptr, nullptr, 1500},
        {"employee's car, class 3", 4, 3, "2000", nullptr, 0},
        {"employee's car, class 1", 4, 1, "2500", nullptr, 700},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The odd amounts 11 and 22 would show in the result if a kind that does not ask for them
        // used them, and clearing amt_tax2 keeps one case's result out of the next.
        perquisiteRow(run(), 6).set({{"amt1", 11}, {"amt2", 22}, {"amt_tax2", 0}});
        auto d = dialog(*s, "amt_tax2");
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->visible("amt_tax2"));
        // Lists are picked by position from zero, while the table numbers kinds and classes from
        // one.
        d->pick("kind", k.kind - 1);
        if (k.carClass) d->pick("class", k.carClass - 1);
        if (k.net) {
            EXPECT_TRUE(d->leave("amt1", k.net));
        }
        if (k.recovered) {
            EXPECT_TRUE(d->leave("amt2", k.recovered));
        }
        d->press("Ok");
        EXPECT_EQ(p("amt_tax2"), Decimal(k.taxable));
    }
    // kind 2 and Ok without a class: the stored amount, the hidden amounts as they were
    perquisiteRow(run(), 6).set({{"amt_tax2", 1234}, {"amt1", 11}});
    auto d = dialog(*s, "amt_tax2");
    d->pick("kind", 1);
    EXPECT_EQ(d->choice("class"), 0);
    EXPECT_FALSE(d->visible("amt1"));
    d->press("Ok");
    EXPECT_EQ(p("amt_tax2"), Decimal(1234));
    EXPECT_EQ(p("amt1"), Decimal(11));
}

TEST_F(Perquisites, StockOptionsOtherBenefitsAndLoans) {
    employee({}, 12);
    shell::globals().int_hou = *Decimal::parse("8.50");
    shell::globals().int_oth = *Decimal::parse("9.00");
    shell::globals().int_veh = *Decimal::parse("10.00");
    auto s = sheet();

    auto stock = dialog(*s, "amt_tax15");
    EXPECT_TRUE(stock->leave("no_shares", "100"));
    EXPECT_TRUE(stock->leave("m_price", "250"));
    EXPECT_TRUE(stock->leave("o_price", "200"));
    // 100 shares at 250 - 200 make 5000, stored as the boxes are left, without Ok. An option price
    // above the market price gives zero below, not a loss.
    EXPECT_EQ(p("amt_tax15"), Decimal(5000));
    EXPECT_TRUE(stock->leave("o_price", "300"));
    EXPECT_EQ(p("amt_tax15"), Decimal(0));
    // A price with three decimals is refused.
    EXPECT_FALSE(stock->leave("m_price", "12.345"));
    EXPECT_EQ(told, std::vector<std::string>{kPriceRefused});

    EXPECT_TRUE(s->leave("Text16", "20000"));
    auto other = dialog(*s, "o_amt_tax4");
    EXPECT_FALSE(other->enabled("o_amt_tax3"));
    EXPECT_TRUE(other->leave("o_desc_1", "Club \xE9t\xE9"));
    EXPECT_TRUE(other->leave("o_emp_1", "5000"));
    EXPECT_TRUE(other->leave("o_empe_1", "1000"));
    other->press("Ok");
    // 20000 from Text16 plus 5000 - 1000 for the first benefit.
    EXPECT_EQ(p("o_amt_tax4"), Decimal(24000));
    EXPECT_EQ(perquisiteRow(run(), 12).text("o_desc_1"), "Club \xE9t\xE9");

    auto loans = dialog(*s, "amt_tax5");
    ASSERT_TRUE(loans);
    EXPECT_TRUE(loans->leave("int5", "3000"));
    EXPECT_EQ(p("amt_tax5"), Decimal(0));   // the interest paid alone computes nothing
    for (int m = 1; m <= 12; ++m) {
        EXPECT_TRUE(loans->leave("m" + std::to_string(m) + "_hou", "100000"));
        EXPECT_TRUE(loans->leave("m" + std::to_string(m) + "_oth", "50000"));
        EXPECT_TRUE(loans->leave("m" + std::to_string(m) + "_veh", "20000"));
    }
    // A year's interest is 8500 on housing at 8.5 %, 4500 on other loans at 9 % and 2000 on
    // vehicles at 10 %: 15000, less the 3000 paid.
    EXPECT_EQ(p("amt_tax5"), Decimal(12000));
    loans->press("Ok");
    EXPECT_TRUE(loans->done);
    // The total is brought up to date when the sheet learns that its dialog closed. The share
    // options add nothing, having ended at zero.
    s->childClosed();
    EXPECT_EQ(p("tot_tax"), Decimal(12000 + 24000));
}

TEST_F(Perquisites, AccommodationValuedAndReopenedAsChosen) {
    employee({}, 6);
    setT({{"salary", 40001}});
    auto s = sheet();
    auto d = dialog(*s, "amt_tax1");
    ASSERT_TRUE(d);
    // AY 2026-27, owned, band 2 (7.5 %), hired furniture 250, employee pays 1000
    d->pick("Rented", 1);
    EXPECT_EQ(d->focusTo, "population");
    d->pick("population", 1);
    EXPECT_TRUE(d->leave("Rent_F_Emp", "1000"));
    d->pick("Furniture", 1);
    EXPECT_TRUE(d->leave("Rent_Furn", "250"));
    // 7.5 % of 40001 is 3000.075, taken as 3000; with 250 added and 1000 taken off, 2250 remains.
    EXPECT_EQ(d->text("Amt_Tax1"), "2250");
    d->press("cmdok");
    EXPECT_EQ(p("amt_tax1"), Decimal(2250));

    // a hotel is stored as not rented, and comes back as a hotel from its value
    setT({{"salary", 905}});
    d = dialog(*s, "amt_tax1");
    EXPECT_EQ(d->choice("Rented"), 1);
    EXPECT_EQ(d->choice("population"), 1);
    d->pick("Rented", 2);
    d->pick("Furniture", 1);
    // The furniture hire and the employee's payment saved by the first valuation are cleared, so
    // that only the hotel's value is left.
    EXPECT_TRUE(d->leave("Rent_Furn", "0"));
    EXPECT_TRUE(d->leave("Rent_F_Emp", "0"));
    EXPECT_TRUE(d->leave("Annualrent", "500"));
    // The rent of 500 is higher, so the share of salary stands. The fraction is dropped only once
    // the value box is entered.
    EXPECT_EQ(d->text("Amt_Tax1"), "217.2");   // 24 % of 905
    d->enter("Amt_Tax1");
    EXPECT_EQ(d->text("Amt_Tax1"), "217");
    d->press("cmdok");
    EXPECT_EQ(p("amt_tax1"), Decimal(217));
    EXPECT_FALSE(perquisiteRow(run(), 6).flag("rented"));
    d = dialog(*s, "amt_tax1");
    EXPECT_EQ(d->choice("Rented"), 2);

    // the government's own furniture: a tenth of its cost a year
    shell::globals().xcat = 2;
    auto gs = sheet();
    d = dialog(*gs, "amt_tax1");
    d->pick("Furniture", 0);
    EXPECT_EQ(d->focusTo, "Cost_Furn");
    EXPECT_TRUE(d->leave("Cost_Furn", "60000"));
    EXPECT_TRUE(d->leave("Rent_F_Emp", "800"));
    // A tenth of 60000 is 6000 a year or 500 a month; the employee's 800 exceeds it, so the value
    // is zero. With the licence fee it is 1200 + 500 - 800 = 900.
    EXPECT_EQ(d->text("Amt_Tax1"), "0");
    EXPECT_TRUE(d->leave("LicenseFee", "1200"));
    EXPECT_EQ(d->text("Amt_Tax1"), "900");
}

TEST_F(Perquisites, ATableNotYetWidenedRefusesVehicleBalances) {
    employee({}, 12);
    dbf::FieldList before = schema::table("mperks", schema::Folder::Employee).fields;
    before.resize(103);
    // Replaces the table made by employee() with an empty one that ends before the vehicle
    // balances. Opening the sheet still works, and only storing into a missing field throws; the
    // housing balance after it is stored as usual.
    dbf::Table::create(c.employeePath(kCode, "mperks"), before);
    auto s = sheet();
    auto loans = dialog(*s, "amt_tax5");
    ASSERT_TRUE(loans);
    EXPECT_THROW(loans->leave("m1_veh", "1000"), dbf::DbfError);
    EXPECT_TRUE(loans->leave("m1_hou", "24000"));
    EXPECT_EQ(p("amt_tax5"), Decimal(240));   // a month of 24000 at the starting rate of 12.00 %
}

TEST_F(Perquisites, AccommodationByTheMonthsRatesWithoutTheLeavingLumpSums) {
    struct Case {
        int month;
        int value;
    } cases[] = {
        {5, 3000},    // August 2023: 7.5 % of 40000
        {6, 2000},    // September 2023: 5 %
        {12, 2000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.month);
        employee({}, k.month, "2024-25");
        // Had the two lump sums counted as salary, 7.5 % would be taken of 1540000 and give 115500
        // instead of 3000.
        setT({{"salary", 40000}, {"leav_encas", 600000}, {"grat_rcd", 900000}});
        auto s = sheet();
        auto d = dialog(*s, "amt_tax1");
        ASSERT_TRUE(d);
        d->pick("Rented", 1);
        d->pick("population", 0);
        d->pick("Furniture", 1);
        EXPECT_EQ(d->text("Amt_Tax1"), std::to_string(k.value));
        d->press("cmdok");
        EXPECT_EQ(perquisiteRow(run(), k.month).num("amt_tax1"), Decimal(k.value));
    }
}

// The sheet itself still opens. Each of the two boxes tells its own message and returns no dialog,
// hence the same text twice.
TEST_F(Perquisites, AYearWithoutRulesOpensNoAccommodationAndNoCar) {
    employee({}, 6, "2027-28");
    auto s = sheet();
    EXPECT_FALSE(dialog(*s, "amt_tax1"));
    EXPECT_FALSE(dialog(*s, "amt_tax2"));
    EXPECT_EQ(told, (std::vector<std::string>{"No tax rules for assessment year 2027-28",
                                              "No tax rules for assessment year 2027-28"}));
}

}  // namespace
