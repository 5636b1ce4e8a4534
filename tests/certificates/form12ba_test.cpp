// Form 12BA as text and as a workbook, from the stored rows of a small company: the
// whole statement of one person with two codes under a real PAN, the codes of
// PANNOTAVBL alone, the workbook read back from its sheet XML, and the bad roads (a
// printer left in landscape, a workbook that cannot be saved).
#include "certificates/form12ba.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "certificates/cert_fixture.h"
#include "fixtures/asks.h"
#include "fixtures/qtapp.h"
#include "fixtures/xlsxread.h"
#include "platform/report/textprint.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::certificates;

namespace {

// GoogleTest takes ownership of the environment and deletes it itself, so nothing here may delete
// it. Registering it while the globals are initialised puts it in place before the tests are run.
// The pointer itself is not used again.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

using test::linesOf;

// E01's statement, line by line: the person's tax is that of E01 and E02.
const std::vector<std::string> kE01 = {
        "                                  FORM NO.12BA                                  ",
        "                              {See Rule 26A(2)(b)}                              ",
        "      Statement showing particulars of perquisites, other fringe benefits       ",
        "         or amenities and profits in lieu of salary with value thereof          ",
        "",
        "     (1) Name and address of employer               : M\xDC""LLER & S\xD6""HNE ENGINEERING WORKS PRIVATE LIMITED O",
        "                                                      12, Residency Road,Near Richmond Ci",
        "                                                      rcle,BENGALURU                ",
        "     (2) TAN                                        : BLRM12345F",
        "     (3) TDS Assessment Range of the employer       : TDS WARD 1(2)",
        "     (4) Name,designation and PAN of employee       : SRI RAM\xC9""SH KUMAR VENKATARAMANA SUBRAHMAN",
        "                                                      SENIOR MANAGER (FINANCE ,AAAPK1234C",
        "     (5) Is the employee a director or a person",
        "         with substantial interest in company       : No",
        "     (6) Income under the head `Salaries`           : Rs.9998765432",
        "     (7) Financial Year                             : 2025-26",
        "     (8) Valuation of Perquisites",
        "     -------------------------------------------------------------------------------",
        "     |S.No|        Nature of Perquisite         | Value of |Amount, if | Amount of |",
        "     |    |           (see rule 3)              |perquisite|   any     | perquisite|",
        "     |    |                                     |  as per  | recovered | chargeable|",
        "     |    |                                     |  rules   | from the  | to tax    |",
        "     |    |                                     |          | employee  | col(3-4)  |",
        "     |  1 |                 2                   |    3     |    4      |     5     |",
        "     |----|-------------------------------------|----------|-----------|-----------|",
        "     |  1.| Accommodation                       |     24000|      4000 |     20000 |",
        "     |  2.| Cars/Other automotive               |      1800|       600 |      1200 |",
        "     |  3.| Sweeper,gardener,watchman or        |         0|         0 |         0 |",
        "     |    | personal attendant                  |          |           |           |",
        "     |  4.| Gas, electricity, water             |         0|         0 |         0 |",
        "     |  5.| Interest free or concessional loans |      1000|       300 |       700 |",
        "     |  6.| Holiday expenses                    |         0|         0 |         0 |",
        "     |  7.| Free or concessional travel         |         0|         0 |         0 |",
        "     |  8.| Free meals                          |         0|         0 |         0 |",
        "     |  9.| Free Education                      |         0|         0 |         0 |",
        "     | 10.| Gifts, vouchers etc.                |         0|         0 |         0 |",
        "     | 11.| Credit card expenses                |         0|         0 |         0 |",
        "     | 12.| Club expenses                       |         0|         0 |         0 |",
        "     | 13.| Use of movable assets by employees  |         0|         0 |         0 |",
        "     | 14.| Transfer of assets to employees     |         0|         0 |         0 |",
        "     | 15.| Value of any otherbenefits/amenities|       650|       150 |       500 |",
        "     |    |  /services/privilege                |          |           |           |",
        "     | 16.| Stock options(non-qualified options)|     55000|         0 |     55000 |",
        "     | 17.| Other benefits or amenities         |          |           |           |",
        "     | 18.| Total value of perquisites          |     82450|      5050 |     77400 |",
        "     | 19.| Total value of profits in lieu of   |          |           |           |",
        "     |    | salary as per 17(3)                 |     25000|         0 |     25000 |",
        "     -------------------------------------------------------------------------------",
        "     (9) Details of Tax :-",
        "      (a) Tax deducted from salary of the employee under section 192(1)       :       7500",
        "      (b) Tax paid by employer on behalf of the employee under section 192(1A): ",
        "      (c) Total Tax Paid                                                      :       7500",
        "      (d) Date of payment into Government treasury                            : ",
        "     DECLARATION BY EMPLOYER",
        "     I ANAND RAO                                                                  ",
        "     S/o K. S. RAO        working as  DIRECTOR             do hereby declare on behalf of ",
        "     M\xDC""LLER & S\xD6""HNE ENGINEERING WORKS PRIVATE LIMITED O",
        "     that the information given above is based on the books of account, documents and other ",
        "     relevant records or information available with us  and  the details  of  value of each ",
        "     such perquisite are in accordance with section 17 and rules framed thereunder and that",
        "     such information is true and correct.",
        "     Place : BENGALURU                                    ................................",
        "     Date  : 15/06/2026               Signature of Person responsible for deduction of tax",
        "                                      Full Name    : ANAND RAO.....................",
        "                                      Designation  : DIRECTOR......................",
};

using Shown = test::RecordedAsks;

// Shared ground of the tests that start from stored rows. GoogleTest builds a new object of this
// class for each of them, so SetUp runs anew each time.
class Form12BA : public test::CertificateFixture {
protected:
    // The override replaces the base's SetUp, so the base has to be called explicitly, and before
    // staff(), which builds on what it prepares.
    void SetUp() override {
        CertificateFixture::SetUp();
        staff();
    }
    // Builds the one-page text of a single code step by step, without f12ba. The tests compare it
    // with fixed lines, and the screen test uses it as the yardstick for the file that f12ba
    // writes.
    std::string statementOf(const std::string& code) {
        const Employer e = readEmployer(ctx);
        const YearRows rows = YearRows::read(ctx);
        Statement12BA s;
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After
        // a failure the function therefore goes on with whatever s holds.
        EXPECT_TRUE(rows.fill(code, s)) << code;
        // This call is not given the code: it has only ctx and s to work from, so fill must have
        // run on s before it.
        readEmployeeRows(ctx, s);
        return f12baText(ctx, e, s);
    }
};

// Compares the whole page, so a shifted column shows as well as a wrong amount. The totals can be
// checked by hand: 24000 + 1800 + 1000 + 650 + 55000 = 82450, less the 5050 recovered gives 77400.
TEST_F(Form12BA, TheTextOfAPersonWithTwoCodesUnderARealPan) {
    const std::string text = statementOf("E01");
    // Guards the substr below: with fewer than three characters the unsigned difference would wrap
    // round and substr would throw.
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "\r\n\f");   // the page eject after the last line
    // Only the form feed is cut off; the last \r\n stays, so the last line ends like the others.
    const std::vector<std::string> lines = linesOf(text.substr(0, text.size() - 1));
    // Fatal, because the loop indexes lines by the length of kE01. The line number in its message
    // counts from 1.
    ASSERT_EQ(lines.size(), kE01.size());
    for (size_t i = 0; i < kE01.size(); ++i) EXPECT_EQ(lines[i], kE01[i]) << "line " << i + 1;
    // the designation is followed by the comma in column 79
    EXPECT_EQ(lines[11][78], ',');
}

