// On a real display under a window manager: every dialog a sheet opens, and every
// form the deductions window opens, stands above the window that opened it, also
// after that window is clicked (activated) again; and a sheet opened from the
// salary form stands above the salary form.
#include "salarysheets/sheets_fixture.h"

#include <QApplication>
#include <QAbstractButton>
#include <QListWidget>
#include <QTest>

#include <functional>
#include <set>

#include "fixtures/xstack.h"
#include "salarysheets/allowances.h"
#include "salarysheets/openers.h"
#include "salarysheets/perquisites.h"
#include "salarysheets/sheetwindow.h"
#include "taxengine/ded1.h"
#include "taxengine/ded1_form.h"
#include "taxengine/recompute.h"

using namespace tav;
using namespace tav::test;
using namespace tav::salarysheets;

namespace {

// Each test opens a window over the salary form, finds it by comparing the shown windows before
// and after the action, and compares stack positions, first as it appears and then after the
// windows beneath are activated. The fixture registers the openers and, at the end, deletes what
// the test left open. The two sheet tests collect the boxes that can open a dialog and share one
// loop over them, while the deductions test walks its list rows itself. A dialog has to be gone
// before the next control is clicked.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
// googletest sets environments up in the order they were added and tears them down in reverse, so
// within this file Qt is up before the window manager and outlives it.
const auto* const kWm = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);


// The windows that `act` shows.
std::vector<QWidget*> windowsShownBy(const std::function<void()>& act) {
    const std::set<QWidget*> before = shownWindows();
    act();
    // A window reaches the display some time after the call that shows it, so the second reading
    // waits; taken at once it could miss a window.
    settleDisplay(100);
    std::vector<QWidget*> out;
    for (QWidget* w : shownWindows())
        if (!before.count(w)) out.push_back(w);
    return out;
}
// The one window that `act` shows; null when it shows none or several.
QWidget* windowShownBy(const std::function<void()>& act) {
    const std::vector<QWidget*> shown = windowsShownBy(act);
    return shown.size() == 1 ? shown.front() : nullptr;
}

