/*
 * Drives manual and automatic linking of deductions to challans from two lists of fixed-width text
 * lines. The lines themselves carry the data: a click handler turns a row's text back into a
 * challan or a document number and passes that to the functions of adjust.h. The current challan
 * is the state the handlers share: listing sets it, linking needs it, and refilling the upper list
 * uses its number to find the selection again. After a link both lists are read anew from the
 * tables, so balances are never worked out here.
 */
#include "ledger/adjust_form.h"

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/dbf/table.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"

namespace tav::ledger {

namespace {
// Takes texts in code page 1252, the encoding of the ledger's strings; exception texts go through
// failed, which reads them as UTF-8.
void say(const std::string& text, int icon) { ui::messagebox(ui::fromCp1252(text), ui::style::Ok + icon); }
void failed(const std::exception& e) {
    ui::messagebox(QString::fromUtf8(e.what()), ui::style::Ok + ui::style::Exclamation);
}

}  // namespace

// Measures with the list's font at the time of the call, so the list must have its font before
// this runs; a later font change would leave the headings out of line with the columns.
QWidget* pickHeadings(const PickColumn* columns, size_t N, const QListWidget* list, const char* name,
                      QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    // The frame, the margin an item keeps before its text and one more pixel: without this inset
    // each heading would start left of its column.
    const int inset = list->frameWidth() + list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    layout->setContentsMargins(inset, 0, 0, 0);
    layout->setSpacing(0);
    const int character = QFontMetrics(list->font()).horizontalAdvance(QLatin1Char('0'));
    for (size_t i = 0; i < N; ++i) {
        auto* label = new QLabel(QString::fromLatin1(columns[i].heading), row);
        label->setFont(list->font());
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // One character more than the width allows for the bar, so columns of width 10 start at
        // characters 0, 11, 22 and so on. The last column stretches even when it has a width, as
        // the month column with its 2 does.
        if (i + 1 < N && columns[i].width > 0) {
            label->setFixedWidth(character * (columns[i].width + 1));
            layout->addWidget(label);
        } else {
            layout->addWidget(label, 1);
        }
    }
    return row;
}

AdjustWindow::AdjustWindow(QWidget* parent) : QWidget(parent) {
    const shell::Globals& g = shell::globals();
    // Year and section are copied, so the window keeps working on its own section when the shared
    // globals change while it is open; CancelSalaryMonthWindow, for one, sets xsec.
    year_ = g.xyear;
    section_ = g.xsec;
    setWindowTitle(ui::fromCp1252("                    Adjustment of Tax Deducted with Deposits - SECTION - (" +
                                  section_ + ")"));
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSize(8);
    challans_ = new QListWidget(this);
    deductions_ = new QListWidget(this);
    // Both lists get the fixed-width font here, before pickHeadings measures it below.
    for (QListWidget* l : {challans_, deductions_}) {
        l->setFont(courier);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    challans_->setContextMenuPolicy(Qt::CustomContextMenu);
    challans_->setStatusTip("Double Click to adjust Manually, Right Click for Auto Adjustment");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Double Click on the Document Number you want to adjust or view available TDS to "
                                 "adjust than Double click on the Tax Deducted Amount which are to be adjusted",
                                 this));
    layout->addWidget(new QLabel("Amount Deposited", this));
    layout->addWidget(pickHeadings(kChallanColumns, challans_, "challanHeadings", this));
    layout->addWidget(challans_);
    layout->addWidget(new QLabel("For AUTO ADJUSTMENT  ---->>  RIGHT CLICK  on the DEPOSIT Document Number ", this));
    layout->addWidget(new QLabel("Tax Deducted", this));
    layout->addWidget(pickHeadings(kDeductionColumns, deductions_, "deductionHeadings", this));
    layout->addWidget(deductions_);

    // A single click empties the lower list but leaves current_ as it was. The blank lines yield
    // no document number, so linkRow does nothing on them until a double-click lists deductions
    // again.
    connect(challans_, &QListWidget::itemClicked, this, [this] { emptyDeductions(); });
    connect(challans_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { listDeductions(challans_->row(item)); });
    // A right-click beside the lines finds no item and falls back on the current row; with no
    // current row that is -1, which autoAdjustRow turns away.
    connect(challans_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QListWidgetItem* item = challans_->itemAt(at)) challans_->setCurrentItem(item);
        autoAdjustRow(challans_->currentRow());
    });
    connect(deductions_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { linkRow(deductions_->row(item)); });

    emptyDeductions();
    try {
        // Asks for the challans themselves, not for those with a balance: a section whose challans
        // are all used up still opens, with an empty upper list. A failed read counts as no
        // deposits.
        hasDeposits_ = !challansOf(year_, section_).empty();
        fillChallans();
    } catch (const dbf::DbfError& e) {
        failed(e);
        hasDeposits_ = false;
    }
}

