// The checklist workbooks read back: marks, the TOTAL row, the deleted columns, the
// frozen panes and the page set-up.
#include <gtest/gtest.h>

#include "checklist_fixture.h"
#include "fixtures/xlsxread.h"
#include "salaryreports/checklist_sheet.h"

namespace tav::test {
namespace {

// Runs the two workbook writers over employees put in by staff() and reads the saved file back, so
// the checks see what a spreadsheet program would. esaltax writes the marked workbook with a TOTAL
// row, efyrrep the plain one laid out for printing. Both leave out columns without amounts, so the
// cell letters in these tests hold for this staff alone: a new amount in an empty column shifts
// everything to its right. Messages to the user collect in told and opened files in launcher.
class ChecklistSheet : public ChecklistFixture {
protected:
    // E05 (no regime chosen, balance 0), E02 (old, tax still due), E01 (new, refund);
    // E03 has no salary but tax reported.
    void staff() {
        // The leading "=" tests that the name is not stored as a formula, and it also sorts this
        // employee before the letters. The birth date is the placeholder that counts as none.
        person("E05", "=SUM(A1) ZO\xCB", {{"t_salary", 100000}, {"dob", dbf::Date(1981, 1, 1)}});
        ownSalary("E05", 100000);
        // Tax of 20000 less 15000 deducted leaves a balance of 5000.
        person("E02", "ANAND RAO",
               {{"panno", "AAAPR1234K"}, {"dob", dbf::Date(1975, 3, 10)}, {"taxon", 1}, {"t_salary", 550000},
                {"st_ded", 50000}, {"tot_in_tax", 20000}, {"tot10", 20000}},
               15000);
        // H R A comes to 100000 - 40000 = 60000, which keeps that column and the landlord's PAN
        // beside it.
        ownSalary("E02", 600000, {{"a42", 100000}, {"a44", 40000}, {"allow_exm", 60000}, {"plandlord1", "AAAPL9999L"}});
        // No tot10 is given, so the 12000 deducted makes a balance of -12000.
        person("E01", "SITA DEVI", {{"taxon", 2}, {"t_salary", 250000}, {"lg4", 250000}, {"lga2", 75000}}, 12000);
        ownSalary("E01", 250000);
        person("E03", "PRAKASH", {{"t_salary", 0}, {"tds", 99999}});
    }
    std::string fill(const XlsxSheet& s, const std::string& ref) { return s.format(ref).fill; }
};

TEST_F(ChecklistSheet, WorkbookMarksTotalsAndDeletedColumns) {
    staff();
    const salaryreports::SheetRunResult r = salaryreports::esaltax(ctx, recording());
    ASSERT_TRUE(r.ran);
    EXPECT_TRUE(told.empty());
    // Four are stored; E03 is left out for its salary of 0, and its 99999 reaches neither the
    // totals nor a TDS Other column.
    EXPECT_EQ(r.employees, 3);
    EXPECT_EQ(r.output, zarel() + "LED.XLSX");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::OpenDocument);
    EXPECT_EQ(launcher.calls[0].path, r.output);

    const Xlsx book = readXlsx(r.output);
    const XlsxSheet& s = book.sheets.at(0);
    // the columns that carry amounts, in field order, after the deletion
    const std::vector<std::string> heads = {"Code",         "Name",         "PAN No.",     "D O B",       "Tax Method",
                                            "Gross Payment", "Gross Salary", "H R A",       "PAN(HRA)",    "Tot. Exem.",
                                            "Stand. ded.",  "Total Salary", "Gross Inc.",  "Net Income",  "Income Tax",
                                            "Net Liab.",    "TDS",          "Total TDS",   "Refund / Due"};
    for (size_t i = 0; i < heads.size(); ++i) {
        // One letter is enough for up to 26 columns; the 19 heads end at S, and T1 must be empty.
        const std::string ref = std::string(1, char('A' + i)) + "1";
        EXPECT_EQ(s.text(ref), heads[i]) << ref;
        EXPECT_TRUE(s.format(ref).bold) << ref;
    }
    EXPECT_FALSE(s.has("T1"));

