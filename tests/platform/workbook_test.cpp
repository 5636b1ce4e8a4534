// The workbook layer, read back from the saved file's sheet XML: values, formats of
// every cell of a merged range, edges, fill, dates, page setup and breaks; blocks one
// below the other with continuation sheets; a save that fails spoils nothing.
#include "platform/workbook/workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fixtures/fixtures.h"
#include "platform/archive/archive.h"
#include "fixtures/xlsxread.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::workbook;
using test::XlsxEdges;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Only the margins are set; paper and orientation keep their defaults, which the tests read back
// as 9 and portrait.
const PageSetup kSetup = [] {
    PageSetup p;
    p.top = 18;
    p.bottom = 7.2;
    p.left = 54;
    p.right = 18;
    return p;
}();

TEST(Workbook, CellsFormatsMergesAndPageSetupComeBackFromTheFile) {
    test::TempDir tmp;
    const std::string path = tmp.path() + "/AB123.XLSX";
    Sheet s;
    s.setText(1, 1, "FORM NO.12BA");
    s.merge({1, 1, 1, 5});
    s.setFont({1, 1, 1, 5}, "Arial", 9);
    s.setAlign({1, 1, 1, 5}, HAlign::Centre);
    s.setFill({1, 1, 1, 5}, kGrey);
    s.setTopEdge({1, 1, 1, 5}, true);
    s.setLeftEdge({1, 1, 1, 5}, true);
    s.setRightEdge({1, 1, 1, 5}, true);
    // The sheet takes single-byte text, and the file is read back as UTF-8, so byte C9 must return
    // as the two-byte form of the same letter.
    s.setText(2, 2, "JOS\xC9 M\xDCLLER");        // Windows-1252 text
    s.setText(2, 3, "=A1");                       // text, never a formula
    s.setNumber(2, 4, 4142);
    s.setDate(2, 5, dbf::Date(2026, 7, 5));
    s.setBold({2, 2, 2, 2}, true);
    // a merge over four rows: every cell keeps its own final format
    s.setText(3, 1, "I, RAMESH..son/daughter of");
    s.merge({3, 1, 6, 5});
    s.setAlign({3, 1, 6, 5}, HAlign::Justify);
    s.setVAlign({3, 1, 6, 5}, VAlign::Top);
    s.setWrap({3, 1, 6, 5}, true);
    // The edge covers only A6 and B6 of a merge that reaches E6, to show that formats belong to
    // single cells and not to the merge.
    s.setBottomEdge({6, 1, 6, 2}, true);
    s.pageBreakAbove(8);
    s.setText(8, 1, "next");

    Writer w(path);
    w.addSheet("FORM 12BA", kSetup, {5, 41, 13, 13, 13});
    w.write(s);
    const SaveResult r = w.save();
    ASSERT_TRUE(r.ok) << r.message;

    const test::Xlsx book = test::readXlsx(path);
    ASSERT_EQ(book.sheets.size(), 1u);
    const test::XlsxSheet& x = book.sheet("FORM 12BA");
    EXPECT_EQ(x.merges, (std::vector<std::string>{"A1:E1", "A3:E6"}));
    // A break is numbered by the row below it, the same number that pageBreakAbove was given.
    EXPECT_EQ(x.breaks, std::vector<int>{8});
    EXPECT_DOUBLE_EQ(x.top, 18);
    EXPECT_DOUBLE_EQ(x.bottom, 7.2);
    EXPECT_DOUBLE_EQ(x.left, 54);
    EXPECT_DOUBLE_EQ(x.right, 18);
    EXPECT_EQ(x.paperSize, 9);
    EXPECT_EQ(x.orientation, "portrait");
    EXPECT_FALSE(x.printGridlines);
    EXPECT_EQ(x.widths.size(), 5u);
    // The file holds a width with cell padding added, as where 30 comes back as 30.7109375 in a
    // later test, so the comparison needs a tolerance.
    EXPECT_NEAR(x.widths.at(2), 41, 1);

    EXPECT_EQ(x.text("A1"), "FORM NO.12BA");
    const test::XlsxFormat& a1 = x.format("A1");
    EXPECT_EQ(a1.font, "Arial");
    EXPECT_EQ(a1.size, 9);
    EXPECT_EQ(a1.halign, "center");
    EXPECT_EQ(a1.fill, "FFC0C0C0");
    // The order is left, top, bottom, right. Setting an edge on a range marks only its outer side:
    // A1 has left and top, C1 only top, E1 top and right.
    EXPECT_EQ(a1.edges, (XlsxEdges{true, true, false, false}));
    EXPECT_EQ(x.format("C1").edges, (XlsxEdges{false, true, false, false}));
    EXPECT_EQ(x.format("E1").edges, (XlsxEdges{false, true, false, true}));
    EXPECT_EQ(x.format("E1").fill, "FFC0C0C0");

    EXPECT_EQ(x.text("B2"), "JOS\u00C9 M\u00DCLLER");
    EXPECT_TRUE(x.format("B2").bold);
    EXPECT_EQ(x.type("C2"), "text");
    EXPECT_EQ(x.text("C2"), "=A1");
    EXPECT_EQ(x.type("D2"), "number");
    EXPECT_EQ(x.text("D2"), "4142");
    EXPECT_EQ(x.format("D2").numberFormat, "");
    EXPECT_EQ(x.type("E2"), "number");
    // Dates are stored as serial day numbers: 1 January 2026 is 46023, and 5 July comes 185 days
    // later.
    EXPECT_EQ(x.text("E2"), "46208");   // 5 July 2026
    EXPECT_EQ(x.format("E2").numberFormat, "dd/mm/yyyy");

    // all twenty cells of the four-row merge are in the file, each with its format
    for (const char* ref : {"A3", "E3", "A4", "C5", "E6"}) {
        // A merged cell without text of its own must still be written, or its share of the format
        // would be lost.
        ASSERT_TRUE(x.has(ref)) << ref;
        EXPECT_EQ(x.format(ref).halign, "justify") << ref;
        EXPECT_EQ(x.format(ref).valign, "top") << ref;
        EXPECT_TRUE(x.format(ref).wrap) << ref;
    }
    EXPECT_EQ(x.text("A3"), "I, RAMESH..son/daughter of");
    EXPECT_TRUE(x.format("A6").edges.bottom);
    EXPECT_TRUE(x.format("B6").edges.bottom);
    EXPECT_FALSE(x.format("C6").edges.bottom);
    EXPECT_FALSE(x.format("A5").edges.bottom);
    EXPECT_EQ(x.text("A8"), "next");
}

