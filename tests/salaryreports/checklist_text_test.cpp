// The text salary tax checklists: the figures, the ruled lines, the pages of 26 and
// the landscape check.
#include <gtest/gtest.h>

#include "checklist_fixture.h"
#include "platform/report/textprint.h"
#include "salaryreports/checklist_text.h"

namespace tav::test {
namespace {

using salaryreports::TaxLine;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Text that ends in CR LF gives no empty last entry, and empty text gives no lines; the line
    // counts below rely on both.
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // The last piece had no CR LF after it: it is kept, and the loop must end because there is
        // no next start.
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return out;
}

salaryreports::Context context() {
    salaryreports::Context c;
    c.ccode = "LED";
    // The assessment year; the headings name the financial year before it, 2025-26.
    c.year = "2026-27";
    // One-byte characters, so a byte count is also a column count in the width checks.
    c.cname = "M\xDCLLER & S\xD6HNE LTD";
    return c;
}

TEST(TaxLine, FiguresOfOneEmployee) {
    salaryreports::EmployeeSources s;
    s.code = "E0001";
    s.a.name = "J\xD6RG";
    s.a.st_ded = 50000;
    s.a.n_in_house = -20000;
    s.a.p_in_other = 15000;
    s.a.in_winning = 5000;
    s.a.tot_rebate = 100000;
    s.a.t_ded_us80 = 190000;
    s.a.tot10 = 60000;
    s.a.tds = 4000;
    s.a.dob = dbf::Date(1981, 1, 1);
    // An empty salary row must exist before its field can be set through the optional.
    s.own = salaryreports::OwnSalary{};
    s.own->n_taxable = 900000;
    s.previousEmployers = 800;
    s.taxDeducted = 50000;
    s.ded = salaryreports::Deductions{10000, 20000, 0, 0, 25000, 0, 0, 8000, 0};
    const TaxLine l = salaryreports::taxLine(s);
    // 900000 less the standard deduction of 50000.
    EXPECT_EQ(l.taxable, Decimal(850000));
    EXPECT_EQ(l.previous, Decimal(800));
    EXPECT_EQ(l.house, Decimal(-20000));
    EXPECT_EQ(l.other, Decimal(20000));
    // 850000 + 800 - 20000 + 20000 = 850800, with house property as a loss and 15000 + 5000 of
    // other income.
    EXPECT_EQ(l.gross, Decimal(850800));
    // tot_rebate and the first two deductions: 100000 + 10000 + 20000.
    EXPECT_EQ(l.group80c, Decimal(130000));
    EXPECT_EQ(l.d80, Decimal(25000));
    EXPECT_EQ(l.tta, Decimal(8000));
    // What is left of the total of 190000 once the three shown groups are taken off: 190000 -
    // 130000 - 25000 - 8000 = 27000.
    EXPECT_EQ(l.otherDed, Decimal(27000));
    // 850800 less the whole 190000, so the split into groups does not affect it.
    EXPECT_EQ(l.total, Decimal(660800));
    EXPECT_EQ(l.net, Decimal(60000));
    EXPECT_EQ(l.deducted, Decimal(50000));
    EXPECT_EQ(l.reported, Decimal(4000));
    // 60000 - 50000 - 4000: both kinds of tax paid reduce what is due.
    EXPECT_EQ(l.balance, Decimal(6000));
    EXPECT_TRUE(l.dob.isEmpty());
    // without salary rows the taxable salary is minus the standard deduction
    s.own.reset();
    EXPECT_EQ(salaryreports::taxLine(s).taxable, Decimal(-50000));
}

TEST(TaxChecklistText, WideTableLines) {
    TaxLine l;
    l.code = "E0001";
    // Longer than the 25 places of the name column, to show that it is cut and does not push the
    // bars to the right.
    l.name = "RAM\xC9SH KUMAR VENKATARAMANA SUBRAHMANYAM";
    l.pan = "AAAPK1234C";
    l.dob = dbf::Date(1970, 5, 17);
    l.taxable = 850000;
    l.balance = -12000;
    // An employee with nothing but a code and a name, for the look of empty dates and PANs.
    TaxLine none;
    none.code = "E0002";
    none.name = "SITA";
    const std::string text = salaryreports::taxChecklistText(context(), {l, none}, 1, true, false);
    const std::vector<std::string> lines = linesOf(text);
    // Seven lines of heading, two for each of the two employees and the closing rule.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "      M\xDCLLER & S\xD6HNE LTD");
    EXPECT_EQ(lines[1], "      Salary Tax checklist ( ALL ) for the Financial Year 2025-26");
    EXPECT_EQ(lines[2], std::string(186, '-'));
    EXPECT_EQ(lines[11], std::string(186, '-'));
    // Ruled lines are one character wider than the dashes above and below them in this layout. A
    // row is 59 characters up to the PAN, 13 amounts of 9 with their bars and 11 for the balance:
    // 59 + 117 + 11 = 187.
    for (size_t i = 3; i < 11; ++i) EXPECT_EQ(lines[i].size(), 187u) << i << ": " << lines[i];
    EXPECT_EQ(lines[3].substr(0, 68), "|No.|Code | Name                    |   DOB    | PAN No   |Taxable |");
    EXPECT_EQ(lines[4].substr(0, 68), "|   |     |                         |          |          |Salary  |");
    EXPECT_EQ(lines[5].substr(0, 77), "|   |     |                         |          |          |        |Employer|");
    EXPECT_EQ(lines[5].substr(175), "|          |");
    EXPECT_EQ(lines[3].substr(175), "|PAYABLE(+)|");
    EXPECT_EQ(lines[6].substr(0, 11), "|---|-----|");
    // the row of values, then a blank ruled line
    EXPECT_EQ(lines[7].substr(0, 77),
              "|  1|E0001|RAM\xC9SH KUMAR VENKATARAMAN|17/05/1970|AAAPK1234C|  850000|       0|");
    EXPECT_EQ(lines[7].substr(175), "|    -12000|");
    EXPECT_EQ(lines[8], "|   |     |                         |          |          |" + [] {
        std::string s;
        for (int i = 0; i < 13; ++i) s += "        |";
        return s + "          |";
    }());
    // An empty date keeps its slashes and its ten places, so the columns after it stay aligned.
    EXPECT_EQ(lines[9].substr(0, 59), "|  2|E0002|SITA                     |  /  /    |          |");
}

TEST(TaxChecklistText, PagesOf26) {
    // The two sides of the page limit: a page just filled, and one employee more.
    for (int employees : {26, 27}) {
        std::vector<TaxLine> lines(static_cast<size_t>(employees));
        for (int i = 0; i < employees; ++i) lines[size_t(i)].code = "E" + std::to_string(100 + i);
        const std::string text = salaryreports::taxChecklistText(context(), lines, 1, false, true);
        std::vector<std::string> pages;
        size_t start = 0;
        for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
            pages.push_back(text.substr(start, ff - start));
        // What follows the last form feed is a page too, and the loop above does not add it.
        pages.push_back(text.substr(start));
        // Two pages even for 26 employees, because the break comes as soon as the page is full and
        // not when another employee needs room.
        ASSERT_EQ(pages.size(), 2u) << employees;
        const std::vector<std::string> first = linesOf(pages[0]), second = linesOf(pages[1]);
        // title, name, rule, three heads, the line under them, 26 employees of two lines, the rule
        ASSERT_EQ(first.size(), 7u + 52u + 1u) << employees;
        EXPECT_EQ(first[0], " M\xDCLLER & S\xD6HNE LTD");
        EXPECT_EQ(first[1], " Salary Tax checklist ( ALL ) for the Financial Year 2025-26");
        EXPECT_EQ(first[7].substr(0, 4), "|  1");
        EXPECT_EQ(first[57].substr(0, 4), "| 26");
        EXPECT_EQ(first.back(), std::string(165, '-'));
        // In the narrow table rows and rules have the same width, unlike the wide one.
        for (size_t i = 3; i + 1 < first.size(); ++i) EXPECT_EQ(first[i].size(), 165u) << i;
        EXPECT_EQ(second[0], first[0]);
        EXPECT_EQ(second[3], first[3]);
        // With 26 the second page has just its heading and the closing rule, 7 + 1; the 27th
        // employee adds two lines.
        EXPECT_EQ(second.size(), employees == 26 ? 8u : 10u) << employees;
        if (employees == 27) {
            EXPECT_EQ(second[7].substr(0, 11), "| 27|E126 |");
        }
        EXPECT_EQ(second.back(), std::string(165, '-'));
    }
}

TEST(TaxChecklistText, FilterKeepsSerialNumbersWithoutGaps) {
    std::vector<TaxLine> lines(3);
    lines[0].code = "A";
    lines[0].balance = 100;
    lines[1].code = "B";   // balance 0: only under ALL
    lines[2].code = "C";
    lines[2].balance = 50;
    const std::vector<std::string> payable =
        linesOf(salaryreports::taxChecklistText(context(), lines, 2, true, false));
    EXPECT_EQ(payable[1], "      Salary Tax checklist ( PAYABLE ) for the Financial Year 2025-26");
    EXPECT_EQ(payable[7].substr(0, 10), "|  1|A    ");
    // Numbers are given after filtering: C is third in the list but second on paper.
    EXPECT_EQ(payable[9].substr(0, 10), "|  2|C    ");
    EXPECT_EQ(payable.size(), 12u);
    const std::vector<std::string> refund = linesOf(salaryreports::taxChecklistText(context(), lines, 3, true, false));
    EXPECT_EQ(refund[1], "      Salary Tax checklist ( REFUNDABLE ) for the Financial Year 2025-26");
    // None of the three balances is negative, so no employee qualifies.
    EXPECT_EQ(refund.size(), 8u);   // heading and closing rule only
}

class TextChecklists : public ChecklistFixture {
protected:
    // The earlier employers are separate salary rows in the employee's own folder. The one with 0
    // stands between the others, so a sum that stopped there would give 300 and not 800.
    void staff() {
        person("E01", "SITA DEVI", {{"panno", "AAAPD5678G"}, {"st_ded", 50000}, {"tot10", 30000}}, 12000);
        ownSalary("E01", 650000);
        folderRow("E01", "salary", {{"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 300}});
        folderRow("E01", "salary", {{"name", "OLD FIRM"}, {"n_taxable", 0}});
        folderRow("E01", "salary", {{"name", "SECOND EMPLOYER"}, {"n_taxable", 500}});
    }
};

TEST_F(TextChecklists, WideChecklistInTheZarelFolder) {
    staff();
    // Taken before the run and compared afterwards with the live rows: a row deleted or added by
    // the run would make the two differ.
    const uint32_t salary = allRows(zarel() + "form2d/E01/salary");
    const salaryreports::TextRunResult r = salaryreports::fyrrep(ctx, 1, recording());
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.output, zarel() + "LED.txt");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::ShowTextFile);
    const std::vector<std::string> lines = linesOf(readFile(r.output));
    ASSERT_EQ(lines.size(), 10u);
    // two earlier employers of 300 and 500 give 800
    EXPECT_EQ(lines[7].substr(0, 86),
              "|  1|E01  |SITA DEVI                |  /  /    |AAAPD5678G|  600000|     800|       0|");
    EXPECT_EQ(liveRows(zarel() + "form2d/E01/salary"), salary);
    EXPECT_TRUE(dbf::Table::exists(zarel() + "t_ass"));
}

TEST_F(TextChecklists, NarrowChecklistInTheApplicationFolder) {
    staff();
    // Without a printer the text goes to a file, in the application folder and not in zarel.
    const salaryreports::TextRunResult r = salaryreports::yrrep(ctx, 1, nullptr, recording());
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.output, root + "LED.txt");
    const std::vector<std::string> lines = linesOf(readFile(r.output));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[7].size(), 165u);
    // The file has no page breaks, even though the narrow table is also the one that is printed.
    EXPECT_EQ(readFile(r.output).find('\f'), std::string::npos);
}

