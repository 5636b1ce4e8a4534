/*
 * Tests the registers of tax deducted and deposited, from the scratch rows through workbook and
 * printed layout to the report window. Most tests enter masters and payments, build one register
 * for a period and compare rows in stored order, so the sequence of the entries is part of the
 * expectation. Registers of one kind may share a scratch table, and exportSheet and render use
 * whatever the last build left there. DepositTest adds challans with full, partial, excess and
 * absent links. WindowTest replaces the output and the program launcher by recorders, which it
 * removes again when a test ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

#include "fixtures/qtapp.h"
#include "fixtures/xlsxread.h"
#include "ledger/challan_fixture.h"
#include "platform/launch/launch.h"
#include "platform/ui/boxes.h"
#include "registers/register.h"
#include "registers/register_form.h"
#include "registers/register_fixture.h"
#include "shell/wpstc_dates.h"

namespace {

using namespace tav;
using registers::Category;
using registers::Register;
using test::RegisterTest;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The salary tax stored for a month includes cess, so it is split by dividing by 1 plus the rate.
// At 4 percent 1000 / 1.04 is 961.54, giving 962 and 38; at 3 percent 1000 / 1.03 is 970.87,
// giving 971 and 29. The rate changes between the years 2018-19 and 2019-20. Tax and cess add up
// to the total in each case, even for a total of 1, where no cess is left.
TEST(SalarySplit, TaxAndCessFollowTheYearsCessRate) {
    struct Case {
        int total;
        const char* year;
        int tax, cess;
    } cases[] = {{1000, "2026-27", 962, 38}, {1000, "2010-11", 971, 29}, {1000, "2018-19", 971, 29},
                 {1000, "2019-20", 962, 38}, {0, "2026-27", 0, 0},       {52, "2026-27", 50, 2},
                 {1, "2026-27", 1, 0}};
    for (const Case& c : cases) {
        const registers::TaxSplit s = registers::splitSalaryTax(Decimal(c.total), c.year);
        EXPECT_EQ(s.tax, Decimal(c.tax)) << c.total << " " << c.year;
        EXPECT_EQ(s.cess, Decimal(c.cess)) << c.total << " " << c.year;
    }
}

// Salary months come first, then the payments table by table, not sorted by date: E1 of 31 May
// stands before D1 of 10 April because 194 precedes 194A. E1 is stored in table 194 but shows
// 194A, the section of its master P1. D2 has no master, so its section and PAN stay blank.
TEST_F(RegisterTest, DatewiseSalaryMonthsThenPaymentsWithTheirMasters) {
    salary();
    salaryLink("1", "A1", {2025, 5, 7});
    salaryLink("10", "A10", {2026, 2, 7});
    salaryLink("11", "A11", {2026, 3, 7});
    salaryLink("12", "A12", {2026, 4, 7});
    // The blank before the 1 must not keep this link from April. As the later of April's two links
    // it supplies the challan shown, B1 instead of A1.
    salaryLink(" 1", "B1", {2025, 5, 20});   // a later link of April
    master("P1", "194A", 1);
    pay("194A", "D1", "P1", {2025, 4, 10}, 50000, 5000);
    pay("194A", "D2", "X9", {2025, 4, 11}, 9999999999, 1);   // no master
    pay("194A", "D3", "P1", {2025, 4, 12}, 100, 10, "2025-26");   // another year
    pay("194", "E1", "P1", {2025, 5, 31}, 700, 70);
    pay("194", "E2", "P1", {2025, 6, 1}, 700, 70);   // after the period
    // Two salary months, E1, D1 and D2. May counts although its tax is 0; it is the workbook, not
    // the register, that drops rows without tax.
    EXPECT_EQ(registers::build(Register::Datewise, period({2025, 4, 1}, {2025, 5, 31})), 5u);
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "April|07/04/2025|192|||1000|962|38|B1",
                          "May|07/05/2025|192|||0|0|0|",
                          // the sections in the shipped list's order, each table as stored
                          "E1|31/05/2025|194A|P1|PANP1|70|70|0|",
                          "D1|10/04/2025|194A|P1|PANP1|5000|5000|0|",
                          "D2|11/04/2025||X9||1|1|0|",
                      }));
}

// Section and PAN come from the first master with the payee's code in the run's year, whatever
// table holds the payment. So J2, a payment in 194J, shows 194C from Q7, and A1 shows neither
// because R2 exists only in 2025-26.
TEST_F(RegisterTest, DatewiseRowsTakeTheSectionAndPanOfTheirOwnMasterOfTheYear) {
    master("P1", "194A", 1);
    master("P1", "194H", 1, 1, "Duplicate entry");   // the first master of a code counts
    master("Q7", "194C", 2);
    master("R2", "194J", 1, 1, "", "2025-26");         // another year's
    // Sixteen characters for the code. "PAN" plus that code is too long for the PAN field, so the
    // rows show its first ten characters, PANABCDEFG.
    master("ABCDEFGHIJKLMNOP", "194J", 1);             // the code at its full width
    pay("194J", "J1", "ABCDEFGHIJKLMNOP", {2026, 3, 31}, 9999999999, 10);
    pay("194J", "J2", "Q7", {2025, 4, 1}, 500, 11);
    // The leading blank does not prevent the match with master Q7, but the row keeps the code as
    // it was entered.
    pay("194C", "C1", " Q7", {2025, 5, 2}, 100, 7);
    pay("194C", "C2", "P1", {2025, 5, 3}, 200, 8);
    pay("194A", "A1", "R2", {2025, 4, 1}, 300, 9);
    EXPECT_EQ(registers::build(Register::Datewise, year()), 5u);
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "A1|01/04/2025||R2||9|9|0|",
                          "C1|02/05/2025|194C| Q7|PANQ7|7|7|0|",
                          "C2|03/05/2025|194A|P1|PANP1|8|8|0|",
                          "J1|31/03/2026|194J|ABCDEFGHIJKLMNOP|PANABCDEFG|10|10|0|",
                          "J2|01/04/2025|194C|Q7|PANQ7|11|11|0|",
                      }));
    // the same rows again on a second run, and through the sectionwise register
    EXPECT_EQ(registers::build(Register::Datewise, year()), 5u);
    // A second run replaces the first one's rows. Were they added instead, the count would be ten.
    EXPECT_EQ(rows()[3], "J1|31/03/2026|194J|ABCDEFGHIJKLMNOP|PANABCDEFG|10|10|0|");
    registers::Run r = year();
    r.section = "194C";
    // The section chosen here selects the payment table and not the master's section. C2 is
    // included although it shows 194A, and J2 is left out although it shows 194C.
    EXPECT_EQ(registers::build(Register::Sectionwise, r), 2u);
    EXPECT_EQ(rows(Register::Sectionwise), (std::vector<std::string>{"C1|02/05/2025|194C| Q7|PANQ7|7|7|0|",
                                                                      "C2|03/05/2025|194A|P1|PANP1|8|8|0|"}));
}

// Whole calendar months decide, not the day of payment: a period from 15 June still takes June,
// whose tax is dated the 7th. A long period must not repeat a month, and one after the year's last
// month finds none.
TEST_F(RegisterTest, SalaryMonthsOfThePeriodOnceEachAndTheirOwnLinks) {
    salary();
    salaryLink("10", "A10", {2026, 2, 7});
    salaryLink("11", "A11", {2026, 3, 7});
    salaryLink("12", "A12", {2026, 4, 7});
    struct Case {
        dbf::Date from, to;
        std::vector<std::string> months;
    } cases[] = {
        {{2025, 6, 15}, {2025, 7, 14}, {"June", "July"}},
        // 25 months: each month of the year once
        {{2024, 4, 1}, {2026, 4, 30},
         {"April", "May", "June", "July", "August", "September", "October", "November", "December", "January",
          "February", "March"}},
        {{2026, 4, 1}, {2026, 5, 31}, {}},
    };
    for (const Case& c : cases) {
        // The lambda makes the Run in place, because period() leaves the section unset and only
        // salary is wanted here.
        registers::build(Register::Sectionwise, [&] {
            registers::Run r = period(c.from, c.to);
            r.section = "192";
            return r;
        }());
        std::vector<std::string> got;
        // For salary rows the text before the first bar is the name of the month.
        for (const std::string& r : rows(Register::Sectionwise)) got.push_back(r.substr(0, r.find('|')));
        EXPECT_EQ(got, c.months) << c.from.dmy();
    }
    // month 1 takes none of the links of 10, 11 and 12
    registers::build(Register::Datewise, period({2025, 4, 1}, {2025, 4, 30}));
    // An empty challan shows that month 1 is compared as a whole number and not as the beginning
    // of "10", "11" or "12".
    EXPECT_EQ(rows(), std::vector<std::string>{"April|07/04/2025|192|||1000|962|38|"});
    registers::build(Register::Datewise, period({2026, 1, 1}, {2026, 1, 31}));
    // January is the tenth month, so its tax is 10000, and 10000 / 1.04 rounds to 9615, leaving a
    // cess of 385. Its link is the one with pdno "10".
    EXPECT_EQ(rows(), std::vector<std::string>{"January|07/01/2026|192|||10000|9615|385|A10"});
}

// In 194C status 2 is corporate, while in 195 it is status 1. A payment without a master cannot be
// placed, so C3 is listed under both categories; adding the two lists together would count it
// twice.
TEST_F(RegisterTest, SectionwiseCategoryFollowsTheMastersStatus) {
    master("N1", "194C", 1);
    master("K1", "194C", 2);
    master("R1", "195", 1);   // a foreign company
    master("R2", "195", 2);   // an individual abroad
    pay("194C", "C1", "N1", {2025, 5, 1}, 100, 1);
    pay("194C", "C2", "K1", {2025, 5, 2}, 200, 2);
    pay("194C", "C3", "ZZ", {2025, 5, 3}, 300, 3);   // no master
    pay("195", "F1", "R1", {2025, 5, 1}, 400, 4);
    pay("195", "F2", "R2", {2025, 5, 2}, 500, 5);
    struct Case {
        const char* section;
        Category category;
        std::vector<std::string> dnos;
    } cases[] = {
        {"194C", Category::NonCorporate, {"C1", "C3"}}, {"194C", Category::Corporate, {"C2", "C3"}},
        {"194C", Category::All, {"C1", "C2", "C3"}},    {"195", Category::Corporate, {"F1"}},
        {"195", Category::NonCorporate, {"F2"}},        {"195", Category::All, {"F1", "F2"}},
    };
    for (const Case& c : cases) {
        registers::Run r = year();
        r.section = c.section;
        r.category = c.category;
        // The expected list also gives the expected count, so build's return value and the stored
        // rows are held to the same figure.
        EXPECT_EQ(registers::build(Register::Sectionwise, r), c.dnos.size());
        std::vector<std::string> got;
        for (const std::string& s : rows(Register::Sectionwise)) got.push_back(s.substr(0, s.find('|')));
        EXPECT_EQ(got, c.dnos) << c.section << " " << registers::categoryText(c.category);
    }
}

// The pick list holds the masters of the year, by name or by code, for one exact section or for
// ALL. The register then takes the ticked payees in the order of that list and gives each one's
// payments together.
TEST_F(RegisterTest, PickListAndDeducteeWiseRunPayeeByPayee) {
    master("B2", "194 ", 1, 1, "Zoë Traders");
    master("A1", "194A", 1, 1, "Ánand Rao");
    master("C3", "194 ", 2, 1, "Bharat Ltd");
    master("D4", "194 ", 1, 1, "Old", "2025-26");
    auto codes = [](const std::vector<registers::Payee>& l) {
        std::string s;
        for (const auto& p : l) s += company::kit::trim(p.ocode) + " ";
        return s;
    };
    using registers::PayeeOrder;
    EXPECT_EQ(codes(registers::pickList("2026-27", "194", PayeeOrder::Name)), "C3 B2 ");
    // "194" leaves out A1 of 194A, and D4 is missing because it belongs to 2025-26.
    EXPECT_EQ(codes(registers::pickList("2026-27", "194", PayeeOrder::Code)), "B2 C3 ");
    EXPECT_EQ(codes(registers::pickList("2026-27", "194A", PayeeOrder::Name)), "A1 ");
    EXPECT_EQ(codes(registers::pickList("2026-27", "ALL", PayeeOrder::Code)), "A1 B2 C3 ");

    pay("194", "E1", "B2", {2025, 4, 5}, 100, 10);
    pay("194A", "A1", "A1", {2025, 4, 6}, 100, 20);
    pay("194", "E2", "C3", {2025, 4, 7}, 100, 30);
    pay("194", "E3", "B2", {2025, 4, 8}, 100, 40);
    registers::Run r = year();
    r.payees = registers::pickList("2026-27", "ALL", PayeeOrder::Code);   // A1 B2 C3
    // Ticks A1 and B2. E2 belongs to C3, which is not ticked, so three payments remain.
    r.payees[0].ticked = r.payees[1].ticked = true;
    EXPECT_EQ(registers::build(Register::Payeewise, r), 3u);
    // A1's payment of 6 April precedes B2's of 5 April: the payee's place in the list goes before
    // the date.
    EXPECT_EQ(rows(Register::Payeewise), (std::vector<std::string>{
                                             "A1|06/04/2025|194A|A1|PANA1|20|20|0|",
                                             "E1|05/04/2025|194|B2|PANB2|10|10|0|",
                                             "E3|08/04/2025|194|B2|PANB2|40|40|0|",
                                         }));
}

// A payment belongs here when its payee's master has rate type 2, even if no tax was deducted, as
// with C2.
TEST_F(RegisterTest, LowerRateTakesTheMastersOfRateTypeTwoWithoutPan) {
    // Without any master the run must still succeed and give an empty register.
    EXPECT_EQ(registers::build(Register::LowerRate, year()), 0u);
    master("L2", "194J", 1, 2);
    master("L1", "194C", 1, 2);
    master("F1", "194C", 1, 1);
    pay("194C", "C1", "F1", {2025, 5, 1}, 100, 10);
    pay("194C", "C2", "L1", {2025, 5, 2}, 100, 0);
    pay("194J", "J1", "L2", {2025, 5, 3}, 100, 5);
    EXPECT_EQ(registers::build(Register::LowerRate, year()), 2u);
    // L2 was entered before L1, so J1 comes first; neither section nor code order would give this.
    // The dash stands for the PAN column this table does not have.
    EXPECT_EQ(rows(Register::LowerRate), (std::vector<std::string>{"J1|03/05/2025|194J|L2|-|5|5|0|",
                                                                     "C2|02/05/2025|194C|L1|-|0|0|0|"}));
}

// Adds six deposits whose links lead to different balances. A balance is the whole deposit with
// interest, less the amounts linked to its document number in the year: K2 has 1000 + 50 - 1000 =
// 50 left, K4 has 100 - 150 = -50, and K5 has 900 - 400 - 500 = 0.
class DepositTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // The challan's date is set separately because the period of a deposit register goes by
        // it.
        auto dep = [&](const std::string& section, const std::string& dno, int tds, int interest, dbf::Date d) {
            ledger::Challan c = challan(dno, 3, tds, interest);
            c.dpDate = d;
            addChallan(section, c);
        };
        dep("194", "K1", 1000, 0, {2025, 6, 7});     // fully linked
        dep("194A", "K2", 1000, 50, {2025, 5, 7});   // linked, interest left
        dep("192", "K3", 800, 0, {2025, 5, 7});      // no link
        dep("194C", "K4", 100, 0, {2025, 4, 7});     // over-linked
        dep("CONS", "K5", 900, 0, {2025, 4, 30});    // linked to two sections
        dep("194", "K6", 10, 0, {2026, 4, 1});       // after the year
        dbf::Table a = dbf::Table::open(companyDir() + "dep_adj");
        // K5 is deposited under CONS but linked under 194C and 194J, so the links must be gathered
        // by document number and not by section.
        for (const auto& [ddno, section, amt] : std::vector<std::tuple<const char*, const char*, int>>{
                 {"K1", "194", 1000}, {"K2", "194A", 1000}, {"K4", "194C", 150}, {"K5", "194C", 400},
                 {"K5", "194J", 500}})
            a.append({{"year", "2026-27"}, {"ddno", ddno}, {"section", section}, {"pdno", "X"}, {"adj_amt", amt}});
        // A link for the full 800 but of another year; K3 must still count as having none.
        a.append({{"year", "2025-26"}, {"ddno", "K3"}, {"section", "192"}, {"pdno", "1"}, {"adj_amt", 800}});
    }
    // The deposit registers share one scratch table, so this shows the latest build, and reg only
    // decides whether the balance is added to the text.
    std::vector<std::string> deposits(Register reg) {
        std::vector<std::string> out;
        const dbf::Table t = dbf::Table::open(companyDir() + "tdp_trans");
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            out.push_back(company::kit::trim(v.text("dno")) + " " + v.text("section") +
                          (reg == Register::Unadjusted ? " " + v.number("bamount").toString(0) : ""));
        }
        return out;
    }
};

// K6, dated 1 April 2026, lies one day past the period and is absent throughout. The rows keep the
// order in which the deposits were entered.
TEST_F(DepositTest, RegistersOfDepositsAndTheirBalances) {
    EXPECT_EQ(registers::build(Register::DepositDatewise, year()), 5u);
    EXPECT_EQ(deposits(Register::DepositDatewise),
              (std::vector<std::string>{"K1 194", "K2 194A", "K3 192", "K4 194C", "K5 CONS"}));
    registers::Run r = year();
    // The section is that of the deposit itself: "194" does not bring in 194A, and 194J finds
    // nothing although K5 has a link there.
    for (const auto& [section, want] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {"194", {"K1 194"}}, {"CONS", {"K5 CONS"}}, {"194J", {}}}) {
        r.section = section;
        EXPECT_EQ(registers::build(Register::DepositSectionwise, r), want.size()) << section;
        EXPECT_EQ(deposits(Register::DepositSectionwise), want) << section;
    }
    // K1 and K5 are used up exactly and drop out. K4 stays with its negative balance, so the test
    // is for a balance other than zero.
    EXPECT_EQ(registers::build(Register::Unadjusted, year()), 3u);
    EXPECT_EQ(deposits(Register::Unadjusted), (std::vector<std::string>{"K2 194A 50", "K3 192 800", "K4 194C -50"}));
    EXPECT_EQ(registers::build(Register::Unadjusted, period({2026, 4, 2}, {2026, 4, 3})), 0u);
    // A run without results must also clear the rows of the run before it.
    EXPECT_EQ(dbf::Table::open(companyDir() + "tdp_trans").liveCount(), 0u);
}

// The workbook is sorted by deposit date, while the scratch table keeps the order of entry. Equal
// dates keep their stored order, which is why K2 stays ahead of K3.
TEST_F(DepositTest, DepositsWorkbookInDateOrderWithBoldHeadings) {
    registers::build(Register::DepositDatewise, year());
    const workbook::SaveResult saved = registers::exportSheet(Register::DepositDatewise, root);
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.path, root + "tds_dp.xlsx");
    const test::Xlsx book = test::readXlsx(saved.path);
    ASSERT_EQ(book.sheets.size(), 1u);
    const test::XlsxSheet& s = book.sheet("MyData");
    const char* heads[] = {"Document Number", "Deposit Date", "Section", "Month", "BSR Code", "Challan Number",
                           "TDS", "Surcharge", "Cess", "Interest", "Other", "Total Deposit"};
    for (int c = 0; c < 12; ++c) {
        const std::string ref = workbook::columnName(c + 1) + "1";
        EXPECT_EQ(s.text(ref), heads[c]);
        EXPECT_TRUE(s.format(ref).bold) << ref;
    }
    EXPECT_FALSE(s.format("A2").bold);
    std::string order;
    for (int row = 2; row <= s.lastRow(); ++row) order += s.text("A" + std::to_string(row)) + " ";
    EXPECT_EQ(order, "K4 K5 K2 K3 K1 ");   // K2 and K3 on one date: as stored
    // Row 3 is K5 with its total of 900, and row 4 below is K2 with its interest of 50.
    EXPECT_EQ(s.text("L3"), "900");
    EXPECT_EQ(s.text("J4"), "50");
    EXPECT_EQ(s.text("C2"), "194C");
    EXPECT_EQ(s.type("B2"), "number");   // a date value
    EXPECT_EQ(s.format("B2").numberFormat, "dd/mm/yyyy");
    // The heading has 15 characters, so the first column needs a little more than that.
    EXPECT_GE(s.widths.at(1), 16.0);   // "Document Number" fits
}

// Checks that the sheet is narrower than the register it comes from: D0 and the salary of May are
// in the scratch table with zero tax but not in the workbook.
TEST_F(RegisterTest, DeductedWorkbookDropsRowsWithoutTaxAndSortsByDate) {
    salary();
    master("P1", "194A", 1);
    pay("194A", "D1", "P1", {2025, 4, 2}, 50000, 5000);
    pay("194A", "D0", "P1", {2025, 4, 3}, 50000, 0);
    pay("194A", "D2", "P1", {2025, 4, 7}, 100, 1);
    registers::build(Register::Datewise, period({2025, 4, 1}, {2025, 5, 31}));
    ASSERT_TRUE(registers::exportSheet(Register::Datewise, root).ok);
    const test::Xlsx book = test::readXlsx(root + "tds_ded.xlsx");
    const test::XlsxSheet& s = book.sheet("MyData");
    EXPECT_EQ(s.text("F1"), "PAN Number");
    EXPECT_EQ(s.text("L1"), "Challan No.");
    EXPECT_TRUE(s.format("L1").bold);
    std::string order;
    for (int row = 2; row <= s.lastRow(); ++row) order += s.text("A" + std::to_string(row)) + " ";
    // April's salary and D2 both fall on 7 April and keep their stored order, with salary rows
    // first.
    EXPECT_EQ(order, "D1 April D2 ");   // May has no tax; April's salary before the payment of its date
    // Row 3 is the salary of April, which has no payee, so a fixed word stands in the name column.
    // Row 2 is D1 with the PAN of its master.
    EXPECT_EQ(s.text("E3"), "Employees");
    EXPECT_EQ(s.text("F2"), "PANP1");

    // nothing with tax: the headings alone
    dbf::Table::open(companyDir() + "192", dbf::OpenMode::Exclusive).zap();
    // The only payment on this day is D0 with no tax. The salary table had to be emptied first,
    // since even a single day in April brings in the whole salary month with its 1000.
    registers::build(Register::Datewise, period({2025, 4, 3}, {2025, 4, 3}));
    ASSERT_TRUE(registers::exportSheet(Register::Datewise, root).ok);
    const test::Xlsx emptyBook = test::readXlsx(root + "tds_ded.xlsx");
    const test::XlsxSheet& empty = emptyBook.sheet("MyData");
    EXPECT_EQ(empty.lastRow(), 1);
    EXPECT_EQ(empty.text("A1"), "Document Number");

    // lower rate: a plain copy headed by the column names
    master("L1", "194A", 1, 2);
    pay("194A", "D5", "L1", {2025, 4, 9}, 100, 3);
    // A different register with its own file. Its headings are the field names and are not bold,
    // unlike the worded headings above.
    registers::build(Register::LowerRate, year());
    ASSERT_TRUE(registers::exportSheet(Register::LowerRate, root).ok);
    const test::Xlsx lowBook = test::readXlsx(root + "tds_lowerdw.xlsx");
    const test::XlsxSheet& low = lowBook.sheet("MyData");
    EXPECT_EQ(low.text("A1"), "dno");
    EXPECT_EQ(low.text("H1"), "total_rat");
    EXPECT_FALSE(low.format("A1").bold);
    EXPECT_EQ(low.text("A2"), "D5");
    EXPECT_EQ(low.lastRow(), 2);
}

// Prints two payments and checks heading, a PAN and both totals. The company name goes in as
// Windows-1252 and has to appear as UTF-8.
TEST_F(RegisterTest, LayoutsCarryTheHeadAndTotals) {
    master("P1", "194A", 2);
    pay("194A", "D1", "P1", {2025, 4, 2}, 50000, 5000);
    pay("194A", "D2", "P1", {2025, 4, 7}, 1234567890, 7);
    registers::Run r = year();
    // P1 has status 2, which is corporate outside 195, so both payments pass the category filter.
    r.section = "194A";
    r.category = Category::Corporate;
    registers::build(Register::Sectionwise, r);
    const registers::Heading h{"Soci\xE9t\xE9 G\xE9n\xE9rale", "LED", "2026-27",
                               registers::title(Register::Sectionwise, "194A"), {2025, 4, 1}, {2026, 3, 31},
                               "194A", "Corporate"};
    report::TextDump dump;
    EXPECT_EQ(registers::render(Register::Sectionwise, h, &dump).rows, 2u);
    // The totals are 50000 + 1234567890 = 1234617890 paid and 5000 + 7 = 5007 deducted. The large
    // amount also shows that ten digits print without being cut.
    for (const char* want : {"'Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale (LED)'", "'Assessment Year 2026-27'",
                             "'Tax Deducted - Section 194A (01/04/2025 to 31/03/2026)'",
                             "'Section: 194A     Category: Corporate'", "'PANP1'", "'1234617890' right",
                             "'5007' right", "'Total'"})
        EXPECT_NE(dump.text.find(want), std::string::npos) << want << "\n" << dump.text;

    // the datewise layout serves the lower-rate table, which has no PAN
    master("L1", "194A", 1, 2);
    pay("194A", "D3", "L1", {2025, 4, 9}, 100, 3);
    // r still asks for the corporate category, while L1 has status 1; D3 is listed all the same,
    // so this register does not go by category.
    registers::build(Register::LowerRate, r);
    report::TextDump low;
    EXPECT_EQ(registers::render(Register::LowerRate, h, &low).rows, 1u);
    EXPECT_NE(low.text.find("'D3'"), std::string::npos) << low.text;
}

// Two registers are printed from the same scratch table, each right after its own build. The
// heading h serves both, since only the first print has its title checked.
TEST_F(DepositTest, DepositLayoutsTotalTheMoney) {
    const registers::Heading h{"Co", "LED", "2026-27", registers::title(Register::Unadjusted, ""),
                               {2025, 4, 1}, {2026, 3, 31}, "", ""};
    registers::build(Register::Unadjusted, year());
    report::TextDump dump;
    EXPECT_EQ(registers::render(Register::Unadjusted, h, &dump).rows, 3u);
    // The -50 of K4 must print with its sign, and the deposits are totalled in full and not as
    // what is left of them.
    for (const char* want : {"'Unadjusted Deposits (01/04/2025 to 31/03/2026)'", "'-50' right", "'800' right",
                             "'Balance' right", "'1950' right" /* 1050 + 800 + 100 */})
        EXPECT_NE(dump.text.find(want), std::string::npos) << want << "\n" << dump.text;
    registers::build(Register::DepositDatewise, year());
    report::TextDump dpd;
    EXPECT_EQ(registers::render(Register::DepositDatewise, h, &dpd).rows, 5u);
    EXPECT_NE(dpd.text.find("'3850' right"), std::string::npos) << dpd.text;   // 1000+1050+800+100+900
}

