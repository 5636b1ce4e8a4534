/*
 * Checks the quarterly Form 26Q statement from table rows to written file. Tests fill the tables
 * through the fixture's helpers, run writeForm26Q (or buildForm26Q for the bytes alone), then
 * split the output with linesOf and compare fields. The fixture also records message boxes, key
 * prompts and launches of the validation utility, so a test can check what the user was told and
 * whether the utility was started. Rows must be stored before the run, and the recorders read
 * after it. The quarter's date limits are tested separately, without tables.
 */
#include "statement_fixture.h"

#include <algorithm>
#include <filesystem>

#include "fixtures/qtapp.h"
#include "statements/form26q.h"
#include "statements/fvu.h"

namespace tav::test {
namespace {

// Initialising this variable registers the Qt environment before the tests run; the pointer itself
// is not needed again. GoogleTest owns the object after this call, so it must not be deleted here.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using statements::buildForm26Q;
using statements::Form26QOutcome;
using statements::writeForm26Q;

// Given as the previous receipt number, it leaves field 9 of the batch header blank, while a
// number such as 123456789012345 is copied there as it stands.
const std::string kNoReceipt = "000000000000000";

// A company of quarter 2 (July to September 2025): a section 194C challan and a
// consolidated one with links, one without a deposit, one of salary, and deductions
// without tax inside and outside the quarter.
class Form26QTest : public StatementFixture {
protected:
    // GoogleTest calls this before each test of the class, so each one starts with a return folder
    // and an installed utility and adds only its own rows.
    void SetUp() override {
        StatementFixture::SetUp();
        makeReturnFolder();
        installUtility();
    }
    // Both values come back in the launch: java_runtime as the program, and the jar's path as the
    // argument after -jar. Each stream is a temporary that closes at the end of its statement, so
    // the files are complete before any test reads them.
    void installUtility() {
        std::ofstream(root + statements::kFvuJar) << "stand-in";
        std::ofstream(root + "tavrolenix.ini") << "[validation]\njava_runtime=/bin/true\n";
    }
    // The number after the section is the month counted from April as 1, so 4 is July, 5 August
    // and 7 October. D3 (no deposit), S1 (salary) and Q3 (October) must leave no trace in the
    // quarter 2 statement.
    void quarterTwo() {
        challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 2500);
        challan("D2", "CONS", 4, dbf::Date(2025, 7, 5), 1500, "00456");
        challan("D3", "194A", 5, dbf::Date(2025, 8, 20), 0);
        challan("S1", "192", 4, dbf::Date(2025, 7, 7), 9999);
        challan("Q3", "194C", 7, dbf::Date(2025, 10, 7), 700);
        deduction({"194C", "P1", "A1", dbf::Date(2025, 7, 1), 100000, 2000});
        deduction({"194C", "P2", "A2", dbf::Date(2025, 7, 2), 50000, 1000});
        deduction({"194A", "P3", "A1", dbf::Date(2025, 7, 3), 10000, 1000, "10"});
        deduction({"194C", "P4", "A3", dbf::Date(2025, 8, 15), 20000, 0});
        // This row is dated in the quarter but reaches neither a line nor the totals: the expected
        // amount paid of 235000 has no place for its 3000.
        deduction({"194H", "P5", "A1", dbf::Date(2025, 8, 16), 3000, 0});
        deduction({"194C", "P6", "A1", dbf::Date(2025, 10, 15), 4000, 0});
        deduction({"194A", "P7", "A2", dbf::Date(2025, 9, 1), 5000, 0, "2", "2025-26"});
        // The links use up the tax exactly: P3 has 1000 of 1000, P1 2000 of 2000, and P2 is split
        // 500 and 500 over two challans. They also use up the deposits, 1500 for D2 and 2500 for
        // D1. Changing one amount would bring up further messages and break the count of three
        // texts.
        link("D2", "194A", "P3", 1000);
        link("D2", "194C", "P2", 500);
        link("D1", "194C", "P1", 2000);
        link("D1", "194C", "P2", 500);
        deductee("A1", "M/s. Alpha Traders", "AAACB1234C", 2);
        deductee("A2", "Beta", "PANNOTAVBL", 1);
        deductee("A3", "Gamma", "ABCPD1234E", 1, 2, "CERT1");
    }
    static std::map<int, std::string> zeros(std::initializer_list<int> fields) {
        std::map<int, std::string> m;
        for (int f : fields) m[f] = "0.00";
        return m;
    }
    static std::map<int, std::string> with(std::map<int, std::string> base, const std::map<int, std::string>& more) {
        for (const auto& [k, v] : more) base[k] = v;
        return base;
    }
};

// What every line of the quarter-two statement holds, field by field.
void expectQuarterTwo(const std::vector<std::vector<std::string>>& lines) {
    // Map keys are field numbers counted from 1, while indexes into a split line count from 0, so
    // key 33 is index 32. The caller's entries are copied last and therefore override the
    // defaults.
    auto cd = [](std::map<int, std::string> m) {
        std::map<int, std::string> base = {{2, "CD"}, {3, "1"}, {6, "N"}, {16, "0510001"}, {37, "N"}, {40, "200"}};
        for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 39}) base[f] = "0.00";
        for (const auto& [k, v] : m) base[k] = v;
        return expected(40, base);
    };
    // Field 1 numbers the lines through the whole file, field 4 repeats the challan's number, and
    // field 5 counts the rows within that challan. On a challan line, field 5 holds the number of
    // rows below it instead.
    auto dd = [](std::map<int, std::string> m) {
        std::map<int, std::string> base = {{2, "DD"}, {3, "1"}, {6, "O"}, {15, "0.00"}, {16, "0.00"}};
        for (const auto& [k, v] : m) base[k] = v;
        return expected(53, base);
    };
    // Two headers, two challans and six deductee rows make ten. A failed ASSERT leaves only this
    // function, so the calling test still goes on to its later checks.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], expected(17, {{1, "1"}, {2, "FH"}, {3, "NS1"}, {4, "R"}, {5, "10102025"},
                                                        {6, "1"}, {7, "D"}, {8, "MUMA12345B"}, {9, "1"},
                                                        {10, "Tavrolenix"}}));
    // The batch header is checked at chosen fields only. Its deposit total is 1500 + 2500 = 4000,
    // without the 9999 of salary and the 700 of October.
    const auto& bh = lines[1];
    ASSERT_EQ(bh.size(), 71u);
    EXPECT_EQ(bh[0], "2");
    EXPECT_EQ(bh[3], "2") << "two challans with a deposit";
    EXPECT_EQ(bh[4], "26Q");
    EXPECT_EQ(bh[8], "") << "fifteen zeros mean no previous receipt";
    EXPECT_EQ(bh[14], "AAACA1234A");
    EXPECT_EQ(bh[17], "Q2");
    EXPECT_EQ(bh[32], "Ravi Kumar");
    EXPECT_EQ(bh[42], "9820012345");
    EXPECT_EQ(bh[46], "4000.00") << "the deposits of the quarter, the challan without one adding nothing";
    EXPECT_EQ(bh[58], "ABCPK1234F");

    // the consolidated challan of 5 July comes first, before that of 10 July
    EXPECT_EQ(lines[2], cd({{1, "3"}, {4, "1"}, {5, "2"}, {12, "00456"}, {18, "05072025"}, {22, "1500.00"},
                            {27, "1500.00"}, {29, "1500.00"}, {30, "2000.00"}, {33, "2000.00"}}));
    EXPECT_EQ(lines[3], dd({{1, "4"}, {4, "1"}, {5, "1"}, {8, "1"}, {10, "AAACB1234C"}, {13, "MS ALPHA TRADERS"},
                            {14, "1000.00"}, {17, "1000.00"}, {19, "1000.00"}, {22, "10000.00"}, {23, "03072025"},
                            {24, "03072025"}, {26, "10.0000"}, {33, "94A"}}));
    // P2 is linked here with 500 of its tax of 1000. Field 19 holds the linked part, but fields 14
    // and 17 hold the full tax, so the challan's fields 30 and 33 come to 1000 + 1000 = 2000
    // although its links add up to 1500.
    EXPECT_EQ(lines[4], dd({{1, "5"}, {4, "1"}, {5, "2"}, {8, "2"}, {10, "PANNOTAVBL"}, {12, "00000000A2"},
                            {13, "BETA"}, {14, "1000.00"}, {17, "1000.00"}, {19, "500.00"}, {22, "50000.00"},
                            {23, "02072025"}, {24, "02072025"}, {26, "2.0000"}, {30, "C"}, {33, "94C"}}));
    // the last challan: its links, then the rows without tax; its sums only over links
    EXPECT_EQ(lines[5], cd({{1, "6"}, {4, "2"}, {5, "4"}, {12, "00123"}, {18, "10072025"}, {22, "2500.00"},
                            {27, "2500.00"}, {29, "2500.00"}, {30, "3000.00"}, {33, "3000.00"}}));
    EXPECT_EQ(lines[6], dd({{1, "7"}, {4, "2"}, {5, "1"}, {8, "1"}, {10, "AAACB1234C"}, {13, "MS ALPHA TRADERS"},
                            {14, "2000.00"}, {17, "2000.00"}, {19, "2000.00"}, {22, "100000.00"}, {23, "01072025"},
                            {24, "01072025"}, {26, "2.0000"}, {33, "94C"}}));
    // The other half of P2. Its full tax and its payment of 50000 stand here a second time, which
    // gives this challan 2000 + 1000 = 3000 in fields 30 and 33.
    EXPECT_EQ(lines[7], dd({{1, "8"}, {4, "2"}, {5, "2"}, {8, "2"}, {10, "PANNOTAVBL"}, {12, "00000000A2"},
                            {13, "BETA"}, {14, "1000.00"}, {17, "1000.00"}, {19, "500.00"}, {22, "50000.00"},
                            {23, "02072025"}, {24, "02072025"}, {26, "2.0000"}, {30, "C"}, {33, "94C"}}));
    // A row without tax has no link, so it is placed under the last challan and counted in that
    // challan's field 5. Field 24 stays blank, where rows with tax repeat the payment date.
    EXPECT_EQ(lines[8], dd({{1, "9"}, {4, "2"}, {5, "3"}, {8, "2"}, {10, "ABCPD1234E"}, {12, "00000000A3"},
                            {13, "GAMMA"}, {14, "0.00"}, {17, "0.00"}, {19, "0.00"}, {22, "20000.00"},
                            {23, "15082025"}, {26, "2.0000"}, {30, "A"}, {33, "94C"}, {34, "CERT1"}}));
    // a 194A row without tax of another year, dated in the quarter
    EXPECT_EQ(lines[9], dd({{1, "10"}, {4, "2"}, {5, "4"}, {8, "2"}, {10, "PANNOTAVBL"}, {12, "00000000A2"},
                            {13, "BETA"}, {14, "0.00"}, {17, "0.00"}, {19, "0.00"}, {22, "5000.00"},
                            {23, "01092025"}, {26, "2.0000"}, {30, "B"}, {33, "94A"}}));
}

