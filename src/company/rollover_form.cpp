#include "company/rollover_form.h"

#include "platform/ui/windows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "shell/openers.h"

namespace tav::company {

namespace {

const QString kCaption = QStringLiteral("Upgrading Software for AY 2026-27");

// Lets the window paint what changed while the work goes on in the same thread.
void paintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

UpgradeWindow::UpgradeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("upgrade"));
    setWindowTitle(kCaption);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Upgrading Company"), this), 0, 0);
    box_ = new QLineEdit(this);
    box_->setReadOnly(true);
    box_->setMinimumWidth(420);
    grid->addWidget(box_, 0, 1);
    auto* wait = new QLabel(QStringLiteral("Upgradation in progrss , Please wait"), this);
    wait->setAlignment(Qt::AlignCenter);
    grid->addWidget(wait, 1, 0, 1, 2);
    ui::centreInWorkArea(this);
}

void UpgradeWindow::showCompany(const std::string& code) {
    const QString c = QString::fromStdString(code);
    setWindowTitle(kCaption + " for Company Code " + c);
    box_->setText(c);
    paintNow();
}

void UpgradeWindow::showTable(const std::string& path) {
    box_->setText(QString::fromStdString(path));
    paintNow();
}

RolloverReport UpgradeWindow::run() {
    show();
    paintNow();
    RolloverProgress progress;
    progress.company = [this](const std::string& code) { showCompany(code); };
    progress.table = [this](const std::string& path) { showTable(path); };
    RolloverReport report = runRollover(ui::boxes(), progress);
    finished_ = true;
    close();
    return report;
}

void UpgradeWindow::closeEvent(QCloseEvent* event) {
    // only the roll-over's end closes it
    if (!finished_) {
        event->ignore();
        return;
    }
    event->accept();
}

void registerRolloverOpener() {
    // start-up waits: the whole roll-over runs inside the opener
    shell::registerOpener("upgrade", [] {
        UpgradeWindow window;
        window.run();
    });
}

}  // namespace tav::company