TEST(Workbook, RowsAreWrittenInOrderOnly) {
    test::TempDir tmp;
    Writer w(tmp.path() + "/x.xlsx");
    w.addSheet("S", {}, {});
    Sheet a;
    a.setText(5, 1, "five");
    w.write(a);
    Sheet b;
    b.setText(3, 1, "three");
    // Row 5 is already written, so row 3 would go backwards. The refusal must leave the writer
    // usable, as the next call shows.
    EXPECT_THROW(w.write(b), std::logic_error);
    // The second argument is the row on which the sheet's own row 1 lands: 4 + 3 - 1 = 6, which is
    // past row 5.
    EXPECT_NO_THROW(w.write(b, 4));   // its row 3 lands on row 6
    EXPECT_TRUE(w.save().ok);
}

// A block of `rows` rows whose rows from `tailFrom` on reach under the next block.
Sheet block(int n, int rows, int tailFrom) {
    // The title sits in a merge over A to C, and the other rows have text only in B. The right
    // edges mark the tail, so a test can tell its cells from those of the next block. A tailFrom
    // beyond rows gives a block with no tail.
    Sheet s;
    s.setText(1, 1, "block " + std::to_string(n));
    s.merge({1, 1, 1, 3});
    for (int r = 2; r <= rows; ++r) s.setText(r, 2, "row " + std::to_string(r) + " of " + std::to_string(n));
    for (int r = tailFrom; r <= rows; ++r) s.setRightEdges({r, 1, r, 3}, true);
    return s;
}

