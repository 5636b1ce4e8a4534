/*
 * Exercises the matching of tax deductions to deposited challans, by hand and by an automatic
 * pass, against tables on disk in a temporary company. Tests store a challan and some deductions,
 * ask which deductions are offered or let the pass choose, then read the tables back. A link is
 * kept twice, in the deduction's own row and as a row of dep_adj, so checks look at both. The
 * amount still free on a challan ties the calls together: each link lowers it, and what remains
 * decides what can be linked next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/qtapp.h"
#include "ledger/challan_fixture.h"

namespace {

using namespace tav;
using dbf::Date;

// The constant exists for its initializer: the environment has to be registered before the tests
// are run, and static initialisation does that. GoogleTest takes ownership of the pointer, so
// nothing here deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class AdjustTest : public test::ChallanFixture {};

// Months are counted from April, and the dates fall in the twelve months before the named year
// begins: month 1 of 2026-27 is April 2025, month 10 is January 2026. So for months 10 to 12 the
// calendar year equals the first year in the text, and for 1 to 9 it is one less. The February
// cases pin the last day at 29 for 2024, 2020 and 2016, and at 28 for 2026.
TEST_F(AdjustTest, RangesFollowTheChallansMonth) {
    struct Case { std::string year; int month; Date qFrom, qTo, mFrom, mTo; };
    for (const Case& k : std::vector<Case>{
             {"2026-27", 1, Date(2025, 4, 1), Date(2025, 6, 30), Date(2025, 4, 1), Date(2025, 4, 30)},
             {"2026-27", 6, Date(2025, 7, 1), Date(2025, 9, 30), Date(2025, 9, 1), Date(2025, 9, 30)},
             {"2026-27", 9, Date(2025, 10, 1), Date(2025, 12, 31), Date(2025, 12, 1), Date(2025, 12, 31)},
             {"2026-27", 10, Date(2026, 1, 1), Date(2026, 3, 31), Date(2026, 1, 1), Date(2026, 1, 31)},
             {"2024-25", 11, Date(2024, 1, 1), Date(2024, 3, 31), Date(2024, 2, 1), Date(2024, 2, 29)},
             {"2020-21", 11, Date(2020, 1, 1), Date(2020, 3, 31), Date(2020, 2, 1), Date(2020, 2, 29)},
             {"2016-17", 11, Date(2016, 1, 1), Date(2016, 3, 31), Date(2016, 2, 1), Date(2016, 2, 29)},
             {"2026-27", 11, Date(2026, 1, 1), Date(2026, 3, 31), Date(2026, 2, 1), Date(2026, 2, 28)},
         }) {
        EXPECT_EQ(ledger::quarterRange(k.year, k.month), std::make_pair(k.qFrom, k.qTo)) << k.year << " " << k.month;
        EXPECT_EQ(ledger::monthRange(k.year, k.month), std::make_pair(k.mFrom, k.mTo)) << k.year << " " << k.month;
    }
}

// The text of a pick-list line is also its data: the number, month and balance are parsed back out
// of it, so a change of column width must be made in the writer and the reader together.
TEST_F(AdjustTest, PickListLinesAreFixedWidthAndReadBack) {
    ledger::Challan c = challan("CH1", 3, 1000, 25);
    c.dpDate = Date(2025, 7, 2);
    addChallan("194C", c);
    const auto lines = ledger::challanLines("2026-27", "194C");
    ASSERT_EQ(lines.size(), 1u);
    // Columns are the number (10 wide), deposit date (10), total 1025 = 1000 + 25, tax 1000,
    // interest 25 (10 each) and month (2). The balance read back below is 1000, so interest is not
    // counted as available for linking.
    EXPECT_EQ(lines[0].text, "CH1       |02/07/2025|      1025|      1000|        25| 3");
    const auto back = ledger::readChallanLine(lines[0].text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dno, "CH1");
    EXPECT_EQ(back->month, 3);
    EXPECT_EQ(back->balance, Decimal(1000));
    // Zero is shown as ten blanks, not as a digit, while a negative amount is right-aligned like
    // others.
    EXPECT_EQ(ledger::amountColumn(0), std::string(10, ' '));
    EXPECT_EQ(ledger::amountColumn(-5), "        -5");

    // month 3 (June) dated in July: the deductions of April to June
    addDeduction("194C", "P1", Date(2025, 6, 30), 300);
    // One day past the quarter of month 3, so it must stay out even though its amount would fit
    // the balance of 1000. The quarter comes from the challan's month and not from its deposit
    // date of 2 July.
    addDeduction("194C", "P2", Date(2025, 7, 1), 300);
    const auto ded = ledger::deductionsFor("2026-27", "194C", back->month, back->balance);
    ASSERT_EQ(ded.size(), 1u);
    EXPECT_EQ(ded[0].text, "30/06/2025|       300|P1        |Party P1");
    EXPECT_EQ(ledger::readDeductionNumber(ded[0].text), "P1");
    // A line of blanks yields an empty number and not a failure.
    EXPECT_EQ(ledger::readDeductionNumber(std::string(40, ' ')), "");
}

TEST_F(AdjustTest, ManualLinkWritesBothSidesAndLowersTheBalance) {
    // The three eligible deductions total 1500 against 1000 of tax. P1 and P3 fill the challan
    // exactly, 600 + 400, which leaves P2 as the one that cannot be placed.
    addChallan("194C", challan("CH1", 1, 1000, 50));
    addDeduction("194C", "P1", Date(2025, 5, 10), 600);
    addDeduction("194C", "P2", Date(2025, 5, 11), 500);   // does not fit after P1
    addDeduction("194C", "P3", Date(2025, 6, 11), 400);
    addDeduction("194C", "Z0", Date(2025, 6, 12), 0);     // never offered
    addDeduction("194C", "P4", Date(2025, 7, 1), 100);    // other quarter
    addDeduction("194C", "P5", Date(2025, 5, 1), 100, "2025-26");   // other year

    // Each deduction is measured alone against the balance, so 600, 500 and 400 are all offered
    // for 1000 although they cannot all be linked.
    auto offered = ledger::deductionsFor("2026-27", "194C", 1, 1000);
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].dno, "P1");

    ASSERT_TRUE(ledger::linkDeduction("2026-27", "194C", "CH1", "P1").ok());
    EXPECT_EQ(linkOf("194C", "P1"), std::make_pair(std::string("CH1"), 600));
    {
        // The block closes both tables again before the following ledger calls. The dep_adj row
        // carries the keys of both sides, the amount, and the bank code taken from the challan.
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        ASSERT_EQ(adj.liveCount(), 1u);
        const dbf::RecordView v = adj.record(adj.rows().front());
        EXPECT_EQ(company::kit::trim(v.text("section")), "194C");
        EXPECT_EQ(company::kit::trim(v.text("ddno")), "CH1");
        EXPECT_EQ(company::kit::trim(v.text("pdno")), "P1");
        EXPECT_EQ(v.number("adj_amt"), Decimal(600));
        EXPECT_EQ(company::kit::trim(v.text("bankcode")), "0510001");
        EXPECT_EQ(company::kit::trim(v.text("ccode")), "LED");
        EXPECT_EQ(company::kit::trim(v.text("cert_no")), "");
        // The first row is P1, the first deduction stored. Linking copies the challan's deposit
        // date, bank serial and bank name into it; the challan column holds the serial 12345,
        // whereas the number CH1 goes to ddno.
        dbf::Table sec = dbf::Table::open(companyDir() + "194C");
        const dbf::RecordView d = sec.record(sec.rows().front());
        EXPECT_EQ(d.date("dp_date"), Date(2025, 6, 1));
        EXPECT_EQ(company::kit::trim(d.text("challan")), "12345");
        EXPECT_EQ(company::kit::trim(d.text("bank_name")), "State Bank");
    }
    // 1000 - 600 = 400. The challan's interest of 50 adds nothing to it.
    EXPECT_EQ(ledger::challanLines("2026-27", "194C")[0].balance, Decimal(400));

    // With 400 left, P2 at 500 no longer fits and P1 is already linked, so P3 alone remains.
    offered = ledger::deductionsFor("2026-27", "194C", 1, 400);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].dno, "P3");

    // what does not fit, or is linked already, is refused and nothing is written
    EXPECT_FALSE(ledger::linkDeduction("2026-27", "194C", "CH1", "P2").ok());
    EXPECT_FALSE(ledger::linkDeduction("2026-27", "194C", "CH1", "P1").ok());
    EXPECT_FALSE(ledger::linkDeduction("2026-27", "194C", "CH1", "Z0").ok());
    // P3 would fit the 400 left, so the refusal here comes from the section and not from the
    // amount.
    EXPECT_FALSE(ledger::linkDeduction("2026-27", "194A", "CH1", "P3").ok());   // challan of another section
    EXPECT_EQ(linkRows(), 1);

    // full: the challan leaves the list, its interest does not keep it there
    ASSERT_TRUE(ledger::linkDeduction("2026-27", "194C", "CH1", "P3").ok());
    // 400 - 400 = 0, and a challan with no balance is not listed.
    EXPECT_TRUE(ledger::challanLines("2026-27", "194C").empty());
    EXPECT_EQ(linkOf("194C", "P2"), std::make_pair(std::string(""), 0));
}

// The pass goes on after a deduction that does not fit. A1 takes 600 and leaves 400, A2 at 500 is
// passed over, A3 takes the last 400, and A4 finds nothing left. Stopping at the first misfit
// would give one link instead of two.
TEST_F(AdjustTest, AutomaticPassIsFirstFitInDateOrderWithinTheMonth) {
    addChallan("194C", challan("AU", 2, 1000));   // May
    addDeduction("194C", "A1", Date(2025, 5, 3), 600);
    addDeduction("194C", "A2", Date(2025, 5, 4), 500);
    addDeduction("194C", "A3", Date(2025, 5, 5), 400);
    addDeduction("194C", "A4", Date(2025, 5, 6), 100);   // after the balance reached 0
    addDeduction("194C", "A0", Date(2025, 4, 30), 50);   // the quarter, not the month

    // The result is the number of links made, not an amount. A0 would be offered by hand, since
    // that list covers the quarter, but the pass is confined to the challan's own month.
    EXPECT_EQ(ledger::autoAdjust("2026-27", "194C", "AU"), 2);
    EXPECT_EQ(linkOf("194C", "A1").second, 600);
    EXPECT_EQ(linkOf("194C", "A2").second, 0);
    EXPECT_EQ(linkOf("194C", "A3").second, 400);
    EXPECT_EQ(linkOf("194C", "A4").second, 0);
    EXPECT_EQ(linkOf("194C", "A0").second, 0);
    EXPECT_TRUE(ledger::challanLines("2026-27", "194C").empty());
    EXPECT_EQ(ledger::autoAdjust("2026-27", "194C", "AU"), 0);   // nothing left: nothing written
    EXPECT_EQ(linkRows(), 2);
}

// F1 is stored first but has the latest date, so the order of storage and the order of dates
// disagree. By date, F2 and F3 use 600 of the 700, and F1 at 300 exceeds the 100 left.
TEST_F(AdjustTest, AutomaticPassTakesPartOfTheMonthWhenTheChallanIsShort) {
    ledger::Challan c = challan("FB", 11, 700);   // February
    c.dpDate = Date(2024, 3, 5);
    ASSERT_TRUE(ledger::addChallan("2024-25", "194A", c).ok());
    addDeduction("194A", "F1", Date(2024, 2, 29), 300, "2024-25");
    addDeduction("194A", "F2", Date(2024, 2, 1), 300, "2024-25");
    addDeduction("194A", "F3", Date(2024, 2, 2), 300, "2024-25");
    EXPECT_EQ(ledger::autoAdjust("2024-25", "194A", "FB"), 2);
    EXPECT_EQ(linkOf("194A", "F2").second, 300);
    EXPECT_EQ(linkOf("194A", "F3").second, 300);
    EXPECT_EQ(linkOf("194A", "F1").second, 0);
    const auto lines = ledger::challanLines("2024-25", "194A");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].balance, Decimal(100));
    // 29 February is in the month
    c = challan("FC", 11, 300);
    c.dpDate = Date(2024, 3, 5);
    ASSERT_TRUE(ledger::addChallan("2024-25", "194A", c).ok());
    EXPECT_EQ(ledger::autoAdjust("2024-25", "194A", "FC"), 1);
    // A second challan of exactly 300 picks up what the first could not cover, which also shows
    // that the rows linked to FB are not taken again.
    EXPECT_EQ(linkOf("194A", "F1"), std::make_pair(std::string("FC"), 300));
}

// The pass reads the month through the section table's pending tag, which it makes
// on a table without it and mends on a table whose tag of that name means something
// else; the links are the same either way. Deleted rows and other years' rows of the
// month are never taken.
TEST_F(AdjustTest, AutomaticPassSameWhateverTagsTheTableHeld) {
    // Three starting states of the section table: tags as the fixture built them, no tags at all,
    // and a tag with the expected name but another key. Each state gets its own section, so one
    // run cannot repair the table for the next.
    enum class Tags { Catalogue, None, Stale };
    struct Run { const char* section; const char* challan; Tags tags; };
    for (const Run& run : {Run{"194C", "DC", Tags::Catalogue}, Run{"194A", "DA", Tags::None},
                           Run{"195", "DS", Tags::Stale}}) {
        SCOPED_TRACE(run.section);
        const std::string sect = run.section;
        {
            // Opened exclusively for the change of tags, in a block of its own so that the handle
            // is gone before the challan and deductions are added.
            dbf::Table t = dbf::Table::open(companyDir() + sect, dbf::OpenMode::Exclusive);
            if (run.tags == Tags::None) t.deleteAllTags();
            if (run.tags == Tags::Stale) t.createTag({ledger::kPendingTag.name, "dno", ""});
        }
        // The runs share one company, so link rows pile up from run to run and the check has to be
        // on the increase.
        const int before = linkRows();
        addChallan(sect, challan(run.challan, 9, 1000));   // December
        addDeduction(sect, "D1", Date(2025, 12, 31), 300);
        addDeduction(sect, "D2", Date(2025, 12, 1), 300);
        addDeduction(sect, "D3", Date(2025, 12, 1), 900, "2025-26");
        addDeduction(sect, "D4", Date(2025, 12, 2), 300);
        addDeduction(sect, "D5", Date(2026, 1, 1), 100);
        addDeduction(sect, "D6", Date(2025, 11, 30), 100);
        {
            dbf::Table t = dbf::Table::open(companyDir() + sect);
            // Once D1, D2 and D4 are linked, 1000 - 900 = 100 is left. D5, D6 and this row are
            // each 100 and would fit, so it is their date or the deletion that keeps them out.
            const uint32_t r =
                t.append({{"year", "2026-27"}, {"dno", "D7"}, {"date", Date(2025, 12, 1)}, {"total_tds", 100}});
            t.remove(r);
        }
        EXPECT_EQ(ledger::autoAdjust("2026-27", sect, run.challan), 3);
        for (const char* linked : {"D1", "D2", "D4"}) EXPECT_EQ(linkOf(sect, linked).first, run.challan) << linked;
        for (const char* left : {"D3", "D5", "D6"}) EXPECT_EQ(linkOf(sect, left).first, "") << left;
        EXPECT_EQ(linkRows(), before + 3);
        const std::vector<dbf::TagDef> held = dbf::Table::open(companyDir() + sect).tags();
        const dbf::TagDef& want = ledger::kPendingTag;
        // The name is compared without regard to case, the key and filter exactly. A stale
        // definition left in place would give 0, and a second matching tag would give 2.
        EXPECT_EQ(std::count_if(held.begin(), held.end(),
                                [&](const dbf::TagDef& d) {
                                    return test::upperText(d.name) == test::upperText(want.name) &&
                                           d.key == want.key && d.filter == want.filter;
                                }),
                  1);
    }
}

// A deduction is sought while any of its tax is unlinked: a row linked in part (as
// older data may hold) is found, a fully linked one is not, a cancelled link or a tax
// written later brings the row back; also after the table is read again from its files.
TEST_F(AdjustTest, PendingDeductionsFollowLinksChangesAndCancellations) {
    addDeduction("194C", "A", Date(2025, 5, 3), 300);
    addDeduction("194C", "B", Date(2025, 5, 4), 500);
    addDeduction("194C", "Z", Date(2025, 5, 5), 0);
    // Gives the record number of the first live row with this number, or 0 if there is none.
    auto rowOf = [&](dbf::Table& t, const char* dno) {
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("dno")) == dno) return r;
        return 0u;
    };
    // Changes a stored row directly, past the ledger functions, so the tests can set states that
    // linking itself would not leave.
    auto write = [&](const char* dno, const dbf::Assignments& values) {
        dbf::Table t = dbf::Table::open(companyDir() + "194C");
        t.replace(rowOf(t, dno), values);
    };
    // Joins the offered numbers in list order, so one text comparison checks both membership and
    // order. Month 2 lies in the April to June quarter, which holds all three dates.
    auto offered = [&](int balance) {
        std::string out;
        for (const ledger::DeductionLine& l : ledger::deductionsFor("2026-27", "194C", 2, balance)) out += l.dno;
        return out;
    };
    write("B", {{"adj_amt", 200}});   // 300 of it still unlinked
    EXPECT_EQ(offered(1000), "AB");
    // A needs 300 and B has at least that much open, so a balance one below 300 offers neither.
    EXPECT_EQ(offered(299), "");
    write("Z", {{"tax", 100}, {"total_tds", 100}});
    EXPECT_EQ(offered(1000), "ABZ");

    addChallan("194C", challan("C1", 2, 1000));   // May
    EXPECT_EQ(ledger::autoAdjust("2026-27", "194C", "C1"), 3);   // the whole tax of each: 300, 500, 100
    // The earlier 200 is replaced by the full 500, not added to it. C1 is left with 1000 - 900 =
    // 100.
    EXPECT_EQ(linkOf("194C", "B"), std::make_pair(std::string("C1"), 500));
    EXPECT_EQ(offered(1000), "");
    addChallan("194C", challan("C2", 2, 1000));
    EXPECT_EQ(ledger::autoAdjust("2026-27", "194C", "C2"), 0);
    EXPECT_EQ(linkRows(), 3);

    // A's link cancelled as the cancellation leaves it
    write("A", {{"ddno", ""}, {"adj_amt", 0}, {"dp_date", Date()}});
    {
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        for (uint32_t r : adj.rows())
            if (company::kit::trim(adj.record(r).text("pdno")) == "A") adj.remove(r);
    }
    // Makes the next query work from the files, so that the result does not rest on anything kept
    // in memory from the calls above.
    dbf::Table::invalidate(companyDir() + "194C");
    EXPECT_EQ(offered(1000), "A");
    EXPECT_EQ(ledger::autoAdjust("2026-27", "194C", "C2"), 1);
    EXPECT_EQ(linkOf("194C", "A"), std::make_pair(std::string("C2"), 300));
    dbf::Table::invalidate(companyDir() + "194C");
    EXPECT_EQ(offered(1000), "");
}

// 150 deductions are stored, two to a day, and the list is cut to the 100 oldest. Rows of the same
// date come in stored order, and since storage runs from D149 down to D0 the odd number leads each
// pair.
TEST_F(AdjustTest, ListShowsTheOldestHundred) {
    addChallan("194C", challan("BIG", 1, 100000));
    {
        dbf::Table t = dbf::Table::open(companyDir() + "194C");
        // two a day, the later-stored one of a day last
        for (int i = 149; i >= 0; --i) {
            std::string dno = std::to_string(i);
            dno.insert(dno.begin(), 'D');
            t.append({{"year", "2026-27"}, {"dno", dno}, {"date", Date(2025, 4, 1).addDays(i / 2)}, {"total_tds", 10}});
        }
    }
    auto offered = ledger::deductionsFor("2026-27", "194C", 1, 100000);
    ASSERT_EQ(offered.size(), 100u);
    EXPECT_EQ(offered[0].dno, "D1");   // same date as D0, stored first
    EXPECT_EQ(offered[1].dno, "D0");
    // The order is D1, D0, D3, D2 and so on; the fiftieth pair is D99, D98, so D98 is the
    // hundredth.
    EXPECT_EQ(offered.back().dno, "D98");
    ASSERT_TRUE(ledger::linkDeduction("2026-27", "194C", "BIG", "D1").ok());
    // With D1 linked, the balance is lower by its tax of 10. The list is refilled to 100 from the
    // next day, whose first stored row is D101.
    offered = ledger::deductionsFor("2026-27", "194C", 1, 100000 - 10);
    ASSERT_EQ(offered.size(), 100u);
    EXPECT_EQ(offered.front().dno, "D0");
    EXPECT_EQ(offered.back().dno, "D101");
}

}  // namespace
