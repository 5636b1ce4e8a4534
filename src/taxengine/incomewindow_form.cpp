/*
 * Shows the income figures in a window of disabled boxes and keeps the salary form out of use
 * meanwhile. open115bac reads the figures, stores the 80CCD(2) amount in the globals, disables the
 * salary form and clears msalshow; closeEvent reverses the last two. The opener registered as
 * "115bac" leads to the same function.
 */
#include "taxengine/incomewindow_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

#include "company/tablekit.h"
#include "platform/paths/paths.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "taxengine/rows.h"

namespace tav::taxengine {

IncomeWindow::IncomeWindow(const IncomeDetail& detail, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromLatin1(kIncomeWindowCaption));
    if (auto icon = paths::findExisting(paths::join({company::kit::appFolder(), "doc.ico"})))
        setWindowIcon(QIcon(QString::fromStdString(*icon)));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const auto& [caption, amount] : incomeDetailLines(detail)) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        auto* edit = new QLineEdit(QString::fromStdString(amount.toString(0)), this);
        // The caption doubles as the object name that box() searches for, so captions must stay
        // distinct.
        edit->setObjectName(QString::fromLatin1(caption));
        edit->setAlignment(Qt::AlignRight);
        edit->setEnabled(false);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    grid->addWidget(new QLabel(QString(), this), row, 0, 1, 2);
}

QLineEdit* IncomeWindow::box(const QString& caption) const { return findChild<QLineEdit*>(caption); }

void IncomeWindow::closeEvent(QCloseEvent* e) {
    shell::Globals& g = shell::globals();
    // When msalshow is already true, the salary form is left as it stands.
    if (!g.msalshow) {
        if (g.msalary) g.msalary->setEnabled(true);
        g.msalshow = true;
    }
    e->accept();
}

IncomeWindow* open115bac() {
    shell::Globals& g = shell::globals();
    IncomeDetail detail;
    // The figures are read before the globals change, so a failed read leaves the salary form
    // enabled.
    if (!ui::guarded([&] {
            Run run = runFor(company::kit::appFolder(), g.xccode, g.xyear, rows::trimmed(g.xcode));
            detail = incomeDetail(run, g.va80hhe);
        }))
        return nullptr;
    g.va80hhe = detail.ded80ccd2;
    if (g.msalary) g.msalary->setEnabled(false);
    g.msalshow = false;
    auto* w = new IncomeWindow(detail);
    // Qt deletes the window once it closes; the returned pointer must not be used after that.
    w->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

void registerIncomeWindowOpener() {
    shell::registerOpener("115bac", [] { open115bac(); });
}

}  // namespace tav::taxengine
