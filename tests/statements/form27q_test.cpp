/*
 * Fills company tables with challans, payments and masters, runs the Form 27Q writer on them, and
 * checks the statement file field by field together with the message boxes and the start of the
 * validation utility. A test calls the table helpers first, then the writer, then reads the file
 * back through linesOf. The helpers append rows, so calling one twice adds to what is there. Field
 * numbers count from 1 in expected, cdLine, ddLine and Record::field, but a line split by linesOf
 * counts from 0, so field 4 is bh[3]. The last test builds single records without tables.
 */
#include "statement_fixture.h"

#include <filesystem>
#include <set>

#include "fixtures/qtapp.h"
#include "statements/form27q.h"
#include "statements/fvu.h"

namespace tav::test {
namespace {

// Runs during static initialization, so the Qt environment is registered before RUN_ALL_TESTS sets
// the environments up. GoogleTest takes ownership of the object and deletes it, so nothing here
// may delete it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using statements::Form27QOutcome;
using statements::writeForm27Q;

// Passed as the receipt argument where a test has no earlier receipt to give; the NIL test expects
// header field 9 to stay empty for it, while a real number is written there as given.
const std::string kNoReceipt = "000000000000000";

// A company of quarter 2 (July to September 2025) with payments to non-residents:
// two challans of section 195 (the later-entered one deposited first), one without a
// deposit, one of another section, one of quarter 1 dated in July; three linked
// payments and payments without tax in the quarter.
class Form27QTest : public StatementFixture {
protected:
    // The base set-up must come first, because companyDir() and root are used right after it. The
    // folder RETURN/27 has to exist before a run: the writer does not make it, as the test that
    // removes it shows.
    void SetUp() override {
        StatementFixture::SetUp();
        ASSERT_TRUE(paths::makeDirs(companyDir() + "RETURN/27"));
        // The validation step looks for the utility's jar and a Java runtime before it starts
        // anything. An empty shell of a jar and /bin/true satisfy both checks, and the recorded
        // launcher calls then show what would have been started.
        std::ofstream(root + statements::kFvuJar) << "stand-in";
        std::ofstream(root + "tavrolenix.ini") << "[validation]\njava_runtime=/bin/true\n";
    }
    // With no rows the table is opened and left as it is, which is how the tests get a company
    // without a country list.
    void countries(const std::vector<std::pair<std::string, std::string>>& rows) {
        dbf::Table t = dbf::Table::open(root + "country");
        for (const auto& [code, name] : rows) t.append({{"code", code}, {"name", name}});
    }
    // The year is the row's assessment year and is independent of the date. Z1 in quarterTwo
    // carries 2025-26 with a date in September 2025 and is still reported, so the date places a
    // payment in the quarter.
    struct Payment {
        std::string dno, ocode;
        dbf::Date date;
        int64_t amount = 0, tax = 0, sur = 0, cess = 0;
        std::string rate = "20";
        std::string narr;
        std::string year = "2026-27";
    };
    // total_tds is derived here so that it agrees with its three parts: N2 gets 40000 + 1600 +
    // 1664 = 43264. The rate is stored as given and is not checked against the amounts.
    void payment(const Payment& p) {
        dbf::Table t = dbf::Table::open(companyDir() + "195");
        t.append({{"ccode", "LED"}, {"year", p.year}, {"dno", p.dno}, {"ocode", p.ocode}, {"oname", "Payee " + p.ocode},
                  {"date", p.date}, {"narr", p.narr}, {"amount", p.amount}, {"tax", p.tax}, {"sur", p.sur},
                  {"cess", p.cess}, {"total_tds", p.tax + p.sur + p.cess},
                  {"total_rat", Decimal::parse(p.rate).value()}});
    }
    // rateChoice ends up as the remark in field 30 of the deductee line: with a PAN present, 1
    // gives a blank, 2 gives A and 3 gives B; F1, without a PAN and with choice 4, gives C.
    struct Master {
        std::string ocode, name, pan;
        int status = 1, rateChoice = 1;
        std::string cert, ussec = "195";
        int nature = 0, country = 0;
        std::string email, contact, address, taxid;
        std::string year = "2026-27";
    };
    // The section column is fixed at 195, the table the payments are in; ussec is the section
    // reported in field 33 and may differ from it, as for F2 and F3.
    void master(const Master& m) {
        dbf::Table t = dbf::Table::open(companyDir() + "ot_mast");
        t.append({{"ccode", "LED"}, {"year", m.year}, {"ocode", m.ocode}, {"name", m.name}, {"panno", m.pan},
                  {"section", "195"}, {"status", m.status}, {"tds_r_at", m.rateChoice}, {"cert_no", m.cert},
                  {"ussec", m.ussec}, {"nature", m.nature}, {"country", m.country}, {"email", m.email},
                  {"contact", m.contact}, {"address", m.address}, {"taxid", m.taxid}});
    }
    // Opens the table afresh, so it sees what the writer saved and not a copy read earlier. The
    // code alone is not enough to find a row, since F2 has one for each of two years. A missing
    // row gives "?", which cannot be mistaken for an empty section.
    std::string ussecOf(const std::string& ocode, const std::string& year) {
        const dbf::Table t = dbf::Table::open(companyDir() + "ot_mast");
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("ocode")) == ocode &&
                company::kit::trim(t.record(r).text("year")) == year)
                return company::kit::trim(t.record(r).text("ussec"));
        return "?";
    }
    // The name is the quarter digit followed by the last seven characters of MUMA12345B, so
    // quarter 2 gives 2A12345B.txt.
    std::string path27(int q) const { return companyDir() + "RETURN/27/" + std::to_string(q) + "A12345B.txt"; }

