// Form 16 as text: the certificates of a small company compared byte for byte with
// their golden texts (a person with two codes under one real PAN, the same pair
// under PANNOTAVBL, Part B alone after the engine's rerun, the one-part form with a
// month linked to two challans), the tables behind them, and the bad roads (a
// printer left in landscape, an employee without a salary row).
#include "certificates/form16text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "certificates/cert_fixture.h"
#include "certificates/form16lines.h"
#include "fixtures/asks.h"
#include "fixtures/qtapp.h"
#include "platform/report/textprint.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::certificates;

namespace {

// Registered while namespace variables are initialised, so it is in place before the first test
// runs. gtest owns the environment and deletes it, so this pointer must not be freed.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

using Shown = test::RecordedAsks;
using Boxes = std::vector<std::pair<std::string, int>>;

// 40 characters, the width of `nature`
const char* const kPpf = "PUBLIC PROVIDENT FUND A/C 0012345678 \xC9T\xC9";

// A test first builds its case with the helpers (companyRow, emp, link, folderRow), then calls a
// print routine, then reads report.rpt and the message boxes that Shown recorded. The helpers
// append rows and do not look for an existing one, so calling emp twice with the same code and
// year leaves two rows.
class Form16Text : public test::CertificateFixture {
protected:
    void SetUp() override {
        // The base has to go first: companyRow opens the tables under root, and for 2026-27 it
        // fills a row it expects to find there.
        CertificateFixture::SetUp();
        companyRow("2026-27");
    }

    // The company's rows of a year, with the address the certificates print.
    void companyRow(const std::string& year) {
        // Another year needs its own company first, because the loops below change existing rows
        // and add none; without a matching row they would leave the tables as they are and report
        // nothing.
        if (year != "2026-27") makeCompany("LED", test::kCompanyName, year);
        dbf::Table t = dbf::Table::open(root + "company", dbf::OpenMode::Exclusive);
        // Character fields of a dbf table are padded with blanks to their full width, so the year
        // is trimmed before it is compared. Rows of other years keep their values, which matters
        // when a test adds a second year.
        for (uint32_t r : t.rows())
            if (strings::trimmed(t.record(r).text("year")) == year)
                t.replace(r, {{"cadd1", "12, Residency Road"}, {"cadd2", "Near Richmond Circle Bldg"},
                              {"cadd3", "Ashok Nagar"}, {"cadd4", "Off M\xC9G Road, Shanthala"},
                              {"cadd5", "BENGALURU"}, {"ccity", "BENGALURU"}, {"cstate", "KARNATAKA"},
                              {"cpin", "560025"}, {"tan_no", "BLRM12345F"}, {"cpan_no", "AAACM1234K"},
                              {"c_r_person", "ANAND RAO"}, {"c_r_design", "DIRECTOR"},
                              {"c_r_date", dbf::Date(2026, 6, 15)}});
        // The father's name of the person responsible is kept in a second table, so a row of the
        // same year has to be filled there too.
        dbf::Table t2 = dbf::Table::open(root + "company2", dbf::OpenMode::Exclusive);
        for (uint32_t r : t2.rows())
            if (strings::trimmed(t2.record(r).text("year")) == year) t2.replace(r, "c_r_son", "K. S. RAO");
    }

    // Writes one employee into both tables under the same year, code and name; the PAN goes to
    // assessee alone. Columns a test cares about come in through the two assignment lists and are
    // added behind the fixed ones.
    void emp(const std::string& code, const std::string& name, const std::string& pan, const std::string& year,
             const dbf::Assignments& assessee, const dbf::Assignments& empmast = {}) {
        dbf::Assignments a = {{"year", year}, {"code", code}, {"name", name}, {"panno", pan}};
        a.insert(a.end(), assessee.begin(), assessee.end());
        dbf::Table::open(zarel() + "assessee").append(a);
        dbf::Assignments e = {{"year", year}, {"code", code}, {"name", name}};
        e.insert(e.end(), empmast.begin(), empmast.end());
        dbf::Table::open(zarel() + "empmast").append(e);
        // The folder belongs to the code and not to a year, so a code that already has one keeps
        // it together with the rows inside.
        if (!fs::exists(zarel() + "form2d/" + code)) makeEmployeeFolder(code);
    }
    // Ties an amount deducted from an employee in a month to a challan. Months count from April,
    // so 1 is April and 4 is July. The challan number comes from the last four characters of ddno:
    // "DP0001" gives "0001" and then "000017". A ddno shorter than four characters makes substr
    // throw.
    void link(const std::string& code, int month, const std::string& ddno, int64_t amount, const dbf::Date& date,
              const std::string& year = "2026-27") {
        dbf::Table::open(companyDir() + "sdep_adj")
            .append({{"ccode", "LED"}, {"year", year}, {"ecode", code}, {"month", month}, {"ddno", ddno},
                     {"adj_amt", amount}, {"challan", "0" + ddno.substr(ddno.size() - 4) + "7"}, {"dp_date", date},
                     {"bankcode", "0510032XYZ"}});
    }