TEST_F(Form26QTest, QuarterStatementEveryLineFieldByField) {
    tagAll();
    quarterTwo();
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    const std::string bytes = readFile(statementPath(2));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "^\r\n") << "every line ends with ^ and CR LF";
    expectQuarterTwo(linesOf(bytes));
    EXPECT_EQ(readFile(copyPath(2)), bytes);

    // The totals follow the written rows, so P2 counts twice. Amount paid is 10000 + 50000 +
    // 100000 + 50000 + 20000 + 5000 = 235000, and tax is 1000 + 1000 + 2000 + 1000 = 5000.
    const QStringList texts = boxes.texts();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts[0], QString::fromStdString("E Return Created Created in Folder " + statementPath(2)));
    EXPECT_EQ(texts[1], "Total No. of Deductee Records     6\r\r"
                        "Total Amount Paid                              235000\r\r"
                        "Total Tax Deducted / Adjusted       5000\r\r"
                        "Total Number of Challan                    2\r\r"
                        "Total Tax Deposited                         4000");
    // in progress once the utility is found, as it starts
    EXPECT_EQ(texts[2], "File validation with FVU version 9.2 in progress");
    // No fourth message may appear: the deposits of 4000 do not exceed the tax of 5000, and no tax
    // is left without a challan.
    EXPECT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();

    ASSERT_EQ(launcher.calls.size(), 1u);
    const auto& call = launcher.calls[0];
    EXPECT_EQ(call.program, "/bin/true");
    const std::string csi = paths::join({root + "CSI", "MUMA12345B151025.csi"});
    // Takes four characters off the end, the length of an extension with its dot, so that .err and
    // .fvu can be put on the same stem.
    const std::string stem = statementPath(2).substr(0, statementPath(2).size() - 4);
    EXPECT_EQ(call.args, (std::vector<std::string>{"-jar", root + statements::kFvuJar, statementPath(2), stem + ".err",
                                                   stem + ".fvu", "0", "9.2", "1", csi, ""}));
}