    // The month counts from April as 1, so 4 to 6 are July to September. It decides the quarter,
    // not the deposit date: Q1 has month 3 and stays out although it was deposited on 5 July.
    void challan(const std::string& dno, const std::string& section, int month, dbf::Date date, int64_t amount,
                 const std::string& serial = "00123") {
        dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"section", section}, {"dno", dno}, {"month", month},
                  {"dp_date", date}, {"bankcode", "0510001"}, {"challan", serial}, {"tds", amount},
                  {"amount", amount}});
    }
    // Expected outcome: R2 and R1 become the two challan lines, and R3, C1 and Q1 drop out. N1
    // goes under R2; N2 and N3 go under R1, followed by Z1. Z2 is left out with a message and Z3
    // is dated after the quarter. The expected lines and totals of several tests depend on these
    // rows, so a change here must be carried through to them.
    void quarterTwo() {
        challan("R1", "195", 5, dbf::Date(2025, 8, 10), 45000, "00777");
        // Ten digits do not fit a 32-bit integer, so this amount shows that deposits and their sum
        // are carried in a wider type up to the printed field.
        challan("R2", "195", 4, dbf::Date(2025, 7, 20), 9999999999, "00555");
        challan("R3", "195", 6, dbf::Date(2025, 9, 1), 0);
        challan("C1", "194C", 4, dbf::Date(2025, 7, 1), 800);
        challan("Q1", "195", 3, dbf::Date(2025, 7, 5), 600);
        // The rate lies just under 20, which matters for a deductee without a PAN: below 20
        // percent the email, contact, address and tax number are written in fields 39 to 42, at 20
        // percent they are blank. The narration is longer than the 12 characters field 37 takes.
        payment({"N1", "F1", dbf::Date(2025, 7, 15), 9999999999, 1999999, 0, 0, "19.999", "ACK15CA-123456789", "2026-27"});
        payment({"N2", "F2", dbf::Date(2025, 8, 1), 200000, 40000, 1600, 1664, "20.8", "", "2026-27"});
        // A narration of blanks must come out as an empty field 37, the same as no narration.
        payment({"N3", "F3", dbf::Date(2025, 8, 2), 10000, 1000, 0, 0, "10", "   ", "2026-27"});
        payment({"Z1", "F3", dbf::Date(2025, 9, 3), 7000, 0, 0, 0, "0", "", "2025-26"});
        payment({"Z2", "F4", dbf::Date(2025, 9, 4), 3000, 0, 0, 0, "0", "", "2026-27"});
        payment({"Z3", "F3", dbf::Date(2025, 10, 4), 3000, 0, 0, 0, "0", "", "2026-27"});
        // The links tie a payment to its challan by number and section. Z1 has none and still has
        // to find a place, which is after the linked payments of the last challan.
        link("R2", "195", "N1", 1999999);
        link("R1", "195", "N2", 40000);
        link("R1", "195", "N3", 1000);
        // The bytes are single-byte accented letters, which the statement writes as plain ones:
        // \xFC becomes u and \xDF becomes ss. The literal must be split after \xDF, because the e
        // that follows is a hexadecimal digit and would be read as part of the escape.
        master({"F1", "M\xFC" "ller GmbH & Co.", "PANNOTAVBL", 10, 4, "", "195", 6, 45, "info@m\xFC" "ller.de",
                "+4930123456", "Stra\xDF" "e 5, Berlin", "DE-99887766", "2026-27"});
        master({"F2", "Smith Holdings Ltd", "AAACS1234K", 1, 3, "CERT27Q", "194LC", 0, 12, "", "", "", "", "2026-27"});
        master({"F3", "Ana Lopez", "ABCPL1234Q", 2, 1, "", "94LBB", 8, 12, "", "", "", "", "2026-27"});
        master({"F4", "Low Rate Without Certificate", "ABCPW1234Q", 2, 2, "", "195", 3, 12, "", "", "", "", "2026-27"});
        // The same deductee in a year that does not split 194LC; it lets a test see that the
        // rewrite goes by the row's year and not by the deductee.
        master({"F2", "Smith Holdings Ltd", "AAACS1234K", 1, 3, "", "194LC", 0, 12, "", "", "", "", "2023-24"});
    }
};