// E03 and E04 are both SITA DEVI with PANNOTAVBL, yet show 1200 and 800, not a joint 2000. E02
// shows the same 7500 as E01, with whom it shares PAN AAAPK1234C, while E05 has that PAN under
// another name and shows its own 10000.
TEST_F(Form12BA, PannotavblMakesEveryCodeAPersonAloneAndAnotherNameIsAnotherPerson) {
    struct Case {
        const char* code;
        std::string taxLine;         // (a); (c) shows the same amount
        // The name is cut at 40 characters but not padded: E02's line ends in a blank because that
        // blank is its 40th character, while SITA DEVI ends at once.
        const char* nameLine;
        // The designation is padded or cut to 24 characters after an indent of 54, which puts the
        // comma at index 54 + 24 = 78. E05 has no designation, so 24 blanks stand there.
        const char* designationLine;
        const char* directorLine;
    };
    const Case cases[] = {
        {"E03", "      (a) Tax deducted from salary of the employee under section 192(1)       :       1200",
         "     (4) Name,designation and PAN of employee       : SITA DEVI",
         "                                                      CLERK                   ,PANNOTAVBL",
         "         with substantial interest in company       : Yes"},
        {"E04", "      (a) Tax deducted from salary of the employee under section 192(1)       :        800",
         "     (4) Name,designation and PAN of employee       : SITA DEVI",
         "                                                      CLERK                   ,PANNOTAVBL",
         "         with substantial interest in company       : No"},
        {"E02", "      (a) Tax deducted from salary of the employee under section 192(1)       :       7500",
         "     (4) Name,designation and PAN of employee       : RAM\xC9SH KUMAR VENKATARAMANA SUBRAHMANYAM ",
         "                                                      MANAGER                 ,AAAPK1234C",
         "         with substantial interest in company       : No"},
        {"E05", "      (a) Tax deducted from salary of the employee under section 192(1)       :      10000",
         "     (4) Name,designation and PAN of employee       : RAMESH K",
         "                                                      " "                        ,AAAPK1234C",
         "         with substantial interest in company       : No"},
    };
    for (const Case& c : cases) {
        // Puts the code into each failure message of this round, including one raised inside
        // statementOf.
        SCOPED_TRACE(c.code);
        const std::vector<std::string> lines = linesOf(statementOf(c.code));
        // The checks below read up to index 51. As a fatal assertion it leaves the whole test, so
        // the codes after a short statement are not tried.
        ASSERT_GE(lines.size(), 53u);
        EXPECT_EQ(lines[10], c.nameLine);
        EXPECT_EQ(lines[11], c.designationLine);
        EXPECT_EQ(lines[11][78], ',');
        EXPECT_EQ(lines[13], c.directorLine);
        EXPECT_EQ(lines[49], c.taxLine);
        // (c) repeats (a)
        EXPECT_EQ(lines[51], "      (c) Total Tax Paid" + std::string(54, ' ') + c.taxLine.substr(78));
    }
    // without perquisite rows every amount is 0
    const std::vector<std::string> e03 = linesOf(statementOf("E03"));
    // The amount is right-aligned in ten places: 250000 gets four blanks in front, while E01's
    // 9998765432 fills the field.
    EXPECT_EQ(e03[14], "     (6) Income under the head `Salaries`           : Rs.    250000");
    EXPECT_EQ(e03[44], "     | 18.| Total value of perquisites          |         0|         0 |         0 |");
}

