// The summary panel: its figures after a month save and after a regime change, the
// relief u/s 89, the links to the other annual forms, and how its amounts read.
#include "salaryform/msalary_frame_fixture.h"

#include <QWidget>

#include "fixtures/qtapp.h"
#include "salaryform/msalary_frame.h"
#include "salaryform/panel.h"
#include "shell/openers.h"
#include "taxengine/rollup.h"
#include "taxengine/rows.h"

using namespace tav;
using namespace tav::test;
using salaryform::SalaryFrame;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);
namespace rows = taxengine::rows;

const char* const kYear = "2026-27";

// An employee of the year with another employer's salary, other credits and advance tax.
void employee(ModeCompany& co) {
    co.addEmployee("E0001", kYear, {{"taxon", 1}, {"tot_ad_tax", 10000}});
    // A row of another year, by which the regime test shows that a choice changes only the year
    // that is open.
    co.addEmployee("E0001", "2025-26", {{"taxon", 1}});
    // A salary row with a name belongs to another employer, while the own row has an empty name.
    // This 120000 is what Text29 shows.
    co.appendTo("E0001", "salary", {{"year", kYear}, {"name", "Soci\xE9t\xE9 G\xE9n\xE9rale Ltd"}, {"n_taxable", 120000}});
    co.choose("E0001", kYear, 1);
}

// What a month save leaves behind: the months' salary and tax stored, the roll-up run.
void saveMonths(ModeCompany& co, Decimal monthly, std::initializer_list<std::pair<int, int>> deducted) {
    dbf::Table ms = co.employeeTable("E0001", "msalary");
    // The month rows must exist already, since the loop only changes rows it finds. The tests
    // therefore open the form first, which creates them. The same salary goes into each row of the
    // year, including months after the employee left.
    for (uint32_t r : rows::ofYear(ms, kYear)) ms.replace(r, "salary", monthly);
    ms.close();
    dbf::Table em = co.table("empmast");
    const uint32_t r = *rows::firstOf(rows::ofEmployee(em, kYear, "E0001"));
    // The month number completes the field name, so {2, 7000} puts 7000 into t_ded2. Months not
    // listed keep what they had.
    for (auto [m, tds] : deducted) em.replace(r, "t_ded" + std::to_string(m), Decimal(tds));
    em.close();
    taxengine::Run run = co.run("E0001", kYear);
    // Works out the yearly figures from the stored months, so it has to come after both tables are
    // written. The panel itself is not touched; a test refreshes it afterwards.
    taxengine::setmonth(run);
}

// Returns copies of the figures as they stand at the call. A test has to call it again after each
// change instead of keeping an earlier result.
std::map<std::string, Decimal> assesseeRow(ModeCompany& co, const char* year = kYear) {
    const dbf::Table a = co.table("assessee");
    const auto rec = a.record(*rows::firstOf(rows::ofEmployee(a, year, "E0001")));
    std::map<std::string, Decimal> out;
    for (const char* f : {"tot_in_tax", "tot10", "tds", "tot_ad_tax", "tax_sp_rt", "tax_nr_rt", "sg1", "lg4", "taxon",
                          "r_89", "t_salary"})
        out[f] = rec.number(f);
    return out;
}

TEST(SummaryPanel, AfterASaveShowsWhatTheSaveStored) {
    FakePages pages;
    ModeCompany co;
    employee(co);
    SalaryFrame f(nullptr);
    ASSERT_TRUE(f.open());
    f.activated();
    const salaryform::PanelBoxes& p = f.panel();
    EXPECT_EQ(p.value("Text29"), Decimal(120000));

    // another employer's row changed behind the form: a save does not show it
    {
        dbf::Table s = co.employeeTable("E0001", "salary");
        for (uint32_t r : rows::ofYear(s, kYear))
            if (!rows::trimmed(s.record(r).text("name")).empty()) s.replace(r, "n_taxable", Decimal(999));
    }
    saveMonths(co, Decimal(150000), {{1, 5000}, {2, 7000}});
    // The refresh goes through the host handed to the page, the way a page reports its save. The
    // cast holds because FakePages made the pages.
    static_cast<FakePage*>(f.page(1))->host().refreshAfterSave();

    const dbf::Table ms = co.employeeTable("E0001", "msalary");
    for (uint32_t r : rows::ofYear(ms, kYear)) {
        const auto rec = ms.record(r);
        const int m = int(rec.number("eno").toInt());
        // The box is compared with the taxable amount the roll-up stored for the month, not with
        // the 150000 typed as salary.
        EXPECT_EQ(p.value(salaryform::boxName(m)), rec.number("n_taxable")) << m;
        EXPECT_GT(p.value(salaryform::boxName(m)), Decimal()) << m;
    }
    Decimal own, gross;
    const dbf::Table s = co.employeeTable("E0001", "salary");
    for (uint32_t r : rows::ofYear(s, kYear))
        if (rows::trimmed(s.record(r).text("name")).empty()) {
            own += s.record(r).number("n_taxable");
            gross += s.record(r).number("tds12");
        }
    EXPECT_EQ(p.value("Text33"), own);
    EXPECT_EQ(p.value("Text34"), gross);
    EXPECT_GT(own, Decimal());

    const auto a = assesseeRow(co);
    EXPECT_EQ(p.value("Text13"), a.at("t_salary"));
    EXPECT_EQ(p.value("Text18"), a.at("tot_in_tax"));
    EXPECT_EQ(p.value("Text21"), a.at("tot10"));
    EXPECT_EQ(p.value("Text23"), Decimal(10000));
    // The chain of the payable tax: Text22 and the advance tax of 10000 in Text23 come off Text21.
    // The 5000 and 7000 deducted in months 1 and 2, together 12000 in Text25, then come off Text24
    // to give Text26.
    EXPECT_EQ(p.value("Text24"), p.value("Text21") - (p.value("Text22") + p.value("Text23")));
    EXPECT_EQ(p.value("Text25"), Decimal(12000));
    EXPECT_EQ(p.value("Text26"), p.value("Text24") - Decimal(12000));
    EXPECT_EQ(p.value("Text35"), a.at("tax_sp_rt") + a.at("tax_nr_rt"));
    EXPECT_EQ(p.value("Text37"), a.at("sg1"));
    // Still the amount read before the save, although the row now holds 999.
    EXPECT_EQ(p.value("Text29"), Decimal(120000));
    // Keeps the comparison of Text18 above from passing with zero on both sides.
    EXPECT_GT(p.value("Text18"), Decimal());
}