    // E01 and E02: one person (a real PAN, the same name); E01 has every annexure.
    void person() {
        // E02 is stored ahead of E01, so the order of the rows differs from the order of the
        // codes, and the certificate asked for by E01 has to find a partner that lies before it.
        emp("E02", test::kRamesh, "AAAPK1234C", "2026-27", {{"t_salary", 300000}, {"n1", "MANAGER"}},
            {{"t_ded1", 2500}});
        // The stored figures agree with the salary rows below: 913500 from this employer and
        // 100000 from the earlier one, less the standard deduction of 50000, make 963500. The tax
        // does too: 31600 plus 1264 less the relief of 1000 is 31864. Changing one of them means
        // changing its partners and the golden text.
        emp("E01", test::kRamesh, "AAAPK1234C", "2026-27",
            {{"fname", "Sri"}, {"n1", "SENIOR MANAGER (FINANCE AND ACCOUNTS)"}, {"tds", 2000}, {"t_salary", 963500},
             {"st_ded", 50000}, {"n_in_house", -150000}, {"p_in_other", 12000}, {"tot_rebate", 150000},
             {"t_ded_us80", 230000}, {"tot_in_tax", 31600}, {"bf2", 1264}, {"r_89_90_91", 1000}, {"tot10", 31864}},
            {{"t_ded1", 5000}, {"t_ded7", 5000}, {"date_join", dbf::Date(2025, 6, 15)}});
        // The same PAN under another name. The PAN alone must not join codes: the 700 deducted
        // here stays out of the 12500 counted for E01 and E02.
        emp("E05", "RAMESH K", "AAAPK1234C", "2026-27", {{"t_salary", 100}}, {{"t_ded1", 700}});
        // Row 1 is the earlier employer, with a name and totals but no breakdown; row 2 below is
        // the company's own salary with its parts.
        folderRow("E01", "salary", {{"eno", 1}, {"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 100000}, {"tds", 1500}});
        // The parts lead to n_taxable: 600000 + 50000 + (240000 - 159000) + (300000 - 300000) +
        // (500000 - 400000) + 85000 - 2500 = 913500. Two negative amounts and a description with
        // bytes above 127 are there to show how the columns take them.
        folderRow("E01", "salary",
                  {{"eno", 2},          {"salary", 600000},     {"bonus", 50000},      {"allow_amt", 240000},
                   {"allow_exm", 159000}, {"a6", -300},          {"a8", -300},          {"a15", 24000},
                   {"a42", 180000},     {"a74", 120000},        {"a44", 60000},        {"a45", 15000},
                   {"a46", 15000},      {"a53", 21300},         {"a54", 21300},        {"a52", "WASHING ALLOW \xC9T\xC9 DHOBI"},
                   {"leav_encas", 300000}, {"leav_exm", 300000}, {"grat_rcd", 500000}, {"grat_exm", 400000},
                   {"grat_tax", 100000}, {"deduct", 2500},       {"emp_tax", 2500},     {"perk_tax", 85000},
                   {"n_taxable", 913500}});
        // Two rows, numbers 1 and 12, with the ones between left out; p_in_lieu comes to 25000
        // over both.
        folderRow("E01", "mperks", {{"eno", 1}, {"p_in_lieu", 15000}});
        folderRow("E01", "mperks", {{"eno", 12}, {"p_in_lieu", 10000}});
        // Six items, one more than the five that fit in the form, so they go to the annexure.
        // Among them are a name that fills its column, an amount of ten digits and an amount of
        // zero. The ten digits do not fit in 32 bits, hence int64_t.
        const std::pair<const char*, int64_t> items[] = {{"LIFE INSURANCE PREMIUM", 20000},
                                                         {kPpf, 9999999999LL},
                                                         {"NSC VIII ISSUE", 0},
                                                         {"TUITION FEES", 36000},
                                                         {"HOUSING LOAN PRINCIPAL", 60000},
                                                         {"ELSS MUTUAL FUND", 12000}};
        int no = 0;
        // The qualifying amount is capped at 60000, so 9999999999 becomes 60000 while 36000 stays.
        // min needs its type spelled out because amount and the literal differ in type.
        for (const auto& [nature, amount] : items)
            folderRow("E01", "rebate", {{"no", ++no}, {"nature", nature}, {"amt_inv", amount},
                                        {"qlfy_amt", std::min<int64_t>(amount, 60000)}});
        // More than three of these amounts count for the form, so the Chapter VI-A deductions go
        // to the annexure as well.
        folderRow("E01", "ded_us80", {{"a80ccc", 10000}, {"a80d", 25000}, {"a80e", 40000}, {"a80g", 5000},
                                      {"a80hhe", 8000}, {"hhea4", 10000}});
        // one challan month: April of both codes
        link("E01", 1, "DP0001", 5000, dbf::Date(2025, 5, 7));
        // Together with E01 this challan covers 5000 + 2500 = 7500. The 5000 in t_ded7 of E01 gets
        // no link on purpose: that gap is what brings up the message about tax not deposited.
        link("E02", 1, "DP0001", 2500, dbf::Date(2025, 5, 7));
        // One quarter is left empty and one has a short number, so the golden text also fixes how
        // those two are printed.
        setReceipts("ntinfc", "2026-27", {"QRTA1234", "QRTB5678", "", "Q4"});
    }

    // The tests of the two-part form fill ntinfc and the test of the one-part form fills tinfc;
    // the columns have the same names in both. q runs from the first quarter to the fourth, and an
    // empty string stands for a quarter without a receipt.
    void setReceipts(const std::string& table, const std::string& year, const std::array<std::string, 4>& q) {
        dbf::Table::open(companyDir() + table)
            .append({{"year", year}, {"qr1_24", q[0]}, {"qr2_24", q[1]}, {"qr3_24", q[2]}, {"qr4_24", q[3]}});
    }

    // E03 and E04: the same name under PANNOTAVBL, each a person alone.
    void unknownPans() {
        for (const char* code : {"E03", "E04"}) {
            // The two get different amounts, so a certificate that mixed them would differ from
            // the golden text. In each case n_taxable less 50000 is t_salary: 300000 gives 250000
            // and 310000 gives 260000. The link equals the tax in t_ded4, so no message is due.
            const bool three = std::string(code) == "E03";
            emp(code, "SITA DEVI", "PANNOTAVBL", "2026-27",
                {{"t_salary", three ? 250000 : 260000}, {"n1", "CLERK"}, {"st_ded", 50000}},
                {{"t_ded4", three ? 1200 : 800}, {"date_leave", dbf::Date(2025, 9, 15)}});
            folderRow(code, "salary", {{"eno", 1}, {"salary", three ? 300000 : 310000},
                                       {"n_taxable", three ? 300000 : 310000}});
            link(code, 4, three ? "DP0002" : "DP0003", three ? 1200 : 800, dbf::Date(2025, 8, 7));
        }
    }

    // The golden texts are read from the source tree through a path fixed at build time, so the
    // directory the tests run in does not matter.
    std::string golden(const std::string& name) { return readFile(std::string(TAV_SOURCE_DIR) + "/tests/certificates/" + name); }
    // On a difference the text goes to a .actual file in the current directory, in binary mode so
    // that its line ends stay as printed and can be compared with the golden file. EXPECT_TRUE is
    // used in place of EXPECT_EQ to keep a failure from dumping both certificates into the log.
    void expectGolden(const std::string& text, const std::string& name) {
        if (text != golden(name)) std::ofstream(name + ".actual", std::ios::binary) << text;
        EXPECT_TRUE(text == golden(name)) << name << " differs; see " << name << ".actual";
    }
    // Holds the text of the latest run to file. A test that prints twice has to keep the first
    // text before it starts the second run.
    std::string report() { return readFile(root + "report.rpt"); }
};

using test::linesOf;

// ---------------------------------------------------------------- golden texts

TEST_F(Form16Text, APersonWithTwoCodesUnderOneRealPan) {
    person();
    Shown shown;
    // One code is picked, and E02 still belongs to the result: one certificate, with the tax of
    // both codes in it. A null printer sends the text to report.rpt.
    const Form16Run r = npfile16(ctx, {"E01"}, nullptr, shown.ask());
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.certificates, 1);
    expectGolden(report(), "npfile16_person_golden.txt");
    // The run also leaves the same bytes in a file named after the company code, and it is that
    // copy which is handed to the launcher.
    EXPECT_EQ(readFile(root + "LED.txt"), report());
    // ASSERT and not EXPECT, because the next check reads calls[0] and must not be reached when
    // the list is empty.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].path, root + "LED.txt");
    // deducted 5000 + 5000 + 2500 of the two codes, deposited 7500
    EXPECT_EQ(shown.boxes,
              (Boxes{{"Total T.D.S. is not completely Deposited or Adjusted in case of " + std::string(test::kRamesh) + " !",
                      64}}));
    // every line of the Part A and Part B frame is 99 characters wide
    const std::vector<std::string> lines = linesOf(report());
    // The check stops after 95 lines, so the annexures behind the frame may have other widths.
    // Within it, a line counts as part of the frame when it opens with four blanks and a bar. The
    // width is in bytes, which equals characters in this single-byte text.
    for (size_t i = 0; i < 95; ++i) {
        const std::string& l = lines[i].front() == '\f' ? lines[i].substr(1) : lines[i];
        if (l.rfind("    |", 0) == 0) {
            EXPECT_EQ(l.size(), 99u) << "line " << i + 1 << ": " << l;
        }
    }
}

// A placeholder PAN identifies no one, so an equal name must not join the two codes as it does for
// a real PAN. Both are picked in one run, and the golden text holds both certificates.
TEST_F(Form16Text, TheSameNameUnderPannotavblIsTwoPersons) {
    unknownPans();
    Shown shown;
    ASSERT_TRUE(npfile16(ctx, {"E03", "E04"}, nullptr, shown.ask()).ran);
    expectGolden(report(), "npfile16_pannotavbl_golden.txt");
    EXPECT_TRUE(shown.boxes.empty());
}

TEST_F(Form16Text, PartBAloneRecomputesFirstAndShowsTheRebate) {
    // AY 2023-24, old regime, 80C items: income 490000 and a rebate of 12000;
    // AY 2024-25, new regime: income 670000 and a rebate of 22000
    struct Case {
        const char* year;
        int taxon;
        int monthly;
        const char* golden;
        int64_t rebate;
    } cases[] = {{"2023-24", 1, 50000, "ppartb_2023_golden.txt", 12000},
                 {"2024-25", 2, 60000, "ppartb_2024_golden.txt", 22000}};
    // How the incomes arise: 12 x 50000 = 600000, less 50000 standard deduction and 60000 of 80C
    // items, is 490000, and 5% of what exceeds 250000 is 12000. In the new regime 12 x 60000 =
    // 720000 less 50000 is 670000, the 80C items not counting; 5% of 300000 and 10% of 70000 make
    // 22000.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.year);
        companyRow(k.year);
        // The print routines take no year as an argument; it reaches them through ctx.
        ctx.year = k.year;
        // The codes become P2023 and P2024. With a code of its own, a case does not pick up the
        // folder or the rows of the one before it.
        const std::string code = "P" + std::string(k.year).substr(0, 4);
        // No income, tax or rebate is stored here, so such figures in the printed text have to
        // come from the rerun. Only the switches for the computation and one deduction of 100 are
        // given.
        emp(code, "ZO\xCB PEREIRA D'SOUZA", "ABCPP1234Q", k.year, {{"taxon", k.taxon}, {"autosetoff", true}},
            {{"t_ded12", 100}});
        // Twelve monthly rows and no yearly salary row: the year's total has to be built from the
        // months.
        for (int m = 1; m <= 12; ++m)
            folderRow(code, "msalary", {{"code", code}, {"eno", m}, {"salary", k.monthly}, {"tds12", k.monthly}}, k.year);
        int no = 0;
        // Six items of 10000 make 60000, and six is also past the five lines of the form.
        for (const char* item : {"LIC", "PPF", "NSC", "ULIP", "TUITION", "ELSS"})
            folderRow(code, "rebate", {{"code", code}, {"no", ++no}, {"nature", item}, {"amt_inv", 10000}, {"type", 1}},
                      k.year);
        // Month 12 is March; its 100 matches t_ded12, which keeps the message about undeposited
        // tax away.
        link(code, 12, "DP0100", 100, dbf::Date(2024, 4, 7), k.year);
        Shown shown;
        ASSERT_TRUE(ppartb(ctx, {code}, 9, nullptr, shown.ask()).ran);
        expectGolden(report(), k.golden);
        EXPECT_TRUE(shown.boxes.empty());
        // the recomputed rows are stored, and they hold what was printed
        dbf::Table a = dbf::Table::open(zarel() + "assessee");
        for (uint32_t r : a.rows())
            if (strings::trimmed(a.record(r).text("code")) == code) {
                // emp did not set this column, so the amount found here was written by the run.
                EXPECT_EQ(a.record(r).number("rebate_88"), Decimal(k.rebate));
            }
    }
}

TEST_F(Form16Text, TheOnePartFormPrintsEachLinkOfAMonthWithItsOwnAmount) {
    companyRow("2010-11");
    ctx.year = "2010-11";
    // Two months of 1000 tax and 30 cess give 1030 each, 2060 together, which is tot10. In the
    // name the blank ends the escape \xC9; a digit or a letter from A to F right behind it would
    // be read as part of the number.
    emp("E07", "JOS\xC9 FERNANDES", "AFGPF1234K", "2010-11",
        {{"t_salary", 180000}, {"n1", "ACCOUNTANT"}, {"tot_in_tax", 2000}, {"bf2", 60}, {"tot10", 2060},
         {"tds", 500}},
        {{"t_ded1", 1030}, {"tax1", 1000}, {"cess1", 30}, {"t_ded2", 1030}, {"tax2", 1000}, {"cess2", 30},
         {"date_join", dbf::Date(2009, 6, 15)}});
    folderRow("E07", "salary", {{"eno", 1}, {"salary", 180000}, {"n_taxable", 180000}}, "2010-11");
    // April linked to two challans; May to a link of nothing, then to one challan
    link("E07", 1, "DP0011", 600, dbf::Date(2009, 5, 7), "2010-11");
    // The links are stored in the order April, May, April, May, so the rows of a month do not lie
    // side by side and have to be gathered by month. The link of nothing comes before the one that
    // carries May's 1030.
    link("E07", 2, "DP0013", 0, dbf::Date(2009, 6, 1), "2010-11");
    // The second part of April: 600 + 430 = 1030, the month's deduction. Printing the month's
    // total beside both challans would differ from the golden text.
    link("E07", 1, "DP0012", 430, dbf::Date(2009, 5, 20), "2010-11");
    link("E07", 2, "DP0014", 1030, dbf::Date(2009, 6, 7), "2010-11");
    // Two of the four challans get a row here, one with a cheque number of nine digits and one of
    // four; DP0012 and DP0013 stay without, so the text also shows links that have no cheque.
    dbf::Table dp = dbf::Table::open(companyDir() + "dp_trans");
    dp.append({{"ccode", "LED"}, {"year", "2010-11"}, {"dno", "DP0011"}, {"cheque", 123456789}});
    dp.append({{"ccode", "LED"}, {"year", "2010-11"}, {"dno", "DP0014"}, {"cheque", 4321}});
    // Receipt numbers of fifteen, five, no and three characters, to fix how the columns treat
    // long, short and empty ones.
    setReceipts("tinfc", "2010-11", {"123456789012345", "98765", "", "000"});
    Shown shown;
    ASSERT_TRUE(pfile16(ctx, {"E07"}, nullptr, shown.ask()).ran);
    expectGolden(report(), "pfile16_golden.txt");
    // the links add up to the tax deducted: no message
    EXPECT_TRUE(shown.boxes.empty());
}

// ---------------------------------------------------------------- tables

TEST(Form16Lines, TheCommissionerByTheTansFirstThreeLetters) {
    // A full line is 51 characters wide, blanks at the end included, so it fits the frame. Empty
    // strings in the table stand for an office that is not found, by an unlisted prefix or an
    // empty TAN.
    struct Case {
        const char* tan;
        std::array<const char*, 3> lines;
    } cases[] = {
        {"DELA12345B",
         {"Address..Aayakar Bhawan, District Centre           ", ".........4th Floor, Luxmi Nagar                    ",
          "City.....Delhi                   PIN Code...110092 "}},
        {"LKNA12345B",
         {"Address..5, Ashok Road                             ", ".........                                          ",
          "City.....Lucknow                 PIN Code...       "}},
        {"NGPA12345B",
         {"Address..Room No. 102, Ground Floor, Aayakar Bhawan", ".........Telangkhedi Road, Civil Lines             ",
          "City.....Nagpur                  PIN Code...440001 "}},
        {"SRTA12345B",
         {"Address..Room No. 201, 2nd Floor, Navjivan Trust   ", ".........Building B/H Gujrat Vidhyapith,Ashram Road",
          "City.....Ahmedabad               PIN Code...380014 "}},
        {"XYZA12345B", {"", "", ""}},
        {"", {"", "", ""}},
    };
    for (const Case& k : cases) {
        const std::array<std::string, 3> got = commissionerLines(k.tan);
        for (int i = 0; i < 3; ++i) {
            // A line without text is expected as 51 blanks and not as an empty string; an empty
            // one would pull the right edge of the frame inwards. The test looks at the first
            // character, which is the closing zero of an empty literal.
            const std::string want = *k.lines[size_t(i)] ? k.lines[size_t(i)] : std::string(51, ' ');
            EXPECT_EQ(got[size_t(i)], want) << k.tan << " line " << i + 1;
        }
    }
}

TEST(Form16Lines, TheCertifiedSumInWords) {
    // Zero and a negative amount give the same text. The words group by crores, lacs, thousands
    // and hundreds: 1234567 is 12 lacs, 34 thousand and 567. Ten digits give dots in place of
    // words, while the figure itself is still printed. Blanks count: round lacs or crores leave
    // two before the bracket.
    struct Case {
        int64_t amount;
        const char* text;
    } cases[] = {
        {0, "0/-    [ Rupees  Zero  ]"},
        {-5, "0/-    [ Rupees  Zero  ]"},
        {7, "7/-    [ Rupees Seven ]"},
        {19, "19/-    [ Rupees Ninteen ]"},
        {405, "405/-    [ Rupees Four Hundred Five ]"},
        {4142, "4142/-    [ Rupees Four Thousand One Hundred Fourty Two ]"},
        {40019, "40019/-    [ Rupees Fourty Thousand Ninteen ]"},
        {200000, "200000/-    [ Rupees Two Lacs  ]"},
        {1234567, "1234567/-    [ Rupees Twelve Lacs Thirty Four Thousand Five Hundred Sixty Seven ]"},
        {20000000, "20000000/-    [ Rupees Two Crores  ]"},
        {999999999, "999999999/-    [ Rupees Ninety Nine Crores Ninety Nine Lacs Ninety Nine Thousand Nine Hundred "
                    "Ninety Nine ]"},
        {9999999999LL, "9999999999/-    [ Rupees .......... ]"},
    };
    for (const Case& k : cases) EXPECT_EQ(certifiedSum(Decimal(k.amount)), k.text) << k.amount;
}

TEST(Form16Lines, ThePeriodFromJoiningAndLeaving) {
    using dbf::Date;
    // The assessment year 2026-27 covers 1 April 2025 to 31 March 2026. A joining date after the
    // first day replaces the start, and a leaving date before the last day replaces the end; an
    // empty date changes nothing. In the fifth case the start is not held back to the year, so it
    // lies behind the end.
    struct Case {
        Date joined, left;
        bool row;
        Date from, to;
    } cases[] = {
        {Date(2019, 7, 1), Date(2025, 9, 15), true, Date(2025, 4, 1), Date(2025, 9, 15)},   // left during the year
        {Date(2025, 6, 15), Date(), true, Date(2025, 6, 15), Date(2026, 3, 31)},            // joined during it
        {Date(), Date(), true, Date(2025, 4, 1), Date(2026, 3, 31)},
        {Date(2025, 4, 1), Date(2026, 3, 31), true, Date(2025, 4, 1), Date(2026, 3, 31)},
        {Date(2026, 5, 1), Date(2026, 6, 1), true, Date(2026, 5, 1), Date(2026, 3, 31)},    // after the year
        {Date(2025, 6, 15), Date(2025, 9, 15), false, Date(2025, 4, 1), Date(2026, 3, 31)}, // no empmast row
    };
    // When row is false the two dates are ignored even though they fall inside the year, and the
    // whole year comes back.
    for (const Case& k : cases) {
        const Period p = periodOf("2026-27", k.joined, k.left, k.row);
        EXPECT_EQ(p.from, k.from) << k.joined.dmy() << " " << k.left.dmy();
        EXPECT_EQ(p.to, k.to) << k.joined.dmy() << " " << k.left.dmy();
    }
}

TEST(Form16Lines, FiveEightyCItemsAreListedSixGoToTheAnnexure) {
    Certificate s;
    // The third item has an amount of zero, which is printed as dashes; the line itself stays.
    for (int i = 1; i <= 5; ++i) s.items80C.push_back({"ITEM " + std::to_string(i), Decimal(i == 3 ? 0 : 1000 * i), {}});
    std::vector<std::string> lines = f16::lines80C(s, 37);
    const std::vector<std::string> five = {
        "          (a) ITEM 1                                  1000",
        "          (b) ITEM 2                                  2000",
        "          (c) ITEM 3                                  --  ",
        "          (d) ITEM 4                                  4000",
        "          (e) ITEM 5                                  5000",
    };
    EXPECT_EQ(lines, five);
    // Five lines come back even for three items: the unused letters are printed bare so that the
    // form keeps its height. The smaller second argument narrows the column of names and moves the
    // amounts to the left.
    s.items80C.resize(3);
    EXPECT_EQ(f16::lines80C(s, 21),
              (std::vector<std::string>{"          (a) ITEM 1                  1000", "          (b) ITEM 2                  2000",
                                        "          (c) ITEM 3                  --  ", "          (d)", "          (e)"}));
    // The list grows again with three empty items. Their number alone decides, so the sixth sends
    // the whole list to the annexure although it has neither name nor amount.
    s.items80C.resize(6);
    EXPECT_EQ(f16::lines80C(s, 37),
              (std::vector<std::string>{"          (a)", "          (b)", "          (c) AS PER ANNEXURE ATTACHED",
                                        "          (d)", "          (e)"}));
}

TEST(Form16Lines, ThreeChapterVIAAmountsAreListedFourGoToTheAnnexure) {
    Certificate s;
    s.chapterVIA.set("a80ccc", Decimal(9000));   // not one of the listed amounts
    s.chapterVIA.set("a80d", Decimal(25000));
    s.chapterVIA.set("a80hhe", Decimal(8000));
    s.chapterVIA.set("hhea4", Decimal(10000));
    // Three lines come back whatever the number of deductions. Four amounts were set and the list
    // still fits, because a80ccc is not counted.
    std::vector<f16::LineVIA> l = f16::linesVIA(s, Form16Kind::TwoPart, "2026-27");
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].label, "    (a) U/s 80 D");
    EXPECT_EQ(l[0].amount, Decimal(25000));
    // a80hhe and hhea4 come out under the sections 80 CCF and 80 TTA, so the column names are no
    // guide to the printed labels.
    EXPECT_EQ(l[1].label, "    (b) U/s 80 CCF");
    EXPECT_EQ(l[2].label, "    (c) U/s 80 TTA");
    // Part B alone names 80CCD(2) in its years; the one-part form names no 80TTA
    EXPECT_EQ(f16::linesVIA(s, Form16Kind::PartB, "2020-21")[1].label, "    (b) U/s 80 CCD(2)");
    EXPECT_EQ(f16::linesVIA(s, Form16Kind::PartB, "2024-25")[1].label, "    (b) U/s 80 CCF");
    // every layout names each deduction the aggregate holds, 80TTA in the one-part form too
    l = f16::linesVIA(s, Form16Kind::OnePart, "2012-13");
    EXPECT_EQ(l[1].label, "    (b) U/s 80 CCF");
    EXPECT_EQ(l[2].label, "    (c) U/s 80 TTA");
    // hasAmount tells a deduction with its amount from a bare label, such as the pointer to the
    // annexure checked below.
    EXPECT_TRUE(l[2].hasAmount);

