// Amounts in words: the phrase of `words` and the challan boxes, blanks included.
#include "shell/wpstc_words.h"

#include <gtest/gtest.h>

using tav::Decimal;
using namespace tav::shell;

namespace {

Decimal amount(int64_t n) { return Decimal(n); }

}  // namespace

TEST(WpstcWords, WordsByTheIndianSystem) {
    struct Case { int64_t n; const char* text; };
    const Case cases[] = {
        {0, ""},
        {7, "Seven"},
        {10, "Ten"},
        {14, "Fourteen"},
        {19, "Ninteen"},
        {20, "Twenty"},
        {40, "Fourty"},
        {99, "Ninety Nine"},
        {100, "One Hundred "},
        {105, "One Hundred Five"},
        {999, "Nine Hundred Ninety Nine"},
        {1000, "One Thousand "},
        {1001, "One Thousand One"},
        {10005, "Ten Thousand Five"},
        {40019, "Fourty Thousand Ninteen"},
        {100000, "One Lakh "},
        {100500, "One Lakh Five Hundred "},
        {200000, "Two Lacs "},
        {1000000, "Ten Lacs "},
        {10000000, "One Crore "},
        {20000000, "Two Crores "},
        {123456780, "Twelve Crores Thirty Four Lacs Fifty Six Thousand Seven Hundred Eighty"},
        {12345678, "One Crore Twenty Three Lacs Fourty Five Thousand Six Hundred Seventy Eight"},
        {999999999, "Ninety Nine Crores Ninety Nine Lacs Ninety Nine Thousand Nine Hundred Ninety Nine"},
        {1000000000, ".........."},
        {99999999999, ".........."},
    };
    for (const Case& c : cases) EXPECT_EQ(words(amount(c.n)), c.text) << c.n;
    // an amount with paise is first taken to the nearest rupee, half away from zero
    EXPECT_EQ(words(Decimal::fromRaw(125000)), "Thirteen");
    EXPECT_EQ(words(Decimal::fromRaw(124999)), "Twelve");
    EXPECT_EQ(words(Decimal::fromRaw(99999995000)), "One Crore ");     // 9999999.5
    EXPECT_EQ(words(Decimal::fromRaw(9999999995000)), "..........");   // 999999999.5
}

TEST(WpstcWords, PiecesReadTheirDigitCount) {
    EXPECT_EQ(c_ones(0), "");
    EXPECT_EQ(c_tens(0), "");
    EXPECT_EQ(c_tens(30), "Thirty");
    EXPECT_EQ(c_hunds(205), "Two Hundred Five");
    EXPECT_EQ(c_thous(9000), "Nine Thousand ");
    EXPECT_EQ(c_thous2(11011), "Eleven Thousand Eleven");
    EXPECT_EQ(c_lacs(150000), "One Lakh Fifty Thousand ");
    EXPECT_EQ(c_lacs(300001), "Three Lacs One");
    EXPECT_EQ(c_lacs2(1100000), "Eleven Lacs ");
    EXPECT_EQ(c_crores(30000000), "Three Crores ");
    EXPECT_EQ(c_crore2(100000000), "Ten Crores ");
}

TEST(WpstcWords, ChallanBoxesOfFifteenThousandTen) {
    const Decimal total = amount(15010);
    EXPECT_EQ(thconv(total), " Fifteen   ");
    EXPECT_EQ(hconv(total), "      ");
    EXPECT_EQ(tconv(total), "One ");
    EXPECT_EQ(uconv(total), "");
    EXPECT_EQ(lacconv(total), std::string(11, ' '));
    EXPECT_EQ(cconv(total), std::string(11, ' '));
}

TEST(WpstcWords, DigitBoxesUseTheirOwnPadding) {
    const char* tableA[] = {"", "One ", "Two    ", "Three  ", "Four  ", "Five  ", "Six   ", "Seven  ", "Eight  ", "Nine  "};
    const char* tableB[] = {"      ", "One   ", "Two   ", "Three ", "Four  ", "Five  ", "Six   ", "Seven ", "Eight ", "Nine  "};
    for (int d = 0; d <= 9; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(uconv(amount(d)), tableA[d]);
        EXPECT_EQ(tconv(amount(d * 10 + 7)), tableA[d]);
        EXPECT_EQ(hconv(amount(d * 100 + 45)), tableB[d]);
    }
}

TEST(WpstcWords, GroupsOfThousandsAndLakhs) {
    const std::string eleven(11, ' ');
    const struct { int64_t group; std::string text; } cases[] = {
        {0, eleven},
        {5, " Five      "},
        {10, " Ten       "},       // exactly ten keeps its word
        {14, " Forteen   "},
        {19, " Nineteen  "},
        {20, "Twenty" + eleven},
        {25, "Twenty Five      "},
        {40, "Forty" + eleven},
        {90, "Ninty" + eleven},
        {99, "Ninty Nine      "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(thconv(amount(c.group * 1000 + 321)), c.text);
        EXPECT_EQ(lacconv(amount(c.group * 100000 + 54321)), c.text);
    }
}

TEST(WpstcWords, CroresGroup) {
    const std::string eleven(11, ' ');
    const struct { int64_t crores; std::string text; } cases[] = {
        {0, eleven},
        {1, " One       "},
        {10, " Ten       "},
        {15, " Fifteen   "},
        {25, " Twenty Five      "},
        {100, "One hundred" + eleven},
        {110, "One hundred Ten       "},
        {123, "One hundred Twenty Three     "},
        {980, "Nine hundred Eighty" + eleven},
    };
    for (const auto& c : cases) EXPECT_EQ(cconv(amount(c.crores * 10000000 + 1234567)), c.text) << c.crores;
}

TEST(WpstcWords, TotalsTooWideForTheBoxesReadAsZero) {
    const Decimal total = amount(12345678901);   // eleven digits
    EXPECT_EQ(uconv(total), "");
    EXPECT_EQ(hconv(total), "      ");
    EXPECT_EQ(cconv(total), std::string(11, ' '));
}

TEST(WpstcWords, LconvReadsTheFirstFivePositions) {
    // positions 1-5 of the ten-character text are the digits above the thousands
    EXPECT_EQ(tav::shell::lconv(amount(1234500000)), " Twelve Thousand Three Hundred Forty Five ");
    EXPECT_EQ(tav::shell::lconv(amount(5678900000)), "Fifty Six Thousand Seven Hundred Eighty Nine ");
    EXPECT_EQ(tav::shell::lconv(amount(1401000000)), " Forteen Thousand   Ten ");
    EXPECT_EQ(tav::shell::lconv(amount(99999)), "     ");
}
