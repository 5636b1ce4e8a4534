/*
 * Checks the printed Form 27Q as text, against a golden file and by counting page feet and marker
 * strings. The fixture fills one company, a country and, through its helpers, the remittances of
 * section 195 and their parties; a printing test adds challans and links, runs one quarter to text
 * and compares the result. A remittance names its party by ocode and a link joins a dno to a
 * challan, so the keys given to the helpers must agree. The code texts behind the printed lines
 * are tested apart, without any tables.
 */
#include "paper_fixture.h"

#include "fixtures/qtapp.h"
#include "registers/pfile27q.h"

namespace tav::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
using registers::PaperForm;

class PaperForm27QTest : public PaperFixture {
protected:
    void SetUp() override {
        PaperFixture::SetUp();
        // The accented letters are written as single-byte escapes, not UTF-8, so the encoding of
        // the source cannot change what reaches the table.
        setCompany({{"cname", "Soci\xE9t\xE9 G\xE9n\xE9rale d'\xC9quipements \xC0 Mumba\xEF Private Limited, Fort Branch No. 01"},
                    {"cpan_no", "AAACS1234K"}, {"ccity", "Mumbai"}, {"c_r_person", "Ravi Kumar"},
                    {"c_r_design", "Director"}});
        dbf::Table countries = dbf::Table::open(root + "country");
        countries.append({{"code", "44"}, {"name", "UNITED KINGDOM OF GREAT BRITAIN AND NORTHERN IRELAND"}});
    }
    struct Remittance {
        std::string dno, ocode;
        dbf::Date date;
        int amount = 0, tax = 0, sur = 0, cess = 0;
        std::string rate = "10", narr = "";
    };
    void remittance(const Remittance& r) {
        dbf::Table t = dbf::Table::open(companyDir() + "195");
        // total_tds is summed here from its parts: 5000, 100 and 100 give the 5200 that quarterTwo
        // links to N1.
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"dno", r.dno}, {"ocode", r.ocode}, {"date", r.date},
                  {"amount", r.amount}, {"tax", r.tax}, {"sur", r.sur}, {"cess", r.cess},
                  {"total_tds", r.tax + r.sur + r.cess}, {"total_rat", Decimal::parse(r.rate).value()},
                  {"narr", r.narr}});
    }
    struct Abroad {
        std::string ocode, name, pan;
        int status = 2, rateType = 1, nature = 8, country = 44;
        std::string ussec = "195";
    };
    void nonResident(const Abroad& a) {
        dbf::Table t = dbf::Table::open(companyDir() + "ot_mast");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"ocode", a.ocode}, {"name", a.name}, {"panno", a.pan},
                  {"status", a.status}, {"tds_r_at", a.rateType}, {"section", "195"}, {"nature", a.nature},
                  {"country", a.country}, {"ussec", a.ussec}, {"email", "accounts@hoffmann-und-soehne.example.de"},
                  {"contact", "+4930123456"}, {"address", "12 Unter den Linden, Berlin, Germany"},
                  {"taxid", "DE-99-123-456"}});
    }
    // Quarter 2: three section 195 challans (one of amount 0), a remittance split
    // over two of them, a link without its remittance and one without a master.
    void quarterTwo() {
        challanRow({"E1", "195", 4, dbf::Date(2025, 7, 12), 5000, 100, 100, 0, 0, 0, "00801", "0510001"});
        challanRow({"E2", "195", 5, dbf::Date(2025, 8, 1), 0});
        challanRow({"E3", "195", 6, dbf::Date(2025, 9, 15), 4500, 0, 0, 25, 0, 0, "00802", "6390009"});
        challanRow({"C1", "194C", 4, dbf::Date(2025, 7, 10), 999});
        remittance({"N1", "B1", dbf::Date(2025, 7, 1), 100000, 5000, 100, 100, "5.2", "ACK-15CA-0001"});
        remittance({"N2", "B2", dbf::Date(2025, 7, 2), 20000, 3000, 0, 0, "15",
                    "ACKNOWLEDGEMENT 15CA NUMBER 1234567890XYZ"});
        // B9 gets no row from nonResident, and the N9 linked below gets none in 195: these are the
        // two broken joins.
        remittance({"N3", "B9", dbf::Date(2025, 9, 3), 15000, 1500, 0, 0, "10"});
        link("E1", "195", "N1", 5200);
        link("E1", "195", "N2", 1500);
        link("E3", "195", "N2", 1500);
        bareLink("E3", "195", "N9", 100);
        link("E3", "195", "N3", 1500);
        // The literal is split after \xF6 because a hex escape takes in every hex digit that
        // follows, and the f of ffmann is one.
        nonResident({"B1", "H\xF6" "ffmann und S\xF6hne Maschinenbau GmbH Berlin Werk 2", "AAACH1234H", 1, 4, 6});
        nonResident({"B2", "Ana Jim\xE9nez", "PANNOTAVBL", 2, 1, 3});
    }
};

TEST_F(PaperForm27QTest, QuarterPrintsAsItsGoldenFile) {
    quarterTwo();
    const std::string text = runToText(PaperForm::F27Q, 2);
    expectGolden(text, "pfile27q_golden.txt");
    EXPECT_EQ(feet(text), std::vector<int>{1});
    EXPECT_TRUE(shown.empty());
}

TEST_F(PaperForm27QTest, EmptyQuarterPrintsPageOneThenSaysNoEntry) {
    // Nothing was entered for quarter 3: page one is still printed and closed, no annexure
    // follows, and the notice is an information box.
    const std::string text = runToText(PaperForm::F27Q, 3);
    EXPECT_EQ(feet(text), std::vector<int>{1});
    EXPECT_EQ(count(text, "Annexure-Deductee"), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"No entry"});
    EXPECT_EQ(icons, std::vector<int>{ui::style::Information});
}

