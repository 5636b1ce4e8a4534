// The engine entry on small fixture employees: the whole stored computation of the
// current and the older years, a second run that changes nothing, and the refusal
// of a year outside the rule tables.
#include "taxengine/engine_fixture.h"

using namespace tav;
using namespace tav::test;
using tav::dbf::Date;

namespace {

struct Field {
    const char* name;
    const char* value;
};

// Finds the employee's row for the year and checks just the fields listed, so a test names what it
// cares about. Values are compared as numbers, not as stored text. The first matching row ends the
// search, and a missing row fails the test instead of passing with nothing checked.
void expectRow(EngineCompany& c, const std::string& code, const std::string& year, std::initializer_list<Field> fields) {
    dbf::Table a = c.table("assessee");
    for (uint32_t r : a.rows()) {
        const auto rec = a.record(r);
        if (rec.text("code") != code || rec.text("year") != year) continue;
        for (const Field& f : fields) EXPECT_EQ(rec.number(f.name), dec(f.value)) << f.name;
        return;
    }
    FAIL() << "no row for " << code;
}

// taxon picks the regime whose tax is carried on into cess and balances: 2 takes the new one, 1
// the old. Both regimes are worked out and stored either way.
TEST(Ctax, CurrentYearsBothRegimesStoredWithTheChosenCarriedThrough) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27",
                  {{"taxon", 2}, {"t_salary", 1250000}, {"lg2", 1300000}, {"lga2", 75000}, {"p_in_other", 20000},
                   {"tot_rebate", 150000}, {"tds", 5000}, {"slf_amt1", 1000}});
    c.appendTo("E1", "ded_us80", {{"year", "2026-27"}, {"a80ccc", 20000}, {"a80d", 25000}});
    // Let-out rows of the year are summed, 90000 - 60000 = 30000, and become lg3. The
    // self-occupied row and the row of another year are there to be left out.
    c.appendTo("E1", "housepro", {{"year", "2026-27"}, {"self_occ", false}, {"total", 90000}});
    c.appendTo("E1", "housepro", {{"year", "2026-27"}, {"self_occ", false}, {"total", -60000}});
    c.appendTo("E1", "housepro", {{"year", "2026-27"}, {"self_occ", true}, {"total", -200000}});
    c.appendTo("E1", "housepro", {{"year", "2025-26"}, {"self_occ", false}, {"total", 50000}});

    auto run = c.run("E1", "2026-27");
    EXPECT_EQ(taxengine::ctax(run), std::nullopt);
    EXPECT_TRUE(run.messages.empty());
    // New regime: 1300000 - 75000 + 20000 + 30000 = 1275000, taxed at 60000 + 15 % of 75000 =
    // 71250. Old regime: 1250000 + 20000 less deductions of 130000 + 20000 + 25000 leaves 1095000,
    // taxed at 141000. The 130000 is the 150000 cap less a80ccc. After cess, 74100 - 5000 - 1000 =
    // 68100.
    expectRow(c, "E1", "2026-27",
              {{"f1", "1250000"}, {"f6", "20000"}, {"bal_n_hous", "0"}, {"lg3", "30000"}, {"lg4", "1275000"},
               {"tot_rebate", "130000"}, {"t_ded_us80", "175000"}, {"inc_nr_rat", "1095000"},
               {"tax_nr_rt", "141000"}, {"inc_sp_rat", "0"}, {"tax_sp_rt", "0"}, {"sg1", "71250"},
               {"tot_in_tax", "71250"}, {"rebate_88", "0"}, {"tax_a_88_b", "71250"}, {"surcharge", "0"},
               {"bf2", "2850"}, {"tot8", "74100"}, {"r_89_90_91", "0"}, {"tot10", "74100"}, {"tot14", "69100"},
               {"tot17", "68100"}, {"tot18", "0"}});

    // the old regime chosen: its tax goes through, the new regime's figures stay beside it
    c.table("assessee").replace(1, "taxon", 1);
    run = c.run("E1", "2026-27");
    taxengine::ctax(run);
    // Now 141000 + 5640 = 146640 goes through, and the same payments of 6000 leave 140640.
    expectRow(c, "E1", "2026-27",
              {{"lg4", "1275000"}, {"sg1", "71250"}, {"tot_in_tax", "141000"}, {"tax_a_88_b", "141000"},
               {"bf2", "5640"}, {"tot8", "146640"}, {"tot10", "146640"}, {"tot17", "140640"}});
}

