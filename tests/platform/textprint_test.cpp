// Printing a text report: the dialog and its Cancel, the orientation check, the
// fixed-pitch font, form feeds and full pages; one run on a PDF file printer read
// back with pdftotext.
#include "platform/report/textprint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>

#include <filesystem>
#include <regex>

#include "fixtures/asks.h"
#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"

using namespace tav;
using namespace tav::report;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

using Shown = test::RecordedAsks;

const std::string kTwoStatements =
    "FORM NO.12BA\r\n"
    "\r\n"
    "     Name : RAM\xC9SH\r\n"
    "\f"
    "FORM NO.12BA\r\n"
    "     Name : SITA\r\n"
    "\f";

TEST(TextPrint, FormFeedsStartPagesAndTheLastOneAddsNoEmptyPage) {
    RecordingPrinter p;
    Shown shown;
    EXPECT_EQ(printText(kTwoStatements, {Orientation::Portrait, 10, true}, p, shown.ask()), PrintOutcome::Printed);
    EXPECT_TRUE(shown.boxes.empty());
    EXPECT_TRUE(p.chosen);
    EXPECT_TRUE(p.ended);
    ASSERT_EQ(p.pages.size(), 2u);
    EXPECT_EQ(p.pages[0], (QStringList{"FORM NO.12BA", "", QString::fromUtf8("     Name : RAMÉSH")}));
    EXPECT_EQ(p.pages[1], (QStringList{"FORM NO.12BA", "     Name : SITA"}));
    EXPECT_TRUE(QFontInfo(p.font).fixedPitch()) << p.font.family().toStdString();
    EXPECT_EQ(p.font.pointSizeF(), 10);
    EXPECT_TRUE(p.font.bold());
}

TEST(TextPrint, AFullPageGoesOnOnTheNext) {
    RecordingPrinter p;
    p.lines = 3;
    Shown shown;
    EXPECT_EQ(printText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n\f8\r\n", {Orientation::Landscape, 8, false}, p,
                        [](const std::string&, int) { return ui::answer::Ok; }),
              PrintOutcome::WrongOrientation);
    p.setTo = Orientation::Landscape;
    EXPECT_EQ(printText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n\f8\r\n", {Orientation::Landscape, 8, false}, p,
                        shown.ask()),
              PrintOutcome::Printed);
    ASSERT_EQ(p.pages.size(), 4u);
    EXPECT_EQ(p.pages[0], (QStringList{"1", "2", "3"}));
    EXPECT_EQ(p.pages[1], (QStringList{"4", "5", "6"}));
    EXPECT_EQ(p.pages[2], (QStringList{"7"}));
    EXPECT_EQ(p.pages[3], (QStringList{"8"}));
    EXPECT_FALSE(p.font.bold());
    EXPECT_EQ(p.font.pointSizeF(), 8);
}

TEST(TextPrint, CancelOrTheWrongOrientationPrintsNothing) {
    struct Case {
        bool cancel;
        Orientation printerSetTo, needed;
        PrintOutcome outcome;
        std::vector<std::pair<std::string, int>> boxes;
    };
    const Case cases[] = {
        {true, Orientation::Portrait, Orientation::Portrait, PrintOutcome::Cancelled, {}},
        {false, Orientation::Landscape, Orientation::Portrait, PrintOutcome::WrongOrientation,
         {{"Set orientation as PORTRAIT", 64}}},
        {false, Orientation::Portrait, Orientation::Landscape, PrintOutcome::WrongOrientation,
         {{"Set orientation as LANDSCAPE", 64}}},
    };
    for (const Case& c : cases) {
        RecordingPrinter p;
        p.cancel = c.cancel;
        p.setTo = c.printerSetTo;
        Shown shown;
        EXPECT_EQ(printText(kTwoStatements, {c.needed, 10, true}, p, shown.ask()), c.outcome);
        EXPECT_TRUE(p.chosen);
        EXPECT_FALSE(p.begun);
        EXPECT_TRUE(p.pages.empty());
        EXPECT_EQ(shown.boxes, c.boxes);
    }
}

TEST(TextPrint, ADialogAnsweredBeforeIsNotShownAgain) {
    RecordingPrinter p;
    p.cancel = true;   // would print nothing if it were asked again
    TextPrintOptions options{Orientation::Portrait, 10, true};
    Shown shown;
    EXPECT_EQ(printChosen(kTwoStatements, options, p), PrintOutcome::Printed);
    EXPECT_FALSE(p.chosen);
    EXPECT_EQ(p.pages.size(), 2u);
    EXPECT_TRUE(shown.boxes.empty());
}

std::string run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

TEST(TextPrint, APdfFilePrinterGetsTheLinesPageByPage) {
    test::TempDir tmp;
    const QString file = QString::fromStdString(tmp.path() + "/f12ba.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QtTextPrinter qt(&printer, false);
    Shown shown;
    ASSERT_EQ(printText(kTwoStatements, {Orientation::Portrait, 10, true}, qt, shown.ask()), PrintOutcome::Printed);
    ASSERT_TRUE(QFile::exists(file));

    // the same printer turned to landscape: the message, and no file at all
    const QString other = QString::fromStdString(tmp.path() + "/landscape.pdf");
    printer.setOutputFileName(other);
    printer.setPageOrientation(QPageLayout::Landscape);
    QtTextPrinter turned(&printer, false);
    EXPECT_EQ(printText(kTwoStatements, {Orientation::Portrait, 10, true}, turned, shown.ask()),
              PrintOutcome::WrongOrientation);
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(shown.boxes.size(), 1u);

    if (!std::filesystem::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    const std::string info = run("/usr/bin/pdfinfo", {file});
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const std::string page1 = run("/usr/bin/pdftotext", {"-layout", "-f", "1", "-l", "1", file, "-"});
    const std::string page2 = run("/usr/bin/pdftotext", {"-layout", "-f", "2", "-l", "2", file, "-"});
    EXPECT_NE(page1.find("FORM NO.12BA"), std::string::npos) << page1;
    EXPECT_NE(page1.find("Name : RAMÉSH"), std::string::npos) << page1;
    EXPECT_EQ(page1.find("SITA"), std::string::npos) << page1;
    EXPECT_NE(page2.find("Name : SITA"), std::string::npos) << page2;
}

}  // namespace
