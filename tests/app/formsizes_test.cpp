// On a 1366x768 screen under a window manager, with the main window maximised and a
// company open: every window that a registered opener shows lies inside the screen's
// free area, title bar and frame included.
#include "app/registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <set>

#include "fixtures/qtapp.h"
#include "fixtures/xstack.h"
#include "platform/ui/windows.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "statements/statement_fixture.h"

using namespace tav;
using namespace tav::test;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
const auto* const kWm = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);


std::string describe(const std::string& opener, QWidget* w, const QRect& frame) {
    return opener + " \"" + w->windowTitle().toStdString() + "\" " + std::to_string(frame.x()) + "," +
           std::to_string(frame.y()) + " " + std::to_string(frame.width()) + "x" + std::to_string(frame.height());
}

class FormSizes : public StatementFixture {};

TEST_F(FormSizes, EveryRegisteredFormFitsTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry().size(), QSize(1366, 768));
    shell::Globals& g = shell::globals();
    g.xuser = "ADMIN";
    tav::registerOpeners();
    shell::installMainMenu(&window);
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    ASSERT_TRUE(waitUntilManaged(&window));
    const QRect area = screen->availableGeometry();
    const shell::Globals kept = g;
    const std::filesystem::path here = std::filesystem::current_path();

    std::vector<std::string> outside;
    std::set<std::string> opened;
    std::string running;
    auto check = [&](QWidget* w) {
        const QRect frame = w->frameGeometry();
        opened.insert(running);
        if (!area.contains(frame)) outside.push_back(describe(running, w, frame));
    };
    // a window that runs its own loop is measured and sent away from inside it
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            check(m);
            m->close();
        }
    });
    modal.start(200);

    // openers that end the program or wait for it to end
    const std::set<std::string> skipped = {"exit", "quit"};
    for (const std::string& name : shell::openerNames()) {
        if (skipped.count(name)) continue;
        running = name;
        const std::set<QWidget*> before = shownWindows();
        ui::ScriptedMessageBoxes boxes;
        try {
            shell::runOpener(name);
        } catch (const std::exception&) {
        }
        settleDisplay(150);
        for (QWidget* w : shownWindows()) {
            if (before.count(w)) continue;
            if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
            check(w);
        }
        for (QWidget* w : shownWindows())
            if (!before.count(w)) {
                w->hide();
                w->deleteLater();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::installMainMenu(&window);
        g = kept;
        std::error_code ec;
        std::filesystem::current_path(here, ec);
    }
    modal.stop();
    EXPECT_TRUE(outside.empty()) << [&] {
        std::string all;
        for (const std::string& o : outside) all += o + "\n";
        return all;
    }();
    // the test saw the forms it is about, not only refusals
    for (const char* name : {"ncomp", "secselcpay", "npayment", "msalary", "empmast", "pdatf26q", "bankmaster", "halvweb"})
        EXPECT_TRUE(opened.count(name)) << name;
}

}  // namespace
