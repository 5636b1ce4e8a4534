// Employee mode: "Payment - Detailed" puts the employee menu on the bar, a pick opens
// the salary form while both pads are greyed, and "Back" restores the main menu.
#include "salaryform/msalary_frame_fixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QTableView>
#include <QLineEdit>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <filesystem>

#include "company/menuprocs.h"
#include "fixtures/qtapp.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "salaryform/employeemode.h"
#include "salaryform/empselc_form.h"
#include "salaryform/msalary_form.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "taxengine/rows.h"

using namespace tav;
using namespace tav::test;

namespace {

// Drives employee mode through real widgets: the employee menu replaces the main menu, the picker
// window names the current employee, and the salary form opens on that pick. State passes between
// these steps in the shell globals, with the menu bar showing which step the user is in. The tests
// register the openers and the main window before the picker is used, and clear both at the end
// because they outlive a single test. Picks and closes are followed by processEvents, so that
// queued work has run before windows and globals are read.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Refreshes the menu before reading it, so the enabled flags belong to the moment of the call. The
// pairs keep bar order, so comparing them checks order as well.
std::vector<std::pair<QString, bool>> bar(QMainWindow& w) {
    shell::refreshOwnMenu(&w);
    std::vector<std::pair<QString, bool>> out;
    for (QAction* a : w.menuBar()->actions()) out.push_back({a->text(), a->isEnabled()});
    return out;
}

// The text must match whole, including the & that marks the shortcut letter. A pad not on the bar
// gives nullptr, so callers that trigger the result must know that menu is up.
QAction* pad(QMainWindow& w, const QString& text) {
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Searches by dynamic type and skips hidden windows, since a closed window can still be listed
// until it is deleted.
template <class W>
W* openWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

TEST(EmployeeMode, PickingOpensTheSalaryFormAndBackRestoresTheMainMenu) {
    ui::ScriptedMessageBoxes boxes;
    FakePages pages;
    ModeCompany co;
    co.addEmployee("E0001", "2026-27");
    co.addEmployee("E0002", "2026-27");
    shell::globals().xyear = "2026-27";
    ASSERT_TRUE(company::refillEmployeeList(co.zarel, "2026-27", ui::boxes()));
    // Employee mode changes the current directory, which belongs to the whole process; it is kept
    // here and put back at the end so other tests start from the same place.
    const auto before = std::filesystem::current_path();

    QMainWindow main;
    shell::setMainWindow(&main);
    shell::clearOpeners();
    company::registerMenuProcedureOpeners();
    salaryform::registerSalaryFormOpeners();
    shell::installMainMenu(&main);
    ASSERT_TRUE(shell::mainMenuShown(&main));
    const int mainPads = int(main.menuBar()->actions().size());

    ASSERT_TRUE(shell::runOpener("employeemenu"));
    EXPECT_FALSE(shell::mainMenuShown(&main));
    const std::vector<std::pair<QString, bool>> offered = {{"&Select Employee", true}, {"&Back", true}};
    EXPECT_EQ(bar(main), offered);
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), co.zarel));

    auto* picker = openWindow<salaryform::PickerWindow>();
    ASSERT_NE(picker, nullptr);
    // Rows count from 0, so row 1 is E0002.
    picker->pickRow(1);
    QApplication::processEvents();
    auto* form = openWindow<salaryform::SalaryForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shell::globals().msalary.data(), form);
    EXPECT_EQ(taxengine::rows::trimmed(shell::globals().xcode), "E0002");
    // emp is false just as long as the salary form is open. The two pads are greyed over the same
    // span.
    EXPECT_FALSE(shell::globals().emp);
    EXPECT_EQ(bar(main), (std::vector<std::pair<QString, bool>>{{"&Select Employee", false}, {"&Back", false}}));
    pad(main, "&Back")->trigger();   // greyed: nothing happens
    EXPECT_FALSE(shell::mainMenuShown(&main));
    EXPECT_EQ(form->tabs()->count(), 12);
    EXPECT_EQ(salaryform::activeMonth(), form->frame().page(1));

    form->close();
    QApplication::processEvents();
    EXPECT_TRUE(shell::globals().emp);
    EXPECT_FALSE(shell::globals().msalary);
    EXPECT_EQ(salaryform::activeMonth(), nullptr);
    EXPECT_EQ(bar(main), offered);

    pad(main, "&Back")->trigger();
    EXPECT_TRUE(shell::mainMenuShown(&main));
    EXPECT_EQ(int(main.menuBar()->actions().size()), mainPads);
    // Going back drops the picked employee: code, name and birth date are emptied, while sex
    // becomes "M" rather than blank.
    const shell::Globals& g = shell::globals();
    EXPECT_TRUE(g.xcode.empty());
    EXPECT_TRUE(g.xname.empty());
    EXPECT_EQ(g.xsex, "M");
    EXPECT_TRUE(g.xdob.isEmpty());
    EXPECT_FALSE(g.d80u);
    EXPECT_EQ(main.windowTitle(),
              ui::fromCp1252("Gr\xFCn Traders - (TAX01)  | 2026-27 |   Tavrolenix - Software on Tax Deducted At Source"));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), co.app));
    std::filesystem::current_path(before);
    // main is a local, so the shell lets go of it while it still exists.
    shell::setMainWindow(nullptr);
    shell::clearOpeners();
}

