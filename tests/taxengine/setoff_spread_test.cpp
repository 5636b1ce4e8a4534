// The loss set-off and the monthly spreading, with the company's monthly totals kept
// by each employee's change and checked against a count of every employee.
#include "taxengine/engine_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include "ledger/salarytotals.h"
#include "platform/dbf/writegroup.h"

using namespace tav;
using namespace tav::test;
using namespace tav::taxengine;
using tav::dbf::Date;

namespace {

// ---- set-off ----

struct SetoffCase {
    const char* what;
    std::array<int, 6> income;
    int house, business, other;
    std::vector<std::tuple<int, int, int>> cells;   // row (0 a, 1 b, 2 c), head 1..6, amount
    std::array<int, 6> balance;
    int houseLeft, businessLeft, otherLeft;
};

TEST(Setoff, LossesGoToTheOtherHeadsInTheirOrder) {
    const SetoffCase cases[] = {
        {"no losses", {500000, 10000, 0, 0, 0, 2000}, 0, 0, 0, {}, {500000, 10000, 0, 0, 0, 2000}, 0, 0, 0},
        {"house against salary", {600000, 0, 0, 0, 0, 0}, -250000, 0, 0, {{0, 1, 250000}},
         {350000, 0, 0, 0, 0, 0}, 0, 0, 0},
        {"house beyond salary", {300000, 0, 0, 0, 0, 50000}, -400000, 0, 0, {{0, 1, 300000}, {0, 6, 50000}},
         {0, 0, 0, 0, 0, 0}, -50000, 0, 0},
        {"negative gains take nothing", {50000, 0, 0, -10000, -5000, 0}, -100000, 0, 0, {{0, 1, 50000}},
         {0, 0, 0, -10000, -5000, 0}, -50000, 0, 0},
        {"business after house", {300000, 0, 0, 0, 0, 0}, -250000, -100000, 0, {{0, 1, 250000}, {1, 1, 50000}},
         {0, 0, 0, 0, 0, 0}, 0, -50000, 0},
        {"other sources loss last", {100000, 20000, 30000, 0, 40000, 0}, 0, -10000, -150000,
         {{1, 1, 10000}, {2, 1, 90000}, {2, 2, 20000}, {2, 3, 30000}, {2, 5, 10000}},
         {0, 0, 0, 0, 30000, 0}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::array<Decimal, 6> in{};
        for (int h = 0; h < 6; ++h) in[size_t(h)] = c.income[size_t(h)];
        const SetoffGrid g = setOff(in, c.house, c.business, c.other);
        std::array<std::array<Decimal, 6>, 3> want{};
        for (auto [row, head, amount] : c.cells) want[size_t(row)][size_t(head - 1)] = amount;
        EXPECT_EQ(g.cell, want) << c.what;
        for (int h = 0; h < 6; ++h) EXPECT_EQ(g.balance[size_t(h)], Decimal(c.balance[size_t(h)])) << c.what << h;
        EXPECT_EQ(g.houseLeft, Decimal(c.houseLeft)) << c.what;
        EXPECT_EQ(g.businessLeft, Decimal(c.businessLeft)) << c.what;
        EXPECT_EQ(g.otherLeft, Decimal(c.otherLeft)) << c.what;
    }
}

TEST(Setoff, UsersOwnAdjustmentsAreNotOverwritten) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27", {{"t_salary", 600000}, {"n_in_house", -250000}, {"f1", 1234}});
    c.appendTo("E1", "setoff", {{"code", "E1"}, {"year", "2026-27"}, {"uf3_adj", 1000}, {"va1", 77}});
    const auto assessee = c.snapshot(c.zarelPath("assessee"), "E1", "2026-27");
    const auto setoff = c.snapshot(c.employeePath("E1", "setoff"), "E1", "2026-27");
    auto run = c.run("E1", "2026-27");
    EXPECT_FALSE(asetoff(run));
    // the engine goes on with the stored heads and tells the refusal once
    taxengine::ctax(run);
    asetoff(run);
    EXPECT_EQ(run.messages, std::vector<std::string>{kSetoffRefused});
    EXPECT_EQ(c.snapshot(c.employeePath("E1", "setoff"), "E1", "2026-27"), setoff);
    auto after = c.snapshot(c.zarelPath("assessee"), "E1", "2026-27");
    EXPECT_EQ(after["f1"], assessee.at("f1"));
    EXPECT_EQ(after["autosetoff"], assessee.at("autosetoff"));

    // automatic set-off switched off with a set-off row standing: refused as well
    c.addEmployee("E2", "2026-27", {{"t_salary", 600000}, {"autosetoff", false}});
    c.appendTo("E2", "setoff", {{"code", "E2"}, {"year", "2026-27"}});
    run = c.run("E2", "2026-27");
    EXPECT_FALSE(asetoff(run));
    // without a set-off row of the year it runs, and switches it on
    c.addEmployee("E3", "2026-27", {{"t_salary", 600000}, {"autosetoff", false}, {"n_in_house", -1000}});
    run = c.run("E3", "2026-27");
    EXPECT_TRUE(asetoff(run));
    EXPECT_EQ(c.snapshot(c.zarelPath("assessee"), "E3", "2026-27")["autosetoff"], "T");
    EXPECT_EQ(c.employeeTable("E3", "setoff").record(1).number("f1_bal"), Decimal(599000));
}

TEST(Setoff, AHousePropertyLossGoesToOtherHeadsUpToTwoLakhFrom2018) {
    std::array<Decimal, 6> in = {300000, 0, 0, 0, 0, 50000};
    // the part over 200000 is carried forward, and is not in the loss left
    const SetoffGrid capped = setOff(in, -400000, 0, 0, Decimal(200000));
    EXPECT_EQ(capped.cell[0][0], Decimal(200000));
    EXPECT_EQ(capped.cell[0][5], Decimal());
    EXPECT_EQ(capped.balance[0], Decimal(100000));
    EXPECT_EQ(capped.balance[5], Decimal(50000));
    EXPECT_EQ(capped.houseLeft, Decimal());
    // under the cap, or against too little income, as without one
    const SetoffGrid under = setOff({150000, 0, 0, 0, 0, 0}, -180000, 0, 0, Decimal(200000));
    EXPECT_EQ(under.cell[0][0], Decimal(150000));
    EXPECT_EQ(under.houseLeft, Decimal(-30000));

    // through the engine: the year decides
    EngineCompany c;
    for (const char* year : {"2026-27", "2017-18"})
        c.addEmployee("E1", year, {{"t_salary", 600000}, {"n_in_house", -300000}});
    auto run = c.run("E1", "2026-27");
    ASSERT_TRUE(asetoff(run));
    auto now = c.snapshot(c.zarelPath("assessee"), "E1", "2026-27");
    EXPECT_EQ(Decimal::parseOrZero(now["f1"]), Decimal(400000));
    EXPECT_EQ(Decimal::parseOrZero(now["bal_n_hous"]), Decimal());
    run = c.run("E1", "2017-18");
    ASSERT_TRUE(asetoff(run));
    auto before = c.snapshot(c.zarelPath("assessee"), "E1", "2017-18");
    EXPECT_EQ(Decimal::parseOrZero(before["f1"]), Decimal(300000));
}

// ---- spreading ----

TEST(Spreading, MonthsOfService) {
    struct Case { Date join, leave; int first, last; } cases[] = {
        {{}, {}, 1, 12},
        {Date(2020, 1, 1), Date(2030, 1, 1), 1, 12},
        {Date(2025, 8, 15), {}, 5, 12},
        {{}, Date(2025, 11, 10), 1, 8},
        {Date(2025, 5, 1), Date(2026, 2, 3), 2, 11},
        {{}, Date(2025, 3, 31), 0, -1},                  // left in an earlier year
        {Date(2026, 4, 1), {}, 0, -1},                   // joined after the year
        {Date(2025, 10, 1), Date(2025, 6, 1), 0, -1},    // left before joining
    };
    for (const auto& c : cases) {
        ServiceMonths s = monthsOfService(2026, c.join, c.leave);
        if (c.first > c.last) {
            EXPECT_TRUE(s.empty()) << c.join.dmy() << c.leave.dmy();
        } else {
            EXPECT_EQ(s.first, c.first) << c.join.dmy();
            EXPECT_EQ(s.last, c.last) << c.leave.dmy();
        }
    }
}

TEST(Spreading, RunningAndEvenPlans) {
    std::array<Decimal, 12> none{};
    Plans p = spreadTax(120000, none, {1, 12});
    EXPECT_EQ(p.running[0], Decimal(10000));
    EXPECT_EQ(p.running[1], Decimal(120000) / Decimal(11));
    EXPECT_EQ(p.running[11], Decimal(120000));
    for (const Decimal& e : p.even) EXPECT_EQ(e, Decimal(10000));

    std::array<Decimal, 12> april{};
    april[0] = 10000;
    p = spreadTax(120000, april, {1, 12});
    EXPECT_EQ(p.running[0], Decimal(110000) / Decimal(12));
    EXPECT_EQ(p.running[1], Decimal(10000));
    EXPECT_EQ(p.running[2], Decimal(110000) / Decimal(10));

    p = spreadTax(80000, none, monthsOfService(2026, Date(2025, 8, 15), {}));
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(p.running[size_t(m)], Decimal());
        EXPECT_EQ(p.even[size_t(m)], Decimal());
    }
    EXPECT_EQ(p.running[4], Decimal(10000));
    EXPECT_EQ(p.even[11], Decimal(10000));

