// The monthly salary slip: whole slips byte for byte from month rows (the pay total
// and its net payment, a month with only tax, no company row, the allowance lines'
// plain amounts), and runs over a small company: the slips of the picked employees in
// order, the ones left out with their messages, the printer's dialog and orientation,
// and not a byte of a table changed.
#include "salaryreports/salslip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "certificates/cert_fixture.h"
#include "fixtures/asks.h"
#include "fixtures/qtapp.h"
#include "platform/report/textprint.h"
#include "platform/ui/text.h"
#include "salaryreports/slip_fixture.h"

using namespace tav;
using namespace tav::salaryreports;
using tav::test::kCompanyName;

namespace {

// Tests the slip at two levels. The SalarySlip tests fill a SlipInput by hand and compare the
// lines that detls returns, so no table or file takes part; the SlipRun tests call saldet on a
// company with three employees and check the messages, the text file or the recorded printer
// pages. Months are numbered from April as 1 to March as 12, and a month row's eno carries that
// number. The line tests share slipOf, kTitle and kSignature, so a change to the common input
// changes the expected text of several tests.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// 58 characters, the width of `name`, in capitals already
const char* const kSurname = "FERN\xC1NDEZ GON\xC7" "ALVES D'SOUZA PEREIRA RODRIGUES DA SILVA \xC9LI";

// The input of a slip without any amounts; a test adds pay, tax or other allowances. The mixed
// case, the trailing blanks and the empty second address line are deliberate: the heading has to
// come out in capitals, trimmed and without a gap.
SlipInput slipOf(int month) {
    SlipInput in;
    in.cname = kCompanyName;
    in.company.found = true;
    in.company.cadd1 = "12, Residency Road                  ";
    in.company.cadd2 = "";
    in.company.cadd3 = "Ashok Nagar";
    in.company.ccity = "Bengaluru      ";
    in.company.cpin = "560025";
    in.employee.found = true;
    in.employee.fname = "Jos\xE9";
    in.employee.name = kSurname;
    in.employee.n1 = "ING\xC9NIEUR DES SALAIRES";
    in.year = "2026-27";
    in.month = month;
    return in;
}

// The blank line, the name and the designation that follow the company's heading. The first name
// comes in as typed and is put in capitals, while the designation goes the other way, from
// capitals to a capital for each word.
const std::vector<std::string> kTitle = {
    "",
    std::string("        SALARY SLIP OF JOS\xC9 ") + kSurname + ".",
    std::string(23, ' ') + "Ing\xE9nieur Des Salaires",
};
// The last 7 lines of a slip, which tests that index from the end rely on. The blank after the
// last word belongs to the line.
const std::vector<std::string> kSignature = {
    "", "", std::string("        for ") + kCompanyName, "", "", "", "        Authorized Signatory ",
};

// Puts the blocks of a slip one after the other, so that a test spells out only the lines that are
// its own.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Received: 500 + 100 + 200 less 20 employment tax is 780. Net payment: 780 less 60 provident fund
// and 40 tax is 680. The taxable 700 is n_taxable as given, and agrees with 500 + 100 + 120 - 20.
TEST(SalarySlip, ThePayTotalMakesTheGrossSalaryAndTheNetPayment) {
    SlipInput in = slipOf(12);
    Pay p;
    p.salary = Decimal(500);
    p.allow1_rcd = Decimal(100);
    // House rent: 200 received is 80 exempted and 120 taxable, so the three columns of its line
    // agree.
    p.a[42] = Decimal(200);
    p.a[74] = Decimal(80);
    p.a[44] = Decimal(120);
    // The deduction and the employment tax are the same 20, which the gross salary loses once, not
    // twice.
    p.deduct = Decimal(20);
    p.emp_tax = Decimal(20);
    p.pf_empe = Decimal(60);
    p.n_taxable = Decimal(700);
    in.pay = p;
    in.taxDeducted = Decimal(40);
    // The heading is centred in 72 columns, with half a column dropped: the name is cut to 50
    // characters and gets (72 - 50) / 2 = 11 blanks, and the 11 characters of the third address
    // line get 30.
    const std::vector<std::string> expected = joined({
        {
            std::string(11, ' ') + "M\xDCLLER & S\xD6HNE ENGINEERING WORKS PRIVATE LIMITED O",
            std::string(27, ' ') + "12, RESIDENCY ROAD",
            std::string(30, ' ') + "ASHOK NAGAR",
            std::string(26, ' ') + "BENGALURU  - 560025",
        },
        kTitle,
        {"        for the month of MARCH  2026"},
        {
        "        ------------------------------------------------------------------",
        "        |                          |  Received      Exempted     Taxable |",
        "        |--------------------------|-------------------------------------|",
        "        |Basic                     |        500                      500 |",
        "        |--------------------------|-------------------------------------|",
        "        |D.A.                      |        100                      100 |",
        "        |--------------------------|-------------------------------------|",
        "        |Allowances                |                                     |",
        "        |--------------------------|-------------------------------------|",
        "        |HOUSE RENT                |        200           80         120 |",
        "        |Deduction                 |                                     |",
        "        |EMPLOYEMENT TAX           |                                  20 |",
        "        |--------------------------|-------------------------------------|",
        "        |--------------------------|-------------------------------------|",
        "        |             GROSS SALARY |        780                      700 |",
        "        |--------------------------|-------------------------------------|",
        "        |PROVIDEND FUND            |         60                       60 |",
        "        |--------------------------|-------------------------------------|",
        "        |Tax Deducted              |         40                       40 |",
        "        ------------------------------------------------------------------",
        "",
        "         Net Payment                        680",
        },
        kSignature,
    });
    EXPECT_EQ(detls(in), expected);
}

// Without pay the gross salary line stays, but blank instead of 0, and the net payment is 0 - 1500
// = -1500. Without a company row the slip starts at the title's blank line. Month 1 of 2026-27 is
// April 2025, as the year named is the one after the earnings began.
TEST(SalarySlip, AMonthWithOnlyTaxAndNoCompanyRow) {
    SlipInput in = slipOf(1);
    in.company = {};
    in.taxDeducted = Decimal(1500);
    const std::vector<std::string> expected = joined({
        kTitle,
        {"        for the month of APRIL  2025"},
        {
        "        ------------------------------------------------------------------",
        "        |                          |  Received      Exempted     Taxable |",
        "        |--------------------------|-------------------------------------|",
        "        |Allowances                |                                     |",
        "        |--------------------------|-------------------------------------|",
        "        |--------------------------|-------------------------------------|",
        "        |             GROSS SALARY |                                     |",
        "        |--------------------------|-------------------------------------|",
        "        |--------------------------|-------------------------------------|",
        "        |Tax Deducted              |       1500                     1500 |",
        "        ------------------------------------------------------------------",
        "",
        "         Net Payment                      -1500",
        },
        kSignature,
    });
    EXPECT_EQ(detls(in), expected);
}

// Received adds up to 100 + 0 + 250 + 300 + 1000 - 200 = 1450, with nothing to deduct before the
// net payment. The zero applies to the exempted column: a negative received or taxable amount, as
// in the V.R.S. line, is printed with its sign.
TEST(SalarySlip, AllowanceLinesShowPlainAmountsAndNegativeOnesAsZero) {
    SlipInput in = slipOf(10);
    in.company = {};
    Pay p;
    p.a[12] = Decimal(100);   // exempt 100 - 150: shown as 0
    p.a[14] = Decimal(150);
    p.a[20] = Decimal(75);    // nothing received, a taxable part
    p.a[66] = Decimal(300);
    p.a[67] = Decimal(100);
    p.a[68] = Decimal(200);
    p.leav_encas = Decimal(1000);
    p.leav_exm = Decimal(1000);
    p.vrs_rcd = Decimal(-200);
    p.vrs_tax = Decimal(-200);
    p.ent_allow = Decimal(500);   // no deduction: no Deduction block
    // Taken over as it stands: the taxable column of the lines above the total adds up to 150 + 75
    // + 250 + 200 + 0 - 200 = 475, not 1725.
    p.n_taxable = Decimal(1725);
    in.pay = p;
    OtherAllowances o;
    // The literal is split because a hex escape swallows every hex digit after it, and the c of
    // the next part is one. The trailing blanks have to be trimmed before the text is padded to
    // its column of 26.
    o.d[2] = "Prime sp\xE9" "ciale d'\xE9quipe  ";
    o.a[2] = Decimal(250);
    // With no exempted amount set, that column stays blank in this line, unlike the 0 of the lines
    // where it is shown.
    o.t[2] = Decimal(250);
    o.d[5] = "Nothing received";      // no amount received: no line
    o.t[5] = Decimal(90);
    in.other = o;
    const std::vector<std::string> expected = joined({
        kTitle,
        {"        for the month of JANUARY  2026"},
        {
        "        ------------------------------------------------------------------",
        "        |                          |  Received      Exempted     Taxable |",
        "        |--------------------------|-------------------------------------|",
        "        |Allowances                |                                     |",
        "        |--------------------------|-------------------------------------|",
        "        |CHILDREN EDUCATION        |        100            0         150 |",
        "        |CONVEYANCE                |          0            0          75 |",
        "        |Prime sp\xE9""ciale d'\xE9""quipe   |        250                      250 |",
        "        |U.N.O.                    |        300          100         200 |",
        "        |Leave Encashed            |       1000         1000           0 |",
        "        |V.R.S.                    |       -200            0        -200 |",
        "        |--------------------------|-------------------------------------|",
        "        |             GROSS SALARY |       1450                     1725 |",
        "        |--------------------------|-------------------------------------|",
        "        |--------------------------|-------------------------------------|",
        "        ------------------------------------------------------------------",
        "",
        "         Net Payment                       1450",
        },
        kSignature,
    });
    EXPECT_EQ(detls(in), expected);
}

// Ten digits fill an amount's column completely, so the largest value must neither be cut nor push
// the frame out of line.
TEST(SalarySlip, AmountsAtTheFieldsFullWidth) {
    SlipInput in = slipOf(6);
    Pay p;
    p.salary = *Decimal::parse("9999999999");
    p.n_taxable = *Decimal::parse("9999999999");
    in.pay = p;
    const std::vector<std::string> lines = detls(in);
    // Counted from the end: 7 signature lines, the net payment, a blank, the closing rule and two
    // inner rules come after the gross salary, which makes it the 13th from last.
    EXPECT_EQ(lines[lines.size() - 13], "        |             GROSS SALARY | 9999999999               9999999999 |");
    EXPECT_EQ(lines[lines.size() - 8], "         Net Payment                 9999999999");
    // The 4 heading lines and the 3 of the title come first, so the month stands at index 7.
    EXPECT_EQ(lines[7], "        for the month of SEPTEMBER  2025");
}

// ---------------------------------------------------------------- runs

class SlipRun : public test::SlipCompany {
protected:
    // The three cases of a run: E01 has an own salary row and a March row, E02 has a March row but
    // no own row and so counts as not entered, and E03 is a second employee with both. The base
    // SetUp must come first, as it makes the company the rows are added to.
    void SetUp() override {
        SlipCompany::SetUp();
        employee("E01", test::kRamesh, "AAAPK1234C", 900000, 3000, {{"fname", "Sri"}, {"n1", "MANAGER"}});
        paid("E01", {{"n_taxable", 120000}}, {{{"eno", 12}, {"salary", 10000}, {"n_taxable", 10000}}});
        employee("E02", "SITA DEVI", "PANNOTAVBL", 250000, 0);
        folderRow("E02", "msalary", {{"eno", 12}, {"salary", 5000}});
        employee("E03", "ZO\xCB PEREIRA", "ABCPP1234Q", 300000, 0);
        paid("E03", {{"n_taxable", 1}}, {{{"eno", 12}, {"salary", 7000}}});
    }
    // E03's month table no longer readable
    void spoilE03() {
        // The stream is closed at the end of the statement, before the table is invalidated, so
        // that the next read meets the spoiled bytes.
        std::ofstream(zarel() + "form2d/E03/msalary.dbf", std::ios::binary | std::ios::trunc) << "not a table";
        dbf::Table::invalidate(zarel() + "form2d/E03/msalary.dbf");
    }
    // Counts the places where the text occurs, moving on by one character after each hit.
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    test::RecordedAsks asks;
};

TEST_F(SlipRun, TheSlipsOfThePickedInOrderAndAMessageForOneWithoutSalary) {
    // Taken after SetUp has written its rows and before the run, so that a difference at the end
    // can only come from the run.
    const auto before = tableBytes();
    // No printer is passed, so the slips go to a text file that is shown.
    const RunResult r = saldet(ctx, {"E02", "E01"}, 12, nullptr, asks.ask());
    EXPECT_EQ(asks.boxes, (std::vector<std::pair<std::string, int>>{
                              {"Salary not yet entered for the Employee Code E02 !", ui::style::Information}}));
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.printed, 1);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::ShowTextFile);
    EXPECT_TRUE(std::filesystem::equivalent(launcher.calls[0].path, zarelFile("LED.txt")));
    const std::string text = readFile(zarelFile("LED.txt"));
    // The shown file and the report file hold the same bytes.
    EXPECT_EQ(text, readFile(zarelFile("report.rpt")));
    // Each line is preceded by its line break, so the text starts with one: 2 characters, 11
    // blanks and the 50 of the cut name.
    EXPECT_EQ(text.substr(0, 2 + 11 + 50), "\r\n" + std::string(11, ' ') + "M\xDCLLER & S\xD6HNE ENGINEERING WORKS PRIVATE LIMITED O");
    // Without a pin code the dash stays and the blank after it goes, which leaves 12 characters
    // and so (72 - 12) / 2 = 30 blanks.
    EXPECT_NE(text.find("\r\n" + std::string(30, ' ') + "BENGALURU  -\r\n"), std::string::npos);
    EXPECT_NE(text.find(std::string("\r\n        SALARY SLIP OF SRI ") + test::kRamesh + ".\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n        for the month of MARCH  2026\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n        |Basic                     |      10000                    10000 |"), std::string::npos);
    // March's tax deducted as stored in empmast
    EXPECT_NE(text.find("\r\n        |Tax Deducted              |       1500                     1500 |"), std::string::npos);
    // 10000 basic less 1500 tax.
    EXPECT_NE(text.find("\r\n         Net Payment                       8500\r\n"), std::string::npos);
    EXPECT_EQ(count(text, "SALARY SLIP OF"), 1);
    // The last 32 characters: the line break, 8 blanks, 21 of text with its trailing blank, and
    // the page eject.
    EXPECT_EQ(text.substr(text.size() - 32), "\r\n        Authorized Signatory \f");
    EXPECT_EQ(tableBytes(), before);
}