    // This is the fourth amount that counts, after a80d, a80hhe and hhea4, and it tips the list
    // over to the annexure. The letters (b) and (c) are then printed without text.
    s.chapterVIA.set("a80g", Decimal(5000));
    l = f16::linesVIA(s, Form16Kind::TwoPart, "2026-27");
    EXPECT_EQ(l[0].label, "    (a) As per annexure attached");
    EXPECT_FALSE(l[0].hasAmount);
    EXPECT_EQ(l[1].label, "    (b)");
    EXPECT_EQ(l[2].label, "    (c)");
    EXPECT_EQ(f16::chapterVIACount(s, Form16Kind::OnePart, "2012-13"), 4);
    EXPECT_EQ(f16::chapterVIACount(s, Form16Kind::TwoPart, "2026-27"), 4);
    // 80CCD(1B), 80EE, 80EEA and 80EEB count in every layout
    s.chapterVIA.set("hhea8", Decimal(50000));
    // With the two new amounts the four become six; a80ccc still stays out of the count.
    s.chapterVIA.set("hhea10", Decimal(1500));
    for (Form16Kind kind : {Form16Kind::TwoPart, Form16Kind::PartB, Form16Kind::OnePart})
        EXPECT_EQ(f16::chapterVIACount(s, kind, "2026-27"), 6);
}