// ---- the window ----

class WindowTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        registers::setRegisterOutput([this](Register r, int pos) { outputs.push_back({r, pos}); });
        launch::setLauncher(&launcher);
    }
    void TearDown() override {
        registers::setRegisterOutput({});
        launch::setLauncher(nullptr);
        RegisterTest::TearDown();
    }
    // Gives the window a chance to finish its opening events, since those may move the focus or
    // set the fields the tests read next.
    registers::ReportWindow* open(const std::string& name) {
        QPointer<registers::ReportWindow> w = registers::openRegisterWindow(name);
        settle();
        return w;
    }
    std::vector<std::pair<Register, int>> outputs;
    // Keeps each request to open a file, and its result can be set to false to act as a missing
    // program.
    launch::RecordingLauncher launcher;
};

// xsec is set once before the loop, so each window starts from what the one before left. The first
// three give "194" without its trailing blank, ptdssw sets salary, and ptdspw empties it because
// payees are picked from several sections.
TEST_F(WindowTest, OpeningDefaultsAndCaptions) {
    shell::globals().xsec = "194 ";
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        QStringList outputs;
        int current;
        const char* xsec;
    } cases[] = {
        {"ptdsdw", "01/04/2025", "31/03/2026", {"Screen", "Printer", "Excel"}, 2, "194"},
        {"ptdsdpd", "01/04/2025", "15/06/2025", {"Screen", "Printer", "Excel"}, 2, "194"},
        {"ppend_ad", "01/04/2025", "31/03/2026", {"Screen", "Printer"}, 0, "194"},
        {"ptdssw", "01/04/2025", "31/03/2026", {"Screen", "Printer", "Excel"}, 2, "192"},
        {"ptdspw", "01/04/2025", "31/03/2026", {"Screen", "Printer", "Excel"}, 2, ""},
    };
    for (const Case& c : cases) {
        QPointer<registers::ReportWindow> w = open(c.name);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), "Report Window");
        EXPECT_EQ(w->fromBox()->text(), c.from) << c.name;
        EXPECT_EQ(w->toBox()->text(), c.to) << c.name;
        QStringList items;
        for (int i = 0; i < w->output()->count(); ++i) items << w->output()->itemText(i);
        EXPECT_EQ(items, c.outputs) << c.name;
        EXPECT_EQ(w->output()->currentIndex(), c.current) << c.name;
        EXPECT_EQ(w->button()->text(), "View") << c.name;
        EXPECT_EQ(shell::globals().xsec, c.xsec) << c.name;
        EXPECT_EQ(shell::globals().vsdate, dbf::Date(2025, 4, 1));
        // picking an output captions the button
        const char* three[] = {"View", "Print", "Excel"};
        // Goes from the last entry to the first, so the caption has to change back as well. A
        // window with two outputs uses only the first two captions.
        for (int i = w->output()->count() - 1; i >= 0; --i) {
            w->output()->setCurrentIndex(i);
            // setCurrentIndex alone does not emit activated, the signal that stands for a user's
            // choice.
            emit w->output()->activated(i);
            EXPECT_EQ(w->button()->text(), three[i]) << c.name << i;
        }
        w->close();
        settle();
    }
    // the sectionwise window's category follows the section
    QPointer<registers::ReportWindow> w = open("ptdssw");
    EXPECT_EQ(w->sections()->count(), 17);
    // The category stays locked on "All" while the section is 192, since salary has no payee whose
    // status could decide it.
    EXPECT_FALSE(w->category()->isEnabled());
    EXPECT_EQ(w->category()->currentText(), "All");
    w->sections()->setCurrentIndex(3);
    emit w->sections()->activated(3);
    EXPECT_EQ(shell::globals().xsec, "194A");
    EXPECT_TRUE(w->category()->isEnabled());
    w->close();
    w = open("ptdsdps");
    QStringList b;
    for (int i = 0; i < w->sections()->count(); ++i) b << w->sections()->itemText(i);
    // The deposit window offers CONS between 194R and 194T, for deposits that cover several
    // sections. The payment registers have no such entry.
    EXPECT_EQ(b.mid(15), (QStringList{"194R", "CONS", "194T"}));
    w->close();
}

