#include "paper24q_fixture.h"

#include <QPageLayout>
#include <QPrinter>

#include "fixtures/qtapp.h"
#include "platform/ui/text.h"

namespace tav::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
using registers::PaperForm;

// The fixtures of the current layout in AY 2013-14, whose form is the older one.
class PFile24QTest : public Paper24QFixture {
protected:
    void SetUp() override {
        Paper24QFixture::SetUp();
        useYear("2013-14");
    }
};

TEST_F(PFile24QTest, QuarterPrintsAsItsGoldenFile) {
    quarterOne();
    const std::string text = runToText(PaperForm::F24Q, 1);
    expectGolden(text, "pfile24q_golden.txt");
    // three challans in the quarter: page 1 and one continuation page
    EXPECT_EQ(feet(text), (std::vector<int>{1, 2}));
    // the month's whole tax in each annexure, the linked part in 323; no rows without tax
    EXPECT_EQ(count(text, "|     78000|       900|         0|       100|      1000|       700|30/04/2012|07/05/2012|"), 1);
    EXPECT_EQ(count(text, "|     78000|       900|         0|       100|      1000|       300|30/04/2012|07/06/2012|"), 1);
    EXPECT_EQ(count(text, "  E03   "), 0);
    EXPECT_EQ(count(text, "Annexure I - Deductee wise break-up of TDS"), 3);
    ASSERT_EQ(shown.size(), 1u);
}

TEST_F(PFile24QTest, FourthQuarterEndsWithAnnexureTwoInTheOlderColumns) {
    quarterFour();
    const std::string text = runToText(PaperForm::F24Q, 4);
    expectGolden(text, "pfile24q_q4_golden.txt");
    // A01: the other employer's salary counts under other income (335)
    EXPECT_EQ(count(text, "|    900000|      2500|    897500|    -10000|    887500|"), 1);
    // P06 and P07 share their tax; Z11's excess is negative
    EXPECT_EQ(count(text, "|                4500|               500|"), 1);
    EXPECT_EQ(count(text, "|                4500|             -4500|"), 1);
    EXPECT_EQ(count(text, "|                3000|             -2000|"), 1);
    EXPECT_EQ(count(text, "& 16(ia)"), 0);
}

// Challans made by count, every one of 100 rupees, every tenth of amount 0.
TEST_F(PFile24QTest, ContinuationPagesFromThreeChallansBreakingAfterEveryThirtieth) {
    struct Case {
        int challans;
        std::vector<std::string> totals;   // page 1, then every continuation page
        std::vector<int> feet;
    };
    const Case cases[] = {
        {2, {"       200"}, {1}},
        {3, {"       300", "       300"}, {1, 2}},
        {31, {"      2800", "      2700", "      2800"}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.challans);
        dbf::Table::open(companyDir() + "dp_trans", dbf::OpenMode::Exclusive).zap();
        for (int i = 0; i < c.challans; ++i)
            challan({"C" + std::to_string(i), 1 + i % 3, dbf::Date(2012, 4, 10).addDays(i), i % 10 == 9 ? 0 : 100});
        const std::string text = runToText(PaperForm::F24Q, 1);
        EXPECT_EQ(count(text, "As per annexure Attached"), c.challans >= 3 ? 1 : 0);
        std::vector<std::string> totals;
        for (const std::string& l : linesFrom(text, "|   |  Total   |")) totals.push_back(l.substr(71, 10));
        EXPECT_EQ(totals, c.totals);
        EXPECT_EQ(feet(text), c.feet);
        EXPECT_EQ(count(text, "Annexure I - Deductee wise break-up of TDS"), c.challans);
    }
}

// Employees made by count: each with salary and a month's tax of 100.
class AnnexureTwoCountTest : public Paper24QFixture {
protected:
    void employees(int n) {
        for (int i = 0; i < n; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "E%03d", i);
            employee(code, "Employee " + std::string(code), "ABCPE1234A", {{10, 100, 100, 0, 0, 10000}},
                     {{"sex", "M"}, {"t_salary", 10000}, {"tot10", 100}});
            folderRow(code, "salary", {{"n_taxable", 10000}});
        }
    }
    // The serials of the first rows of the part one pages, and the totals of the
    // taxable salary on them (column 335 of the current layout, 332 of the older).
    struct Pages {
        std::vector<int> feet;
        int parts = 0;
        std::vector<std::string> totals;
    };
};

