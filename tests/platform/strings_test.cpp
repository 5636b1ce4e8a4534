// The text kit every folder uses for table text.
#include "platform/strings/strings.h"

#include <gtest/gtest.h>

using namespace tav::strings;

TEST(Strings, TrimsBlanksOnlyAndUpperCasesAsciiOnly) {
    const struct {
        const char* in;
        const char* both;
        const char* right;
        const char* left;
    } cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"  ab c  ", "ab c", "  ab c", "ab c  "},
        {"\tab\t", "\tab\t", "\tab\t", "\tab\t"},   // tabs are text, as in the tables
        {"x", "x", "x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.in), c.both) << '"' << c.in << '"';
        EXPECT_EQ(trimmed(c.in), c.both);
        EXPECT_EQ(rtrimmed(c.in), c.right);
        EXPECT_EQ(ltrimmed(c.in), c.left);
        EXPECT_EQ(trimRight(c.in), c.right);
        EXPECT_EQ(trimLeft(c.in), c.left);
    }
    // "Müller & co" in Windows-1252: the ü byte stays as it is
    EXPECT_EQ(upper("M\xFCller & co 12"), "M\xFCLLER & CO 12");
}

TEST(Strings, Upper1252CapitalisesEveryLetterWithACapital) {
    // a-z, the accented small letters (but the division sign), s/oe/z with caron, y diaeresis
    EXPECT_EQ(upper1252("M\xFCller \xE0\xE9\xFE \xF7 \x9A\x9C\x9E\xFF \xDF 12 &"),
              "M\xDCLLER \xC0\xC9\xDE \xF7 \x8A\x8C\x8E\x9F \xDF 12 &");
    EXPECT_EQ(upper1252("\xC4\xD6\xDC ABC"), "\xC4\xD6\xDC ABC");   // capitals stay
}

TEST(Strings, PaddedIsExactlyTheWidth) {
    EXPECT_EQ(padded("194C", 6), "194C  ");
    EXPECT_EQ(padded("2026-27X", 7), "2026-27");
    EXPECT_EQ(padded("", 3), "   ");
    EXPECT_EQ(padded("abc", 0), "");
    EXPECT_EQ(padded("M\xFC", 2), "M\xFC");
}

TEST(Strings, CleanNamesRefuseTheFieldMarkAndControlCharacters) {
    struct Case {
        std::string text;
        bool clean;
    } cases[] = {
        {"Jos\xE9 M\xFCller & Sons (P) Ltd.", true},
        {"", true},
        {"A^B", false},
        {"Line\r", false},
        {"Line\nTwo", false},
        {std::string("A\0B", 3), false},
        {"Tab\there", false},
        {"Del\x7F", false},
        {"\x1F", false},
        {"\x80\x9F\xA0\xFF", true},   // Windows-1252 letters and signs, not controls
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isCleanName(c.text), c.clean);
    }
    EXPECT_EQ(uncleanNameMessage("Name"),
              "The box \"Name\" may not hold \"^\", a line break or another control character.");
}