// The dates are checked when the focus reaches the button, not while they are typed. A failed
// check sends the focus back to a date box, and the cases say which: with both blank two messages
// come and To gets it, with only From blank it is From, and a reversed period goes to To. Equal
// dates are accepted as a period of one day.
TEST_F(WindowTest, DateChecksWhenTheButtonGetsTheFocus) {
    struct Case {
        const char* from;
        const char* to;
        QStringList texts;
        bool toHasFocus;
    } cases[] = {
        {"  /  /    ", "  /  /    ", {"From Date cannot be Blank !", "Date cannot be Blank !"}, true},
        {"  /  /    ", "31/03/2026", {"From Date cannot be Blank !"}, false},
        {"02/04/2025", "01/04/2025", {"Report Ending Date cannot be less than Starting Date !"}, true},
        {"01/04/2025", "01/04/2025", {}, false},
    };
    for (const Case& c : cases) {
        QPointer<registers::ReportWindow> w = open("ptdsdw");
        // hasFocus is true only in the active window, so the window is made active before the
        // focus is moved about.
        QApplication::setActiveWindow(w);
        w->fromBox()->setText(c.from);
        w->toBox()->setText(c.to);
        // The focus starts away from the button, so that setting it there below is a real change
        // and triggers the check.
        w->output()->setFocus();
        settle();
        // Set up after the fields are filled, so only messages from the move to the button are
        // counted.
        ui::ScriptedMessageBoxes boxes;
        w->button()->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(boxes.texts(), c.texts) << c.from << " " << c.to;
        for (const auto& r : boxes.records()) EXPECT_EQ(r.flags, 32);
        if (!c.texts.isEmpty()) {
            // Both boxes are looked at, since the focus must be in exactly the expected one and
            // not somewhere else.
            EXPECT_EQ(c.toHasFocus, w->toBox()->hasFocus()) << c.from;
            EXPECT_EQ(!c.toHasFocus, w->fromBox()->hasFocus()) << c.from;
        } else {
            EXPECT_TRUE(w->button()->hasFocus());
        }
        // The QPointer is tested because the window may already be gone.
        if (w) w->close();
        settle();
    }
}

