// Every window of the program, opened as the menu opens it: it stands in the middle
// of the work area below the menu bar, and the keyboard comes back to it after a
// message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableView>

#include <functional>

#include "company/backup.h"
#include "company/bankmast.h"
#include "company/companyform.h"
#include "company/companyform_form.h"
#include "company/pickers.h"
#include "company/prefs.h"
#include "fixtures/qtapp.h"
#include "ledger/challan_fixture.h"
#include "ledger/deposit.h"
#include "ledger/empayment.h"
#include "ledger/nxl.h"
#include "ledger/payment.h"
#include "ledger/pnbsal.h"
#include "ledger/sadjust.h"
#include "ledger/summary.h"
#include "ledger/consadjust_form.h"
#include "ledger/unadjust_form.h"
#include "masters/employee.h"
#include "masters/otmast.h"
#include "platform/ui/windows.h"
#include "shell/users.h"
#include "statements/parameters_form.h"

namespace {

using namespace tav;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void settle() {
    // Handling one event can post others, such as a change of activation or focus after a show,
    // and a single round may leave those waiting. Four rounds let them through before a test looks
    // at the result.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// Closes the visible top-level windows except the given one. A window set to delete itself on
// closing does so through a posted event, so the pointers in the list stay valid during the loop.
void closeOthers(QWidget* main) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible()) w->close();
    // processEvents does not carry out deferred deletions from here, so settle alone would leave
    // the closed windows in memory.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
}

// Stands in for a real box: takes the activation while it is up, then goes.
class ActivationThief : public ui::MessageBoxHandler {
public:
    int show(const ui::MessageRecord&) override {
        // The box lives on the stack and is gone when show returns. Nothing here hands the
        // activation back, so the test sees whether the window regains it after the message.
        // Settling while the box is up lets the window underneath really lose the activation
        // first.
        QWidget box;
        box.show();
        QApplication::setActiveWindow(&box);
        settle();
        return ui::answer::Ok;
    }
};

struct WindowCase {
    // Also used as the suffix of the test name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* opener;
    const char* section;   // xsec before opening, when the window needs one
};

// Serves both the parameterized test and the plain ones. GetParam works only in the former, so the
// plain tests pass their own WindowCase to open.
class EveryWindow : public test::ChallanFixture, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        // The base goes first, as the bank and the challans are written into what it sets up.
        ChallanFixture::SetUp();
        company::addBank({"0510001", "Bank of Müller & Söhne", "Fort Road, Near Crawford Market"});
        addChallan("194C", challan("CH1", 4, 500));
        addChallan("192", challan("SAL1", 4, 3000));
        // The tests open windows by name through runOpener, so the openers have to be registered
        // before that. A window from a further module needs its registration here as well as a
        // case in the list below.
        shell::registerUserOpeners();
        company::registerCompanyPickerOpeners();
        company::registerCompanyFormOpeners();
        company::registerPreferenceOpeners();
        company::registerHousekeepingOpeners();
        masters::registerEmployeeOpeners();
        masters::registerMasterOpeners();
        ledger::registerPaymentOpeners();
        ledger::registerDepositOpeners();
        ledger::registerSummaryOpeners();
        ledger::registerSalaryAdjustOpeners();
        ledger::registerSalaryImportOpeners();
        ledger::registerOtherImportOpeners();
        ledger::registerQuarterSummaryOpeners();
        ledger::registerCancelOpeners();
        ledger::registerConsolidatedOpeners();
        statements::registerStatementOpeners();
        // An entry gives the menu bar something to show and so a height; the test compares the top
        // of the work area with it.
        window.menuBar()->addMenu("Company");
        // A fixed size makes the expected middle and the greatest width the same on every run.
        window.setGeometry(0, 0, 1366, 768);
        window.show();
        settle();
    }
    void TearDown() override {
        // Windows left open by a test are closed before the base clears up what they were opened
        // on.
        closeOthers(&window);
        ChallanFixture::TearDown();
    }

    // The window the opener brought up (the active one).
    QWidget* open(const WindowCase& c) {
        // Without a section, xsec stays as the fixture left it.
        if (c.section) shell::globals().xsec = c.section;
        shell::globals().xchoice = 1;
        // This function returns a value, so a fatal ASSERT cannot be used here. The caller checks
        // for null instead.
        EXPECT_TRUE(shell::runOpener(c.opener));
        settle();
        QWidget* w = QApplication::activeWindow();
        // When the opener showed nothing, the main window is still the active one, and null tells
        // the caller so.
        return w == &window ? nullptr : w;
    }
};

}  // namespace