TEST_F(Form26QTest, SameStatementWithoutIndexTags) {
    tagAll();
    quarterTwo();
    // Comparing whole files also compares the order of the rows, so reading without index tags has
    // to give the same sequence as reading with them.
    const std::string tagged = buildForm26Q(2, kNoReceipt).lines.bytes();
    // the same tables without their tag files
    for (const char* name : {"dp_trans", "dep_adj", "ot_mast", "194C", "194A", "194H"}) {
        // The table object lives for one round of the loop, so no exclusive opening is held when
        // the statement is built again below.
        dbf::Table t = dbf::Table::open(companyDir() + name, dbf::OpenMode::Exclusive);
        t.deleteAllTags();
    }
    EXPECT_EQ(buildForm26Q(2, kNoReceipt).lines.bytes(), tagged);
}

TEST_F(Form26QTest, NilStatementHasNilChallansPerSection) {
    tagAll();
    deductee("A1", "Alpha", "AAACB1234C", 2);
    deduction({"193", "N1", "A1", dbf::Date(2025, 7, 3), 7000, 0});
    deduction({"194C", "N2", "A1", dbf::Date(2025, 8, 3), 8000, 0});
    deduction({"194C", "N3", "A1", dbf::Date(2025, 9, 3), 9000, 0});
    deduction({"194J", "N4", "A1", dbf::Date(2025, 9, 4), 1000, 0});   // not examined without deposits
    ASSERT_EQ(writeForm26Q(2, "123456789012345", ui::boxes()), Form26QOutcome::Written);
    const auto lines = linesOf(readFile(statementPath(2)));
    // Two headers, the 194C challan with N2 and N3, and the 193 challan with N1 make seven lines.
    // N4 adds none.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1][3], "2");
    EXPECT_EQ(lines[1][8], "123456789012345");
    EXPECT_EQ(lines[1][46], "0.00");
    // 194C first, then 193
    EXPECT_EQ(lines[2][1], "CD");
    EXPECT_EQ(lines[2][3], "1");
    EXPECT_EQ(lines[2][4], "2");
    EXPECT_EQ(lines[2][5], "Y");
    // A nil challan has no deposit date, so it carries the last day of the quarter.
    EXPECT_EQ(lines[2][17], "30092025");
    EXPECT_EQ(lines[3][32], "94C");
    EXPECT_EQ(lines[3][29], "T");
    EXPECT_EQ(lines[4][4], "2");
    EXPECT_EQ(lines[5][3], "2");
    EXPECT_EQ(lines[5][4], "1");
    EXPECT_EQ(lines[6][3], "2");
    EXPECT_EQ(lines[6][4], "1");
    EXPECT_EQ(lines[6][32], "193");

    const QStringList texts = boxes.texts();
    // A NIL return has its own wording and puts the path in the box title too, unlike the message
    // of a statement with deposits.
    EXPECT_EQ(texts[0], QString::fromStdString("E Return Created in Folder \r" + statementPath(2)));
    EXPECT_EQ(boxes.records()[0].title, QString::fromStdString("Tavrolenix  - Return file path  " + statementPath(2)));
    EXPECT_TRUE(texts.contains("Please note you are preparing \"NIL\" Tax Deducted Return"));
    EXPECT_TRUE(texts.contains("Please note you are filing NIL return"));
    EXPECT_EQ(texts.back(), "File validation with FVU version 9.2 in progress");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].args[8], "") << "no challan-status file for a NIL statement";
}

