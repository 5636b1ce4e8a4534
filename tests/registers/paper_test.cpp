#include "paper_fixture.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "fixtures/qtapp.h"
#include "platform/ui/text.h"
#include "registers/paper_form.h"

namespace tav::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
using registers::PaperForm;
using registers::PaperOutcome;

TEST(PaperPeriod, QuarterTextAndDates) {
    struct Case {
        int quarter;
        const char* vper;
        dbf::Date first, last;
    };
    const Case cases[] = {
        {1, "June 2025", dbf::Date(2025, 4, 1), dbf::Date(2025, 6, 30)},
        {2, "September 2025", dbf::Date(2025, 7, 1), dbf::Date(2025, 9, 30)},
        {3, "December 2025", dbf::Date(2025, 10, 1), dbf::Date(2025, 12, 31)},
        {4, "March 2026", dbf::Date(2026, 1, 1), dbf::Date(2026, 3, 31)},
    };
    for (const Case& c : cases) {
        const registers::PaperPeriod p = registers::paperPeriod(c.quarter, "2026-27");
        EXPECT_EQ(p.vper, c.vper);
        EXPECT_EQ(p.vsdate, c.first);
        EXPECT_EQ(p.vedate, c.last);
    }
}

class PaperWindowTest : public PaperFixture {
protected:
    void SetUp() override {
        PaperFixture::SetUp();
        registers::setPaperPrinter(&printer);
        challanRow({"D1", "194C", 4, dbf::Date(2025, 7, 10), 2400, 0, 0, 100});
        deduction({"194C", "P1", "A1", dbf::Date(2025, 7, 1), 100000, 2400});
        link("D1", "194C", "P1", 2400);
        deductee("A1", "Jos\xE9 M\xFCller", "AAACB1234C", 2);
    }
    void TearDown() override {
        registers::setPaperPrinter(nullptr);
        PaperFixture::TearDown();
    }
    registers::PaperWindow* open(PaperForm form) {
        registers::PaperWindow* w = registers::openPaperWindow(form);
        windows.push_back(w);
        return w;
    }
    std::optional<registers::PaperPerson> stored() { return registers::storedPaperPerson("LED", "2026-27"); }

    report::RecordingPrinter printer;
    std::vector<QPointer<registers::PaperWindow>> windows;
};

TEST_F(PaperWindowTest, OpensOnTheQuarterThatEndedLastWithThePersonStored) {
    struct Case {
        dbf::Date today;
        const char* period;
    };
    const Case cases[] = {
        {dbf::Date(2025, 8, 15), "01-04 TO 30-06"}, {dbf::Date(2025, 11, 15), "01-07 TO 30-09"},
        {dbf::Date(2026, 2, 15), "01-10 TO 31-12"}, {dbf::Date(2026, 4, 10), "01-01 TO 31-03"},
        {dbf::Date(2025, 5, 10), "01-04 TO 30-06"},
    };
    for (const Case& c : cases) {
        clock::setFixedDate(c.today);
        registers::PaperWindow* w = open(PaperForm::F27Q);
        EXPECT_EQ(w->period()->currentText(), c.period) << c.today.dmy();
        w->close();
    }
    registers::PaperWindow* w = open(PaperForm::F26Q);
    EXPECT_EQ(w->windowTitle(), "Paper Return Form 26 Q");
    EXPECT_EQ(w->personName()->text(), "Ravi Kumar");
    EXPECT_EQ(w->designation()->text(), "Director");
    EXPECT_EQ(w->returnDate()->text(), "10/10/2025");
    EXPECT_EQ(shell::globals().print26q.data(), w);
    EXPECT_EQ(w->output()->currentText(), "Screen");
    EXPECT_EQ(w->button()->text(), "View");
    w->output()->setCurrentIndex(1);
    EXPECT_EQ(w->button()->text(), "Print");
    w->output()->setCurrentIndex(0);
    EXPECT_EQ(w->button()->text(), "View");
    EXPECT_EQ(open(PaperForm::F27Q)->windowTitle(), "Paper Return Form 27 Q");
}