TEST_F(AnnexureTwoCountTest, TwentyEmployeesAPageInTheCurrentLayoutAndTenInTheOlder) {
    struct Case {
        const char* year;
        int employees;
        int pages;                          // page breaks within Annexure II
        std::vector<std::string> totals;    // the running totals of the taxable salary
    };
    const Case cases[] = {
        {"2026-27", 20, 0, {"    200000"}},
        {"2026-27", 21, 1, {"    200000", "    210000"}},
        {"2013-14", 10, 0, {"    100000"}},
        {"2013-14", 11, 1, {"    100000", "    110000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + " " + std::to_string(c.employees));
        if (c.year != year) useYear(c.year);
        for (const char* t : {"assessee", "empmast"}) dbf::Table::open(zarel() + t, dbf::OpenMode::Exclusive).zap();
        employees(c.employees);
        const std::string text = runToText(PaperForm::F24Q, 4);
        const std::string annexure = text.substr(text.find("ANNEXURE II"));
        EXPECT_EQ(count(annexure, "\f"), c.pages);
        EXPECT_EQ(count(annexure, "ANNEXURE II"), 1);
        // the totals line of part one: the first amount after the blank cells
        const bool older = c.year == std::string("2013-14");
        std::vector<std::string> totals;
        for (std::string l : lines(annexure)) {
            if (!l.empty() && l[0] == '\f') l.erase(0, 1);
            if (older && l.substr(0, 92) == "|" + std::string(90, ' ') + "|") totals.push_back(l.substr(92, 10));
            if (!older && l.size() == 180 && l.substr(0, 8) == "|      |" && std::isdigit((unsigned char)l[101]))
                totals.push_back(l.substr(92, 10));
        }
        EXPECT_EQ(totals, c.totals);
        // the last serial stands once in each part
        const std::string last = std::to_string(c.employees);
        EXPECT_EQ(count(annexure, "|" + std::string(6 - last.size(), ' ') + last + "|"), 2);
    }
}

TEST_F(AnnexureTwoCountTest, TheOlderAnnexureTwoPrintsLarger) {
    struct Case {
        const char* year;
        double first, last;   // point sizes of the first and last printed page
    };
    for (const Case& c : {Case{"2026-27", 7, 7}, Case{"2013-14", 7, 8}}) {
        SCOPED_TRACE(c.year);
        if (c.year != year) useYear(c.year);
        quarterFour();
        report::RecordingPrinter printer;
        printer.setTo = report::Orientation::Landscape;
        printer.lines = 500;
        ASSERT_EQ(registers::paperRun(PaperForm::F24Q, 4, true, &printer, ask()), registers::PaperOutcome::Printed);
        ASSERT_GE(printer.pageSizes.size(), 3u);
        EXPECT_EQ(printer.pageSizes.front(), c.first);
        EXPECT_EQ(printer.pageSizes.back(), c.last);
        // Annexure II begins the last page, and only it takes the larger font
        EXPECT_EQ(printer.pageSizes[printer.pageSizes.size() - 2], 7);
        EXPECT_EQ(printer.pages.back().front().trimmed().toStdString(), "ANNEXURE II");
    }
}

TEST(AnnexureTwoHeading, SixteenIaFromAssessmentYear201920) {
    for (const auto& [y, expected] : {std::pair{"2018-19", 0}, std::pair{"2019-20", 1}}) {
        registers::PaperContext c;
        c.year = y;
        registers::PaperText out;
        registers::anii(out, c, {});
        EXPECT_EQ(std::count(out.bytes().begin(), out.bytes().end(), '&'), expected) << y;
        EXPECT_NE(out.bytes().find("16(ii)"), std::string::npos);
    }
}

TEST_F(AnnexureTwoCountTest, APdfPrinterPrintsEachLayoutsTextFile) {
    if (!std::filesystem::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    for (const char* y : {"2026-27", "2013-14"}) {
        SCOPED_TRACE(y);
        if (y != year) useYear(y);
        quarterFour();
        const std::string text = runToText(PaperForm::F24Q, 4);
        const QString file = QString::fromStdString(root + "paper24q.pdf");
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        report::QtTextPrinter qt(&pdf, false);
        ASSERT_EQ(registers::paperRun(PaperForm::F24Q, 4, true, &qt, ask()), registers::PaperOutcome::Printed);
        const std::string read = run("/usr/bin/pdftotext", {"-layout", file, "-"});
        EXPECT_EQ(words(read), words(ui::fromCp1252(text).toStdString()));
    }
}

}  // namespace
}  // namespace tav::test
