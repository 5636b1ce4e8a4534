// The Salary Detail and Year Salary windows: the pick window with "Screen" and
// "Printer", the month list of the slips (April when the window opens, kept after it
// closes), and the road from ticking two employees to their slips or statements on
// the screen.
#include "salaryreports/salwindows_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include "fixtures/qtapp.h"
#include "platform/ui/messagebox.h"
#include "salaryreports/openers.h"
#include "salaryreports/slip_fixture.h"
#include "shell/openers.h"

using namespace tav;
using namespace tav::salaryreports;

namespace {

// Registered during static initialisation, so the environment is in place before the first test;
// GoogleTest takes ownership and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Openers report success as a bool, so a test finds its window by dynamic type among the top-level
// widgets. The visibility check makes a closed window count as gone even if its object still
// exists.
template <class W>
W* shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

// Lists E01, E02 and E03 as rows 0 to 2. E02 gets no paid() call, which gives the Year Salary test
// its employee without salary.
class ReportWindows : public test::SlipCompany {
protected:
    void SetUp() override {
        SlipCompany::SetUp();
        employee("E01", test::kRamesh, "AAAPK1234C", 900000, 3000);
        paid("E01", {{"n_taxable", 120000}}, {{{"eno", 12}, {"salary", 10000}}});
        employee("E02", "SITA DEVI", "PANNOTAVBL", 250000, 0);
        employee("E03", "ZO\xCB PEREIRA", "ABCPP1234Q", 300000, 0);
        paid("E03", {{"n_taxable", 7000}}, {{{"eno", 12}, {"salary", 7000}}});
        // Clearing first leaves the registry with just the salary report openers; TearDown clears
        // again so that they don't reach later tests.
        shell::clearOpeners();
        registerSalaryReportOpeners();
    }
    void TearDown() override {
        shell::clearOpeners();
        SlipCompany::TearDown();
    }
    ui::ScriptedMessageBoxes boxes;
};

TEST_F(ReportWindows, SalaryDetailOfMarchForTwoTickedEmployeesOnTheScreen) {
    // A stale month is planted so that the check for 1 below proves that opening resets it to
    // April.
    shell::globals().xmonth = 7;
    ASSERT_TRUE(shell::hasOpener("psaldet"));
    ASSERT_TRUE(shell::runOpener("psaldet"));
    auto* w = shown<SalaryDetailWindow>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Report Window"));
    EXPECT_EQ(shell::globals().xmonth, 1);
    ASSERT_EQ(w->outputList()->count(), 2);
    EXPECT_EQ(w->outputList()->itemText(0), QStringLiteral("Screen"));
    EXPECT_EQ(w->outputList()->itemText(1), QStringLiteral("Printer"));
    EXPECT_EQ(w->actionButton()->text(), QStringLiteral("View"));
    w->chooseOutput(1);
    EXPECT_EQ(w->actionButton()->text(), QStringLiteral("Print"));
    w->chooseOutput(0);
    EXPECT_EQ(w->actionButton()->text(), QStringLiteral("View"));
    QComboBox* months = w->monthList();
    ASSERT_EQ(months->count(), 12);
    EXPECT_EQ(months->currentText(), QStringLiteral("April"));
    EXPECT_EQ(months->itemText(11), QStringLiteral("March"));
    // The stored month is the list index plus one, counted from April: index 11 is March, stored
    // as 12.
    months->setCurrentIndex(11);
    EXPECT_EQ(shell::globals().xmonth, 12);

    // toggle() takes a row, not a code; skipping row 1 is what keeps SITA DEVI out of the text.
    w->model()->toggle(0);   // E01
    w->model()->toggle(2);   // E03
    w->actionButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(shown<SalaryDetailWindow>(), nullptr);
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join(" / ").toStdString();
    // Both slips go out in one launch, so a single file must hold both names.
    ASSERT_EQ(launcher.calls.size(), 1u);
    const std::string text = readFile(launcher.calls[0].path);
    EXPECT_NE(text.find(std::string("SALARY SLIP OF ") + test::kRamesh + "."), std::string::npos);
    EXPECT_NE(text.find("SALARY SLIP OF ZO\xCB PEREIRA."), std::string::npos);
    EXPECT_EQ(text.find("SITA"), std::string::npos);
    EXPECT_NE(text.find("for the month of MARCH  2026"), std::string::npos);
    // After the run the code and name are blanks of full width, 5 and 50, not empty strings.
    EXPECT_EQ(shell::globals().xcode, std::string(5, ' '));
    EXPECT_EQ(shell::globals().xname, std::string(50, ' '));
}

TEST_F(ReportWindows, TheMonthChosenStaysAfterTheCloseBoxAndOpeningResetsIt) {
    ASSERT_TRUE(shell::runOpener("psaldet"));
    auto* w = shown<SalaryDetailWindow>();
    ASSERT_NE(w, nullptr);
    w->monthList()->setCurrentIndex(11);
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(shell::globals().xmonth, 12);
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_TRUE(shell::runOpener("psaldet"));
    ASSERT_NE(shown<SalaryDetailWindow>(), nullptr);
    EXPECT_EQ(shell::globals().xmonth, 1);
    // Left open, this window would stay visible and a later shown() could find it.
    shown<SalaryDetailWindow>()->close();
}

TEST_F(ReportWindows, YearSalaryHasNoMonthAndShowsTheStatements) {
    ASSERT_TRUE(shell::runOpener("psal_det"));
    auto* w = shown<YearSalaryWindow>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("xmonth")), nullptr);
    EXPECT_EQ(w->outputList()->itemText(1), QStringLiteral("Printer"));
    w->model()->setAll(true);
    w->actionButton()->click();
    QApplication::processEvents();
    // E02 has no salary row of the year
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Salary not yet entered for the Employee Code E02 !")});
    // The message about E02 doesn't stop the run: E01 and E03 still reach one file.
    ASSERT_EQ(launcher.calls.size(), 1u);
    const std::string text = readFile(launcher.calls[0].path);
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // E01's heading.
    EXPECT_EQ(text.rfind(std::string("\r\nCode/Name of the Employee    : ( E01   ) ") + test::kRamesh, 0), 0u);
    EXPECT_NE(text.find("( E03   ) ZO\xCB PEREIRA"), std::string::npos);
}

}  // namespace