// ---------------------------------------------------------------- bad roads

TEST_F(Form16Text, APrinterLeftInLandscapePrintsNothing) {
    person();
    // An old report is put in place first, so a run that opened the file before checking the
    // orientation would show by having emptied it.
    std::ofstream(root + "report.rpt", std::ios::binary) << "earlier report";
    // The three print routines take turns here, each with a printer and a recorder of its own so
    // that nothing carries over.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        report::RecordingPrinter printer;
        printer.setTo = report::Orientation::Landscape;
        Shown shown;
        const Form16Run r = which == 0   ? npfile16(ctx, {"E01"}, &printer, shown.ask())
                            : which == 1 ? ppartb(ctx, {"E01"}, 9, &printer, shown.ask())
                                         : pfile16(ctx, {"E01"}, &printer, shown.ask());
        // The order matters: the printer is chosen, its orientation is looked at, and the run
        // stops with one message before a print job begins.
        EXPECT_FALSE(r.ran);
        EXPECT_TRUE(printer.chosen);
        EXPECT_FALSE(printer.begun);
        EXPECT_EQ(shown.boxes, (Boxes{{"Set orientation as PORTRAIT", 64}}));
    }
    EXPECT_EQ(report(), "earlier report");
    EXPECT_TRUE(launcher.calls.empty());
    // Part B alone did not recompute: the stored tax is untouched
    dbf::Table a = dbf::Table::open(zarel() + "assessee");
    // ppartb was among the three runs and would have recomputed this employee. The stored 31864
    // shows that the rerun comes after the check of the orientation and not before it.
    for (uint32_t r : a.rows())
        if (strings::trimmed(a.record(r).text("code")) == "E01") {
            EXPECT_EQ(a.record(r).number("tot10"), Decimal(31864));
        }
}

