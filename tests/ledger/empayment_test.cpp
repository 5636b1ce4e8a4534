/*
 * Tests the yearly salary summary of an employee, from the functions that load and save it up to
 * the window that uses them. Loading makes the twelve month rows in the employee's msalary table,
 * so the tests load an employee before a save that should succeed. A save checks its input, writes
 * msalary, empmast and assessee, and then asks for a recompute of that employee. The fixture puts
 * a recorder in the place of the recompute, so no tax is worked out here, and the tests can see
 * who was recomputed and what was already stored by then.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

#include "company/menuprocs.h"
#include "fixtures/qtapp.h"
#include "ledger/empayment_form.h"
#include "ledger/salary_fixture.h"
#include "platform/ui/text.h"

namespace {

using namespace tav;
using dbf::Date;
namespace kit = company::kit;

// googletest owns the environment and sets it up before the first test.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// A hex escape takes in every hex digit that follows, and D is one; the blank after \xc9 is what
// ends it.
const std::string kJose = "JOS\xc9 D'SOUZA";   // Windows-1252
const std::string kZoe = "ZO\xcb \xc5KESSON";

// Gives every test two employees: E0001 with 5000 of T D S in month 1, and E0002 in regime 2 with
// none.
class SummaryTest : public test::SalaryFixture {
protected:
    void SetUp() override {
        SalaryFixture::SetUp();
        addEmployee("E0001", kJose, {{1, 5000}});
        addEmployee("E0002", kZoe, {}, 2);   // new regime
        // Records the request and reads t_ded2 at the moment of the call, which shows whether the
        // save wrote its rows before asking for the recompute. Whatever notice holds is returned
        // as the engine's message. The lambda refers to the running test's fixture, so each SetUp
        // installs a new one.
        ledger::setEmployeeRecompute([this](const ledger::RecomputeRequest& r) -> std::optional<std::string> {
            calls.push_back(r);
            tdsAtCall = empmastField(r.ecode, "t_ded2");
            return notice;
        });
    }
    // Each employee has an msalary table of their own, in a folder named after the code.
    std::string msalary(const std::string& code) { return zarel() + "form2d/" + code + "/msalary"; }
    // Takes the first row with this code, whatever its year. A missing row gives -1, so that it
    // can't pass for a stored 0.
    Decimal assessee(const std::string& code, const char* name) {
        const dbf::Table t = dbf::Table::open(zarel() + "assessee");
        for (uint32_t r : t.rows())
            if (kit::trim(t.record(r).text("code")) == code) return t.record(r).number(name);
        return Decimal(-1);
    }
    // Changes the rows with this code and leaves the table as it is when there are none.
    void setAssessee(const std::string& code, const dbf::Assignments& a) {
        dbf::Table t = dbf::Table::open(zarel() + "assessee");
        for (uint32_t r : t.rows())
            if (kit::trim(t.record(r).text("code")) == code) t.replace(r, a);
    }
    // Everything the save may write, as text.
    std::string stored(const std::string& code) {
        // Fields are taken raw, with their padding, and empmast and assessee in full, so comparing
        // two results also shows a change made to another employee's row. A table that doesn't
        // exist adds nothing.
        std::string out;
        for (const std::string& path : {msalary(code), zarel() + "empmast", zarel() + "assessee"}) {
            if (!dbf::Table::exists(path)) continue;
            const dbf::Table t = dbf::Table::open(path);
            for (uint32_t r : t.rows(true))
                for (int f = 0; f < t.fieldCount(); ++f) out += std::string(t.record(r).raw(f)) + "|";
        }
        return out;
    }
    // Index 0 is April, month 1, and index 11 is March, month 12; box numbers and fault months
    // count from 1.
    static ledger::MonthAmounts same(int64_t v) {
        ledger::MonthAmounts a;
        a.fill(Decimal(v));
        return a;
    }

    std::vector<ledger::RecomputeRequest> calls;
    Decimal tdsAtCall;
    // Left empty, it means that the recompute has nothing to report.
    std::optional<std::string> notice;
};

// The deduction is a ceiling held to the salary: 30000 of salary in 2024-25 gives 30000, 600000
// gives 50000. The regime matters in some years only, as in 2025-26 with 50000 against 75000.
TEST_F(SummaryTest, StandardDeductionFollowsTheYearAndTheRegime) {
    // An empty deduction stands for a year the function doesn't know or can't read, such as
    // 2027-28 or "26-27"; 0 stands for a known year without one.
    struct Case { std::string year; int regime; int64_t total; std::optional<int64_t> deduction; };
    for (const Case& k : std::vector<Case>{
             {"2024-25", 1, 30000, 30000},   {"2024-25", 1, 600000, 50000}, {"2024-25", 2, 600000, 50000},
             {"2019-20", 1, 600000, 40000},  {"2018-19", 1, 600000, 0},     {"2010-11", 2, 600000, 0},
             {"2025-26", 1, 600000, 50000},  {"2025-26", 2, 600000, 75000}, {"2026-27", 2, 60000, 60000},
             {"2026-27", 2, 0, 0},           {"2022-23", 1, 600000, 50000}, {"2022-23", 2, 600000, 0},
             {"2027-28", 1, 600000, {}},     {"2005-06", 1, 600000, {}},
             {"26-27", 1, 600000, {}},
         }) {
        const std::optional<Decimal> d = ledger::standardDeduction(k.year, k.regime, Decimal(k.total));
        ASSERT_EQ(d.has_value(), k.deduction.has_value()) << k.year;
        if (d) {
            EXPECT_EQ(*d, Decimal(*k.deduction)) << k.year << " " << k.regime << " " << k.total;
        }
    }
}

// Loading is not a plain read: the first load of an employee creates the month rows, and later
// loads must find and reuse them.
TEST_F(SummaryTest, FirstChoiceMakesTheMonthRows) {
    const std::optional<ledger::SummaryEmployee> e = ledger::loadSummaryEmployee("2026-27", "E0001");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->salaryEditable);
    EXPECT_EQ(e->tds[0], Decimal(5000));
    EXPECT_FALSE(e->tdsLocked[0]);
    EXPECT_EQ(e->panel.taxDeducted, Decimal(5000));
    EXPECT_EQ(e->caption(), "Account No. E0001 Name " + kJose + "  PAN NO. ABCDE1234F DOB 17/05/1980");
    {
        // Opened in a block of its own, so that this table object is gone before the next load.
        const dbf::Table t = dbf::Table::open(msalary("E0001"));
        ASSERT_EQ(t.liveCount(), 12u);
        const dbf::RecordView first = t.record(t.rows().front());
        // The raw field shows the padding to ten characters; the other names are trimmed first.
        EXPECT_EQ(first.raw(t.fieldIndex("name")), "April     ");
        EXPECT_EQ(first.number("eno"), Decimal(1));
        EXPECT_EQ(kit::trim(first.text("form_no")), "FORM2D");
        EXPECT_EQ(kit::trim(t.record(t.rows().back()).text("name")), "March");
    }
    // a second choice adds none
    ASSERT_TRUE(ledger::loadSummaryEmployee("2026-27", "E0001"));
    EXPECT_EQ(dbf::Table::open(msalary("E0001")).liveCount(), 12u);
    // An unknown employee gives an empty result.
    EXPECT_FALSE(ledger::loadSummaryEmployee("2026-27", "E0404"));
}

TEST_F(SummaryTest, SaveWritesTheYearAndRecomputesThatEmployee) {
    ASSERT_TRUE(ledger::loadSummaryEmployee("2026-27", "E0001"));
    // Splits the 5000 of month 1 into 4000 + 600 + 400, so that it can be seen whether a save
    // leaves the parts alone.
    setEmpmast("E0001", {{"tax1", Decimal(4000)}, {"sur1", Decimal(600)}, {"cess1", Decimal(400)}});
    shell::globals().xcode = "E0002";   // the employee shown last is not the one saved
    ledger::MonthAmounts tds{};
    tds[0] = Decimal(5000);   // unchanged: keeps its parts
    tds[1] = Decimal(7000);
    // The largest amount of ten digits, which must still be accepted; one rupee more is refused in
    // the test of bad input.
    tds[11] = Decimal(int64_t(9999999999));
    notice = "User had adjusted Current Year Income with Losses";
    const ledger::SummaryOutcome out = ledger::saveSummary("2026-27", "E0001", same(50000), tds);
    ASSERT_TRUE(out.ok()) << out.fault;
    EXPECT_EQ(out.engineNotice, *notice);

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ccode, "LED");
    EXPECT_EQ(calls[0].year, "2026-27");
    EXPECT_EQ(calls[0].ecode, "E0001");
    EXPECT_EQ(tdsAtCall, Decimal(7000));   // the engine ran on the saved rows
    // The save makes the saved employee the current one, with the date of birth, in place of the
    // E0002 set above.
    EXPECT_EQ(shell::globals().xcode, "E0001");
    EXPECT_EQ(shell::globals().xdob, Date(1980, 5, 17));

    {
        const dbf::Table t = dbf::Table::open(msalary("E0001"));
        for (uint32_t r : t.rows()) {
            EXPECT_EQ(t.record(r).number("salary"), Decimal(50000));
            EXPECT_EQ(t.record(r).number("n_taxable"), Decimal(50000));
        }
    }
    // May was changed from 0 to 7000, and the whole new amount goes to tax2 with no surcharge
    // part.
    EXPECT_EQ(empmastField("E0001", "t_ded2"), Decimal(7000));
    EXPECT_EQ(empmastField("E0001", "tax2"), Decimal(7000));
    EXPECT_EQ(empmastField("E0001", "sur2"), Decimal(0));
    EXPECT_EQ(empmastField("E0001", "t_ded12"), Decimal(int64_t(9999999999)));
    EXPECT_EQ(empmastField("E0001", "sur1"), Decimal(600));
    // Twelve months of 50000 make 600000; less the old regime's 50000 that leaves 550000. lga1 and
    // lga2 take the deductions of both regimes, whichever one the employee is in.
    EXPECT_EQ(assessee("E0001", "st_ded"), Decimal(50000));
    EXPECT_EQ(assessee("E0001", "t_salary"), Decimal(550000));
    EXPECT_EQ(assessee("E0001", "f1"), Decimal(550000));
    EXPECT_EQ(assessee("E0001", "lga1"), Decimal(50000));
    EXPECT_EQ(assessee("E0001", "lga2"), Decimal(75000));
    EXPECT_EQ(assessee("E0001", "lg2"), Decimal(600000));

    // a later save of other amounts changes both stored salaries, so the form can correct itself
    ledger::MonthAmounts salary = same(50000);
    salary[4] = Decimal(20000);
    ASSERT_TRUE(ledger::saveSummary("2026-27", "E0001", salary, tds).ok());
    const std::optional<ledger::SummaryEmployee> e = ledger::loadSummaryEmployee("2026-27", "E0001");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->salaryEditable);
    EXPECT_EQ(e->salary[4], Decimal(20000));
    // Eleven months of 50000 and one of 20000 make 570000, less the deduction of 50000.
    EXPECT_EQ(assessee("E0001", "t_salary"), Decimal(570000 - 50000));

    // the new regime takes its own deduction
    ASSERT_TRUE(ledger::loadSummaryEmployee("2026-27", "E0002"));
    // The empty braces stand for twelve T D S amounts of 0. The salary comes to 600000 - 75000 =
    // 525000.
    ASSERT_TRUE(ledger::saveSummary("2026-27", "E0002", same(50000), {}).ok());
    EXPECT_EQ(assessee("E0002", "st_ded"), Decimal(75000));
    EXPECT_EQ(assessee("E0002", "t_salary"), Decimal(525000));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].ecode, "E0002");
}

TEST_F(SummaryTest, AMonthIsLockedOnceLinked) {
    addEmployee("E0003", "LINKED", {{1, 5000}, {3, 0}});
    // Month 1 is split into 4900 + 100. Month 3 has 500 linked but no tax, the case that must stay
    // open.
    setEmpmast("E0003", {{"tax1", Decimal(4900)}, {"sur1", Decimal(100)}, {"adj3", Decimal(500)}});
    // The challan covers 3000 of the 5000 of month 1, so a part is enough to lock the month.
    addSalaryChallan("C1", 1, 3000);
    ASSERT_EQ(ledger::linkSalary("2026-27", "C1", 1, "E0003").amount, Decimal(3000));
    std::optional<ledger::SummaryEmployee> e = ledger::loadSummaryEmployee("2026-27", "E0003");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->tdsLocked[0]);    // 5000 of which 3000 linked
    EXPECT_FALSE(e->tdsLocked[1]);
    EXPECT_FALSE(e->tdsLocked[2]);   // tax 0 with something linked stays open

    ledger::MonthAmounts tds{};
    // Month 1 is locked, so this figure must be passed over without a fault.
    tds[0] = Decimal(9999);
    tds[2] = Decimal(400);           // below the 500 linked
    const std::string before = stored("E0003");
    ledger::SummaryOutcome out = ledger::saveSummary("2026-27", "E0003", same(1000), tds);
    EXPECT_EQ(out.fault, "=> T D S of June can't be less than 500 adjusted against challans");
    EXPECT_EQ(out.box, ledger::SummaryBox::Tds);
    EXPECT_EQ(out.month, 3);
    // Month 3 alone was at fault, yet nothing of the other months may have been written either.
    EXPECT_EQ(stored("E0003"), before);

    // Exactly the linked amount is the lowest that is allowed.
    tds[2] = Decimal(500);
    out = ledger::saveSummary("2026-27", "E0003", same(1000), tds);
    ASSERT_TRUE(out.ok()) << out.fault;
    EXPECT_EQ(empmastField("E0003", "t_ded1"), Decimal(5000));   // the locked month kept its tax and parts
    EXPECT_EQ(empmastField("E0003", "sur1"), Decimal(100));
    EXPECT_EQ(empmastField("E0003", "t_ded3"), Decimal(500));
    expectMonthConsistent(1, "after save");
}

// A refused save names the month at fault, leaves the three tables as they were and never gets as
// far as the recompute.
TEST_F(SummaryTest, BadInputIsRefusedAndNothingStored) {
    ASSERT_TRUE(ledger::loadSummaryEmployee("2026-27", "E0001"));
    addEmployee("E0005", "NEXT YEAR", {}, 1, "2027-28");
    ASSERT_TRUE(ledger::loadSummaryEmployee("2027-28", "E0005"));
    addEmployee("E0006", "DETAILED");
    ASSERT_TRUE(ledger::loadSummaryEmployee("2026-27", "E0006"));
    {
        dbf::Table t = dbf::Table::open(msalary("E0006"));
        // Different values in salary and n_taxable mark the salaries as coming from the detailed
        // entry, which this form must not overwrite; its own saves write the same value to both.
        t.replace(t.rows().front(), {{"salary", Decimal(30000)}, {"n_taxable", Decimal(32000)}});
    }
    EXPECT_FALSE(ledger::loadSummaryEmployee("2026-27", "E0006")->salaryEditable);

    // tdsBox chooses which of the two lists gets the bad value. Month 0 leaves both lists good, so
    // the refusal has to come from the year or the employee.
    struct Case {
        std::string year, code;
        int month;       // 0: none
        bool tdsBox;
        Decimal value;
        std::string fault;
    };
    for (const Case& k : std::vector<Case>{
             {"2026-27", "E0001", 3, false, Decimal(-1), "=> Salary of June can't be less than 0"},
             {"2026-27", "E0001", 5, true, Decimal::fromRaw(1005000), "=> T D S of August must be whole rupees"},
             {"2026-27", "E0001", 12, false, Decimal(int64_t(10000000000)), "=> Salary of March is more than 10 digits"},
             {"2027-28", "E0005", 0, false, Decimal(0),
              "=> The standard deduction of the assessment year 2027-28 is not known to this program; nothing was "
              "saved"},
             {"2026-27", "E0006", 0, false, Decimal(0),
              "=> The salaries of employee E0006 come from the detailed salary entry and can't be changed here"},
             {"2026-27", "E0404", 0, false, Decimal(0), "=> Employee E0404 has no row of the year 2026-27 in assessee"},
         }) {
        // Starts from amounts that would be accepted, so that the one value replaced below is the
        // only cause of a refusal.
        ledger::MonthAmounts salary = same(1000), tds = same(100);
        if (k.month) (k.tdsBox ? tds : salary)[size_t(k.month - 1)] = k.value;
        const std::string before = stored(k.code);
        const ledger::SummaryOutcome out = ledger::saveSummary(k.year, k.code, salary, tds);
        EXPECT_EQ(out.fault, k.fault) << k.code;
        EXPECT_EQ(out.month, k.month) << k.code;
        EXPECT_EQ(stored(k.code), before) << k.code;
    }
    EXPECT_TRUE(calls.empty());
}

// The stored figures are chosen so that each panel line can be worked out by hand, with losses
// among them to check the signs.
TEST_F(SummaryTest, PanelShowsTheEngineResults) {
    setAssessee("E0001", {{"t_salary", Decimal(550000)}, {"st_ded", Decimal(50000)}, {"p_in_house", Decimal(1000)},
                          {"n_in_house", Decimal(-3000)}, {"in_winning", Decimal(10)}, {"p_in_other", Decimal(20)},
                          {"n_in_other", Decimal(-5)}, {"f1", Decimal(550000)}, {"f2", Decimal(-2000)},
                          {"f6", Decimal(25)}, {"t_ded_us80", Decimal(150000)}, {"inc_nr_rat", Decimal(398030)},
                          {"tot_in_tax", Decimal(7402)}, {"rebate_88", Decimal(7402)}, {"surcharge", Decimal(0)},
                          {"bf2", Decimal(300)}, {"tot10", Decimal(12300)}, {"tds", Decimal(1000)},
                          {"tot_ad_tax", Decimal(500)}, {"r_89", Decimal(250)}});
    // The 6000 passed in is the tax deducted on salary; the panel takes it from the caller and the
    // rest from assessee.
    const ledger::SummaryPanel p = ledger::summaryPanel("2026-27", "E0001", Decimal(6000));
    // 1000 - 3000 = -2000 for house property, and 10 + 20 - 5 = 25 for other sources.
    EXPECT_EQ(p.houseProperty, Decimal(-2000));
    EXPECT_EQ(p.otherSources, Decimal(25));
    // 550000 - 2000 + 25 = 548025: a loss on house property lowers the total.
    EXPECT_EQ(p.grossTotal, Decimal(548025));
    // The rebate of 7402 takes up the whole tax of 7402.
    EXPECT_EQ(p.tax, Decimal(0));
    EXPECT_EQ(p.cess, Decimal(300));
    EXPECT_EQ(p.relief89, Decimal(250));
    // The 1500 is 1000 of tds and 500 of tot_ad_tax, so 4800 is left. The relief of 250 is shown
    // but not taken off here.
    EXPECT_EQ(p.balance, Decimal(12300 - 1500 - 6000));
}

// Goes through the window from the menu opener to closing, including a save with nothing loaded
// and one with an unreadable amount.
TEST_F(SummaryTest, MenuOpensTheWindowThatSavesAndShowsResults) {
    company::registerMenuProcedureOpeners();
    ledger::registerSummaryOpeners();
    ASSERT_TRUE(shell::runOpener("salarysummary"));
    ledger::SummaryWindow* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<ledger::SummaryWindow*>(top)) w = s;
    ASSERT_TRUE(w);
    // Opening the window makes the company's folder the current directory; closing it must bring
    // back the one before, as checked at the end.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), zarel()));
    EXPECT_EQ(w->windowTitle(), "EMPLOYEE");
    ASSERT_EQ(w->employees()->rowCount(), 2);
    EXPECT_EQ(w->employees()->item(0, 0)->text(), QString::fromUtf8("JOSÉ D'SOUZA"));
    EXPECT_EQ(w->employees()->item(1, 0)->text(), QString::fromUtf8("ZOË ÅKESSON"));
    w->save();   // nothing loaded yet: nothing saved
    EXPECT_TRUE(calls.empty());

    // Row 1 is E0002, the employee in the new regime.
    w->choose(1);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Account No. E0002 Name ZOË ÅKESSON  PAN NO. ABCDE1234F DOB 17/05/1980"));
    for (int m = 1; m <= 12; ++m) w->salaryBox(m)->setText("60000");
    // Text that is no number has to be stopped in the window, with a message naming the month,
    // before anything is saved.
    w->tdsBox(2)->setText("abc");
    w->save();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text, "=> T D S of May is not an amount");
    EXPECT_TRUE(calls.empty());
    w->tdsBox(2)->setText("2500");
    w->save();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ecode, "E0002");
    // Twelve times 60000.
    EXPECT_EQ(w->salaryTotal()->text(), "720000");
    EXPECT_EQ(w->tdsTotal()->text(), "2500");
    EXPECT_EQ(w->panelBox("Standard Deduction")->text(), "75000");
    EXPECT_EQ(w->panelBox("Total Tax Deducted on Salary")->text(), "2500");
    // The recorder works out no tax, so only the 2500 deducted is left, and it shows as a negative
    // balance.
    EXPECT_EQ(w->panelBox("Balance")->text(), "-2500");
    // The panel shows results only, so its boxes can't be typed in.
    for (const char* label : {"Total Salary Income", "Tax Payable", "Balance"}) EXPECT_FALSE(w->panelBox(label)->isEnabled());
    EXPECT_EQ(empmastField("E0002", "t_ded2"), Decimal(2500));

    w->close();
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), root));
}

}  // namespace