TEST(Workbook, BlocksFollowEachOtherWithAPageBreakAboveEachAndTheNextOneOverTheTail) {
    test::TempDir tmp;
    const std::string path = tmp.path() + "/b.xlsx";
    Writer w(path);
    BlockWriter blocks(w, "FORM 12BA", kSetup, {5, 41, 13});
    // five rows; the next block starts at its row 4, over rows 4 and 5
    blocks.add(block(1, 5, 4), 4);
    blocks.add(block(2, 3, 4));
    blocks.finish();
    ASSERT_TRUE(w.save().ok);

    const test::Xlsx book = test::readXlsx(path);
    const test::XlsxSheet& x = book.sheet("FORM 12BA");
    // Block 2 fills rows 4 to 6. The break at 7 stands above the place of a following block,
    // although none comes.
    EXPECT_EQ(x.breaks, (std::vector<int>{4, 7}));
    EXPECT_EQ(x.merges, (std::vector<std::string>{"A1:C1", "A4:C4"}));
    EXPECT_EQ(x.text("A1"), "block 1");
    EXPECT_EQ(x.text("B3"), "row 3 of 1");
    EXPECT_EQ(x.text("A4"), "block 2");            // the next block's cell over the tail
    // Where both blocks have a cell, the later one replaces it whole, format included; the tail's
    // right edge is not blended in.
    EXPECT_FALSE(x.format("A4").edges.right);
    EXPECT_EQ(x.text("B5"), "row 2 of 2");
    EXPECT_FALSE(x.format("B5").edges.right);
    EXPECT_TRUE(x.format("C5").edges.right);       // only the tail had a cell there
    EXPECT_EQ(x.text("B6"), "row 3 of 2");
    EXPECT_EQ(x.lastRow(), 6);
}

TEST(Workbook, PastTheLastPageBreakOfASheetTheNextBlockStartsANewSheet) {
    test::TempDir tmp;
    const std::string path = tmp.path() + "/many.xlsx";
    Writer w(path);
    BlockWriter blocks(w, "FORM 12BA", kSetup, {5, 41, 13});
    // With two rows and no tail, block n starts at row 2n - 1 and the break below it is at 2n + 1.
    // A sheet takes 1023 breaks, so block 1023 is the last on the first sheet.
    for (int n = 1; n <= 1100; ++n) blocks.add(block(n, 2, 3));
    blocks.finish();
    EXPECT_EQ(blocks.sheets(), 2);
    ASSERT_TRUE(w.save().ok);

    const test::Xlsx book = test::readXlsx(path);
    ASSERT_EQ(book.sheets.size(), 2u);
    const test::XlsxSheet& first = book.sheets[0];
    const test::XlsxSheet& second = book.sheets[1];
    EXPECT_EQ(first.name, "FORM 12BA");
    EXPECT_EQ(second.name, "FORM 12BA (2)");
    ASSERT_EQ(first.breaks.size(), 1023u);
    EXPECT_EQ(first.breaks.front(), 3);
    // The break below block 1023: 2 x 1023 + 1.
    EXPECT_EQ(first.breaks.back(), 2047);
    EXPECT_EQ(first.text("A2045"), "block 1023");
    EXPECT_EQ(first.lastRow(), 2046);
    EXPECT_EQ(second.text("A1"), "block 1024");
    EXPECT_EQ(second.text("B2"), "row 2 of 1024");
    // Row numbers restart on the new sheet. Block 1100 is the 77th there and starts at row 2 x 77
    // - 1 = 153.
    EXPECT_EQ(second.text("A153"), "block 1100");
    EXPECT_EQ(second.breaks.size(), 77u);
    EXPECT_EQ(second.merges.size(), 77u);
    // Column widths and page setup are repeated on the continuation sheet.
    EXPECT_EQ(second.widths.size(), 3u);
    EXPECT_EQ(second.paperSize, 9);
}