TEST_F(Form26QTest, EmptyQuarterGivesHeadersOnlyAndSecondRunReplacesBothFiles) {
    quarterTwo();
    // The stored rows are dated July or later, so quarter 1 finds nothing. The run still counts as
    // written, with a file and zero challans in its header.
    ASSERT_EQ(writeForm26Q(1, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    const auto lines = linesOf(readFile(statementPath(1)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1][3], "0");
    EXPECT_EQ(lines[1][17], "Q1");

    // Short leftovers stand where both files will go. Ten proper lines afterwards show that the
    // old text was replaced, not added to.
    std::ofstream(statementPath(2)) << "old";
    std::ofstream(copyPath(2)) << "old";
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    EXPECT_EQ(linesOf(readFile(statementPath(2))).size(), 10u);
    EXPECT_EQ(readFile(copyPath(2)), readFile(statementPath(2)));
}

TEST_F(Form26QTest, AYearCopyThatCannotBeWrittenIsTold) {
    quarterTwo();
    // A folder in the place of the copy's temporary file makes only the copy fail. The statement
    // itself stays valid, so the outcome is still Written and the utility is still started.
    ASSERT_TRUE(paths::makeDirs(copyPath(2) + ".tmp"));
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    EXPECT_TRUE(boxes.texts().contains(QString::fromStdString("The copy " + copyPath(2) + " could not be written")))
        << boxes.texts().join("|").toStdString();
    EXPECT_EQ(linesOf(readFile(statementPath(2))).size(), 10u);
    EXPECT_EQ(launcher.calls.size(), 1u);
}

TEST_F(Form26QTest, DepositAboveTaxAndDeductorWithoutPan) {
    setCompany({{"cpan_no", ""}});
    challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 900);
    deduction({"194C", "P1", "A1", dbf::Date(2025, 7, 1), 10000, 200});
    link("D1", "194C", "P1", 200);
    deductee("A1", "Alpha", "AAACB1234C", 2);
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    const auto lines = linesOf(readFile(statementPath(2)));
    EXPECT_EQ(lines[1][14], "PANNOTREQD");
    EXPECT_EQ(lines[2][11], "") << "without a PAN the serial moves";
    EXPECT_EQ(lines[2][13], "00123");
    // The difference is the deposit less the tax of the linked deduction: 900 - 200 = 700.
    EXPECT_TRUE(boxes.texts().contains("Please note Tax Deposited is more than Tax Deducted        700"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].args[8], "") << "a deductor without a PAN gives no challan-status file";
}

TEST_F(Form26QTest, ChallanWithoutLinksAndLinkWithoutDeduction) {
    challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 900);
    challan("D2", "194C", 5, dbf::Date(2025, 8, 10), 100);
    // This link names a deduction that is not stored. Its 100 must not be counted, so D2 looks
    // just like D1, which has no link: no rows, and 0.00 in fields 29 and 33.
    link("D2", "194C", "GONE", 100);
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    const auto lines = linesOf(readFile(statementPath(2)));
    ASSERT_EQ(lines.size(), 4u);
    for (int i : {2, 3}) {
        EXPECT_EQ(lines[size_t(i)][4], "0");
        EXPECT_EQ(lines[size_t(i)][28], "0.00");
        EXPECT_EQ(lines[size_t(i)][32], "0.00");
    }
}

