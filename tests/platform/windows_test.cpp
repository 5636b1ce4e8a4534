#include "platform/ui/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QWindow>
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

    // taller than the area (1000 by 600 below the menu bar): made to fit it
    QWidget tall(nullptr, Qt::Window);
    tall.resize(400, 900);
    centreInWorkArea(&tall);
    EXPECT_EQ(tall.width(), 400);
    EXPECT_LT(tall.height(), 600);
    EXPECT_TRUE(workArea().contains(tall.frameGeometry()));
    EXPECT_LE(std::abs(tall.frameGeometry().center().x() - workArea().center().x()), 1);
    // a fixed size too: a web page's window of 1282 by 763
    QWidget web(nullptr, Qt::Window);
    web.setFixedSize(1282, 763);
    centreInWorkArea(&web);
    EXPECT_EQ(web.minimumSize(), web.maximumSize());
    EXPECT_LT(web.width(), 1000);
    EXPECT_LT(web.height(), 600);
    EXPECT_TRUE(workArea().contains(web.frameGeometry()));
    // what its boxes need stays: a form whose boxes need more than the area keeps them whole
    QWidget boxes(nullptr, Qt::Window);
    auto* column = new QVBoxLayout(&boxes);
    for (int i = 0; i < 40; ++i) column->addWidget(new QLineEdit(&boxes));
    centreInWorkArea(&boxes);
    EXPECT_GE(boxes.height(), boxes.minimumSizeHint().height());
    EXPECT_GE(boxes.frameGeometry().top(), workArea().top());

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

// ---- owners and keys ----

namespace {

void showActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    settle();
}

QWindow* ownerOf(QWidget& w) { return w.windowHandle() ? w.windowHandle()->transientParent() : nullptr; }

void pressEnter(QWidget* focus) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(focus, &release);
}

}  // namespace

TEST_F(WorkArea, EachWindowIsOwnedByTheWindowItWasOpenedFrom) {
    QApplication::setActiveWindow(&main);
    QWidget master(nullptr, Qt::Window);   // opened from the main menu
    showActive(master);
    EXPECT_EQ(ownerOf(master), main.windowHandle());

    QWidget dialog(nullptr, Qt::Window);   // opened from the master, which disables itself
    master.setEnabled(false);
    dialog.show();
    settle();
    EXPECT_EQ(ownerOf(dialog), master.windowHandle());

    QWidget picker(nullptr, Qt::Window);   // opened from the dialog
    QApplication::setActiveWindow(&dialog);
    picker.show();
    settle();
    EXPECT_EQ(ownerOf(picker), dialog.windowHandle());

    // the dialog goes while its picker stays: the picker passes to the master
    dialog.hide();
    settle();
    EXPECT_EQ(ownerOf(picker), master.windowHandle());

    // never owned by a window it owns itself
    picker.hide();
    QApplication::setActiveWindow(&master);
    picker.show();
    settle();
    EXPECT_EQ(ownerOf(picker), master.windowHandle());
    EXPECT_EQ(ownerOf(master), main.windowHandle());
}

TEST(Keys, EnterPressesTheFocusedButtonAndPicksTheListsRow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* save = new QPushButton("Save", &window);
    auto* list = new QListWidget(&window);
    list->addItems({"194A", "194C", "194J"});
    layout->addWidget(save);
    layout->addWidget(list);
    int saved = 0;
    QObject::connect(save, &QPushButton::clicked, [&] { ++saved; });
    QStringList picked;
    QObject::connect(list, &QListWidget::itemDoubleClicked, [&](QListWidgetItem* i) { picked << i->text(); });
    showActive(window);

    save->setFocus(Qt::TabFocusReason);
    pressEnter(save);
    EXPECT_EQ(saved, 1);

    list->setFocus(Qt::TabFocusReason);
    list->setCurrentRow(1);
    pressEnter(list);
    EXPECT_EQ(picked, QStringList{"194C"});

    // a list without a current row picks nothing
    list->setCurrentRow(-1);
    list->setCurrentIndex(QModelIndex());
    pressEnter(list);
    EXPECT_EQ(picked, QStringList{"194C"});
}

TEST(Keys, EnterIsNotPressedTwice) {
    // a dialog's button presses itself on Enter
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* ok = new QPushButton("Ok", &dialog);
    layout->addWidget(edit);
    layout->addWidget(ok);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    showActive(dialog);
    ok->setFocus(Qt::TabFocusReason);
    pressEnter(ok);
    EXPECT_EQ(clicks, 1);

    // a window that takes Enter on its own button keeps it
    QWidget window;
    auto* own = new QPushButton("Find", &window);
    (new QVBoxLayout(&window))->addWidget(own);
    int found = 0, taken = 0;
    QObject::connect(own, &QPushButton::clicked, [&] { ++found; });
    struct Taker : QObject {
        int* taken;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            ++*taken;
            return true;
        }
    } taker;
    taker.taken = &taken;
    own->installEventFilter(&taker);
    showActive(window);
    own->setFocus(Qt::TabFocusReason);
    pressEnter(own);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(found, 0);
    // a box lets Enter pass, and the window has no button in focus: nothing is pressed
    own->removeEventFilter(&taker);
    auto* box = new QLineEdit(&window);
    window.layout()->addWidget(box);
    box->show();
    box->setFocus(Qt::TabFocusReason);
    pressEnter(box);
    EXPECT_EQ(found, 0);
}