// Gives the 40 fields of a challan line with a deposit, with the amounts at 0.00. Entries passed
// in are laid over the base and win, so a test names just the fields that matter to it.
auto cdLine(std::map<int, std::string> m) {
    std::map<int, std::string> base = {{2, "CD"}, {3, "1"}, {6, "N"}, {16, "0510001"}, {37, "N"}, {40, "200"}};
    for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 39}) base[f] = "0.00";
    for (const auto& [k, v] : m) base[k] = v;
    return expected(40, base);
}
// Works like cdLine for the 53 fields of a deductee line; surcharge and cess, fields 15 and 16,
// start at 0.00 because most payments here have none.
auto ddLine(std::map<int, std::string> m) {
    std::map<int, std::string> base = {{2, "DD"}, {3, "1"}, {6, "O"}, {15, "0.00"}, {16, "0.00"}, {49, "N"}};
    for (const auto& [k, v] : m) base[k] = v;
    return expected(53, base);
}

// The eight lines are the file header, the statement header, R2 with one deductee and R1 with
// three. Field 1 numbers the lines through the file, field 4 of a deductee line repeats its
// challan's number, and field 5 starts again at 1 under each challan.
TEST_F(Form27QTest, QuarterStatementEveryLineFieldByField) {
    quarterTwo();
    countries({{"12", "Country Twelve"}, {"45", "Country Forty-five"}});
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm27Q(2, "123456789012345", ui::boxes()), Form27QOutcome::Written);

    const std::string bytes = readFile(path27(2));
    ASSERT_FALSE(bytes.empty());
    const auto lines = linesOf(bytes);
    // Must be fatal: the checks below index up to lines[7].
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], expected(17, {{1, "1"}, {2, "FH"}, {3, "NS1"}, {4, "R"}, {5, "10102025"}, {6, "1"},
                                      {7, "D"}, {8, "MUMA12345B"}, {9, "1"}, {10, "Tavrolenix"}}));
    const auto& bh = lines[1];
    ASSERT_EQ(bh.size(), 71u);
    EXPECT_EQ(bh[3], "2") << "two challans with a deposit";
    EXPECT_EQ(bh[4], "27Q");
    EXPECT_EQ(bh[8], "123456789012345");
    // 45000 + 9999999999 = 10000044999; the challans of the other section and the other quarter
    // add nothing.
    EXPECT_EQ(bh[46], "10000044999.00") << "the deposits of the two challans";
    EXPECT_EQ(bh[51], "Y");
    EXPECT_EQ(bh[67], "") << "no account office number in Form 27Q";

    // R2 comes first by its deposit date of 20 July, although R1 was entered before it. Field 22
    // holds the deposit, while fields 29, 30 and 33 hold the tax of the payments linked to it,
    // 1999999.
    EXPECT_EQ(lines[2], cdLine({{1, "3"}, {4, "1"}, {5, "1"}, {12, "00555"}, {18, "20072025"},
                                {22, "9999999999.00"}, {27, "9999999999.00"}, {29, "1999999.00"},
                                {30, "1999999.00"}, {33, "1999999.00"}}));
    // In the name the letters are raised and the ampersand and full stop are dropped, which leaves
    // the two blanks around the ampersand side by side. The email and the address keep their case
    // and punctuation.
    EXPECT_EQ(lines[3], ddLine({{1, "4"}, {4, "1"}, {5, "1"}, {8, "10"}, {10, "PANNOTAVBL"},
                                {13, "MULLER GMBH  CO"}, {14, "1999999.00"}, {17, "1999999.00"},
                                {19, "1999999.00"}, {22, "9999999999.00"}, {23, "15072025"}, {24, "15072025"},
                                {26, "19.9990"}, {30, "C"}, {33, "195"}, {35, "B"}, {36, "49"},
                                {37, "ACK15CA-1234"}, {38, "45"}, {39, "info@muller.de"},
                                {40, "+4930123456"}, {41, "Strasse 5, Berlin"}, {42, "DE-99887766"}}));
    // Field 5 counts Z1 too, giving 3. The sums run over N2, N3 and Z1: tax 40000 + 1000 + 0 =
    // 41000, surcharge 1600, cess 1664, together 44264 in field 33, below the 45000 deposited.
    EXPECT_EQ(lines[4], cdLine({{1, "5"}, {4, "2"}, {5, "3"}, {12, "00777"}, {18, "10082025"}, {22, "45000.00"},
                                {27, "45000.00"}, {29, "41000.00"}, {30, "41000.00"}, {31, "1600.00"},
                                {32, "1664.00"}, {33, "44264.00"}}));
    // Field 33 has LC1 although the master was entered with 194LC, because the run rewrites the
    // master before the section is taken from it.
    EXPECT_EQ(lines[5], ddLine({{1, "6"}, {4, "2"}, {5, "1"}, {8, "1"}, {10, "AAACS1234K"},
                                {13, "SMITH HOLDINGS LTD"}, {14, "40000.00"}, {15, "1600.00"}, {16, "1664.00"},
                                {17, "43264.00"}, {19, "40000.00"}, {22, "200000.00"}, {23, "01082025"},
                                {24, "01082025"}, {26, "20.8000"}, {30, "B"}, {33, "LC1"}, {34, "CERT27Q"},
                                {36, "99"}, {38, "12"}}));
    // Fields that come from F3's master are the same for both of its payments. Field 33 takes the
    // last three characters of 94LBB.
    const std::map<int, std::string> ana = {{8, "2"}, {10, "ABCPL1234Q"}, {13, "ANA LOPEZ"}, {30, ""},
                                            {33, "LBB"}, {35, "A"}, {36, "99"}, {38, "12"}};
    auto with = [](std::map<int, std::string> a, const std::map<int, std::string>& b) {
        for (const auto& [k, v] : b) a[k] = v;
        return a;
    };
    EXPECT_EQ(lines[6], ddLine(with(ana, {{1, "7"}, {4, "2"}, {5, "2"}, {14, "1000.00"}, {17, "1000.00"},
                                          {19, "1000.00"}, {22, "10000.00"}, {23, "02082025"}, {24, "02082025"},
                                          {26, "10.0000"}})));
    // the payment without tax of another year dated in the quarter, third under the last challan
    EXPECT_EQ(lines[7], ddLine(with(ana, {{1, "8"}, {4, "2"}, {5, "3"}, {14, "0.00"}, {17, "0.00"}, {19, "0.00"},
                                          {22, "7000.00"}, {23, "03092025"}, {24, "03092025"}, {26, "0.0000"}})));
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "^\r\n");
    EXPECT_FALSE(std::filesystem::exists(companyDir() + "RETURN/26-27-Q2.txt")) << "Form 27Q has no copy";

    const QStringList texts = boxes.texts();
    // Guards the fixed positions below: the file message is first, the totals second, and what was
    // left out third.
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], "E Return Created in Folder \r" + QString::fromStdString(path27(2)));
    EXPECT_EQ(boxes.records()[0].title, "Tavrolenix  - Return file is  " + QString::fromStdString(path27(2)));
    EXPECT_EQ(texts.last(), "File validation with FVU version 9.2 in progress");
    // The paid total is 9999999999 + 200000 + 10000 + 7000 = 10000216999, without Z2 and Z3. The
    // tax total is 1999999 + 43264 + 1000 = 2044263, counting surcharge and cess.
    EXPECT_EQ(texts[1], "Total No. of Deductee Records     4\r\r"
                        "Total Amount Paid                          10000216999\r\r"
                        "Total Tax Deducted / Adjusted    2044263\r\r"
                        "Total Number of Challan                    2\r\r"
                        "Total Tax Deposited                   10000044999");
    EXPECT_TRUE(texts[2].contains("195 Z2 F4")) << "a low-rate remark without certificate is left out and told";
    // The excess is 10000044999 - 2044263 = 9998000736. It has exactly ten digits, so the padding
    // to width 10 adds no blanks here but would for a smaller figure.
    EXPECT_TRUE(texts.contains("Please note Tax Deposited is more than Tax Deducted " +
                               QString("9998000736").rightJustified(10)));

    ASSERT_EQ(launcher.calls.size(), 1u);
    // The arguments are -jar, the jar, then the statement at index 2, the error and result files,
    // three fixed values, the challan file at index 8 and an empty last one.
    const auto& args = launcher.calls[0].args;
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[2], path27(2));
    EXPECT_EQ(args[8], root + "CSI/MUMA12345B151025.csi") << "the day's challan file, always";
}