TEST_P(EveryWindow, OpensInTheMiddleOfTheWorkAreaAndGetsTheKeyboardBackAfterAMessage) {
    QWidget* w = open(GetParam());
    ASSERT_NE(w, nullptr) << GetParam().opener << " opened no window";
    const QRect area = ui::workArea();
    // Ties the work area to the main window: it begins right under the menu bar. The checks that
    // follow measure against it.
    ASSERT_EQ(area.top(), window.geometry().top() + window.menuBar()->height());
    // within the few pixels of a frame that is only known once shown
    const QRect frame = w->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 4) << frame.x() << "," << frame.width();
    // A window taller than the work area starts at its top instead of being centred. In an area
    // 700 high, a centred window of 760 would begin 30 pixels above it and cover the menu bar.
    if (frame.height() <= area.height()) {
        EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 4);
    } else {
        EXPECT_EQ(frame.top(), area.top());
    }
    EXPECT_TRUE(area.contains(frame.topLeft())) << "over the menu bar";
    EXPECT_LE(frame.width(), area.width()) << "wider than the screen of 1366";

    // The window may have opened without choosing a field. Then the first visible, enabled child
    // that Tab can reach gets the focus, so that there is a known widget to come back to.
    QWidget* focus = w->focusWidget();
    if (!focus) {
        for (QWidget* child : w->findChildren<QWidget*>())
            if (child->isVisible() && child->isEnabled() && child->focusPolicy() & Qt::TabFocus) {
                child->setFocus(Qt::OtherFocusReason);
                break;
            }
        settle();
        focus = w->focusWidget();
    }
    ASSERT_NE(focus, nullptr);
    ActivationThief thief;
    // The handler in place is kept and put back before thief goes out of scope; otherwise the
    // global pointer would outlive it.
    ui::MessageBoxHandler* before = ui::messageBoxHandler();
    ui::setMessageBoxHandler(&thief);
    ui::messagebox("Please select payee properly");
    ui::setMessageBoxHandler(before);
    settle();
    // Both are checked because a window can become active again with the focus on another of its
    // fields, or on none.
    EXPECT_EQ(QApplication::activeWindow(), w);
    EXPECT_EQ(QApplication::focusWidget(), focus);
}

// Each case becomes a test of its own, named after its opener, so a failure names the window.
// Cases with a section set xsec before opening; the blank at the end of "195 " is passed on as
// written.
INSTANTIATE_TEST_SUITE_P(
    Windows, EveryWindow,
    ::testing::Values(WindowCase{"userm", nullptr}, WindowCase{"yearselc", nullptr}, WindowCase{"yearselcm", nullptr},
                      WindowCase{"ncomp", nullptr}, WindowCase{"bankmaster", nullptr},
                      WindowCase{"lastdate", nullptr}, WindowCase{"pfsetting", nullptr},
                      WindowCase{"sdates", nullptr}, WindowCase{"intrate", nullptr}, WindowCase{"rindex", nullptr},
                      WindowCase{"bdoth", nullptr}, WindowCase{"ytrans", nullptr}, WindowCase{"bdsal", nullptr},
                      WindowCase{"secselcm", nullptr}, WindowCase{"otmast", "194C"},
                      WindowCase{"95otmast", "195 "}, WindowCase{"empmast", nullptr},
                      WindowCase{"empmastmd", nullptr}, WindowCase{"secselcpay", nullptr},
                      WindowCase{"npayment", "194C"}, WindowCase{"secselcdep", nullptr},
                      WindowCase{"deposit", "194C"}, WindowCase{"secselcadj", nullptr},
                      WindowCase{"oadjust", "194C"}, WindowCase{"pdatf26q", nullptr},
                      WindowCase{"empayment", nullptr}, WindowCase{"sadjust", nullptr},
                      WindowCase{"sunadjust", nullptr}, WindowCase{"cansal", nullptr},
                      WindowCase{"pnbsal", nullptr}, WindowCase{"nxl", nullptr},
                      WindowCase{"summary_s", nullptr}, WindowCase{"summary_q", nullptr},
                      WindowCase{"secselccadj", nullptr}, WindowCase{"secselccmadj", "194C"},
                      WindowCase{"secselccalladj", nullptr}, WindowCase{"consdeposit", nullptr}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.opener); });

// The window must be more than 80 pixels wider than its caption: a caption of 200 pixels needs a
// window wider than 280.
TEST_F(EveryWindow, LongCaptionsStandWholeBesideTheTitleBarButtons) {
    for (const char* opener : {"secselccmadj", "nxl", "pnbsal"}) {
        SCOPED_TRACE(opener);
        QWidget* w = open({opener, "194C"});
        ASSERT_NE(w, nullptr);
        // room for the window icon and three buttons of about 20 pixels each
        EXPECT_GT(w->width(), w->fontMetrics().horizontalAdvance(w->windowTitle()) + 4 * 20);
        // Closed before the next turn, since open takes whichever window is active, and one left
        // standing could pass for the next.
        w->close();
        settle();
    }
}

TEST_F(EveryWindow, SectionPickersShowEveryDescriptionWhole) {
    for (const char* opener : {"secselcm", "secselcpay", "secselcdep", "secselcadj"}) {
        SCOPED_TRACE(opener);
        QWidget* w = open({opener, nullptr});
        ASSERT_NE(w, nullptr);
        // The pickers may use a list or a table, so the view is found by the base class they
        // share.
        auto* view = w->findChild<QAbstractItemView*>();
        ASSERT_NE(view, nullptr);
        // The description is in the last column, which in a view of one column is also the first.
        const int last = view->model()->columnCount() - 1;
        int needed = view->sizeHintForColumn(last), shown = view->viewport()->width();
        // A list gives its column the whole viewport, while a table sets a width for each column.
        // For a table the width of the last column is therefore what counts, and the first is
        // checked too, so that widening the description does not cut it short.
        if (auto* table = qobject_cast<QTableView*>(view)) {
            shown = table->columnWidth(last);
            EXPECT_GE(table->columnWidth(0), view->sizeHintForColumn(0));
        }
        EXPECT_GE(shown, needed);
        w->close();
        settle();
    }
}