    p = spreadTax(80000, none, monthsOfService(2026, {}, Date(2025, 11, 10)));
    EXPECT_EQ(p.even[7], Decimal(10000));
    EXPECT_EQ(p.even[8], Decimal());
    EXPECT_EQ(p.running[11], Decimal());

    p = spreadTax(80000, april, monthsOfService(2026, {}, Date(2024, 11, 10)));
    EXPECT_EQ(p.running, none);
    EXPECT_EQ(p.even, none);
}

std::array<Decimal, 12> stored192(EngineCompany& c, const std::string& year) {
    dbf::Table t = dbf::Table::open(paths::join({c.company, "192"}));
    std::array<Decimal, 12> out{};
    for (uint32_t r : t.rows()) {
        if (t.record(r).text("year") != year) continue;
        for (int i = 0; i < 12; ++i) out[size_t(i)] = t.record(r).number("t_ded" + std::to_string(i + 1));
    }
    return out;
}

TEST(Spreading, CompanyTotalsFollowEachEmployeesChangeAsAFullCountWould) {
    EngineCompany c;
    // another year's row and a row of the year left from before
    dbf::testing::arranged(dbf::Table::open(paths::join({c.company, "192"})))
        .append({{"ccode", EngineCompany::kCode}, {"year", "2025-26"}, {"t_ded4", 555}});
    dbf::testing::arranged(dbf::Table::open(paths::join({c.company, "192"})))
        .append({{"ccode", EngineCompany::kCode}, {"year", "2026-27"}, {"t_ded4", 99999}});
    c.addEmployee("E1", "2026-27", {{"tot10", 120000}}, {{"t_ded4", 5000}});
    c.addEmployee("E2", "2026-27", {{"tot10", 60000}, {"tds", 12000}}, {{"t_ded4", 7000}, {"t_ded1", 3000}});
    c.addEmployee("E3", "2026-27", {{"tot10", 24000}}, {{"date_join", Date(2025, 8, 15)}});
    c.table("empmast").append({{"code", "E1"}, {"year", "2025-26"}, {"t_ded4", 400}});

    auto check = [&](const char* when) {
        const auto want = companyTotalsByRescan(c.run("E1", "2026-27"));
        EXPECT_EQ(stored192(c, "2026-27"), want) << when;
    };
    for (const char* code : {"E1", "E2", "E3"}) {
        auto run = c.run(code, "2026-27");
        atded(run);
    }
    check("first runs");
    EXPECT_EQ(stored192(c, "2026-27")[3], Decimal(12000));
    EXPECT_EQ(stored192(c, "2025-26")[3], Decimal(555));

    // E2's April and July deductions change: only E2 is run
    dbf::Table e = c.table("empmast");
    e.replace(2, {{"t_ded4", 8000}, {"t_ded1", 0}, {"t_ded5", 100}});
    e.close();
    auto run = c.run("E2", "2026-27");
    atded(run);
    check("after a change");
    EXPECT_EQ(stored192(c, "2026-27")[3], Decimal(13000));
    EXPECT_EQ(stored192(c, "2026-27")[0], Decimal());

    // a new employee with deductions already made
    c.addEmployee("E4", "2026-27", {}, {{"t_ded4", 1}});
    run = c.run("E4", "2026-27");
    atded(run);
    check("a new employee");

    // a batch leaves the totals to one rebuild at its end
    e = c.table("empmast");
    e.replace(1, "t_ded12", 50);
    e.replace(3, "t_ded12", 70);
    e.close();
    for (const char* code : {"E1", "E3"}) {
        run = c.run(code, "2026-27");
        run.keepCompanyTotals = false;
        atded(run);
    }
    EXPECT_EQ(stored192(c, "2026-27")[11], Decimal());
    rebuildCompanyTotals(c.run("E1", "2026-27"));
    check("after the batch");
    EXPECT_EQ(stored192(c, "2026-27")[11], Decimal(120));

    // plans: E2's due is the tax less the credits; E3 from August on
    e = c.table("empmast");
    EXPECT_EQ(e.record(2).number("a_tobd1"), Decimal(4000));
    EXPECT_EQ(e.record(3).number("a_tobd4"), Decimal());
    EXPECT_EQ(e.record(3).number("a_tobd5"), Decimal(3000));
    EXPECT_EQ(e.record(3).number("t_tobd5"), Decimal(3000));
}

