/*
 * Checks the fixed-width text that the paper registers are built from: single cells first, then a
 * line whose cells are placed by column, then pages closed by a foot. Text too long for its cell
 * is cut, while a number too wide becomes asterisks, so a shortened figure can't pass for a real
 * one.
 */
#include <gtest/gtest.h>

#include "registers/lines.h"

namespace tav::registers {
namespace {

TEST(PaperLines, CentringDotsDatesAndNumbers) {
    EXPECT_EQ(centred("ab", 5), " ab  ");
    EXPECT_EQ(centred("abc", 5), " abc ");
    EXPECT_EQ(centred("abcdef", 4), "abcd");
    EXPECT_EQ(dotted("  Ravi Kumar  "), "Ravi Kumar....................");
    EXPECT_EQ(dotted("A name that runs well past thirty letters"), "A name that runs well past thi");
    EXPECT_EQ(dateCell(dbf::Date()), "  /  /    ");
    EXPECT_EQ(dateCell(dbf::Date(2025, 7, 5)), "05/07/2025");
    EXPECT_EQ(plainNumber(Decimal(0), 6), "     0");
    EXPECT_EQ(plainNumber(Decimal::parse("4142.5").value(), 6), "  4143");
    EXPECT_EQ(plainNumber(Decimal(12345678), 5), "*****");
}

TEST(PaperLines, CellsStandInTheirColumns) {
    Line l;
    // Columns count from 1 and both ends belong to the cell, so 3 to 8 is six characters wide. A
    // zero prints through amount but leaves a plain cell blank.
    l.bar(1).amount(3, 8, Decimal(250)).amount(10, 14, Decimal(0)).plain(16, 18, Decimal(0));
    l.rate(20, 25, Decimal::parse("2.5").value(), 3).cell(27, 30, "ABCDEFG").dashes(32, 34).bar(36);
    EXPECT_EQ(l.text(), "|    250         0  2.500 ABCD --- |");
    Line over;
    over.amount(1, 4, Decimal(123456));
    EXPECT_EQ(over.text(), "****");
    Line bytes;
    bytes.dashes(1, 3).at(4, "\xBF");
    EXPECT_EQ(bytes.text(), "---\xBF");
}

TEST(PaperLines, PageFootEjectsWithAFormFeed) {
    PaperText t;
    t.line("x");
    t.foot();
    t.line("y");
    t.foot();
    // The foot is 188 characters wide, with the page number right-aligned in three.
    const std::string foot1 = std::string(92, ' ') + "  1" + std::string(93, ' ');
    const std::string foot2 = std::string(92, ' ') + "  2" + std::string(93, ' ');
    EXPECT_EQ(t.bytes(), "x\r\n" + foot1 + "\r\n\fy\r\n" + foot2 + "\r\n\f");
    EXPECT_EQ(t.page(), 3);
}

}  // namespace
}  // namespace tav::registers
