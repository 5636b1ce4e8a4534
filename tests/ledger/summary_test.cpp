/*
 * The tests check the quarterly summary of tax deducted and deposited, from the stored payments
 * and challans to the rows, the rendered report and the window that asks for it. The fixture fills
 * one quarter with payments, deposits and salary months, along with entries that must be left out.
 * `buildSummary` turns them into rows and also stores these in the SUMMARY table, which the tests
 * read back. Rows are compared as compact strings, so one expected line covers a section's three
 * months and its split. The year 2026-27 stands for dates from April 2025 to March 2026.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>

#include <filesystem>

#include "fixtures/qtapp.h"
#include "ledger/challan_fixture.h"
#include "ledger/summary.h"

namespace {

using namespace tav;
using ledger::SummaryKind;
using ledger::SummaryRow;

// Initialising this variable registers the environment before the tests start; googletest keeps
// the pointer and frees it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class SummaryTest : public test::ChallanFixture {
protected:
    void SetUp() override {
        ChallanFixture::SetUp();
        // The report layouts are copied into the test's own root folder, so that rendering finds
        // them there.
        std::filesystem::create_directories(root + "layouts");
        for (const char* f : {"SUMMARY_s.json", "SUMMARY_q.json"})
            std::filesystem::copy_file(std::string(TAV_SOURCE_DIR) + "/data/layouts/" + f, root + "layouts/" + f);
        shell::globals().xcname = "Soci\xE9t\xE9 Ltd";
        dbf::Table m = dbf::Table::open(companyDir() + "ot_mast");
        // The status decides which half of the split a payment falls into, and the expected rows
        // show that it depends on the section: in 194C status 2 goes to the `c` pair, in 195
        // status 1 does. X9 has no entry here and is counted in the `n` pair.
        for (const auto& [code, section, status] : std::vector<std::tuple<const char*, const char*, int>>{
                 {"P1", "194C", 1}, {"K1", "194C", 2}, {"N1", "195", 1}, {"N2", "195", 2}})
            m.append({{"year", "2026-27"}, {"ocode", code}, {"name", "Ma\xEEtre " + std::string(code)},
                      {"section", section}, {"status", status}});
        m.close();
        pay("194C", "P1", {2025, 7, 5}, 100000, 1000);
        pay("194C", "K1", {2025, 8, 20}, 50000, 1000);
        pay("194C", "X9", {2025, 9, 30}, 9999999999, 10);          // no master; full width
        pay("194C", "P1", {2025, 7, 15}, 7000, 70, "2025-26");    // another year
        pay("194C", "P1", {2025, 10, 1}, 8000, 80);               // the next quarter
        pay("195", "N1", {2025, 7, 5}, 2000, 400);
        pay("195", "N2", {2025, 7, 6}, 1000, 200);
        pay("194A", "P1", {2025, 7, 6}, 4000, 0);                 // paid without tax
        // The challan's month decides where it counts, not its date: this one appears under July.
        // Its interest of 50 is left out, so the month shows 1000.
        deposit("194C", "C1", 4, 1000, 50, {2025, 6, 30});        // month July, dated June
        deposit("194C", "C2", 6, 1010);
        deposit("192", "S1", 4, 5000);
        // June quarter money with no salary tax deducted against it, which the test of empty
        // quarters relies on.
        deposit("192", "S2", 2, 700);
        deposit("CONS", "K7", 5, 300);
        deposit("194J", "J1", 5, 77);
        // the company's salary totals are the employees' months: the Summary counts them
        // again when the stamp of `192` does not match
        paths::makeDirs(companyDir() + "zarel");
        schema::createTable(schema::table("empmast", schema::Folder::Zarel), companyDir() + "zarel/empmast", false);
        dbf::Table e = dbf::Table::open(companyDir() + "zarel/empmast");
        // E1 and E2 give 3000 + 2000 = 5000 for July, while the company row below says 4000. A
        // summary showing 4000 would have used the stale row. The 999 belongs to another year and
        // must not appear.
        e.append({{"year", "2026-27"}, {"code", "E1"}, {"t_ded4", 3000}});
        e.append({{"year", "2026-27"}, {"code", "E2"}, {"t_ded4", 2000}});
        e.append({{"year", "2025-26"}, {"code", "E1"}, {"t_ded5", 999}});
        dbf::Table s = dbf::Table::open(companyDir() + "192");
        s.append({{"year", "2026-27"}, {"t_ded4", 4000}, {"t_ded1", 0}});   // stale: no stamp
    }
    void pay(const std::string& section, const std::string& code, dbf::Date date, int64_t amount, int64_t tax,
             const std::string& year = "2026-27") {
        // The document number comes from the record count, so successive payments in one section
        // get D1, D2 and so on.
        dbf::Table t = dbf::Table::open(companyDir() + section);
        t.append({{"year", year}, {"dno", "D" + std::to_string(t.recCount() + 1)}, {"ocode", code}, {"date", date},
                  {"amount", Decimal(amount)}, {"total_tds", Decimal(tax)}});
    }
    void deposit(const std::string& section, const std::string& dno, int month, int tds, int interest = 0,
                 dbf::Date date = {2025, 8, 1}) {
        ledger::Challan c = challan(dno, month, tds, interest);
        c.dpDate = date;
        addChallan(section, c);
    }
    // Each month reads amount paid / tax deducted / tax deposited, followed by the two halves of
    // the split as amount / tax. Thus m5:50000/1000/0 is a month with tax deducted and nothing
    // deposited.
    static std::string line(const SummaryRow& r) {
        std::string s = r.section;
        for (int i = 0; i < 3; ++i)
            s += " m" + std::to_string(r.month[size_t(i)]) + ":" + r.amt[size_t(i)].toString(0) + "/" +
                 r.tds[size_t(i)].toString(0) + "/" + r.tax[size_t(i)].toString(0);
        return s + " n:" + r.amtNcorp.toString(0) + "/" + r.tdsNcorp.toString(0) + " c:" + r.amtCorp.toString(0) +
               "/" + r.tdsCorp.toString(0);
    }
    static std::vector<std::string> lines(const std::vector<SummaryRow>& rows) {
        std::vector<std::string> out;
        for (const SummaryRow& r : rows) out.push_back(line(r));
        return out;
    }
};

// In 194C the `n` amount is 100000 + 9999999999 = 10000099999, from P1 and X9. A deposit alone is
// enough for a row, as 194J shows, but a payment without tax is not, so 194A is missing. Section
// 192 is left to the salary summary.
TEST_F(SummaryTest, OtherSectionsByMonthWithTheSplitAndConsolidatedLast) {
    EXPECT_EQ(lines(ledger::buildSummary(SummaryKind::Other, "2026-27", 2)),
              (std::vector<std::string>{
                  "194C m4:100000/1000/1000 m5:50000/1000/0 m6:9999999999/10/1010 n:10000099999/1010 c:50000/1000",
                  "194J m4:0/0/0 m5:0/0/77 m6:0/0/0 n:0/0 c:0/0",
                  "195 m4:3000/600/0 m5:0/0/0 m6:0/0/0 n:1000/200 c:2000/400",
                  "CONS m4:0/0/0 m5:0/0/300 m6:0/0/0 n:0/0 c:0/0",
              }));
    // stored in SUMMARY in the same order
    dbf::Table t = dbf::Table::open(root + "SUMMARY");
    ASSERT_EQ(t.liveCount(), 4u);
    // Record numbers start at 1, so records 1 and 4 are the first and last rows.
    EXPECT_EQ(t.record(1).text("section"), "194C");
    EXPECT_EQ(t.record(1).number("amt3"), Decimal(9999999999));
    EXPECT_EQ(t.record(4).text("section"), "CONS");

    report::TextDump dump;
    const report::Rendered r = ledger::renderSummary(SummaryKind::Other, "2026-27", 2, &dump);
    EXPECT_EQ(r.rows, 4u);
    // The eleven-digit figure is the sum from the 194C row; finding it whole shows that the report
    // does not cut wide amounts.
    for (const char* want : {"'Soci\xC3\xA9t\xC3\xA9 Ltd (LED)'" /* the dump is UTF-8 */, "- Quarter 2 (01/07/2025 to 30/09/2025)'", "'July'", "'September'", "'9999999999' right",
                             "'10000099999' right", "'CONS'", "'Total'"})
        EXPECT_NE(dump.text.find(want), std::string::npos) << want << "\n" << dump.text;
}

