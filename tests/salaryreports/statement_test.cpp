// The year salary statement: the months of service by the dates of joining and
// leaving, whole statements byte for byte from month rows (no amounts, D.A. every
// month), the perquisites of a joiner's months and the other allowances, and runs:
// the statements of the picked in order, the first own salary row of a year, the
// landscape printer, and not a byte of a table changed.
#include "salaryreports/salstatement.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/asks.h"
#include "fixtures/qtapp.h"
#include "platform/report/textprint.h"
#include "platform/ui/text.h"
#include "salaryreports/slip_fixture.h"

using namespace tav;
using namespace tav::salaryreports;
using dbf::Date;

namespace {

// Tests the year statement from its parts up to whole runs. monthsOfService turns two dates into a
// first and a last month; statementLines and grs_det turn a StatementInput into lines; sal_det
// reads the picked employees and sends their lines to a file or a printer. The hand-made inputs
// start from statementOf, which has a row without amounts for each month, and the tests change
// only what they are about. Month amounts and year totals are separate inputs, so a test has to
// set both to match.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// The heading names the 12 months but not the total after them. It is therefore 163 characters
// wide, 31 for the label and 12 times 11, while a row with its total has 174.
const char* const kHeading =
    "|                             |  April   |   May    |   June   |   July   |  August  | September| October  |"
    " November | December | January  | February |   March  |";

TEST(YearStatement, MonthsOfServiceByTheDatesOfJoiningAndLeaving) {
    const Date none;
    // The year 2026-27 runs from 1 April 2025 to 31 March 2026, with April as month 1. Joining on
    // 15 July 2025 gives 4 as the first month and leaving on 10 December 2025 gives 9 as the last.
    // Dates outside the year leave the whole year, 1 to 12, or no service at all, 0 and 0. A
    // default Date means that no date was entered.
    const struct {
        Date join, leave;
        int first, last;
    } cases[] = {
        {none, none, 1, 12},
        {Date(2020, 1, 1), none, 1, 12},
        {Date(2025, 4, 1), none, 1, 12},            // joined on the first day
        {Date(2025, 7, 15), none, 4, 12},
        {Date(2026, 4, 1), none, 0, 0},             // joins after the year
        {none, Date(2025, 3, 31), 0, 0},            // left before it
        {none, Date(2026, 4, 1), 1, 12},
        {none, Date(2025, 12, 10), 1, 9},
        {none, Date(2026, 3, 31), 1, 12},           // left on its last day
        {Date(2020, 1, 1), Date(2025, 1, 1), 0, 0},
        {Date(2026, 4, 2), Date(2026, 5, 1), 0, 0},
        {Date(2020, 1, 1), Date(2026, 6, 30), 1, 12},
        {Date(2020, 1, 1), Date(2025, 12, 10), 1, 9},
        {Date(2025, 7, 15), Date(2025, 12, 10), 4, 9},
        {Date(2025, 7, 15), Date(2026, 6, 30), 4, 12},
        {Date(2026, 5, 1), Date(2025, 12, 10), 2, 9},   // the first matching line wins
    };
    for (const auto& c : cases) {
        // Names the two dates in a failure, as all cases share one check.
        SCOPED_TRACE(c.join.dmy() + " " + c.leave.dmy());
        EXPECT_EQ(monthsOfService(c.join, c.leave, "2026-27"), std::make_pair(c.first, c.last));
    }
}

// 58 characters, the width of `name`
const char* const kName = "NARASIMHAN SUBRAHMANYAM VENKATARAMAN IYENGAR G\xD6KHALE R\xC9MYA";

// An employee without dates, so the service covers the whole year. The flags and the rows are
// independent: ownRow and anyMonth say that rows exist, and a test that takes the rows away has to
// clear the flag too.
StatementInput statementOf() {
    StatementInput in;
    in.code = "E01";
    in.year = "2026-27";
    in.employee.found = true;
    in.employee.name = kName;
    in.employee.panno = "AAAPK1234C";
    in.rows.ownRow = true;
    in.rows.anyMonth = true;
    // Slot 0 stays unused, so that the index is the month's number. Each slot must hold a Pay,
    // even an empty one, because the tests below write through it.
    for (int m = 1; m <= 12; ++m) in.rows.months[size_t(m)] = Pay{};
    return in;
}

// The lines from the first that equals `first`, as many as `expected` holds.
std::vector<std::string> from(const std::vector<std::string>& lines, const std::string& first, size_t count) {
    // A first line that is not found gives an empty list, and the comparison then fails with the
    // expected lines shown.
    const auto at = std::find(lines.begin(), lines.end(), first);
    if (at == lines.end()) return {};
    // Cut to the lines that are left, so a statement that ends too early gives a short list
    // instead of a read past its end.
    return {at, at + std::min<ptrdiff_t>(ptrdiff_t(count), lines.end() - at)};
}

// Rows without an amount are left out, down to the tax deducted; gross salary and net taxable stay
// with zeros. The code is padded to 5 characters and the whole name to 81, here 58 and 23 blanks.
// The financial year printed is the one before the year of the input.
TEST(YearStatement, NoAmountsGiveTheFrameWithZeros) {
    const std::vector<std::string> expected = {
        std::string("Code/Name of the Employee    : ( E01   ) ") + kName + std::string(81 - 58, ' '),
        "PAN No. of the Employee      : AAAPK1234C",
        "Financial Year               : 2025-26",
        "-------------------------------------------------------------------------------------------------------------------------------------------------------------------",
        kHeading,
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| G R O S S  S A L A R Y      |         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| N E T  T A X A B L E        |         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "------------------------------------------------------------------------------------------------------------------------------------------------------------------------------",
    };
    const std::vector<std::string> lines = statementLines(statementOf());
    EXPECT_EQ(lines, expected);
    // The first three lines are text of their own lengths; after them only the top rule and the
    // heading are 163 wide, as they stop before the total.
    for (size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), i == 3 || i == 4 ? 163u : 174u) << i;
}