TEST(Ctax, OlderYearsWithSetoffAndTheNewRegimeFiguresLeftAlone) {
    EngineCompany c;
    c.addEmployee("E2", "2018-19",
                  {{"taxon", 2}, {"t_salary", 700000}, {"n_in_house", -250000}, {"tot_rebate", 60000},
                   {"lg4", 777}, {"sg1", 55}, {"sex", "F"}});
    auto run = c.run("E2", "2018-19");
    taxengine::ctax(run);
    // the regime plays no part: old-regime tax, 3 % cess, and a blank chapter VI-A row
    // made; of the house loss 200000 is set off, the rest carried forward
    expectRow(c, "E2", "2018-19",
              {{"f1", "500000"}, {"bal_n_hous", "0"}, {"t_ded_us80", "60000"}, {"inc_nr_rat", "440000"},
               {"tax_nr_rt", "9500"}, {"rebate_88", "0"}, {"bf2", "285"}, {"tot8", "9785"}, {"tot17", "9785"},
               {"lg4", "777"}, {"sg1", "55"}});
    dbf::Table d = c.employeeTable("E2", "ded_us80");
    EXPECT_EQ(d.liveCount(), 1u);
    EXPECT_EQ(d.record(1).text("year"), "2018-19");
    dbf::Table so = c.employeeTable("E2", "setoff");
    ASSERT_EQ(so.liveCount(), 1u);
    EXPECT_EQ(so.record(1).number("va1"), Decimal(200000));
    EXPECT_EQ(so.record(1).number("f1_adj"), Decimal(200000));
}

// The third run is the one compared for the plan and the set-off, because the second still moves
// the plan. The assessee row must already be stable after the first.
TEST(Ctax, ASecondRunChangesNothing) {
    EngineCompany c;
    c.addEmployee("E3", "2025-26",
                  {{"taxon", 2}, {"t_salary", 1500000}, {"lg2", 1600000}, {"lga2", 75000}, {"n_in_house", -100000},
                   {"tds", 20000}},
                  {{"t_ded1", 10000}, {"t_ded2", 10000}, {"date_join", Date(2024, 6, 10)}});
    // This employee is never run; the deduction is here to show up in the company's total.
    c.addEmployee("E4", "2025-26", {}, {{"t_ded1", 999}});
    auto run = c.run("E3", "2025-26");
    taxengine::ctax(run);
    const auto assessee1 = c.snapshot(c.zarelPath("assessee"), "E3", "2025-26");
    // the spreading follows the tax stored by the run before, so it settles one run later
    run = c.run("E3", "2025-26");
    taxengine::ctax(run);
    const auto assessee2 = c.snapshot(c.zarelPath("assessee"), "E3", "2025-26");
    const auto plan2 = c.snapshot(c.zarelPath("empmast"), "E3", "2025-26");
    const auto setoff2 = c.snapshot(c.employeePath("E3", "setoff"), "E3", "2025-26");
    run = c.run("E3", "2025-26");
    taxengine::ctax(run);
    // Without this, two snapshots that lacked the field would compare equal and prove nothing.
    ASSERT_EQ(assessee1.count("tot10"), 1u);
    EXPECT_EQ(assessee1, assessee2);
    EXPECT_EQ(c.snapshot(c.zarelPath("assessee"), "E3", "2025-26"), assessee2);
    EXPECT_EQ(c.snapshot(c.zarelPath("empmast"), "E3", "2025-26"), plan2);
    EXPECT_EQ(c.snapshot(c.employeePath("E3", "setoff"), "E3", "2025-26"), setoff2);
    // Three runs leave one row each, so a rerun has to find and update its own row and not append
    // another.
    EXPECT_EQ(c.employeeTable("E3", "setoff").liveCount(), 1u);
    EXPECT_EQ(c.employeeTable("E3", "ded_us80").liveCount(), 1u);
    // 1500000 less the house loss; the plan runs from June, the month of joining
    dbf::Table e = c.table("empmast");
    // The number in the field name counts months from April, so 2 is May, before the joining, and
    // 3 is June.
    EXPECT_EQ(e.record(1).number("t_tobd2"), Decimal());
    EXPECT_FALSE(e.record(1).number("a_tobd3").isZero());
    dbf::Table t192 = dbf::Table::open(paths::join({c.company, "192"}));
    ASSERT_EQ(t192.liveCount(), 1u);
    // 10000 from E3 and 999 from E4: the row sums the whole company's deductions, not just those
    // of the employee being run.
    EXPECT_EQ(t192.record(1).number("t_ded1"), Decimal(10999));
    EXPECT_EQ(t192.record(1).text("ccode"), EngineCompany::kCode);
}