// A failure concerns one employee only: the messages come in the order picked, and E01 after them
// still gets a slip.
TEST_F(SlipRun, ABadCodeOrAnUnreadableTableLeavesThatEmployeeOut) {
    spoilE03();
    const RunResult r = saldet(ctx, {"E/1", "E03", "E01"}, 12, nullptr, asks.ask());
    ASSERT_EQ(asks.boxes.size(), 2u);
    EXPECT_EQ(asks.boxes[0].first, "The employee code \"E/1\" is not valid: only letters and digits are allowed.");
    EXPECT_EQ(asks.boxes[0].second, ui::style::Information);
    // Only the start is compared, as the reason the table gives follows it.
    EXPECT_EQ(asks.boxes[1].first.rfind("The salary of the Employee Code E03 cannot be read and is left out: ", 0), 0u)
        << asks.boxes[1].first;
    EXPECT_EQ(r.printed, 1);
    const std::string text = readFile(zarelFile("LED.txt"));
    EXPECT_EQ(count(text, "SALARY SLIP OF"), 1);
    EXPECT_NE(text.find("SALARY SLIP OF SRI "), std::string::npos);
}

// Cancelling or a wrong orientation ends the run before any employee is read, which shows in the
// absence of E02's message. Only the third printer, left at its default, gets pages.
TEST_F(SlipRun, ThePrinterGetsAPageASlipOnlyWhenSetToPortrait) {
    {
        report::RecordingPrinter printer;
        printer.cancel = true;
        saldet(ctx, {"E02", "E01", "E03"}, 12, &printer, asks.ask());
        EXPECT_TRUE(printer.chosen);
        EXPECT_FALSE(printer.begun);
        EXPECT_TRUE(asks.boxes.empty());   // no employee was read
    }
    {
        report::RecordingPrinter printer;
        printer.setTo = report::Orientation::Landscape;
        saldet(ctx, {"E02", "E01", "E03"}, 12, &printer, asks.ask());
        EXPECT_FALSE(printer.begun);
        EXPECT_EQ(asks.boxes, (std::vector<std::pair<std::string, int>>{
                                  {"Set orientation as PORTRAIT", ui::style::Information}}));
    }
    // The three runs share one record of boxes, so the orientation message must go before the next
    // count.
    asks.boxes.clear();
    report::RecordingPrinter printer;
    const RunResult r = saldet(ctx, {"E02", "E01", "E03"}, 12, &printer, asks.ask());
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(asks.boxes.size(), 1u);   // E02 without salary
    ASSERT_EQ(printer.pages.size(), 2u);
    EXPECT_TRUE(printer.ended);
    EXPECT_TRUE(printer.font.bold());
    EXPECT_EQ(printer.font.pointSizeF(), 10);
    // The page is a list of lines, so this matches a whole line and not a part of one.
    EXPECT_TRUE(printer.pages[0].contains(QStringLiteral("        SALARY SLIP OF SRI ") +
                                          ui::fromCp1252(test::kRamesh) + QStringLiteral(".")));
    // E03 has no first name, and its title has no extra blank where one would stand.
    EXPECT_EQ(printer.pages[1][7], ui::fromCp1252("        SALARY SLIP OF ZO\xCB PEREIRA."));
    EXPECT_EQ(printer.pages[1].back(), QStringLiteral("        Authorized Signatory "));
    // With a printer no report file is written.
    EXPECT_FALSE(std::filesystem::exists(zarelFile("report.rpt")));
}

}  // namespace
