/*
 * Lets the user take back links between salary challans and employees' deductions, one link at a
 * time. A double-click on a challan stores its number in `challan_` and lists its links; a
 * double-click on a link cancels it, after which both lists are read again from the tables.
 * Challan numbers and links are parsed back from the displayed lines, so the line format and its
 * readers must stay in step. `challan_` outlives each refill and restores the selection.
 */
#include "ledger/sunadjust_form.h"

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "ledger/adjust_form.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"

namespace tav::ledger {

namespace {
void say(const std::string& text, int icon) { ui::messagebox(ui::fromCp1252(text), ui::style::Ok + icon); }
}  // namespace

SalaryUnadjustWindow::SalaryUnadjustWindow(QWidget* parent) : QWidget(parent) {
    shell::Globals& g = shell::globals();
    // The global section is switched to salaries and is not put back here, so code that reads it
    // after this window opens sees the salary section.
    g.xsec = kSalarySection;
    year_ = g.xyear;
    setWindowTitle(QString("Unadjustment of Tax Deducted with Deposits - sec(%1)").arg(kSalarySection));
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSize(8);
    challans_ = new QListWidget(this);
    links_ = new QListWidget(this);
    for (QListWidget* l : {challans_, links_}) {
        l->setFont(courier);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Click on the Deposit Document Number you want to unadjust than click on the Tax "
                                 "Adjusted Payment Document No which are to be unadjusted",
                                 this));
    layout->addWidget(new QLabel("Amount Deposited", this));
    // headings over the columns of the fixed-width lines
    auto* heads = new QLabel("Deposit   |Deposit   |Deposit   |Amount\n"
                             "Document  |Date      |Amount    |Adjusted\n"
                             "No        |          |          |",
                             this);
    heads->setFont(courier);
    layout->addWidget(heads);
    layout->addWidget(challans_);
    layout->addWidget(new QLabel("Tax Adjusted", this));
    auto* linkHeads = new QLabel("Month     |          |    Amount|Employee Code", this);
    linkHeads->setFont(courier);
    layout->addWidget(linkHeads);
    layout->addWidget(links_);

    // A single click only empties the link list, so links of one challan are not left standing
    // beside another. `challan_` keeps its value until a double-click chooses anew.
    connect(challans_, &QListWidget::itemClicked, this, [this] { links_->clear(); });
    connect(challans_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { chooseChallan(challans_->row(item)); });
    connect(links_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { cancelRow(links_->row(item)); });
    ui::guarded([&] {
        fillChallans();
        // Disabled lines count too, so a year whose challans have no links still has deposits. If
        // filling throws, the flag keeps its initial false.
        hasDeposits_ = challans_->count() > 0;
    });
    challans_->setFocus();
}

void SalaryUnadjustWindow::fillChallans() {
    challans_->clear();
    for (const SalaryChallanLine& l : salaryLinkedLines(year_)) {
        auto* item = new QListWidgetItem(ui::fromCp1252(l.text), challans_);
        // a challan without links is shown but cannot be chosen
        if (l.linked.isZero()) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        if (challan_ && l.dno == *challan_) challans_->setCurrentItem(item);
    }
}

void SalaryUnadjustWindow::fillLinks() {
    links_->clear();
    if (!challan_) return;
    for (const SalaryLink& l : salaryLinksOf(year_, *challan_)) links_->addItem(ui::fromCp1252(l.text));
}

void SalaryUnadjustWindow::chooseChallan(int row) {
    if (row < 0 || row >= challans_->count()) return;
    QListWidgetItem* item = challans_->item(row);
    // chooseChallan is public and can be called with a row directly, so the disabled state is
    // checked here as well as by the list.
    if (!(item->flags() & Qt::ItemIsEnabled)) return;
    const std::string dno = readSalaryChallanNumber(ui::toCp1252(item->text()));
    if (dno.empty()) return;
    challan_ = dno;
    ui::guarded([&] { fillLinks(); });
    // `challan_` is already set at this point, even when there turns out to be nothing to list.
    if (links_->count() == 0) {
        say(sadjusttext::NoUnadjust, ui::style::Information);
        links_->clear();
        return;
    }
    links_->setFocus();
}

void SalaryUnadjustWindow::cancelRow(int row) {
    if (!challan_ || row < 0 || row >= links_->count()) return;
    // A line that cannot be read back as a link is ignored and nothing is cancelled.
    const std::optional<SalaryLink> link = readSalaryLinkLine(ui::toCp1252(links_->item(row)->text()));
    if (!link) return;
    ui::guarded([&] {
        // A refused cancellation returns its reason as text. Both lists are filled again in either
        // case, so they show what is stored.
        const std::string refusal = cancelSalaryLink(year_, *challan_, *link);
        if (!refusal.empty()) say(refusal, ui::style::Stop);
        fillChallans();
        fillLinks();
    });
    // After the last link is cancelled the list comes back empty, and the user is told so.
    if (links_->count() == 0) {
        say(sadjusttext::NoUnadjust, ui::style::Information);
        links_->clear();
    }
}

void openSalaryUnadjustWindow() { openIfDeposits<SalaryUnadjustWindow>(); }

}  // namespace tav::ledger
