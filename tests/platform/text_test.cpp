#include "platform/ui/text.h"

#include <gtest/gtest.h>

using tav::ui::fromCp1252;
using tav::ui::toCp1252;

TEST(Cp1252, KnownCharacters) {
    struct Case { std::string bytes; const char* utf8; };
    const Case cases[] = {
        {"\x80", "\u20AC"},            // euro sign
        {"\xFC", "\u00FC"},            // u with diaeresis
        {"M\xFC" "ller \x80" "5", "M\u00FCller \u20AC5"},
        {"\x85", "\u2026"},            // ellipsis
        {"\x9F", "\u0178"},            // last of the 0x80..0x9F block
        {"\xA0\xFF", "\u00A0\u00FF"},  // Latin-1 from 0xA0 on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromCp1252(c.bytes), QString::fromUtf8(c.utf8)) << c.bytes;
        EXPECT_EQ(toCp1252(QString::fromUtf8(c.utf8)), c.bytes) << c.utf8;
    }
}

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
}

TEST(Cp1252, UnmappableCharactersBecomeOneQuestionMarkEach) {
    struct Case { const char* utf8; std::string bytes; };
    const Case cases[] = {
        {"\u0100", "?"},                    // outside the code page
        {"\u0080", "?"},                    // 0x80 is the euro sign, not this
        {"a\U0001F600b", "a?b"},            // outside the BMP: one character, one '?'
        {"\u20AC\u4E2D", "\x80?"},
    };
    for (const Case& c : cases) EXPECT_EQ(toCp1252(QString::fromUtf8(c.utf8)), c.bytes) << c.utf8;
    // A lone surrogate is one unmappable character too.
    EXPECT_EQ(toCp1252(QString(QChar(0xD800)) + "x"), "?x");
}