TEST(PaperForm27QCodes, ReasonRateBasisNatureAndContactLines) {
    struct Reason {
        int64_t rateType;
        int tds;
        const char* flag;
        const char* basis;
    };
    // With rate type 1 the tax decides: 500 gives a blank flag, 0 gives B. Type 3 gives A even
    // without tax, as 2 and 4 do with 500.
    for (const Reason& r : {Reason{1, 500, " ", "INCOME TAX"}, Reason{1, 0, "B", "INCOME TAX"}, Reason{2, 500, "A", ""},
                            Reason{3, 0, "A", ""}, Reason{4, 500, "A", "DTAA"}}) {
        EXPECT_EQ(registers::reason27q(r.rateType, Decimal(r.tds), false), r.flag) << r.rateType;
        EXPECT_EQ(registers::rateBasis(r.rateType), r.basis) << r.rateType;
    }
    // The third argument overrides the B that rate type 1 without tax gave above.
    EXPECT_EQ(registers::reason27q(1, Decimal(0), true), " ");
    const char* natures[] = {"OTHER PAYMENT", "DIVIDEND", "FEE FOR TECHMICAL", "INTEREST", "INVESTMENT",
                             "LONG TERM GAIN", "ROYALITY", "SHORT TERM GAIN", "OTHER PAYMENT"};
    for (int n = 0; n <= 8; ++n) EXPECT_EQ(registers::natureText(n), natures[n]) << n;
    struct Contact {
        const char* rate;
        const char* pan;
        int nature;
        bool lines;
    };
    // The lines need a rate below 20, the PAN text PANNOTAVBL and a fitting nature together: 19.99
    // passes and 20 does not; natures 3 and 7 pass, 1, 4 and 8 do not.
    for (const Contact& c : {Contact{"19.99", "PANNOTAVBL", 3, true}, Contact{"20", "PANNOTAVBL", 3, false},
                             Contact{"10", "PANAPPLIED", 3, false}, Contact{"10", "PANNOTAVBL", 1, false},
                             Contact{"10", "PANNOTAVBL", 4, false}, Contact{"10", "PANNOTAVBL", 8, false},
                             Contact{"10", "PANNOTAVBL", 7, true}})
        EXPECT_EQ(registers::contactLines(Decimal::parse(c.rate).value(), c.pan, c.nature), c.lines)
            << c.rate << " " << c.pan << " " << c.nature;
}

TEST_F(PaperForm27QTest, AnnexurePageClosesAtSixtyLines) {
    // twelve deductees of five lines fill a page; eleven and one of nine lines too
    struct Case {
        int quarter, plain, withContacts;
        std::vector<int> feet;
    };
    nonResident({"B1", "Alpha GmbH", "AAACH1234H", 1, 1, 1});
    // B2 draws the contact lines: PANNOTAVBL, nature 3 and the default rate of 10. B1 has a PAN,
    // so its entries stay at five lines.
    nonResident({"B2", "Beta", "PANNOTAVBL", 2, 1, 3});
    // 12 x 5 = 60 closes the annexure page with foot 2, and so does 11 x 5 + 9 = 64, while 11 x 5
    // = 55 leaves it without a foot.
    for (const Case& c : {Case{2, 12, 0, {1, 2}}, Case{3, 11, 1, {1, 2}}, Case{4, 11, 0, {1}}}) {
        const std::string q = std::to_string(c.quarter);
        // Months count from April, so quarters 2, 3 and 4 begin with 4, 7 and 10. The date stays
        // in July, which leaves the month number to place the challan in its quarter. The keys
        // carry the quarter because rows of earlier passes stay in the tables.
        challanRow({"E" + q, "195", c.quarter * 3 - 2, dbf::Date(2025, 7, 1), 1200});
        for (int i = 0; i < c.plain + c.withContacts; ++i) {
            const std::string dno = "N" + q + "-" + std::to_string(i);
            remittance({dno, i < c.plain ? "B1" : "B2", dbf::Date(2025, 7, 1), 1000, 100});
            link("E" + q, "195", dno, 100);
        }
        const std::string text = runToText(PaperForm::F27Q, c.quarter);
        EXPECT_EQ(feet(text), c.feet) << c.quarter;
        EXPECT_EQ(count(text, "|714 |"), int(c.feet.size())) << c.quarter;
    }
}

TEST_F(PaperForm27QTest, ChallanPagesByCount) {
    struct Case {
        int quarter, challans;
        std::vector<int> feet;
    };
    for (const Case& c : {Case{2, 24, {1}}, Case{3, 25, {1, 2}}, Case{4, 100, {1, 2, 3, 4}}}) {
        // The fourth challan has amount 0 and must still get its own break-up: the count below
        // equals the number of challans.
        for (int i = 0; i < c.challans; ++i)
            challanRow({"E" + std::to_string(c.quarter) + "-" + std::to_string(i), "195", c.quarter * 3 - 2,
                        dbf::Date(2025, 7, 1).addDays(i), i == 3 ? 0 : 100});
        const std::string text = runToText(PaperForm::F27Q, c.quarter);
        EXPECT_EQ(feet(text), c.feet) << c.challans;
        EXPECT_EQ(count(text, "As per annexure Attached"), c.challans >= 25 ? 1 : 0) << c.challans;
        EXPECT_EQ(count(text, "Annexure-Deductee wise break-up of TDS"), c.challans) << c.challans;
        // Integer division: 24 and 25 challans give none of these ruled lines, 100 give 2.
        EXPECT_EQ(count(text, std::string(187, '-') + "\xBF"), c.challans / 50) << c.challans;
    }
}

}  // namespace
}  // namespace tav::test