// A salary row has no amount paid, hence the leading 0. The deducted 5000 comes from the
// employees' months and the deposited 5000 from challan S1.
TEST_F(SummaryTest, SalaryByMonthAndEmptyQuarters) {
    EXPECT_EQ(lines(ledger::buildSummary(SummaryKind::Salary, "2026-27", 2)),
              std::vector<std::string>{"192 m4:0/5000/5000 m5:0/0/0 m6:0/0/0 n:0/0 c:0/0"});
    report::TextDump dump;
    ledger::renderSummary(SummaryKind::Salary, "2026-27", 2, &dump);
    EXPECT_NE(dump.text.find("'5000' right"), std::string::npos) << dump.text;
    // deposited but nothing deducted: no row
    EXPECT_TRUE(ledger::buildSummary(SummaryKind::Salary, "2026-27", 1).empty());
    // An empty result must also clear the rows stored by the previous build, or the table would
    // still show the other quarter.
    EXPECT_EQ(dbf::Table::open(root + "SUMMARY").liveCount(), 0u);
    // payments without tax and no challans keep no row
    EXPECT_TRUE(ledger::buildSummary(SummaryKind::Other, "2026-27", 4).empty());
}

TEST_F(SummaryTest, PeriodsPreselectionAndLeapDay) {
    // The last quarter of 2024-25 runs from January to March 2024, a leap year, so February has to
    // end on the 29th and a payment of that day must count in month 11.
    const ledger::QuarterPeriod p = ledger::quarterPeriod("2024-25", 4);
    EXPECT_EQ(p.months, (std::array<int, 3>{10, 11, 12}));
    EXPECT_EQ(p.monthEnd[1], dbf::Date(2024, 2, 29));
    EXPECT_EQ(p.end, dbf::Date(2024, 3, 31));
    pay("194C", "P1", {2024, 2, 29}, 1000, 10, "2024-25");
    EXPECT_EQ(lines(ledger::buildSummary(SummaryKind::Other, "2024-25", 4)),
              std::vector<std::string>{"194C m10:0/0/0 m11:1000/10/0 m12:0/0/0 n:1000/10 c:0/0"});

    // The proposed quarter changes one month after a quarter ends: 31 July still gives 1 and 1
    // August gives 2. Days before the year give 0, and days after it stay at 4.
    const std::vector<std::pair<dbf::Date, int>> days = {
        {{2025, 3, 31}, 0}, {{2025, 4, 1}, 1}, {{2025, 7, 31}, 1}, {{2025, 8, 1}, 2}, {{2025, 10, 31}, 2},
        {{2025, 11, 1}, 3}, {{2026, 1, 31}, 3}, {{2026, 2, 1}, 4}, {{2026, 9, 1}, 4}};
    for (const auto& [day, q] : days) EXPECT_EQ(ledger::summaryQuarter(day, "2026-27"), q) << day.dmy();
}

