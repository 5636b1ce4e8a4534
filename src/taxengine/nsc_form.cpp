/*
 * Shows the certificate rows in a grid where only the amount can be edited, and passes the year's
 * interest on to the 80C form. The constructor opens the sheet and refresh() draws it, grid row n
 * being rows()[n] of the sheet. A changed amount goes from the grid's signal through enterAmount()
 * to the sheet, and refresh() then redraws everything from what the sheet holds. exit() enters the
 * current amount once more, closes the window and hands the interest over if the 80C form is open.
 */
#include "taxengine/nsc_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "platform/paths/paths.h"
#include "platform/ui/windows.h"
#include "taxengine/formkit.h"
#include "taxengine/nrebate_form.h"

namespace tav::taxengine {

namespace {
constexpr int kAmountColumn = 2;
QTableWidgetItem* fixedItem(const QString& text) {
    auto* i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}
}  // namespace

NscForm::NscForm(Run run, std::string templatePath, QWidget* parent)
    : QWidget(parent, formkit::kNoCloseBox), sheet_(std::move(run), std::move(templatePath)) {
    setWindowTitle(kNscCaption);
    // Opened before the widgets are made, since it throws for a year without rules; openNscForm()
    // runs the constructor under ui::guarded for this reason.
    sheet_.open();
    auto* grid = new QGridLayout(this);
    const QStringList heads = {"Purchased during period", "", " Investment Amount", "Accrued Interest", "Rate"};
    for (int i = 0; i < heads.size(); ++i) grid->addWidget(new QLabel(heads[i], this), 0, i);
    grid_ = new QTableWidget(this);
    grid_->setColumnCount(5);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid->addWidget(grid_, 1, 0, 1, 5);
    grid->addWidget(new QLabel("Total", this), 2, 1);
    totalAmt_ = new QLineEdit(this);
    totalInt_ = new QLineEdit(this);
    for (QLineEdit* e : {totalAmt_, totalInt_}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
    }
    grid->addWidget(totalAmt_, 2, 2);
    grid->addWidget(totalInt_, 2, 3);
    auto* exitButton = new QPushButton("Exit", this);
    exitButton->setObjectName("Exit");
    grid->addWidget(exitButton, 3, 4);
    connect(exitButton, &QPushButton::clicked, this, [this] { exit(); });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        // refresh() sets items too and so raises this signal; without filling_ its own drawing
        // would be taken for typing and lead back into refresh().
        if (filling_ || i->column() != kAmountColumn) return;
        enterAmount(i->row(), i->text());
    });
    refresh();
}

// setItem() deletes the item it replaces, so a pointer to a grid item must not be used after this
// call.
void NscForm::refresh() {
    filling_ = true;
    const auto& rows = sheet_.rows();
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const NscRow& n = rows[size_t(r)];
        grid_->setItem(r, 0, fixedItem(QString::fromStdString(n.from.dmy())));
        grid_->setItem(r, 1, fixedItem(QString::fromStdString(n.to.dmy())));
        grid_->setItem(r, 2, new QTableWidgetItem(formkit::rupees(n.amt)));
        grid_->setItem(r, 3, fixedItem(formkit::rupees(n.interest)));
        grid_->setItem(r, 4, fixedItem(QString::fromStdString(n.rate.toString(4))));
    }
    totalAmt_->setText(formkit::rupees(sheet_.totalAmount()));
    totalInt_->setText(formkit::rupees(sheet_.totalInterest()));
    filling_ = false;
}

bool NscForm::enterAmount(int row, const QString& text) {
    const QString t = text.trimmed();
    // An emptied cell counts as zero; text that is no number leaves amount without a value and is
    // refused without asking the sheet.
    std::optional<Decimal> amount = t.isEmpty() ? Decimal() : Decimal::parse(t.toStdString());
    std::optional<std::string> fault;
    if (!amount) fault = kAmountRefused;
    else if (!ui::guarded([&] { fault = sheet_.setAmount(size_t(row), *amount); })) return false;
    if (fault) {
        const bool own = *fault == kNotHundreds || *fault == kNotPositive;
        ui::messagebox(QString::fromStdString(*fault), ui::style::Exclamation, 0, own ? QString(kNscMessageTitle) : QString());
        // The last accepted amount goes back into the cell before the cursor returns to it.
        refresh();
        grid_->setCurrentCell(row, kAmountColumn);
        grid_->setFocus();
        return false;
    }
    refresh();
    return true;
}

void NscForm::exit() {
    // the amount of the current row, as it stands in its cell
    if (grid_->currentRow() >= 0)
        if (auto* i = grid_->item(grid_->currentRow(), kAmountColumn); i && !enterAmount(i->row(), i->text())) return;
    auto* rebate = dynamic_cast<RebateForm*>(shell::globals().nrebate.data());
    // Taken while the window is still open. The add button's state tells whether the 80C form is
    // adding or modifying; with no such form open, adding is assumed.
    const NscHandOver h = sheet_.handOver(!rebate || rebate->addButton()->isEnabled());
    done_ = true;
    close();
    if (rebate) rebate->takeNsc(h);
}

// Only exit() sets done_, so closing the window in another way is ignored and cannot skip the
// check of the current amount.
void NscForm::closeEvent(QCloseEvent* e) {
    if (!done_) {
        e->ignore();
        return;
    }
    e->accept();
}

// Returns null when the window could not be built. The window deletes itself on closing, so the
// caller must not delete it or keep the pointer beyond that.
NscForm* openNscForm() {
    NscForm* w = nullptr;
    const std::string tpl = paths::join({company::kit::appFolder(), "sample", "nnsc"});
    if (!ui::guarded([&] { w = new NscForm(formkit::currentRun(), tpl); })) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

}  // namespace tav::taxengine
