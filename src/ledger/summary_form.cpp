// The report windows of the quarterly summaries: where the report goes, the quarter,
// and View (Print while the printer is chosen).
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QWidget>

#include "ledger/reportpreview.h"
#include "ledger/summary.h"
#include "platform/clock/clock.h"
#include "platform/report/layout.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::ledger {

namespace {

// Catches at the end of view(), so a failure while building, printing or starting the preview ends
// in one message with the exception's text appended.
void showError(const std::exception& e) {
    ui::messagebox(QString::fromStdString(std::string("The summary could not be shown: ") + e.what()),
                   ui::style::Exclamation);
}

// Cancelling the print dialog returns quietly. SUMMARY has been filled by then, but nothing is
// rendered. Errors from renderSummary pass through to view(), which reports them.
void print(SummaryKind kind, const std::string& year, int quarter) {
    QPrinter printer;
    QPrintDialog dialog(&printer, shell::mainWindow());
    if (dialog.exec() != QDialog::Accepted) return;
    renderSummary(kind, year, quarter, &printer);
}

class SummaryReportWindow : public QWidget {
public:
    // The year is copied when the window opens, so a later change of the global year does not
    // alter what this window reports.
    explicit SummaryReportWindow(SummaryKind kind)
        : QWidget(nullptr, Qt::Window), kind_(kind), year_(shell::globals().xyear) {
        setWindowTitle("Report Window");
        auto* grid = new QGridLayout(this);
        grid->addWidget(new QLabel("Report on"), 0, 0);
        target_ = new QComboBox;
        target_->addItems({"Screen", "Printer"});
        grid->addWidget(target_, 0, 1);
        grid->addWidget(new QLabel("Quarter"), 1, 0);
        quarter_ = new QComboBox;
        quarter_->addItems({"Quarter 1", "Quarter 2", "Quarter 3", "Quarter 4"});
        // Before April of the financial year summaryQuarter gives 0, so the index becomes -1 and
        // no quarter is preselected. Quarter 3 becomes index 2.
        quarter_->setCurrentIndex(summaryQuarter(clock::today(), year_) - 1);
        grid->addWidget(quarter_, 1, 1);
        view_ = new QPushButton("View");
        grid->addWidget(view_, 2, 1);
        connect(target_, &QComboBox::activated, this, [this] { caption(); });
        connect(quarter_, &QComboBox::activated, this, [this] { caption(); });
        connect(view_, &QPushButton::clicked, this, [this] { view(); });
        // wide enough for the caption beside the title bar's buttons
        setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
    }

    // Index 1 is "Printer" by the order in which the items were added; view() tests the same
    // index, so reordering the list means changing both.
    void caption() { view_->setText(target_->currentIndex() == 1 ? "Print" : "View"); }

    void view() {
        const int quarter = quarter_->currentIndex() + 1;
        // With nothing selected the index is -1 and the quarter 0, so the focus moves to the
        // quarter box and no table is touched.
        if (quarter < 1) {
            quarter_->setFocus();
            return;
        }
        const bool printer = target_->currentIndex() == 1;
        try {
            // This call also fills SUMMARY, which renderSummary prints, so it has to come before
            // any output. With no rows the window stays open for another choice.
            if (buildSummary(kind_, year_, quarter).empty()) {
                ui::messagebox("No entry to display", ui::style::Ok + ui::style::Information);
                return;
            }
            if (!printer) shell::globals().xprints = false;
            close();
            // An installed output replaces both the printer and the preview. The preview callback
            // captures copies instead of `this`, because the window is already closed and deletes
            // itself.
            if (summaryOutput()) summaryOutput()(kind_, quarter, printer);
            else if (printer) print(kind_, year_, quarter);
            else
                previewReport([kind = kind_, year = year_, quarter](const report::Target& t) {
                    renderSummary(kind, year, quarter, t);
                });
        } catch (const std::exception& e) {
            showError(e);
        }
    }

private:
    SummaryKind kind_;
    std::string year_;
    QComboBox *target_ = nullptr, *quarter_ = nullptr;
    QPushButton* view_ = nullptr;
};

// The window owns itself: closing it deletes it, so no pointer is kept.
void open(SummaryKind kind) {
    auto* w = new SummaryReportWindow(kind);
    w->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
}

}  // namespace

void registerQuarterSummaryOpeners() {
    shell::registerOpener("summary_s", [] { open(SummaryKind::Salary); });
    shell::registerOpener("summary_q", [] { open(SummaryKind::Other); });
}

}  // namespace tav::ledger