// The screen road writes report.rpt and opens its copy LED.txt in the viewer, so both files must
// hold the same bytes.
TEST_F(Form12BA, OnTheScreenTheStatementsFollowEachOtherInTheCopyShownInTheViewer) {
    Shown shown;
    // The null printer selects the screen. The codes are deliberately out of order, to show that
    // the statements keep the order of the request.
    const RunResult r = f12ba(ctx, {"E03", "E01"}, nullptr, shown.ask());
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.statements, 2);
    EXPECT_TRUE(shown.boxes.empty());
    const std::string copy = readFile(root + "LED.txt");
    EXPECT_EQ(copy, readFile(root + "report.rpt"));
    // Nothing stands between the statements: each text already ends in its own form feed.
    EXPECT_EQ(copy, statementOf("E03") + statementOf("E01"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::ShowTextFile);
    EXPECT_EQ(launcher.calls[0].path, root + "LED.txt");
}

// Two runs share one Shown and one launcher, so the checks at the end cover both: the good run
// must have shown no message either, and neither may open anything.
TEST_F(Form12BA, OnThePrinterEachStatementIsAPageInBoldCourierOrNothingWhenItIsLandscape) {
    report::RecordingPrinter printer;
    // A statement has 65 lines, so it fits on one page of this length.
    printer.lines = 70;   // Courier New 10 on A4
    Shown shown;
    RunResult r = f12ba(ctx, {"E03", "E01"}, &printer, shown.ask());
    EXPECT_TRUE(r.ran);
    ASSERT_EQ(printer.pages.size(), 2u);
    // 65 is the line count of kE01: the form feed adds neither a line nor a page.
    EXPECT_EQ(printer.pages[0].size(), 65);
    EXPECT_EQ(printer.pages[1][10].toStdString(),
              "     (4) Name,designation and PAN of employee       : SRI RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMAN");
    EXPECT_EQ(printer.font.pointSizeF(), 10);
    EXPECT_TRUE(printer.font.bold());
    // Printing does not pass through the file that the screen road leaves behind.
    EXPECT_FALSE(fs::exists(root + "report.rpt"));

    // The orientation is checked before the print job starts: begun stays false, so not even an
    // empty job reaches the printer.
    report::RecordingPrinter landscape;
    landscape.setTo = report::Orientation::Landscape;
    r = f12ba(ctx, {"E03", "E01"}, &landscape, shown.ask());
    EXPECT_FALSE(r.ran);
    EXPECT_FALSE(landscape.begun);
    EXPECT_TRUE(landscape.pages.empty());
    // Comparing the whole list also proves that the message comes once and not once for each code.
    EXPECT_EQ(shown.boxes, (std::vector<std::pair<std::string, int>>{{"Set orientation as PORTRAIT", 64}}));
    EXPECT_TRUE(launcher.calls.empty());
}