TEST_F(Form27QTest, NilStatementIsOneNilChallanWithoutDeducteesAndStillGivesTheChallanFile) {
    // Neither row gives the quarter any tax: the challan has no deposit and the payment no
    // deduction. No country list is filled and F3 has country 0, which would stop a statement that
    // lists deductees.
    challan("R3", "195", 4, dbf::Date(2025, 7, 9), 0);
    payment({"Z1", "F3", dbf::Date(2025, 9, 3), 7000, 0, 0, 0, "0", "", "2026-27"});
    master({"F3", "Ana Lopez", "ABCPL1234Q", 2, 1, "", "195", 8, 0, "", "", "", "", "2026-27"});
    setCompany({{"cpan_no", ""}});
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm27Q(2, kNoReceipt, ui::boxes()), Form27QOutcome::Written)
        << "a NIL statement carries no deductee and so needs no country";
    const auto lines = linesOf(readFile(path27(2)));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1][3], "1");
    EXPECT_EQ(lines[1][8], "");
    EXPECT_EQ(lines[1][14], "PANNOTREQD");
    EXPECT_EQ(lines[1][46], "0.00");
    EXPECT_EQ(lines[1][51], "N");
    // Written out apart from cdLine, whose base would put in a bank code and values in fields 37
    // and 40 that a NIL challan lacks. The deductee count in field 5 is 0 although Z1 exists, and
    // the date in field 18 is the last day of the quarter, not R3's 9 July.
    std::map<int, std::string> nil = {{1, "3"}, {2, "CD"}, {3, "1"}, {4, "1"}, {5, "0"}, {6, "Y"}, {18, "30092025"}};
    for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 39}) nil[f] = "0.00";
    EXPECT_EQ(lines[2], expected(40, nil));
    const QStringList texts = boxes.texts();
    EXPECT_TRUE(texts.contains("Please note you are preparing \"NIL\" Tax Deducted Return"));
    EXPECT_FALSE(texts.contains("Please note you are filing NIL return"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].args[8], root + "CSI/MUMA12345B151025.csi")
        << "also for a NIL statement of a deductor without PAN";
}