// A block with a page break of its own goes on a sheet only while both its own
// breaks fit there; the break above the next block is left out when none is left.
TEST(Workbook, BlocksWithBreaksOfTheirOwnNeverPassTheSheetsLastPageBreak) {
    test::TempDir tmp;
    const std::string path = tmp.path() + "/two.xlsx";
    Writer w(path);
    PageSetup setup = kSetup;
    setup.header = 0.72;
    setup.footer = 7.2;
    BlockWriter blocks(w, "Form 16(PART B)", setup, {2, 25, 10});
    for (int n = 1; n <= 600; ++n) {
        // Four rows and no tail, so block n starts at row 4n - 3, has its own break at 4n - 1 and
        // the break above the next block at 4n + 1.
        Sheet b = block(n, 4, 5);
        b.pageBreakAbove(3);
        // Asked before the block is added. It is false for block 1, when no block has been added
        // yet, and for block 513, when all 1023 breaks are used. Before block 512 there are 1022
        // in use, so its own still fits.
        EXPECT_EQ(blocks.fitsOnSheet(1), n > 1 && n != 513) << n;
        ASSERT_NO_THROW(blocks.add(std::move(b))) << n;
    }
    blocks.finish();
    EXPECT_EQ(blocks.sheets(), 2);
    ASSERT_TRUE(w.save().ok);

    const test::Xlsx book = test::readXlsx(path);
    const test::XlsxSheet& first = book.sheets.at(0);
    ASSERT_EQ(first.breaks.size(), 1023u);
    EXPECT_EQ(first.breaks.front(), 3);
    EXPECT_EQ(first.breaks.back(), 2047);   // block 512's own; none above a block 513 there
    EXPECT_EQ(first.text("A2045"), "block 512");
    EXPECT_EQ(first.lastRow(), 2048);
    EXPECT_DOUBLE_EQ(first.header, 0.72);
    EXPECT_DOUBLE_EQ(first.footer, 7.2);
    const test::XlsxSheet& second = book.sheets.at(1);
    EXPECT_EQ(second.name, "Form 16(PART B) (2)");
    EXPECT_EQ(second.text("A1"), "block 513");
    EXPECT_EQ(second.breaks.front(), 3);
    // The remaining 88 blocks have two breaks each, the one below the last block included.
    EXPECT_EQ(second.breaks.size(), 176u);
    EXPECT_DOUBLE_EQ(second.header, 0.72);
}

// Written on a thread of its own, the workbook holds the same parts byte for byte,
// continuation sheet and the blocks' tails included; a row out of order is still
// refused by the call that hands it over.
TEST(Workbook, InTheBackgroundTheSameFileIsWrittenAndRowsOutOfOrderAreStillRefused) {
    test::TempDir tmp;
    // Builds the same workbook each time, with the background flag as the only difference. It
    // returns a path, so a failed save is reported with EXPECT, not ASSERT.
    auto run = [&](const std::string& name, bool background) {
        const std::string path = tmp.path() + "/" + name;
        Writer w(path);
        // Switched on before the first sheet is added, so the whole workbook goes through the
        // background path.
        if (background) w.writeInBackground();
        BlockWriter blocks(w, "Form 16(PART B)", kSetup, {2, 25, 10});
        for (int n = 1; n <= 1100; ++n) {
            Sheet b = block(n, 6, 4);
            // The literal is split because a following e would be read as one more hex digit of
            // the escape.
            b.setText(2, 3, "Ren\xE9" "e " + std::to_string(n));
            b.setNumber(3, 3, Decimal(n) / Decimal(8));
            // Row 5 is where the next block starts, so that block's title replaces this date. It
            // exercises the overlay of the tail.
            b.setDate(5, 1, dbf::Date(2026, 3, 31));
            blocks.add(std::move(b), 5);
        }
        blocks.finish();
        w.addSheet("TDS to be Deducted", kSetup, {2, 25});
        Sheet list;
        list.setText(1, 1, "TDS to be Deducted");
        w.write(list);
        // Widths set after the rows replace those given to addSheet: column 2 goes from 25 to 30.
        w.setWidths({4, 30});
        EXPECT_TRUE(w.save().ok) << name;
        return path;
    };
    const std::string plain = run("plain.xlsx", false), background = run("background.xlsx", true);
    // Three sheets: 1023 blocks on the first, the other 77 on the second, and the list on the
    // third.
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml",
                             "xl/styles.xml", "xl/workbook.xml"}) {
        const auto a = archive::read(plain, part), b = archive::read(background, part);
        ASSERT_TRUE(a && b) << part;
        // Compared inside EXPECT_TRUE so that a difference does not print two whole sheets.
        EXPECT_TRUE(*a == *b) << part;
    }
    const test::Xlsx book = test::readXlsx(background);
    EXPECT_EQ(book.sheets.at(1).name, "Form 16(PART B) (2)");
    EXPECT_EQ(book.sheets.at(0).text("C2"), "Ren\u00E9e 1");
    EXPECT_EQ(book.sheets.at(2).widths.at(2), 30.7109375);

    Writer w(tmp.path() + "/order.xlsx");
    w.writeInBackground();
    w.addSheet("S", {}, {});
    Sheet a;
    a.setText(5, 1, "five");
    w.write(std::move(a));
    Sheet b;
    b.setText(3, 1, "three");
    // The order is checked in the call itself, so the exception reaches the caller's thread and
    // does not wait for save.
    EXPECT_THROW(w.write(b), std::logic_error);
    EXPECT_NO_THROW(w.write(b, 4));
    ASSERT_TRUE(w.save().ok);
    EXPECT_EQ(test::readXlsx(tmp.path() + "/order.xlsx").sheet("S").text("A6"), "three");
}

