// The checklist's windows: the output choice and its captions, the workbook run from
// the window, and the screen road through "SALARY CHECKLIST" to the browse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "checklist_fixture.h"
#include "salaryreports/checklist_form.h"
#include "shell/openers.h"

namespace tav::test {
namespace {

using salaryreports::ChecklistBrowse;
using salaryreports::ChecklistWindow;
using salaryreports::SalchkWindow;

// Drives the checklist windows as a user would and checks what they show, write and open. The
// fixture registers the openers and stores two employees; a test then opens the report window
// through its opener, picks an option and presses the button. Excel ends in a recorded launcher
// call, while SCREEN replaces the window with a second one whose button runs the browse. Windows
// are looked up by object name among the visible top-level widgets, so a null result means closed.
// The browse blocks the press that opens it, so its checks must be set up before that press.
template <class W>
W* topLevel(const char* name) {
    // Hidden widgets are skipped because a closed window can stay in Qt's list until it is
    // deleted. The first visible match ends the search, so a window of another type under that
    // name gives null.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return dynamic_cast<W*>(w);
    return nullptr;
}

// Runs `f` on the browse once it is shown (its run waits until it is closed).
void whenBrowseOpens(std::function<void(ChecklistBrowse*)> f) {
    // On the heap, because this function returns long before the timer fires; the browse's own
    // event loop drives it.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        ChecklistBrowse* b = salaryreports::openBrowse();
        // Not there yet: leave the timer running and look again 10 ms later.
        if (!b || !b->isVisible()) return;
        // Stopped before f runs, or a second timeout could call f again while it handles events.
        // The delete is deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        f(b);
    });
    timer->start();
}

class ChecklistWindows : public ChecklistFixture {
protected:
    void SetUp() override {
        ChecklistFixture::SetUp();
        salaryreports::registerChecklistOpeners();
        // E02 is stored before E01, so the order E01, E02 expected from the browse cannot come
        // from the order of entry.
        person("E02", "SITA DEVI", {{"t_salary", 600000}, {"taxon", 1}}, 30000);
        ownSalary("E02", 600000);
        person("E01", "ANAND RAO", {{"t_salary", 250000}, {"taxon", 2}}, 12000);
        ownSalary("E01", 250000);
    }
    void TearDown() override {
        // A test that failed halfway may leave a window open, and the next test would find it by
        // name. They go before the fixture takes its data down.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "pyrrep" || w->objectName() == "salchk") w->close();
        QApplication::processEvents();
        ChecklistFixture::TearDown();
    }
    ChecklistWindow* openReportWindow() {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; callers assert on the pointer instead.
        EXPECT_TRUE(shell::runOpener("pyrrep"));
        return topLevel<ChecklistWindow>("pyrrep");
    }
};

TEST_F(ChecklistWindows, TheChoiceSetsTheCaption) {
    ChecklistWindow* w = openReportWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Report Window");
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    ASSERT_EQ(w->options().size(), 3u);
    EXPECT_EQ(w->options()[0]->text(), "SCREEN");
    EXPECT_EQ(w->options()[1]->text(), "");
    EXPECT_EQ(w->options()[2]->text(), "Excel");
    EXPECT_TRUE(w->options()[2]->isChecked());
    // Excel is checked at the start, yet the caption reads "View" until an option is clicked.
    EXPECT_EQ(w->button()->text(), "View");
    w->options()[1]->click();
    EXPECT_EQ(w->button()->text(), "PRINT");
    // the option without caption does nothing and the window stays
    w->button()->click();
    QApplication::processEvents();
    EXPECT_EQ(topLevel<ChecklistWindow>("pyrrep"), w);
    EXPECT_TRUE(launcher.calls.empty());
    // The screen and text runs work through t_ass, so its absence shows that no run was started.
    EXPECT_FALSE(std::filesystem::exists(zarel() + "t_ass.dbf"));
    w->options()[2]->click();
    EXPECT_EQ(w->button()->text(), "Create");
    w->options()[0]->click();
    EXPECT_EQ(w->button()->text(), "View");
}

