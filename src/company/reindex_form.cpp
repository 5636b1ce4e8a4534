/*
 * Runs an index pass behind a small progress window and reports how it ended. The pass is called
 * directly on the window's own thread, so it speaks through two sinks that only store the latest
 * table, tag and step count; a clock lets these reach the boxes and the bar at intervals. The same
 * table-and-tag sink is registered with setRunningProgress for the length of the pass, so that the
 * separate tag builders are shown too. In both windows the closing messages follow the pass, and
 * the window closes last.
 */
#include "company/reindex_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include "platform/ui/messagebox.h"
#include "platform/ui/progresswindow.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"

namespace tav::company {

namespace {

constexpr Qt::WindowFlags kNoMinMax = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint;
// CustomizeWindowHint makes the listed hints the whole set, so leaving out the close-button hint
// takes that button off the title bar.
constexpr Qt::WindowFlags kNoButtons = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;


// Painting while the pass runs: at most every 100 ms, user input left for later.
constexpr qint64 kRepaintMs = 100;

constexpr int kDoneTimeoutMs = 4096;
constexpr const char* kDone = "Indexing Done !";

}  // namespace

// The order decides what is seen: refused codes are told in any case, then faults end the
// function, so mended links and the closing line appear only after a pass without faults.
void showPassEnd(const PassResult& result, bool firstOpen) {
    auto lines = [](const std::vector<std::string>& v) {
        QStringList l;
        for (const auto& s : v) l << QString::fromStdString(s);
        return ui::faultLines(l);
    };
    if (!result.refused.empty())
        ui::messagebox("These employee codes are not valid, their folders were not indexed:\n" + lines(result.refused),
                       ui::style::Exclamation);
    if (!result.ok()) {
        QString text = "Indexing could not be completed:\n" + lines(result.faults);
        if (firstOpen) text += "\nIt will be run again when the company is next opened.";
        ui::messagebox(text, ui::style::Exclamation);
        return;
    }
    if (!result.mended.empty())
        ui::messagebox("These challan links were mended:\n" + lines(result.mended), ui::style::Information);
    const bool waits = firstOpen && result.noEmployees;
    ui::messagebox(kDone, ui::style::Ok + ui::style::Information, waits ? 0 : kDoneTimeoutMs);
}


ReindexWindow::ReindexWindow(bool firstOpen, QWidget* parent) : QWidget(parent, firstOpen ? kNoButtons : kNoMinMax) {
    setObjectName(firstOpen ? "trindex" : "rindex");
    setWindowTitle(firstOpen ? QStringLiteral("Indexing Company -  Please wait") : QStringLiteral("Indexing Company"));
    auto* grid = new QGridLayout(this);
    source_ = new QLineEdit(this);
    target_ = new QLineEdit(this);
    for (QLineEdit* box : {source_, target_}) {
        box->setReadOnly(true);
        box->setMinimumWidth(480);
    }
    grid->addWidget(new QLabel("Source File", this), 0, 0);
    grid->addWidget(source_, 0, 1);
    grid->addWidget(new QLabel("Target File", this), 1, 0);
    grid->addWidget(target_, 1, 1);
    bar_ = new QProgressBar(this);
    // A range of 0 to 0 would turn the bar into Qt's busy animation; 0 to 1 keeps it an empty bar
    // until a step count comes.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    grid->addWidget(bar_, 2, 0, 1, 2);
    count_ = new QLabel(this);
    count_->setAlignment(Qt::AlignCenter);
    grid->addWidget(count_, 3, 0, 1, 2);
    if (!firstOpen) {
        start_ = new QPushButton("Start Indexing", this);
        grid->addWidget(start_, 4, 1, Qt::AlignHCenter);
        connect(start_, &QPushButton::clicked, this, &ReindexWindow::startIndexing);
    }
}

void ReindexWindow::showProgress(const std::string& source, const std::string& target) {
    source_->setText(ui::fromCp1252(source));
    target_->setText(ui::fromCp1252(target));
}

void ReindexWindow::showHowFar(int done, int total) {
    // A total of 0 is raised to 1 to keep out of the busy animation. A count past the end is held
    // there: 7 of 5 sets the bar to 5, while the label still gets 7 and 5.
    bar_->setRange(0, std::max(total, 1));
    bar_->setValue(std::min(done, std::max(total, 1)));
    count_->setText(ui::howFarText(done, total));
}

void ReindexWindow::showLatest() {
    if (!told_) return;
    told_ = false;
    if (!toldSource_.empty() || !toldTarget_.empty()) showProgress(toldSource_, toldTarget_);
    // toldDone_ is -1 until the step sink has spoken, so a table reported before that does not put
    // a false "0 of 0" on the bar.
    if (toldDone_ >= 0) showHowFar(toldDone_, toldTotal_);
}

// A pass tells of every table and tag: setting the boxes' texts each time would cost
// more than the work, so only what stands when the window is painted is shown.
void ReindexWindow::paintWhenDue() {
    told_ = true;
    if (!painted_.isValid()) painted_.start();
    // The first report merely starts the clock, so a pass shorter than the interval paints nothing
    // here; the showLatest() after the pass brings its last state into the boxes.
    if (painted_.elapsed() < kRepaintMs) return;
    showLatest();
    // The pass blocks the event loop, so painting happens only through this call. Leaving user
    // input out keeps a click from being handled in the middle of a table.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    painted_.restart();
}

HowFar ReindexWindow::howFarSink() {
    // The sink is a copyable function that can outlive the window; the QPointer turns null when
    // the window is destroyed, and later reports are then dropped.
    QPointer<ReindexWindow> self(this);
    return [self](int done, int total) {
        if (!self) return;
        self->toldDone_ = done;
        self->toldTotal_ = total;
        self->paintWhenDue();
    };
}

ProgressSink ReindexWindow::sink() {
    QPointer<ReindexWindow> self(this);
    return [self](const std::string& source, const std::string& target) {
        if (!self) return;
        self->toldSource_ = source;
        self->toldTarget_ = target;
        self->paintWhenDue();
    };
}

void ReindexWindow::startIndexing() {
    if (running_) return;
    // Set before the pass and cleared only after the closing messages: until then closeEvent
    // refuses to close the window and a second start returns at once.
    running_ = true;
    start_->setEnabled(false);
    const ProgressSink progress = sink();
    setRunningProgress(progress);
    const PassResult result = housekeepingPass(progress, howFarSink());
    setRunningProgress({});
    showLatest();
    showPassEnd(result, false);
    // Must come before close(), which closeEvent would otherwise ignore.
    running_ = false;
    close();
}

void ReindexWindow::closeEvent(QCloseEvent* event) {
    if (running_) event->ignore();
    else event->accept();
}

PassResult runFirstOpenWindow() {
    auto* window = new ReindexWindow(true);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreInWorkArea(window);
    window->show();
    // Gives the new window a chance to appear before the pass takes over the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const ProgressSink progress = window->sink();
    setRunningProgress(progress);
    const PassResult result = firstOpenPass(progress, window->howFarSink());
    setRunningProgress({});
    window->showLatest();
    showPassEnd(result, true);
    window->close();
    return result;
}

void openReindexWindow() {
    if (shell::globals().xccode.empty()) return;
    // One window at a time: closing deletes it, which empties the pointer, and the next call
    // builds a new one. While it is open, a call just brings it to the front.
    static QPointer<ReindexWindow> window;
    if (!window) {
        window = new ReindexWindow(false);
        window->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(window);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace tav::company