TEST_F(Form26QTest, StoredTextCannotBreakARecord) {
    // The caret ends a field and CR LF ends a line, so stored ones would shift fields or split the
    // record. They are dropped without a space in their place: "Flat 1^2", CR LF, "Fort" becomes
    // "Flat 12Fort".
    setCompany({{"cadd1", "Flat 1^2\r\nFort"}, {"cname", "Ledger^Co"}});
    challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 100);
    deduction({"194C", "P1", "A1", dbf::Date(2025, 7, 1), 1000, 100});
    link("D1", "194C", "P1", 100);
    deductee("A1", "Alpha^\r\nBeta", "AAACB1234C", 2);
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    const auto lines = linesOf(readFile(statementPath(2)));
    ASSERT_EQ(lines.size(), 4u);
    // The field counts are the real check here, since one caret let through would make a record
    // longer than 71 or 53 fields.
    EXPECT_EQ(lines[1].size(), 71u);
    EXPECT_EQ(lines[1][18], "LEDGERCO");
    EXPECT_EQ(lines[1][20], "Flat 12Fort");
    EXPECT_EQ(lines[3].size(), 53u);
    EXPECT_EQ(lines[3][12], "ALPHABETA");
}

TEST_F(Form26QTest, DeductionWithoutDeducteeIsWrittenAndTold) {
    challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 100);
    // Z9 has no master record. The row is kept, with a name made from the code, so the tax still
    // reaches the statement and the message tells the user which deduction to look at.
    deduction({"194C", "P1", "Z9", dbf::Date(2025, 7, 1), 1000, 100});
    link("D1", "194C", "P1", 100);
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    const auto lines = linesOf(readFile(statementPath(2)));
    EXPECT_EQ(lines[3][12], "PAYEE Z9");
    bool told = false;
    for (const QString& t : boxes.texts()) told = told || t.contains("=> 194C P1 Z9");
    EXPECT_TRUE(told);
}

