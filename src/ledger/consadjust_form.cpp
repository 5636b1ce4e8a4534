/*
 * Runs the windows that enter a consolidated challan, link it to deductions section by section,
 * and cancel its links. Each sets the global section to kConsolidated, while the section picked
 * for the deductions travels in the separate global xxsec. In the linking window a double-clicked
 * challan becomes current, a picked section lists what that challan can take, and a double-clicked
 * deduction is linked; then both lists are read again. List rows serve as indexes into the vectors
 * they were filled from, so list and vector must be refilled together.
 */
#include "ledger/consadjust_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ledger/adjust_form.h"
#include "ledger/unadjust_form.h"
#include "platform/dbf/table.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "platform/ui/text.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::ledger {

namespace {

// The challan form reads its section when it is made.
QWidget* consolidatedSection(QWidget* parent) {
    // Called within the base-class argument, because the global must be set before the
    // DepositWindow constructor runs; setting it in the derived constructor's body would be too
    // late.
    shell::globals().xsec = kConsolidated;
    return parent;
}

void unchoosable(QListWidgetItem* item) { item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled)); }

}  // namespace

ConsDepositWindow::ConsDepositWindow(QWidget* parent) : DepositWindow(consolidatedSection(parent)) {
    setWindowTitle("Challan deposit consolidated - Single Challan against all Section");
}

void ConsDepositWindow::choose(int row) {
    // The document number is taken from column 0, so a row without that cell is ignored.
    if (row < 0 || row >= list()->rowCount() || !list()->item(row, 0)) return;
    bool linked = false;
    try {
        linked = isLinked(shell::globals().xyear, ui::toCp1252(list()->item(row, 0)->text()));
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
        return;
    }
    if (!linked) return DepositWindow::choose(row);
    showLedgerText(deposittext::Adjusted, ui::style::Stop);
    addMode();
}

ConsAdjustWindow::ConsAdjustWindow(QWidget* parent) : QWidget(parent) {
    shell::Globals& g = shell::globals();
    g.xsec = kConsolidated;
    // The year is copied, so later changes to the global don't switch the year under an open
    // window.
    year_ = g.xyear;
    setWindowTitle("Adjustment of Tax Deducted with Deposits - Single Challan for all Section");
    challans_ = pickList(this);
    deductions_ = pickList(this);
    sections_ = new QComboBox(this);
    for (const char* s : kConsSections) sections_->addItem(s);
    // Adding items to an empty box selects the first; -1 leaves no section chosen until the user
    // picks one.
    sections_->setCurrentIndex(-1);
    sectionLabel_ = new QLabel("Select Section to Adjust", this);
    sections_->hide();
    sectionLabel_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Double Click on the Document Number you want to adjust or view available TDS to "
                                 "adjust than Double click on the Tax Deducted Amount which are to be adjusted",
                                 this));
    layout->addWidget(new QLabel("Amount Deposited", this));
    layout->addWidget(pickHeadings(kChallanColumns, challans_, "challanHeadings", this));
    layout->addWidget(challans_);
    auto* sectionRow = new QHBoxLayout;
    sectionRow->addWidget(sectionLabel_);
    sectionRow->addWidget(sections_);
    sectionRow->addStretch(1);
    layout->addLayout(sectionRow);
    layout->addWidget(new QLabel("Tax Deducted", this));
    layout->addWidget(pickHeadings(kDeductionColumns, deductions_, "deductionHeadings", this));
    layout->addWidget(deductions_);

    connect(challans_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { chooseChallan(challans_->row(item)); });
    // activated() follows a user's pick, not setCurrentIndex(), so resetting the box in
    // chooseChallan() lists nothing.
    connect(sections_, qOverload<int>(&QComboBox::activated), this, &ConsAdjustWindow::chooseSection);
    connect(deductions_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { linkRow(deductions_->row(item)); });

    emptyDeductions();
    try {
        lines_ = consChallanLines(year_);
        hasDeposits_ = !lines_.empty();
        fillChallans();
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
        // A failed read leaves the window reporting no deposits, like an empty year.
        hasDeposits_ = false;
    }
}

// The blank rows are filler with nothing behind them: offered_ is empty, so linkRow() rejects a
// double-click on one by its range check.
void ConsAdjustWindow::emptyDeductions() {
    offered_.clear();
    deductions_->clear();
    for (int i = 0; i < kEmptyLines; ++i) deductions_->addItem(QString());
}

void ConsAdjustWindow::fillChallans() {
    lines_ = consChallanLines(year_);
    challans_->clear();
    for (const ChallanLine& l : lines_) {
        auto* item = new QListWidgetItem(ui::fromCp1252(l.text), challans_);
        if (!consChoosable(l)) unchoosable(item);
        // The selection is restored by document number, since clearing the list drops it.
        if (current_ && l.dno == *current_) challans_->setCurrentItem(item);
    }
}

