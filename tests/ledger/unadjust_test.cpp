/*
 * Checks the ledger's cancel functions against the stored tables, without windows: entry-wise,
 * month-wise, section-wide and for a single challan that serves several sections. Several tests
 * take a snapshot with all(), cancel, compare the changed deductions with cancelled(), copy those
 * into the snapshot and compare the whole maps, so a stray change elsewhere fails too. The counts
 * rest on the fixture's nine links in dep_adj: P1 and P2 on C1, P3 on C2, P4 on C3, Q1 on A1, P5,
 * Q2 and J1 on K1, and last year's P1. P6 starts out pending.
 */
#include <gtest/gtest.h>

#include "fixtures/qtapp.h"
#include "ledger/link_fixture.h"

namespace {

using namespace tav;
using dbf::Date;
using test::LinkFields;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class UnadjustTest : public test::LinkFixture {
protected:
    // The link fields of every deduction of the fixture, by section and number.
    std::map<std::string, LinkFields> all() {
        // Last year's P1 shares section and number with this year's, so it catches a cancellation
        // that ignores the year. Deductions that a test adds itself are not in the map and need
        // their own checks.
        std::map<std::string, LinkFields> out;
        for (const char* d : {"P1", "P2", "P3", "P4", "P5", "P6"}) out[std::string("194C ") + d] = fields("194C", d);
        for (const char* d : {"Q1", "Q2"}) out[std::string("194A ") + d] = fields("194A", d);
        out["194J J1"] = fields("194J", "J1");
        out["old P1"] = fields("194C", "P1", "2025-26");
        return out;
    }
    // Joins the numbers in listed order, so one string comparison such as "P2P6" checks both which
    // deductions are pending and their sequence.
    std::string offered(const std::string& section, int month, int balance) {
        std::string out;
        for (const ledger::DeductionLine& l : ledger::deductionsFor(kYear, section, month, balance)) out += l.dno;
        return out;
    }
};

TEST_F(UnadjustTest, ListsShowEveryChallanAndTheLinkedDeductionsByName) {
    const auto lines = ledger::linkedChallanLines(kYear, "194C");
    ASSERT_EQ(lines.size(), 3u);
    // The columns are number, deposit date, deposited amount and adjusted amount. The 300 adjusted
    // on C1 is 100 from P1 and 200 from P2.
    EXPECT_EQ(lines[0].text, "C1        |01/06/2025|       600|       300");
    EXPECT_EQ(lines[1].text, "C2        |02/07/2025|       300|       300");
    EXPECT_EQ(lines[2].dno, "C3");
    // the single challan counts the links of every section
    const auto cons = ledger::linkedChallanLines(kYear, "CONS");
    ASSERT_EQ(cons.size(), 1u);
    // P5 gives 150, and Q2 and J1 together give 600.
    EXPECT_EQ(cons[0].adjusted, Decimal(750));

    const ledger::ChallanLinks c1 = ledger::linkedDeductions(kYear, "194C", "C1");
    ASSERT_EQ(c1.state, ledger::ChallanLinks::Listed);
    ASSERT_EQ(c1.lines.size(), 2u);
    EXPECT_EQ(c1.lines[0].text, std::string("P2        |11/04/2025|       200|") + kRene);   // R before Z
    EXPECT_EQ(c1.lines[1].dno, "P1");

    // a challan with nothing linked cannot be chosen
    addChallan("194C", challan("C4", 1, 100));
    const auto withC4 = ledger::linkedChallanLines(kYear, "194C");
    ASSERT_EQ(withC4.size(), 4u);
    EXPECT_FALSE(withC4[1].choosable());   // by deposit date, after C1
    // An adjusted amount of zero is printed as blanks that keep the column width.
    EXPECT_EQ(withC4[1].text, "C4        |01/06/2025|       100|          ");
    EXPECT_EQ(ledger::linkedDeductions(kYear, "194C", "C4").state, ledger::ChallanLinks::NoLinks);
    // links of the challan that no deduction of the section names
    {
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        adj.append({{"year", kYear}, {"section", "194C"}, {"ddno", "C4"}, {"pdno", "GONE"}, {"adj_amt", 100}});
    }
    // A link row now exists but leads to no deduction, which is reported apart from having no link
    // rows.
    EXPECT_EQ(ledger::linkedDeductions(kYear, "194C", "C4").state, ledger::ChallanLinks::NoDeductions);
}

TEST_F(UnadjustTest, EntryWiseClearsOneDeductionsLinkOnly) {
    auto before = all();
    EXPECT_EQ(before["194C P2"].chq, 4711);
    EXPECT_EQ(offered("194C", 1, 1000), "P6");

    EXPECT_EQ(ledger::cancelEntry(kYear, "194C", "C1", "P2"), 1);
    auto after = all();
    // The false stands for a serial that is kept, as the next line shows. The month-wise and
    // single-challan tests pass true because those ways blank it.
    EXPECT_EQ(after["194C P2"], cancelled(before["194C P2"], false));
    EXPECT_EQ(after["194C P2"].challan, "12345");
    before["194C P2"] = after["194C P2"];
    EXPECT_EQ(after, before);   // last year's P1 and every other link as they were
    EXPECT_EQ(linkRows(), 8);
    expectLinksAgree();

    // pending again: found by the hand list and by the automatic pass, also when the
    // table is read again from its files
    EXPECT_EQ(offered("194C", 1, 1000), "P2P6");
    dbf::Table::invalidate(companyDir() + "194C");
    EXPECT_EQ(offered("194C", 1, 1000), "P2P6");
    // 600 deposited less the 100 of P1, which is still linked.
    EXPECT_EQ(ledger::challanLines(kYear, "194C")[0].balance, Decimal(500));

    // a blank or a wrong pair cancels nothing
    EXPECT_EQ(ledger::cancelEntry(kYear, "194C", "C1", ""), 0);
    // P1 is linked to C1, so challan and deduction have to match as a pair before anything is
    // cleared.
    EXPECT_EQ(ledger::cancelEntry(kYear, "194C", "C2", "P1"), 0);
    EXPECT_EQ(all(), after);

    EXPECT_EQ(ledger::cancelEntry(kYear, "194C", "C1", "P1"), 1);
    EXPECT_EQ(ledger::linkedDeductions(kYear, "194C", "C1").state, ledger::ChallanLinks::NoLinks);
    EXPECT_EQ(fields("194C", "P1", "2025-26"), before["old P1"]);
    expectLinksAgree();
    // 100, 200 and 50 come to 350, within the 600 of C1, so all three link in one pass.
    EXPECT_EQ(ledger::autoAdjust(kYear, "194C", "C1"), 3);   // P1, P2, P6 of April
    EXPECT_EQ(fields("194C", "P2").ddno, "C1");
    expectLinksAgree();
}

TEST_F(UnadjustTest, MonthWiseFollowsTheChallansMonthAndBlanksTheSerial) {
    auto before = all();
    // July: C3 only, although C2 was deposited in July
    EXPECT_EQ(ledger::cancelMonth(kYear, "194C", 4), 1);
    auto after = all();
    EXPECT_EQ(after["194C P4"], cancelled(before["194C P4"], true));
    EXPECT_EQ(after["194C P4"].bankCode, "0510001");
    before["194C P4"] = after["194C P4"];
    EXPECT_EQ(after, before);
    {
        // The challans found for the month are left in the work table tdp in the root folder,
        // which has as many fields as dp_trans.
        dbf::Table tdp = dbf::Table::open(root + "tdp");
        ASSERT_EQ(tdp.liveCount(), 1u);
        EXPECT_EQ(company::kit::trim(tdp.record(1).text("dno")), "C3");
        EXPECT_EQ(tdp.fieldCount(), dbf::Table::open(companyDir() + "dp_trans").fieldCount());
    }

    EXPECT_EQ(ledger::cancelMonth(kYear, "194C", 3), 1);
    after = all();
    EXPECT_EQ(after["194C P3"], cancelled(before["194C P3"], true));
    before["194C P3"] = after["194C P3"];
    EXPECT_EQ(after, before);
    EXPECT_EQ(dbf::Table::open(root + "tdp").liveCount(), 1u);   // overwritten

    // May: the single challan's month, but it is not a challan of the section
    EXPECT_EQ(ledger::cancelMonth(kYear, "194C", 2), 0);
    // March: only last year's C1 has that month
    EXPECT_EQ(ledger::cancelMonth(kYear, "194C", 12), 0);
    EXPECT_EQ(all(), after);
    EXPECT_EQ(linkRows(), 7);
    expectLinksAgree();
    EXPECT_EQ(offered("194C", 4, 1000), "P4");
    // P6 is offered for April and for June but not for July, since the list follows the challan's
    // quarter and not its single month.
    EXPECT_EQ(offered("194C", 3, 1000), "P6P3");
}

TEST_F(UnadjustTest, SectionWayTakesTheSingleChallansLinksToTheSectionToo) {
    auto before = all();
    ledger::cancelSection(kYear, "194C");
    auto after = all();
    for (const char* d : {"194C P1", "194C P2", "194C P3", "194C P4", "194C P5"}) {
        EXPECT_EQ(after[d], cancelled(before[d], false)) << d;
        before[d] = after[d];
    }
    EXPECT_EQ(after, before);   // 194A, 194J and last year's 194C untouched
    // Nine links less five leaves those of Q1, Q2, J1 and last year's P1.
    EXPECT_EQ(linkRows(), 4);
    expectLinksAgree();
    const auto cons = ledger::consChallanLines(kYear);
    ASSERT_EQ(cons.size(), 1u);
    EXPECT_EQ(cons[0].balance, Decimal(400));   // 1000 - 250 - 350
}

TEST_F(UnadjustTest, PurgeRemovesLinksWithoutAmountOfEveryYearAndPacks) {
    {
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        adj.append({{"year", kYear}, {"section", "192"}, {"ddno", "S1"}, {"pdno", "1"}, {"adj_amt", 0}});
        adj.append({{"year", "2024-25"}, {"section", "194C"}, {"ddno", "X"}, {"pdno", "X1"}, {"adj_amt", 0}});
        // append returns the record number, which remove then marks as deleted. This row has an
        // amount, so it is packing and not the zero test that gets rid of it.
        adj.remove(adj.append({{"year", kYear}, {"section", "194C"}, {"ddno", "Y"}, {"pdno", "Y"}, {"adj_amt", 5}}));
    }
    // A row with zero amount still counts as a link until it is purged.
    EXPECT_TRUE(ledger::isLinked(kYear, "S1"));
    {
        // held elsewhere: said, and nothing is removed
        dbf::Table held = dbf::Table::open(companyDir() + "dep_adj");
        // The purge needs the table to itself: while held is open it returns a message. The block
        // ends here so that the next call can succeed.
        EXPECT_FALSE(ledger::purgeZeroLinks().empty());
    }
    // Nine fixture rows and the three added, since recCount includes the row marked deleted. The
    // purge then takes out two zero rows and the deleted one, which gives nine again.
    EXPECT_EQ(dbf::Table::open(companyDir() + "dep_adj").recCount(), 12u);
    EXPECT_EQ(ledger::purgeZeroLinks(), "");
    dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
    EXPECT_EQ(adj.recCount(), 9u);
    EXPECT_EQ(adj.liveCount(), 9u);
    EXPECT_FALSE(ledger::isLinked(kYear, "S1"));
    adj.close();
    expectLinksAgree();
}

TEST_F(UnadjustTest, SingleChallanLinksAndCancelsAcrossSections) {
    auto before = all();
    const auto lines = ledger::consChallanLines(kYear);
    ASSERT_EQ(lines.size(), 1u);
    // 1000 deposited less 750 linked leaves the balance of 250. The last column is the challan's
    // month, 2 for May.
    EXPECT_EQ(lines[0].text, "K1        |01/06/2025|      1000|       250|          | 2");
    // its links name the deductions' tables
    {
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        std::string sections;
        // The lookup takes only year and challan number, so rows of several sections come back,
        // and the section field of a row tells which table holds its deduction.
        for (uint32_t r : ledger::linksOf(adj, kYear, "K1"))
            sections += company::kit::trim(adj.record(r).text("section")) + " ";
        EXPECT_EQ(sections, "194C 194A 194J ");
    }
    EXPECT_EQ(before["194C P5"].bankName, "Punjab National");

    // what fits the balance, in the challan's quarter; never the other sections
    deduction("194C", "P7", Date(2025, 6, 20), 250, kRene);
    deduction("194C", "P8", Date(2025, 6, 21), 260, kRene);
    deduction("194", "D1", Date(2025, 6, 22), 100, kZoe);
    deduction("194B", "B1", Date(2025, 6, 22), 100, kZoe);
    std::string offered;
    // Month 2 is May, yet P7 of 20 June is offered because the quarter runs from April to June. P7
    // equals the balance of 250 and still fits.
    for (const auto& l : ledger::consDeductionsFor(kYear, "194C", 2, Decimal(250))) offered += l.dno;
    EXPECT_EQ(offered, "P6P7");   // oldest first; P8 is above the balance
    EXPECT_TRUE(ledger::consDeductionsFor(kYear, "194B", 2, Decimal(250)).empty());
    // The link function refuses 194B by itself, so the rule holds even for a caller that did not
    // go through the list.
    EXPECT_FALSE(ledger::linkConsolidated(kYear, "194B", "K1", "B1").ok());
    EXPECT_FALSE(ledger::linkConsolidated(kYear, "194C", "K1", "P8").ok());   // above the balance
    EXPECT_FALSE(ledger::linkConsolidated(kYear, "194C", "C1", "P7").ok());   // not a single challan
    // Section 194 is accepted although 194B is not, so the codes must be compared whole. The
    // balance goes from 250 to 150.
    ASSERT_TRUE(ledger::linkConsolidated(kYear, "194", "K1", "D1").ok());
    EXPECT_EQ(ledger::consChallanLines(kYear)[0].balance, Decimal(150));

    // linked to the single challan: not offered to the section's own challans, and the reverse
    EXPECT_EQ(this->offered("194C", 1, 1000).find("P5"), std::string::npos);
    for (const auto& l : ledger::consDeductionsFor(kYear, "194C", 2, Decimal(1000))) EXPECT_NE(l.dno, "P1");

    // frozen whole while linked
    const auto row = ledger::challansOf(kYear, "CONS").front();
    ledger::Challan changed = row.challan;
    changed.serial = "99999";
    EXPECT_EQ(ledger::modifyChallan(kYear, row.recno, changed).text, ledger::deposittext::Adjusted);
    EXPECT_EQ(ledger::deleteChallan(kYear, row.recno).text, ledger::deposittext::Adjusted);

    ASSERT_TRUE(ledger::cancelConsolidated(kYear, "K1").ok());
    auto after = all();
    for (const char* d : {"194C P5", "194A Q2", "194J J1"}) {
        EXPECT_EQ(after[d], cancelled(before[d], true)) << d;
        // Cancelling blanks the challan number and serial but leaves the bank name in the
        // deduction.
        EXPECT_EQ(after[d].bankName, "Punjab National") << d;
        before[d] = after[d];
    }
    EXPECT_EQ(after, before);
    // D1 was added in this test and is not part of all(), so its fields are checked one by one.
    EXPECT_EQ(fields("194", "D1").ddno, "");
    EXPECT_EQ(fields("194", "D1").adj, 0);
    EXPECT_EQ(fields("194", "D1").challan, "");
    // Nine links plus D1, less the four that hung on K1.
    EXPECT_EQ(linkRows(), 6);
    expectLinksAgree();
    // With no links left, a second cancellation returns NoTds.
    EXPECT_EQ(ledger::cancelConsolidated(kYear, "K1").text, ledger::unadjusttext::NoTds);
    EXPECT_EQ(ledger::consChallanLines(kYear)[0].balance, Decimal(1000));
    EXPECT_TRUE(ledger::modifyChallan(kYear, row.recno, changed).ok());   // free again

    // the round trip: the same deductions link again
    for (auto [s, d] : {std::pair{"194C", "P5"}, {"194A", "Q2"}, {"194J", "J1"}})
        EXPECT_TRUE(ledger::linkConsolidated(kYear, s, "K1", d).ok()) << d;
    // Linking takes the serial from the challan as it now stands, so the change to 99999 reaches
    // the deduction.
    EXPECT_EQ(fields("194A", "Q2").challan, "99999");
    expectLinksAgree();
}

TEST_F(UnadjustTest, ASingleChallanWithNothingDepositedCannotBeChosen) {
    ledger::Challan c = challan("K2", 1, 0);
    // Money in the others field alone does not make the challan choosable.
    c.others = 10;
    addChallan("CONS", c);
    const auto lines = ledger::consChallanLines(kYear);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(ledger::consChoosable(lines[1]));
    EXPECT_TRUE(ledger::consChoosable(lines[0]));
}

// Numbers and amounts as wide as their fields hold.
TEST_F(UnadjustTest, FullWidthChallanAndDeductionRoundTrip) {
    ledger::Challan c = challan("K123456789", 1, 0);
    // Ten digits fill the amount column and exceed 32 bits, hence the int64_t.
    c.tds = Decimal(int64_t(9999999999));
    addChallan("CONS", c);
    deduction("194J", "J123456789", Date(2025, 4, 30), 9999999999, kAsa);
    ASSERT_TRUE(ledger::linkConsolidated(kYear, "194J", "K123456789", "J123456789").ok());
    // Generic because the two list functions return different line types that share a dno member.
    // If the challan is missing, a default-made line comes back and the comparison fails cleanly,
    // where indexing could read past the end.
    auto wide = [](const auto& lines) {
        for (const auto& l : lines)
            if (l.dno == "K123456789") return l;
        return std::decay_t<decltype(lines.front())>{};
    };
    EXPECT_EQ(wide(ledger::linkedChallanLines(kYear, "CONS")).text, "K123456789|01/06/2025|9999999999|9999999999");
    // The whole amount is linked, so the balance of zero is printed as blanks. With full columns
    // only the bars separate the values.
    EXPECT_EQ(wide(ledger::consChallanLines(kYear)).text, "K123456789|01/06/2025|9999999999|          |          | 1");
    ASSERT_TRUE(ledger::cancelConsolidated(kYear, "K123456789").ok());
    EXPECT_EQ(fields("194J", "J123456789").adj, 0);
    EXPECT_EQ(wide(ledger::consChallanLines(kYear)).balance, Decimal(int64_t(9999999999)));

    // A copy of the challan under its own number, stored for 194J itself, so that the deduction
    // just freed also goes through linkDeduction and cancelEntry at full width.
    addChallan("194J", [&] { auto s = c; s.dno = "S123456789"; return s; }());
    ASSERT_TRUE(ledger::linkDeduction(kYear, "194J", "S123456789", "J123456789").ok());
    const auto linked = ledger::linkedDeductions(kYear, "194J", "S123456789");
    ASSERT_EQ(linked.lines.size(), 1u);
    EXPECT_EQ(linked.lines[0].text, std::string("J123456789|30/04/2025|9999999999|") + kAsa);
    EXPECT_EQ(ledger::cancelEntry(kYear, "194J", "S123456789", "J123456789"), 1);
    EXPECT_EQ(fields("194J", "J123456789").adj, 0);
    expectLinksAgree();
}

}  // namespace