// The month rows keep basic and D.A. apart, but the year row holds them in one sum, so the basic
// total is 144000 - 12 x 2000 = 120000. The gross salary shows the sum again, 12000 a month and
// 144000 for the year.
TEST(YearStatement, DearnessAllowanceIsTakenOutOfBasic) {
    StatementInput in = statementOf();
    in.employee.fname = "R\xC9MY";
    in.employee.mname = "K.";
    for (int m = 1; m <= 12; ++m) {
        // A reference into the month's slot, so the amounts land in the input itself and not in a
        // copy.
        Pay& p = *in.rows.months[size_t(m)];
        p.salary = Decimal(10000);
        p.allow1_rcd = Decimal(2000);
        p.emp_tax = Decimal(200);
        p.deduct = Decimal(200);
        p.n_taxable = Decimal(11800);
        // The total of the tax line is 11 x 1000 + 1500 = 12500; no year amount is set for it.
        in.employee.taxDeducted[size_t(m)] = Decimal(m == 12 ? 1500 : 1000);
    }
    in.rows.year.salary = Decimal(144000);   // basic and D.A. together
    in.rows.year.emp_tax = Decimal(2400);
    in.rows.year.deduct = Decimal(2400);
    // 144000 less the 2400 of employment tax, just as each month has 12000 - 200 = 11800.
    in.rows.year.n_taxable = Decimal(141600);
    // The first and middle names with their blanks take 8 characters, so the full name is 66 long
    // and 15 blanks fill it up to 81.
    const std::vector<std::string> expected = {
        std::string("Code/Name of the Employee    : ( E01   ) R\xC9MY K. ") + kName + std::string(81 - 66, ' '),
        "PAN No. of the Employee      : AAAPK1234C",
        "Financial Year               : 2025-26",
        "-------------------------------------------------------------------------------------------------------------------------------------------------------------------",
        kHeading,
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| Basic                       |     10000|     10000|     10000|     10000|     10000|     10000|     10000|     10000|     10000|     10000|     10000|     10000|    120000|",
        "| D.A.                        |      2000|      2000|      2000|      2000|      2000|      2000|      2000|      2000|      2000|      2000|      2000|      2000|     24000|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| G R O S S  S A L A R Y      |     12000|     12000|     12000|     12000|     12000|     12000|     12000|     12000|     12000|     12000|     12000|     12000|    144000|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| DEDUCTION                   |          |          |          |          |          |          |          |          |          |          |          |          |          |",
        "| Employment Tax              |       200|       200|       200|       200|       200|       200|       200|       200|       200|       200|       200|       200|      2400|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| N E T  T A X A B L E        |     11800|     11800|     11800|     11800|     11800|     11800|     11800|     11800|     11800|     11800|     11800|     11800|    141600|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| TAX DEDUCTED                |      1000|      1000|      1000|      1000|      1000|      1000|      1000|      1000|      1000|      1000|      1000|      1500|     12500|",
        "------------------------------------------------------------------------------------------------------------------------------------------------------------------------------",
    };
    EXPECT_EQ(statementLines(in), expected);
}

