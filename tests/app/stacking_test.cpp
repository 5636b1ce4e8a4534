// On a 1366x768 screen under a window manager, the main window maximised and a
// company open: the forms reached through a section picker (Payment, Master
// Maintenance) stay above the main window after its menu bar is clicked, though the
// picker that opened them is gone; a form whose contents grow and a message of many
// lines still fit the screen.
#include "app/registry.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

#include "fixtures/qtapp.h"
#include "fixtures/xstack.h"
#include "ledger/payment_form.h"
#include "masters/otmast_form.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "statements/statement_fixture.h"

using namespace tav;
using namespace tav::test;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
const auto* const kWm = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);

template <class W>
W* shownOf() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

class Stacking : public StatementFixture {
protected:
    void SetUp() override {
        StatementFixture::SetUp();
        deductee("P1", "Jos\xE9 M\xFCller", "ABCPM1234K", 1, 1, "", "194J");
        deductee("P2", "Fa\xE7" "ade Trading", "ABCPF1234K", 2, 1, "", "194J");
        shell::globals().xuser = "ADMIN";
        tav::registerOpeners();
        shell::installMainMenu(&window);
        window.setWindowState(Qt::WindowMaximized);
        window.show();
        ASSERT_TRUE(waitUntilManaged(&window));
        activateByWindowManager(&window);
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window && top->isVisible()) {
                top->hide();
                top->deleteLater();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StatementFixture::TearDown();
    }
    // Picks the section in the picker of `opener` by a click of the mouse on its row.
    void pickThroughPicker(const std::string& opener, const QString& section) {
        const std::set<QWidget*> before = shownWindows();
        ASSERT_TRUE(shell::runOpener(opener));
        settleDisplay(200);
        QWidget* picker = nullptr;
        for (QWidget* w : shownWindows())
            if (!before.count(w)) picker = w;
        ASSERT_NE(picker, nullptr) << opener;
        ASSERT_TRUE(waitUntilManaged(picker));
        auto* grid = picker->findChild<QAbstractItemView*>();
        ASSERT_NE(grid, nullptr);
        int row = -1;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString().trimmed() == section) row = r;
        ASSERT_GE(row, 0) << section.toStdString();
        const QModelIndex cell = grid->model()->index(row, 0);
        grid->scrollTo(cell);
        settleDisplay(100);
        clickByMouse(grid->viewport(), grid->visualRect(cell).center());
        settleDisplay(300);
    }
    // A click on the main window's first menu pad, and another to close its menu.
    void clickMainMenu() {
        QMenuBar* bar = window.menuBar();
        const QRect pad = bar->actionGeometry(bar->actions().front());
        clickByMouse(bar, pad.center());
        clickByMouse(bar, pad.center());
        settleDisplay(200);
    }
    void expectAboveMain(QWidget* form, const std::string& what) {
        ASSERT_TRUE(waitUntilManaged(form)) << what;
        EXPECT_GT(stackPosition(form), stackPosition(&window)) << what << ": when shown";
        clickMainMenu();
        EXPECT_TRUE(form->isVisible()) << what;
        EXPECT_GT(stackPosition(form), stackPosition(&window)) << what << ": after the menu bar was clicked";
        activateByWindowManager(&window);
        EXPECT_GT(stackPosition(form), stackPosition(&window)) << what << ": after the main window was activated";
    }
    bool fits(QWidget* w) const { return area.contains(w->frameGeometry()); }
    std::string where(QWidget* w) const {
        const QRect f = w->frameGeometry();
        return std::to_string(f.x()) + "," + std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" +
               std::to_string(f.height());
    }

    QRect area;
};

TEST_F(Stacking, PaymentOpenedFromItsPickerStaysAboveTheMainWindow) {
    ui::ScriptedMessageBoxes boxes;
    pickThroughPicker("secselcpay", "194J");
    auto* payment = shownOf<ledger::PaymentWindow>();
    ASSERT_NE(payment, nullptr) << boxes.texts().join("|").toStdString();
    expectAboveMain(payment, "Payment");
}

TEST_F(Stacking, MasterMaintenanceStaysAboveAndFitsAfterAnotherSection) {
    ui::ScriptedMessageBoxes boxes;
    pickThroughPicker("secselcm", "194J");
    auto* master = shownOf<masters::ResidentMasterWindow>();
    ASSERT_NE(master, nullptr) << boxes.texts().join("|").toStdString();
    expectAboveMain(master, "Master Maintenance");
    ASSERT_TRUE(fits(master)) << where(master);
    // the section list grows the window: it still lies on the screen, status line and all
    QPushButton* another = nullptr;
    for (QPushButton* b : master->findChildren<QPushButton*>())
        if (b->text() == "Select Another Section") another = b;
    ASSERT_NE(another, nullptr);
    clickByMouse(another, another->rect().center());
    settleDisplay(500);
    auto* grid = master->findChild<QTableView*>();
    ASSERT_TRUE(grid && grid->isVisible());
    EXPECT_TRUE(fits(master)) << where(master);
    // Enter on a row picks it
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    settleDisplay(300);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_TRUE(fits(master)) << where(master);
}

TEST_F(Stacking, AMessageOfManyLinesKeepsItsButtonOnTheScreen) {
    QStringList lines;
    for (int i = 1; i <= 60; ++i) lines << QStringLiteral("=> Table %1 of the company could not be indexed").arg(i);
    QRect frame, button;
    QString shown;
    QTimer::singleShot(400, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        frame = box->frameGeometry();
        shown = box->text();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            ok->click();
        }
    });
    // the real box, not the fixture's script
    ui::MessageBoxHandler* scripted = ui::messageBoxHandler();
    ui::setMessageBoxHandler(nullptr);
    const int answer = ui::messagebox(lines.join('\n'), ui::style::Exclamation, 10000);
    ui::setMessageBoxHandler(scripted);
    EXPECT_EQ(answer, ui::answer::Ok);
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(area.contains(frame)) << frame.height();
    EXPECT_TRUE(area.contains(button));
    EXPECT_TRUE(shown.endsWith("lines (Show Details... lists them all)")) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(lines.front()));
}

}  // namespace
