#pragma once
// What the openers of the certificate writers share: a progress window for a run
// over many employees, and the globals after a run.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProgressDialog>

#include <limits>

#include "certificates/form12ba.h"
#include "shell/globals.h"
#include "platform/ui/messagebox.h"
#include "shell/mainmenu.h"

namespace tav::certificates {

// A progress window for a run over many employees; it shows itself only when the
// run lasts, and steps aside while the run shows a message, so the message box
// keeps the keyboard and is never covered.
class RunProgress {
public:
    explicit RunProgress(const QString& what) : dialog_(what, QString(), 0, 100, shell::mainWindow()) {
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setCancelButton(nullptr);
        // shown by callback() alone: the dialog's own timer would also show it over an open message box
        dialog_.setMinimumDuration(std::numeric_limits<int>::max());
        dialog_.setAutoClose(true);
        dialog_.setValue(0);
        dialog_.hide();
        clock_.start();
    }
    Progress callback() {
        return [this](int done, int total) {
            dialog_.setMaximum(total);
            dialog_.setValue(done);
            if (!asking_ && done < total && !dialog_.isVisible() && clock_.elapsed() >= 700) dialog_.show();
        };
    }
    // The run's messages, answered by `inner` while the progress window is hidden.
    ui::Ask ask(ui::Ask inner) {
        return [this, inner = std::move(inner)](const std::string& text, int flags) {
            const bool shown = dialog_.isVisible();
            asking_ = true;
            dialog_.hide();
            const int answer = inner(text, flags);
            asking_ = false;
            if (shown) dialog_.show();
            return answer;
        };
    }

private:
    QProgressDialog dialog_;
    QElapsedTimer clock_;
    bool asking_ = false;
};

// After a writer: no current employee.
inline void blankEmployee() {
    shell::Globals& g = shell::globals();
    g.xcode = std::string(5, ' ');
    g.xname = std::string(50, ' ');
}

}  // namespace tav::certificates
