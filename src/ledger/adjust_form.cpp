#include "ledger/adjust_form.h"

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/dbf/table.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"

namespace tav::ledger {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
void say(const std::string& text, int icon) { ui::messagebox(q(text), ui::style::Ok + icon); }
}  // namespace

AdjustWindow::AdjustWindow(QWidget* parent) : QWidget(parent) {
    const shell::Globals& g = shell::globals();
    year_ = g.xyear;
    section_ = g.xsec;
    setWindowTitle(q("                    Adjustment of Tax Deducted with Deposits - SECTION - (" + section_ + ")"));
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSize(8);
    challans_ = new QListWidget(this);
    deductions_ = new QListWidget(this);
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
    layout->addWidget(challans_);
    layout->addWidget(new QLabel("For AUTO ADJUSTMENT  ---->>  RIGHT CLICK  on the DEPOSIT Document Number ", this));
    layout->addWidget(new QLabel("Tax Deducted", this));
    layout->addWidget(deductions_);

    connect(challans_, &QListWidget::itemClicked, this, [this] { emptyDeductions(); });
    connect(challans_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { listDeductions(challans_->row(item)); });
    connect(challans_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QListWidgetItem* item = challans_->itemAt(at)) challans_->setCurrentItem(item);
        autoAdjustRow(challans_->currentRow());
    });
    connect(deductions_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { linkRow(deductions_->row(item)); });

    emptyDeductions();
    try {
        hasDeposits_ = !challansOf(year_, section_).empty();
        fillChallans();
    } catch (const dbf::DbfError& e) {
        say(e.what(), ui::style::Exclamation);
        hasDeposits_ = false;
    }
}

void AdjustWindow::emptyDeductions() {
    deductions_->clear();
    for (int i = 0; i < kEmptyLines; ++i) deductions_->addItem(QString());
}

void AdjustWindow::fillChallans() {
    const std::string keep = current_ ? current_->dno : std::string();
    challans_->clear();
    int select = -1;
    for (const ChallanLine& l : challanLines(year_, section_)) {
        if (l.dno == keep) select = challans_->count();
        challans_->addItem(q(l.text));
    }
    if (select >= 0) challans_->setCurrentRow(select);
}

void AdjustWindow::listDeductions(int challanRow) {
    if (challanRow < 0 || challanRow >= challans_->count()) return;
    current_ = readChallanLine(challans_->item(challanRow)->text().toStdString());
    if (!current_) return;
    std::vector<DeductionLine> lines;
    try {
        lines = deductionsFor(year_, section_, current_->month, current_->balance);
    } catch (const dbf::DbfError& e) {
        say(e.what(), ui::style::Exclamation);
    }
    if (lines.empty()) {
        emptyDeductions();
        say(adjusttext::NoTds, ui::style::Information);
        challans_->setFocus();
        return;
    }
    deductions_->clear();
    for (const DeductionLine& l : lines) deductions_->addItem(q(l.text));
}

void AdjustWindow::linkRow(int deductionRow) {
    if (!current_ || deductionRow < 0 || deductionRow >= deductions_->count()) return;
    const std::string dno = readDeductionNumber(deductions_->item(deductionRow)->text().toStdString());
    if (dno.empty()) return;
    try {
        const ChallanRefusal r = linkDeduction(year_, section_, current_->dno, dno);
        if (!r.ok()) say(r.text, ui::style::Stop);
        fillChallans();
    } catch (const dbf::DbfError& e) {
        say(e.what(), ui::style::Exclamation);
        return;
    }
    const int row = challans_->currentRow();
    if (row >= 0) listDeductions(row);
    else {
        current_.reset();
        emptyDeductions();
    }
}

void AdjustWindow::autoAdjustRow(int challanRow) {
    if (challanRow < 0 || challanRow >= challans_->count()) return;
    if (ui::messagebox(q(adjusttext::AskAuto), ui::style::YesNo + ui::style::Question) != ui::answer::Yes) return;
    current_ = readChallanLine(challans_->item(challanRow)->text().toStdString());
    if (!current_) return;
    try {
        autoAdjust(year_, section_, current_->dno);
        fillChallans();
    } catch (const dbf::DbfError& e) {
        say(e.what(), ui::style::Exclamation);
    }
    emptyDeductions();
}

void openAdjustWindow() {
    auto* w = new AdjustWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!w->hasDeposits()) {
        say(adjusttext::NoDeposits, ui::style::Information);
        w->close();
        return;
    }
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
}

}  // namespace tav::ledger