    // E05, E02, E01 in the order of their names; a text that looks like a formula stays text
    EXPECT_EQ(s.text("A2"), "E05");
    EXPECT_EQ(s.type("B2"), "text");
    // The one-byte \xCB of the table arrives as the two UTF-8 bytes of the same letter.
    EXPECT_EQ(s.text("B2"), "=SUM(A1) ZO\xC3\x8B");
    EXPECT_NE(s.type("D2"), "number");   // the placeholder birth date is left out
    // A spreadsheet stores a date as a number, so it needs the number format checked next to be
    // shown as a date.
    EXPECT_EQ(s.type("D3"), "number");
    EXPECT_FALSE(s.format("D3").numberFormat.empty());
    EXPECT_EQ(s.text("A3"), "E02");
    EXPECT_EQ(s.text("A4"), "E01");
    EXPECT_EQ(s.text("E2"), "Old Method");   // no choice: the engine's old regime
    EXPECT_EQ(s.text("E3"), "Old Method");
    EXPECT_EQ(s.text("E4"), "New Method");
    // Fills are read as alpha, red, green, blue: yellow marks the old regime, cyan the new one.
    EXPECT_EQ(fill(s, "E2"), "FFFFFF00");
    EXPECT_EQ(fill(s, "E3"), "FFFFFF00");
    EXPECT_EQ(fill(s, "E4"), "FF00FFFF");
    // the balance: 0 green, due red, refund cyan, all bold
    EXPECT_EQ(s.text("S2"), "0");
    EXPECT_EQ(fill(s, "S2"), "FF00FF00");
    EXPECT_EQ(s.text("S3"), "5000");
    EXPECT_EQ(fill(s, "S3"), "FFFF0000");
    EXPECT_EQ(s.text("S4"), "-12000");
    EXPECT_EQ(fill(s, "S4"), "FF00FFFF");
    for (const char* ref : {"S2", "S3", "S4"}) EXPECT_TRUE(s.format(ref).bold) << ref;
    EXPECT_EQ(s.text("H3"), "60000");
    EXPECT_EQ(s.text("I3"), "AAAPL9999L");
    EXPECT_EQ(s.text("K4"), "75000");     // the new regime's standard deduction
    // 250000 less the standard deduction of 75000.
    EXPECT_EQ(s.text("L4"), "175000");

