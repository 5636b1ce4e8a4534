#include "shell/users_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <filesystem>

#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/users.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::shell;
using tav::ui::ScriptedMessageBoxes;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The texts of the boxes shown, joined by "|".
std::string shown(const ScriptedMessageBoxes& boxes) { return boxes.texts().join('|').toStdString(); }

void key(QWidget* w, Qt::Key k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    settle();
}

void doubleClick(QListWidget* list, int row) {
    QWidget* vp = list->viewport();
    const QPointF pos = QRectF(list->visualItemRect(list->item(row))).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        QMouseEvent ev(t, pos, vp->mapToGlobal(pos), Qt::LeftButton,
                       t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &ev);
    }
    settle();
}

class UserForms : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        clearOpeners();
        secrets::setFastHashForTests(true);
        secrets::setKeyDirForTests((fs::path(tmp.path()) / "key").string());
        globals().xwdir = tmp.path() + "/";
        paths::setAppDir(tmp.path());
        prepareUsers();
        registerOpener("yearselc", [this] { ++pickerOpened; });
        registerOpener("user", [this] { ++signInOpened; });
    }
    void TearDown() override {
        clearOpeners();
        paths::setAppDir({});
        secrets::setKeyDirForTests({});
        secrets::setFastHashForTests(false);
        resetGlobals();
    }
    template <class W>
    void showActive(W& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        settle();
        ASSERT_TRUE(w.isActiveWindow());
    }

    test::TempDir tmp;
    int pickerOpened = 0;
    int signInOpened = 0;
};

}  // namespace

TEST_F(UserForms, SignInRefusesAWrongPasswordAndAcceptsTheRightOne) {
    ASSERT_TRUE(addUser("RAM", "PW1", "PW1").ok);
    UserWindow w;
    showActive(w);
    EXPECT_EQ(w.windowTitle(), "USER WINDOW");
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(w.passwordBox()->echoMode(), QLineEdit::Password);

    ScriptedMessageBoxes boxes;
    w.nameBox()->setText("RAM");
    w.nameBox()->setFocus(Qt::OtherFocusReason);
    key(w.nameBox(), Qt::Key_Tab);
    ASSERT_TRUE(w.passwordBox()->hasFocus());
    EXPECT_TRUE(boxes.records().empty());

    // Wrong (a longer password that begins with the right one), left by Tab.
    w.passwordBox()->setText("PW12");
    key(w.passwordBox(), Qt::Key_Tab);
    EXPECT_EQ(shown(boxes), "Enter proper password or user");
    EXPECT_EQ(boxes.records()[0].flags, 0);
    EXPECT_EQ(boxes.records()[0].title, ui::productName());
    EXPECT_TRUE(globals().xuser.empty());
    EXPECT_TRUE(w.passwordBox()->hasFocus());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.close());   // no sign-in, no closing
    EXPECT_EQ(pickerOpened, 0);

    // Right, by Enter.
    w.passwordBox()->setText("PW1");
    key(w.passwordBox(), Qt::Key_Return);
    EXPECT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(globals().xuser, "RAM");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(pickerOpened, 1);
    EXPECT_TRUE(globals().xpassword.empty());
}

TEST_F(UserForms, EnteringThePasswordBoxNeedsAKnownName) {
    ASSERT_TRUE(addUser("RAMESH", "PW1", "PW1").ok);
    UserWindow w;
    showActive(w);
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {{"", "Enter User Name"}, {"RAME", "Enter proper user"}};
    for (const Case& c : cases) {
        ScriptedMessageBoxes boxes;
        w.nameBox()->setText(c.name);
        w.nameBox()->setFocus(Qt::OtherFocusReason);
        settle();
        key(w.nameBox(), Qt::Key_Tab);
        // One message only: being sent back is no test of the sign-in.
        EXPECT_EQ(shown(boxes), c.message) << c.name;
        EXPECT_TRUE(w.nameBox()->hasFocus()) << c.name;
    }
    EXPECT_TRUE(globals().xuser.empty());
}

TEST_F(UserForms, MaintenanceCannotCloseWhileEmptyAndOpensTheSignInWhenClosed) {
    UserMaintenanceWindow w;
    showActive(w);
    EXPECT_EQ(w.windowTitle(), "USER WINDOW");
    EXPECT_EQ(w.cvf(), 0);
    EXPECT_TRUE(w.addButton()->isEnabled());
    EXPECT_FALSE(w.modifyButton()->isEnabled());
    EXPECT_FALSE(w.close());

    ScriptedMessageBoxes boxes;
    // Entering PASSWORD with no name, RE-PASSWORD with no password.
    w.passwordBox()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(w.nameBox()->hasFocus());
    w.nameBox()->setText("RAM");
    w.rePasswordBox()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(w.passwordBox()->hasFocus());
    EXPECT_EQ(shown(boxes), "Enter User Name|Enter PASSWORD");

    // The boxes take only letters and digits, ten at most.
    w.nameBox()->clear();
    w.nameBox()->setFocus();
    for (const char* typed : {"R", "-", "A", " ", "M"}) {
        QKeyEvent ev(QEvent::KeyPress, int(typed[0]), Qt::NoModifier, typed);
        QApplication::sendEvent(w.nameBox(), &ev);
    }
    EXPECT_EQ(w.nameBox()->text(), "RAM");
    EXPECT_EQ(w.passwordBox()->maxLength(), 10);

    w.passwordBox()->setText("PW1");
    w.rePasswordBox()->setText("PW1");
    w.addButton()->click();
    settle();
    EXPECT_EQ(boxes.records().size(), 2u);
    ASSERT_EQ(w.list()->count(), 1);
    EXPECT_EQ(w.list()->item(0)->text(), "RAM");
    EXPECT_TRUE(w.nameBox()->text().isEmpty());
    EXPECT_TRUE(w.passwordBox()->text().isEmpty());
    EXPECT_TRUE(w.rePasswordBox()->text().isEmpty());
    EXPECT_EQ(w.cvf(), 1);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The close button came back (the window was shown anew); the list has the focus.
    EXPECT_EQ(w.focusWidget(), w.list());

    EXPECT_EQ(signInOpened, 0);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(signInOpened, 1);
}

