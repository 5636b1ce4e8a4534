// Number formatting, entry-box amounts, statement names, PAN and TAN checks with
// their messages, status and section texts, and wrapping.
#include "shell/wpstc_format.h"

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"

using tav::Decimal;
using tav::dbf::Date;
using tav::ui::ScriptedMessageBoxes;
using namespace tav::shell;

namespace {

Decimal dec(const char* text) { return *Decimal::parse(text); }

std::string blanks(int n) { return std::string(size_t(n), ' '); }

}  // namespace

TEST(WpstcFormat, SsallRightAlignsWholeNumbers) {
    struct Case { const char* n; int w; std::string text; };
    const Case cases[] = {
        {"0", 10, blanks(10)},
        {"12.6", 10, blanks(8) + "13"},
        {"12.5", 5, "   13"},
        {"12.4999", 5, "   12"},
        {"-12.5", 5, "  -13"},
        {"0.4", 4, "   0"},             // not zero itself: shown as 0, not blanks
        {"-0.4", 4, "   0"},
        {"12345678901", 10, std::string(10, '*')},
        {"9999999999", 10, "9999999999"},
        {"-999999999", 10, "-999999999"},
        {"-1000000000", 10, std::string(10, '*')},
        {"9999999999.5", 10, std::string(10, '*')},   // rounding makes it eleven digits
    };
    for (const Case& c : cases) EXPECT_EQ(ssall(dec(c.n), c.w), c.text) << c.n << " in " << c.w;
}

TEST(WpstcFormat, Ssall2KeepsDecimalsWhileTheyFit) {
    EXPECT_EQ(ssall2(dec("0"), 12, 2), blanks(12));
    EXPECT_EQ(ssall2(dec("1234.5"), 10, 2), "   1234.50");
    EXPECT_EQ(ssall2(dec("1234.565"), 10, 2), "   1234.57");
    EXPECT_EQ(ssall2(dec("-1234.565"), 10, 2), "  -1234.57");
    EXPECT_EQ(ssall2(dec("10.5"), 8, 0), "      11");
    // fewer decimals when the whole part leaves no room, asterisks only when it does not fit
    EXPECT_EQ(ssall2(dec("123456.78"), 8, 2), "123456.8");
    EXPECT_EQ(ssall2(dec("123456.78"), 6, 2), "123457");
    EXPECT_EQ(ssall2(dec("1234567"), 6, 2), "******");
}

TEST(WpstcFormat, EntryBoxAmounts) {
    struct Case { const char* text; int64_t value; };
    const Case cases[] = {
        {"", 0},          {"   ", 0},         {"abc", 0},          {"0000012345", 12345},
        {"  150", 150},   {"150.49", 150},    {"150.5", 151},      {"150.50", 151},
        {"-150.5", -151}, {"+7", 7},          {"12abc", 12},       {"1,500", 1},
        {".5", 1},        {"-.4", 0},         {"12.", 12},         {"12 34", 12},
        {"2.49999", 2},   {"9999999999", 9999999999},
    };
    for (const Case& c : cases) EXPECT_EQ(sval1(c.text), Decimal(c.value)) << '"' << c.text << '"';
    EXPECT_EQ(sval2(Decimal(0)), "         0");
    EXPECT_EQ(sval2(dec("45000.5")), "     45001");
    EXPECT_EQ(sval2(dec("-45")), "       -45");
    EXPECT_EQ(sval("  45000.5 "), "     45001");
    EXPECT_EQ(sval("x"), "         0");
}

TEST(WpstcFormat, TextHelpers) {
    EXPECT_EQ(sdall(Date(2026, 1, 5)), "05/01/2026");
    EXPECT_EQ(sdall(Date()), blanks(10));

    EXPECT_EQ(retsnum("5", 2), "05");
    EXPECT_EQ(retsnum("123", 2), "12");
    EXPECT_EQ(retsnum("  42  ", 5), "00042");
    EXPECT_EQ(retsnum("12345", 5), "12345");
    EXPECT_EQ(retsnum("", 3), "000");

    EXPECT_EQ(wdisp("ABC"), "A B C");
    EXPECT_EQ(wdisp("AB  "), "A B");
    EXPECT_EQ(wdisp("A"), "A");
    EXPECT_EQ(wdisp(""), "");

    EXPECT_EQ(wname("M/S. A-ONE  & CO."), "MS AONE   CO");
    EXPECT_EQ(wname("  shree ganesh  traders.  "), "SHREE GANESH  TRADERS");
    EXPECT_EQ(wname("(R.K.)"), "RK");
    EXPECT_EQ(wname("  & "), "");
    EXPECT_EQ(wname("caf\xe9 9"), "CAF 9");   // a letter outside A-Z is dropped

    EXPECT_TRUE(iscompal('A'));
    EXPECT_TRUE(iscompal('Z'));
    EXPECT_FALSE(iscompal('a'));
    EXPECT_FALSE(iscompal('1'));
    EXPECT_FALSE(iscompal(' '));
}

