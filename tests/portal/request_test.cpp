// TRACES requests: the receipt kept per form and quarter, the proof challan and the
// three PAN/amount pairs taken from the ledger, the argument list of login.exe, and
// request.txt read into reqcpc.
#include "portal/request.h"

#include <gtest/gtest.h>

#include "fixtures/qtapp.h"
#include "portal/portal_fixture.h"

using namespace tav;
using namespace tav::portal;
using dbf::Date;

namespace {

// This initialiser runs while the program's globals are set up, before the tests start, which is
// when an environment has to be registered. GoogleTest owns and deletes the object, so the pointer
// must not be deleted here.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

const std::string kYear = "2026-27";   // the assessment year of the financial year 2025-26

class Requests : public test::PortalFixture {
protected:
    Place place() const { return {root, "ABC12"}; }

    // Months count from April, so month 8 is November, and a challan dated 7 December 2025 can
    // carry November's tax. The quarter tests therefore depend on the month number and not on the
    // deposit date. The amount must be text that Decimal::parse accepts, because its result is
    // dereferenced unchecked.
    void challan(const std::string& dno, const std::string& section, int month, const std::string& bsr,
                 const std::string& serial, Date date, const char* amount, const std::string& year = kYear) {
        add("dp_trans", {{"year", year},
                         {"dno", dno},
                         {"section", section},
                         {"month", month},
                         {"bankcode", bsr},
                         {"challan", serial},
                         {"dp_date", date},
                         {"amount", *Decimal::parse(amount)}});
    }
    // Ties challan ddno to deduction pdno in the table named by section. Neither end has to exist:
    // some tests link to a pdno with no deduction row, just to raise a challan's link count.
    void link(const std::string& ddno, const std::string& section, const std::string& pdno) {
        add("dep_adj", {{"year", kYear}, {"ddno", ddno}, {"section", section}, {"pdno", pdno}});
    }
    // Gives ocode the PAN that a pair will show. The tests keep the section equal to the deduction
    // table in use, so a deductee of 194J or 195 must pass it explicitly.
    void deductee(const std::string& ocode, const std::string& pan, const std::string& section = "194C") {
        add("ot_mast", {{"year", kYear}, {"ocode", ocode}, {"panno", pan}, {"section", section},
                        {"name", "D\xE9j\xE0 Vu Transports " + ocode}});
    }
    // The table is named after its section, and the date decides whether the row falls in the
    // quarter being proved. The year is the assessment year, so 2025-26 here means a row of the
    // previous financial year.
    void deduction(const std::string& table, const std::string& dno, const std::string& ocode, Date date,
                   const char* tds, const std::string& year = kYear) {
        add(table, {{"year", year}, {"dno", dno}, {"ocode", ocode}, {"date", date}, {"total_tds", *Decimal::parse(tds)}});
    }

    // Messages pile up in the order they are shown. A test that counts them after a second step
    // has to clear this first.
    std::vector<std::string> saidTexts;
    // Answers Ok to every message, so code under test that asks never blocks. The callback holds a
    // pointer to the fixture and must not be used after the test ends.
    ui::Ask recorder() {
        return [this](const std::string& text, int) {
            saidTexts.push_back(text);
            return ui::answer::Ok;
        };
    }
};

// The wanted list must have three entries, with an unused pair written as an empty PAN and "0.00".
// Amounts are compared after portalAmount, so 2750.60 in the ledger is expected as "2751.00". A
// failed ASSERT leaves this helper only, and the calling test goes on.
void expectPairs(const Proof& p, const std::vector<std::pair<std::string, std::string>>& want) {
    ASSERT_EQ(want.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.pairs[i].pan, want[i].first) << "pair " << i + 1;
        EXPECT_EQ(portalAmount(p.pairs[i].amount), want[i].second) << "pair " << i + 1;
    }
}

}  // namespace