TEST_F(TextChecklists, NarrowChecklistNeedsALandscapePrinter) {
    staff();
    report::RecordingPrinter portrait;
    portrait.setTo = report::Orientation::Portrait;
    salaryreports::TextRunResult r = salaryreports::yrrep(ctx, 1, &portrait, recording());
    EXPECT_FALSE(r.ran);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Set orientation as LANDSCAPE\rPlease do it again");
    EXPECT_EQ(toldFlags[0], ui::style::Exclamation);
    EXPECT_TRUE(portrait.pages.empty());
    // The orientation is checked before the work table is built, so a refused run leaves nothing
    // behind.
    EXPECT_FALSE(dbf::Table::exists(zarel() + "t_ass"));

    report::RecordingPrinter landscape;
    landscape.setTo = report::Orientation::Landscape;
    // More lines than the ten of this checklist, so one page is enough.
    landscape.lines = 80;
    r = salaryreports::yrrep(ctx, 1, &landscape, recording());
    EXPECT_TRUE(r.ran);
    ASSERT_EQ(landscape.pages.size(), 1u);
    // The printer receives Unicode text, hence the comparison from UTF-8 and not from the table's
    // one-byte characters.
    EXPECT_EQ(landscape.pages[0][0], QString::fromUtf8(" M\xC3\x9CLLER & S\xC3\x96HNE ENGINEERING WORKS PRIVATE LIMITED OF BENGALURU KARNATAKA IND"));
    EXPECT_EQ(landscape.font.pointSizeF(), 7);
    // Printing takes the place of the file, so there is nothing to open.
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(TextChecklists, AYearWithoutEmployeesGivesHeadingAndRule) {
    const salaryreports::TextRunResult r = salaryreports::fyrrep(ctx, 1, recording());
    ASSERT_TRUE(r.ran);
    const std::vector<std::string> lines = linesOf(readFile(r.output));
    // Seven lines of heading and the closing rule; having no employees is still a successful run.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back(), std::string(186, '-'));
}

}  // namespace
}  // namespace tav::test
