// The salary detail of the employee open in the salary form: "Salary Detail" closes
// the form, shows the statement in <code>.txt, keeps the employee-mode menu and opens
// the form afresh on the first month of service; without an own salary row the
// message and an empty file.
#include "salaryreports/salstatement.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/asks.h"
#include "fixtures/qtapp.h"
#include "platform/launch/launch.h"
#include "platform/ui/messagebox.h"
#include "salaryform/employeemode.h"
#include "salaryform/msalary_form.h"
#include "salaryform/msalary_frame_fixture.h"
#include "salaryreports/openers.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

using namespace tav;
using namespace tav::test;

namespace {

// Drives the salary detail from both ends: the first test presses the button on a real form and
// then checks the globals, menu bar, shown file and message boxes, while the other two call
// sal_det_b directly with a recorded ask. The launcher, main window and openers are shared
// settings outside the fixture, so SetUp installs them before a form can open and TearDown takes
// them back. The launcher only records its calls, which lets a test compare the path shown with
// the file written.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Read in binary so that the \r\n pairs stay as written; a file that cannot be opened gives an
// empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class OpenEmployee : public ::testing::Test {
protected:
    void SetUp() override {
        launch::setLauncher(&launcher);
        // joined in July: the form opens on July
        co.addEmployee("E0001", "2026-27", {{"t_salary", 90000}}, {{"date_join", dbf::Date(2025, 7, 15)}, {"t_ded9", 700}});
        co.choose("E0001", "2026-27");
        shell::globals().xname = "Zo\xEB K\xE9ra E0001";
        shell::setMainWindow(&main);
        shell::clearOpeners();
        salaryform::registerSalaryFormOpeners();
        salaryreports::registerSalaryReportOpeners();
        salaryform::installEmployeeMenu();
    }
    void TearDown() override {
        // The form must go while the main window, the company and the launcher still exist: the
        // fixture's members are destroyed only after TearDown.
        if (QWidget* f = shell::globals().msalary) delete f;
        shell::setMainWindow(nullptr);
        shell::clearOpeners();
        launch::setLauncher(nullptr);
    }
    // The menu bar as pairs of text and enabled state, from left to right, refreshed first so that
    // it reflects the current globals.
    std::vector<std::pair<QString, bool>> bar() {
        shell::refreshOwnMenu(&main);
        std::vector<std::pair<QString, bool>> out;
        for (QAction* a : main.menuBar()->actions()) out.push_back({a->text(), a->isEnabled()});
        return out;
    }

    ui::ScriptedMessageBoxes boxes;
    FakePages pages;
    ModeCompany co;
    QMainWindow main;
    launch::RecordingLauncher launcher;
};

TEST_F(OpenEmployee, SalaryDetailShowsTheStatementAndOpensTheFormAfresh) {
    co.appendTo("E0001", "salary", {{"year", "2026-27"}, {"eno", 1}, {"n_taxable", 90000}});
    auto* first = salaryform::openSalaryForm();
    ASSERT_NE(first, nullptr);
    // A QPointer turns null when its object is destroyed, which proves the first form gone even if
    // the new one got the same address.
    QPointer<QWidget> old(first);
    first->frame().tabClicked(9);   // another page active when the button is pressed
    auto* detail = first->findChild<QPushButton*>(QStringLiteral("Command4"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->isEnabled());
    detail->click();
    // processEvents alone does not carry out a pending deleteLater here, as no event loop is
    // running, so the deferred deletes are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    EXPECT_FALSE(old);
    auto* again = dynamic_cast<salaryform::SalaryForm*>(shell::globals().msalary.data());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    const shell::Globals& g = shell::globals();
    // Months count from April as 1, so joining on 15 July 2025 gives 4.
    EXPECT_EQ(g.xmnth, 4);
    EXPECT_EQ(salaryform::activeMonth(), again->frame().page(4));
    EXPECT_FALSE(g.emp);
    EXPECT_EQ(g.xcode, "E0001");
    EXPECT_EQ(g.xname, "Zo\xEB K\xE9ra E0001");
    EXPECT_FALSE(shell::mainMenuShown(&main));
    EXPECT_EQ(bar(), (std::vector<std::pair<QString, bool>>{{"&Select Employee", false}, {"&Back", false}}));

    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::ShowTextFile);
    // Compares the files themselves, so a different spelling of the same path still passes.
    EXPECT_TRUE(std::filesystem::equivalent(launcher.calls[0].path, co.zarelPath("E0001.txt")));
    const std::string text = readFile(co.zarelPath("E0001.txt"));
    EXPECT_EQ(text.rfind("\r\nCode/Name of the Employee    : ( E0001 ) Zo\xEB K\xE9ra E0001", 0), 0u);
    EXPECT_NE(text.find("| TAX DEDUCTED                |         0|"), std::string::npos);
    // 176 is the line break of 2 characters and the closing rule of 174.
    EXPECT_EQ(text.substr(text.size() - 176), "\r\n" + std::string(174, '-'));   // no page eject
    EXPECT_FALSE(std::filesystem::exists(co.zarelPath("TAX01.txt")));
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join(" / ").toStdString();
}

TEST_F(OpenEmployee, WithoutAnOwnSalaryRowTheMessageAndAnEmptyFile) {
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the run that has to empty it.
    std::ofstream(co.zarelPath("E0001.txt"), std::ios::binary) << "an earlier statement";
    RecordedAsks asks;
    const salaryreports::RunResult r = salaryreports::sal_det_b(certificates::currentContext(), "E0001", asks.ask());
    EXPECT_EQ(asks.boxes, (std::vector<std::pair<std::string, int>>{
                              {"Salary not yet entered for the Employee Code E0001 !", ui::style::Information}}));
    EXPECT_EQ(readFile(co.zarelPath("E0001.txt")), "");
    // The emptied file is still shown, once.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].path, r.output);
}

// The code becomes the file's name, so it is checked before anything is written. The box has the
// Stop style here, while the slip run reports a bad code as Information and goes on.
TEST_F(OpenEmployee, ACodeThatCannotNameAFileWritesNothing) {
    RecordedAsks asks;
    salaryreports::sal_det_b(certificates::currentContext(), "E*1", asks.ask());
    EXPECT_EQ(asks.boxes, (std::vector<std::pair<std::string, int>>{
                              {"The employee code \"E*1\" is not valid: only letters and digits are allowed.",
                               ui::style::Stop}}));
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(co.zarelPath("report.rpt")));
}

}  // namespace