// A record with remark "A" always carries the certificate number; a row without tax
// whose remark would be "A" without one is left out and told, for the user to mend.
TEST_F(Form26QTest, ZeroTaxRowsWithRemarkANeedTheCertificate) {
    challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 100);
    deduction({"194C", "P1", "A1", dbf::Date(2025, 7, 1), 1000, 100});
    link("D1", "194C", "P1", 100);
    deduction({"194C", "P4", "A3", dbf::Date(2025, 8, 15), 20000, 0});
    deduction({"194A", "P8", "A4", dbf::Date(2025, 8, 16), 6000, 0});
    deduction({"194J", "P9", "A5", dbf::Date(2025, 8, 17), 7000, 0});
    deduction({"193", "P10", "A6", dbf::Date(2025, 8, 18), 8000, 0});
    deductee("A1", "Alpha", "AAACB1234C", 2);
    deductee("A3", "Gamma", "ABCPD1234E", 1, 1, "CERT3");   // full rate, yet a certificate: "A"
    deductee("A4", "Delta", "ABCPD1234F", 1, 2);            // lower rate, no certificate
    deductee("A5", "Epsilon", "ABCPD1234G", 1, 1);          // 194J: always "A"
    deductee("A6", "Zeta", "ABCPD1234H", 1, 2, "CERT6");
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);

    const auto lines = linesOf(readFile(statementPath(2)));
    // Two headers, one challan, the linked row P1, and the rows without tax P4 and P10. P8 and P9
    // are left out and do not count in the challan's field 5 or in the total of deductee records.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2][4], "3") << "the link and the two rows written";
    auto zero = [](std::map<int, std::string> m) {
        std::map<int, std::string> base = {{2, "DD"}, {3, "1"}, {4, "1"}, {6, "O"}, {8, "2"}, {14, "0.00"},
                                           {15, "0.00"}, {16, "0.00"}, {17, "0.00"}, {19, "0.00"}, {26, "2.0000"}};
        for (const auto& [k, v] : m) base[k] = v;
        return expected(53, base);
    };
    // P1 has tax and A1 has no certificate, so its remark, field 30, is blank.
    EXPECT_EQ(lines[3][29], "");
    EXPECT_EQ(lines[4], zero({{1, "5"}, {5, "2"}, {10, "ABCPD1234E"}, {12, "00000000A3"}, {13, "GAMMA"},
                              {22, "20000.00"}, {23, "15082025"}, {30, "A"}, {33, "94C"}, {34, "CERT3"}}));
    EXPECT_EQ(lines[5], zero({{1, "6"}, {5, "3"}, {10, "ABCPD1234H"}, {12, "00000000A6"}, {13, "ZETA"},
                              {22, "8000.00"}, {23, "18082025"}, {30, "A"}, {33, "193"}, {34, "CERT6"}}));
    int told = 0;
    for (const QString& t : boxes.texts())
        if (t.contains("=> 194A P8 A4") && t.contains("=> 194J P9 A5") && t.contains("certificate")) ++told;
    EXPECT_EQ(told, 1) << "one message lists both";
    EXPECT_TRUE(boxes.texts().join("|").contains("Total No. of Deductee Records     3"));
}

