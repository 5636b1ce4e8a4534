/*
 * Tests the registers of late deposits and of tax still to be deposited: first the date and
 * interest arithmetic alone, then whole runs over tables. The fixture writes payments that already
 * carry their adjustment, due date and deposit date; build puts the listed rows into the scratch
 * table otrans, and the row readers, the layouts and the sheet export work from what the last
 * build left, so their order matters. A late run also moves the due dates of March payments to 30
 * April in the section tables it reads. Late results depend on the current day, so the late runs
 * fix the clock first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "fixtures/qtapp.h"
#include "fixtures/xlsxread.h"
#include "platform/clock/clock.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "registers/register_due.h"
#include "registers/register_fixture.h"

namespace {

using namespace tav;
using dbf::Date;
using registers::Category;
using registers::Register;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// In the dated cases the months are the calendar months between the two dates plus 2, and interest
// is 1.5 percent of the total for each month. 7 June to 10 August gives 2 + 2 = 4 and 10000 x
// 0.015 x 4 = 600.00; a single day within one month already gives 2 and 300.00. Without a due date
// all three results are zero.
TEST(LateDelay, DaysMonthsAndInterestOnTheWholeTax) {
    struct Case {
        Date due, deposited, today;
        const char* total;
        int days, months;
        const char* interest;
    } cases[] = {
        {{2025, 6, 7}, {2025, 8, 10}, {2026, 2, 15}, "10000", 64, 4, "600.00"},
        {{2025, 6, 7}, {2025, 6, 8}, {2026, 2, 15}, "10000", 1, 2, "300.00"},
        // undeposited: counted to today, over a year end
        {{2024, 12, 7}, {}, {2026, 2, 15}, "1000", 435, 16, "240.00"},
        {{2026, 4, 30}, {2026, 5, 2}, {2026, 5, 20}, "1234", 2, 3, "55.53"},
        // paise: the product 0.00495 rounds once, to 0.00, not through 0.0050 to 0.01
        {{2025, 6, 30}, {2025, 7, 1}, {2026, 2, 15}, "0.11", 1, 3, "0.00"},
        {{2025, 6, 30}, {2025, 7, 1}, {2026, 2, 15}, "0.37", 1, 3, "0.02"},   // 0.01665
        {{}, {2025, 7, 1}, {2026, 2, 15}, "5000", 0, 0, "0.00"},
        {{}, {}, {2026, 2, 15}, "5000", 0, 0, "0.00"},
    };
    for (const Case& c : cases) {
        // today matters while deposited is empty; the second case stays at 1 day although today is
        // eight months on.
        const registers::Delay d = registers::lateDelay(c.due, c.deposited, c.today, *Decimal::parse(c.total));
        EXPECT_EQ(d.days, c.days) << c.due.dmy() << " " << c.deposited.dmy();
        EXPECT_EQ(d.months, c.months) << c.due.dmy() << " " << c.deposited.dmy();
        EXPECT_EQ(d.interest.toString(2), c.interest) << c.due.dmy() << " " << c.total;
    }
}

// Two conditions must hold: the due date lies before today, and the deposit is missing or came
// after the due date. So 9 March against 7 March is not late while today is 15 February. An empty
// due date counts as late with or without a deposit.
TEST(LateDelay, WhatCountsAsLate) {
    const Date today(2026, 2, 15);
    struct Case {
        Date due, deposited;
        bool late;
    } cases[] = {
        {{2026, 2, 15}, {}, false},            // due today: still in time
        {{2026, 2, 14}, {}, true},             // due yesterday
        {{2026, 2, 16}, {}, false},            // due tomorrow
        {{2025, 6, 7}, {2025, 6, 7}, false},   // deposited on the due date
        {{2025, 6, 7}, {2025, 6, 8}, true},    // the next day
        {{2025, 6, 7}, {2025, 6, 1}, false},   // before it
        {{2026, 3, 7}, {2026, 3, 9}, false},   // not due yet
        {{}, {}, true},                        // no due date: listed
        {{}, {2025, 6, 8}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registers::isLate(c.due, c.deposited, today), c.late) << c.due.dmy() << " " << c.deposited.dmy();
}

// The first number of the label is the year of the due date: payments filed under 2026-27 in these
// tests are dated up to March 2026, and those of March fall due on 30 April 2026.
TEST(LateDelay, MarchDueDateIsThirtiethAprilOfTheYearTheFinancialYearEnds) {
    EXPECT_EQ(registers::marchDueDate("2026-27"), Date(2026, 4, 30));
    EXPECT_EQ(registers::marchDueDate("2010-11"), Date(2010, 4, 30));
}

class DueTest : public test::RegisterTest {
protected:
    // A payment with its adjustment as the link leaves it.
    void payment(const std::string& section, const std::string& dno, const std::string& code, Date date,
                 const char* tax, const char* adjusted, Date due, Date deposited = {},
                 const std::string& year = "2026-27") {
        // The outcome of a link is written straight into the row, without a challan row. The
        // challan number is C plus the dno, so L1 gets CL1, and it stays empty while there is no
        // deposit date.
        dbf::Table t = dbf::Table::open(companyDir() + section);
        t.append({{"year", year}, {"dno", dno}, {"ocode", code}, {"oname", "Pay\xE9 " + dno}, {"date", date},
                  {"amount", Decimal(100000)}, {"tax", *Decimal::parse(tax)}, {"total_tds", *Decimal::parse(tax)},
                  {"adj_amt", *Decimal::parse(adjusted)}, {"due_date", due}, {"dp_date", deposited},
                  {"challan", deposited.isEmpty() ? "" : "C" + dno}, {"bankcode", "0510001"}});
    }
    // the salary row's due dates: the 7th of the next month
    void salaryDues() {
        // Fills row 1 of the salary table, so salary() has to run first.
        dbf::Table s = dbf::Table::open(companyDir() + "192");
        dbf::Assignments a;
        for (int m = 1; m <= 12; ++m) {
            // Month 1 is April and falls due in calendar month 5. December wraps through 12 % 12 +
            // 1 to January, where the year turns to 2026.
            const int cal = shell::cmn(m) % 12 + 1;
            a.push_back({"due" + std::to_string(m), Date(cal >= 5 ? 2025 : 2026, cal, 7)});
        }
        // Queued after the loop's own 7 April for due12; this later value is the one the March
        // test reads back.
        a.push_back({"due12", Date(2026, 4, 30)});
        s.replace(1, a);
    }
    // "dno days mo INTR challan dp_date" of each live row
    std::vector<std::string> late() {
        // Needs a late run before it: otrans as the transporter register leaves it has no INTR
        // column. An empty challan or deposit date becomes a dash, so the fields keep their
        // places.
        std::vector<std::string> out;
        const dbf::Table t = dbf::Table::open(companyDir() + "otrans");
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            const Date dp = v.date("dp_date");
            out.push_back(company::kit::trim(v.text("dno")) + " " + v.number("days").toString(0) + " " +
                          v.number("mo").toString(0) + " " + v.number("INTR").toString(2) + " " +
                          (v.text("challan").empty() ? "-" : v.text("challan")) + " " + (dp.isEmpty() ? "-" : dp.dmy()));
        }
        return out;
    }
    // Starts from the period of year(); callers that want a shorter one narrow from and to on the
    // result.
    registers::Run section(const std::string& s, Category c = Category::All) {
        registers::Run r = year();
        r.section = s;
        r.category = c;
        return r;
    }
    std::vector<std::string> dueDates(const std::string& table) {
        std::vector<std::string> out;
        const dbf::Table t = dbf::Table::open(companyDir() + table);
        // rows(true) brings the deleted rows as well, which lets the March test check M5 after its
        // removal.
        for (uint32_t r : t.rows(true))
            out.push_back(company::kit::trim(t.record(r).text("dno")) + " " + t.record(r).date("due_date").dmy());
        return out;
    }
};

TEST_F(DueTest, LateDepositsWithTheirDaysMonthsAndInterest) {
    clock::setFixedDate(Date(2026, 2, 15));
    master("P1", "194A", 1);
    payment("194A", "L1", "P1", {2025, 5, 20}, "10000", "10000", {2025, 6, 7}, {2025, 8, 10});
    payment("194A", "L2", "P1", {2025, 5, 21}, "10000", "10000", {2025, 6, 7}, {2025, 6, 8});
    payment("194A", "L3", "P1", {2025, 5, 22}, "10000", "10000", {2025, 6, 7}, {2025, 6, 7});   // in time
    // The stored due date is used as it stands, even where it precedes the payment: 7 December
    // 2024 to 15 February 2026 is 435 days and 14 + 2 months, and 1000 x 0.015 x 16 = 240.00.
    payment("194A", "L4", "P1", {2025, 4, 10}, "1000", "0", {2024, 12, 7});
    payment("194A", "L5", "P1", {2026, 1, 10}, "500", "0", {2026, 2, 15});   // due today
    payment("194A", "L6", "P1", {2026, 1, 11}, "500", "0", {2026, 2, 14});   // due yesterday
    payment("194A", "L7", "P1", {2026, 1, 12}, "500", "0", {2026, 2, 16});   // due tomorrow
    payment("194A", "L8", "ZZ", {2026, 1, 13}, "700", "0", {});              // no due date, no master
    // partly adjusted against a challan in time: not listed, however much is still due
    payment("194A", "L9", "P1", {2025, 5, 23}, "9000", "10", {2025, 6, 7}, {2025, 6, 2});
    // As late as L1 but filed under another year, so it must not be among the five rows.
    payment("194A", "LX", "P1", {2025, 5, 24}, "10000", "10000", {2025, 6, 7}, {2025, 8, 10}, "2025-26");
    EXPECT_EQ(registers::build(Register::LateDatewise, year()), 5u);
    EXPECT_EQ(late(), (std::vector<std::string>{
                          "L1 64 4 600.00 CL1 10/08/2025",
                          "L2 1 2 300.00 CL2 08/06/2025",
                          "L4 435 16 240.00 - -",
                          "L6 1 2 15.00 - -",
                          "L8 0 0 0.00 - -",
                      }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"L1|20/05/2025|194A|P1|-|10000|10000|0|CL1",
                                                "L2|21/05/2025|194A|P1|-|10000|10000|0|CL2",
                                                "L4|10/04/2025|194A|P1|-|1000|1000|0|",
                                                "L6|11/01/2026|194A|P1|-|500|500|0|",
                                                "L8|13/01/2026||ZZ|-|700|700|0|"}));
}

TEST_F(DueTest, LateSalaryMonthsTakeTheFirstLinkOfTheirMonth) {
    clock::setFixedDate(Date(2026, 2, 15));
    salary();
    salaryDues();   // April due 07/05/2025
    // A1 comes first and is three days past 7 May: 1000 x 0.015 x 2 = 30.00. If B1 were taken
    // instead, April would be in time and drop out.
    salaryLink("1", "A1", {2025, 5, 10});
    salaryLink("1", "B1", {2025, 5, 1});    // a later link in time: not the one counted
    salaryLink("10", "A10", {2025, 5, 1});  // January's, never April's
    registers::build(Register::LateSectionwise, [&] {
        registers::Run r = section("192");
        // This period limits the salary row to April and May, so the other ten months give no
        // lines.
        r.from = {2025, 4, 1};
        r.to = {2025, 5, 31};
        return r;
    }());
    // April: 3 days late on 1000; May has no tax, no link and a past due date: listed, no interest
    EXPECT_EQ(late(), (std::vector<std::string>{"April 3 2 30.00 A1 10/05/2025", "May 253 10 0.00 - -"}));
    const dbf::Table t = dbf::Table::open(companyDir() + "otrans");
    EXPECT_EQ(t.record(1).text("section"), "192");
    EXPECT_EQ(t.record(1).text("bankcode"), "");
    EXPECT_EQ(t.record(1).number("tax"), Decimal());
    EXPECT_EQ(t.record(1).number("total_tds"), Decimal(1000));
}

TEST_F(DueTest, MarchPaymentsGetTheirDueDateInTheTablesRead) {
    // Lies after 30 April 2026, since a payment whose due date is still ahead would not be listed
    // as late.
    clock::setFixedDate(Date(2026, 5, 20));
    master("P1", "194A", 1);
    payment("194A", "M1", "P1", {2026, 3, 10}, "1000", "1000", {2026, 4, 7}, {2026, 5, 2});
    payment("194A", "M2", "P1", {2026, 3, 11}, "1000", "0", {2026, 4, 30});    // holds it already
    payment("194A", "M3", "P1", {2025, 3, 12}, "1000", "0", {2025, 4, 7}, {}, "2025-26");   // another year
    payment("194A", "M4", "P1", {2026, 2, 12}, "1000", "0", {2026, 3, 7});     // February
    payment("194A", "M5", "P1", {2026, 3, 13}, "1000", "0", {2026, 4, 7});
    dbf::Table::open(companyDir() + "194A").remove(5);                       // deleted: left alone
    payment("194C", "K1", "P1", {2026, 3, 14}, "1000", "0", {2026, 4, 7});
    salary();
    salaryDues();

    // the sectionwise run on 194A, with March outside its period, rewrites 194A alone
    registers::Run april = section("194A");
    // No payment of this test falls in April 2025, so the run lists nothing; the rewrite of the
    // March dates takes no notice of the period.
    april.to = {2025, 4, 30};
    // Counts the rows written, here M1 alone: M2 already holds the date, and M3, M4 and the
    // deleted M5 are passed over.
    EXPECT_EQ(registers::setMarchDueDates("2026-27", {"194A"}), 1u);
    // Set back to 7 April so that the rewrite checked below is the one done inside build.
    dbf::Table::open(companyDir() + "194A").replace(1, "due_date", Date(2026, 4, 7));
    EXPECT_EQ(registers::build(Register::LateSectionwise, april), 0u);
    EXPECT_EQ(dueDates("194A"), (std::vector<std::string>{"M1 30/04/2026", "M2 30/04/2026", "M3 07/04/2025",
                                                          "M4 07/03/2026", "M5 07/04/2026"}));
    EXPECT_EQ(dueDates("194C"), std::vector<std::string>{"K1 07/04/2026"});

    // the datewise run rewrites every section table, never the salary row
    EXPECT_GT(registers::build(Register::LateDatewise, year()), 0u);
    EXPECT_EQ(dueDates("194C"), std::vector<std::string>{"K1 30/04/2026"});
    EXPECT_EQ(dbf::Table::open(companyDir() + "192").record(1).date("due12"), Date(2026, 4, 30));
    EXPECT_EQ(dbf::Table::open(companyDir() + "192").record(1).date("due1"), Date(2025, 5, 7));
    // deposited on 02/05/2026 against 30/04/2026
    const std::vector<std::string> got = late();
    // The delay runs from the rewritten date: 30 April to 2 May is 2 days, where 7 April would
    // give 25. Interest is 1000 x 0.015 x 3 = 45.00.
    EXPECT_NE(std::find(got.begin(), got.end(), "M1 2 3 45.00 CM1 02/05/2026"), got.end());
    // a second run finds nothing to write
    EXPECT_EQ(registers::setMarchDueDates("2026-27", {"193", "194", "194A", "194C", "195"}), 0u);

    // section 192 rewrites no section table
    dbf::Table::open(companyDir() + "194C").replace(1, "due_date", Date(2026, 4, 7));
    registers::build(Register::LateSectionwise, section("192"));
    EXPECT_EQ(dueDates("194C"), std::vector<std::string>{"K1 07/04/2026"});
}

// Every field of every row of every table below the application folder but the scratch
// table, by table, row and field.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        // otrans is left out because a run refills it; a change in another table is a side effect
        // that the comparison has to show.
        if (e.path().extension() != ".dbf" || e.path().stem() == "otrans") continue;
        const dbf::Table t = dbf::Table::open(e.path().string());
        const std::string name = std::filesystem::relative(e.path(), root).string();
        for (uint32_t r : t.rows(true)) {
            const dbf::RecordView v = t.record(r);
            out[name + "#" + std::to_string(r) + "#deleted"] = v.deleted() ? "*" : "";
            // Compares the stored bytes, padding included, so a rewrite that alters nothing but
            // blanks shows up too.
            for (int f = 0; f < t.fieldCount(); ++f)
                out[name + "#" + std::to_string(r) + "#" + t.fields()[size_t(f)].name] = std::string(v.raw(f));
        }
    }
    return out;
}

TEST_F(DueTest, ALateRunChangesOnlyTheDueDatesOfMarch) {
    clock::setFixedDate(Date(2026, 5, 20));
    master("P1", "194A", 1);
    payment("194A", "M1", "P1", {2026, 3, 10}, "1000", "1000", {2026, 4, 7}, {2026, 5, 2});
    payment("194A", "A1", "P1", {2025, 4, 10}, "1000", "0", {2025, 5, 7});
    payment("195", "F1", "P1", {2026, 3, 31}, "2000", "0", {2026, 4, 7});
    // Has the same March date as F1, but its label keeps it out of the rewrite for 2026-27.
    payment("195", "F2", "P1", {2026, 3, 31}, "2000", "0", {2026, 4, 7}, {}, "2027-28");
    salary();
    salaryDues();
    salaryLink("12", "S12", {2026, 4, 7});
    const auto before = snapshot(root);
    registers::build(Register::LateDatewise, year());
    const auto after = snapshot(root);
    std::vector<std::string> changed;
    // The map runs in key order, so 194A comes before 195 in the expected list. The second loop
    // finds rows and fields that vanished, which this one cannot see.
    for (const auto& [key, value] : after)
        if (before.count(key) == 0 || before.at(key) != value) changed.push_back(key + "=" + value);
    for (const auto& [key, value] : before)
        if (after.count(key) == 0) changed.push_back(key + " gone");
    EXPECT_EQ(changed, (std::vector<std::string>{"LED/194A.dbf#1#DUE_DATE=20260430", "LED/195.dbf#1#DUE_DATE=20260430"}));
}

TEST_F(DueTest, ARewriteThatCannotBeStoredStopsTheRun) {
    clock::setFixedDate(Date(2026, 5, 20));
    payment("194C", "K1", "P1", {2026, 3, 14}, "1000", "0", {2026, 4, 7});
    payment("194C", "K2", "P1", {2025, 4, 14}, "1000", "0", {2025, 5, 7});
    // Leaves two rows and no INTR column in otrans, the state that the failing run must not
    // disturb.
    EXPECT_EQ(registers::build(Register::Transporter, year()), 2u);   // otrans holds the transporter rows
    // Stays in force until the reset after the catch block; later writes to this table depend on
    // that reset.
    dbf::testing::failWritesTo("194C.dbf", EIO);
    try {
        registers::build(Register::LateDatewise, year());
        ADD_FAILURE() << "the run went on";
    } catch (const dbf::DbfError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("The due dates of the March payments could not be stored"), std::string::npos) << m;
        EXPECT_NE(m.find("194C.dbf"), std::string::npos) << m;
    }
    dbf::testing::failWritesTo("", 0);
    EXPECT_EQ(dueDates("194C"), (std::vector<std::string>{"K1 07/04/2026", "K2 07/05/2025"}));
    EXPECT_EQ(dbf::Table::open(companyDir() + "otrans").liveCount(), 2u);   // nothing was listed
    // Both payments are late on this day, so a completed late run would have left two rows as
    // well; the missing INTR column is what shows that the old table is still there.
    EXPECT_FALSE(dbf::Table::open(companyDir() + "otrans").hasField("INTR"));
}

TEST_F(DueTest, LateSectionwiseCategoryAndItsCopy) {
    clock::setFixedDate(Date(2026, 2, 15));
    master("N1", "195 ", 2);   // an individual abroad
    master("K1", "195 ", 1);   // a foreign company
    payment("195", "F1", "N1", {2025, 5, 1}, "100", "0", {2025, 6, 7});
    payment("195", "F2", "K1", {2025, 5, 2}, "200", "0", {2025, 6, 7});
    payment("195", "F3", "ZZ", {2025, 5, 3}, "0", "0", {2025, 6, 7});   // no master, no tax
    // F3 belongs to both Corporate and NonCorporate, since a payment without a master is kept in
    // either. All stands last because the export after the loop works on the rows of the last
    // build and needs F1 and F2 together.
    struct Case {
        Category category;
        std::vector<std::string> dnos;
    } cases[] = {{Category::Corporate, {"F2", "F3"}}, {Category::NonCorporate, {"F1", "F3"}},
                 {Category::All, {"F1", "F2", "F3"}}};
    for (const Case& c : cases) {
        EXPECT_EQ(registers::build(Register::LateSectionwise, section("195", c.category)), c.dnos.size());
        std::vector<std::string> got;
        for (const std::string& s : rows()) got.push_back(s.substr(0, s.find('|')));
        EXPECT_EQ(got, c.dnos) << registers::categoryText(c.category);
    }
    // the copy: capital headings, no days or interest, the row without tax left out of
    // the scratch table too
    ASSERT_TRUE(registers::exportSheet(Register::LateSectionwise, root).ok);
    const test::Xlsx book = test::readXlsx(root + "tds_ldw.xlsx");
    const test::XlsxSheet& s = book.sheet("MyData");
    const char* heads[] = {"DNO", "DATE", "SECTION", "OCODE", "ONAME", "AMOUNT",
                           "TOTAL_TDS", "DP_DATE", "ADJ_AMT", "BANKCODE", "CHALLAN"};
    for (int c = 0; c < 11; ++c) EXPECT_EQ(s.text(workbook::columnName(c + 1) + "1"), heads[c]);
    EXPECT_EQ(s.text("L1"), "");
    // One heading row plus F1 and F2; F3 is gone.
    EXPECT_EQ(s.lastRow(), 3);
    EXPECT_EQ(s.text("A3"), "F2");
    // The single byte E9 written by payment comes out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(s.text("E2"), "Pay\xC3\xA9 F1");
    EXPECT_EQ(dbf::Table::open(companyDir() + "otrans").liveCount(), 2u);

    registers::build(Register::LateDatewise, year());
    ASSERT_TRUE(registers::exportSheet(Register::LateDatewise, root).ok);
    const test::Xlsx all = test::readXlsx(root + "tds_ldw.xlsx");
    const test::XlsxSheet& d = all.sheet("MyData");
    EXPECT_EQ(d.text("I1"), "DAYS");
    EXPECT_EQ(d.text("J1"), "INTEREST");
    EXPECT_EQ(d.text("M1"), "CHALLAN");
    EXPECT_EQ(d.text("I3"), "253");     // 07/06/2025 to 15/02/2026
    EXPECT_EQ(d.text("J3"), "30");      // 10 months on 200
    EXPECT_EQ(d.lastRow(), 3);
}

TEST_F(DueTest, ToBeDepositedListsWhatIsNotCovered) {
    salary();   // month m: tax 1000 m, adjusted 100 m; May none
    dbf::Table::open(companyDir() + "192").replace(1, {{"adj3", 3000}, {"adj4", 4500}});   // June all, July over
    // The late register counted the first link of the month; this one takes the challan number
    // from the later link.
    salaryLink("1", "A1", {2025, 5, 10});
    salaryLink("1", "B1", {2025, 5, 12});   // the later link gives April's challan
    // For 194A the value 2 counts as corporate, as the category runs at the end of this test show,
    // while for 195 it marked the individual and 1 the company. The same number cannot be read
    // alike for both sections.
    master("P1", "194A", 2);
    payment("194A", "D1", "P1", {2025, 4, 10}, "5000", "2000", {2025, 5, 7}, {2025, 5, 5});   // partly
    payment("194A", "D2", "P1", {2025, 4, 11}, "5000", "5000", {2025, 5, 7}, {2025, 5, 5});   // covered
    payment("194A", "D3", "P1", {2025, 4, 12}, "5000", "6000", {2025, 5, 7}, {2025, 5, 5});   // over
    payment("194A", "D4", "P1", {2025, 4, 13}, "0", "0", {2025, 5, 7});                       // nothing
    payment("194A", "D5", "ZZ", {2025, 4, 14}, "700", "0", {2025, 5, 7});                     // no master
    payment("194A", "D6", "P1", {2025, 8, 1}, "700", "0", {2025, 9, 7});                      // after the period
    registers::Run r = period({2025, 4, 1}, {2025, 7, 31});
    // A row is listed when tax and adjustment differ in either direction: July has 4000 against
    // 4500 and D3 has 5000 against 6000. June, D2 and D4 balance and stay out, which leaves three
    // months and three payments.
    EXPECT_EQ(registers::build(Register::DueDatewise, r), 6u);
    // A salary month is dated the 7th of that month itself, not its due date. The two figures
    // after the total add up to it: 962 + 38 = 1000 and 3846 + 154 = 4000.
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "April|07/04/2025|192||-|1000|962|38|B1",
                          "May|07/05/2025|192||-|0|0|0|",   // nothing deducted, 200 adjusted
                          "July|07/07/2025|192||-|4000|3846|154|",
                          "D1|10/04/2025|194A|P1|-|5000|5000|0|CD1",
                          "D3|12/04/2025|194A|P1|-|5000|5000|0|CD3",
                          "D5|14/04/2025||ZZ|-|700|700|0|",
                      }));
    {
        const dbf::Table t = dbf::Table::open(companyDir() + "otrans");
        EXPECT_EQ(t.record(1).number("adj_amt"), Decimal(100));
        EXPECT_EQ(t.record(1).text("bankcode"), "");   // the challan number alone
        EXPECT_TRUE(t.record(1).date("dp_date").isEmpty());
        EXPECT_FALSE(t.hasField("panno"));
    }

    // sectionwise: 192 is the salary alone; a category keeps what has no master
    EXPECT_EQ(registers::build(Register::DueSectionwise, [&] {
                  registers::Run s = section("192");
                  s.from = r.from;
                  s.to = r.to;
                  return s;
              }()),
              3u);
    // section() spans the whole year, so D6 of August joins in. D5 has no master and is therefore
    // counted in both categories.
    EXPECT_EQ(registers::build(Register::DueSectionwise, section("194A", Category::Corporate)), 4u);   // D1 D3 D5 D6
    EXPECT_EQ(registers::build(Register::DueSectionwise, section("194A", Category::NonCorporate)), 1u);   // D5
}

TEST_F(DueTest, LayoutsShowTheRemainderAndTheInterest) {
    clock::setFixedDate(Date(2026, 2, 15));
    master("P1", "194A", 1);
    // With 4000 of 10000 adjusted, the late layout still shows interest on the whole, 10000 x
    // 0.015 x 4 = 600.00, while the other layout shows the remaining 6000.
    payment("194A", "L1", "P1", {2025, 5, 20}, "10000", "4000", {2025, 6, 7}, {2025, 8, 10});
    const registers::Heading h{"Soci\xE9t\xE9", "LED", "2026-27", registers::title(Register::LateSectionwise, "194A"),
                               {2025, 4, 1}, {2026, 3, 31}, "194A", "Non Corporate"};
    // render is handed no rows, so it depends on the build just before it having been for the same
    // register.
    registers::build(Register::LateSectionwise, section("194A", Category::NonCorporate));
    report::TextDump late;
    EXPECT_EQ(registers::render(Register::LateSectionwise, h, &late).rows, 1u);
    // The dump puts a cell's text in quotes with its alignment behind, so '64' right matches a
    // whole cell and not digits within another.
    for (const char* want : {"'Late Deposits - Section 194A (01/04/2025 to 31/03/2026)'", "'Category: Non Corporate'",
                             "'Interest' right", "'600.00' right", "'64' right", "'10/08/2025'"})
        EXPECT_NE(late.text.find(want), std::string::npos) << want << "\n" << late.text;

    registers::build(Register::DueDatewise, year());
    report::TextDump due;
    const registers::Heading d{"Soci\xE9t\xE9", "LED", "2026-27", registers::title(Register::DueDatewise, ""),
                               {2025, 4, 1}, {2026, 3, 31}, "", ""};
    EXPECT_EQ(registers::render(Register::DueDatewise, d, &due).rows, 1u);
    for (const char* want : {"'TDS to be Deposited - Datewise (01/04/2025 to 31/03/2026)'", "'To Deposit' right",
                             "'6000' right", "'4000' right"})
        EXPECT_NE(due.text.find(want), std::string::npos) << want << "\n" << due.text;
    // An empty category in the heading drops the whole line, not just its value.
    EXPECT_EQ(due.text.find("Category:"), std::string::npos);
}

}  // namespace