// An empty run leaves the ordinary window open with a message, while the lower-rate window closes.
// The second half ticks payees by toggle, by typing and all at once, and checks that the grid and
// payees() agree after each.
TEST_F(WindowTest, EmptyResultsAndThePickGrid) {
    ui::ScriptedMessageBoxes boxes;
    QPointer<registers::ReportWindow> w = open("ptdsdw");
    // run() is called directly, which passes by the date check tied to the button's focus; the
    // dates the window opened with are used.
    w->run();
    settle();
    EXPECT_EQ(boxes.texts(), QStringList{"No entry to display"});
    EXPECT_TRUE(w && w->isVisible());
    w->close();
    w = open("ptdslower");
    w->run();
    settle();
    EXPECT_FALSE(w && w->isVisible());   // the lower-rate window closes

    master("B2", "194 ", 1);
    master("A1", "194A", 1);
    pay("194", "E1", "B2", {2025, 4, 5}, 100, 10);
    w = open("ptdspw");
    ASSERT_EQ(w->grid()->rowCount(), 2);
    EXPECT_EQ(w->grid()->horizontalHeaderItem(3)->text(), "Name of the Payee");
    // No payee is ticked yet, so the run is refused and the window stays for a choice to be made.
    w->run();
    settle();
    EXPECT_EQ(boxes.texts().last(), "Nothing has been selected");
    EXPECT_TRUE(w->isVisible());
    w->toggle(0);
    // The second toggle takes the first one back, so row 0 is unticked before typing is tried.
    w->toggle(0);
    w->toggle(1);   // B2 (names: "Maître A1", "Maître B2")
    EXPECT_EQ(w->grid()->item(1, 0)->text(), "X");
    // A small x counts as a tick and is turned into "X", which means the window changes the cell
    // while handling its change. That inner change must not undo the tick.
    w->grid()->item(0, 0)->setText("x");   // typed into the mark
    EXPECT_TRUE(w->payees()[0].ticked);
    EXPECT_EQ(w->grid()->item(0, 0)->text(), "X");
    w->grid()->item(0, 0)->setText("");
    EXPECT_FALSE(w->payees()[0].ticked);
    w->selectAll(true);
    EXPECT_EQ(w->grid()->item(0, 0)->text(), "X");
    // Clears every mark so that the run below has B2 alone, whose one payment is enough for an
    // output.
    w->selectAll(false);
    w->toggle(1);
    // Screen is chosen because this window opens on Excel, and the recorder is to receive the run.
    w->output()->setCurrentIndex(0);
    w->run();
    settle();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].first, Register::Payeewise);
    // Opening this window emptied xsec, so the value seen here was set by the run.
    EXPECT_EQ(shell::globals().xsec, "194");
    EXPECT_EQ(shell::globals().vcorp, "All");
    EXPECT_FALSE(w);
}