    // TOTAL two rows below the last employee, nothing in A to D nor under the PAN
    for (const char* ref : {"A5", "E5", "F5", "A6", "B6", "C6", "D6", "I6"}) EXPECT_FALSE(s.has(ref)) << ref;
    EXPECT_EQ(s.text("E6"), "TOTAL");
    EXPECT_TRUE(s.format("E6").bold);
    // Sums over the three employees: Stand. ded. is 50000 + 75000 = 125000, Total Salary 100000 +
    // 550000 + 175000 = 825000, and the balance 0 + 5000 - 12000 = -7000.
    const std::map<std::string, std::string> totals = {
        {"F6", "950000"}, {"G6", "950000"}, {"H6", "60000"}, {"J6", "60000"}, {"K6", "125000"},
        {"L6", "825000"}, {"M6", "900000"}, {"N6", "900000"}, {"O6", "20000"}, {"P6", "20000"},
        {"Q6", "27000"},  {"R6", "27000"},  {"S6", "-7000"}};
    for (const auto& [ref, value] : totals) {
        EXPECT_EQ(s.text(ref), value) << ref;
        EXPECT_TRUE(s.format(ref).bold) << ref;
    }
    EXPECT_EQ(s.lastRow(), 6);
    // The first cell that scrolls, so row 1 and the columns up to Tax Method stay in view.
    EXPECT_EQ(s.freeze, "F2");
    // 8.43 is Excel's standard column width, so a greater one was set by the writer.
    EXPECT_GT(s.widths.at(2), 8.43);   // fitted to the names
}

TEST_F(ChecklistSheet, AFailedSaveIsToldAndOpensNothing) {
    staff();
    // A folder under the file's name makes the save fail without depending on access rights.
    std::filesystem::create_directories(zarel() + "LED.XLSX");
    const salaryreports::SheetRunResult r = salaryreports::esaltax(ctx, recording());
    EXPECT_FALSE(r.ran);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(zarel() + "LED.XLSX"), std::string::npos) << told[0];
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(ChecklistSheet, AnEmptyYearGivesTheHeadsOnly) {
    const salaryreports::SheetRunResult r = salaryreports::esaltax(ctx, recording());
    ASSERT_TRUE(r.ran);
    const Xlsx book = readXlsx(r.output);
    const XlsxSheet& s = book.sheets.at(0);
    // With nobody listed there is no TOTAL row either.
    EXPECT_EQ(s.lastRow(), 1);
    // Gross Payment, Stand. ded., Total Salary and Refund / Due stay
    EXPECT_EQ(s.text("F1"), "Gross Payment");
    EXPECT_EQ(s.text("G1"), "Stand. ded.");
    EXPECT_EQ(s.text("H1"), "Total Salary");
    EXPECT_EQ(s.text("I1"), "Refund / Due");
    EXPECT_FALSE(s.has("J1"));
}

TEST_F(ChecklistSheet, OlderWorkbookForLandscapePages) {
    staff();
    const salaryreports::SheetRunResult r = salaryreports::efyrrep(ctx, recording());
    ASSERT_TRUE(r.ran);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(r.output, zarel() + "SALTAX.xlsx");
    EXPECT_FALSE(std::filesystem::exists(zarel() + "SALTAX.xls"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].path, r.output);
    const Xlsx book = readXlsx(r.output);
    const XlsxSheet& s = book.sheets.at(0);
    // Two more date columns than the other workbook, and TDS Other stays because E03 is included
    // here.
    const std::vector<std::string> heads = {
        "Code",       "Name",       "PAN No.",      "D O B",    "D O J",  "D O L",      "Tax Method", "Gross Payment",
        "Gross Salary", "H R A",    "PAN(HRA)",     "Tot. Exem.", "Stand. ded.", "Total Salary", "Gross Inc.",
        "Net Income", "Income Tax", "Net Liab.",    "TDS",      "TDS Other", "Total TDS", "Refund / Due"};
    for (size_t i = 0; i < heads.size(); ++i) {
        const std::string ref = std::string(1, char('A' + i)) + "1";
        EXPECT_EQ(s.text(ref), heads[i]) << ref;
        EXPECT_TRUE(s.format(ref).bold) << ref;
    }
    EXPECT_FALSE(s.has("W1"));
    // every employee of the year, without marks or totals
    EXPECT_EQ(s.text("A4"), "E03");
    EXPECT_EQ(s.text("T4"), "99999");
    EXPECT_EQ(s.type("E2"), "number");   // joined 01/04/2025
    EXPECT_EQ(s.lastRow(), 5);
    // E01's balance of -12000, which the other workbook would fill with cyan.
    EXPECT_EQ(s.format("V5").fill, "");
    for (const char* ref : {"A1", "V5", "K3"}) {
        EXPECT_EQ(s.format(ref).font, "Arial") << ref;
        EXPECT_EQ(s.format(ref).size, 7) << ref;
        EXPECT_EQ(s.format(ref).edges, (XlsxEdges{true, true, true, true})) << ref;
    }
    EXPECT_FALSE(s.format("A2").bold);
    EXPECT_EQ(s.freeze, "D2");
    EXPECT_EQ(s.orientation, "landscape");
    EXPECT_DOUBLE_EQ(s.top, 10);
    EXPECT_DOUBLE_EQ(s.left, 10);
    EXPECT_DOUBLE_EQ(s.right, 1.5);
    // The columns and the row that are repeated on every printed page.
    EXPECT_NE(s.printTitles.find("$A:$B"), std::string::npos) << s.printTitles;
    EXPECT_NE(s.printTitles.find("$1:$1"), std::string::npos) << s.printTitles;
}

TEST_F(ChecklistSheet, OlderWorkbookGrossSalaryOfZeroKeepsItsFieldName) {
    // On its own this employee brings the sum of Gross Salary to 0.
    person("E03", "PRAKASH", {{"t_salary", 0}, {"tds", 99999}});
    const salaryreports::SheetRunResult r = salaryreports::efyrrep(ctx, recording());
    ASSERT_TRUE(r.ran);
    const Xlsx book = readXlsx(r.output);
    const XlsxSheet& s = book.sheets.at(0);
    EXPECT_EQ(s.text("H1"), "Gross Payment");
    // The column is kept at a sum of 0 but never receives its caption, so the head is the bare
    // field name.
    EXPECT_EQ(s.text("I1"), "v338");
    EXPECT_EQ(s.text("J1"), "TDS Other");
}

}  // namespace
}  // namespace tav::test