TEST(RequestRules, QuarterOfAChallanMonth) {
    struct Case {
        int month, quarter;
        bool in;
    };
    // Quarter q holds months 3q-2 to 3q, so each boundary is tried from both sides: 6 belongs to
    // quarter 2, while 7 is out of 2 and in 3. Month 0 is accepted in quarter 1, and 13 is refused
    // in quarter 4.
    const Case cases[] = {{1, 1, true},   {3, 1, true},   {0, 1, true},   {4, 1, false}, {4, 2, true},
                          {6, 2, true},   {7, 2, false},  {7, 3, true},   {9, 3, true},  {10, 3, false},
                          {10, 4, true},  {12, 4, true},  {13, 4, false}, {3, 2, false}};
    for (const Case& c : cases) EXPECT_EQ(monthInQuarter(c.month, c.quarter), c.in) << c.month << " in Q" << c.quarter;
}

TEST(RequestRules, AmountsYearsAndFields) {
    // Amounts go to whole rupees, with a half going up, and still carry two decimals. Rounding has
    // to happen in one step: taking 123456.4999 to two places first would give 123456.50 and then
    // 123457.
    EXPECT_EQ(portalAmount(*Decimal::parse("250.25")), "250.00");
    EXPECT_EQ(portalAmount(*Decimal::parse("250.50")), "251.00");
    EXPECT_EQ(portalAmount(Decimal(0)), "0.00");
    EXPECT_EQ(portalAmount(*Decimal::parse("123456.4999")), "123456.00");
    // The years run from the newest to the oldest, both ends included: 2025-26 down to 2009-10
    // makes 17.
    const auto years = requestYears();
    ASSERT_EQ(years.size(), 17u);
    EXPECT_EQ(years.front(), "2025-26");
    EXPECT_EQ(years[1], "2024-25");
    EXPECT_EQ(years.back(), "2009-10");
    // The preselected year changes on 31 July itself: the day before still gives the previous
    // financial year.
    EXPECT_EQ(preselectedRequestYear(Date(2025, 7, 30)), "2024-25");
    EXPECT_EQ(preselectedRequestYear(Date(2025, 7, 31)), "2025-26");
    EXPECT_EQ(receiptField("26Q", 3), "P26Q3");
}

TEST_F(Requests, TheReceiptOfAFormAndQuarter) {
    setCompanyField(kYear, "P26Q3", "12345678901234");   // 14 characters
    setCompanyField(kYear, "P24Q1", "987654321098765");
    // The request names the financial year 2025-26, but the receipt is read from the company row
    // of assessment year 2026-27. A stored value of 14 characters gains a leading zero on loading,
    // to reach 15.
    EXPECT_EQ(loadReceipt(place(), "2025-26", "26Q", 3), "012345678901234");
    EXPECT_EQ(loadReceipt(place(), "2025-26", "24Q", 1), "987654321098765");
    EXPECT_EQ(loadReceipt(place(), "2025-26", "27Q", 2), "");
    EXPECT_EQ(loadReceipt(place(), "2009-10", "26Q", 3), "");   // no row of 2010-11

    ASSERT_TRUE(storeReceipt(place(), "2025-26", "27Q", 2, "111112222233333"));
    EXPECT_EQ(companyField(kYear, "P27Q2"), "111112222233333");
    // Storing touches the field of its own form and quarter only. The 14-character value is also
    // still as entered, so the padding done on loading is never written back.
    EXPECT_EQ(companyField(kYear, "P26Q3"), "12345678901234");
    EXPECT_FALSE(storeReceipt(place(), "2009-10", "27Q", 2, "111112222233333"));
    // only a receipt number replaces the stored one
    for (const char* typed : {"", "11111222223333", "1111122222333334", "11111222223333A", "11111 222223333"}) {
        // The refused inputs are empty, 14 digits, 16 digits, and two of the right length holding
        // a letter or a space. Typed text gets no zero padding, unlike a stored value of 14
        // characters.
        EXPECT_FALSE(storeReceipt(place(), "2025-26", "27Q", 2, typed)) << "'" << typed << "'";
        EXPECT_EQ(companyField(kYear, "P27Q2"), "111112222233333") << "'" << typed << "'";
    }
}