// Follows one workbook through four endings: opened, saved without a program to open it, not
// writable, and merely copied. Only the third leaves the window open, because there the user has
// no file yet. boxes lives through the whole test, so its count of messages grows from step to
// step.
TEST_F(WindowTest, WorkbookOpensOrTellsWhyNot) {
    // Without the recorder the run writes the workbook and passes it to the launcher.
    registers::setRegisterOutput({});
    master("P1", "194A", 1);
    pay("194A", "D1", "P1", {2025, 4, 2}, 50000, 5000);
    ui::ScriptedMessageBoxes boxes;
    QPointer<registers::ReportWindow> w = open("ptdsdw");
    w->run();
    settle();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].path, root + "tds_ded.xlsx");
    EXPECT_FALSE(w);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // no spreadsheet program: the file stays, its path is told and the run is over
    launcher.result = false;
    w = open("ptdsdw");
    w->run();
    settle();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0], QString::fromStdString("The workbook is saved as " + root +
                                                       "tds_ded.xlsx, but no program could be started to open it."));
    // A failed start must not remove the workbook, since the message has just told the user where
    // to find it.
    EXPECT_TRUE(std::filesystem::exists(root + "tds_ded.xlsx"));
    EXPECT_FALSE(w);
    // Put back so that the later steps do not fail for want of a program.
    launcher.result = true;

    // a file that cannot be written is told, the window stays open
    std::filesystem::create_directory(root + "tds_ded.xlsx.d");
    // The workbook of the earlier run has to go first, as a folder cannot be created where a file
    // of that name exists.
    std::filesystem::remove(root + "tds_ded.xlsx");
    std::filesystem::create_directory(root + "tds_ded.xlsx");   // a folder where the file goes
    // Something inside keeps the folder from being removed or replaced like an empty one, so
    // saving is bound to fail.
    std::filesystem::create_directory(root + "tds_ded.xlsx/keep");
    w = open("ptdsdw");
    w->run();
    settle();
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts()[1].contains("tds_ded.xlsx")) << boxes.texts()[1].toStdString();
    // The reason from the system may already end in a full stop, and the message must not add a
    // second.
    EXPECT_FALSE(boxes.texts()[1].endsWith("..")) << boxes.texts()[1].toStdString();
    EXPECT_TRUE(w && w->isVisible());
    // The failed save must leave what stood in its place untouched.
    EXPECT_TRUE(std::filesystem::exists(root + "tds_ded.xlsx/keep"));
    w->close();

    // the lower-rate copy says where it is
    master("L1", "194A", 1, 2);
    pay("194A", "D5", "L1", {2025, 4, 9}, 100, 3);
    w = open("ptdslower");
    w->run();
    settle();
    // last() is used because the two earlier messages are still in the list. This register's copy
    // is announced by its path, and the window then closes as after any finished run.
    EXPECT_EQ(boxes.texts().last(), QString::fromStdString(" Excel file created at " + root + "tds_lowerdw.xlsx ."));
    EXPECT_FALSE(w);
}

}  // namespace
