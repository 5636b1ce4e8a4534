/*
 * Provides the windows and questions for cancelling links between deductions and challans singly,
 * for a month or for a whole section. In the single-link window a double-click on a challan sets
 * `current_` and lists its deductions, and a double-click on one of those cancels it and refreshes
 * both lists. `lines_` and `linked_` hold the data behind the two lists and are addressed by list
 * row, so each must be refilled together with its widget. The month and section ways read the
 * section from the globals when they run, so a section has to be picked before them.
 */
#include "ledger/unadjust_form.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "company/tablekit.h"
#include "ledger/adjust_form.h"
#include "ledger/deposit_form.h"
#include "masters/sectionpicker.h"
#include "platform/dbf/table.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::ledger {

namespace kit = company::kit;

// Text built from table data is in code page 1252 and is converted for display.
void showLedgerText(const std::string& text, int icon) { ui::messagebox(ui::fromCp1252(text), ui::style::Ok + icon); }

// A failure names files and fields; its text is not table text.
void showLedgerFailure(const std::exception& e) {
    ui::messagebox(QString::fromUtf8(e.what()), ui::style::Ok + ui::style::Exclamation);
}

// The lines are padded to fixed column widths, so they line up only in a fixed-pitch font; the
// style hint asks for a similar one where Courier is absent.
QListWidget* pickList(QWidget* parent) {
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSize(8);
    auto* l = new QListWidget(parent);
    l->setFont(courier);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

UnadjustWindow::UnadjustWindow(QWidget* parent) : QWidget(parent) {
    const shell::Globals& g = shell::globals();
    // Year and section are copied here, so the window keeps working on them even if another window
    // changes the globals.
    year_ = g.xyear;
    section_ = g.xsec;
    setWindowTitle(ui::fromCp1252("Unadjustment of Tax Deducted with Deposits - sec(" + section_ + ")"));
    challans_ = pickList(this);
    deductions_ = pickList(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Double Click on the Deposit Document Number you want to unadjust than Double click "
                                 "on the Tax Adjusted Payment Document No which are to be unadjusted",
                                 this));
    layout->addWidget(new QLabel("Amount Deposited", this));
    layout->addWidget(pickHeadings(kLinkedChallanColumns, challans_, "challanHeadings", this));
    layout->addWidget(challans_);
    layout->addWidget(new QLabel("Tax Adjusted", this));
    layout->addWidget(pickHeadings(kLinkedDeductionColumns, deductions_, "deductionHeadings", this));
    layout->addWidget(deductions_);

    connect(challans_, &QListWidget::itemClicked, this, [this] { emptyDeductions(); });
    connect(challans_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { listDeductions(challans_->row(item)); });
    connect(deductions_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { cancelRow(deductions_->row(item)); });

    // Runs before the lists are read, so links without an amount are already gone. A failure is
    // only reported, and the window goes on with the table as it is.
    const std::string purge = purgeZeroLinks();
    if (!purge.empty()) showLedgerText(purge, ui::style::Exclamation);
    emptyDeductions();
    try {
        // Asks for challans, not links, so it is true even when every line turns out not to be
        // choosable.
        hasDeposits_ = !challansOf(year_, section_).empty();
        fillChallans();
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
        hasDeposits_ = false;
    }
}

// Leaves one blank line in the widget while `linked_` is empty. The widget can therefore have more
// rows than there is data, which cancelRow must allow for.
void UnadjustWindow::emptyDeductions() {
    linked_.clear();
    deductions_->clear();
    deductions_->addItem(QString());
}

void showLinkedLine(QListWidgetItem* item, const LinkedChallanLine& l) {
    item->setText(ui::fromCp1252(l.text));
    const Qt::ItemFlags pickable = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The flags are set or removed explicitly because refreshCurrent reuses an item: a challan
    // whose last link was cancelled must become unselectable in place.
    item->setFlags(l.choosable() ? item->flags() | pickable : item->flags() & ~pickable);
}

void UnadjustWindow::fillChallans() {
    // The table is read before the widget is cleared. If reading throws, the old data and the old
    // list both remain and still match row for row.
    lines_ = linkedChallanLines(year_, section_);
    challans_->clear();
    for (const LinkedChallanLine& l : lines_) {
        auto* item = new QListWidgetItem(challans_);
        showLinkedLine(item, l);
        // Clearing the list loses the selection, so the challan last chosen is made current again
        // by its number.
        if (current_ && l.dno == *current_) challans_->setCurrentItem(item);
    }
}

// Needs `current_` to be set, which cancelRow checks first. If the third line is the current
// challan, only `lines_[2]` and item 2 are replaced.
void UnadjustWindow::refreshCurrent() {
    // one cancellation changes the current challan's line alone
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].dno != *current_) continue;
        std::optional<LinkedChallanLine> l = linkedChallanLine(year_, section_, *current_);
        if (!l) break;
        lines_[i] = std::move(*l);
        return showLinkedLine(challans_->item(int(i)), lines_[i]);
    }
    // Reached when the challan is no longer in the list or can no longer be read as one of this
    // section; the whole list is then built again.
    fillChallans();
}

// Checks the row and whether it is choosable itself, as it does not rely on the item flags.
void UnadjustWindow::listDeductions(int challanRow) {
    if (challanRow < 0 || challanRow >= int(lines_.size()) || !lines_[size_t(challanRow)].choosable()) return;
    current_ = lines_[size_t(challanRow)].dno;
    showLinks();
}

