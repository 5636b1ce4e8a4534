/*
 * Puts the tax payment window on top of TaxDeposits. The boxes hold one payment and the list shows
 * those of the year; picking a line loads it into the boxes and swaps Add for Modify and Delete. A
 * change that succeeds ends in reset(), which reads the list again and returns the window to
 * adding. picked_ and the three buttons therefore have to change together. Closing the window
 * hands over to TaxDeposits::close() for the self-assessment slots and the tax computation, then
 * releases the salary form.
 */
#include "incomeheads/ndeposit_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "incomeheads/landlord_form.h"
#include "incomeheads/tds16a_form.h"
#include "platform/clock/clock.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/wpstc_format.h"
#include "taxengine/formkit.h"

namespace tav::incomeheads {

namespace formkit = taxengine::formkit;

namespace {

QPointer<NdepositForm> open_;

// For 7 digits the pattern becomes \d{0,7}. Short and empty entries can be typed; depositFaults()
// is what refuses them.
QLineEdit* digitsBox(QWidget* parent, const char* name, int digits) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(digits);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("\\d{0,%1}").arg(digits)), e));
    ui::fitToField(e, digits + 2);
    return e;
}

}  // namespace

// Widgets are looked up by object name, so the boxes have to be made and named before the latest
// bank is filled in at the end.
NdepositForm::NdepositForm(TaxDeposits logic, QWidget* parent) : QWidget(parent, Qt::Window), logic_(std::move(logic)) {
    setWindowTitle(QString::fromLatin1(kNdepositCaption));
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto put = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(w, row++, 1, Qt::AlignLeft);
    };
    type_ = new QComboBox(this);
    type_->setObjectName("type");
    type_->addItems({kAdvanceTax, kSelfAssessment});
    // Qt emits activated only for a choice by the user, so the setCurrentIndex() in typeChosen()
    // does not call it again.
    connect(type_, &QComboBox::activated, this, [this](int i) { typeChosen(i); });
    put("Type of Deposit", type_);
    // the period is stored with the payment but not shown
    period_ = new QComboBox(this);
    period_->setObjectName("period");
    period_->hide();
    for (const std::string& p : periodsOf(kAdvanceTax)) period_->addItem(QString::fromStdString(p));

    auto* bank = new QLineEdit(this);
    bank->setObjectName("bank");
    bank->setMaxLength(40);
    ui::fitToField(bank);
    bank->setStatusTip(QString::fromLatin1(kBankListTip));
    bank->installEventFilter(this);
    properOnLeave(bank);
    put("Name of the Bank Branch", bank);
    banks_ = new QListWidget(this);
    banks_->setObjectName("banks");
    banks_->hide();
    connect(banks_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { takeBank(banks_->row(i)); });
    grid->addWidget(banks_, row++, 1);
    put("BSR Code", digitsBox(this, "bsr", 7));
    auto* date = new ui::DateBox(this);
    date->setObjectName("date");
    date->setDate(clock::today());
    put("Date of deposit", date);
    put("Serial Number", digitsBox(this, "serial", 5));
    QLineEdit* amount = formkit::amountBox(this, "amount");
    ui::fitToField(amount, 12);
    amount->setText("0");
    put("Amount", amount);

    // The order of these six headings must match the cells built in refresh().
    list_ = rowList(this, {"Type", "Bank", "BSR Code", "Date", "Serial No.", "Amount"});
    list_->setMinimumHeight(140);
    grid->addWidget(list_, row++, 0, 1, 2);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { pick(r); });
    // Some styles activate a cell on double-click as well, and pick() then runs twice; the second
    // run loads the same line again.
    connect(list_, &QTableWidget::cellActivated, this, [this](int r, int) { pick(r); });

    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton("Add", this);
    modify_ = new QPushButton("Modify", this);
    delete_ = new QPushButton("Delete", this);
    cancel_ = new QPushButton("Cancel", this);
    // The caption serves as the object name that button() searches for, so changing a caption
    // changes the lookup too.
    for (QPushButton* b : {add_, modify_, delete_, cancel_}) {
        b->setObjectName(b->text());
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, row++, 0, 1, 2);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    grid->addWidget(status_, row++, 0, 1, 2);

    // checked() gives these helpers the box at fault, or null when the entry passes.
    ui::onFocusCheck(add_, [this] { return checked(); });
    ui::onFocusCheck(modify_, [this] { return checked(); });
    ui::connectChecked(add_, [this] {
        // reset() runs only when the guard reports success, so after a failure the typed values
        // stay in the boxes.
        if (ui::guarded([&] { logic_.add(entered()); })) reset();
    });
    ui::connectChecked(modify_, [this] {
        // picked_ is 0 when no line is picked, and nothing is written then.
        if (picked_ && ui::guarded([&] { logic_.modify(picked_, entered()); })) reset();
    });
    // Deleting needs only the record number, so the boxes are not checked.
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (picked_ && ui::guarded([&] { logic_.remove(picked_); })) reset();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { reset(); });

    // The next payment is often made at the same bank, so its name and code start from the latest
    // one; both are blank when the year has no payment.
    const BankLine latest = logic_.latestBank();
    bank->setText(ui::fromCp1252(latest.bank));
    box("bsr")->setText(ui::fromCp1252(latest.bsr));
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    refresh();
    // Comes after refresh(), since the width depends on the rows.
    ui::widenToContents(list_);
}