// What stops the writer: nothing is written or started, and the masters' 194LC of
// the years that split it has become LC1 all the same.
TEST_F(Form27QTest, StopsWriteNothingButTheUnderSectionRewrite) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> countries;
        std::string mobile;
        Form27QOutcome outcome;
        bool f3WithoutCode = false;
    };
    const Case cases[] = {
        {"a country the list lacks", {{"12", "Country Twelve"}}, "9820012345", Form27QOutcome::NoCountry},
        {"no mobile number", {{"12", "Country Twelve"}, {"45", "Forty-five"}}, "98200", Form27QOutcome::NoMobile},
        {"no country list, a deductee without its code", {}, "9820012345", Form27QOutcome::NoCountry, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp once and runs TearDown once at the end, so this pair
        // keeps the calls balanced. Each case needs fresh tables: quarterTwo would otherwise
        // append its rows a second time, and LC1 could be left over from the case before.
        TearDown();
        SetUp();
        quarterTwo();
        if (c.f3WithoutCode) {
            dbf::Table t = dbf::Table::open(companyDir() + "ot_mast");
            for (uint32_t r : t.rows())
                if (company::kit::trim(t.record(r).text("ocode")) == "F3") t.replace(r, {{"country", 0}});
        }
        countries(c.countries);
        setCompany2({{"c_r_tele", c.mobile}});
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(writeForm27Q(2, kNoReceipt, ui::boxes()), c.outcome);
        EXPECT_FALSE(std::filesystem::exists(path27(2)));
        EXPECT_TRUE(launcher.calls.empty());
        EXPECT_FALSE(std::filesystem::exists(root + statements::kFvuBatch));
        // The rewrite is saved although the run stops, so a later run finds LC1 already in the
        // master.
        EXPECT_EQ(ussecOf("F2", "2026-27"), "LC1");
        EXPECT_EQ(ussecOf("F2", "2023-24"), "194LC") << "a year that does not split 194LC keeps it";
        ASSERT_EQ(boxes.texts().size(), 1) << "one message";
        const QString text = boxes.texts()[0];
        if (c.outcome == Form27QOutcome::NoCountry) {
            EXPECT_TRUE(text.startsWith("The statement was not written"));
            // In the case without a list, F3 has two payments in the quarter, N3 and Z1, so naming
            // deductees by payment would give 2.
            EXPECT_EQ(text.count("=> "), 1) << "each deductee named once";
            // without a list any typed code serves; with one, F1's 45 is not in it
            EXPECT_EQ(text.contains("=> F1 M\u00FCller GmbH & Co."), !c.countries.empty());
            EXPECT_EQ(text.contains("=> F3 Ana Lopez"), c.countries.empty());
        }
    }
}