// The employee menu is installed directly here, without the main menu before it. Closing must
// leave the globals and both pads as they were, and show no message.
TEST(EmployeeMode, ThePickerClosedWithoutAPickOpensNothing) {
    ui::ScriptedMessageBoxes boxes;
    ModeCompany co;
    co.addEmployee("E0001", "2026-27");
    shell::globals().xyear = "2026-27";
    QMainWindow main;
    shell::setMainWindow(&main);
    shell::clearOpeners();
    company::registerMenuProcedureOpeners();
    salaryform::registerSalaryFormOpeners();
    salaryform::installEmployeeMenu();
    auto* picker = salaryform::openPicker();
    ASSERT_NE(picker, nullptr);
    picker->close();
    QApplication::processEvents();
    EXPECT_EQ(openWindow<salaryform::SalaryForm>(), nullptr);
    EXPECT_TRUE(shell::globals().xcode.empty());
    EXPECT_TRUE(shell::globals().emp);
    EXPECT_EQ(bar(main), (std::vector<std::pair<QString, bool>>{{"&Select Employee", true}, {"&Back", true}}));
    EXPECT_TRUE(boxes.records().empty());
    shell::setMainWindow(nullptr);
    shell::clearOpeners();
}

}  // namespace

namespace {

// sendEvent delivers the press at once and straight to w, whichever widget has the focus, so its
// effect can be checked on the next line.
void key(QWidget* w, int k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

TEST(EmployeeMode, ThePickerWindowNarrowsAsTheUserTypesAndPicksByEnter) {
    ui::ScriptedMessageBoxes boxes;
    FakePages pages;
    ModeCompany co;
    for (const char* code : {"E0001", "E0002", "E0003"}) co.addEmployee(code, "2026-27");
    shell::globals().xyear = "2026-27";
    QMainWindow main;
    shell::setMainWindow(&main);
    shell::clearOpeners();
    salaryform::registerSalaryFormOpeners();
    auto* picker = salaryform::openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->list()->model()->rowCount(), 3);
    picker->search()->setFocus();
    // The codes share E000, so the last character is what tells them apart. The lower-case text
    // also checks that case is ignored.
    for (QChar c : QString("e0002")) key(picker->search(), c.unicode(), c);
    EXPECT_EQ(picker->list()->model()->rowCount(), 1);
    EXPECT_TRUE(picker->list()->isVisibleTo(picker));
    key(picker->search(), Qt::Key_Return);
    // Return in the search box moves to the first row left by the search, and a second Return,
    // sent to the list, makes the pick.
    EXPECT_EQ(picker->list()->currentIndex().row(), 0);
    key(picker->list(), Qt::Key_Return);
    QApplication::processEvents();
    auto* form = openWindow<salaryform::SalaryForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(taxengine::rows::trimmed(shell::globals().xcode), "E0002");
    form->close();
    QApplication::processEvents();
    EXPECT_TRUE(shell::globals().emp);
    shell::setMainWindow(nullptr);
    shell::clearOpeners();
}

}  // namespace