TEST(Workbook, SavingReplacesTheTargetOnlyWhenTheNewFileWasWrittenWhole) {
    test::TempDir tmp;
    const fs::path target = fs::path(tmp.path()) / "AB123.XLSX";
    {
        // The stream is a temporary, closed at the end of the statement, so the old file is
        // complete before the writer starts.
        std::ofstream(target, std::ios::binary) << "the earlier workbook";
    }
    Sheet s;
    s.setText(1, 1, "new");
    {
        Writer w(target.string());
        w.addSheet("S", {}, {});
        w.write(s);
        const SaveResult r = w.save();
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.path, target.string());
    }
    EXPECT_EQ(test::readXlsx(target.string()).sheet("S").text("A1"), "new");
    // Only the workbook remains in the folder: the working file written beside it is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);

    // a folder where the new file would be written: the save fails
    const std::string before = readBytes(target);
    // A folder takes the name of the working file, so that file cannot be opened for writing. The
    // entry inside keeps the folder from being removed as an empty one.
    fs::create_directories(fs::path(tmp.path()) / "~AB123.XLSX.saving" / "held");
    Writer w(target.string());
    w.addSheet("S", {}, {});
    Sheet t;
    t.setText(1, 1, "newer");
    w.write(t);
    const SaveResult r = w.save();
    EXPECT_FALSE(r.ok);
    // The message must name the target, the path the caller knows.
    EXPECT_NE(r.message.find(target.string()), std::string::npos) << r.message;
    // After a failed save the earlier workbook is still there, byte for byte.
    EXPECT_EQ(readBytes(target), before);
}

TEST(Workbook, PaperOrientationPrintTitlesFreezePanesAndColourFillsComeBackFromTheFile) {
    test::TempDir tmp;
    const std::string path = tmp.path() + "/SALTAX.xlsx";
    PageSetup setup;
    setup.top = 10;
    setup.left = 10;
    setup.right = 1.5;
    setup.portrait = false;
    setup.paper = 5;   // legal, over a4
    // First and last row, then first and last column: row 1 and columns A to B repeat on each
    // printed page.
    setup.titleRows = {1, 1};
    setup.titleCols = {1, 2};
    // Row 2 and column 6 are the first that scroll, so the pane is anchored at F2, with row 1 and
    // columns A to E held in place.
    setup.freezeRow = 2;
    setup.freezeCol = 6;
    Sheet s;
    s.setText(1, 5, "Tax Method");
    s.setText(2, 5, "New Method");
    s.setFill({2, 5, 2, 5}, rgb(0, 255, 255));
    s.setText(3, 5, "NOT SELECT");
    s.setFill({3, 5, 3, 5}, rgb(255, 255, 0));
    // Column 48 is AV: one full round of 26 letters and then the 22nd.
    s.setNumber(2, 48, 2500);
    s.setFill({2, 48, 2, 48}, rgb(255, 0, 0));
    s.setNumber(3, 48, 0);
    s.setFill({3, 48, 3, 48}, rgb(0, 255, 0));
    Writer w(path);
    w.addSheet("Checklist", setup, {});
    w.write(s);
    ASSERT_TRUE(w.save().ok);

    const test::Xlsx book = test::readXlsx(path);
    const test::XlsxSheet& x = book.sheet("Checklist");
    EXPECT_EQ(x.orientation, "landscape");
    EXPECT_EQ(x.paperSize, 5);
    EXPECT_DOUBLE_EQ(x.top, 10);
    EXPECT_DOUBLE_EQ(x.right, 1.5);
    EXPECT_EQ(x.freeze, "F2");
    EXPECT_EQ(x.printTitles, "Checklist!$A:$B,Checklist!$1:$1");
    // Colours come back with the opacity byte first, so rgb(0, 255, 255) reads FF00FFFF.
    EXPECT_EQ(x.format("E2").fill, "FF00FFFF");
    EXPECT_EQ(x.format("E3").fill, "FFFFFF00");
    EXPECT_EQ(x.format("AV2").fill, "FFFF0000");
    EXPECT_EQ(x.format("AV3").fill, "FF00FF00");
    EXPECT_EQ(x.format("E1").fill, "");

    // without titles or panes the file carries neither
    const std::string plain = tmp.path() + "/plain.xlsx";
    Writer p(plain);
    p.addSheet("S", {}, {});
    // The same sheet is written a second time, which works because write leaves its argument
    // unchanged when it is not moved in.
    p.write(s);
    ASSERT_TRUE(p.save().ok);
    const test::Xlsx plainBook = test::readXlsx(plain);
    const test::XlsxSheet& y = plainBook.sheet("S");
    EXPECT_EQ(y.freeze, "");
    EXPECT_EQ(y.printTitles, "");
    EXPECT_EQ(y.paperSize, 9);
    EXPECT_EQ(y.orientation, "portrait");
}

