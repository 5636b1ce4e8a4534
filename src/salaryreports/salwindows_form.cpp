/*
 * Provides the two windows for picking employees, one for the monthly slip and one for the year
 * statement, and registers the openers that start them and the runs behind them. A window and its
 * run share no object: the month, the printer choice and the current employee pass through the
 * shell's globals, and the run fetches the picked codes itself. The third run prints the employee
 * open in the salary form and then opens that form again.
 */
#include "salaryreports/salwindows_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>

#include <memory>

#include "platform/report/textprint.h"
#include "platform/strings/strings.h"
#include "platform/ui/boxes.h"
#include "platform/ui/progresswindow.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "salaryreports/salslip.h"
#include "salaryreports/salstatement.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "shell/wpstc_dates.h"

namespace tav::salaryreports {

using certificates::PickList;

namespace {

// Both choices start the same program; whether it prints is decided later in `runPicked` from
// `xprints`.
std::vector<certificates::PickWindow::Output> screenOrPrinter(const std::string& program) {
    return {{QStringLiteral("Screen"), QStringLiteral("View"), false, program},
            {QStringLiteral("Printer"), QStringLiteral("Print"), true, program}};
}

}  // namespace

SalaryDetailWindow::SalaryDetailWindow(certificates::Context context, PickList list)
    : PickWindow(std::move(context), std::move(list), QStringLiteral("Report Window")) {
    setObjectName(QStringLiteral("psaldet"));
    // Set by hand because the combo box is connected only after its first index is chosen, so that
    // choice does not reach the handler.
    shell::globals().xmonth = 1;
    auto* extra = new QWidget(this);
    auto* row = new QHBoxLayout(extra);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Month"), extra);
    label->setObjectName(QStringLiteral("Label3"));
    months_ = new QComboBox(extra);
    months_->setObjectName(QStringLiteral("xmonth"));
    for (int m = 1; m <= 12; ++m) months_->addItem(QString::fromLatin1(strings::rtrimmed(shell::mntconv(m))));
    months_->setCurrentIndex(0);
    label->setBuddy(months_);
    // Index 0 is April, hence i + 1. Qt reports -1 when nothing is selected, and the last valid
    // month is then kept.
    connect(months_, &QComboBox::currentIndexChanged, this, [](int i) {
        if (i >= 0) shell::globals().xmonth = i + 1;
    });
    row->addWidget(label);
    row->addWidget(months_);
    row->addStretch(1);
    build(extra, screenOrPrinter("saldet"), 0, ChoiceStyle::List);
}

YearSalaryWindow::YearSalaryWindow(certificates::Context context, PickList list)
    : PickWindow(std::move(context), std::move(list), QStringLiteral("Report Window")) {
    setObjectName(QStringLiteral("psal_det"));
    build(nullptr, screenOrPrinter("sal_det"), 0, ChoiceStyle::List);
}

namespace {

// Keeps at most one window per slot. The QPointer turns null when its window is destroyed, so the
// next call builds a new one; otherwise the existing window is brought to the front.
template <class W>
void openPick(QPointer<W>& slot) {
    if (!slot) {
        const certificates::Context c = certificates::currentContext();
        if (const std::string fault = certificates::refusedCompany(c); !fault.empty()) {
            ui::messagebox(ui::fromCp1252(fault), ui::style::Stop);
            return;
        }
        // The slot is filled only after construction succeeds, so a failed read of the employee
        // list leaves it empty for another try.
        W* w = nullptr;
        if (!ui::guarded([&] { w = new W(c, PickList::ofYear(c)); })) return;
        slot = w;
        ui::centreInWorkArea(slot);
    }
    ui::bringToFront(slot);
}

// The progress of a run over several employees; its window comes with the first
// employee done, after the printer dialog.
class RunProgress {
public:
    explicit RunProgress(QString title) : title_(std::move(title)) {}
    ~RunProgress() {
        if (window_) window_->finish();
    }
    // The callback holds `this`, so the object must live until the run has ended. A run over a
    // single employee opens no progress window.
    Progress callback() {
        return [this](int done, int total) {
            if (total < 2) return;
            if (!window_) window_ = std::make_unique<ui::ProgressWindow>(title_, shell::mainWindow());
            window_->step(QStringLiteral("Employee %1").arg(done), done, total);
        };
    }

private:
    QString title_;
    std::unique_ptr<ui::ProgressWindow> window_;
};

// After a run over picked employees: no current employee.
void blankEmployee() {
    // The blanks keep the fixed widths of 5 and 50 characters in these globals.
    shell::Globals& g = shell::globals();
    g.xcode = std::string(5, ' ');
    g.xname = std::string(50, ' ');
}

template <class Run>
void runPicked(const QString& title, Run run) {
    const certificates::Context c = certificates::currentContext();
    std::unique_ptr<report::TextPrinter> printer;
    // A null printer is what makes the run write a report file and show it.
    if (shell::globals().xprints) printer = std::make_unique<report::QtTextPrinter>(shell::mainWindow());
    RunProgress progress(title);
    // The employee is blanked after this call even if the run failed.
    ui::guarded([&] { run(c, printer.get(), progress.callback()); });
    blankEmployee();
}

}  // namespace

void registerSlipOpeners() {
    shell::registerOpener("psaldet", [] {
        // Static, so the pointer survives between calls and the opener finds its window again.
        static QPointer<SalaryDetailWindow> window;
        openPick(window);
    }, {"saldet"});
    shell::registerOpener("psal_det", [] {
        static QPointer<YearSalaryWindow> window;
        openPick(window);
    }, {"sal_det"});
    shell::registerOpener("saldet", [] {
        runPicked(QStringLiteral("Salary Detail"), [](const auto& c, report::TextPrinter* printer, Progress p) {
            // The month is read when the run starts, so it is the last one chosen in the window.
            saldet(c, certificates::farr(), shell::globals().xmonth, printer, ui::boxes(), p);
        });
    });
    shell::registerOpener("sal_det", [] {
        runPicked(QStringLiteral("Year Salary"), [](const auto& c, report::TextPrinter* printer, Progress p) {
            sal_det(c, certificates::farr(), printer, ui::boxes(), p);
        });
    });
    shell::registerOpener("sal_det_b", [] {
        shell::Globals& g = shell::globals();
        const certificates::Context c = certificates::currentContext();
        // The code is trimmed because the global can carry padding, which would otherwise get into
        // the file name. This run does not blank the current employee as the picked runs do.
        ui::guarded([&] { sal_det_b(c, strings::trimmed(g.xcode), ui::boxes()); });
        // the form that was just closed goes only when its events are done: open anew
        if (g.msalary && !g.msalary->isVisible()) g.msalary = nullptr;
        shell::runOpener("msalary");
        g.emp = false;
        shell::refreshOwnMenu(shell::mainWindow());
    }, {"msalary"});
}

}  // namespace tav::salaryreports
