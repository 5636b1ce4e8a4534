// The arithmetic of the house-property and other-sources forms: the boxes they fill
// and, for other sources, what reaches the employee's summary and `assessee` rows.
#include "shell/wpstc_income.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "fixtures/fixtures.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "schema/schema.h"
#include "shell/globals.h"

using tav::Decimal;
using tav::dbf::Date;
using tav::dbf::Table;
using tav::schema::Folder;
using namespace tav::shell;

namespace {

// ---- house property ----

struct LetOutCase {
    const char* what;
    const char* rent;
    const char* lettable;
    const char* unrealised;
    const char* taxes;
    const char* interest;
    const char* arrears;
    const char* realised;
    int aval, repair, arrearsDeduction, total;
};

TEST(Vcal, LetOut) {
    const LetOutCase cases[] = {
        {"the worked example", "120000", "100000", "0", "20000", "50000", "", "", 100000, 30000, 0, 20000},
        {"lettable value above the rent", "90000", "100000", "", "10000", "", "", "", 90000, 27000, 0, 63000},
        {"taxes above the rent: no repairs on a negative value", "10000", "", "", "15000", "2000", "", "", -5000, 0,
         0, -7000},
        {"unrealised rent lowers the value", "60000", "", "6000", "4000", "", "", "", 50000, 15000, 0, 35000},
        {"arrears less their 30 % and rent realised are added", "50000", "60000", "5000", "5000", "0", "10001",
         "2000", 50000, 15000, 3000, 44001},
        {"halves round away from zero", "100005", "", "", "", "", "15", "", 100005, 30002, 5, 70013},
        {"arrears of 5: 1.5 goes to 2", "", "", "", "", "", "5", "", 0, 0, 2, 3},
        {"empty and non-numeric boxes count as 0", "", "abc", " ", "", "x1", "", "", 0, 0, 0, 0},
    };
    for (const LetOutCase& c : cases) {
        SCOPED_TRACE(c.what);
        HousePropertyForm f;
        f.voccu = 2;
        f.vactualrent = c.rent;
        f.vmcd_value = c.lettable;
        f.vu_realrent = c.unrealised;
        f.vprop_tax = c.taxes;
        f.vp_interest = c.interest;
        f.varrearr = c.arrears;
        f.vu_r_rcd = c.realised;
        f.vdo_pur = Date(2005, 6, 15);
        vcal(f, "2026-27");
        EXPECT_EQ(f.vaval, Decimal(c.aval));
        EXPECT_EQ(f.vp_repair, Decimal(c.repair));
        EXPECT_EQ(f.varreaed, Decimal(c.arrearsDeduction));
        EXPECT_EQ(f.vtotal, Decimal(c.total));
    }
}

TEST(Vcal, SelfOccupiedInterestIsALossUpToTheCap) {
    struct Case {
        const char* what;
        Date purchased;
        const char* year;
        const char* interest;
        int total;
    } cases[] = {
        {"bought 2005, 2026-27", Date(2005, 6, 15), "2026-27", "250000", -200000},
        {"bought 2005, 2014-15", Date(2005, 6, 15), "2014-15", "250000", -150000},
        {"bought 2005, first year of the higher cap", Date(2005, 6, 15), "2015-16", "250000", -200000},
        {"bought 2005, a year before the list", Date(2005, 6, 15), "2010-11", "250000", -150000},
        {"bought 31/03/1999", Date(1999, 3, 31), "2026-27", "250000", -30000},
        {"bought 01/04/1999", Date(1999, 4, 1), "2026-27", "250000", -200000},
        {"bought 01/04/1999, 2014-15", Date(1999, 4, 1), "2014-15", "250000", -150000},
        {"bought 01/04/1999, 2015-16", Date(1999, 4, 1), "2015-16", "250000", -200000},
        {"bought 31/03/1999, 2015-16", Date(1999, 3, 31), "2015-16", "250000", -30000},
        {"no date", Date(), "2026-27", "250000", -30000},
        {"interest below the cap", Date(2005, 6, 15), "2026-27", "80000", -80000},
        {"no interest", Date(2005, 6, 15), "2026-27", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HousePropertyForm f;
        f.voccu = 1;
        f.vactualrent = "120000";   // rent and arrears play no part
        f.varrearr = "5000";
        f.vp_interest = c.interest;
        f.vdo_pur = c.purchased;
        // earlier results are replaced
        f.vaval = Decimal(1);
        f.vp_repair = Decimal(1);
        f.varreaed = Decimal(1);
        vcal(f, c.year);
        EXPECT_EQ(f.vaval, Decimal(0));
        EXPECT_EQ(f.vp_repair, Decimal(0));
        EXPECT_EQ(f.varreaed, Decimal(0));
        EXPECT_EQ(f.vtotal, Decimal(c.total));
    }
}

TEST(Vcal, WorkingYearIsTheDefault) {
    resetGlobals();
    globals().xyear = "2014-15";
    HousePropertyForm f;
    f.vp_interest = "250000";
    f.vdo_pur = Date(2005, 6, 15);
    vcal(f);
    EXPECT_EQ(f.vtotal, Decimal(-150000));
    resetGlobals();
}

// ---- the set-off ----

TEST(OtherSourcesSetOff, LossOfTheHeadsAgainstRaceHorseIncome) {
    struct Case {
        const char* what;
        int total, race, winnings;
        int setOff, lossOther, balance, chargeable, lossRace;
    } cases[] = {
        {"the worked example: loss above the race income", -5000, 3000, 1000, 3000, -2000, 0, -1000, 0},
        {"loss below the race income", -2000, 3000, 500, 2000, 0, 1000, 1500, 0},
        {"race-horse loss: nothing to set off against", -5000, -1000, 0, 0, -5000, -1000, -6000, -1000},
        {"no race income", -5000, 0, 0, 0, -5000, 0, -5000, 0},
        {"no loss", 4000, 3000, 200, 0, 0, 3000, 7200, 0},
        {"no loss, race-horse loss", 4000, -700, 0, 0, 0, -700, 3300, -700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OtherSourcesSetOff s = otherSourcesSetOff(Decimal(c.total), Decimal(c.race), Decimal(c.winnings));
        EXPECT_EQ(s.setOff, Decimal(c.setOff));
        EXPECT_EQ(s.lossOther, Decimal(c.lossOther));
        EXPECT_EQ(s.raceBalance, Decimal(c.balance));
        EXPECT_EQ(s.chargeable, Decimal(c.chargeable));
        EXPECT_EQ(s.lossRace, Decimal(c.lossRace));
    }
}

// ---- other sources on tables ----

class OtherSources : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        globals().xyear = "2026-27";
        globals().xcode = "E0001";
        tables.othersou = tav::paths::join({dir.path(), "othersou"});
        tables.assessee = tav::paths::join({dir.path(), "assessee"});
        tav::schema::createTable(tav::schema::table("othersou", Folder::Employee), tables.othersou, false);
        tav::schema::createTable(tav::schema::table("assessee", Folder::Zarel), tables.assessee, false);
        // the employee's rows are followed, in code order, by another employee's row of the year
        Table a = Table::open(tables.assessee);
        const std::pair<const char*, const char*> rows[] = {
            {"2025-26", "E0001"}, {"2026-27", "E0001"}, {"2026-27", "E0002"}, {"2027-28", "E0001"}};
        for (auto [year, code] : rows)
            a.append({{"year", year}, {"code", code}, {"t_other", 777}, {"in_winning", 777}, {"p_in_races", 777},
                      {"n_in_races", 777}, {"p_in_other", 777}, {"n_in_other", 777}});
    }
    void TearDown() override { resetGlobals(); }

    // A summary row of a year with its heads.
    void summaryRow(const char* year, int dividend, int interest, int rental, int others, int winnings) {
        Table t = Table::open(tables.othersou);
        t.append({{"year", year}, {"code", "E0001"}, {"dividend", dividend}, {"interest", interest},
                  {"rentalinco", rental}, {"others", others}, {"winnings", winnings}, {"cy_l_adj_o", 99}});
    }
    void setHead(const char* year, const char* head, int value) {
        Table t = Table::open(tables.othersou);
        for (uint32_t r : t.rows())
            if (t.record(r).text("year") == year) t.replace(r, head, value);
    }

    std::optional<uint32_t> row(const std::string& path, const char* year, const char* code) {
        Table t = Table::open(path);
        for (uint32_t r : t.rows())
            if (t.record(r).text("year") == year && t.record(r).text("code") == code) return r;
        return std::nullopt;
    }
    Decimal number(const std::string& path, uint32_t r, const char* field) {
        return Table::open(path).record(r).number(field);
    }

    OtherSourcesForm raceForm(int race) {
        OtherSourcesForm f;
        f.vnet_in_rac = Decimal(race);
        f.vin_race_ho = std::to_string(race + 500);
        f.vus57_race = "500";
        return f;
    }

    void expectUntouched(const char* year, const char* code) {
        const auto r = row(tables.assessee, year, code);
        ASSERT_TRUE(r);
        for (const char* field : {"t_other", "in_winning", "p_in_races", "n_in_races", "p_in_other", "n_in_other"})
            EXPECT_EQ(number(tables.assessee, *r, field), Decimal(777)) << year << " " << code << " " << field;
    }

    tav::test::TempDir dir;
    OtherSourcesTables tables;
};

TEST_F(OtherSources, NotCalcWorkedExample) {
    summaryRow("2025-26", 10, 20, 30, 40, 50);
    summaryRow("2026-27", 0, -5000, 0, 0, 1000);
    OtherSourcesForm f = raceForm(3000);
    not_calc(f, tables);

    EXPECT_EQ(f.vnet_in_race, Decimal(3000));
    EXPECT_EQ(f.vtotal, Decimal(-5000));
    EXPECT_EQ(f.vnet_in_winnings, Decimal(1000));
    EXPECT_EQ(f.vcy_l_adj_o, Decimal(3000));
    EXPECT_EQ(f.vloss_other, Decimal(-2000));
    EXPECT_EQ(f.vchg_income, Decimal(-1000));
    EXPECT_EQ(f.vloss_raceh, Decimal(0));
    EXPECT_EQ(f.label9, "      3000");

    const uint32_t sou = *row(tables.othersou, "2026-27", "E0001");
    const std::pair<const char*, int> written[] = {{"net_in_rac", 3000}, {"in_race_ho", 3500}, {"us57_race", 500},
                                                   {"total", -5000},     {"twinnings", 1000},  {"cy_l_adj_o", 3000},
                                                   {"loss_raceh", 0},    {"loss_other", -2000}};
    for (auto [field, value] : written) EXPECT_EQ(number(tables.othersou, sou, field), Decimal(value)) << field;
    // the other year's summary keeps its values
    const uint32_t before = *row(tables.othersou, "2025-26", "E0001");
    EXPECT_EQ(number(tables.othersou, before, "total"), Decimal(0));
    EXPECT_EQ(number(tables.othersou, before, "cy_l_adj_o"), Decimal(99));

    const uint32_t ass = *row(tables.assessee, "2026-27", "E0001");
    const std::pair<const char*, int> assessee[] = {{"t_other", -1000},   {"in_winning", 1000}, {"p_in_races", 0},
                                                    {"n_in_races", 0},    {"p_in_other", 0},    {"n_in_other", -2000}};
    for (auto [field, value] : assessee) EXPECT_EQ(number(tables.assessee, ass, field), Decimal(value)) << field;
    expectUntouched("2025-26", "E0001");
    expectUntouched("2026-27", "E0002");
    expectUntouched("2027-28", "E0001");
}

TEST_F(OtherSources, NotCalcGainsAndRaceHorseLoss) {
    summaryRow("2026-27", 1500, 2500, 0, 0, 0);
    OtherSourcesForm f = raceForm(-1200);
    not_calc(f, tables);
    EXPECT_EQ(f.vtotal, Decimal(4000));
    EXPECT_EQ(f.vloss_raceh, Decimal(-1200));
    EXPECT_EQ(f.vchg_income, Decimal(2800));
    EXPECT_EQ(f.label9, "     -1200");
    const uint32_t ass = *row(tables.assessee, "2026-27", "E0001");
    EXPECT_EQ(number(tables.assessee, ass, "p_in_other"), Decimal(4000));
    EXPECT_EQ(number(tables.assessee, ass, "n_in_other"), Decimal(0));
    EXPECT_EQ(number(tables.assessee, ass, "p_in_races"), Decimal(0));
    EXPECT_EQ(number(tables.assessee, ass, "n_in_races"), Decimal(-1200));
    EXPECT_EQ(number(tables.assessee, ass, "t_other"), Decimal(2800));
}

TEST_F(OtherSources, SetOffGoesWhenTheLossGoes) {
    // a loss is set off, then the head is corrected to a gain in the same opening
    summaryRow("2026-27", 0, -5000, 0, 0, 0);
    OtherSourcesForm f = raceForm(3000);
    not_calc(f, tables);
    ASSERT_EQ(f.vcy_l_adj_o, Decimal(3000));
    setHead("2026-27", "interest", 4000);
    not_calc(f, tables);
    EXPECT_EQ(f.vcy_l_adj_o, Decimal(0));
    EXPECT_EQ(f.vloss_other, Decimal(0));
    EXPECT_EQ(f.vchg_income, Decimal(7000));
    const uint32_t sou = *row(tables.othersou, "2026-27", "E0001");
    EXPECT_EQ(number(tables.othersou, sou, "cy_l_adj_o"), Decimal(0));
    const uint32_t ass = *row(tables.assessee, "2026-27", "E0001");
    EXPECT_EQ(number(tables.assessee, ass, "p_in_races"), Decimal(3000));
    EXPECT_EQ(number(tables.assessee, ass, "p_in_other"), Decimal(4000));
}

TEST_F(OtherSources, NoRowOfTheYearWritesNothingThere) {
    summaryRow("2025-26", 10, 20, 30, 40, 50);
    globals().xcode = "E0009";   // no assessee row at all
    OtherSourcesForm f = raceForm(3000);
    not_calc(f, tables);
    EXPECT_EQ(f.vtotal, Decimal(0));   // no summary row of the year: no heads
    EXPECT_EQ(f.vchg_income, Decimal(3000));
    const uint32_t before = *row(tables.othersou, "2025-26", "E0001");
    EXPECT_EQ(number(tables.othersou, before, "net_in_rac"), Decimal(0));
    EXPECT_EQ(Table::open(tables.othersou).liveCount(), 1u);
    expectUntouched("2025-26", "E0001");
    expectUntouched("2026-27", "E0001");
    expectUntouched("2026-27", "E0002");
}

TEST_F(OtherSources, OtNetWorksOutTheRowThenTheSummary) {
    summaryRow("2026-27", 0, 700, 0, 0, 0);
    struct Case {
        const char* amount;
        const char* rent;
        const char* expenses;
        const char* depreciation;
        int net;
    } cases[] = {
        {"1000", "500", "200", "", 1300},
        {"1000", "", "1200", "300", -500},
        {"abc", "", "", "", 0},
        {"999.5", "0", "0.4", "0", 1000},
    };
    for (const Case& c : cases) {
        OtherSourcesForm f;
        f.vamount = c.amount;
        f.vrentmt = c.rent;
        f.vall_exp = c.expenses;
        f.vretdepri = c.depreciation;
        ot_net(f, tables);
        EXPECT_EQ(f.vvnet_income, Decimal(c.net)) << c.amount;
        EXPECT_EQ(f.vtotal, Decimal(700)) << "the summary was worked out too";
    }
    EXPECT_EQ(number(tables.assessee, *row(tables.assessee, "2026-27", "E0001"), "t_other"), Decimal(700));
}

TEST_F(OtherSources, ListSumsCountTheVisibleRowsOfTheYear) {
    const std::string interest = tav::paths::join({dir.path(), "interest"});
    const std::string winnings = tav::paths::join({dir.path(), "winnings"});
    tav::schema::createTable(tav::schema::table("interest", Folder::Employee), interest, false);
    tav::schema::createTable(tav::schema::table("winnings", Folder::Employee), winnings, false);
    {
        Table t = Table::open(interest);
        t.append({{"year", "2026-27"}, {"amount", 150}, {"net_income", 100}});
        const uint32_t gone = t.append({{"year", "2026-27"}, {"amount", 300}, {"net_income", 250}});
        t.remove(gone);
        t.append({{"year", "2025-26"}, {"amount", 500}, {"net_income", 400}});
        t.append({{"year", "2026-27"}, {"amount", 0}, {"net_income", -30}});
        Table w = Table::open(winnings);
        w.append({{"year", "2026-27"}, {"amount", 5000}, {"net_income", 3500}});
        w.append({{"year", "2026-27"}, {"amount", 1000}, {"net_income", 700}});
        w.append({{"year", "2027-28"}, {"amount", 9000}, {"net_income", 9000}});
    }
    EXPECT_EQ(ot_calc(interest), Decimal(70));
    EXPECT_EQ(globals().vot_calcu, Decimal(70));
    EXPECT_EQ(ot_calcw(winnings), Decimal(6000));
    EXPECT_EQ(globals().vot_calcu, Decimal(6000));
    globals().xyear = "2024-25";
    EXPECT_EQ(ot_calc(interest), Decimal(0));
}

TEST(OtherSourcesTablesOf, TheOpenCompanyAndEmployee) {
    resetGlobals();
    globals().xwdir = tav::paths::native("\\data\\tds\\");
    globals().xccode = "AB123";
    globals().xcode = "E0001";
    const OtherSourcesTables t = otherSourcesTables();
    EXPECT_EQ(t.othersou, tav::paths::native("\\data\\tds\\AB123\\zarel\\FORM2D\\E0001\\othersou"));
    EXPECT_EQ(t.assessee, tav::paths::native("\\data\\tds\\AB123\\zarel\\assessee"));
    globals().xcode = "../E1";
    EXPECT_THROW(otherSourcesTables(), std::invalid_argument);
    globals().xcode = "E0001";
    globals().xccode = "";
    EXPECT_THROW(otherSourcesTables(), std::invalid_argument);
    resetGlobals();
}

}  // namespace