// A new challan discards the deductions offered for the former one, which were chosen against its
// month and balance, and asks for a section again.
void ConsAdjustWindow::chooseChallan(int challanRow) {
    if (challanRow < 0 || challanRow >= int(lines_.size()) || !consChoosable(lines_[size_t(challanRow)])) return;
    current_ = lines_[size_t(challanRow)].dno;
    emptyDeductions();
    sections_->setCurrentIndex(-1);
    sectionLabel_->show();
    sections_->show();
    sections_->setFocus();
}

void ConsAdjustWindow::chooseSection(int index) {
    if (index < 0 || index >= sections_->count()) return;
    shell::globals().xxsec = ui::toCp1252(sections_->itemText(index));
    listDeductions();
}

void ConsAdjustWindow::listDeductions() {
    const ChallanLine* line = nullptr;
    // The line is searched anew each time because fillChallans() replaces lines_; that way the
    // month and the balance come from the latest reading.
    for (const ChallanLine& l : lines_)
        if (current_ && l.dno == *current_) line = &l;
    std::vector<DeductionLine> found;
    try {
        if (line) found = consDeductionsFor(year_, shell::globals().xxsec, line->month, line->balance);
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
    }
    // Besides a section with nothing to offer, this covers a failed read and a current challan
    // that is no longer listed.
    if (found.empty()) {
        emptyDeductions();
        showLedgerText(adjusttext::NoTds, ui::style::Information);
        challans_->setFocus();
        return;
    }
    offered_ = std::move(found);
    deductions_->clear();
    for (const DeductionLine& l : offered_) deductions_->addItem(ui::fromCp1252(l.text));
}

void ConsAdjustWindow::linkRow(int deductionRow) {
    if (!current_ || deductionRow < 0 || deductionRow >= int(offered_.size())) return;
    try {
        const ChallanRefusal r =
            linkConsolidated(year_, shell::globals().xxsec, *current_, offered_[size_t(deductionRow)].dno);
        if (!r.ok()) showLedgerText(r.text, ui::style::Stop);
        // Refreshing before listDeductions() matters: with a balance of 5000, linking 2000 leaves
        // 3000, and a pending deduction of 3500 must no longer be offered.
        fillChallans();
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
        return;
    }
    listDeductions();
}

ConsUnadjustWindow::ConsUnadjustWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Unadjustment of Tax Deducted with Deposits - Single deposit for Sections");
    challans_ = pickList(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Double Click on the Deposit Document Number you want to unadjust", this));
    layout->addWidget(new QLabel("Amount Deposited", this));
    layout->addWidget(pickHeadings(kLinkedChallanColumns, challans_, "challanHeadings", this));
    layout->addWidget(challans_);
    connect(challans_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { cancelRow(challans_->row(item)); });

    // Runs before the list is read, so the list shows the links as they stand after the purge.
    const std::string purge = purgeZeroLinks();
    if (!purge.empty()) showLedgerText(purge, ui::style::Exclamation);
    shell::Globals& g = shell::globals();
    g.xsec = kConsolidated;
    year_ = g.xyear;
    try {
        fillChallans();
        hasDeposits_ = !lines_.empty();
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
        hasDeposits_ = false;
    }
}

void ConsUnadjustWindow::fillChallans() {
    lines_ = linkedChallanLines(year_, kConsolidated);
    challans_->clear();
    for (const LinkedChallanLine& l : lines_) showLinkedLine(new QListWidgetItem(challans_), l);
}

void ConsUnadjustWindow::cancelRow(int challanRow) {
    // Rows outside the filled lines and lines that are not choosable are ignored without a
    // message.
    if (challanRow < 0 || challanRow >= int(lines_.size()) || !lines_[size_t(challanRow)].choosable()) return;
    try {
        const ChallanRefusal r = cancelConsolidated(year_, lines_[size_t(challanRow)].dno);
        if (!r.ok()) showLedgerText(r.text, ui::style::Information);
        // A refusal refreshes the list too.
        fillChallans();
    } catch (const dbf::DbfError& e) {
        showLedgerFailure(e);
    }
}

void registerConsolidatedOpeners() {
    // The deposit form opens unconditionally; the other two windows go through openIfDeposits and
    // expose hasDeposits().
    shell::registerOpener("consdeposit", [] {
        auto* w = new ConsDepositWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
    shell::registerOpener("consadjust", [] { openIfDeposits<ConsAdjustWindow>(); });
    shell::registerOpener("consunadjust", [] { openIfDeposits<ConsUnadjustWindow>(); });
}

}  // namespace tav::ledger
