#include "paper_fixture.h"

#include "fixtures/qtapp.h"

namespace tav::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
using registers::PaperForm;

// The deductor's name at the full 75 characters, with accented letters.
const std::string kDeductor = "Soci\xE9t\xE9 G\xE9n\xE9rale d'\xC9quipements \xC0 Mumba\xEF Private Limited, Fort Branch No. 01";

class PaperForm26QTest : public PaperFixture {
protected:
    void SetUp() override {
        PaperFixture::SetUp();
        setCompany({{"cname", kDeductor}, {"cpan_no", "AAACS1234K"}, {"tan_no", "MUMA12345B"},
                    {"cadd2", "Nariman Bhavan"}, {"cadd5", "Mumbai"}, {"ccity", "Mumbai"}, {"cstate", "MAHARASHTRA"},
                    {"c_r_add1", "Flat 4"}, {"c_r_add5", "Thane"}, {"c_r_state", "MAHARASHTRA"},
                    {"c_r_person", "Ravi Kumar"}, {"c_r_design", "Director"}});
    }
    // Quarter 2 of 2026-27: three challans (one of amount 0), a deduction split over
    // two of them, a link without its deduction, a deduction without its master, a
    // link of a section outside the list and rows without tax.
    void quarterTwo() {
        challanRow({"D1", "194C", 4, dbf::Date(2025, 7, 10), 2400, 0, 0, 100, 0, 0, "00123", "0510001"});
        challanRow({"D2", "CONS", 5, dbf::Date(2025, 7, 5), 4500, 0, 0, 0, 200, 50, "00456", "6390009"});
        challanRow({"D3", "194A", 6, dbf::Date(2025, 8, 20), 0});
        challanRow({"S1", "192", 4, dbf::Date(2025, 7, 7), 9999});
        challanRow({"F1", "195", 4, dbf::Date(2025, 7, 8), 777});
        challanRow({"Q3", "194C", 7, dbf::Date(2025, 8, 7), 700});
        deduction({"194C", "P1", "A1", dbf::Date(2025, 7, 1), 100000, 2000});
        deduction({"194C", "P2", "A2", dbf::Date(2025, 7, 2), 50000, 1000});
        deduction({"194A", "P3", "A1", dbf::Date(2025, 7, 3), 10000, 1000, "10"});
        deduction({"194J", "P8", "A9", dbf::Date(2025, 7, 4), 30000, 3000, "10"});
        deduction({"194C", "P4", "A3", dbf::Date(2025, 8, 15), 20000, 0});
        deduction({"194H", "P5", "A1", dbf::Date(2025, 8, 16), 3000, 0});
        deduction({"194C", "P6", "A1", dbf::Date(2025, 10, 15), 4000, 0});
        deduction({"194A", "P7", "A2", dbf::Date(2025, 9, 1), 5000, 0, "2", "2025-26"});
        link("D1", "194C", "P1", 2000);
        link("D1", "194C", "P2", 400);
        bareLink("D1", "194C", "P9", 300);
        bareLink("D1", "19Z", "P1", 50);
        link("D2", "194C", "P2", 600);
        link("D2", "194A", "P3", 1000);
        link("D2", "194J", "P8", 3000);
        deductee("A1", "Jos\xE9 M\xFCller Fern\xE1ndez Constructions Pvt Ltd Mumbai", "AAACB1234C", 2);
        deductee("A2", "Beta", "PANNOTAVBL", 1);
        deductee("A3", "Gamma", "ABCPD1234E", 1, 2, "CERT1");
    }
};

TEST_F(PaperForm26QTest, QuarterPrintsAsItsGoldenFile) {
    quarterTwo();
    const std::string text = runToText(PaperForm::F26Q, 2);
    expectGolden(text, "pfile26q_golden.txt");
    // page 1 and no page foot under the annexures
    EXPECT_EQ(feet(text), std::vector<int>{1});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The section \"19Z\" is not one of the known sections.\rIts links were not printed.");
    // the zero-tax rows are left in the scratch table as the statement writer leaves them
    dbf::Table scratch = dbf::Table::open(root + "no_tds");
    ASSERT_EQ(scratch.rows().size(), 0u);   // the last section, 193, had none
}