using test::XlsxEdges;

// Saves a real workbook and reads it back, so the checks see what is in the file and not what the
// code meant to write. E01 has tax paid by the employer and E03 has none, which makes their blocks
// differ by one row.
TEST_F(Form12BA, TheWorkbookHoldsABlockAPageWithAndWithoutEmployerPaidTax) {
    Shown shown;
    const RunResult r = ef12ba(ctx, {"E01", "E03"}, shown.ask());
    ASSERT_TRUE(r.ran);
    EXPECT_TRUE(shown.boxes.empty());
    const std::string path = zarel() + "LED.XLSX";
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::OpenDocument);
    EXPECT_EQ(launcher.calls[0].path, path);

    const test::Xlsx book = test::readXlsx(path);
    // Fatal, as the rest of the test reads this one sheet.
    ASSERT_EQ(book.sheets.size(), 1u);
    const test::XlsxSheet& s = book.sheet("FORM 12BA");
    EXPECT_EQ(s.paperSize, 9);
    EXPECT_EQ(s.orientation, "portrait");
    EXPECT_DOUBLE_EQ(s.top, 18);
    EXPECT_DOUBLE_EQ(s.bottom, 7.2);
    EXPECT_DOUBLE_EQ(s.left, 54);
    EXPECT_DOUBLE_EQ(s.right, 18);
    EXPECT_FALSE(s.printGridlines);
    // The tolerance lets a stored width differ from the nominal 5, 41 and 13 by less than one
    // character.
    EXPECT_NEAR(s.widths.at(1), 5, 0.8);
    EXPECT_NEAR(s.widths.at(2), 41, 0.8);
    EXPECT_NEAR(s.widths.at(5), 13, 0.8);

    // E01: four address rows and the row of the tax paid by the employer
    const std::map<std::string, std::string> e01 = {
        {"A1", "FORM NO.12BA"},
        {"A2", "[See Rule 26A(2)(b)]"},
        {"A4", "1."},
        {"B4", "Name and address of employer"},
        {"C4", "M\u00DCLLER & S\u00D6HNE ENGINEERING WORKS PRIVATE LIMITED OF BENGALURU KARNATAKA IND"},
        {"C5", "12, Residency Road"},
        {"C6", "Near Richmond Circle"},
        {"C7", "Ashok Nagar"},
        {"C8", "BENGALURU"},
        {"A9", "2."},
        {"C9", "BLRM12345F"},
        {"C10", "TDS WARD 1(2)"},
        {"C11", "RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR"},
        {"C12", "SENIOR MANAGER (FINANCE AND ACCOUNTS)"},
        {"C13", "AAAPK1234C"},
        {"B15", "with substantial interest in company"},
        {"C15", "No"},
        {"B16", "Income under the head \"Salaries\"(other than perquisites)"},
        {"C16", "Rs.9998765432"},
        {"C17", "2025-26"},
        {"A19", "S.No"},
        {"E19", "Amount of perquisite chargeable to tax col(3-4) (Rs.)"},
        {"A20", "1"},
        {"E20", "5"},
        {"A21", "1."},
        {"B21", "Accommodation"},
        {"C21", "24000"},
        {"D21", "4000"},
        {"E21", "20000"},
        {"B35", "Value of any other benefits/amenities/services/privilege"},
        {"C35", "650"},
        {"A36", "16."},
        {"E36", "55000"},
        {"A37", "17."},
        {"B38", "Tax on Perquisite"},
        {"C38", "1500"},
        {"E38", "1500"},
        {"A39", "18."},
        {"C39", "83950"},
        {"D39", "5050"},
        {"E39", "78900"},
        {"C40", "25000"},
        {"D40", "0"},
        {"E40", "25000"},
        {"B41", "Details of Tax :-"},
        {"E42", "2000"},
        {"E43", "1500"},
        {"E44", "3500"},
        {"B45", "(d) Date of payment into Government treasury"},
        {"A46", "DECLARATION BY EMPLOYER"},
        {"A51", "Place "},
        {"B51", "BENGALURU"},
        {"A52", "Date "},
        {"B52", "46188"},
        {"C52", "Signature of Person responsible for deduction of tax"},
        {"A53", "Desi"},
        {"B53", "DIRECTOR"},
        {"C53", "Full Name : ANAND RAO"},
        // E03 from two rows below E01's last row, without the row of employer-paid tax
        {"A55", "FORM NO.12BA"},
        {"C69", "Yes"},
        {"C70", "Rs.    250000"},
        {"A91", "17."},
        {"A92", "18."},
        {"C92", "0"},
        {"E95", "1200"},
        {"E96", "0"},
        {"E97", "1200"},
        {"A106", "Desi"},
    };
    // The map holds cells of both blocks. E03 starts on row 55, so its cells lie 54 rows below
    // E01's as far as 17. (A37 and A91), and 53 rows below after it, because row 38, Tax on
    // Perquisite, has no counterpart (A39 and A92). That row also raises E01's total from the
    // 82450 of the text to 83950. The tax here is 2000 + 1500 = 3500, not the 7500 of the text
    // statement.
    for (const auto& [ref, text] : e01) EXPECT_EQ(s.text(ref), text) << ref;
    // The income carries its Rs. prefix and so must be text, while the perquisite amounts stay
    // numbers that can be summed.
    EXPECT_EQ(s.type("C16"), "text");
    EXPECT_EQ(s.type("C21"), "number");
    // Nothing is recovered against this tax, and the cell is left blank instead of holding a 0.
    EXPECT_EQ(s.type("D38"), "blank");
    EXPECT_EQ(s.text("A47").substr(0, 70),
              "I, ANAND RAO..son/daughter of K. S. RAO..working as DIRECTOR..do hereb");
    const std::string declaration = s.text("A47");
    // The employer's name is cut at 60 characters here, after BENGALUR, while C4 shows all 75 and
    // the text statement stops at 50. The cut counts characters and not bytes, or the two umlauts
    // would shorten it.
    EXPECT_NE(declaration.find("..do hereby declare on behalf M\u00DCLLER & S\u00D6HNE ENGINEERING WORKS PRIVATE "
                               "LIMITED OF BENGALUR.....of that the information"),
              std::string::npos)
        << declaration;
    EXPECT_NE(declaration.find("rules framed there under and that such information is true and correct."),
              std::string::npos);
    // E03 has its Desi row on 106 and its block is closed two rows further down, just as E01's
    // goes from 53 to 55.
    EXPECT_EQ(s.lastRow(), 108);
    // Each block brings its own break, the last one too, so there are as many breaks as
    // statements.
    EXPECT_EQ(s.breaks, (std::vector<int>{55, 108}));
    const std::vector<std::string> merges = {"A1:E1", "A2:E2", "A3:E3", "C4:E4", "C5:E5", "C8:E8", "C13:E13",
                                             "C14:E14", "C16:E16", "C18:E18", "B41:D41", "B45:D45", "A46:E46",
                                             "A47:E50", "C51:E51", "C53:E53", "A55:E55", "A100:E103"};
    // Looks for these ranges only; the sheet may hold others. A47:E50 comes back as A100:E103 in
    // the second block, 53 rows further down.
    for (const std::string& m : merges)
        EXPECT_NE(std::find(s.merges.begin(), s.merges.end(), m), s.merges.end()) << m;
    // Row 38 has separate amounts in C and E, and a merged range would show only the first of
    // them.
    EXPECT_EQ(std::find(s.merges.begin(), s.merges.end(), "C38:E38"), s.merges.end());

    // formats
    EXPECT_EQ(s.format("A1").fill, "FFC0C0C0");
    EXPECT_EQ(s.format("A1").size, 9);
    EXPECT_EQ(s.format("A1").halign, "center");
    // The first flag is the left edge and the last the right one. The frame round the merged A1:E1
    // is shared out among its outer cells: A1 has the left edge and E1 the right.
    EXPECT_EQ(s.format("A1").edges, (XlsxEdges{true, true, false, false}));
    EXPECT_EQ(s.format("E1").edges, (XlsxEdges{false, true, false, true}));
    EXPECT_EQ(s.format("C3").edges, (XlsxEdges{false, false, true, false}));
    EXPECT_EQ(s.format("A3").size, 8);
    EXPECT_TRUE(s.format("C4").wrap);
    EXPECT_EQ(s.format("C16").halign, "left");
    EXPECT_EQ(s.format("B19").fill, "FFC0C0C0");
    EXPECT_EQ(s.format("B19").valign, "top");
    EXPECT_TRUE(s.format("B19").wrap);
    EXPECT_TRUE(s.format("B19").edges.bottom);
    EXPECT_EQ(s.format("A20").halign, "center");
    // the frame: the left edge of A and the right edges of A to E, Arial 8
    EXPECT_EQ(s.format("A30").edges, (XlsxEdges{true, false, false, true}));
    EXPECT_EQ(s.format("C30").edges, (XlsxEdges{false, false, false, true}));
    EXPECT_EQ(s.format("B30").font, "Arial");
    EXPECT_EQ(s.format("B30").size, 8);
    EXPECT_EQ(s.format("D30").numberFormat, "");
    EXPECT_EQ(s.format("C38").edges, (XlsxEdges{false, false, true, true}));
    EXPECT_EQ(s.format("A47").halign, "justify");
    EXPECT_EQ(s.format("A47").valign, "top");
    EXPECT_TRUE(s.format("A47").wrap);
    EXPECT_TRUE(s.format("A50").edges.bottom);
    EXPECT_TRUE(s.format("B50").edges.bottom);
    // The line under the declaration covers A and B but stops before C, although the merged range
    // runs on to E.
    EXPECT_FALSE(s.format("C50").edges.bottom);
    // The cell holds the serial day number 46188, and this format shows it as 15/06/2026, the date
    // in the text statement.
    EXPECT_EQ(s.format("B52").numberFormat, "dd/mm/yyyy");
    EXPECT_EQ(s.format("B52").halign, "left");
    EXPECT_TRUE(s.format("E53").edges.bottom);
    // below the block the frame is taken back, the font stays
    EXPECT_EQ(s.format("A54").edges, (XlsxEdges{}));
    EXPECT_EQ(s.format("E54").edges, (XlsxEdges{}));
    EXPECT_EQ(s.format("A54").size, 8);
    EXPECT_EQ(s.format("A108").edges, (XlsxEdges{}));
    // Row 105 is still inside E03's block, so its frame must remain although row 108 below has
    // lost its own.
    EXPECT_EQ(s.format("A105").edges, (XlsxEdges{true, false, false, true}));
}