// The refusal comes back as the return value and also lands in run.messages. It has to come before
// the first write, or a half-updated employee would remain.
TEST(Ctax, AYearWithoutRulesIsRefusedAndNothingStored) {
    EngineCompany c;
    c.addEmployee("E5", "2027-28", {{"taxon", 2}, {"t_salary", 900000}, {"tds", 4000}, {"tot8", 123}},
                  {{"t_ded1", 500}});
    const auto before = c.snapshot(c.zarelPath("assessee"), "E5", "2027-28");
    // Snapshots hold the raw stored text, padded to twelve characters, so even a rewrite of the
    // same number in another form would be noticed. The check also proves that the mark of 123 was
    // really stored.
    ASSERT_EQ(before.at("tot8"), "         123");
    const auto plansBefore = c.snapshot(c.zarelPath("empmast"), "E5", "2027-28");
    auto run = c.run("E5", "2027-28");
    EXPECT_EQ(taxengine::ctax(run), std::optional<std::string>("No tax rules for assessment year 2027-28"));
    EXPECT_EQ(run.messages, std::vector<std::string>{"No tax rules for assessment year 2027-28"});
    EXPECT_EQ(c.snapshot(c.zarelPath("assessee"), "E5", "2027-28"), before);
    EXPECT_EQ(c.snapshot(c.zarelPath("empmast"), "E5", "2027-28"), plansBefore);
    // The helper rows that a normal run creates must not appear either, nor the company's row in
    // 192.
    EXPECT_EQ(c.employeeTable("E5", "setoff").liveCount(), 0u);
    EXPECT_EQ(c.employeeTable("E5", "ded_us80").liveCount(), 0u);
    EXPECT_EQ(dbf::Table::open(paths::join({c.company, "192"})).liveCount(), 0u);

    run = c.run("E5", "2009-10");
    EXPECT_EQ(taxengine::ctax(run), std::optional<std::string>("No tax rules for assessment year 2009-10"));
}

// A missing assessee row is not an error: there is no message to return, and the steps that do not
// need the row still run.
TEST(Ctax, WithoutAnAssesseeRowOnlyTheSetoffAndTheSpreadingRun) {
    EngineCompany c;
    c.addEmployee("E6", "2026-27", {}, {{"t_ded2", 1200}});
    c.addEmployee("E7", "2026-27");
    dbf::Table a = c.table("assessee");
    // E6 was added first, so its assessee row is record 1. The table is closed again before the
    // engine works on it.
    a.remove(1);
    a.close();
    auto run = c.run("E6", "2026-27");
    EXPECT_EQ(taxengine::ctax(run), std::nullopt);
    dbf::Table e = c.table("empmast");
    // 1200 shared among eleven months is 109.09, stored as -109 because it was deducted with no
    // tax due.
    EXPECT_EQ(e.record(1).number("t_tobd2"), Decimal(-109));   // what was deducted, spread over the months left
    EXPECT_EQ(e.record(1).number("a_tobd2"), Decimal());
    EXPECT_EQ(c.employeeTable("E6", "setoff").liveCount(), 1u);
    EXPECT_EQ(c.employeeTable("E6", "ded_us80").liveCount(), 1u);
    // The field is still blank rather than zero, so the run for E6 has not touched E7's row.
    EXPECT_EQ(c.snapshot(c.zarelPath("assessee"), "E7", "2026-27").at("tot8"), "            ");
}

// The amounts follow from the free part of each row at 10 %: 200000 - 190000 gives 1000, 200000 -
// 160000 gives 4000, and 300000 - 240000 gives 6000.
TEST(Ctax, EachRunReadsTheEmployeesOwnRegimeSexAndBirth) {
    EngineCompany c;
    // a woman of 62 in 2011-12 takes the women's row; the man beside her the others' row
    c.addEmployee("W1", "2011-12", {{"t_salary", 200000}, {"sex", "F"}, {"dob", Date(1949, 6, 1)}});
    c.addEmployee("M1", "2011-12", {{"t_salary", 200000}, {"sex", "M"}, {"dob", Date(1949, 6, 1)}});
    c.addEmployee("S1", "2011-12", {{"t_salary", 300000}, {"sex", "M"}, {"dob", Date(1946, 4, 1)}});
    // All three runs finish before anything is checked, so a sex or birth date carried over from
    // one employee to the next, or a write to the wrong row, would show up below.
    for (const char* code : {"W1", "M1", "S1"}) {
        auto run = c.run(code, "2011-12");
        taxengine::ctax(run);
    }
    expectRow(c, "W1", "2011-12", {{"tax_nr_rt", "1000"}, {"bf2", "30"}});
    expectRow(c, "M1", "2011-12", {{"tax_nr_rt", "4000"}});
    expectRow(c, "S1", "2011-12", {{"tax_nr_rt", "6000"}});   // 65 during the year
}

}  // namespace
