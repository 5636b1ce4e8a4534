#include "app/mainwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

QApplication& app() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "mainwindow_test";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends; destroying it after main would outlive Qt's own state.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace

TEST(MainWindow, CaptionAndMaximisedOnShow) {
    app();
    tav::MainWindow w;
    EXPECT_EQ(w.windowTitle().toStdString(),
              "Tavrolenix - Software on Tax Deducted At Source (Pexo)");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.isMaximized());
}

TEST(MainWindow, CtrlQEndsTheEventLoop) {
    QApplication& a = app();
    tav::MainWindow w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    bool gaveUp = false;
    QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier); });
    // Only so a broken shortcut fails the test instead of hanging it.
    QTimer::singleShot(10000, &w, [&gaveUp] { gaveUp = true; QCoreApplication::exit(99); });
    const int rc = a.exec();
    EXPECT_FALSE(gaveUp) << "Ctrl+Q did not end the event loop";
    EXPECT_EQ(rc, 0);
}