// Finds line edits only: "type" and "period" are combo boxes and give null. The box names in
// depositFaults() have to match the object names set in the constructor.
QLineEdit* NdepositForm::box(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

QPushButton* NdepositForm::button(const char* caption) const {
    return findChild<QPushButton*>(QString::fromLatin1(caption));
}

// Unfilled boxes become values that the checks refuse: no date gives an empty Date, and an amount
// that cannot be read gives zero.
Deposit NdepositForm::entered() const {
    Deposit d;
    d.type = type_->currentText().toStdString();
    d.period = period_->currentText().toStdString();
    d.bank = ui::toCp1252(box("bank")->text());
    d.bsr = box("bsr")->text().toStdString();
    d.date = static_cast<ui::DateBox*>(box("date"))->date().value_or(dbf::Date());
    d.serial = box("serial")->text().toStdString();
    d.amount = Decimal::parseOrZero(box("amount")->text().toStdString());
    return d;
}

// Selects the first period of the type, "Quarter 1" or "Full Year". The advance-tax buckets go by
// the date of payment and do not read this text.
void NdepositForm::typeChosen(int index) {
    type_->setCurrentIndex(index);
    period_->clear();
    for (const std::string& p : periodsOf(type_->currentText().toStdString())) period_->addItem(QString::fromStdString(p));
    period_->setCurrentIndex(0);
}

// All faults go into one message, while the focus is meant for the box of the first.
QWidget* NdepositForm::checked() {
    const std::vector<Fault> faults = depositFaults(entered(), logic_.run().year, clock::today());
    if (faults.empty()) return nullptr;
    ui::messagebox(ui::fromCp1252(faultText(faults)), ui::style::Exclamation);
    return box(faults.front().box.c_str());
}

// Table row r shows lines_[r], and pick() relies on that; sorting the widget by itself would load
// the wrong payment.
void NdepositForm::refresh() {
    ui::guarded([&] {
        // If reading throws, lines_ keeps its earlier content and the rows on show still match it.
        lines_ = logic_.lines();
        list_->setRowCount(int(lines_.size()));
        for (int r = 0; r < int(lines_.size()); ++r) {
            const Deposit& d = lines_[size_t(r)].d;
            const QStringList cells = {QString::fromStdString(d.type), ui::fromCp1252(d.bank), QString::fromStdString(d.bsr),
                                       ui::fromCp1252(d.date.dmy()), QString::fromStdString(d.serial),
                                       formkit::rupees(d.amount)};
            for (int k = 0; k < 6; ++k) {
                auto* item = new QTableWidgetItem(cells[k]);
                if (k >= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The table owns its items and deletes the one replaced here.
                list_->setItem(r, k, item);
            }
        }
    });
    list_->resizeColumnsToContents();
}

void NdepositForm::pick(int row) {
    if (row < 0 || row >= int(lines_.size())) return;
    const DepositLine& l = lines_[size_t(row)];
    picked_ = l.recno;
    const int t = type_->findText(QString::fromStdString(l.d.type));
    // Has to come before the period is set, because it refills the period box. A stored type that
    // is not in the list falls back to the first entry.
    typeChosen(t >= 0 ? t : 0);
    // the stored period, until the type is chosen again
    const int p = period_->findText(QString::fromStdString(l.d.period));
    if (p >= 0) period_->setCurrentIndex(p);
    else if (!l.d.period.empty()) {
        // A stored period outside the usual entries is added, so that Modify writes it back
        // unchanged. An empty one leaves the first entry selected.
        period_->addItem(QString::fromStdString(l.d.period));
        period_->setCurrentIndex(period_->count() - 1);
    }
    box("bank")->setText(ui::fromCp1252(l.d.bank));
    box("bsr")->setText(QString::fromStdString(l.d.bsr));
    static_cast<ui::DateBox*>(box("date"))->setDate(l.d.date);
    box("serial")->setText(QString::fromStdString(l.d.serial));
    box("amount")->setText(formkit::rupees(l.d.amount));
    // Add is off while a line is picked, so the loaded payment cannot be appended a second time.
    add_->setEnabled(false);
    modify_->setEnabled(true);
    delete_->setEnabled(true);
}

// Filled in the order of logic_.banks(), as takeBank() uses the row number as an index into it.
// With no banks the list stays hidden and the focus stays put.
void NdepositForm::showBanks() {
    banks_->clear();
    for (const BankLine& b : logic_.banks())
        banks_->addItem(ui::fromCp1252(b.bank) + "    " + QString::fromStdString(b.bsr));
    if (banks_->count() == 0) return;
    ui::widenToContents(banks_);
    banks_->show();
    banks_->setCurrentRow(0);
    banks_->setFocus();
}

void NdepositForm::takeBank(int row) {
    if (row < 0 || row >= int(logic_.banks().size())) return;
    const BankLine& b = logic_.banks()[size_t(row)];
    box("bank")->setText(ui::fromCp1252(b.bank));
    box("bsr")->setText(QString::fromStdString(b.bsr));
    banks_->hide();
    // Bank and BSR code are both filled now, so the entry goes on at the date.
    box("date")->setFocus();
}

// Also serves Cancel. Only the amount is cleared; type, bank, BSR code, date and serial stay for
// the next entry.
void NdepositForm::reset() {
    add_->setEnabled(true);
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    picked_ = 0;
    box("amount")->setText("0");
    refresh();
    type_->setFocus();
}

bool NdepositForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == box("bank")) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
            showBanks();
            // Returning true keeps F3 from the box itself; the focus events below are passed on,
            // since the line edit needs them.
            return true;
        }
        if (e->type() == QEvent::FocusIn) status_->setText(QString::fromLatin1(kBankListTip));
        if (e->type() == QEvent::FocusOut) status_->clear();
    }
    return QWidget::eventFilter(watched, e);
}

// Nothing here refuses the close. The release stands outside the guard, so the salary form is
// enabled again even when the computation fails with an error the guard catches.
void NdepositForm::closeEvent(QCloseEvent* e) {
    ui::guarded([&] {
        for (const std::string& m : logic_.close()) ui::messagebox(ui::fromCp1252(m), ui::style::Exclamation);
    });
    releaseSalaryForm();
    e->accept();
}

// The TaxDeposits argument is built on each call, before openWindow() runs; its constructor only
// stores the run and the status and reads no table.
NdepositForm* openNdeposit() { return openWindow(open_, TaxDeposits(windowRun(), shell::globals().xstatus)); }

}  // namespace tav::incomeheads