// A failed save must leave the target file as it was, report the path and not start the program
// that would open it.
TEST_F(Form12BA, AWorkbookThatCannotBeSavedLeavesTheEarlierOneAndOpensNothing) {
    const std::string path = zarel() + "LED.XLSX";
    // The temporary stream is destroyed at the end of this statement, so the content is on disk
    // and the file closed before ef12ba runs.
    std::ofstream(path, std::ios::binary) << "the earlier workbook";
    // Puts a directory where the writer wants its intermediate file. The subdirectory held keeps
    // it from being empty, so a plain remove cannot clear it out of the way.
    fs::create_directories(zarel() + "~LED.XLSX.saving/held");
    Shown shown;
    const RunResult r = ef12ba(ctx, {"E01"}, shown.ask());
    EXPECT_FALSE(r.ran);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_NE(shown.boxes[0].first.find(path), std::string::npos) << shown.boxes[0].first;
    // A failed save is shown with 16, while the landscape notice and the message about a missing
    // program use 64.
    EXPECT_EQ(shown.boxes[0].second, 16);
    EXPECT_EQ(readFile(path), "the earlier workbook");
    EXPECT_TRUE(launcher.calls.empty());
}

// The workbook is already saved when opening it fails, so the run still counts as done and the
// user is told where to find it.
TEST_F(Form12BA, WithoutAProgramToOpenItTheMessageGivesTheWorkbooksPath) {
    launcher.result = false;
    Shown shown;
    EXPECT_TRUE(ef12ba(ctx, {"E04"}, shown.ask()).ran);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_NE(shown.boxes[0].first.find(zarel() + "LED.XLSX"), std::string::npos);
    EXPECT_EQ(shown.boxes[0].second, 64);
}

}  // namespace

