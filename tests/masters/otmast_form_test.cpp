// Wiring of the deductee-master windows: the section picker, the resident master and
// the section-195 master, driven through their widgets (offscreen).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "fixtures/qtapp.h"
#include "masters/otmast95_form.h"
#include "masters/otmast_form.h"
#include "masters/sectionpicker_form.h"
#include "otmast_fixture.h"

using namespace tav;
using namespace tav::masters;
using tav::test::MastersFolder;

namespace {

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so it must not be deleted here.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Handling one event can queue others, such as a focus change after a show or a close, so one
// round might not be enough.
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// Sent straight to the widget, whether it has the focus or not. The event carries no text, so it
// suits Tab and Return; characters are put in with setText().
void key(QWidget* w, Qt::Key k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    settle();
}

void mouse(QWidget* viewport, QPoint at, std::initializer_list<QEvent::Type> types) {
    const QPointF pos(at);
    for (QEvent::Type t : types) {
        // After a release no button is held any more, so the state is empty there while the button
        // that caused the event is still the left one.
        QMouseEvent ev(t, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                       t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &ev);
    }
    settle();
}

void clickCell(QTableView* view, int row, int column) {
    // Item views take the mouse on their viewport, and visualRect() is in its coordinates.
    mouse(view->viewport(), view->visualRect(view->model()->index(row, column)).center(),
          {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}

void doubleClick(QTreeWidget* list, int row) {
    // The order in which Qt delivers a double click: the second press arrives as the double-click
    // event.
    mouse(list->viewport(), list->visualItemRect(list->topLevelItem(row)).center(),
          {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
           QEvent::MouseButtonRelease});
}

// A mouse click on a button as the user makes it: the press brings the focus (the
// button's check runs), then the press and release arrive and click unless the
// check refused.
void press(QPushButton* b) {
    b->setFocus(Qt::MouseFocusReason);
    mouse(b, b->rect().center(), {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}

class MasterWindows : public MastersFolder {
protected:
    void SetUp() override {
        MastersFolder::SetUp();
        // The openers only note their name, so a test sees which window was asked for without one
        // being made. They hold this, and the base class clears them both before this point and in
        // TearDown().
        shell::registerOpener("otmast", [this] { opened += "otmast;"; });
        shell::registerOpener("95otmast", [this] { opened += "95otmast;"; });
    }
    template <class W>
    void showActive(W& w) {
        w.show();
        // Focus checks need an active window. A failed assertion here leaves only this helper, and
        // the test itself goes on.
        QApplication::setActiveWindow(&w);
        settle();
        ASSERT_TRUE(w.isActiveWindow());
    }
    // Codes are compared whole, with their padding: 194 is found as "194 ". An unknown code gives
    // -1.
    int rowOf(const char* code) const {
        const std::vector<SectionEntry> s = sectionList(app());
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].code == code) return int(i);
        return -1;
    }
    std::string opened;
};

}  // namespace

TEST_F(MasterWindows, PickerOpensTheMasterOfThePickedSection) {
    {
        auto* w = new SectionPickerWindow;
        QPointer<SectionPickerWindow> alive(w);
        // Picking closes the window, which may then be deleted, so it lives on the heap and is
        // followed by a QPointer. Gone or merely hidden both count as closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        showActive(*w);
        EXPECT_EQ(w->windowTitle(), "Select Section for Master entry");
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(w->grid()->verticalHeader()->isVisible());
        EXPECT_EQ(w->grid()->model()->headerData(0, Qt::Horizontal).toString(), "Section");
        EXPECT_EQ(w->grid()->model()->headerData(1, Qt::Horizontal).toString(), "Description");
        EXPECT_EQ(w->grid()->model()->rowCount(), int(sectionList(app()).size()));
        clickCell(w->grid(), rowOf("194 "), 0);
        EXPECT_EQ(shell::globals().xsec, "194 ");
        EXPECT_EQ(shell::globals().xsecd, "Dividends");
        EXPECT_EQ(opened, "otmast;");
        EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    }
    {
        opened.clear();
        SectionPickerWindow w;
        showActive(w);
        // Return has to pick the whole row even when the current cell is not the one with the
        // section code.
        w.grid()->setCurrentIndex(w.grid()->model()->index(rowOf("195 "), 1));   // the Description cell
        key(w.grid(), Qt::Key_Return);
        EXPECT_TRUE(w.picked());
        EXPECT_EQ(shell::globals().xsec, "195 ");
        EXPECT_EQ(opened, "95otmast;");
    }
    {
        opened.clear();
        // The block before left 195 here; a known value shows that closing without a pick changes
        // nothing.
        shell::globals().xsec = "194C";
        SectionPickerWindow w;
        showActive(w);
        w.close();
        EXPECT_EQ(opened, "");
        EXPECT_EQ(shell::globals().xsec, "194C");
    }
}

TEST_F(MasterWindows, ResidentMasterFromTypingToDeleting) {
    auto* w = new ResidentMasterWindow;
    QPointer<ResidentMasterWindow> alive(w);
    w->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(w->opened());
    showActive(*w);
    EXPECT_EQ(w->windowTitle(), "Master Maintenance - Payments to contractors - Sec. 194C");
    EXPECT_EQ(w->stateList()->currentText(), "DELHI");
    EXPECT_FALSE(w->modifyButton()->isEnabled());
    EXPECT_FALSE(w->lowRateBox()->isEnabled());

    // the name needs a code first
    w->codeBox()->setFocus(Qt::OtherFocusReason);
    settle();
    // Tab from an empty code is refused: the message appears and the focus comes back.
    key(w->codeBox(), Qt::Key_Tab);
    EXPECT_EQ(shown(), "=> Code can't be Blank ");
    EXPECT_TRUE(w->codeBox()->hasFocus());

    w->codeBox()->setText("ven1");
    // Moving the focus runs the check of the code box, which also turns ven1 into capitals.
    w->nameBox()->setFocus(Qt::TabFocusReason);
    settle();
    w->nameBox()->setText("arun kumar");
    key(w->nameBox(), Qt::Key_Tab);   // leaving the name goes on to the PAN
    EXPECT_EQ(w->codeBox()->text(), "VEN1");
    EXPECT_EQ(w->nameBox()->text(), "Arun Kumar");
    EXPECT_TRUE(w->panBox()->hasFocus());
    w->panBox()->setText("abcpd1234e");
    key(w->panBox(), Qt::Key_Tab);
    EXPECT_EQ(w->panBox()->text(), "ABCPD1234E");
    EXPECT_EQ(w->statusList()->currentIndex(), 0);

    press(w->saveButton());
    ASSERT_EQ(rows("ot_mast").size(), 1u);
    EXPECT_EQ(text("ot_mast", rows("ot_mast")[0], "ocode"), "VEN1");
    EXPECT_TRUE(w->codeBox()->text().isEmpty());
    ASSERT_EQ(w->list()->topLevelItemCount(), 1);
    EXPECT_EQ(w->list()->topLevelItem(0)->text(0), "Arun Kumar");

    // A double click loads the master for change. Code and list are then locked, and Save gives
    // way to Modify and Delete.
    doubleClick(w->list(), 0);
    EXPECT_EQ(w->nameBox()->text(), "Arun Kumar");
    EXPECT_TRUE(w->modifyButton()->isEnabled());
    EXPECT_TRUE(w->deleteButton()->isEnabled());
    EXPECT_FALSE(w->saveButton()->isEnabled());
    EXPECT_FALSE(w->codeBox()->isEnabled());
    EXPECT_FALSE(w->list()->isEnabled());

    press(w->deleteButton());
    EXPECT_EQ(boxes.texts().back().toStdString(), "Entry Deleted !");
    EXPECT_TRUE(rows("ot_mast").empty());
    settle();
    // Deleting here ends with a message and closes the window, and no other master is opened in
    // its place.
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_EQ(opened, "");
}

TEST_F(MasterWindows, ResidentSaveRefusalKeepsTheTypedBoxes) {
    ResidentMasterWindow w;
    showActive(w);
    w.codeBox()->setText("X1");
    w.nameBox()->setText("Someone");
    // Here Save refuses the placeholder, which the section-195 master accepts. The boxes are
    // filled directly, so no leave step has run before the button is reached.
    w.panBox()->setText("PANAPPLIED");
    press(w.saveButton());
    // on reaching Save, and again on the press
    EXPECT_TRUE(boxes.texts().join('|').contains("=> Enter proper PAN Number"));
    EXPECT_TRUE(rows("ot_mast").empty());
    EXPECT_EQ(w.nameBox()->text(), "Someone");
    EXPECT_TRUE(w.panBox()->hasFocus());
}

TEST_F(MasterWindows, PickingSection195InTheGridOpensItsMaster) {
    auto* w = new ResidentMasterWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ResidentMasterWindow> alive(w);
    showActive(*w);
    w->selectSectionButton()->click();
    settle();
    ASSERT_TRUE(w->sectionGrid()->isVisible());
    // Another resident section stays in this window and changes its title. Section 195 below
    // closes the window and calls the opener of the other master.
    clickCell(w->sectionGrid(), rowOf("194A"), 0);
    EXPECT_FALSE(w->sectionGrid()->isVisible());
    EXPECT_EQ(w->windowTitle(), "Master Maintenance - Interest other than interest on securities - Sec. 194A");
    w->selectSectionButton()->click();
    settle();
    clickCell(w->sectionGrid(), rowOf("195 "), 0);
    settle();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_EQ(opened, "95otmast;");
}

TEST_F(MasterWindows, NonResidentMasterWiring) {
    // The window reads the section while it is being built, so both values are set first.
    shell::globals().xsec = "195 ";
    shell::globals().xsecd = "Other sums payable to a non-resident";
    NonResidentMasterWindow w;
    ASSERT_TRUE(w.opened());
    showActive(w);
    EXPECT_EQ(w.windowTitle(), "Master Maintenance - Other sums payable to a non-resident");
    EXPECT_EQ(w.underSectionList()->count(), 14);
    EXPECT_EQ(w.underSectionList()->currentText(), "195");
    EXPECT_EQ(w.statusList()->currentText(), "Individual");
    EXPECT_EQ(w.tdsAtList()->currentText(), "Full Rate as per  I.T.");

    // nothing typed: the collected message, the focus to the code, nothing saved
    press(w.saveButton());
    EXPECT_EQ(shown(), "=> Code can't be Blank \n=> Name can't be Blank\n=> PAN Number is Blank");
    EXPECT_TRUE(w.codeBox()->hasFocus());
    EXPECT_TRUE(rows("ot_mast").empty());

    w.codeBox()->setText("nr1");
    w.nameBox()->setText("john smith");
    w.panBox()->setFocus(Qt::TabFocusReason);
    settle();
    // Leaving an empty PAN brings up the placeholders and sets the status to Others, stored as 10
    // at the end.
    key(w.panBox(), Qt::Key_Tab);
    EXPECT_TRUE(w.placeholderList()->isVisible());
    EXPECT_EQ(w.statusList()->currentText(), "Others");
    w.placeholderList()->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    emit w.placeholderList()->activated(0);
    settle();
    EXPECT_EQ(w.panBox()->text(), "PANNOTAVBL");
    w.rateBox()->setText("10");
    w.rateBox()->setFocus(Qt::OtherFocusReason);
    settle();
    // The total is worked out when the rate box loses the focus; setText() alone would not do it.
    // With no surcharge entered, 10 is shown with four decimals.
    w.surchargeBox()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(w.totalBox()->text(), "10.0000");
    // no country list is shipped: the country's code number is typed
    ASSERT_TRUE(w.countryList()->isEditable());
    w.countryList()->lineEdit()->setText("113");
    press(w.saveButton());
    ASSERT_EQ(rows("ot_mast").size(), 1u);
    EXPECT_EQ(number("ot_mast", rows("ot_mast")[0], "country"), Decimal(113));
    EXPECT_EQ(w.countryList()->currentText(), "");   // cleared for the next master
    EXPECT_EQ(text("ot_mast", rows("ot_mast")[0], "ocode"), "NR1");
    EXPECT_EQ(text("ot_mast", rows("ot_mast")[0], "name"), "John Smith");
    EXPECT_EQ(number("ot_mast", rows("ot_mast")[0], "status"), Decimal(10));
    EXPECT_EQ(w.list()->topLevelItemCount(), 1);
}
