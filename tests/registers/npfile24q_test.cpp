/*
 * Runs the paper Form 24Q on small companies built by the fixture and checks the text it prints.
 * Each test fills the ledger, has the form printed for one quarter, then looks at the golden file,
 * at counted phrases or at character positions within single rows. The rows have fixed widths, so
 * the substr offsets here depend on the print layout and must move with it. Rules for the year's
 * layout and the age letter are checked directly, without printing.
 */
#include "paper24q_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include "fixtures/qtapp.h"
#include "registers/paper_form.h"
#include "shell/openers.h"

namespace tav::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
using registers::PaperForm;

TEST(Paper24QLayout, ChosenByAssessmentYear) {
    struct Case {
        const char* year;
        std::optional<registers::Layout24Q> layout;
        bool standardDeduction;
    };
    // Each change of layout is tried on both sides: none before 2010-11, the older one up to
    // 2013-14, the current one from 2014-15 to 2026-27, and none after. The fault text must be
    // empty exactly when a layout exists.
    const Case cases[] = {
        {"2009-10", std::nullopt, false},
        {"2010-11", registers::Layout24Q::Older, false},
        {"2013-14", registers::Layout24Q::Older, false},
        {"2014-15", registers::Layout24Q::Current, false},
        {"2018-19", registers::Layout24Q::Current, false},
        {"2019-20", registers::Layout24Q::Current, true},
        {"2026-27", registers::Layout24Q::Current, true},
        {"2027-28", std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registers::layout24q(c.year), c.layout) << c.year;
        EXPECT_EQ(registers::standardDeductionHeading(c.year), c.standardDeduction) << c.year;
        EXPECT_EQ(registers::layout24qFault(c.year).empty(), c.layout.has_value()) << c.year;
    }
    EXPECT_EQ(registers::layout24qFault("2027-28"), "No paper Form 24Q for assessment year 2027-28");
}

TEST(Paper24QAge, OneAgeTestAndAnEmptyBirthDateUnderSixty) {
    struct Case {
        dbf::Date dob;
        const char* sex;
        const char* letter;
    };
    // Age is taken on 1 April of the assessment year's first calendar year. Someone born on 1
    // April 1966 is 60 on 1 April 2026 and gets S, and one born a day later does not; O begins at
    // 80 in the same way. Below 60 the letter depends on sex, and a blank one gives W.
    const Case cases[] = {
        {dbf::Date(1966, 4, 1), "M", "S"},  {dbf::Date(1966, 4, 2), "M", "G"}, {dbf::Date(1966, 4, 2), "F", "W"},
        {dbf::Date(1946, 4, 1), "F", "O"},  {dbf::Date(1946, 4, 2), "F", "S"}, {dbf::Date(), "M", "G"},
        {dbf::Date(), "F", "W"},            {dbf::Date(1990, 1, 1), " ", "W"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registers::ageLetter(c.dob, c.sex, "2026-27"), c.letter) << c.dob.dmy() << c.sex;
}

using NpFile24QTest = Paper24QFixture;

std::string centred24(const std::string& s) { return registers::centred(s, 120); }

TEST_F(NpFile24QTest, QuarterPrintsAsItsGoldenFile) {
    quarterOne();
    const std::string text = runToText(PaperForm::F24Q, 1);
    expectGolden(text, "npfile24q_golden.txt");
    EXPECT_EQ(feet(text), std::vector<int>{1});
    // Quarter 1 has three challans, and the one of amount 0 gets its annexure too.
    EXPECT_EQ(count(text, "Annexure I - Deductee wise break-up of TDS"), 3);
    // the part of a partial link equals the statement's: 630 + 0 + 70 = 700
    const std::vector<std::string> e02 = linesFrom(text, "|   2|  E02   |AAACN1234D|Zo\xEB N\xFA\xF1""ez");
    // E02's April tax is split over two challans, giving one row under each. The May challan comes
    // first although it was entered second. The string literal for the name is broken before "ez"
    // because the e would otherwise be read as part of the hex escape.
    ASSERT_EQ(e02.size(), 2u);
    EXPECT_EQ(e02[0].substr(93, 77), "     80000|       630|         0|        70|       700|       700|07/05/2025|");
    // the rest of that month in the second challan
    EXPECT_EQ(count(text, "     80000|       270|         0|        30|       300|       300|07/06/2025|"), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The employee code \"E-06\" is not valid: only letters and digits are allowed.\rThese employees were left out of the return.");
}

TEST_F(NpFile24QTest, TheMenusWindowStoresThePersonAndShowsTheQuarter) {
    quarterOne();
    registers::registerPaperOpeners();
    ASSERT_TRUE(shell::runOpener("print24q"));
    QPointer<QWidget> w = shell::globals().print24q;
    auto* window = qobject_cast<registers::PaperWindow*>(w.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Paper Return Form 24 Q");
    window->period()->setCurrentIndex(0);
    window->button()->click();
    QApplication::processEvents();
    // Closing may hide the window or delete it. The QPointer turns null on deletion, so both
    // outcomes pass and a deleted window is never touched.
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    const std::string text = readFile(root + "LED.txt");
    // The title is 12 characters centred in 120, so the first 60 hold 54 blanks and "FORM N".
    EXPECT_EQ(text.substr(0, 60), centred24("FORM NO. 24Q").substr(0, 60));
    EXPECT_EQ(count(text, "Annexure I - Deductee wise break-up of TDS"), 3);
    // shown in the text viewer
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::ShowTextFile);
}

TEST_F(NpFile24QTest, EmptyQuarterPrintsZeroTotalsAndOneEmptyAnnexure) {
    // Month 4 lies in quarter 2, so E03 does have salary in the printed quarter. The employee is
    // left out because nothing was deposited, not because of the month.
    employee("E03", "Ravi Iyer", "ABCPR1111K", {{4, 0, 0, 0, 0, 20000}});
    const std::string text = runToText(PaperForm::F24Q, 2);
    const std::vector<std::string> total = linesFrom(text, "|   |  Total   |");
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0].substr(0, 93), "|   |  Total   |         0|         0|         0|         0|         0|         0|         0|");
    EXPECT_EQ(count(text, "Annexure I - Deductee wise break-up of TDS"), 1);
    // no rows without tax when nothing was deposited
    EXPECT_EQ(count(text, "  E03   "), 0);
    EXPECT_EQ(count(text, "ANNEXURE II"), 0);
}