TEST_F(Form26QTest, NilStatementLeavesOutTheRowsWithoutCertificate) {
    deduction({"194A", "P8", "A4", dbf::Date(2025, 8, 16), 6000, 0});
    deduction({"194C", "P4", "A3", dbf::Date(2025, 8, 15), 20000, 0});
    deductee("A3", "Gamma", "ABCPD1234E", 1, 1);
    deductee("A4", "Delta", "ABCPD1234F", 1, 2);
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    const auto lines = linesOf(readFile(statementPath(2)));
    // P4 gives one nil challan and one row after the two headers. P8 was the only 194A row, so
    // leaving it out removes that section's challan as well.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1][3], "1") << "no nil challan for 194A";
    EXPECT_EQ(lines[2][5], "Y");
    EXPECT_EQ(lines[3][29], "T");
    EXPECT_TRUE(boxes.texts().join("|").contains("=> 194A P8 A4"));
}

TEST_F(Form26QTest, ResponsiblePersonChecksStopBeforeAnyFile) {
    struct Case {
        dbf::Assignments company, company2;
        Form26QOutcome outcome;
        QStringList texts;
    };
    const std::vector<Case> cases = {
        {{}, {{"c_r_tele", "98200 "}}, Form26QOutcome::NoMobile,
         {"It is now mandatory to mention, Responsible person mobile no, Please correct it"}},
        {{{"c_r_pin", "000000"}}, {}, Form26QOutcome::NoPin,
         {"Pin Code of The Person Responsible for Deduction of Tax not Valid,Please Check", "Can't Proceed"}},
        {{{"c_r_pin", ""}}, {}, Form26QOutcome::NoPin,
         {"Pin Code of The Person Responsible for Deduction of Tax not Valid,Please Check", "Can't Proceed"}},
    };
    challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 100);
    for (const Case& c : cases) {
        // Each round first restores a valid pin code and mobile number, so that only the case's
        // own change can stop the run and nothing carries over from the case before.
        setCompany({{"c_r_pin", "400001"}});
        setCompany2({{"c_r_tele", "9820012345"}});
        if (!c.company.empty()) setCompany(c.company);
        if (!c.company2.empty()) setCompany2(c.company2);
        // Created inside the loop, this recorder takes over from the fixture's one and starts
        // empty, so the texts compared belong to this case alone.
        ui::ScriptedMessageBoxes local;
        EXPECT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), c.outcome);
        EXPECT_EQ(local.texts(), c.texts);
        EXPECT_FALSE(std::filesystem::exists(statementPath(2)));
    }
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(Form26QTest, UnwritableStatementNeverLaunchesOnTheOldFile) {
    challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 100);
    std::ofstream(statementPath(2)) << "old statement";
    // a folder where the new statement would be written first
    ASSERT_TRUE(std::filesystem::create_directory(statementPath(2) + ".tmp"));
    // The new text goes to the temporary name first, so a failure there leaves the old statement
    // untouched. The refusal is recorded by keys and not by the message boxes, and the utility
    // must not start, as it would check the old file.
    EXPECT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::NotWritten);
    EXPECT_EQ(keys.texts(), QStringList{"Not Able To Create Computer Media File"});
    EXPECT_EQ(readFile(statementPath(2)), "old statement");
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST(QuarterRange, MonthsAndDaysOfEachQuarter) {
    struct Case {
        int quarter;
        dbf::Date first, last;
        int monthTo;
    };
    // The year text 2026-27 covers April 2025 to March 2026, so quarters 1 to 3 fall in the year
    // before its first number and quarter 4 in that year. Months count from April as 1, which
    // makes the closing months 3, 6, 9 and 12.
    for (const Case& c : {Case{1, {2025, 4, 1}, {2025, 6, 30}, 3}, Case{2, {2025, 7, 1}, {2025, 9, 30}, 6},
                          Case{3, {2025, 10, 1}, {2025, 12, 31}, 9}, Case{4, {2026, 1, 1}, {2026, 3, 31}, 12}}) {
        const statements::QuarterRange q = statements::quarterRange(c.quarter, "2026-27");
        EXPECT_EQ(q.first, c.first);
        EXPECT_EQ(q.last, c.last);
        EXPECT_EQ(q.monthTo, c.monthTo);
    }
    EXPECT_LE(statements::quarterRange(1, "2026-27").monthFrom, 0) << "quarter 1 takes every month below 4";
}

}  // namespace
}  // namespace tav::test