TEST_F(PaperWindowTest, EscStoresNothingAndRunsNothing) {
    registers::PaperWindow* w = open(PaperForm::F26Q);
    w->personName()->setText("Someone Else");
    QTest::keyClick(w, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(windows.back().isNull() || !windows.back()->isVisible());
    EXPECT_EQ(stored()->name, "Ravi Kumar");
    EXPECT_FALSE(std::filesystem::exists(root + "LED.txt"));
}

TEST_F(PaperWindowTest, PrinterInPortraitStoresThePersonAndPrintsNothing) {
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok};
    registers::PaperWindow* w = open(PaperForm::F26Q);
    w->output()->setCurrentIndex(1);
    w->personName()->setText("Asha Iyer");
    w->designation()->setText("");
    w->returnDate()->setText("01/10/2025");
    w->button()->click();
    QApplication::processEvents();
    EXPECT_TRUE(windows.back().isNull() || !windows.back()->isVisible());
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text, "Set orientation as LANDSCAPE");
    EXPECT_EQ(boxes.records()[0].flags, ui::style::Exclamation);
    EXPECT_TRUE(printer.chosen);
    EXPECT_FALSE(printer.begun);
    EXPECT_TRUE(shell::globals().xprints);
    const auto p = stored();
    EXPECT_EQ(p->name, "Asha Iyer");
    EXPECT_EQ(p->designation, "");
    EXPECT_EQ(p->date, dbf::Date(2025, 10, 1));
}

TEST_F(PaperWindowTest, CancelledDialogPrintsNothingAndSaysNothing) {
    ui::ScriptedMessageBoxes boxes;
    printer.cancel = true;
    printer.setTo = report::Orientation::Landscape;
    EXPECT_EQ(registers::paperRun(PaperForm::F27Q, 2, true, nullptr, ui::boxes()), PaperOutcome::Cancelled);
    EXPECT_TRUE(printer.chosen);
    EXPECT_FALSE(printer.begun);
    EXPECT_TRUE(boxes.records().empty());
}

TEST_F(PaperWindowTest, LandscapePrinterGetsTheTextFilesPages) {
    const std::string text = runToText(PaperForm::F26Q, 2);
    printer.setTo = report::Orientation::Landscape;
    printer.lines = 200;
    EXPECT_EQ(registers::paperRun(PaperForm::F26Q, 2, true, nullptr, ask()), PaperOutcome::Printed);
    EXPECT_EQ(printer.font.pointSizeF(), 6);
    EXPECT_TRUE(printer.font.bold());
    // one printed page for every form feed of the text file
    ASSERT_EQ(int(printer.pages.size()), count(text, "\f"));
    std::vector<std::string> printed, expected;
    for (const QStringList& page : printer.pages)
        for (const QString& l : page) printed.push_back(l.toStdString());
    for (std::string l : lines(text)) {
        if (!l.empty() && l[0] == '\f') l.erase(0, 1);
        expected.push_back(ui::fromCp1252(l).toStdString());
    }
    // the form feed that ends the text starts no line
    if (!expected.empty() && expected.back().empty()) expected.pop_back();
    EXPECT_EQ(printed, expected);
}

TEST_F(PaperWindowTest, APdfPrinterInLandscapePrintsTheTextFile) {
    if (!std::filesystem::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    const std::string text = runToText(PaperForm::F27Q, 2);
    const QString file = QString::fromStdString(root + "paper27q.pdf");
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    report::QtTextPrinter qt(&pdf, false);
    ASSERT_EQ(registers::paperRun(PaperForm::F27Q, 2, true, &qt, ask()), PaperOutcome::Printed);
    const std::string read = run("/usr/bin/pdftotext", {"-layout", file, "-"});
    const std::string utf8 = ui::fromCp1252(text).toStdString();
    EXPECT_EQ(words(read), words(utf8));
}

}  // namespace
}  // namespace tav::test