TEST_F(Form16Text, OnPaperEachPageBreakStartsAPageInBoldCourier) {
    unknownPans();
    report::RecordingPrinter printer;
    // A page long enough for the whole text, so new pages come from the form feeds in the
    // certificate and not from a page running full.
    printer.lines = 200;
    Shown shown;
    ASSERT_TRUE(npfile16(ctx, {"E03"}, &printer, shown.ask()).ran);
    EXPECT_EQ(printer.font.pointSizeF(), 9);
    EXPECT_TRUE(printer.font.bold());
    // page 1 to item 9(A), page 2 to the line of tax deducted by others, page 3 empty
    ASSERT_EQ(printer.pages.size(), 2u);
    // The first page ends with the lower edge of the frame: four blanks and 95 dashes, the 99
    // columns of the framed lines.
    EXPECT_EQ(printer.pages[0].back().toStdString(), "    " + std::string(95, '-'));
    EXPECT_EQ(printer.pages[1][0].toStdString(), "     SITA DEVI");
    // With a printer given, the text goes to paper alone and no report file is left behind.
    EXPECT_FALSE(fs::exists(root + "report.rpt"));

    // the one-part form moves ten columns to the right on paper only
    companyRow("2010-11");
    ctx.year = "2010-11";
    // No deductions and no links here; the layout of the page is what is checked.
    emp("E07", "JOS\xC9 FERNANDES", "AFGPF1234K", "2010-11", {{"t_salary", 180000}});
    folderRow("E07", "salary", {{"eno", 1}, {"salary", 180000}, {"n_taxable", 180000}}, "2010-11");
    report::RecordingPrinter paper;
    paper.lines = 200;
    ASSERT_TRUE(pfile16(ctx, {"E07"}, &paper, shown.ask()).ran);
    EXPECT_EQ(paper.font.pointSizeF(), 10);
    ASSERT_GE(paper.pages.size(), 3u);
    // Twenty blanks: ten that belong to the form and ten added for paper. With the 79 dashes the
    // line ends at column 99.
    EXPECT_EQ(paper.pages[0][6].toStdString(), std::string(20, ' ') + std::string(79, '-'));
}