TEST_F(Requests, TheProofChallanHasTheMostLinksUpToThree) {
    // quarter 3 of 2025-26; in section order 194A (C), 194C (B), 194J (A)
    challan("A", "194J", 8, "0510308", "11", Date(2025, 12, 5), "100");
    challan("B", "194C", 9, "0510309", "22", Date(2026, 1, 5), "200");
    // The challans are entered in the order A, B, C, the reverse of their section order, so a
    // choice made by entry order would give a different answer in the cases below.
    challan("C", "194A", 7, "0510310", "33", Date(2025, 11, 5), "300");
    // never candidates: salary, section 195, another quarter, another year
    challan("S", "192", 8, "1", "1", Date(2025, 12, 7), "1");
    challan("N", "195", 8, "1", "1", Date(2025, 12, 7), "1");
    challan("Q", "194C", 10, "1", "1", Date(2026, 2, 7), "1");
    challan("Y", "194C", 8, "1", "1", Date(2024, 12, 7), "1", "2025-26");

    struct Case {
        const char* name;
        std::vector<std::string> links;   // ddno of each dep_adj row
        const char* chosen;               // its BSR code
    };
    // In the first case A has 3 links against 2 for B and 1 for C, so A wins although its section
    // comes last. In the second A and B tie at 2, and B's 194C comes before 194J. In the last case
    // only B's single link belongs to a candidate.
    const Case cases[] = {
        {"3 links win over order", {"B", "A", "A", "B", "A", "C"}, "0510308"},
        {"2 links: the first in section order", {"A", "A", "B", "B", "C"}, "0510309"},
        {"1 link only", {"C"}, "0510310"},
        {"no links: the last challan", {}, "0510308"},
        {"links of other challans do not count", {"S", "S", "S", "Q", "Q", "Q", "B"}, "0510309"},
    };
    for (const Case& c : cases) {
        // Links left from the previous case would add to the counts, so the table is emptied each
        // time. Every link carries section 194C even for A and C, which are of other sections, so
        // the count must go by ddno.
        emptyTable("dep_adj");
        for (const std::string& d : c.links) link(d, "194C", "X");
        const auto proof = proof26Q(place(), "2025-26", 3);
        ASSERT_TRUE(proof) << c.name;
        EXPECT_EQ(proof->bsr, c.chosen) << c.name;
    }
    EXPECT_FALSE(proof26Q(place(), "2025-26", 1));   // no challan of the first quarter
}

TEST_F(Requests, PairsAreTheFirstThreeDistinctPanAndAmounts) {
    challan("B", "194C", 9, "0510309", "22", Date(2026, 1, 5), "200");
    // Only deduction 1 is linked, yet the expected pairs also come from rows 4 and 6. For a
    // challan of a single section the pairs are drawn from that section's table by date, not
    // through the links.
    link("B", "194C", "1");
    deductee("K1", "AAAPK1234K");
    deductee("N1", "PANNOTAVBL");
    deductee("A1", "PANAPPLIED");
    deductee("Z1", "ZZZPZ9999Z");
    deduction("194C", "1", "K1", Date(2025, 10, 5), "1500");
    deduction("194C", "2", "K1", Date(2025, 10, 10), "1500");     // same PAN and amount: one pair
    deduction("194C", "3", "N1", Date(2025, 10, 11), "900");      // no PAN: never a pair
    deduction("194C", "4", "K1", Date(2025, 11, 12), "2750.60");  // same PAN, another amount
    deduction("194C", "5", "A1", Date(2025, 9, 30), "400");       // the second quarter
    deduction("194C", "6", "A1", Date(2025, 12, 31), "400");      // a placeholder other than PANNOTAVBL counts
    deduction("194C", "7", "Z1", Date(2025, 12, 1), "100");       // a fourth pair is not taken
    deduction("194C", "8", "Z1", Date(2025, 11, 1), "50", "2025-26");
    auto proof = proof26Q(place(), "2025-26", 3);
    ASSERT_TRUE(proof);
    expectPairs(*proof, {{"AAAPK1234K", "1500.00"}, {"AAAPK1234K", "2751.00"}, {"PANAPPLIED", "400.00"}});

    // fewer usable rows: the missing pairs stay empty
    for (const char* dno : {"4", "6", "7"}) {
        // The table object lives inside the loop body, so it is gone before proof26Q reads the
        // same table. With 4, 6 and 7 removed, rows 1 and 2 form one pair, 3 has no PAN, 5 is
        // dated in September and 8 belongs to another year.
        dbf::Table t = dbf::Table::open(companyDir() + "194C");
        for (uint32_t r : t.rows())
            if (t.record(r).text("dno") == dno) t.remove(r);
    }
    proof = proof26Q(place(), "2025-26", 3);
    ASSERT_TRUE(proof);
    expectPairs(*proof, {{"AAAPK1234K", "1500.00"}, {"", "0.00"}, {"", "0.00"}});
}

