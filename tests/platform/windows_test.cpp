#include "platform/ui/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "fixtures/qtapp.h"

using namespace tav::ui;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A main window with a menu bar, shown (offscreen) over part of the screen.
class WorkArea : public ::testing::Test {
protected:
    void SetUp() override {
        main.menuBar()->addMenu("Company");
        main.setGeometry(100, 50, 1000, 600);
        main.show();
        settle();
        ASSERT_GT(main.menuBar()->height(), 0);
    }
    QMainWindow main;
};

// A window of two boxes, the second holding the focus.
struct TwoBoxes {
    TwoBoxes() {
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QApplication::setActiveWindow(&window);
        second->setFocus(Qt::OtherFocusReason);
        settle();
    }
    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

// Stands in for a real box: takes the activation while it is "up", then goes.
class ActivationThief : public MessageBoxHandler {
public:
    int show(const MessageRecord&) override {
        QWidget box;
        box.show();
        QApplication::setActiveWindow(&box);
        settle();
        activeDuringBox = QApplication::activeWindow() == &box;
        return answer::Ok;
    }
    bool activeDuringBox = false;
};

}  // namespace

TEST_F(WorkArea, IsTheClientAreaBelowTheMenuBar) {
    const QRect area = workArea();
    EXPECT_EQ(area.top(), main.geometry().top() + main.menuBar()->height());
    EXPECT_EQ(area.bottom(), main.geometry().bottom());
    EXPECT_EQ(area.left(), main.geometry().left());
    EXPECT_EQ(area.right(), main.geometry().right());
}

TEST_F(WorkArea, WindowsOpenInItsMiddleAndNeverAboveIt) {
    QWidget small(nullptr, Qt::Window);
    small.resize(300, 200);
    centreInWorkArea(&small);
    EXPECT_LE((small.frameGeometry().center() - workArea().center()).manhattanLength(), 2);

    // taller than the area: the title bar stays below the menu bar
    QWidget tall(nullptr, Qt::Window);
    tall.resize(400, 900);
    centreInWorkArea(&tall);
    EXPECT_EQ(tall.frameGeometry().top(), workArea().top());
    EXPECT_LE(std::abs(tall.frameGeometry().center().x() - workArea().center().x()), 1);

    // a window never sized is centred at the size its layout asks for
    QWidget fresh(nullptr, Qt::Window);
    auto* layout = new QVBoxLayout(&fresh);
    layout->addWidget(new QLineEdit(&fresh));
    centreInWorkArea(&fresh);
    EXPECT_GE(fresh.width(), fresh.sizeHint().width());
    EXPECT_GE(fresh.height(), fresh.sizeHint().height());
    EXPECT_LE((fresh.frameGeometry().center() - workArea().center()).manhattanLength(), 2);
}

TEST(WorkAreaWithoutMainWindow, IsTheScreen) {
    QMainWindow hidden;   // never shown: no work area of its own
    EXPECT_EQ(workArea(), QGuiApplication::primaryScreen()->availableGeometry());
}

TEST(MessageFocus, TheBoxThatHadTheFocusGetsItBackAfterTheBox) {
    TwoBoxes form;
    ASSERT_TRUE(form.second->hasFocus());
    ActivationThief thief;
    setMessageBoxHandler(&thief);
    messagebox("Enter valid Pin Code");
    setMessageBoxHandler(nullptr);
    ASSERT_TRUE(thief.activeDuringBox);
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &form.window);
    EXPECT_EQ(QApplication::focusWidget(), form.second);

    // a caller that sends the focus elsewhere after the box has the last word
    setMessageBoxHandler(&thief);
    messagebox("Enter valid Pin Code");
    setMessageBoxHandler(nullptr);
    form.first->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), form.first);
}

TEST(MessageFocus, RealBoxGivesTheKeyboardBack) {
    ASSERT_EQ(messageBoxHandler(), nullptr);
    TwoBoxes form;
    EXPECT_EQ(messagebox("Saved", style::Information, 50), answer::TimedOut);
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &form.window);
    EXPECT_EQ(QApplication::focusWidget(), form.second);
}