TEST(WpstcFormat, PanCheckRefusesALetterOrDigitOutOfPlace) {
    struct Case { const char* pan; bool ok; };
    const Case cases[] = {
        {"ABCDE1234F", true},
        {"abcde1234f", true},
        {"ABCD51234F", false},   // a digit at position 5
        {"ABCDEF234F", false},   // a letter at position 6
        {"ABCDE12345", false},   // a digit at position 10
        {"", true},              // emptiness, length and placeholders are the caller's tests
        {"ABC", true},
        {"PANNOTAVBL", false},
        {"ABCDE 234.", true},
        {"ABCDE1234FZ9", true},  // beyond position 10 nothing is looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(panchk(c.pan), c.ok);
        if (c.ok) {
            EXPECT_TRUE(boxes.records().empty());
        } else {
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text, " PAN is not in Proper Format XXXXX1111X");
            EXPECT_EQ(boxes.records()[0].flags, 40);
            EXPECT_EQ(boxes.records()[0].title, "Tavrolenix");
        }
        ScriptedMessageBoxes silent;
        EXPECT_EQ(npanchk(c.pan), c.ok);
        EXPECT_TRUE(silent.records().empty());
    }
}

TEST(WpstcFormat, TanCheck) {
    struct Case { const char* tan; bool ok; };
    const Case cases[] = {
        {"ABCD12345F", true}, {"ABCDE1234F", false}, {"1BCD12345F", false},
        {"ABCD1234FF", false}, {"ABCD123456", false}, {"", true}, {"ABCD 2345F", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tan);
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(tanchk(c.tan), c.ok);
        if (c.ok) {
            EXPECT_TRUE(boxes.records().empty());
        } else {
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text, " TAN is not in Proper Format XXXX11111X");
            EXPECT_EQ(boxes.records()[0].flags, 40);
            EXPECT_EQ(boxes.records()[0].title, "Tavrolenix");
        }
    }
}

TEST(WpstcFormat, ChecksChangeNoGlobal) {
    resetGlobals();
    globals().xpanno = "AAAPA1234A";
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(panchk("1234567890"));
    EXPECT_FALSE(tanchk("1234567890"));
    EXPECT_EQ(globals().xpanno, "AAAPA1234A");
    EXPECT_TRUE(globals().xtanno.empty());
    resetGlobals();
}

TEST(WpstcFormat, AmountChecks) {
    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(ngets(Decimal(0)));
    EXPECT_FALSE(ngets(dec("-0.01")));
    EXPECT_TRUE(nogets(dec("0.01")));
    EXPECT_FALSE(nogets(Decimal(0)));
    EXPECT_FALSE(nogets(Decimal(-5)));
    EXPECT_EQ(boxes.texts(), (QStringList{"Amount cannot be less than Zero !", "Amount must be greater than Zero !",
                                          "Amount must be greater than Zero !"}));
    for (const auto& r : boxes.records()) {
        EXPECT_EQ(r.flags, 64);
        EXPECT_EQ(r.title, "Tavrolenix");
    }
}

TEST(WpstcFormat, StatusTexts) {
    const char* texts[17] = {"",
                             "INDIVIDUAL",
                             "Hindu Undivided Family (02)",
                             "Hindu Undivided Family (03)",
                             "Un-Registered Firm",
                             "Registered Firm (Business)",
                             "Registered Firm (Professional)",
                             "Association of persons",
                             "Association of persons (Trust)",
                             "Body of Individuals",
                             "Artificial juriducal person",
                             "Co-operative society",
                             "Public Limited",
                             "Private Limited",
                             "",
                             "",
                             "Local Authority"};
    for (int s = 0; s <= 16; ++s) EXPECT_EQ(decode(s), texts[s]) << s;
    EXPECT_EQ(decode(17), "");
    EXPECT_EQ(decode(-1), "");
}