TEST_F(ChecklistWindows, PressedAtOnceItWritesTheWorkbookAndCloses) {
    ChecklistWindow* w = openReportWindow();
    ASSERT_TRUE(w);
    // Set beforehand so that the blanks expected below must come from the run.
    shell::globals().xcode = "E01";
    w->button()->click();
    QApplication::processEvents();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::OpenDocument);
    EXPECT_EQ(launcher.calls[0].path, zarel() + "LED.XLSX");
    EXPECT_EQ(topLevel<ChecklistWindow>("pyrrep"), nullptr);
    EXPECT_EQ(shell::globals().xcode, std::string(16, ' '));
    EXPECT_EQ(shell::globals().xname, std::string(50, ' '));
    EXPECT_TRUE(boxes.records().empty());
}

TEST_F(ChecklistWindows, ScreenShowsTheBrowseAsOftenAsAsked) {
    ChecklistWindow* w = openReportWindow();
    ASSERT_TRUE(w);
    w->options()[0]->click();
    w->button()->click();
    QApplication::processEvents();
    EXPECT_EQ(topLevel<ChecklistWindow>("pyrrep"), nullptr);
    SalchkWindow* chk = topLevel<SalchkWindow>("salchk");
    ASSERT_TRUE(chk);
    EXPECT_EQ(chk->windowTitle(), "SALARY CHECKLIST");
    EXPECT_TRUE(chk->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(chk->windowFlags() & Qt::WindowMinimizeButtonHint);

    for (int press = 0; press < 2; ++press) {
        QStringList heads, frozenShown, codes;
        QString family;
        qreal size = 0;
        // Capturing the locals by reference holds because click() below does not return until the
        // browse is closed.
        whenBrowseOpens([&](ChecklistBrowse* b) {
            EXPECT_EQ(b->windowTitle(), "SALARY CHECKLIST");
            family = b->font().family();
            size = b->font().pointSizeF();
            const QAbstractItemModel* m = b->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                heads << m->headerData(c, Qt::Horizontal).toString();
                // The model carries all twelve columns; the frozen part hides those that scroll.
                if (!b->view()->frozen()->isColumnHidden(c)) frozenShown << heads.back();
            }
            for (int r = 0; r < m->rowCount(); ++r) codes << m->data(m->index(r, 0)).toString();
            // Ends the browse's run and so lets click() return to the checks below.
            b->close();
        });
        chk->button()->click();
        EXPECT_EQ(family, "Courier");
        EXPECT_EQ(size, 8);
        EXPECT_EQ(heads, (QStringList{"code", "name", "PAN No", "dob", "taxmethod", "Gross Payment", "Gross Salary",
                                      "Total Salary", "Gross Inc.", "Net Income", "TDS", "Refund / Due"}));
        EXPECT_EQ(frozenShown, (QStringList{"code", "name"}));
        EXPECT_EQ(codes, (QStringList{"E01", "E02"}));
        // the window stays for the next press
        EXPECT_EQ(topLevel<SalchkWindow>("salchk"), chk);
    }
    QTest::keyClick(chk, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(topLevel<SalchkWindow>("salchk"), nullptr);
}

TEST_F(ChecklistWindows, TheMenuOpensTheReportWindowAgainOverALeftoverClickHere) {
    ChecklistWindow* w = openReportWindow();
    ASSERT_TRUE(w);
    w->options()[0]->click();
    w->button()->click();
    QApplication::processEvents();
    // A QPointer turns null if the window is deleted, so the last check can accept either a
    // deleted or a hidden window.
    QPointer<SalchkWindow> left = topLevel<SalchkWindow>("salchk");
    ASSERT_TRUE(left);
    // the menu item again: its window shows, and the on-top one that would hide it goes
    ChecklistWindow* again = openReportWindow();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(!left || !left->isVisible());
}

}  // namespace
}  // namespace tav::test