TEST_F(NpFile24QTest, AYearWithoutALayoutIsRefusedAndNothingIsWritten) {
    // The year must be set before the ledger is filled, since every fixture row is stamped with
    // the current year as it is added.
    useYear("2027-28");
    quarterOne();
    EXPECT_EQ(registers::paperRun(PaperForm::F24Q, 1, false, nullptr, ask()), registers::PaperOutcome::Refused);
    EXPECT_EQ(shown, std::vector<std::string>{"No paper Form 24Q for assessment year 2027-28"});
    EXPECT_FALSE(std::filesystem::exists(root + "LED.txt"));
    EXPECT_FALSE(std::filesystem::exists(root + "report.rpt"));
}

TEST_F(NpFile24QTest, FourthQuarterEndsWithAnnexureTwo) {
    quarterFour();
    const std::string text = runToText(PaperForm::F24Q, 4);
    expectGolden(text, "npfile24q_q4_golden.txt");
    // part one in name order: serial, PAN, name, age letter, the dates in the year
    std::vector<std::string> one;
    // Picks the rows of part one by shape: 180 characters, a serial of digits and blanks between
    // bars at 0 and 7, and a PAN starting at 8. The first 92 characters run to the bar after the
    // second date.
    for (const std::string& l : lines(text))
        if (l.size() == 180 && l[0] == '|' && l[7] == '|' && l[8] != ' ' && l.substr(1, 6) != std::string(6, ' ') &&
            l.substr(1, 6).find_first_not_of(" 0123456789") == std::string::npos)
            one.push_back(l.substr(0, 92));
    // Dates are limited to the financial year: A01 joined years earlier and shows 01/04/2025,
    // while B02 keeps her own joining and leaving dates. The long name is cut to 35 characters,
    // and X10 is absent because its salary is 0.
    const std::vector<std::string> expected = {
        "|     1|ABCPS1234B|Bina Shah                          |     W        |15/06/2025|31/01/2026|",
        "|     2|ABCPR1234C|Chandra Rao                        |     S        |01/04/2025|31/03/2026|",
        "|     3|AAAPM1234C|" + kLongName.substr(0, 35) + "|     G        |01/04/2025|31/03/2026|",
        "|     4|ABCPP1234N|Nandini Pai                        |     W        |01/04/2025|31/03/2026|",
        "|     5|ABCPO1234O|Om Prakash                         |     O        |01/04/2025|31/03/2026|",
        "|     6|ABCPN1234Q|Priya Nair                         |     W        |01/04/2025|31/03/2026|",
        "|     7|ABCPN1234Q|Priya Nair                         |     W        |01/04/2025|31/03/2026|",
        "|     8|PANNOTAVBL|Ramesh Kumar                       |     G        |01/04/2025|31/03/2026|",
        "|     9|PANNOTAVBL|Ramesh Kumar                       |     G        |01/04/2025|31/03/2026|",
        "|    10|ABCPI1234Z|Zubin Irani                        |     G        |01/04/2025|31/03/2026|",
    };
    EXPECT_EQ(one, expected);
    // A01's part one, 335 to 342, and the totals of the year: the other employer in
    // 336, the standard deduction in 338, the house loss and other income in 341
    EXPECT_EQ(count(text, "|   1307000|    120000|   1427000|     55000|      4500|   1367500|   -130000|   1237500|"), 1);
    // For A01, 897500 + 2500 gives 900000, and the other employer's 120000 makes 1020000. Taking
    // off 50000 and 2500 leaves 967500, and -150000 + 20000 brings it to 837500.
    EXPECT_EQ(count(text, "|    900000|    120000|   1020000|     50000|      2500|    967500|   -130000|    837500|"), 1);
    // part two, 352 to 355: one PAN and name share their tax; no PAN, each its own;
    // an excess is negative
    auto tds = [&](int serial) {
        // Finds the row of part two by its length of 191 and its serial, right-aligned in six
        // characters. When no row matches, the empty result makes the comparison fail.
        for (const std::string& l : lines(text))
            if (l.size() == 191 && l.substr(0, 8) == "|" + std::string(6 - std::to_string(serial).size(), ' ') +
                                                         std::to_string(serial) + "|")
                return l.substr(106, 66);
        return std::string();
    };
    // Three months of 5200 make 15600, and the other employer's 4800 brings it to 20400. The tax
    // due is 62400, which leaves 42000.
    EXPECT_EQ(tds(3), "|          15600     |               4800|      20400|     42000 |");
    // P06 paid 3000 and P07 1500, so both rows show 4500. Each row still sets this against its own
    // tax due: 5000 leaves 500, and none leaves -4500.
    EXPECT_EQ(tds(6), "|           4500     |                   |       4500|       500 |");
    EXPECT_EQ(tds(7), "|           4500     |                   |       4500|     -4500 |");
    // Without a PAN, the same name is not enough to share tax: Q08 keeps 1200 and Q09 600. Both
    // equal the tax due, and a difference of zero prints blank.
    EXPECT_EQ(tds(8), "|           1200     |                   |       1200|           |");
    EXPECT_EQ(tds(9), "|            600     |                   |        600|           |");
    EXPECT_EQ(tds(10), "|           3000     |                   |       3000|     -2000 |");
    EXPECT_EQ(count(text, "& 16(ia)"), 1);
}