TEST_F(Requests, ConsolidatedAndForm27QChallans) {
    // a consolidated challan: the deductions its links name, in link order
    challan("K", "CONS", 8, "0004329", "7", Date(2025, 12, 6), "900");
    // Walking the links gives J2 (no PAN, skipped), C1 (300), J1 (250) and C2 (the same pair as
    // C1), hence two pairs. The link's section names the table to look in and pdno the row.
    link("K", "194J", "J2");
    link("K", "194C", "C1");
    link("K", "194J", "J1");
    link("K", "194C", "C2");
    deductee("K1", "AAAPK1234K");
    deductee("L1", "BBBPL1234L", "194J");
    deductee("N1", "PANNOTAVBL", "194J");
    deduction("194C", "C1", "K1", Date(2025, 4, 5), "300");   // linked, whatever its date
    deduction("194C", "C2", "K1", Date(2025, 12, 5), "300");  // the same pair again
    deduction("194C", "C9", "K1", Date(2025, 12, 5), "700");  // not linked
    deduction("194J", "J1", "L1", Date(2025, 11, 5), "250");
    deduction("194J", "J2", "N1", Date(2025, 11, 5), "50");
    auto proof = proof26Q(place(), "2025-26", 3);
    ASSERT_TRUE(proof);
    EXPECT_EQ(proof->section, "CONS");
    expectPairs(*proof, {{"AAAPK1234K", "300.00"}, {"BBBPL1234L", "250.00"}, {"", "0.00"}});

    // Form 27Q takes the section-195 challans and the 195 table only
    EXPECT_FALSE(proof26Q(place(), "2025-26", 3, true));
    // The section-195 challan becomes the proof for Form 27Q although the consolidated challan K
    // is still there with more links. Its 4100.49 goes out as 4100.00.
    challan("F", "195", 9, "6390009", "456789", Date(2026, 1, 7), "4100.49");
    deductee("R1", "CCCPR1234R", "195");
    deduction("195", "F1", "R1", Date(2025, 12, 20), "4100");
    proof = proof26Q(place(), "2025-26", 3, true);
    ASSERT_TRUE(proof);
    EXPECT_EQ(proof->bsr, "6390009");
    EXPECT_EQ(proof->serial, "456789");
    EXPECT_EQ(portalAmount(proof->amount), "4100.00");
    expectPairs(*proof, {{"CCCPR1234R", "4100.00"}, {"", "0.00"}, {"", "0.00"}});
}

TEST_F(Requests, Form24QProofFromTheSalaryChallanMonth) {
    challan("T", "194C", 8, "1", "1", Date(2025, 12, 5), "1");
    challan("S1", "192", 8, "0510308", "77", Date(2025, 12, 7), "6600");   // November
    // Neither salary challan has a link, and S1 of month 8 is expected rather than S2 of month 9.
    // That month then selects the employee column t_ded8.
    challan("S2", "192", 9, "0510309", "78", Date(2026, 1, 7), "1");
    struct Emp {
        const char* code;
        const char* pan;
        const char* tax8;
        const char* year;
    };
    // E2 has no PAN, E3 no tax in month 8, and E9 is of another year. That leaves E1, E4 (1200.50,
    // sent as 1201.00) and E5 as the three pairs, and E6 comes too late.
    const Emp emps[] = {{"E1", "AAAPE1111E", "5000", "2026-27"}, {"E2", "PANNOTAVBL", "3000", "2026-27"},
                        {"E3", "AAAPE3333E", "0", "2026-27"},    {"E4", "AAAPE1111E", "1200.50", "2026-27"},
                        {"E9", "AAAPE9999E", "8000", "2025-26"}, {"E5", "PANAPPLIED", "400", "2026-27"},
                        {"E6", "AAAPE6666E", "700", "2026-27"}};
    for (const Emp& e : emps) {
        // The PAN comes from assessee and the tax from empmast, matched by year and code, so both
        // rows are needed. The 99 in t_ded9 would appear in the pairs if the wrong month were
        // read.
        addZarel("assessee", {{"year", e.year}, {"code", e.code}, {"panno", e.pan}, {"name", "Ren\xE9 Dur\xE4nd"}});
        addZarel("empmast", {{"year", e.year}, {"code", e.code}, {"t_ded8", *Decimal::parse(e.tax8)},
                             {"t_ded9", Decimal(99)}});
    }
    auto proof = proof24Q(place(), "2025-26", 3);
    ASSERT_TRUE(proof);
    EXPECT_EQ(proof->bsr, "0510308");
    EXPECT_EQ(proof->month, 8);
    // no pair is folded into another on the salary side
    expectPairs(*proof, {{"AAAPE1111E", "5000.00"}, {"AAAPE1111E", "1201.00"}, {"PANAPPLIED", "400.00"}});
    EXPECT_FALSE(proof24Q(place(), "2025-26", 2));
}

