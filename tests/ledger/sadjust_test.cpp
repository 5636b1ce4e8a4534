/*
 * The tests here link the month tax of employees to salary challans, cancel such links, and check
 * that the stored amounts still agree. A link is recorded as a row in `dep_adj` and a row in
 * `sdep_adj`, and its amount is added to the month's `adj` field in the company's `192` row and in
 * the employee's `empmast` row. The first group of tests calls the ledger functions directly;
 * later ones drive the windows through their lists, with message boxes answered by a script. Both
 * fixtures fill the tables before a test begins, and the expected figures depend on those amounts
 * and on the order of the links.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QStandardItemModel>

#include <map>
#include <tuple>

#include "fixtures/qtapp.h"
#include "ledger/cansal_form.h"
#include "ledger/salary_fixture.h"
#include "ledger/sadjust_form.h"
#include "ledger/sunadjust_form.h"
#include "platform/ui/text.h"

namespace {

using namespace tav;
using dbf::Date;
namespace kit = company::kit;

// Registered during static initialisation, so the environment is in place before googletest runs
// the first test. Googletest takes ownership of the object, so nothing here deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Windows-1252 names: é, ü, ñ
const std::string kJose = "JOS\xc9 D'SOUZA";
// The escape ends by itself here, because L is not a hexadecimal digit.
const std::string kMuller = "M\xdcLLER ANA";
// The literal is split because E is a hexadecimal digit: written in one piece, the escape would
// run on into the letter and no longer be a single byte.
const std::string kNunez = "NU\xd1" "EZ RAM";

// Months are numbered within the financial year, so 1 is April, 10 is January and 12 is March.
// April tax comes to 12000 (5000 + 2000 + 3000 + 2000), while the challans of that quarter hold
// 10000, so some link has to come up short.
class SalaryAdjustTest : public test::SalaryFixture {
protected:
    // The base fixture goes first because it prepares the tables that the helpers below append to.
    // Changing an amount or a deposit date here shifts the expected figures and the list positions
    // used in the tests.
    void SetUp() override {
        SalaryFixture::SetUp();
        addEmployee("E0001", kJose, {{1, 5000}, {2, 2000}});
        addEmployee("E0002", kMuller, {{1, 2000}, {10, 700}});
        addEmployee("E0003", kNunez, {{1, 3000}});
        addEmployee("E0004", "PLAIN", {{1, 2000}});
        addSalaryChallan("C1", 1, 3000);
        addSalaryChallan("C2", 2, 4000, 500, 500, Date(2025, 5, 7));   // 5000 to link
        addSalaryChallan("C3", 10, 1000, 0, 0, Date(2025, 6, 10));
        addSalaryChallan("C4", 3, 1000);
        addSalaryChallan("C5", 1, 1000);
    }
    // Comparing months alone would miss an amount booked under the wrong challan of the same
    // month, since the month's sum would not change. The second loop therefore compares the two
    // link tables challan by challan.
    void expectAllMonths(const std::string& where) {
        for (int m = 1; m <= 12; ++m) expectMonthConsistent(m, where);
        // each challan's links and salary links agree
        for (const char* dno : {"C1", "C2", "C3", "C4", "C5"}) {
            Decimal links, salaryLinks;
            for (const ledger::SalaryLink& l : ledger::salaryLinksOf("2026-27", dno)) links += l.amount;
            const dbf::Table s = dbf::Table::open(companyDir() + "sdep_adj");
            for (uint32_t r : s.rows())
                if (kit::trim(s.record(r).text("ddno")) == dno) salaryLinks += s.record(r).number("adj_amt");
            EXPECT_EQ(links, salaryLinks) << where << " " << dno;
        }
    }
    // A number that does not exist gives zero as well, so a zero result shows that nothing is
    // listed for it, not that the challan exists.
    Decimal balanceOf(const std::string& dno) {
        for (const auto& l : ledger::salaryChallanLines("2026-27"))
            if (l.dno == dno) return l.balance;
        return Decimal(0);   // fully linked: not listed
    }
};

// The steps run on one set of tables, and each row relies on what the earlier rows left behind.
// Adding, removing or moving a step changes the amounts after it and the two checkpoints tied to
// step numbers.
TEST_F(SalaryAdjustTest, LinkAndCancelSequencesKeepTheFourPlacesInStep) {
    enum Kind { Link, Cancel, CancelMonth };
    struct Step {
        Kind kind;
        std::string challan;
        int month;
        std::string code;
        // A link with amount 0 stands for an expected refusal; the loop then looks for the refusal
        // text instead of success.
        int64_t amount;   // linked, or the link cancelled
        int64_t employeeAdj;   // the employee's adj<month> afterwards
    };
    // For E0001 in April the field goes 3000, 5000, back to 3000 when the C2 link is cancelled,
    // 5000 after linking again, and 0 once the month is cancelled. A link takes the smaller of the
    // tax still pending and the balance of the challan.
    const std::vector<Step> steps = {
        {Link, "C1", 1, "E0001", 3000, 3000},    // short challan: 3000 of 5000, C1 used up
        {Link, "C2", 1, "E0001", 2000, 5000},    // the rest on another challan
        {Link, "C2", 1, "E0002", 2000, 2000},
        {Link, "C2", 1, "E0003", 1000, 1000},    // C2 short again: 1000 of 3000
        {Link, "C3", 10, "E0002", 700, 700},
        {Link, "C1", 1, "E0003", 0, 1000},       // C1 has nothing left: refused, nothing written
        {Link, "C4", 1, "E0004", 1000, 1000},
        {Link, "C5", 1, "E0004", 1000, 2000},    // same employee, month and amount on two challans
        {Cancel, "C4", 1, "E0004", 1000, 1000},  // only C4's pair goes
        {Cancel, "C2", 1, "E0001", 2000, 3000},
        {Link, "C2", 1, "E0001", 2000, 5000},
        {CancelMonth, "", 1, "E0001", 0, 0},     // April only: January's link stays
        {Cancel, "C3", 10, "E0002", 700, 0},
    };
    // Raised before its first use, so the checkpoints below mean the state after the fifth and the
    // ninth step, counted from one.
    int i = 0;
    for (const Step& s : steps) {
        const std::string where = "step " + std::to_string(++i);
        if (s.kind == Link) {
            const ledger::SalaryLinkOutcome out = ledger::linkSalary("2026-27", s.challan, s.month, s.code);
            // The amount is compared in the refused case too, which proves that a refusal reports
            // zero and not the amount asked for.
            if (s.amount == 0) EXPECT_NE(out.refusal.find("has no unadjusted balance left"), std::string::npos) << where;
            else EXPECT_TRUE(out.ok()) << where << " " << out.refusal;
            EXPECT_EQ(out.amount, Decimal(s.amount)) << where;
        } else if (s.kind == Cancel) {
            // Month, amount and employee together pick out the link on the given challan. The
            // display text is left empty, as the cancel does not need it.
            ledger::SalaryLink l;
            l.month = s.month;
            l.amount = Decimal(s.amount);
            l.ecode = s.code;
            EXPECT_EQ(ledger::cancelSalaryLink("2026-27", s.challan, l), "") << where;
        } else {
            // The call takes neither challan nor employee: it clears the month on every challan.
            // The code in the step only says whose field is read afterwards.
            ledger::cancelSalaryMonth("2026-27", s.month);
        }
        EXPECT_EQ(adjOf(s.code, s.month), Decimal(s.employeeAdj)) << where;
        expectAllMonths(where);
        // By now April has 3000 + 2000 + 2000 + 1000 = 8000 linked and January has 700. If month 1
        // also matched month 10, the first sum would be 8700.
        if (i == 5) {
            EXPECT_EQ(ledger::salaryMonthTotals("2026-27", 1).links, Decimal(8000));   // "1" is not "10"
            EXPECT_EQ(ledger::salaryMonthTotals("2026-27", 10).links, Decimal(700));
            // C1 gave its 3000 and C2 its 5000 (2000 + 2000 + 1000), so both have left the list
            // and the helper reports zero. C3 keeps 1000 - 700 = 300.
            EXPECT_EQ(balanceOf("C1"), Decimal(0));
            EXPECT_EQ(balanceOf("C2"), Decimal(0));
            EXPECT_EQ(balanceOf("C3"), Decimal(300));
        }
        // E0004 had 1000 of April on C4 and another 1000 on C5. Cancelling the first must not take
        // the second, though month, amount and employee are the same.
        if (i == 9) {
            const auto c5 = ledger::salaryLinksOf("2026-27", "C5");
            ASSERT_EQ(c5.size(), 1u);
            EXPECT_EQ(c5[0].ecode, "E0004");
            EXPECT_TRUE(ledger::salaryLinksOf("2026-27", "C4").empty());
        }
    }
    // April cancelled on every challan, January's cancelled by hand: nothing is left
    EXPECT_EQ(liveRows("dep_adj"), 0u);
    // Both link tables have to be empty, since a row left in one of them would break the pairing
    // between the two.
    EXPECT_EQ(liveRows("sdep_adj"), 0u);
    for (const char* code : {"E0001", "E0002", "E0003", "E0004"})
        for (int m : {1, 2, 10}) EXPECT_EQ(adjOf(code, m), Decimal(0)) << code << " " << m;
    // cancelling packs the link tables
    EXPECT_EQ(dbf::Table::open(companyDir() + "dep_adj").recCount(), 0u);
}

// One link is followed into the tables it writes, field by field. E0003 has 3000 of April tax and
// C2 holds 5000, so the tax is linked whole.
TEST_F(SalaryAdjustTest, LinkRowsCarryTheChallanMonthAndEmployee) {
    ASSERT_TRUE(ledger::linkSalary("2026-27", "c2", 1, "E0003").ok());   // number typed in lower case
    const dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
    ASSERT_EQ(adj.liveCount(), 1u);
    const dbf::RecordView a = adj.record(adj.rows().front());
    EXPECT_EQ(kit::trim(a.text("ccode")), "LED");
    EXPECT_EQ(kit::trim(a.text("section")), "192");
    // Compared raw because trimming would hide a leading blank. The month is text here,
    // left-aligned in ten characters, whereas `sdep_adj` keeps it as a number.
    EXPECT_EQ(a.raw(adj.fieldIndex("pdno")), "1         ");   // no leading blank
    // For a salary link this field holds the employee code, which ties the row to its partner in
    // `sdep_adj`.
    EXPECT_EQ(kit::trim(a.text("cert_no")), "E0003");
    // The stored number is the challan's own spelling, not the lower case that was passed in.
    EXPECT_EQ(kit::trim(a.text("ddno")), "C2");
    EXPECT_EQ(a.date("dp_date"), Date(2025, 5, 7));
    EXPECT_EQ(kit::trim(a.text("bankcode")), "0510001");
    EXPECT_EQ(kit::trim(a.text("challan")), "12345");
    EXPECT_EQ(a.number("adj_amt"), Decimal(3000));
    const dbf::Table s = dbf::Table::open(companyDir() + "sdep_adj");
    ASSERT_EQ(s.liveCount(), 1u);
    const dbf::RecordView v = s.record(s.rows().front());
    EXPECT_EQ(kit::trim(v.text("ecode")), "E0003");
    EXPECT_EQ(v.number("month"), Decimal(1));
    EXPECT_EQ(kit::trim(v.text("bank_name")), "State Bank");
    // the year's 192 row was made for it
    const dbf::Table y = dbf::Table::open(companyDir() + "192");
    // The fixture adds no `192` row for the year, so the link itself has to create it. A second
    // row for the same year would make the count fail.
    ASSERT_EQ(y.liveCount(), 1u);
    EXPECT_EQ(y.record(y.rows().front()).number("adj1"), Decimal(3000));
    EXPECT_EQ(kit::trim(y.record(y.rows().front()).text("year")), "2026-27");
}

// The windows read challan numbers, employee codes and links back out of the displayed lines, so
// the column widths are part of the contract. A change in a line's layout has to be matched in the
// function that reads it.
TEST_F(SalaryAdjustTest, ListsAreFixedWidthAndReadBack) {
    ASSERT_TRUE(ledger::linkSalary("2026-27", "C2", 1, "E0003").ok());
    std::vector<std::string> lines;
    for (const auto& l : ledger::salaryChallanLines("2026-27")) lines.push_back(l.text);
    // by deposit date; C2 keeps 2000 of its 5000
    ASSERT_EQ(lines.size(), 5u);
    // The third column is the challan's total and the fourth its balance: 4000 + 500 + 500 = 5000,
    // less the 3000 linked. The last column is the challan's month, right-aligned in two places.
    EXPECT_EQ(lines[0], "C2        |07/05/2025|      5000|      2000|          | 2");
    EXPECT_EQ(ledger::readSalaryChallanNumber(lines[0]), "C2");
    const auto linked = ledger::salaryLinkedLines("2026-27");
    // This list shows challans without links too, which is why it has five lines. Its fourth
    // column is the linked amount, left blank where nothing is linked.
    ASSERT_EQ(linked.size(), 5u);
    EXPECT_EQ(linked[0].text, "C2        |07/05/2025|      5000|      3000");
    EXPECT_EQ(linked[1].text, "C1        |01/06/2025|      3000|          ");

    // April still has E0001, E0002 and E0004 pending, in that order, so index 1 is E0002.
    const auto pending = ledger::pendingEmployees("2026-27", 1);
    ASSERT_EQ(pending.size(), 3u);   // E0003 is all linked
    // The line keeps the name in its Windows-1252 bytes; turning it into display text is left to
    // the window.
    EXPECT_EQ(pending[1].text, "E0002     |      2000|" + kMuller);
    EXPECT_EQ(ledger::readEmployeeCode(pending[1].text), "E0002");
    // E0002 is the one employee with January tax, 700 of it.
    EXPECT_EQ(ledger::pendingEmployees("2026-27", 10).size(), 1u);
    EXPECT_EQ(ledger::readEmployeeCode(""), "");

    const auto links = ledger::salaryLinksOf("2026-27", "C2");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].text, "April     |1         |      3000|E0003");
    // The line has to carry enough to name the link again when it is cancelled: month number,
    // amount and employee. An empty line yields no link rather than one with zeros.
    const auto back = ledger::readSalaryLinkLine(links[0].text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->month, 1);
    EXPECT_EQ(back->amount, Decimal(3000));
    EXPECT_EQ(back->ecode, "E0003");
    EXPECT_FALSE(ledger::readSalaryLinkLine(""));

    // Month 0 falls into the first quarter, and the other cases sit at the edges: 3 is still the
    // first quarter, 4 opens the second, and 10 and 12 share the last.
    struct Q { int month; std::array<int, 3> months; };
    for (const Q& k : std::vector<Q>{{0, {1, 2, 3}}, {3, {1, 2, 3}}, {4, {4, 5, 6}}, {9, {7, 8, 9}},
                                     {10, {10, 11, 12}}, {12, {10, 11, 12}}})
        EXPECT_EQ(ledger::quarterMonths(k.month), k.months) << k.month;
    // The month number is right-aligned in two places, so month 1 has a blank before it and month
    // 12 follows the word directly.
    EXPECT_EQ(ledger::cancelMonthQuestion(1), "This will CANCEL ALL Adjustment for the month 1, Are you Sure");
    EXPECT_EQ(ledger::cancelMonthQuestion(12), "This will CANCEL ALL Adjustment for the month12, Are you Sure");
    // Two blanks, then the name padded to ten characters, which gives twelve in total for a short
    // name and a long one alike.
    EXPECT_EQ(ledger::monthLine(1), "  April     ");
    EXPECT_EQ(ledger::monthLine(6), "  September ");
}

// One good link is made first, so the refusals are tried against tables that hold something and
// the final counts can show that it was left alone.
TEST_F(SalaryAdjustTest, BadLinksAndCancelsAreRefusedAndChangeNothing) {
    addChallan("194C", challan("N1", 1, 1000));
    ASSERT_TRUE(ledger::linkSalary("2026-27", "C2", 1, "E0002").ok());
    // `says` is a fragment of the expected refusal. Testing the wording and not just the failure
    // proves that the request was stopped for the intended reason.
    struct Case { std::string challan; int month; std::string code; std::string says; };
    for (const Case& k : std::vector<Case>{
             {"N1", 1, "E0001", "not a salary challan"},   // a challan of another section
             {"XX", 1, "E0001", "not a salary challan"},
             {"C2", 4, "E0001", "not in the quarter"},     // July on a challan of May
             {"C3", 1, "E0002", "not in the quarter"},     // April on a challan of January
             {"C2", 1, "E0099", "has no row of the year"},
             {"C2", 3, "E0001", "has no tax of June left to adjust"},   // nothing deducted in June
             {"C2", 1, "E0002", "has no tax of April left to adjust"},  // linked whole already
         }) {
        // C2 belongs to month 2, so it covers months 1 to 3 and July, month 4, is outside. C3
        // belongs to month 10 and covers 10 to 12, so April is outside.
        const ledger::SalaryLinkOutcome out = ledger::linkSalary("2026-27", k.challan, k.month, k.code);
        EXPECT_NE(out.refusal.find(k.says), std::string::npos) << k.challan << " [" << out.refusal << "]";
        EXPECT_EQ(out.amount, Decimal(0));
    }
    // The stored link is 2000 of April for E0002 on C2. An amount off by one rupee finds no link,
    // and neither does the right amount on another challan.
    ledger::SalaryLink wrong{1, Decimal(1999), "E0002", {}};
    EXPECT_NE(ledger::cancelSalaryLink("2026-27", "C2", wrong), "");
    wrong.amount = Decimal(2000);
    EXPECT_NE(ledger::cancelSalaryLink("2026-27", "C1", wrong), "");   // the link is on C2
    // After seven refused links and two refused cancels, the tables still hold the single link
    // made at the start.
    EXPECT_EQ(liveRows("dep_adj"), 1u);
    EXPECT_EQ(liveRows("sdep_adj"), 1u);
    EXPECT_EQ(adjOf("E0002", 1), Decimal(2000));
    EXPECT_EQ(adjOf("E0001", 1), Decimal(0));
    expectMonthConsistent(1, "after refusals");
}

// Two links that agree in challan, month, amount and employee cannot be told apart, so a cancel
// has to stop after the first match. Removing both would leave the month's field at 0 instead of
// 2000.
TEST_F(SalaryAdjustTest, CancellingOneOfTwoAlikeLinksOfAChallanUndoesOnlyThatOne) {
    ASSERT_EQ(ledger::linkSalary("2026-27", "C2", 1, "E0004").amount, Decimal(2000));
    // The first link used up the 2000 of April tax. Raising the month to 4000 makes another 2000
    // pending, and C2 still has 3000 to cover it.
    setEmpmast("E0004", {{"t_ded1", Decimal(4000)}});   // more tax of the month, written later
    ASSERT_EQ(ledger::linkSalary("2026-27", "C2", 1, "E0004").amount, Decimal(2000));
    ASSERT_EQ(ledger::salaryLinksOf("2026-27", "C2").size(), 2u);
    EXPECT_EQ(ledger::cancelSalaryLink("2026-27", "C2", {1, Decimal(2000), "E0004", {}}), "");
    EXPECT_EQ(ledger::salaryLinksOf("2026-27", "C2").size(), 1u);
    EXPECT_EQ(liveRows("sdep_adj"), 1u);
    EXPECT_EQ(adjOf("E0004", 1), Decimal(2000));
    expectMonthConsistent(1, "one of two");
}

// Ten digits fill the amount column of the lists and exceed a 32-bit integer, so a narrow type or
// field anywhere on the way would cut the amount.
TEST_F(SalaryAdjustTest, FullWidthAmountsLinkWhole) {
    addEmployee("E0009", "WIDE", {{6, 9999999999}});
    addSalaryChallan("W1", 6, 9999999999);
    const ledger::SalaryLinkOutcome out = ledger::linkSalary("2026-27", "W1", 6, "E0009");
    ASSERT_TRUE(out.ok()) << out.refusal;
    EXPECT_EQ(out.amount, Decimal(int64_t(9999999999)));
    EXPECT_EQ(adjOf("E0009", 6), Decimal(int64_t(9999999999)));
    expectMonthConsistent(6, "wide");
}

// The same linking is driven through the windows: choose a challan, choose a month, then act on a
// row. Each window lives in its own block, so the first is gone before the second reads the
// tables.
TEST_F(SalaryAdjustTest, WindowsLinkAndCancelThroughTheirLists) {
    ledger::registerSalaryAdjustOpeners();
    {
        ledger::SalaryAdjustWindow w;
        ASSERT_TRUE(w.hasDeposits());
        EXPECT_EQ(w.windowTitle(), "Adjustment of Tax Deducted with Deposits - Sec(192)");
        EXPECT_EQ(shell::globals().xsec, "192");
        // Until a challan is chosen there is no quarter to offer, so the months are hidden and the
        // employee list is disabled.
        EXPECT_TRUE(w.months()->isHidden());
        EXPECT_FALSE(w.employees()->isEnabled());
        ASSERT_EQ(w.challans()->count(), 5);
        w.chooseChallan(0);   // C2, month 2: April to June, opened on May
        // The list index is one less than the month number, so index 1 is May.
        EXPECT_EQ(w.months()->currentIndex(), 1);
        ASSERT_EQ(w.employees()->count(), 1);   // May's employees at once
        EXPECT_TRUE(w.employees()->isEnabled());
        // Whether a single month is enabled is kept on the model's item, not on the combo box, so
        // the test reaches through to the model. Indexes 2 and 3 are June, inside the challan's
        // quarter, and July, outside it.
        auto* model = qobject_cast<QStandardItemModel*>(w.months()->model());
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->item(2)->isEnabled());
        EXPECT_FALSE(model->item(3)->isEnabled());
        w.chooseMonth(0);
        ASSERT_EQ(w.employees()->count(), 4);
        // The expected line is built in Windows-1252 and then converted, because the widget holds
        // Unicode text.
        EXPECT_EQ(w.employees()->item(0)->text(), ui::fromCp1252("E0001     |      5000|" + kJose));
        w.linkRow(0);   // 5000 pending, 5000 on the challan
        EXPECT_EQ(adjOf("E0001", 1), Decimal(5000));
        // Both lists are refreshed after the link: the exhausted challan disappears, and so does
        // the employee with nothing left pending for April.
        EXPECT_EQ(w.challans()->count(), 4);   // C2 is used up
        EXPECT_EQ(w.employees()->count(), 3);
        EXPECT_TRUE(boxes.records().empty());
    }
    expectMonthConsistent(1, "window link");
    {
        ledger::SalaryUnadjustWindow w;
        ASSERT_TRUE(w.hasDeposits());
        // Unlike the linking window, this one also lists the used-up C2, which still sorts first
        // by its deposit date.
        ASSERT_EQ(w.challans()->count(), 5);
        // C1 has no link: shown, not chosen
        EXPECT_FALSE(w.challans()->item(1)->flags() & Qt::ItemIsEnabled);
        // Choosing the disabled row must not fill the links list.
        w.chooseChallan(1);
        EXPECT_EQ(w.links()->count(), 0);
        w.chooseChallan(0);
        ASSERT_EQ(w.links()->count(), 1);
        // This cancels the last link of the company, and the window then reports that nothing is
        // left to cancel.
        w.cancelRow(0);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text, "No TDS to unadjust !");
    }
    EXPECT_EQ(adjOf("E0001", 1), Decimal(0));
    EXPECT_EQ(liveRows("dep_adj"), 0u);
    expectMonthConsistent(1, "window cancel");
}

// A year of salary and three salary challans of the last quarter, one a month.
class FourthQuarterTest : public test::SalaryFixture {
protected:
    // A month's tax is 3000 + 1500 + 1000 = 5500, more than any one of these challans holds: 4500,
    // 4000 (3500 + 500 cess) and 4500. The amounts are chosen so that particular pairs of
    // employees use a challan up exactly.
    void SetUp() override {
        SalaryFixture::SetUp();
        for (const auto& [code, name, tax] : {std::tuple{"E0001", kJose, 3000}, std::tuple{"E0002", kMuller, 1500},
                                              std::tuple{"E0003", kNunez, 1000}}) {
            std::map<int, int64_t> year;
            for (int m = 1; m <= 12; ++m) year[m] = tax;
            addEmployee(code, name, year);
        }
        addSalaryChallan("JAN", 10, 4500, 0, 0, Date(2026, 2, 5));
        addSalaryChallan("FEB", 11, 3500, 0, 500, Date(2026, 3, 6));
        addSalaryChallan("MAR", 12, 4500, 0, 0, Date(2026, 4, 7));
    }
    // Finds a row by the start of its text, since positions shift as linked entries drop out. The
    // result -1 also serves as proof that a used-up challan is no longer listed.
    static int rowOf(const QListWidget* list, const std::string& prefix) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QString::fromStdString(prefix))) return i;
        return -1;
    }
};

TEST_F(FourthQuarterTest, FebruaryAndMarchLinkAfterAJanuaryLink) {
    ui::ScriptedMessageBoxes boxes;
    ledger::SalaryAdjustWindow w;
    ASSERT_EQ(w.challans()->count(), 3);
    // January's challan opens on January with its employees listed at once
    w.chooseChallan(rowOf(w.challans(), "JAN"));
    // January is month 10, hence index 9.
    EXPECT_EQ(w.months()->currentIndex(), 9);
    ASSERT_EQ(w.employees()->count(), 3);
    w.linkRow(rowOf(w.employees(), "E0001"));   // 3000 of its 4500
    EXPECT_EQ(adjOf("E0001", 10), Decimal(3000));

    // February on the same challan: its 1500 left go to E0002, and it is used up
    w.chooseMonth(10);
    // All three employees are pending again, because the January link reduced January alone.
    ASSERT_EQ(w.employees()->count(), 3);
    w.linkRow(rowOf(w.employees(), "E0002"));
    EXPECT_EQ(adjOf("E0002", 11), Decimal(1500));
    // 3000 for January and 1500 for February make up the 4500 of this challan, so it leaves the
    // list.
    EXPECT_EQ(rowOf(w.challans(), "JAN"), -1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    // a double-click on a pending employee now links nothing, and says why
    w.linkRow(rowOf(w.employees(), "E0001"));
    // With the challan used up, none is chosen any more, so the click must leave the field
    // untouched.
    EXPECT_EQ(adjOf("E0001", 11), Decimal(0));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Double-click a challan")) << boxes.texts()[0].toStdString();

    // February's challan opens on February, March's on March, and each links
    struct Step {
        const char* challan;
        int month;
        // The employees linked from this challan, in this order.
        const char* codes[2];
        int64_t adj[3];   // E0001 to E0003 afterwards
    };
    // FEB pays 3000 + 1000 = 4000; the 1500 of E0002 is already there from the January challan.
    // MAR pays 3000 + 1500 = 4500, which leaves E0003 at 0.
    for (const Step& st : {Step{"FEB", 11, {"E0001", "E0003"}, {3000, 1500, 1000}},
                           Step{"MAR", 12, {"E0001", "E0002"}, {3000, 1500, 0}}}) {
        SCOPED_TRACE(st.challan);
        w.chooseChallan(rowOf(w.challans(), st.challan));
        EXPECT_EQ(w.months()->currentIndex(), st.month - 1);
        // At least two, since February has two employees pending at this point and March has
        // three.
        ASSERT_GE(w.employees()->count(), 2);
        // The row is looked up anew for each employee because the previous link has changed the
        // list.
        for (const char* code : st.codes) w.linkRow(rowOf(w.employees(), code));
        EXPECT_EQ(adjOf("E0001", st.month), Decimal(st.adj[0]));
        EXPECT_EQ(adjOf("E0002", st.month), Decimal(st.adj[1]));
        EXPECT_EQ(adjOf("E0003", st.month), Decimal(st.adj[2]));
        EXPECT_EQ(rowOf(w.challans(), st.challan), -1);   // used up
        expectMonthConsistent(st.month, st.challan);
    }
    EXPECT_EQ(w.challans()->count(), 0);
    EXPECT_EQ(adjOf("E0001", 10), Decimal(3000));   // January's link stayed
    expectMonthConsistent(10, "January");
}

// Answering No has to leave the link and the employee's month exactly as they were.
TEST_F(SalaryAdjustTest, CancelMonthAsksAndNoChangesNothing) {
    ASSERT_TRUE(ledger::linkSalary("2026-27", "C1", 1, "E0001").ok());
    ui::ScriptedMessageBoxes answers{ui::answer::No};
    {
        // Created on the heap because the attribute set next makes Qt delete the window when it
        // closes, which must not happen to a local object.
        auto* w = new ledger::CancelSalaryMonthWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // The argument here is the month number, 1 for April, while the linking window's
        // `chooseMonth` takes a list index with 0 for April.
        w->chooseMonth(1);
    }
    ASSERT_EQ(answers.records().size(), 1u);
    EXPECT_EQ(answers.records()[0].text, "This will CANCEL ALL Adjustment for the month 1, Are you Sure");
    EXPECT_EQ(adjOf("E0001", 1), Decimal(3000));
    EXPECT_EQ(liveRows("dep_adj"), 1u);
}

// Both openers must answer with the message about missing deposits, one box each, and not with an
// empty window.
TEST_F(SalaryAdjustTest, NoSalaryChallanKeepsTheWindowsShut) {
    // a company of its own without challans
    makeCompany("EMP", "Empty Co");
    ledger::registerSalaryAdjustOpeners();
    ui::ScriptedMessageBoxes answers;
    shell::runOpener("sadjust");
    shell::runOpener("sunadjust");
    ASSERT_EQ(answers.records().size(), 2u);
    EXPECT_EQ(answers.records()[0].text, "No Deposits for adjustment !");
    EXPECT_EQ(answers.records()[1].text, "No Deposits for adjustment !");
}

}  // namespace