TEST(Workbook, DeletingColumnsMovesCellsAndMergesLeft) {
    Sheet s;
    // Each cell holds the letter of its first column, so its text shows later where it came from.
    for (int c = 1; c <= 8; ++c) s.setText(1, c, columnName(c));
    s.setNumber(2, 8, 4142);
    s.setBold({2, 8, 2, 8}, true);
    s.setText(8, 3, "only in C");   // a row left without cells
    s.merge({3, 1, 3, 2});   // left of the deletion: stays
    s.merge({3, 3, 4, 5});   // loses C and D
    s.merge({5, 4, 5, 5});   // D:E, loses D and becomes one cell: dropped
    s.merge({6, 6, 6, 8});   // right of it: moves two left
    s.merge({7, 2, 7, 7});   // spans the deletion: shrinks
    s.pageBreakAbove(6);
    // Both bounds are included: C and D go, and everything from E on moves two to the left.
    s.deleteColumns(3, 4);

    EXPECT_EQ(s.find(1, 2)->value.text, "B");
    EXPECT_EQ(s.find(1, 3)->value.text, "E");
    EXPECT_EQ(s.find(1, 6)->value.text, "H");
    EXPECT_EQ(s.find(1, 7), nullptr);
    EXPECT_EQ(s.find(2, 6)->value.number, Decimal(4142));
    EXPECT_TRUE(s.find(2, 6)->format.bold);
    EXPECT_EQ(s.find(2, 8), nullptr);
    // Row 8 lost its only cell and no longer counts. Row 7 has no cell of its own but counts
    // through its merge.
    EXPECT_EQ(s.lastRow(), 7);
    // The merge from C3 to E4 keeps a single column but still spans two rows, so it stays; the one
    // in row 5 would cover one cell and is dropped.
    EXPECT_EQ(s.merges(), (std::vector<Range>{{3, 1, 3, 2}, {3, 3, 4, 3}, {6, 4, 6, 6}, {7, 2, 7, 5}}));
    EXPECT_EQ(s.pageBreaks(), std::vector<int>{6});

    s.deleteColumn(1);
    EXPECT_EQ(s.find(1, 1)->value.text, "B");
    // Without column A the merge of A3 and B3 covers one cell and goes; the others move or shrink
    // by one.
    EXPECT_EQ(s.merges(), (std::vector<Range>{{3, 2, 4, 2}, {6, 3, 6, 5}, {7, 1, 7, 4}}));

    // written, the file holds the moved cells and ranges
    test::TempDir tmp;
    Writer w(tmp.path() + "/d.xlsx");
    w.addSheet("S", {}, {});
    w.write(s);
    ASSERT_TRUE(w.save().ok);
    const test::Xlsx book = test::readXlsx(tmp.path() + "/d.xlsx");
    const test::XlsxSheet& x = book.sheet("S");
    EXPECT_EQ(x.text("A1"), "B");
    EXPECT_EQ(x.text("E1"), "H");
    EXPECT_EQ(x.text("E2"), "4142");
    EXPECT_EQ(x.merges, (std::vector<std::string>{"B3:B4", "C6:E6", "A7:D7"}));
    // A last column before the first is refused with an exception, not taken as nothing to delete.
    EXPECT_THROW(s.deleteColumns(3, 2), std::logic_error);
}