TEST_F(Requests, TheLaunchArgumentsOfEachRequestMode) {
    challan("D", "194J", 9, "0510308", "123", Date(2026, 1, 5), "250.25");
    link("D", "194J", "J1");
    deductee("K1", "AAAPK1234K", "194J");
    deduction("194J", "J1", "K1", Date(2025, 12, 15), "250");
    const Request r{"2025-26", 3, "26Q", "012345678901234"};
    // For Form 26Q the three modes differ in the first argument alone, so one expected list serves
    // them all.
    for (int mode : {kModeConsolidated, kModeForm16A, kModeJustification}) {
        launcher.calls.clear();
        ASSERT_TRUE(placeRequest(mode, place(), r, recorder()));
        ASSERT_EQ(launcher.calls.size(), 1u);
        const auto& c = launcher.calls[0];
        EXPECT_EQ(c.program, app() + "/login.exe");
        // Argument order matters, as login.exe is given positions and no names. From index 10 come
        // the BSR code, date, serial (123 padded to 00123) and amount (250.25 as 250.00), then
        // three PAN and amount pairs. Unused pairs still fill their places, which keeps the count
        // at 20.
        EXPECT_EQ(c.args, (std::vector<std::string>{std::to_string(mode), app(), app(), "ACMEUSER", test::kCpcPassword,
                                                    "DELA12345B", "2025", "Q3", "26Q", "012345678901234", "0510308",
                                                    "05-Jan-2026", "00123", "250.00", "AAAPK1234K", "250.00", "", "0.00",
                                                    "", "0.00"}))
            << mode;
    }
    EXPECT_TRUE(saidTexts.empty());
    // the password reached no file
    EXPECT_TRUE(test::filesContaining(root, test::kCpcPassword).empty());

    // a serial longer than five characters goes out as its first five
    emptyTable("dp_trans");
    // The old challan was removed first, so this one is the sole candidate. The deduction and its
    // link stay in place.
    challan("D", "194J", 9, "0510308", "1234567", Date(2026, 1, 5), "250.25");
    launcher.calls.clear();
    ASSERT_TRUE(placeRequest(kModeConsolidated, place(), r, recorder()));
    EXPECT_EQ(launcher.calls[0].args[12], "12345");
}