TEST_F(UserForms, ModifyAsksForTheCurrentPasswordAndNeverShowsOne) {
    ASSERT_TRUE(addUser("RAM", "OLD1", "OLD1").ok);
    ASSERT_TRUE(addUser("SITA", "S1", "S1").ok);
    UserMaintenanceWindow w;
    showActive(w);
    ASSERT_EQ(w.list()->count(), 2);
    // Users exist, but the count starts at 0: CANCEL (or ADD, MODIFY) counts them.
    EXPECT_FALSE(w.close());

    ScriptedMessageBoxes boxes;
    w.passwordBox()->setText("typed");
    doubleClick(w.list(), 0);
    EXPECT_EQ(w.nameBox()->text(), "RAM");
    EXPECT_TRUE(w.passwordBox()->text().isEmpty());
    EXPECT_TRUE(w.currentPasswordBox()->text().isEmpty());
    EXPECT_FALSE(w.addButton()->isEnabled());
    EXPECT_TRUE(w.modifyButton()->isEnabled());
    EXPECT_TRUE(w.currentPasswordBox()->isEnabled());

    // Empty boxes change nothing.
    w.modifyButton()->click();
    settle();
    EXPECT_EQ(shown(boxes), "Enter PASSWORD");
    EXPECT_TRUE(w.passwordBox()->hasFocus());

    w.passwordBox()->setText("NEW1");
    w.rePasswordBox()->setText("NEW1");
    w.currentPasswordBox()->setText("WRONG");
    w.modifyButton()->click();
    settle();
    EXPECT_EQ(shown(boxes), "Enter PASSWORD|Enter proper current password");
    EXPECT_TRUE(w.currentPasswordBox()->hasFocus());
    EXPECT_TRUE(w.modifyButton()->isEnabled());
    EXPECT_TRUE(signIn("RAM", "OLD1").ok);

    w.currentPasswordBox()->setText("OLD1");
    w.modifyButton()->click();
    settle();
    EXPECT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(signIn("RAM", "NEW1").ok);
    EXPECT_FALSE(signIn("RAM", "OLD1").ok);
    EXPECT_TRUE(w.addButton()->isEnabled());
    EXPECT_FALSE(w.modifyButton()->isEnabled());
    EXPECT_FALSE(w.currentPasswordBox()->isEnabled());
    EXPECT_TRUE(w.nameBox()->text().isEmpty());
    EXPECT_EQ(w.cvf(), 2);

    // CANCEL leaves the modify mode.
    doubleClick(w.list(), 1);
    EXPECT_EQ(w.nameBox()->text(), "SITA");
    w.cancelButton()->click();
    settle();
    EXPECT_TRUE(w.nameBox()->text().isEmpty());
    EXPECT_TRUE(w.addButton()->isEnabled());
    EXPECT_FALSE(w.modifyButton()->isEnabled());
    EXPECT_TRUE(w.close());
    EXPECT_EQ(signInOpened, 1);
}

TEST_F(UserForms, EnterMovesOnAndCancelOrEscapeEndTheWindowWhenNothingIsLeftToCancel) {
    ASSERT_TRUE(addUser("RAM", "OLD1", "OLD1").ok);
    {
        // sign-in: Enter in USER NAME goes on to PASSWORD, whose check finds the name
        UserWindow w;
        showActive(w);
        ScriptedMessageBoxes boxes;
        w.nameBox()->setText("RAM");
        w.nameBox()->setFocus();
        key(w.nameBox(), Qt::Key_Return);
        EXPECT_TRUE(w.passwordBox()->hasFocus());
        EXPECT_TRUE(boxes.records().empty()) << shown(boxes);
    }
    UserMaintenanceWindow w;
    showActive(w);
    ScriptedMessageBoxes boxes;
    w.nameBox()->setText("SITA");
    w.nameBox()->setFocus();
    key(w.nameBox(), Qt::Key_Return);
    EXPECT_TRUE(w.passwordBox()->hasFocus());
    // CANCEL with something typed clears it and the window stays
    w.cancelButton()->click();
    settle();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.nameBox()->text().isEmpty());
    EXPECT_EQ(signInOpened, 0);
    // with nothing left to cancel it ends the window, as Escape does
    w.cancelButton()->click();
    settle();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(signInOpened, 1);
    UserMaintenanceWindow again;
    showActive(again);
    again.nameBox()->setText("SITA");
    key(&again, Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(signInOpened, 2);
    EXPECT_TRUE(boxes.records().empty()) << shown(boxes);
}

TEST_F(UserForms, OpenersShowOneWindowEach) {
    clearOpeners();
    registerUserOpeners();
    ASSERT_TRUE(hasOpener("user"));
    ASSERT_TRUE(hasOpener("userm"));
    ASSERT_TRUE(runOpener("userm"));
    ASSERT_TRUE(runOpener("userm"));
    int maintenance = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "userm" && top->isVisible()) ++maintenance;
    EXPECT_EQ(maintenance, 1);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "userm") delete top;
}