// The line of a single perquisite covers the months of service only: April to June show 0 although
// their rows hold 1800, and the total is 9 x 1800 = 16200. The Total line comes from the pay rows
// instead, with 1800 in every month and the year's 21600, so the two lines are meant to differ
// here.
TEST(YearStatement, AJoinersPerquisitesStandInTheMonthsOfService) {
    StatementInput in = statementOf();
    in.employee.worked = true;
    in.employee.join = Date(2025, 7, 15);
    in.rows.anyPerks = true;
    for (int m = 1; m <= 12; ++m) {
        in.rows.months[size_t(m)]->perk_tax = Decimal(1800);
        Perks p;
        // This slot is the one printed as Cars.
        p.tax[2] = Decimal(1800);
        // A description without an amount, in one month only: it must not add a line to the block.
        p.desc[1] = m == 12 ? "Club membership" : "";
        in.rows.perks[size_t(m)] = p;
    }
    in.rows.year.perk_tax = Decimal(21600);
    in.rows.year.n_taxable = Decimal(21600);
    const std::vector<std::string> expected = {
        "| Perquisites                 |          |          |          |          |          |          |          |          |          |          |          |          |          |",
        "|    Cars                     |         0|         0|         0|      1800|      1800|      1800|      1800|      1800|      1800|      1800|      1800|      1800|     16200|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "|    Total                    |      1800|      1800|      1800|      1800|      1800|      1800|      1800|      1800|      1800|      1800|      1800|      1800|     21600|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
    };
    // Only the perquisites block is compared, found by its title line.
    EXPECT_EQ(from(statementLines(in), expected.front(), expected.size()), expected);
}