TEST_F(Requests, RefusedRequestsStartNothing) {
    challan("D", "194J", 9, "0510308", "123", Date(2026, 1, 5), "250");
    // Each call fails for its own reason: an empty receipt number although a challan exists, a
    // quarter without a challan, and Form 24Q when the only challan is of section 194J. Each shows
    // one message.
    placeRequest(kModeConsolidated, place(), {"2025-26", 3, "26Q", ""}, recorder());
    placeRequest(kModeConsolidated, place(), {"2025-26", 2, "26Q", "012345678901234"}, recorder());
    placeRequest(kModeJustification, place(), {"2025-26", 3, "24Q", "012345678901234"}, recorder());
    EXPECT_EQ(saidTexts, (std::vector<std::string>{
                             "Sorry..., No record found",
                             "No challan of Form 26Q is entered for Quarter 2 of 2025-26, so the request has no "
                             "challan to prove it.",
                             "No challan of Form 24Q is entered for Quarter 3 of 2025-26, so the request has no "
                             "challan to prove it.",
                         }));
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(Requests, Form16AOfForm24QWaitsForAKeyAndSkipsPairsOfANilChallan) {
    // The challan amount is 0 while the employee has 5000 of tax for that month, so the empty
    // pairs expected below come from the nil challan and not from missing ledger rows.
    challan("S1", "192", 8, "0510308", "77", Date(2025, 12, 7), "0");
    addZarel("assessee", {{"year", kYear}, {"code", "E1"}, {"panno", "AAAPE1111E"}});
    addZarel("empmast", {{"year", kYear}, {"code", "E1"}, {"t_ded8", Decimal(5000)}});
    int waits = 0;
    const Request r{"2025-26", 3, "24Q", "012345678901234"};
    ASSERT_TRUE(placeRequest(kModeForm16A, place(), r, recorder(), [&] { ++waits; }));
    EXPECT_EQ(waits, 1);
    // Index 13 is the challan amount and the six after it are the pairs, so this compares the
    // whole tail of the list.
    EXPECT_EQ(std::vector<std::string>(launcher.calls[0].args.begin() + 13, launcher.calls[0].args.end()),
              (std::vector<std::string>{"0.00", "", "0.00", "", "0.00", "", "0.00"}));
    // the consolidated file neither waits nor skips them
    ASSERT_TRUE(placeRequest(kModeConsolidated, place(), r, recorder(), [&] { ++waits; }));
    // The count stays at 1 because the second request never calls the wait function. The launcher
    // was not cleared, so that request is calls[1].
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(launcher.calls[1].args[14], "AAAPE1111E");
    EXPECT_EQ(launcher.calls[1].args[15], "5000.00");
}

TEST_F(Requests, RequestFileLinesIntoReqcpc) {
    add("reqcpc", {{"finyr", "2025-26"}, {"formno", "26Q"}, {"qrtr", "Q2"}, {"requestty", "Conso File"},
                   {"requestno", "11111111"}, {"requestdt", "01-01-2026"}});
    test::writeText(root + "request.txt",
                    "2025-26^26Q^Q3^Conso File^22222222^05-01-2026\r\n"
                    "2025-26^26Q^Q2^Conso File^11111111^01-01-2026\r\n"
                    "2025-26^26Q^Q3^Conso File^22222222^05-01-2026\r\n"
                    "2025-26^26Q^Q3^" + std::string(51, 'x') + "^33333333^05-01-2026\r\n"
                    "2025-26^26Q^Q3^Form 16A^44444444\r\n"
                    "2025-26^26Q^Q3^Form 16A^12A45^05-01-2026\r\n"
                    "\r\n"
                    "2024-25^24Q^Q4^Justification R\xE9port^55555555^06-01-2026\r\n");
    EXPECT_EQ(takeRequestFile(place(), recorder()), 2);
    ASSERT_EQ(saidTexts.size(), 1u);
    EXPECT_EQ(saidTexts[0],
              "These lines of request.txt were not taken:\n"
              "=> line 4: requestty longer than 50 characters\n"
              "=> line 5: 5 fields in place of 6\n"
              "=> line 6: the request number \"12A45\" is not digits");
    dbf::Table t = dbf::Table::open(companyDir() + "reqcpc");
    ASSERT_EQ(t.liveCount(), 3u);
    const dbf::RecordView last = t.record(3);
    EXPECT_EQ(last.text("finyr"), "2024-25");
    EXPECT_EQ(last.text("formno"), "24Q");
    EXPECT_EQ(last.text("qrtr"), "Q4");
    EXPECT_EQ(last.text("requestty"), "Justification R\xE9port");
    EXPECT_EQ(last.text("requestno"), "55555555");
    EXPECT_EQ(last.text("requestdt"), "06-01-2026");
    EXPECT_FALSE(last.get("download").boolean());
    EXPECT_EQ(t.record(2).text("requestno"), "22222222");
    t.close();

    // read again (the window closing after its opening read): nothing twice; the opening deletes it
    saidTexts.clear();
    // The file still has its faulty lines, so this callback just answers Ok and records nothing.
    // The row count below shows that both good lines were recognised as already taken.
    takeAndDeleteRequestFile(place(), [](const std::string&, int) { return ui::answer::Ok; });
    EXPECT_EQ(dbf::Table::open(companyDir() + "reqcpc").liveCount(), 3u);
    EXPECT_FALSE(std::filesystem::exists(root + "request.txt"));
    // A missing file counts as nothing to take and gives 0 instead of an error.
    EXPECT_EQ(takeRequestFile(place(), recorder()), 0);
}