TEST(Spreading, CompanyWithoutARowOfTheYearGetsOne) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27", {}, {{"t_ded3", 250}});
    auto run = c.run("E1", "2026-27");
    atded(run);
    dbf::Table t = dbf::Table::open(paths::join({c.company, "192"}));
    ASSERT_EQ(t.liveCount(), 1u);
    EXPECT_EQ(t.record(1).text("ccode"), EngineCompany::kCode);
    EXPECT_EQ(t.record(1).text("year"), "2026-27");
    EXPECT_EQ(t.record(1).number("t_ded3"), Decimal(250));
}

}  // namespace

// The stored totals carry a stamp of the employee rows: another writer's change (here a
// child process, which the engine of this process does not hear of) is seen by the next
// read of the totals and by the next employee's run.
TEST(Spreading, AnotherWritersChangeToEmpmastIsSeenByTheTotals) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27", {{"tot10", 120000}}, {{"t_ded4", 5000}});
    c.addEmployee("E2", "2026-27", {{"tot10", 60000}}, {{"t_ded4", 7000}});
    c.addEmployee("E3", "2026-27", {{"tot10", 24000}}, {{"t_ded6", 900}});
    for (const char* code : {"E1", "E2", "E3"}) {
        auto run = c.run(code, "2026-27");
        atded(run);
    }
    const std::string t192 = paths::join({c.company, "192"}), empmast = c.zarelPath("empmast");
    ledger::CheckedTotals read = ledger::checkedSalaryTotals(t192, empmast, "2026-27");
    EXPECT_FALSE(read.recounted);
    EXPECT_EQ(read.tds[3], Decimal(12000));
    EXPECT_EQ(read.tds[5], Decimal(900));

    const pid_t pid = ::fork();
    if (pid == 0) {
        dbf::testing::forgetIdleTables();
        // another program's change, not an action of this one
        dbf::Table e = dbf::testing::arranged(dbf::Table::open(empmast));
        e.replace(2, "t_ded4", 7600);   // E2's April, behind this process's back
        e.close();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    read = ledger::checkedSalaryTotals(t192, empmast, "2026-27");
    EXPECT_TRUE(read.recounted);
    EXPECT_EQ(read.tds[3], Decimal(12600));
    EXPECT_EQ(stored192(c, "2026-27")[3], Decimal(12000));   // a read stores nothing

    // E3's run brings the stored totals up to the other writer's change too
    auto run = c.run("E3", "2026-27");
    atded(run);
    EXPECT_EQ(stored192(c, "2026-27")[3], Decimal(12600));
    read = ledger::checkedSalaryTotals(t192, empmast, "2026-27");
    EXPECT_FALSE(read.recounted);
    EXPECT_EQ(read.tds[3], Decimal(12600));
}