namespace {

// A shipped section list in a temporary application folder.
class SectionTable : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        globals().xwdir = dir.path() + "/";
        std::string path = tav::paths::join({dir.path(), "section"});
        tav::dbf::Table::create(path, {{"section", 'C', 4}, {"desc", 'C', 60}, {"sec", 'C', 60}});
        tav::dbf::Table t = tav::dbf::Table::open(path);
        // stored out of code order, so the tag's order shows
        t.append({{"section", "194C"}, {"desc", "Payments to contractors"}, {"sec", "Contractors (194C)"}});
        t.append({{"section", "194A"},
                  {"desc", "Interest other than Interest on securities - a long description text"},
                  {"sec", "Interest other than interest on securities (194A)"}});
        t.append({{"section", "194 "}, {"desc", "Dividend"}, {"sec", "Dividend (194)"}});
        t.createTag({"sec", "section", ""});
        t.createTag({"secn", "desc", ""});
    }
    void TearDown() override { resetGlobals(); }

    tav::test::TempDir dir;
};

}  // namespace

TEST_F(SectionTable, NsconvGivesTheDescriptionOfTheFirstMatchInCodeOrder) {
    EXPECT_EQ(nsconv("194C"), "Payments to contractors" + blanks(22));
    EXPECT_EQ(nsconv("194A"), "Interest other than Interest on securities - ");
    EXPECT_EQ(nsconv("194 "), "Dividend" + blanks(37));
    // a shorter code matches the first row in the tag's order that begins with it
    EXPECT_EQ(nsconv("194"), "Dividend" + blanks(37));
    EXPECT_EQ(nsconv("195 "), blanks(45));
    EXPECT_EQ(nsconv("194C", "/nonexistent/folder"), blanks(45));
}

TEST_F(SectionTable, SconvSdconvAndSeccode) {
    EXPECT_EQ(sconv("194A"), "Interest other than interest on securities (1");
    EXPECT_EQ(sconv("194C"), "Contractors (194C)" + blanks(27));
    EXPECT_EQ(sconv("192 "), "");
    EXPECT_EQ(sdconv("Payments to contractors"), "194C");
    EXPECT_EQ(sdconv("Dividend"), "(194");
    EXPECT_EQ(sdconv("Rent"), "");
    EXPECT_EQ(sconv("194A", "/nonexistent/folder"), "");

    EXPECT_EQ(seccode("194a"), "94A");
    EXPECT_EQ(seccode("194c"), "94C");
    EXPECT_EQ(seccode("194A"), "");
    EXPECT_EQ(seccode("195"), "");
}

TEST(WpstcFormat, SetstrWrapsAtBlanksIntoFiveLines) {
    // 60 characters at width 46: two lines, the others blank
    const std::string name = "RAMESH KUMAR SHARMA S/O LATE SHRI MAHESH CHANDRA SHARMA JAIN";
    ASSERT_EQ(name.size(), 60u);
    WrappedLines l = setstr(name, 46);
    EXPECT_EQ(l[0], "RAMESH KUMAR SHARMA S/O LATE SHRI MAHESH" + blanks(6));
    EXPECT_EQ(l[1], "CHANDRA SHARMA JAIN" + blanks(27));
    for (int i = 2; i < 5; ++i) EXPECT_EQ(l[size_t(i)], blanks(46)) << i;
    EXPECT_EQ(tav::shell::globals().stm1, l[0]);   // the lines stay in the globals
    EXPECT_EQ(tav::shell::globals().stm2, l[1]);
    EXPECT_EQ(tav::shell::globals().stm5, blanks(46));

    // a cut just before a blank keeps the whole word; trailing blanks of the text go
    l = setstr("ABCD EF GH   ", 4);
    EXPECT_EQ(l[0], "ABCD");
    EXPECT_EQ(l[1], " EF ");   // the blank after the cut opens the next line
    EXPECT_EQ(l[2], "GH  ");
    EXPECT_EQ(l[3], "    ");

    // what does not fit in five lines is dropped; a word longer than the line is cut
    l = setstr("AA BB CC DD EE FF GG", 3);
    EXPECT_EQ(l[0], "AA ");
    EXPECT_EQ(l[4], "EE ");
    l = setstr("ABCDEFGH", 5);
    EXPECT_EQ(l[0], "ABCDE");
    EXPECT_EQ(l[1], "FGH  ");

    l = setstr("", 10);
    for (const auto& line : l) EXPECT_EQ(line, blanks(10));
}

TEST(WpstcFormat, ProperCapitalisesEachWordAfterABlank) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"RAM KUMAR sharma", "Ram Kumar Sharma"},
        {"m/s. a-one traders", "M/s. A-one Traders"},   // only a blank starts a word
        {"  two  blanks", "  Two  Blanks"},
        {"12th MAIN road", "12th Main Road"},
        {"Zo\xEB", "Zo\xEB"},                            // bytes beyond ASCII stay as they are
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(proper(c.in), c.out) << c.in;
}
