// Quitting the program with a company open, after its windows were opened and closed:
// each way out ends the process with status 0, the company's lock gone and its tables
// whole. Each way out runs in a process of its own (this program started again), so
// that what happens while the main window and the application go down is seen.
#include "app/mainwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/registry.h"
#include "company/opencompany.h"
#include "fixtures/qtapp.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "shell/companylock.h"
#include "shell/openers.h"
#include "shell/startup.h"
#include "statements/statement_fixture.h"

using namespace tav;
using namespace tav::test;
namespace fs = std::filesystem;

namespace {

QtEnvironment* const kQt = static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

constexpr const char* kRoadVariable = "TAV_EXIT_ROAD";
constexpr const char* kFolderVariable = "TAV_EXIT_FOLDER";

std::set<QWidget*> shownWindows() {
    std::set<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.insert(w);
    return out;
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opens a window through its opener, puts the keyboard into it and closes it again.
void openAndClose(const char* opener, QMainWindow& main) {
    const std::set<QWidget*> before = shownWindows();
    shell::runOpener(opener);
    settle();
    std::vector<QPointer<QWidget>> opened;
    for (QWidget* w : shownWindows())
        if (!before.count(w) && w != &main) opened.emplace_back(w);
    for (auto& w : opened) {
        if (!w) continue;
        w->activateWindow();
        if (QWidget* box = w->nextInFocusChain()) box->setFocus(Qt::OtherFocusReason);
        settle();
        w->close();
        settle();
    }
}

QAction* barNamed(const QList<QAction*>& actions, const QString& pad, const QString& bar) {
    for (QAction* p : actions) {
        if (!p->menu() || !p->text().remove('&').startsWith(pad)) continue;
        for (QAction* a : p->menu()->actions())
            if (a->text().remove('&').startsWith(bar)) return a;
    }
    return nullptr;
}

// The program as its main() runs it, with a start that opens the company and the
// windows and then leaves by `road`. Returns the exit code the program would have.
int runRoad(const std::string& road, const std::string& folder) {
    paths::setAppDir(folder);
    secrets::setKeyDirForTests(folder + "/keys");
    shell::resetGlobals();
    shell::Globals& g = shell::globals();
    g.xwdir = folder + "/";
    g.xyear = "2026-27";
    g.xuser = "ADMIN";
    tav::registerOpeners();
    ui::ScriptedMessageBoxes boxes;   // every question gets its default answer

    int rc = -1;
    {
        MainWindow window;
        // Only so that a way out that does not end the loop fails instead of hanging.
        QTimer::singleShot(30000, &window, [] { QCoreApplication::exit(99); });
        rc = runMainWindow(window, [&window, road, folder] {
            shell::setUpMainWindow(&window, folder);
            shell::installHotKeys(&window);
            const company::OpenReport opened = company::openCompany("LED", ui::boxes());
            if (opened.outcome != company::OpenOutcome::Opened) {
                QCoreApplication::exit(98);
                return;
            }
            shell::installMainMenu(&window);
            settle();
            shell::globals().xsec = "194J";
            for (const char* opener : {"otmast", "npayment", "empmast"}) openAndClose(opener, window);
            window.activateWindow();
            window.centralWidget()->setFocus(Qt::OtherFocusReason);
            settle();
            if (road == "ctrl+q") {
                QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            } else if (road == "company-exit") {
                if (QAction* exit = barNamed(window.menuBar()->actions(), "Company", "Exit")) exit->trigger();
            } else if (road == "file-exit") {
                QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);   // the standard menu bar
                settle();
                if (QAction* exit = barNamed(window.menuBar()->actions(), "File", "Exit")) exit->trigger();
            } else if (road == "close-button") {
                // the window has no close button: a close that reaches it (the window
                // manager's) is refused, and the program goes on until it is quit
                window.close();
                settle();
                if (!window.isVisible()) {
                    QCoreApplication::exit(97);
                    return;
                }
                QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            }
        });
    }
    return rc;
}

class ExitRoads : public StatementFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExitRoads, EndWithStatusZeroTheLockGoneAndTheTablesWhole) {
    const std::string folder = dir.path();
    const std::string lock = companyDir() + shell::kCompanyLockName;
    shell::resetGlobals();
    paths::setAppDir("");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRoadVariable, GetParam());
    env.insert(kFolderVariable, QString::fromStdString(folder));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExitRoadChild.Run"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the program crashed";
    EXPECT_EQ(child.exitCode(), 0);

    EXPECT_FALSE(fs::exists(lock));
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().filename() == dbf::kJournalName) {
            EXPECT_FALSE(dbf::testing::journalHeld(e.path().parent_path().string())) << e.path();
        }
        if (e.path().extension() == ".dbf") {
            EXPECT_NO_THROW(dbf::Table::open(e.path().string())) << e.path();
        }
    }
    // the child opened the company for real: its first open was recorded
    EXPECT_EQ(l1Of("LED", "2026-27"), std::optional<bool>(true));
}

INSTANTIATE_TEST_SUITE_P(EachWayOut, ExitRoads,
                         ::testing::Values("ctrl+q", "company-exit", "file-exit", "close-button"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// The program's side of the test above; run on its own it has nothing to do.
TEST(ExitRoadChild, Run) {
    const char* road = std::getenv(kRoadVariable);
    const char* folder = std::getenv(kFolderVariable);
    if (!road || !folder) GTEST_SKIP() << "started by ExitRoads only";
    const int rc = runRoad(road, folder);
    // the process ends as main() would: the application goes, then the static objects
    kQt->TearDown();
    std::fflush(nullptr);
    std::exit(rc);
}

}  // namespace