TEST_F(Form27QTest, WithoutAShippedListTheTypedCodesAreWritten) {
    quarterTwo();
    countries({});
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm27Q(2, kNoReceipt, ui::boxes()), Form27QOutcome::Written);
    // A multiset keeps repeats, so the test can tell that F1's code was written once and not
    // merely that it occurs.
    std::multiset<std::string> codes;
    for (const auto& l : linesOf(readFile(path27(2))))
        if (l.size() > 37 && l[1] == "DD") codes.insert(l[37]);
    EXPECT_EQ(codes.count("45"), 1u);   // F1
    EXPECT_GE(codes.count("12"), 1u);
    EXPECT_EQ(codes.count(""), 0u);
}

TEST_F(Form27QTest, ASecondRunReplacesTheFileAndAnUncreatableFileStartsNothing) {
    quarterTwo();
    countries({{"12", "Twelve"}, {"45", "Forty-five"}});
    {
        ui::ScriptedMessageBoxes boxes;
        ASSERT_EQ(writeForm27Q(2, kNoReceipt, ui::boxes()), Form27QOutcome::Written);
    }
    const std::string first = readFile(path27(2));
    // A third challan with a deposit in month 6 raises the count in the statement header from 2 to
    // 3, which proves that the second run wrote the file anew.
    challan("R4", "195", 6, dbf::Date(2025, 9, 20), 100);
    launcher.calls.clear();
    {
        ui::ScriptedMessageBoxes boxes;
        ASSERT_EQ(writeForm27Q(2, kNoReceipt, ui::boxes()), Form27QOutcome::Written);
    }
    EXPECT_EQ(linesOf(readFile(path27(2)))[1][3], "3");

    // Without its folder the file cannot be opened for writing. The launcher's record is cleared
    // as well, since the start from the run before would hide whether this one started anything.
    std::filesystem::remove_all(companyDir() + "RETURN/27");
    launcher.calls.clear();
    ui::ScriptedMessageBoxes boxes;
    EXPECT_EQ(writeForm27Q(2, kNoReceipt, ui::boxes()), Form27QOutcome::NotWritten);
    EXPECT_EQ(boxes.texts(), QStringList{"Not Able To Create Computer Media File"});
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(first.empty());
}

