// The salary import's launcher: the month, the question, then the import with its
// totals, its two questions and its progress in the caption. It stays open after
// the import; the user closes it.
#include <QComboBox>
#include <QMainWindow>

#include "company/menuprocs.h"
#include "company/tablekit.h"
#include "ledger/importlauncher_form.h"
#include "ledger/pnbsal.h"
#include "platform/dbf/value.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/progresswindow.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::ledger {

namespace {

// Message texts are held as CP1252, so they are converted here before Qt shows them.
int say(const std::string& text, int flags) { return ui::messagebox(ui::fromCp1252(text), flags); }

// Asks for the month, checks the file, stages it, shows the control totals and asks again before
// writeSalaryImport runs. Every path returns false, a finished import included, which leaves the
// launcher open.
bool proceedWithMonth(ImportLauncher& launcher, int month) {
    shell::Globals& g = shell::globals();
    // Set before the question, so the global keeps the chosen month even when the answer is No.
    g.xmnth = month;
    const std::string text = launcher.list()->currentText().toStdString();
    if (say("Month selected to Import " + text + " Proceed ", ui::style::YesNo + ui::style::Question) !=
        ui::answer::Yes) {
        launcher.list()->setFocus();
        return false;
    }
    if (!salaryImportFile()) {
        say(company::createFileFirstMessage({"sample\\EXEMPTED.CDX"}), ui::style::Information);
        return false;
    }
    try {
        const SalaryStage st = stageSalaryImport();
        say(st.totals, ui::style::Information);
        if (say(SalaryStage::kQuestion, ui::style::YesNo) != ui::answer::Yes) return false;
        const bool later = say(SalaryStage::kLaterMonths, ui::style::YesNo) == ui::answer::Yes;
        // what is being done and how far, in a window of its own while the import runs
        ui::ProgressWindow window(QStringLiteral("Salary Import"));
        QString doing;
        // One callback hears only the step's name and the other only its counts. Both store what
        // they hear here, so each can redraw the window with the latest of the two.
        int done = 0, total = 0;
        const SalaryResult r = writeSalaryImport(
            st, month, later,
            [&](const std::string& p) {
                doing = ui::fromCp1252(p);
                launcher.progress(doing);
                window.step(doing, done, total);
            },
            [&](int d, int t) {
                done = d;
                total = t;
                window.step(doing, done, total);
            });
        window.finish();
        say(r.message, ui::style::Information);
        if (QMainWindow* main = shell::mainWindow())
            main->setWindowTitle(ui::fromCp1252(company::kit::trim(g.xcname) + " - (" + g.xccode + ") | " + g.xyear +
                                                " |   Tavrolenix - Software on Tax Deducted At Source"));
    } catch (const dbf::DbfError& e) {
        // The progress window belongs to the try block, so it is already destroyed when this
        // message appears.
        say(e.what(), ui::style::Exclamation);
    }
    return false;
}

}  // namespace

void registerSalaryImportOpeners() {
    shell::registerOpener("pnbsal", [] {
        const QStringList months = {"APRIL",   "MAY",      "JUNE",     "JULY",    "AUGUST",   "SEPTEMBER",
                                    "OCTOBER", "NOVEMBER", "DECEMBER", "JANUARY", "FEBRUARY", "MARCH"};
        // The list runs from April to March because writeSalaryImport counts April as month 1.
        auto* w = new ImportLauncher("Salary Import", "MONTH", months, 1, proceedWithMonth);
        // Nothing here deletes the launcher; it deletes itself when closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        shell::globals().pnbsal = w;
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
}

}  // namespace tav::ledger