void UnadjustWindow::showLinks() {
    ChallanLinks links;
    try {
        links = linkedDeductions(year_, section_, *current_);
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
        // On a read failure the displayed deductions and `linked_` stay as they were, still in
        // step.
        return;
    }
    if (links.state != ChallanLinks::Listed) {
        emptyDeductions();
        if (links.state == ChallanLinks::NoLinks) showLedgerText(unadjusttext::NoTds, ui::style::Information);
        else showLedgerText(unadjusttext::NoAdjustment, ui::style::Stop);
        challans_->setFocus();
        return;
    }
    linked_ = std::move(links.lines);
    deductions_->clear();
    for (const LinkedDeductionLine& l : linked_) deductions_->addItem(ui::fromCp1252(l.text));
}

// With the blank line showing, the widget counts 1 row and `linked_` none, so row 0 passes the
// first check but cancels nothing.
void UnadjustWindow::cancelRow(int deductionRow) {
    if (!current_ || deductionRow < 0 || deductionRow >= deductions_->count()) return;
    try {
        // an empty line cancels nothing, but the lists are made again all the same
        if (deductionRow < int(linked_.size()))
            cancelEntry(year_, section_, *current_, linked_[size_t(deductionRow)].dno);
        refreshCurrent();
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
        return;
    }
    // Lists what remains. After the last link has been cancelled this empties the list and shows
    // the matching message.
    showLinks();
}

MonthUnadjustWindow::MonthUnadjustWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Select Section for Cancel  Adjustment - All Deposit (Monthly)");
    // wide enough for the caption beside the title bar's buttons
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
    // The grid is built from `rows_` in the same order, and pick() uses the grid row as an index
    // into it.
    rows_ = masters::sectionList(kit::appFolder());
    grid_ = sectionGrid(rows_, this);
    month_ = new QComboBox(this);
    for (const char* m : kFyMonths) month_->addItem(m);
    month_->setMaxVisibleItems(12);
    // No month is preselected, so the user has to choose one before anything can be cancelled.
    month_->setCurrentIndex(-1);
    unadjust_ = new QPushButton("UNADJUST", this);
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { pick(row); });
    // Activation covers the keyboard as well. If both signals arrive for one row, the same section
    // is merely picked again.
    connect(grid_, &QTableWidget::cellActivated, this, [this](int row, int) { pick(row); });
    connect(unadjust_, &QPushButton::clicked, this, &MonthUnadjustWindow::unadjust);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("MONTH", this));
    bottom->addWidget(month_);
    bottom->addWidget(unadjust_);
    layout->addLayout(bottom);
}

void MonthUnadjustWindow::pick(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    masters::pickSection(rows_[size_t(row)]);
    // The global section may still hold a value from before this window opened. This flag makes
    // sure that unadjust() acts only on one picked here.
    picked_ = true;
    month_->setFocus();
}

void MonthUnadjustWindow::unadjust() {
    // The list starts with April, so its index plus 1 is the financial-year month: April is 1 and
    // January is 10. No selection gives 0.
    const int month = month_->currentIndex() + 1;
    if (month < 1) {
        showLedgerText(unadjusttext::SelectMonth, ui::style::Information);
        month_->setFocus();
        return;
    }
    if (!picked_) {
        showLedgerText(unadjusttext::SelectSection, ui::style::Information);
        grid_->setFocus();
        return;
    }
    const shell::Globals& g = shell::globals();
    if (ui::messagebox(ui::fromCp1252(unadjusttext::askMonth(g.xsec, month)), ui::style::YesNo + ui::style::Question) ==
        ui::answer::Yes) {
        try {
            cancelMonth(g.xyear, g.xsec, month);
        } catch (const dbf::DbfError& e) {
            showLedgerFailure(e);
        }
    }
    // Closes after a No or a failure as well as after success; only a missing month or section
    // keeps the window open.
    close();
}

// Nothing is written unless the answer is Yes. Year and section are read from the globals, where
// the picker that ran before has left them.
void cancelSectionAsked() {
    const shell::Globals& g = shell::globals();
    if (ui::messagebox(QString::fromLatin1(unadjusttext::AskSection), ui::style::YesNo + ui::style::Question) !=
        ui::answer::Yes)
        return;
    try {
        cancelSection(g.xyear, g.xsec);
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
    }
}

namespace {
// `next` is the name of the opener that follows the pick, so it must match a registered name
// exactly.
void showPicker(const char* caption, const char* next) {
    auto* w = new LedgerSectionPicker(caption, next);
    w->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
}
}  // namespace

void registerCancelOpeners() {
    shell::registerOpener("secselccadj", [] { showPicker("Select Section for Cancel Adjustment entry", "unadjust"); });
    // Opened by name after "secselccadj" has picked a section, since the window takes its section
    // from the globals.
    shell::registerOpener("unadjust", [] { openIfDeposits<UnadjustWindow>(); });
    shell::registerOpener("secselccmadj", [] {
        auto* w = new MonthUnadjustWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
    // the whole section's cancellation runs when its picker closes after a pick
    shell::registerOpener("secselccalladj", [] {
        showPicker("Select Section for Cancel All Adjustment entry", "secselccalladj.run");
    });
    shell::registerOpener("secselccalladj.run", [] { cancelSectionAsked(); });
}

}  // namespace tav::ledger