namespace tav::test {
namespace {

// Deductions of the quarter not linked to a challan are in no statement: after the
// run the user is told how many and their tax. The names are written in ASCII while
// the tables keep them as typed.
TEST_F(Form26QTest, UnlinkedTaxIsToldAndAccentedNamesAreWrittenInAscii) {
    // The accented letters are single bytes written as hex escapes. The literal is split after C4
    // because the c of the next part is a hex digit and would be read into the escape.
    setCompany({{"cname", "B\xC4" "ckerei M\xFC" "ller"}});
    challan("D1", "194C", 4, dbf::Date(2025, 7, 10), 100);
    deduction({"194C", "P1", "A1", dbf::Date(2025, 7, 1), 1000, 100});
    link("D1", "194C", "P1", 100);
    deductee("A1", "Jos\xE9 Fernandes", "AAACB1234C", 2);
    // not linked: one wholly, one in part (tax 3000, 1000 linked); one of another quarter
    deduction({"194J", "P2", "A1", dbf::Date(2025, 8, 5), 240000, 24000, "10"});
    deduction({"194C", "P3", "A1", dbf::Date(2025, 9, 30), 150000, 3000});
    link("D1", "194C", "P3", 1000);
    deduction({"194C", "P4", "A1", dbf::Date(2025, 10, 1), 50000, 1000});
    // Hides the fixture's member of the same name and records this run only.
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    EXPECT_TRUE(boxes.texts().contains(
        "2 deductions of this quarter with tax 26000.00 not linked to a challan are not in the statement. Link the "
        "tax to its challan through Adjustment and write the statement again."))
        << boxes.texts().join(" | ").toStdString();

    const std::string bytes = readFile(statementPath(2));
    // The cast matters where plain char is signed: a byte such as E9 would be negative there and
    // pass the comparison.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    const auto lines = linesOf(bytes);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1][18], "BACKEREI MULLER");
    EXPECT_EQ(lines[3][12], "JOSE FERNANDES");
    // Reads the stored name back to show that the change to ASCII happens only on the way out and
    // the master record keeps its E9 byte.
    dbf::Table masters = dbf::Table::open(companyDir() + "ot_mast");
    EXPECT_EQ(company::kit::trim(masters.record(masters.rows().front()).text("name")), "Jos\xE9 Fernandes");

    // all linked: nothing more is said
    link("D1", "194J", "P2", 24000);
    link("D1", "194C", "P3", 2000);
    // A new recorder, so that the message of the first run is not found again in the check below.
    ui::ScriptedMessageBoxes again;
    ASSERT_EQ(writeForm26Q(2, kNoReceipt, ui::boxes()), Form26QOutcome::Written);
    for (const QString& t : again.texts()) EXPECT_FALSE(t.contains("not linked to a challan")) << t.toStdString();
}

}  // namespace
}  // namespace tav::test