TEST(SummaryPanel, MonthsAfterLeavingAgreeWithTheYearsTotal) {
    FakePages pages;
    ModeCompany co;
    // left on 15 September 2025; the rows of the later months still hold a salary
    co.addEmployee("E0001", kYear, {{"taxon", 1}},
                   {{"date_join", dbf::Date(2019, 4, 1)}, {"date_leave", dbf::Date(2025, 9, 15)}});
    co.choose("E0001", kYear, 1);
    SalaryFrame f(nullptr);
    ASSERT_TRUE(f.open());
    // Writes 45678 into the twelve rows, so the zeros expected for months 7 to 12 must come from
    // the leaving date. September is month 6 and counts whole although the employee left on the
    // 15th: 6 times 45678 is 274068.
    saveMonths(co, Decimal(45678), {});
    static_cast<FakePage*>(f.page(1))->host().refreshAfterSave();
    const salaryform::PanelBoxes& p = f.panel();
    const int shown[] = {45678, 45678, 45678, 45678, 45678, 45678, 0, 0, 0, 0, 0, 0};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(p.value(salaryform::boxName(m)), Decimal(shown[m - 1])) << m;
    EXPECT_EQ(p.value("Text33"), Decimal(274068));
}

TEST(SummaryPanel, RegimeChoiceStoresTheRegimeAndShowsItsTax) {
    FakePages pages;
    ModeCompany co;
    employee(co);
    SalaryFrame f(nullptr);
    ASSERT_TRUE(f.open());
    saveMonths(co, Decimal(150000), {});
    f.activated();
    const salaryform::PanelBoxes& p = f.panel();
    ASSERT_NE(p.value("Text35"), p.value("Text37"));   // the two regimes differ for this salary
    EXPECT_EQ(p.value("Text18"), p.value("Text35"));

    // The employee starts with regime 1, so choosing 2 first is a real change and choosing 1 then
    // has to undo it. Text18 must follow to Text37 and back to Text35, in the box and in the
    // stored row alike.
    for (int regime : {2, 1}) {
        SCOPED_TRACE(regime);
        f.regimeChosen(regime);
        EXPECT_EQ(assesseeRow(co).at("taxon"), Decimal(regime));
        EXPECT_EQ(assesseeRow(co, "2025-26").at("taxon"), Decimal(1));
        EXPECT_EQ(shell::globals().tax_on, regime);
        EXPECT_EQ(f.regime(), regime);
        EXPECT_EQ(p.value("Text18"), p.value(regime == 2 ? "Text37" : "Text35"));
        EXPECT_EQ(p.value("Text18"), assesseeRow(co).at("tot_in_tax"));
    }
}

TEST(SummaryPanel, ReliefIsStoredAsTypedAndTaxPayableNeverFallsBelowNothing) {
    FakePages pages;
    ModeCompany co;
    employee(co);
    SalaryFrame f(nullptr);
    ASSERT_TRUE(f.open());
    saveMonths(co, Decimal(150000), {});
    f.activated();
    ASSERT_GT(f.panel().value("Text21"), Decimal());
    // Meant to exceed the tax by far. The relief is stored in full and not cut down to the tax,
    // while the payable amount stops at 0 both in Text21 and in the stored tot10.
    const Decimal typed(int64_t(999999999));
    f.reliefLeft(typed);
    EXPECT_EQ(assesseeRow(co).at("r_89"), typed);
    EXPECT_EQ(f.panel().value("Text21"), Decimal());
    EXPECT_EQ(f.panel().value("Text21"), assesseeRow(co).at("tot10"));
    // A fresh activation before Text30 is read, so that the box is checked after the panel has
    // been refreshed.
    f.activated();
    EXPECT_EQ(f.panel().value("Text30"), typed);
}