TEST(Workbook, FindingATextInARow) {
    Sheet s;
    s.setText(1, 1, "code");
    s.setText(1, 6, "v335");
    s.setText(1, 7, "V336");
    s.setText(1, 8, "v3361");
    s.setNumber(1, 9, 335);
    s.setText(2, 6, "v337");
    struct Case {
        const char* text;
        // Both bounds are included. A col of 0 means not found, which is unambiguous because
        // columns count from 1.
        int first, last, col;
    } cases[] = {
        {"v335", 1, 52, 6},  {"v336", 1, 52, 7},   // the case of letters aside
        {"V3361", 1, 52, 8}, {"v33", 1, 52, 0},    // the whole text, not a part
        {"335", 1, 52, 0},                         // a number is no text
        {"v337", 1, 52, 0},                        // another row
        {"v335", 7, 52, 0},  {"code", 1, 1, 1}, {"v336", 1, 6, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(s.findInRow(1, c.text, c.first, c.last), c.col) << c.text;
    // A row without cells gives 0 as well.
    EXPECT_EQ(s.findInRow(9, "code"), 0);
}

TEST(Workbook, WidthsFittedToWhatTheCellsShow) {
    Sheet a;
    a.setText(1, 1, "Code");
    a.setText(2, 1, "AB123");
    a.setText(1, 2, "JOS\xC9 M\xDCLLER KUMARASWAMY");   // 23 characters
    a.setNumber(2, 3, Decimal::parseOrZero("-1234567.5"));    // "-1234567.5": 10
    a.setDate(2, 4, dbf::Date(2026, 7, 5));                   // 10
    a.setText(1, 5, "TOTAL");
    a.setBold({1, 5, 1, 5}, true);
    a.setText(3, 6, "a title across three columns");
    // The long text spreads over three columns, so it must not widen column 6 alone.
    a.merge({3, 6, 3, 8});
    Sheet b;   // a later block widens column 1
    b.setText(1, 1, "Name of the employee");   // 20
    b.setText(2, 7, "x");
    b.setFont({2, 7, 2, 7}, "Arial", 20);

    WidthFit fit;
    fit.add(a);
    // The longest text in the column, AB123, has five characters, and one is added for room.
    EXPECT_DOUBLE_EQ(fit.width(1), 6);
    // Sheets add up: each column keeps the widest need seen so far, so column 1 grows from 6 to
    // 21.
    fit.add(b);
    // The vector counts from 0, so w[0] is column 1. Columns with nothing to measure get the
    // standard width.
    const std::vector<double> w = fit.widths(9);
    ASSERT_EQ(w.size(), 9u);
    EXPECT_DOUBLE_EQ(w[0], 21);
    EXPECT_DOUBLE_EQ(w[1], 24);
    EXPECT_DOUBLE_EQ(w[2], 11);
    EXPECT_DOUBLE_EQ(w[3], 11);
    // Plain text of five characters would get 6; bold letters need more room.
    EXPECT_DOUBLE_EQ(w[4], 6.5);                  // bold
    EXPECT_DOUBLE_EQ(w[5], kStandardWidth);       // only a merged cell
    // One character at the plain size would get 2; the larger font widens it.
    EXPECT_DOUBLE_EQ(w[6], 3);                    // 20 point
    EXPECT_DOUBLE_EQ(w[8], kStandardWidth);       // nothing at all
    Cell blank;
    EXPECT_EQ(WidthFit::cellWidth(blank), 0);

    // set after the rows, the widths reach the file
    test::TempDir tmp;
    Writer out(tmp.path() + "/w.xlsx");
    out.addSheet("S", {}, {});
    out.write(a);
    out.setWidths(w);
    ASSERT_TRUE(out.save().ok);
    const test::Xlsx book = test::readXlsx(tmp.path() + "/w.xlsx");
    const test::XlsxSheet& x = book.sheet("S");
    // The padding the file adds is about 0.71, hence the tolerance of 0.8.
    EXPECT_NEAR(x.widths.at(1), 21, 0.8);
    EXPECT_NEAR(x.widths.at(2), 24, 0.8);
}

TEST(Workbook, ColumnNames) {
    EXPECT_EQ(columnName(1), "A");
    EXPECT_EQ(columnName(5), "E");
    EXPECT_EQ(columnName(26), "Z");
    // The letters have no zero, so Z is followed by AA. Likewise 703 is 26 + 26 x 26 + 1, the
    // first name of three letters.
    EXPECT_EQ(columnName(27), "AA");
    EXPECT_EQ(columnName(703), "AAA");
}

}  // namespace
