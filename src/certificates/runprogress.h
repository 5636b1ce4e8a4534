#pragma once
// What the openers of the certificate writers share: a progress window for a run
// over many employees, and the globals after a run.
#include <QMainWindow>
#include <QProgressDialog>

#include "certificates/form12ba.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"

namespace tav::certificates {

// A progress window for a run over many employees; it shows itself only when the
// run lasts.
class RunProgress {
public:
    explicit RunProgress(const QString& what) : dialog_(what, QString(), 0, 100, shell::mainWindow()) {
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setCancelButton(nullptr);
        dialog_.setMinimumDuration(700);
        dialog_.setAutoClose(true);
        dialog_.setValue(0);
    }
    Progress callback() {
        return [this](int done, int total) {
            dialog_.setMaximum(total);
            dialog_.setValue(done);
        };
    }

private:
    QProgressDialog dialog_;
};

// After a writer: no current employee.
inline void blankEmployee() {
    shell::Globals& g = shell::globals();
    g.xcode = std::string(5, ' ');
    g.xname = std::string(50, ' ');
}

}  // namespace tav::certificates