TEST_F(Form27QTest, DeductorWithoutPanHasTheSingleChallanForm) {
    quarterTwo();
    setCompany({{"cpan_no", ""}});
    // Builds the statement in memory, with the known country codes handed in, so neither the file,
    // the message boxes nor the launcher takes part. Both codes the masters use are in the set,
    // hence no deductee is without a country.
    const statements::Statement27Q s = statements::buildForm27Q(2, kNoReceipt, {12, 45});
    EXPECT_TRUE(s.withoutCountry.empty());
    const auto lines = linesOf(s.lines.bytes());
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1][14], "PANNOTREQD");
    EXPECT_EQ(lines[2][11], "00555");
    EXPECT_EQ(lines[2][13], "");
    EXPECT_EQ(lines[2][36], "N");
    EXPECT_EQ(lines[2][39], "200");
}

// The record's year rules and the master's choices, one case per row.
TEST(Form27QRecord, FieldsFollowTheYearAndTheMaster) {
    struct Case {
        const char* name;
        std::string year, pan;
        int rateChoice;
        std::string rate, narr, ussec;
        int nature;
        std::map<int, std::string> fields;   // the fields checked
    };
    // The rows isolate one rule each. A missing PAN gives C in field 30 whatever the rate choice;
    // the rates 19.9999 and 20 stand on either side of the limit for the contact fields;
    // PANAPPLIED does not get those fields even at 5 percent. 194LC of 2023-24 is cut to 4LC, and
    // field 49 is blank in that year but N in 2024-25.
    const Case cases[] = {
        {"no PAN below 20 percent", "2025-26", "PANNOTAVBL", 1, "19.9999", "ABCDEFGHIJKLMNO", "195", 1,
         {{30, "C"}, {35, "A"}, {36, "16"}, {37, "ABCDEFGHIJKL"}, {39, "a@b.c"}, {42, "TIN1"}, {49, "N"}}},
        {"no PAN at 20 percent", "2025-26", "PANNOTAVBL", 1, "20", "", "195", 7,
         {{30, "C"}, {36, "52"}, {39, ""}, {42, ""}}},
        {"PAN applied", "2025-26", "PANAPPLIED", 4, "5", "", "196A", 2, {{30, "C"}, {33, "96A"}, {35, "B"}, {39, ""}}},
        {"low rate", "2024-25", "AAACS1234K", 2, "5", "   ", "LC2", 0, {{30, "A"}, {33, "LC2"}, {37, ""}, {49, "N"}}},
        {"AY 2023-24", "2023-24", "AAACS1234K", 3, "5", "", "194LC", 9, {{30, "B"}, {33, "4LC"}, {36, "99"}, {49, ""}}},
        // the acknowledgement as stored, cut to 12 characters, then trimmed
        {"leading blanks", "2026-27", "AAACS1234K", 1, "20", "   ACK 123456789", "195", 1, {{37, "ACK 12345"}}},
        {"a blank at the cut", "2026-27", "AAACS1234K", 1, "20", "ACK 1234567 89", "195", 1, {{37, "ACK 1234567"}}},
        {"AY 2013-14", "2013-14", "PANNOTAVBL", 1, "5", "X", "195", 1,
         {{28, "N"}, {33, ""}, {34, ""}, {35, ""}, {36, ""}, {37, ""}, {38, ""}, {39, ""}, {49, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statements::NonResidentValues v;
        v.assessmentYear = c.year;
        v.challanRecordNo = 2;
        v.recordNo = 3;
        v.pan = c.pan;
        v.rateChoice = c.rateChoice;
        v.totalRate = Decimal::parse(c.rate).value();
        v.narration = c.narr;
        v.underSection = c.ussec;
        v.nature = c.nature;
        v.status = 5;
        // The trailing blanks must be gone in field 34, where "C1" is expected.
        v.certificate = "C1  ";
        v.email = "a@b.c";
        v.taxId = "TIN1";
        v.name = "x";
        const statements::Record r = statements::nonResidentDeducteeDetail(v);
        ASSERT_EQ(r.size(), 53u);
        EXPECT_EQ(r.field(8), "5");
        EXPECT_EQ(r.field(12), "");
        for (const auto& [no, value] : c.fields) EXPECT_EQ(r.field(no), value) << "field " << no;
        // Assessment year 2013-14 leaves fields 33 to 39 empty and has N in field 28; the other
        // years fill the certificate, print the unset country as 0 and leave field 28 blank.
        if (c.year != "2013-14") {
            EXPECT_EQ(r.field(34), "C1");
            EXPECT_EQ(r.field(38), "0");
            EXPECT_EQ(r.field(28), "");
        }
    }
}

}  // namespace
}  // namespace tav::test