namespace {

// Past 1,023 page breaks the blocks go on on a second sheet, from its row 1.
TEST(Form12BABlocks, ElevenHundredStatementsTakeTwoSheets) {
    test::TempDir tmp;
    const std::string path = tmp.path() + "/AB123.XLSX";
    Context c;
    c.year = "2026-27";
    Employer e;
    e.cname = "ABC LTD";
    workbook::Writer w(path);
    workbook::BlockWriter blocks(w, "FORM 12BA", ef12baPageSetup(), ef12baWidths());
    for (int i = 1; i <= 1100; ++i) {
        // A new statement for each round, so nothing is carried over from the previous employee.
        Statement12BA s;
        s.name = "EMPLOYEE " + std::to_string(i);
        int next = 0;
        const workbook::Sheet block = ef12baBlock(c, e, s, next);
        // next is the block-relative row where the following block starts, two below Desi: 48 + 2
        // = 50, so a block takes 49 rows. E01's block above has four address rows and one tax row
        // more, which gives 55.
        EXPECT_EQ(next, 50);   // no address lines, no tax paid by the employer: "Desi" on row 48
        blocks.add(block, next);
    }
    blocks.finish();
    // Fatal, since without a saved file there is nothing to read back.
    ASSERT_TRUE(w.save().ok);
    const test::Xlsx book = test::readXlsx(path);
    ASSERT_EQ(book.sheets.size(), 2u);
    const test::XlsxSheet& first = book.sheets[0];
    const test::XlsxSheet& second = book.sheets[1];
    EXPECT_EQ(first.name, "FORM 12BA");
    EXPECT_EQ(second.name, "FORM 12BA (2)");
    // One break for each block, so the first sheet takes exactly 1023 statements.
    EXPECT_EQ(first.breaks.size(), 1023u);
    EXPECT_EQ(first.text("C7"), "EMPLOYEE 1");
    EXPECT_EQ(first.text("C50085"), "EMPLOYEE 1023");   // 1 + 1022 * 49 + 6
    EXPECT_EQ(second.text("A1"), "FORM NO.12BA");
    EXPECT_EQ(second.text("C7"), "EMPLOYEE 1024");
    // Employee 1100 is the 77th on this sheet: 76 * 49 + 7 = 3731.
    EXPECT_EQ(second.text("C3731"), "EMPLOYEE 1100");
    EXPECT_EQ(second.breaks.size(), 77u);
    // The second sheet must get the page setup as well, or its pages would print differently from
    // those of the first.
    EXPECT_EQ(second.paperSize, 9);
    EXPECT_DOUBLE_EQ(second.left, 54);
}

}  // namespace