void AdjustWindow::emptyDeductions() {
    deductions_->clear();
    for (int i = 0; i < kEmptyLines; ++i) deductions_->addItem(QString());
}

void AdjustWindow::fillChallans() {
    // The number is remembered because clearing the list loses the selection. A challan whose
    // balance has reached 0 is no longer listed, so no row is selected then, and linkRow relies on
    // that.
    const std::string keep = current_ ? current_->dno : std::string();
    challans_->clear();
    int select = -1;
    for (const ChallanLine& l : challanLines(year_, section_)) {
        // The count before the line is added is the row it will get: with two lines present, the
        // third is row 2.
        if (l.dno == keep) select = challans_->count();
        challans_->addItem(ui::fromCp1252(l.text));
    }
    if (select >= 0) challans_->setCurrentRow(select);
}

void AdjustWindow::listDeductions(int challanRow) {
    if (challanRow < 0 || challanRow >= challans_->count()) return;
    // The balance comes from the line as shown and caps what is offered: a line showing 500 lists
    // no deduction above 500. A line that cannot be read leaves no current challan, so linkRow
    // does nothing.
    current_ = readChallanLine(ui::toCp1252(challans_->item(challanRow)->text()));
    if (!current_) return;
    std::vector<DeductionLine> lines;
    try {
        lines = deductionsFor(year_, section_, current_->month, current_->balance);
    } catch (const dbf::DbfError& e) {
        failed(e);
    }
    if (lines.empty()) {
        emptyDeductions();
        say(adjusttext::NoTds, ui::style::Information);
        challans_->setFocus();
        return;
    }
    deductions_->clear();
    for (const DeductionLine& l : lines) deductions_->addItem(ui::fromCp1252(l.text));
}

void AdjustWindow::linkRow(int deductionRow) {
    if (!current_ || deductionRow < 0 || deductionRow >= deductions_->count()) return;
    const std::string dno = readDeductionNumber(ui::toCp1252(deductions_->item(deductionRow)->text()));
    if (dno.empty()) return;
    try {
        const ChallanRefusal r = linkDeduction(year_, section_, current_->dno, dno);
        if (!r.ok()) say(r.text, ui::style::Stop);
        // Refilled after a refusal too, so that the list shows what the tables hold now.
        fillChallans();
    } catch (const dbf::DbfError& e) {
        failed(e);
        return;
    }
    // With a balance of 1000, linking 400 keeps the challan selected and its deductions are listed
    // again for 600; linking 1000 removes it from the list, so the current challan is dropped and
    // the lower list emptied.
    const int row = challans_->currentRow();
    if (row >= 0) listDeductions(row);
    else {
        current_.reset();
        emptyDeductions();
    }
}

void AdjustWindow::autoAdjustRow(int challanRow) {
    if (challanRow < 0 || challanRow >= challans_->count()) return;
    if (ui::messagebox(QString::fromLatin1(adjusttext::AskAuto), ui::style::YesNo + ui::style::Question) !=
        ui::answer::Yes)
        return;
    // Set only after a Yes, so a No leaves the current challan and its listed deductions
    // untouched. It must precede fillChallans, which selects the row by this number.
    current_ = readChallanLine(ui::toCp1252(challans_->item(challanRow)->text()));
    if (!current_) return;
    try {
        autoAdjust(year_, section_, current_->dno);
        fillChallans();
    } catch (const dbf::DbfError& e) {
        failed(e);
    }
    emptyDeductions();
}

void showUnlessNoDeposits(QWidget* w, bool hasDeposits) {
    // Set before either way out, so closing also frees a window that was never shown. The window
    // must therefore come from new, and callers must not use it after this call.
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!hasDeposits) {
        say(adjusttext::NoDeposits, ui::style::Information);
        w->close();
        return;
    }
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
}

void openAdjustWindow() { openIfDeposits<AdjustWindow>(); }

}  // namespace tav::ledger
