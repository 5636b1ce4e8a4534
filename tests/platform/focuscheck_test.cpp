#include "platform/ui/focuscheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "fixtures/qtapp.h"

#include "platform/ui/messagebox.h"

using namespace tav::ui;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void settle() { QCoreApplication::processEvents(); }

void key(QWidget* w, Qt::Key k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Space ? " " : "");
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, k == Qt::Key_Space ? " " : "");
    QApplication::sendEvent(w, &release);
    settle();
}

// A mouse click as the toolkit delivers it: the press gives the button the focus
// first, then the press and the release reach it. `quick`: the release arrives
// before anything else has been handled.
void click(QWidget* w, bool quick = false) {
    w->setFocus(Qt::MouseFocusReason);
    const QPointF pos = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    if (!quick) settle();
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    settle();
}

// A form with a name box, an other box and a Save button whose check refuses an
// empty name.
class Form : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        name = new QLineEdit(&window);
        other = new QLineEdit(&window);
        save = new QPushButton("&Save", &window);
        layout->addWidget(name);
        layout->addWidget(other);
        layout->addWidget(save);
        QObject::connect(save, &QPushButton::clicked, [this] { ++clickedSignals; });
        onFocusCheck(save, [this]() -> QWidget* {
            ++checks;
            if (!name->text().trimmed().isEmpty()) return nullptr;
            messagebox("Name is empty", 48);
            return name;
        });
        connectChecked(save, [this] { ++saved; });
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
        ASSERT_TRUE(window.isActiveWindow());
        other->setFocus(Qt::OtherFocusReason);
        settle();
        ASSERT_TRUE(other->hasFocus());
    }

    QWidget window;
    QLineEdit* name = nullptr;
    QLineEdit* other = nullptr;
    QPushButton* save = nullptr;
    int checks = 0;
    int saved = 0;
    int clickedSignals = 0;
};

}  // namespace

TEST_F(Form, FailingCheckOnTabMovesTheFocusToTheFaultyBox) {
    ScriptedMessageBoxes boxes;
    key(other, Qt::Key_Tab);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(boxes.texts(), QStringList{"Name is empty"});
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(saved, 0);
}

TEST_F(Form, FailingCheckOnAClickSwallowsTheClick) {
    ScriptedMessageBoxes boxes;
    for (bool quick : {false, true}) {
        click(save, quick);
        EXPECT_TRUE(name->hasFocus()) << quick;
    }
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(boxes.records().size(), 2u);
    EXPECT_EQ(clickedSignals, 0);
    EXPECT_EQ(saved, 0);

    // Mended, the next click saves.
    name->setText("Ramesh");
    click(save);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(save->hasFocus());
}

TEST_F(Form, PassingCheckLetsTheButtonWork) {
    ScriptedMessageBoxes boxes;
    name->setText("Ramesh");
    key(other, Qt::Key_Tab);
    EXPECT_EQ(checks, 1);
    ASSERT_TRUE(save->hasFocus());
    key(save, Qt::Key_Space);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(checks, 1);   // the check ran when the focus came, not again
    EXPECT_TRUE(boxes.records().empty());
}

TEST_F(Form, SpaceOnTheButtonDoesNothingAfterAFailedCheck) {
    ScriptedMessageBoxes boxes;
    // The check fails while the focus is still on the button (before it moves on).
    save->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(checks, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(save, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(save, &release);
    settle();
    EXPECT_EQ(clickedSignals, 0);
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(name->hasFocus());
}

TEST_F(Form, ClickWithoutTheFocusRunsTheCheckFirst) {
    ScriptedMessageBoxes boxes;
    save->click();   // as a keyboard shortcut does: the focus stays where it is
    settle();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(name->hasFocus());

    name->setText("Ramesh");
    save->click();
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(saved, 1);
}

TEST_F(Form, WindowComingBackRunsNoCheck) {
    ScriptedMessageBoxes boxes;
    name->setText("Ramesh");
    key(other, Qt::Key_Tab);
    ASSERT_EQ(checks, 1);
    // The focus leaving for a message box and returning when it closes.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(save, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(save, &in);
    EXPECT_EQ(checks, 1);
    key(save, Qt::Key_Space);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(checks, 1);
}

TEST_F(Form, RealMessageInTheCheckRunsItOnce) {
    ASSERT_EQ(messageBoxHandler(), nullptr);
    // The check's own box takes the window's activation and gives it back when it
    // closes itself; that return is no new arrival of the focus.
    onFocusCheck(save, [this]() -> QWidget* {
        ++checks;
        messagebox("Name is empty", 48, 50);
        return name;
    });
    key(other, Qt::Key_Tab);
    for (int i = 0; i < 5; ++i) settle();
    EXPECT_EQ(checks, 1);
    // Without a window manager the form is not activated again; the box it will
    // give the focus to is the faulty one.
    EXPECT_EQ(window.focusWidget(), name);
    EXPECT_EQ(saved, 0);
}