TEST_F(Form16Text, AnEmployeeWithoutASalaryRowIsSkippedAndTheNextFollows) {
    unknownPans();
    // emp writes both master rows and creates the folder, but no row goes into the salary table,
    // and that is the state under test.
    emp("E09", "NO SALARY ROW", "ABCPN1234Q", "2026-27", {{"t_salary", 1000}});
    Shown shown;
    // The incomplete employee is named first, so the run has to carry on after skipping one. It
    // still counts as done, with one certificate.
    const Form16Run r = npfile16(ctx, {"E09", "E03"}, nullptr, shown.ask());
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.certificates, 1);
    EXPECT_EQ(shown.boxes, (Boxes{{"Salary not yet entered for the Employee Code E09 !", 64}}));
    // the certificate of E03 alone, as when it is picked alone
    const std::string both = report();
    ASSERT_TRUE(npfile16(ctx, {"E03"}, nullptr, shown.ask()).ran);
    EXPECT_EQ(both, report());
}

}  // namespace

namespace {

TEST(Form16Lines, SalaryDetailsOfPartBAloneAndOfTheOnePartForm) {
    Certificate s;
    s.name = "JOS\xC9 FERNANDES";
    // In the exempt list BORDER shows 1500, its 2000 less the 500 of a8; FOREIGN shows 2000, its
    // 3000 less the 1000 of a34; other allowances show 200, 700 less 500. The exempt total of Part
    // B is 8700 plus the leave's 6000, so 14700.
    const std::pair<const char*, int> own[] = {
        {"salary", 300000}, {"annuity", 1000}, {"allow1_tax", 5000}, {"allow_amt", 10700}, {"allow_exm", 8700},
        {"a6", 2000},       {"a7", 1500},      {"a8", 500},          {"a32", 3000},       {"a34", 1000},
        {"a35", 4000},      {"a45", 1000},     {"a46", 1000},        {"a53", 700},        {"a56", 200},
        {"a54", 500},       {"leav_encas", 10000}, {"leav_exm", 6000}, {"leav_tax", 4000}, {"deduct", 2400},
        {"emp_tax", 2400},  {"n_taxable", 310000}};
    for (const auto& [field, amount] : own) s.own.set(field, Decimal(amount));
    // Part B prints "Other Allowance" in its place. The one-part form prints the first 13
    // characters, "UNIFORM & WAS".
    s.a52 = "UNIFORM & WASHING ALLOWAN";
    f16::Text partB;
    f16::salaryDetails(partB, s, Form16Kind::PartB);
    // The total of the first section equals n_taxable plus the exempt amounts: 310000 + 14700 =
    // 324700. The columns are compared blank by blank, so the uneven indents in the expected lines
    // must stay as they are.
    EXPECT_EQ(linesOf(partB.take()), (std::vector<std::string>{
        "                             Salary Details",
        "",
        "",
        "    1. GROSS SALARY",
        "       ------------",
        "       Basic                     :     300000",
        "       Annuity from the Employer :       1000",
        "       Employer Share NPS        :       5000",
        "",
        "       Allowances Received       :                           ",
        "       -------------------",
        "       BORDER, REMOTE AREA       :       2000",
        "       FOREIGN                   :       3000",
        "       HIGH COURT JUDGE          :       4000",
        "       MEDICAL                   :       1000",
        "       Other Allowance           :        700",
        "       Leave Encashed            :      10000",
        "    Deduction                    :",
        "       EMPLOYEMENT TAX           :       2400",
        "                                   ----------",
        "       TOTAL                     :     324700",
        "",
        "    2. ALLOWANCES EXEMPTED",
        "       -------------------",
        "       BORDER, REMOTE AREA  :       1500",
        "      FOREIGN                   :       2000",
        "      HIGH COURT JUDGE          :       4000",
        "       MEDICAL                   :       1000",
        "       Other Allowance           :        200",
        "       Leave Encashed            :       6000",
        "                                   ----------",
        "       TOTAL                     :      14700",
        "\f"}));

    // the one-part form: colons at column 37, the description of the other
    // allowances, the taxable part of the leave encashment, allow_exm alone exempt
    f16::Text one;
    // The same certificate in a fresh text. The exempt total is 8700 here, without the leave, and
    // the first total follows it: 310000 + 8700 = 318700.
    f16::salaryDetails(one, s, Form16Kind::OnePart);
    EXPECT_EQ(linesOf(one.take()), (std::vector<std::string>{
        "                          ANNEXURE TO FORM 16",
        "                             JOS\xC9 FERNANDES",
        "",
        "",
        "          1. GROSS SALARY           :-",
        "",
        "          Basic                     :     300000",
        "          Annuity from the Employer :       1000",
        "          Allowances                :                           ",
        "            BORDER, REMOTE AREA     :       2000",
        "            FOREIGN                 :       3000",
        "            HIGH COURT JUDGE        :       4000",
        "  MEDICAL                           :       1000",
        "             UNIFORM & WAS          :        700",
        "          Leave Encashed            :       4000",
        "          Deduction                 :",
        "            EMPLOYEMENT TAX         :       2400",
        "",
        "             TOTAL                  :     318700",
        "",
        "",
        "          2. ALLOWANCES EXEMPTED :-",
        "            BORDER, REMOTE AREA:       1500",
        "  FOREIGN                 :       2000",
        "           HIGH COURT JUDGE        :       4000",
        "            MEDICAL                 :       1000",
        "             UNIFORM & WAS:        200",
        "",
        "             TOTAL                  :       8700",
        "",
        "\f"}));
}

}  // namespace