class Stacking : public SheetsTest {
protected:
    void SetUp() override {
        // Clearing comes first: done after the registrations it would drop the names that
        // runOpener looks up.
        shell::clearOpeners();
        taxengine::registerTaxEngine();
        registerSheetOpeners();
    }
    void TearDown() override {
        // The salary form is left out because the fixture's own pointer still holds it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != form.get()) delete top;
        // No event loop is running to carry out deleteLater, so pending deletions are flushed by
        // hand before the base class tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SheetsTest::TearDown();
    }
    // The salary form, shown and worked in.
    void showSalaryForm() {
        form->setWindowTitle("Salary");
        form->setEnabled(true);
        form->resize(700, 500);
        form->show();
        ASSERT_TRUE(waitUntilManaged(form.get()));
        activateByWindowManager(form.get());
    }
    // `upper` stands above `lower`, also once `lower` (and then `below`, when given)
    // has been activated again.
    static void expectAbove(QWidget* upper, QWidget* lower, QWidget* below, const std::string& what) {
        ASSERT_TRUE(waitUntilManaged(upper)) << what;
        EXPECT_GT(stackPosition(upper), stackPosition(lower)) << what << ": when shown";
        // Activation normally raises a window, so this step would bring lower to the top if
        // nothing kept upper over it.
        activateByWindowManager(lower);
        EXPECT_GT(stackPosition(upper), stackPosition(lower)) << what << ": after its opener was clicked";
        if (below) {
            activateByWindowManager(below);
            EXPECT_GT(stackPosition(upper), stackPosition(lower)) << what << ": after the salary form was clicked";
        }
    }
    // Tries Escape, then the Ok button, then plain deletion. The child is read again after each
    // flush, because the earlier pointer may belong to a dialog that has just been destroyed.
    static void closeDialog(SheetWindow* sheet) {
        SheetWindow* d = sheet->child();
        if (!d) return;
        QTest::keyClick(d, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if ((d = sheet->child())) {
            if (auto* ok = qobject_cast<QAbstractButton*>(d->control("Ok"))) ok->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if ((d = sheet->child())) delete d;   // a dialog left only by its own buttons
        ASSERT_EQ(sheet->child(), nullptr);
        settleDisplay(100);
    }
    // Each control opens its dialog by a click, or by a double click every second time.
    void eachDialogAbove(SheetWindow* sheet, const std::vector<std::string>& controls) {
        bool twice = false;
        for (const std::string& name : controls) {
            QWidget* box = sheet->control(name);
            ASSERT_NE(box, nullptr) << name;
            // The previous round ended with the salary form activated, so the sheet is brought
            // forward before its box is clicked.
            activateByWindowManager(sheet);
            const std::vector<QWidget*> all =
                windowsShownBy([&] { clickByMouse(box, box->rect().center(), twice ? 2 : 1); });
            ASSERT_EQ(all.size(), 1u) << name << " " << boxes.texts().join("|").toStdString()
                                      << (all.empty() ? "" : all.back()->windowTitle().toStdString());
            QWidget* shown = all.front();
            // The new window must be the sheet's own child, since closeDialog reaches the dialog
            // only through child().
            ASSERT_EQ(shown, sheet->child()) << name;
            expectAbove(shown, sheet, form.get(), name + (twice ? " (double click)" : " (click)"));
            closeDialog(sheet);
            twice = !twice;
        }
    }
};

TEST_F(Stacking, TheAllowanceSheetAndEachOfItsDialogs) {
    employee({}, 6);
    showSalaryForm();
    // The ASSERT inside the lambda ends only the lambda. If no window appears, shown is null, the
    // cast keeps it null, and the ASSERT_NE below ends the test.
    QWidget* shown = windowShownBy([] { ASSERT_TRUE(shell::runOpener("allowances")); });
    auto* sheet = dynamic_cast<SheetWindow*>(shown);
    ASSERT_NE(sheet, nullptr);
    expectAbove(sheet, form.get(), nullptr, "the allowance sheet");
    std::vector<std::string> heads;
    for (const AllowanceHead& h : kAllowanceHeads)
        if (h.dialog && sheet->sheet().enabled(h.field) && sheet->sheet().visible(h.field)) heads.push_back(h.field);
    // Guards against a filter that lets too little through: with an empty list the loop would pass
    // without opening a single dialog.
    ASSERT_GE(heads.size(), 11u);
    eachDialogAbove(sheet, heads);
}

TEST_F(Stacking, ThePerquisiteSheetAndEachOfItsDialogs) {
    employee({}, 6);
    showSalaryForm();
    QWidget* shown = windowShownBy([] { ASSERT_TRUE(shell::runOpener("perquisite")); });
    auto* sheet = dynamic_cast<SheetWindow*>(shown);
    ASSERT_NE(sheet, nullptr);
    expectAbove(sheet, form.get(), nullptr, "the perquisite sheet");
    std::vector<std::string> lines;
    for (const PerquisiteLine& l : kPerquisiteLines)
        if (l.dialog && sheet->sheet().enabled(l.box) && sheet->sheet().visible(l.box)) lines.push_back(l.box);
    ASSERT_GE(lines.size(), 5u);
    eachDialogAbove(sheet, lines);
}

TEST_F(Stacking, TheDeductionsWindowAndTheFormsOfItsSections) {
    employee({}, 6);
    showSalaryForm();
    QWidget* shown = windowShownBy([this] { taxengine::openDed1(form.get()); });
    auto* ded1 = dynamic_cast<taxengine::Ded1Form*>(shown);
    ASSERT_NE(ded1, nullptr);
    expectAbove(ded1, form.get(), nullptr, "the deductions window");
    QListWidget* list = ded1->list();
    int opened = 0;
    bool twice = false;
    for (int row = 0; row < list->count(); ++row) {
        const int no = list->item(row)->data(Qt::UserRole).toInt();
        // A section whose choice names no dialog for this year has no form to stack, so its row is
        // skipped and the alternation of clicks does not advance.
        if (taxengine::ded1Choose(no, ded1->logic().ay()).dialog.empty()) continue;
        activateByWindowManager(ded1);
        // The click goes to the row's rectangle in the viewport, which has to be scrolled into
        // view to be hit.
        list->scrollToItem(list->item(row));
        const std::vector<QWidget*> shown = windowsShownBy([&] {
            clickByMouse(list->viewport(), list->visualItemRect(list->item(row)).center(), twice ? 2 : 1);
        });
        ASSERT_EQ(shown.size(), 1u) << list->item(row)->text().toStdString() << " " << boxes.texts().join("|").toStdString();
        QWidget* form80 = shown.front();
        expectAbove(form80, ded1, form.get(), list->item(row)->text().toStdString());
        // some are left only by their OK
        for (QAbstractButton* b : form80->findChildren<QAbstractButton*>())
            if (b->text().remove('&').compare("OK", Qt::CaseInsensitive) == 0) {
                // The loop stops at the first match, since the click may close the form that owns
                // the remaining buttons.
                b->click();
                break;
            }
        // Visibility is asked before the flush below, which may destroy the form if it was closed
        // with deleteLater.
        if (form80->isVisible()) form80->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleDisplay(100);
        ASSERT_TRUE(ded1->isEnabled()) << list->item(row)->text().toStdString() << " gave the window back";
        ++opened;
        twice = !twice;
    }
    // Two opened forms mean that both the single and the double click were tried.
    EXPECT_GE(opened, 2);
}

}  // namespace