// A description alone is enough for a line under the allowances received, with zeros throughout,
// but not for one under those exempted. It need not be there every month either: the first
// allowance is described in June only.
TEST(YearStatement, AnOtherAllowanceWithADescriptionOnlyIsReceivedNotExempted) {
    StatementInput in = statementOf();
    in.rows.anyOther = true;
    for (int m = 1; m <= 12; ++m) {
        Pay& p = *in.rows.months[size_t(m)];
        p.allow_amt = Decimal(500);
        p.allow_exm = Decimal(100);
        OtherAllowances o;
        // The trailing blanks are trimmed and the text is then padded again to the width of the
        // label column.
        if (m == 3) o.d[0] = "Washing allowance, \xE9t\xE9   ";
        o.d[1] = "Night shift";
        o.a[1] = Decimal(500);
        o.e[1] = Decimal(100);
        in.rows.other[size_t(m)] = o;
    }
    // The year row repeats the months' sums: 12 x 500 = 6000 received and 12 x 100 = 1200
    // exempted, which leaves 4800 taxable.
    Pay& y = in.rows.year;
    y.allow_amt = Decimal(6000);
    y.a[53] = Decimal(6000);
    y.allow_exm = Decimal(1200);
    y.a[56] = Decimal(1200);
    y.n_taxable = Decimal(4800);
    const std::vector<std::string> expected = {
        "| ALLOWANCES  RECEIVED        |          |          |          |          |          |          |          |          |          |          |          |          |          |",
        "|    Washing allowance, \xE9""t\xE9""   |         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|         0|",
        "|    Night shift              |       500|       500|       500|       500|       500|       500|       500|       500|       500|       500|       500|       500|      6000|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| G R O S S  S A L A R Y      |       500|       500|       500|       500|       500|       500|       500|       500|       500|       500|       500|       500|      6000|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "| ALLOWANCES EXEMPTED         |          |          |          |          |          |          |          |          |          |          |          |          |          |",
        "|    Night shift              |       100|       100|       100|       100|       100|       100|       100|       100|       100|       100|       100|       100|      1200|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
        "|    Total                    |       100|       100|       100|       100|       100|       100|       100|       100|       100|       100|       100|       100|      1200|",
        "|-----------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
    };
    EXPECT_EQ(from(statementLines(in), expected.front(), expected.size()), expected);
}

// Calls grs_det directly for months 1 to 12. Without month rows there is no gross salary line;
// what is left is the excess share, the net taxable and the tax, each followed by a rule.
TEST(YearStatement, WithoutMonthRowsOnlyTheDeductionsNetTaxableAndTax) {
    StatementInput in = statementOf();
    in.rows.anyMonth = false;
    // Empties the slots as well as clearing the flag, so that the input does not contradict
    // itself.
    for (auto& m : in.rows.months) m.reset();
    // Rounded up this is 10000000000, 11 digits for a column of 10, so asterisks are printed
    // instead of a cut number.
    in.rows.year.n_taxable = *Decimal::parse("9999999999.5");   // to the nearest rupee: too wide
    in.rows.year.excess = Decimal(-1234);
    in.employee.taxDeducted[4] = *Decimal::parse("700.50");
    const std::vector<std::string> lines = grs_det(in, 1, 12);
    ASSERT_EQ(lines.size(), 6u);
    // The label with its frame takes 31 characters and a month 11, so the first 42 are the label
    // and April. April is 0, as the excess is set for the year only.
    EXPECT_EQ(lines[0].substr(0, 42), "| Excess of employer PF Share |         0|");
    // The total starts after the label and 12 months, at 31 + 12 x 11 = 163.
    EXPECT_EQ(lines[0].substr(163), "     -1234|");
    EXPECT_EQ(lines[2].substr(163), "**********|");
    // Four cells of 11, April to July. Slot 4 is July, and its 700.50 is rounded up to 701.
    EXPECT_EQ(lines[4].substr(31, 44), "         0|         0|         0|       701|");
    EXPECT_EQ(lines[5], std::string(174, '-'));
}

// ---------------------------------------------------------------- runs

class StatementRun : public test::SlipCompany {
protected:
    // paid adds the own row with eno 1 to the month rows given. E02 gets neither, and E03 has a
    // row for March only, so the statements also meet months without a row.
    void SetUp() override {
        SlipCompany::SetUp();
        employee("E01", test::kRamesh, "AAAPK1234C", 900000, 3000);
        // two own rows of the year: the first is the employee's
        paid("E01", {{"n_taxable", 120000}}, {{{"eno", 1}, {"salary", 10000}, {"n_taxable", 10000}}});
        // An amount that occurs nowhere else, so finding it in the text would show that the wrong
        // own row was read.
        folderRow("E01", "salary", {{"eno", 2}, {"n_taxable", 999999}});
        employee("E02", "SITA DEVI", "PANNOTAVBL", 250000, 0);
        employee("E03", "ZO\xCB PEREIRA", "ABCPP1234Q", 300000, 0);
        paid("E03", {{"n_taxable", 7000}}, {{{"eno", 12}, {"salary", 7000}, {"n_taxable", 7000}}});
    }
    test::RecordedAsks asks;
};