// The window must stay open when there is nothing to show and close once a report has been handed
// over.
TEST_F(SummaryTest, WindowSaysNoEntryThenShowsTheQuarter) {
    ledger::registerQuarterSummaryOpeners();
    std::vector<std::tuple<SummaryKind, int, bool>> shown;
    // The hook records the request instead of showing or printing a report. It holds a reference
    // to a local variable, so it has to be removed before the test returns.
    ledger::setSummaryOutput([&](SummaryKind k, int q, bool printer) { shown.emplace_back(k, q, printer); });
    ui::ScriptedMessageBoxes script({ui::answer::Ok});
    ASSERT_TRUE(shell::runOpener("summary_s"));
    QWidget* w = nullptr;
    // The opener does not hand back the window, so it is found by its title among the visible
    // top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == "Report Window") w = top;
    ASSERT_TRUE(w);
    const auto combos = w->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2);
    EXPECT_EQ(combos[1]->currentText(), "Quarter 1");   // 15 June
    QPushButton* view = w->findChild<QPushButton*>();
    view->click();
    // Quarter 1 has the deposit S2 but no deducted salary tax, so there is no row to show.
    EXPECT_EQ(script.texts(), QStringList{"No entry to display"});
    EXPECT_TRUE(w->isVisible());

    combos[0]->setCurrentIndex(1);
    // Qt emits `activated` for a user's choice and not for `setCurrentIndex`, so the signal is
    // sent by hand to make the button change to Print.
    emit combos[0]->activated(1);
    EXPECT_EQ(view->text(), "Print");
    combos[1]->setCurrentIndex(1);
    view->click();
    ASSERT_EQ(shown.size(), 1u);
    // The recorded request carries the quarter number 2, from list index 1, and true for the
    // printer.
    EXPECT_EQ(shown[0], std::make_tuple(SummaryKind::Salary, 2, true));
    EXPECT_FALSE(w->isVisible());
    ledger::setSummaryOutput({});
}

}  // namespace
