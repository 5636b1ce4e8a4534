// The non-salary import's launcher: the quarter, the question, then the import with
// its notices, its question and its progress in the caption.
#include <QComboBox>

#include "ledger/importlauncher_form.h"
#include "ledger/nxl.h"
#include "platform/clock/clock.h"
#include "platform/dbf/value.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::ledger {

namespace {

int say(const std::string& text, int flags) { return ui::messagebox(ui::fromCp1252(text), flags); }

// False comes back only before anything is staged: the quarter was declined, or its file is not
// there. From staging on the answer is true, also when a stop ended the import, the last question
// was declined or a DbfError was shown.
bool proceedWithQuarter(ImportLauncher& launcher, int quarter) {
    const std::string question = "Quarter selected to Import " + quarterListText(quarter) + " Proceed ";
    if (say(question, ui::style::YesNo + ui::style::Question) != ui::answer::Yes) {
        launcher.list()->setFocus();
        return false;
    }
    if (!quarterFile(quarter)) {
        say("Please create file through EXCEL first for the selected quarter", ui::style::Information);
        return false;
    }
    try {
        const OtherStage st = stageOtherImport(quarter);
        for (const OtherNotice& n : st.notices) say(n.text, ui::style::Ok + n.icon);
        if (st.stop) {
            std::string text = *st.stop;
            // At most 30 refusals are appended, so the box stays bounded: of 45 refused rows, the
            // last 15 are not listed here.
            for (size_t k = 0; k < st.refused.size() && k < 30; ++k) text += "\r\n" + st.refused[k].text();
            say(text, ui::style::Information);
            return true;
        }
        if (say(OtherStage::kQuestion, ui::style::YesNo) != ui::answer::Yes) return true;
        // The stage whose notices were just shown is passed on, so what gets written is what the
        // user said Yes to. The callback holds the launcher by reference and must not outlive this
        // call.
        const OtherResult r = writeOtherImport(st, [&](const std::string& p) {
            launcher.progress(QString::fromStdString(p));
        });
        if (!r.panMessages.empty()) {
            std::string text;
            for (size_t k = 0; k < r.panMessages.size() && k < 30; ++k) text += r.panMessages[k] + "\r\n";
            say(text, ui::style::Information);
        }
        say(r.message, ui::style::Information);
    } catch (const dbf::DbfError& e) {
        say(e.what(), ui::style::Exclamation);
    }
    return true;
}

}  // namespace

void registerOtherImportOpeners() {
    shell::registerOpener("nxl", [] {
        QStringList items;
        for (int q = 1; q <= 4; ++q) items << QString::fromStdString(quarterListText(q));
        // Nothing here keeps the pointer: the window deletes itself on closing, so without that
        // attribute each opening would leave one behind.
        auto* w = new ImportLauncher("Other than Salary Import", "Quarter", items,
                                     preselectedQuarter(clock::today(), shell::globals().xyear), proceedWithQuarter);
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
}

}  // namespace tav::ledger