TEST(SummaryPanel, LinksOpenTheirFormsDisablingTheSalaryFormWhereTheyShould) {
    const struct {
        const char* control;
        bool registered;
        bool opensWindow;
        bool ran;
        bool formEnabledAfter;
    } cases[] = {
        {"Label4", true, true, true, true},      // the caption opens the deductions with the form enabled
        {"Label15", true, true, true, false},    // "Click Here" disables it while the deductions are open
        {"Text16", true, true, true, false},
        {"Label15", true, false, true, true},    // a form that did not open leaves the salary form usable
        {"Label20", false, true, false, true},   // no house-property form yet: nothing happens
        {"Text23", true, true, false, true},     // the advance-tax box opens nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // The openers are global and the one below refers to variables of this pass. They are
        // cleared at the end of the pass, and here as well in case an earlier test left some
        // behind.
        shell::clearOpeners();
        FakePages pages;
        ModeCompany co;
        employee(co);
        int runs = 0;
        std::unique_ptr<QWidget> opened;
        // Stands in for the linked form. With opensWindow false it runs without showing a window,
        // and the salary form must then be usable again.
        auto opener = [&] {
            ++runs;
            if (c.opensWindow) {
                opened = std::make_unique<QWidget>();
                opened->show();
            }
        };
        if (c.registered)
            for (const char* name : {"ded1", "houseprop", "ndeposit"}) shell::registerOpener(name, opener);
        SalaryFrame f(nullptr);
        ASSERT_TRUE(f.open());
        // A link is available only if the control has a panel link and an opener is registered.
        EXPECT_EQ(SalaryFrame::linkAvailable(c.control), c.registered && salaryform::panelLink(c.control) != nullptr);
        f.linkClicked(c.control);
        EXPECT_EQ(runs, c.ran ? 1 : 0);
        EXPECT_EQ(f.formEnabled(), c.formEnabledAfter);
        EXPECT_EQ(shell::globals().msalshow, c.formEnabledAfter);
        shell::clearOpeners();
    }
}

TEST(SummaryPanel, SalaryDetailClosesTheFormBeforeTheStatementRuns) {
    shell::clearOpeners();
    FakePages pages;
    ModeCompany co;
    employee(co);
    // Starts as true, so the test also fails if the opener is never run.
    bool formOpenWhenRun = true;
    // Looks at the state at the moment the statement runs: a form already closed has no active
    // month and has set emp back to true. Checking after salaryDetail() returns could not show the
    // order of the two.
    shell::registerOpener("sal_det_b", [&] { formOpenWhenRun = salaryform::activeMonth() != nullptr || !shell::globals().emp; });
    SalaryFrame f(nullptr);
    ASSERT_TRUE(f.open());
    shell::globals().emp = false;   // as the picker leaves it
    f.salaryDetail();
    EXPECT_FALSE(formOpenWhenRun);
    EXPECT_FALSE(shell::globals().msalshow);
    shell::clearOpeners();
}

TEST(SummaryPanel, WhileAPageHasDisabledTheFormNoTabLoads) {
    FakePages pages;
    ModeCompany co;
    employee(co);
    SalaryFrame f(nullptr);
    ASSERT_TRUE(f.open());
    // The page disables the form through its host, as it would while a sheet is open. A click on
    // tab 2 must then load nothing until enabledChanged(true) reports the form enabled again.
    static_cast<FakePage*>(f.page(1))->host().setFormEnabled(false);
    pageCalls().clear();
    f.tabClicked(2);
    EXPECT_TRUE(pageCalls().empty());
    f.enabledChanged(true);   // the sheet closed and enabled the form again
    f.tabClicked(2);
    EXPECT_EQ(pageCalls(), std::vector<std::string>{"tab 2"});
}

TEST(SummaryPanel, AmountsReadAsTheBoxesShowThem) {
    // The last three digits form one group and the digits before them go in pairs, so 123456789
    // reads 12,34,56,789. A minus sign stands before the first group.
    const struct {
        int64_t amount;
        const char* text;
    } shown[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {100000, "1,00,000"},
                 {123456789, "12,34,56,789"}, {-250000, "-2,50,000"}};
    for (const auto& c : shown) EXPECT_EQ(salaryform::panelText(Decimal(c.amount)), c.text);
    // Halves round away from zero: 125 becomes 130 and -125 becomes -130, while 124 falls to 120.
    const struct {
        int amount, nearest;
    } tens[] = {{125, 130}, {124, 120}, {-125, -130}, {5, 10}, {0, 0}};
    for (const auto& c : tens) EXPECT_EQ(salaryform::nearestTen(Decimal(c.amount)), Decimal(c.nearest)) << c.amount;
}

}  // namespace
