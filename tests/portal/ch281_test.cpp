// The challan 281 page: which step a loaded page gets (only https pages of the
// configured host), and what each step's script puts into the page, from the company
// row as stored.
#include "portal/ch281.h"

#include <gtest/gtest.h>

#include "fixtures/qtapp.h"
#include "portal/portal_fixture.h"

using namespace tav;
using namespace tav::portal;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// The configured page that the loaded addresses are compared with. It names no port, so it stands
// for the https default, and :8443 counts as another site.
const QUrl kPage("https://pay.example/etaxnew/tdsnontds.jsp");

}  // namespace

// Follows the counter through a payment: 0 before the first page, 1 after Select, 2 after Fill and
// 3 after Quiet. Loading the configured page starts again at 1 from whatever value, as the row
// with counter 2 shows.
TEST(Ch281Steps, OnlyHttpsPagesOfTheConfiguredHost) {
    // One loaded address with the counter before it, the step expected and the counter afterwards.
    struct Case {
        const char* loaded;
        int counter;
        Ch281Step step;
        int after;
    };
    // A query does not stop the first page from matching, and the host is compared without regard
    // to case. challan.jsp at counter 0 gets nothing, because Fill has to follow a Select. At 3
    // the sequence is over and the counter stays.
    const Case cases[] = {
        {"https://pay.example/etaxnew/tdsnontds.jsp", 0, Ch281Step::Select, 1},
        {"https://pay.example/etaxnew/tdsnontds.jsp?x=1", 2, Ch281Step::Select, 1},
        {"https://PAY.example/etaxnew/challan.jsp", 1, Ch281Step::Fill, 2},
        {"https://pay.example/etaxnew/bank.jsp", 2, Ch281Step::Quiet, 3},
        {"https://pay.example/etaxnew/later.jsp", 3, Ch281Step::None, 3},
        {"https://pay.example/etaxnew/challan.jsp", 0, Ch281Step::None, 0},
        // another page than the configured one: never filled, the counter kept
        {"http://pay.example/etaxnew/tdsnontds.jsp", 0, Ch281Step::None, 0},
        {"http://pay.example/etaxnew/challan.jsp", 1, Ch281Step::None, 1},
        {"https://evil.example/etaxnew/tdsnontds.jsp", 0, Ch281Step::None, 0},
        {"https://pay.example.evil.example/etaxnew/tdsnontds.jsp", 1, Ch281Step::None, 1},
        {"https://www.pay.example/etaxnew/challan.jsp", 1, Ch281Step::None, 1},
        {"https://pay.example:8443/etaxnew/challan.jsp", 1, Ch281Step::None, 1},
        {"file:///etaxnew/tdsnontds.jsp", 0, Ch281Step::None, 0},
    };
    for (const Case& c : cases) {
        // The step found is handed straight to ch281Counter, so each row checks both functions
        // together, and a None must leave the counter as it was.
        const Ch281Step step = ch281Step(QUrl(c.loaded), c.counter, kPage);
        EXPECT_EQ(step, c.step) << c.loaded << " at " << c.counter;
        EXPECT_EQ(ch281Counter(step, c.counter), c.after) << c.loaded;
    }
    // a configured page that is not https fills nothing at all
    EXPECT_EQ(ch281Step(QUrl("http://pay.example/etaxnew/tdsnontds.jsp"), 0,
                        QUrl("http://pay.example/etaxnew/tdsnontds.jsp")),
              Ch281Step::None);
}

class Ch281Page : public test::PortalFixture {};

// Needs no browser: the row is read into a plain structure by ch281Company, and ch281Script turns
// that into text which is searched for fragments. The search does not check the order of the
// fragments.
TEST_F(Ch281Page, TheFillScriptCarriesTheCompanyAsStored) {
    {
        dbf::Table t = dbf::Table::open(root + "company");
        const uint32_t r = t.rows().front();
        // Each value tests one thing: a leading blank, quotes, an empty line, a backslash, a
        // non-ASCII byte and a padded state code.
        t.replace(r, {{"tan_no", "DELA12345B"}, {"cadd1", " 12 \"Park\" Street"}, {"cadd2", "Connaught Place"},
                      {"cadd3", ""}, {"cadd4", "Near Metro\\Gate"}, {"cadd5", "New D\xE9lhi"},
                      {"cstatecode", " 9"}, {"cpin", "110001"}});
        dbf::Table c2 = dbf::Table::open(root + "company2");
        c2.replace(c2.rows().front(), {{"c1", "tds@sharma.example"}, {"c_r_tele", "98123"}});
    }
    const auto c = tav::portal::ch281Company(root, "ABC12", "2026-27");
    EXPECT_EQ(c.tan, "DELA12345B");
    // Reading trims the blank but leaves the quotes alone; escaping happens later, when the script
    // is built. Compare the add_line1 fragment below.
    EXPECT_EQ(c.lines[0], "12 \"Park\" Street");
    EXPECT_EQ(c.lines[4], "New D\xE9lhi");
    EXPECT_EQ(c.stateCode, "9");
    EXPECT_EQ(c.email, "tds@sharma.example");
    // Five digits and five blanks make up the ten characters.
    EXPECT_EQ(c.telephone, "98123     ");   // the stored width, blanks kept

    const QString fill = ch281Script(Ch281Step::Fill, c);
    for (const char* part : {
             "b.action = 'PopulateBankServlet'",
             "set(b, 'tan', \"DELA12345B\")",
             "set(b, 'add_pin', \"110001\")",
             "set(b, 'assessyear', \"2026-27\")",
             "set(b, 'add_state', 'Delhi')",
             "set(b, 'challanno', '281')",
             "set(f, 'flag_var', 'null')",
             "e.value = 'DELHI'",
             "e.selectedIndex = 9;",
             "set(f, 'add_line1', \"12 \\\"Park\\\" Street\")",
             "set(f, 'add_line3', \"\")",
             "set(f, 'add_line4', \"Near Metro\\\\Gate\")",
             "set(f, 'add_email', \"tds@sharma.example\")",
             "set(f, 'add_mobile', \"98123     \")",
             "quiet();",
         })
        EXPECT_TRUE(fill.contains(QString::fromLatin1(part))) << part;
    // Checked apart from the list because of its é: the stored byte E9 has to be U+00E9 in the
    // script.
    EXPECT_TRUE(fill.contains(QStringLiteral("set(f, 'add_line5', \"New D\u00E9lhi\")")));

    // The first page gets only the choice of challan 281; the TAN must not appear in its script.
    const QString select = ch281Script(Ch281Step::Select, c);
    EXPECT_TRUE(select.contains("fm('selectform')"));
    EXPECT_TRUE(select.contains("set(f, 'r2', '281')"));
    EXPECT_TRUE(select.contains("sendrequest(281)"));
    EXPECT_FALSE(select.contains("DELA12345B"));
    EXPECT_TRUE(ch281Script(Ch281Step::None, c).isEmpty());
    // a text cannot end the script's string: quotes, backslashes and tags are escaped
    auto hostile = c;
    hostile.lines[1] = "\"); alert(1); (\"</script>";
    const QString h = ch281Script(Ch281Step::Fill, hostile);
    EXPECT_TRUE(h.contains("set(f, 'add_line2', \"\\\"); alert(1); (\\\"\\u003c/script\\u003e\")")) << h.toStdString();
}