namespace {

// Other income is the house property and the other sources, never a difference of
// stored salary figures: the new regime's standard deduction (75000) against the
// 50000 that t_salary holds adds nothing, an earlier employer's salary is salary,
// and one rupee of interest is one rupee.
TEST(Form16Lines, OtherIncomeIsTheHousePropertyAndOtherSourcesAlone) {
    // In the third case f3 is 1285000 + 400000 = 1685000, f6 takes off 50000 and gives 1635000, f7
    // is -30000 + 12000 = -18000, and f8 is their sum, 1617000. In the first, f6 is 1285000 -
    // 75000 = 1210000; the 25000 by which t_salary exceeds it must not turn up in f7.
    struct Case {
        bool newRegime;
        int tSalary, stDed, previous, house, other;
        int f1e, f3, f6, f7, f8;
    } cases[] = {
        {true, 1235000, 75000, 0, 0, 0, 0, 1285000, 1210000, 0, 1210000},
        {false, 1235000, 50000, 0, 0, 1, 0, 1285000, 1235000, 1, 1235001},
        {false, 1635000, 50000, 400000, -30000, 12000, 400000, 1685000, 1635000, -18000, 1617000},
    };
    for (const Case& k : cases) {
        // Built anew for each case, so an amount of one case cannot reach the next. Salary and
        // n_taxable are equal, which leaves no exemption or deduction to blur the result.
        statements::SalaryDetailInputs in;
        in.assessmentYear = "2026-27";
        in.newRegime = k.newRegime;
        in.own.set("salary", Decimal(1285000));
        in.own.set("n_taxable", Decimal(1285000));
        in.assessee.set("t_salary", Decimal(k.tSalary));
        in.assessee.set("st_ded", Decimal(k.stDed));
        in.assessee.set("n_in_house", Decimal(k.house));
        in.assessee.set("p_in_other", Decimal(k.other));
        in.previousSalary = Decimal(k.previous);
        const Figures f = figuresOf(certificateFigures(in), Decimal());
        SCOPED_TRACE(k.tSalary);
        EXPECT_EQ(f.f1e, Decimal(k.f1e));
        EXPECT_EQ(f.f3, Decimal(k.f3));
        EXPECT_EQ(f.f6, Decimal(k.f6));
        EXPECT_EQ(f.f7, Decimal(k.f7));
        EXPECT_EQ(f.f8, Decimal(k.f8));
    }
}

}  // namespace