// E02 is picked first but has no salary: it costs a message, and neither a page nor the place of
// the ones after it.
TEST_F(StatementRun, TheStatementsOfThePickedWithTheFirstOwnRowOfTheYear) {
    const auto before = tableBytes();
    const RunResult r = sal_det(ctx, {"E02", "E01", "E03"}, nullptr, asks.ask());
    EXPECT_EQ(asks.boxes, (std::vector<std::pair<std::string, int>>{
                              {"Salary not yet entered for the Employee Code E02 !", ui::style::Information}}));
    EXPECT_EQ(r.printed, 2);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(launcher.calls[0].path, zarelFile("LED.txt")));
    const std::string text = readFile(zarelFile("LED.txt"));
    const std::string e01 = std::string("\r\nCode/Name of the Employee    : ( E01   ) ") + test::kRamesh;
    const std::string e03 = "\r\nCode/Name of the Employee    : ( E03   ) ZO\xCB PEREIRA ";
    // Asserted, as the checks below make sense only if the text starts with E01's statement.
    ASSERT_EQ(text.find(e01), 0u);
    // The page eject directly before E03's heading shows both the order and that each statement
    // starts on a new page.
    EXPECT_NE(text.find("\f" + e03), std::string::npos);
    EXPECT_EQ(text.find("( E02   )"), std::string::npos);
    // E01 has a row for April only, so May shows 0.
    EXPECT_NE(text.find("| N E T  T A X A B L E        |     10000|         0|"), std::string::npos);
    // The total is the 120000 of the own salary row, not the 10000 that the months add up to.
    EXPECT_NE(text.find("|         0|    120000|\r\n"), std::string::npos);
    EXPECT_EQ(text.find("999999"), std::string::npos);
    // The run ends the last statement with a page eject too, unlike the salary detail of a single
    // employee.
    EXPECT_EQ(text.back(), '\f');
    EXPECT_EQ(tableBytes(), before);
}

// The printer is left at its default first, which is refused before any employee is read: E02's
// message does not appear.
TEST_F(StatementRun, ALandscapePrinterGetsAStatementAPage) {
    {
        report::RecordingPrinter printer;
        sal_det(ctx, {"E02", "E01", "E03"}, &printer, asks.ask());
        EXPECT_FALSE(printer.begun);
        EXPECT_EQ(asks.boxes, (std::vector<std::pair<std::string, int>>{
                                  {"Set orientation as LANDSCAPE", ui::style::Information}}));
    }
    // Clears the orientation message, so that the check after the second run sees that run only.
    asks.boxes.clear();
    report::RecordingPrinter printer;
    printer.setTo = report::Orientation::Landscape;
    // Room for far more lines than a statement has, so two pages mean one for each employee and
    // not an overflow.
    printer.lines = 200;
    sal_det(ctx, {"E01", "E03"}, &printer, asks.ask());
    EXPECT_TRUE(asks.boxes.empty());
    ASSERT_EQ(printer.pages.size(), 2u);
    EXPECT_TRUE(printer.font.bold());
    EXPECT_EQ(printer.font.pointSizeF(), 7);
    // Index 0 is the empty text before the first line break, so the heading is at 1. The name has
    // 11 characters and keeps its padding to 81 on paper.
    EXPECT_EQ(printer.pages[1][1], ui::fromCp1252("Code/Name of the Employee    : ( E03   ) ZO\xCB PEREIRA") +
                                       QString(81 - 11, QLatin1Char(' ')));
    // The page ends with the closing rule; the eject is not part of its text.
    EXPECT_EQ(printer.pages[1].back(), QString(174, QLatin1Char('-')));
}

}  // namespace
