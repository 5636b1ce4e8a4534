// The new-regime income window: its figures from the stored rows, and the window
// opened by name, disabling the salary form until it closes.
#include "taxengine/engine_fixture.h"

#include <QLineEdit>

#include "fixtures/qtapp.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "taxengine/incomewindow.h"
#include "taxengine/incomewindow_form.h"
#include "taxengine/recompute.h"

using namespace tav;
using namespace tav::test;
using namespace tav::taxengine;

namespace {

// Checks the income window in two stages: first the figures computed from stored rows, without any
// widget, then the window opened through its registered name. Both tests take their data from one
// helper, so the amounts in the boxes can be traced to the same rows. The second test also follows
// the salary form, disabled while the window is open and enabled again on closing.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void employee(EngineCompany& c, const std::string& year, bool previousEmployer, bool withDeductions = true) {
    c.addEmployee("E1", year,
                  {{"lg2", 900000}, {"lga2", 75000}, {"lg3", 30000}, {"p_in_other", 12000}, {"n_in_other", -2000},
                   {"in_winning", 5000}, {"lg4", 880000}});
    c.appendTo("E1", "salary", {{"year", year}, {"tds12", 950000}, {"tds10", 50000}});
    c.appendTo("E1", "salary", {{"year", year}, {"tds12", 1}, {"tds10", 1}});   // a second own row: not read
    // The row carrying a name stands for another employer; the employee's own rows have none.
    if (previousEmployer)
        c.appendTo("E1", "salary", {{"year", year}, {"name", "Soci\xE9t\xE9 Ltd"}, {"n_taxable", 40000}});
    if (withDeductions) c.appendTo("E1", "ded_us80", {{"year", year}, {"a80hhe", 20000}});
}

TEST(IncomeWindow, FiguresFromTheStoredRows) {
    EngineCompany c;
    employee(c, "2025-26", true);
    // The 7 is the caller's fallback for the deduction; the stored row with 20000 must win over
    // it.
    IncomeDetail d = incomeDetail(c.run("E1", "2025-26"), 7);
    EXPECT_EQ(d.grossSalary, Decimal(950000));
    EXPECT_EQ(d.section10, Decimal(50000));
    EXPECT_EQ(d.netCurrent, Decimal(900000));
    EXPECT_EQ(d.previousEmployers, Decimal(40000));
    EXPECT_EQ(d.totalSalary, Decimal(940000));
    EXPECT_EQ(d.standardDeduction, Decimal(75000));
    // 950000 less 50000 is 900000, plus 40000 from the other employer is 940000, less 75000 leaves
    // 865000.
    EXPECT_EQ(d.salaryTaxable, Decimal(865000));
    EXPECT_EQ(d.letOut, Decimal(30000));
    // 12000 less 2000 plus 5000 of winnings.
    EXPECT_EQ(d.otherSources, Decimal(15000));
    EXPECT_EQ(d.ded80ccd2, Decimal(20000));
    EXPECT_EQ(d.grossTotal - d.ded80ccd2, d.netTotal);
    EXPECT_EQ(d.netTotal, Decimal(880000));

    // before AY 2024-25 no standard deduction is shown; no other employer shows 0;
    // without a chapter VI-A row the amount the caller holds is shown
    EngineCompany old;
    employee(old, "2022-23", false, false);
    d = incomeDetail(old.run("E1", "2022-23"), 7);
    EXPECT_EQ(d.standardDeduction, Decimal());
    // The row still holds 75000 in lga2, but for this year it must not reduce the salary.
    EXPECT_EQ(d.salaryTaxable, d.totalSalary);
    EXPECT_EQ(d.previousEmployers, Decimal());
    EXPECT_EQ(d.ded80ccd2, Decimal(7));
    EXPECT_EQ(d.grossTotal - d.ded80ccd2, d.netTotal);
}

TEST(IncomeWindow, OpensByNameAndHandsTheSalaryFormBack) {
    EngineCompany c;
    employee(c, "2026-27", true);
    shell::Globals& g = shell::globals();
    g.xwdir = c.app;
    g.xccode = EngineCompany::kCode;
    g.xyear = "2026-27";
    g.xcode = "E1   ";
    QWidget salaryForm;
    g.msalary = &salaryForm;
    g.msalshow = true;
    shell::clearOpeners();
    registerTaxEngine();
    ASSERT_TRUE(shell::runOpener("115bac"));

    IncomeWindow* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* i = dynamic_cast<IncomeWindow*>(top)) w = i;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "INCOME DETAIL U/S 115BAC ( New Regime )");
    EXPECT_FALSE(salaryForm.isEnabled());
    EXPECT_FALSE(g.msalshow);
    // Opening the window also puts the stored deduction into the shared globals.
    EXPECT_EQ(g.va80hhe, Decimal(20000));
    ASSERT_NE(w->box("Net Total Income"), nullptr);
    EXPECT_EQ(w->box("Net Total Income")->text(), "880000");
    // The net 880000 with the deduction of 20000 added back.
    EXPECT_EQ(w->box("Gross Total Income")->text(), "900000");
    EXPECT_EQ(w->box("Salary Income Previous Employer")->text(), "40000");
    EXPECT_FALSE(w->box("Standard Deduction")->isEnabled());

    w->close();
    EXPECT_TRUE(salaryForm.isEnabled());
    EXPECT_TRUE(g.msalshow);
    // salaryForm is local to this test, so the global must let go of it before it is destroyed.
    g.msalary = nullptr;
    shell::clearOpeners();
}

}  // namespace