TEST_F(PaperForm26QTest, EmptyQuarterPrintsItsBlankChallanAndTheZeroTaxRows) {
    deduction({"194C", "P4", "A3", dbf::Date(2025, 4, 15), 20000, 0});
    deductee("A3", "Gamma", "ABCPD1234E", 1, 2, "CERT1");
    const std::vector<std::string> l = lines(runToText(PaperForm::F26Q, 1));
    // the total line of the challan table prints plain zeros
    const auto total = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.find("Total ") == 7; });
    ASSERT_NE(total, l.end());
    EXPECT_EQ(total->substr(0, 71), "|   |  Total   |         0|         0|         0|         0|         0|");
    // one annexure, holding the 194C row without tax
    int rows = 0;
    for (const std::string& s : l)
        if (s.size() > 170 && s.substr(88, 5) == " 194C") {
            ++rows;
            EXPECT_EQ(s.substr(2, 32), "|   1|A3              |   02   |");
            EXPECT_EQ(s[168], 'T');
        }
    EXPECT_EQ(rows, 1);
}

// Challans made by count, every one of 100 rupees; every tenth of amount 0.
class PaperForm26QCountTest : public PaperForm26QTest {
protected:
    void challans(int n, int month = 4) {
        for (int i = 0; i < n; ++i)
            challanRow({"C" + std::to_string(month) + "-" + std::to_string(i), "194C", month,
                        dbf::Date(2025, 7, 1).addDays(i), i % 10 == 9 ? 0 : 100});
    }
    // The total lines of the challan tables, their amount (cell 406).
    static std::vector<std::string> totals(const std::string& text) {
        std::vector<std::string> out;
        for (const std::string& s : lines(text))
            if (s.size() > 70 && s.substr(7, 5) == "Total" && s[0] == '|') out.push_back(s.substr(60, 10));
        return out;
    }
};

TEST_F(PaperForm26QCountTest, TwentyFourChallansStandOnPageOne) {
    challans(24);
    const std::string text = runToText(PaperForm::F26Q, 2);
    EXPECT_EQ(count(text, "As per annexure Attached"), 0);
    EXPECT_EQ(count(text, "ANNEXURE To Sl. No 4"), 0);
    EXPECT_EQ(totals(text), std::vector<std::string>{"      2200"});
    EXPECT_EQ(feet(text), std::vector<int>{1});
    EXPECT_EQ(count(text, "Annexure-Deductee wise break-up of TDS"), 24);
}

TEST_F(PaperForm26QCountTest, ContinuationPagesBreakAfterEveryFiftiethChallan) {
    struct Case {
        int quarter, challans;
        std::vector<std::string> totals;   // page 1, then every continuation page
        std::vector<int> feet;
    };
    const Case cases[] = {
        {2, 25, {"      2300", "      2300"}, {1, 2}},
        {3, 100, {"      9000", "      4500", "      9000", "      9000"}, {1, 2, 3, 4}},
        {4, 120, {"     10800", "      4500", "      9000", "     10800"}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        challans(c.challans, c.quarter * 3 - 2);
        const std::string text = runToText(PaperForm::F26Q, c.quarter);
        EXPECT_EQ(count(text, "As per annexure Attached"), 1) << c.challans;
        EXPECT_EQ(totals(text), c.totals) << c.challans;
        EXPECT_EQ(feet(text), c.feet) << c.challans;
        // the serial of the last challan row
        const std::string last = std::to_string(c.challans - 1 - (c.challans % 10 == 0 ? 1 : 0));
        EXPECT_EQ(count(text, "|" + std::string(7 - last.size(), ' ') + last + "   |"), 1) << c.challans;
    }
}

TEST_F(PaperForm26QCountTest, SixtyOneLinksBreakTheAnnexureAfterTheSixtieth) {
    challanRow({"D1", "194C", 4, dbf::Date(2025, 7, 10), 6100});
    deductee("A1", "Alpha", "AAACB1234C", 2);
    for (int i = 1; i <= 61; ++i) {
        const std::string dno = "P" + std::to_string(i);
        deduction({"194C", dno, "A1", dbf::Date(2025, 7, 1), 1000, 100});
        link("D1", "194C", dno, 100);
    }
    const std::string text = runToText(PaperForm::F26Q, 2);
    EXPECT_EQ(feet(text), (std::vector<int>{1, 2}));
    std::vector<std::string> running;
    for (const std::string& s : lines(text))
        if (s.size() > 140 && s.substr(2, 6) == "|    |" && s.substr(119, 10) != std::string(10, ' '))
            running.push_back(s.substr(108, 32));
    // the break's running sums, then the close's
    EXPECT_EQ(running, (std::vector<std::string>{"     60000|      6000|      6000", "     61000|      6100|      6100"}));
    EXPECT_EQ(count(text, "|  61|A1  "), 1);
    EXPECT_EQ(count(text, "|412 |      413       |"), 2);
}

}  // namespace
}  // namespace tav::test