// Challans made by count, every one of 100 rupees, every tenth of amount 0.
class NpFile24QCountTest : public Paper24QFixture {
protected:
    void challans(int n) {
        // Months cycle through 1 to 3 so that all the challans stay in quarter 1, and the dates
        // rise by a day each to fix the order. The tenth, twentieth and so on have amount 0.
        for (int i = 0; i < n; ++i)
            challan({"C" + std::to_string(i), 1 + i % 3, dbf::Date(2025, 4, 10).addDays(i), i % 10 == 9 ? 0 : 100});
    }
    // The amounts (cell 308) of the "Total" rows of the challan tables.
    static std::vector<std::string> totals(const std::string& text) {
        std::vector<std::string> out;
        for (const std::string& l : linesFrom(text, "|   |  Total   |")) out.push_back(l.substr(82, 10));
        return out;
    }
};

TEST_F(NpFile24QCountTest, ContinuationPagesFromTenChallansBreakingAfterEveryFiftieth) {
    struct Case {
        int challans;
        std::vector<std::string> totals;   // page 1, then every continuation page
        std::vector<int> feet;
        int annexed;                       // "As per annexure Attached"
    };
    // The tenth challan adds nothing, so 9 and 10 both total 900, but the tenth brings in the
    // continuation page. With 50 there are 45 paying challans, hence 4500, and the break after the
    // fiftieth gives a third page that only repeats the total.
    const Case cases[] = {
        {9, {"       900"}, {1}, 0},
        {10, {"       900", "       900"}, {1, 2}, 1},
        {50, {"      4500", "      4500", "      4500"}, {1, 2, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.challans);
        // Each case starts from an empty table, or the challans of the last one would be counted
        // again. The exclusive handle is a temporary, gone before challans() opens the table.
        dbf::Table::open(companyDir() + "dp_trans", dbf::OpenMode::Exclusive).zap();
        challans(c.challans);
        const std::string text = runToText(PaperForm::F24Q, 1);
        EXPECT_EQ(count(text, "As per annexure Attached"), c.annexed);
        EXPECT_EQ(totals(text), c.totals);
        EXPECT_EQ(feet(text), c.feet);
        EXPECT_EQ(count(text, "Annexure I - Deductee wise break-up of TDS"), c.challans);
        // the last printed challan keeps its serial
        const std::string last = std::to_string(c.challans % 10 == 0 ? c.challans - 1 : c.challans);
        // With 10 or 50 challans the final one has amount 0, so the serial looked for is 9 or 49.
        // The padding keeps it right-aligned in seven characters.
        EXPECT_EQ(count(text, "|" + std::string(7 - last.size(), ' ') + last + "   |"), 1);
    }
}

}  // namespace
}  // namespace tav::test
