/*
 * Shows how far the yearly roll-over has got while the work runs in the same thread as the window.
 * The run hands its callbacks to runRollover, and each one changes a label, the text box or the
 * bar and then lets Qt paint, since no event loop turns in between. User input is held back during
 * those paints, so a click or key can't interrupt the carrying. The window refuses to close until
 * the work has returned.
 */
#include "company/rollover_form.h"

#include "platform/ui/windows.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "platform/ui/progresswindow.h"

#include "shell/openers.h"

namespace tav::company {

namespace {

// "Upgrading Software for AY 2026-27": the first year the roll-over makes
QString caption() { return QStringLiteral("Upgrading Software for AY ") + QString::fromStdString(rolloverYears().front()); }

// Lets the window paint what changed while the work goes on in the same thread.
void paintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

UpgradeWindow::UpgradeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("upgrade"));
    setWindowTitle(caption());
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Upgrading Company"), this), 0, 0);
    box_ = new QLineEdit(this);
    box_->setReadOnly(true);
    box_->setMinimumWidth(420);
    grid->addWidget(box_, 0, 1);
    bar_ = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a busy bar, which stays until the first count of companies
    // arrives.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    grid->addWidget(bar_, 1, 0, 1, 2);
    count_ = new QLabel(this);
    count_->setAlignment(Qt::AlignCenter);
    grid->addWidget(count_, 2, 0, 1, 2);
    auto* wait = new QLabel(QStringLiteral("Upgradation in progrss , Please wait"), this);
    wait->setAlignment(Qt::AlignCenter);
    grid->addWidget(wait, 3, 0, 1, 2);
    ui::centreInWorkArea(this);
}

void UpgradeWindow::showCompany(const std::string& code) {
    const QString c = QString::fromStdString(code);
    setWindowTitle(caption() + " for Company Code " + c);
    box_->setText(c);
    paintNow();
}

// Takes over the box that showCompany filled; the company code stays readable in the title.
void UpgradeWindow::showTable(const std::string& path) {
    box_->setText(QString::fromStdString(path));
    paintNow();
}

void UpgradeWindow::showCompanies(int done, int total) {
    // With a total of 0 the range becomes 0 to 1 and the value 0, an empty bar; 0 to 0 would turn
    // it busy again.
    bar_->setRange(0, std::max(total, 1));
    bar_->setValue(std::min(done, total));
    count_->setText(ui::howFarText(done, total) + (total > 0 ? " companies" : ""));
    paintNow();
}

int UpgradeWindow::askInWindow(const std::string& text, int flags) {
    const QString before = box_->text();
    box_->setText(QStringLiteral("Waiting for your answer"));
    paintNow();
    const int answer = ui::boxes()(text, flags);
    // The box is still empty when a question comes before the first company, so a general text
    // goes in instead.
    box_->setText(before.isEmpty() ? QStringLiteral("Preparing the upgrade") : before);
    paintNow();
    return answer;
}

RolloverReport UpgradeWindow::run() {
    show();
    paintNow();
    RolloverProgress progress;
    progress.company = [this](const std::string& code) { showCompany(code); };
    progress.table = [this](const std::string& path) { showTable(path); };
    progress.companies = [this](int done, int total) { showCompanies(done, total); };
    RolloverReport report =
        runRollover([this](const std::string& text, int flags) { return askInWindow(text, flags); }, progress);
    // Must be set before close(), or closeEvent ignores the request and the window stays open.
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
        // Can live on the stack because run() returns only after the callbacks holding its pointer
        // are done with.
        UpgradeWindow window;
        window.run();
    });
}

}  // namespace tav::company
