/*
 * Shows the certificate window and turns its boxes into a Credit and back, leaving storage to
 * OtherCredits. ADD and MODIFY go through checked(), which runs the checks on what entered()
 * reads; a double click on the list goes to pick(), which loads a certificate and swaps ADD for
 * MODIFY and DELETE. rows_ holds the record number behind each list row and picked_ the one being
 * edited, so both depend on refresh() running after a change. Closing the window writes the
 * employee's tax total. The helpers before the class build the lists and the state drop-down.
 */
#include "incomeheads/tds16a_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "incomeheads/landlord_form.h"
#include "masters/employee.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/wpstc_format.h"
#include "taxengine/formkit.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

namespace formkit = taxengine::formkit;

namespace {

// Becomes null by itself when the window is deleted on closing, which lets the next call open a
// fresh one.
QPointer<Tds16aForm> open_;

// Shorter names are filled with blanks and longer ones stay whole. The blanks become part of the
// drop-down's entries, so they also count when a text is looked up there.
QString padded19(std::string_view s) {
    std::string t(s);
    if (t.size() < 19) t.resize(19, ' ');
    return QString::fromLatin1(t.c_str());
}

// The object name is more than a label: box() finds the widget by it, and the faults name their
// box by it.
QLineEdit* textBox(QWidget* parent, const char* name, int length, int chars = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(length);
    ui::fitToField(e, chars);
    return e;
}

}  // namespace

// editingFinished comes from the user leaving the box or pressing Enter, not from setText, so
// rewriting the text here does not set the handler off again.
void properOnLeave(QLineEdit* e) {
    QObject::connect(e, &QLineEdit::editingFinished, e,
                     [e] { e->setText(ui::fromCp1252(shell::proper(ui::toCp1252(e->text())))); });
}

// In-place editing is off, so a double click on a cell is free to mean choosing that row.
QTableWidget* rowList(QWidget* parent, const QStringList& headers) {
    auto* list = new QTableWidget(0, int(headers.size()), parent);
    list->setObjectName("list");
    list->setHorizontalHeaderLabels(headers);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->verticalHeader()->hide();
    return list;
}

QComboBox* stateList(QWidget* parent, const QString& name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // A typed name is not added to the list, which would shift or extend the positions that are
    // stored as state codes.
    c->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view s : masters::states()) c->addItem(padded19(s));
    c->setCurrentIndex(8);
    return c;
}

std::pair<std::string, int> chosenState(const QComboBox* box) {
    const QString text = box->currentText();
    // The match is exact, with case and trailing blanks, so text that differs from an entry counts
    // as typed and gets position 0. Entry index 8 gives position 9.
    const int i = box->findText(text);
    std::string t = ui::toCp1252(text);
    return {t, i >= 0 ? i + 1 : 0};
}

// Positions count from 1 and indexes from 0, so position 9 selects index 8. A position beyond the
// list falls through to the typed name.
void showState(QComboBox* box, const std::string& text, int position) {
    if (position >= 1 && position <= box->count()) {
        box->setCurrentIndex(position - 1);
        return;
    }
    // a typed name: no entry of the list chosen, the name shown as it was typed
    box->setCurrentIndex(-1);
    // This must follow the call above, since choosing index -1 clears the edit text.
    box->setEditText(ui::fromCp1252(text));
}

Tds16aForm::Tds16aForm(OtherCredits logic, QWidget* parent)
    : QWidget(parent, Qt::Window), logic_(std::move(logic)) {
    setWindowTitle(QString::fromLatin1(kTds16aCaption));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Each call fills one grid row and moves row on, so the order of the calls is the order on
    // screen.
    auto put = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(w, row++, 1, Qt::AlignLeft);
    };
    QLineEdit* tan = textBox(this, "tan", 10, 12);
    tan->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9 ]{0,10}"), tan));
    connect(tan, &QLineEdit::editingFinished, tan, [tan] { tan->setText(tan->text().toUpper()); });
    put("TAN Number", tan);
    QLineEdit* name = textBox(this, "name", 40);
    properOnLeave(name);
    put("Name of the Deductor / Collector", name);
    QLineEdit* address = textBox(this, "address", 40);
    properOnLeave(address);
    put("Address of the Deductor", address);
    // The box takes 40 characters though fieldsOf() stores the first 30.
    QLineEdit* city = textBox(this, "city", 40);
    properOnLeave(city);
    put("City", city);
    state_ = stateList(this, "state");
    put("State", state_);
    QLineEdit* pin = textBox(this, "pin", 6, 8);
    // The validator lets shorter numbers stand while typing; creditFaults() is what asks for all
    // six characters.
    pin->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), pin));
    put("Pin Code", pin);
    QLineEdit* amount = formkit::amountBox(this, "amount");
    ui::fitToField(amount, 12);
    put("Amount", amount);
    auto* date = new ui::DateBox(this);
    date->setObjectName("date");
    put("Date of Payment / Credit", date);
    QLineEdit* tds = formkit::amountBox(this, "tds");
    ui::fitToField(tds, 12);
    put("Total Tax deposited", tds);
    QLineEdit* claim = formkit::amountBox(this, "claim");
    ui::fitToField(claim, 12);
    put("Amount claimed for this year", claim);
    // the claim follows the tax until the user types another one after it
    connect(tds, &QLineEdit::editingFinished, this, [tds, claim] { claim->setText(tds->text()); });

    // The seven headings must stay in step with the seven cells that refresh() fills for each
    // certificate.
    list_ = rowList(this, {"TAN", "Name", "Address", "Amount", "Date", "Tax deposited", "Amount claimed"});
    list_->setMinimumHeight(140);
    grid->addWidget(list_, row++, 0, 1, 2);
    grid->addWidget(new QLabel("Double Click to Modify / Delete", this), row++, 0, 1, 2);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { pick(r); });

    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton("ADD", this);
    modify_ = new QPushButton("MODIFY", this);
    delete_ = new QPushButton("DELETE", this);
    for (QPushButton* b : {add_, modify_, delete_}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, row++, 0, 1, 2);
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    ui::onFocusCheck(add_, [this] { return checked(); });
    ui::onFocusCheck(modify_, [this] { return checked(); });
    ui::connectChecked(add_, [this] { add(); });
    ui::connectChecked(modify_, [this] { modify(); });
    // DELETE is wired straight to its click, without the checks, so a row can be removed even when
    // the boxes hold something ADD would refuse.
    connect(delete_, &QPushButton::clicked, this, [this] { remove(); });

    for (const char* b : {"amount", "tds", "claim"}) box(b)->setText("0");
    // This has to come after the list is created, because refresh() fills it.
    refresh();
    ui::widenToContents(list_);
}

// Finds line edits alone. The state drop-down is a QComboBox, so asking for "state" gives null and
// callers use state_ instead.
QLineEdit* Tds16aForm::box(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

Credit Tds16aForm::entered() const {
    Credit c;
    // Capitals are applied here too, so the result does not depend on the TAN box having been left
    // first.
    c.tan = ui::toCp1252(box("tan")->text().toUpper());
    c.name = ui::toCp1252(box("name")->text());
    c.address = ui::toCp1252(box("address")->text());
    c.city = ui::toCp1252(box("city")->text());
    std::tie(c.state, c.statePos) = chosenState(state_);
    c.pin = ui::toCp1252(box("pin")->text());
    // Text that is no number becomes zero, which creditFaults() then refuses for the amount and
    // the tax.
    c.amount = Decimal::parseOrZero(box("amount")->text().toStdString());
    // With no date in the box an empty Date is passed on, and the date check decides about it.
    c.date = static_cast<ui::DateBox*>(box("date"))->date().value_or(dbf::Date());
    c.tds = Decimal::parseOrZero(box("tds")->text().toStdString());
    c.claim = Decimal::parseOrZero(box("claim")->text().toStdString());
    return c;
}

// Shows the faults in one message and returns the widget of the first, or null when there are
// none. The order of the checks in creditFaults() therefore decides where the focus lands.
QWidget* Tds16aForm::checked() {
    const std::vector<Fault> faults = creditFaults(entered(), logic_.run().year);
    if (faults.empty()) return nullptr;
    ui::messagebox(ui::fromCp1252(faultText(faults)), ui::style::Exclamation, 0, QString::fromLatin1(kTds16aTitle));
    if (faults.front().box == "state") return state_;
    return box(faults.front().box.c_str());
}

// Reads the record numbers again and fills the list in the same order, so list row r belongs to
// rows_[r]. pick() relies on that match.
void Tds16aForm::refresh() {
    ui::guarded([&] {
        rows_ = logic_.rows();
        list_->setRowCount(int(rows_.size()));
        for (int r = 0; r < int(rows_.size()); ++r) {
            const Credit c = logic_.load(rows_[size_t(r)]);
            const QStringList cells = {ui::fromCp1252(c.tan), ui::fromCp1252(c.name), ui::fromCp1252(c.address),
                                       formkit::rupees(c.amount), ui::fromCp1252(c.date.dmy()),
                                       formkit::rupees(c.tds), formkit::rupees(c.claim)};
            for (int k = 0; k < 7; ++k) {
                // The table widget takes ownership of the item once it is set and frees it when
                // the cell is replaced.
                auto* item = new QTableWidgetItem(cells[k]);
                if (k == 3 || k == 5 || k == 6) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                list_->setItem(r, k, item);
            }
        }
        if (!rows_.empty()) list_->setCurrentCell(0, 0);
    });
    list_->resizeColumnsToContents();
}

void Tds16aForm::pick(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    picked_ = rows_[size_t(row)];
    ui::guarded([&] {
        const Credit c = logic_.load(picked_);
        box("tan")->setText(ui::fromCp1252(c.tan));
        box("name")->setText(ui::fromCp1252(c.name));
        box("address")->setText(ui::fromCp1252(c.address));
        box("city")->setText(ui::fromCp1252(c.city));
        showState(state_, c.state, c.statePos);
        box("pin")->setText(ui::fromCp1252(c.pin));
        box("amount")->setText(formkit::rupees(c.amount));
        static_cast<ui::DateBox*>(box("date"))->setDate(c.date);
        box("tds")->setText(formkit::rupees(c.tds));
        box("claim")->setText(formkit::rupees(c.claim));
    });
    // ADD is off while a stored certificate is in the boxes, so it cannot be entered a second time
    // by mistake.
    add_->setEnabled(false);
    modify_->setEnabled(true);
    delete_->setEnabled(true);
    box("tan")->setFocus();
}

// Returns the window to adding. Just the three amounts go back to 0; the deductor's details and
// the date stay in the boxes. Record number 0 stands for no row picked, as records count from 1,
// and the list is read again because a deletion renumbers rows.
void Tds16aForm::resetAfterChange() {
    add_->setEnabled(true);
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    picked_ = 0;
    for (const char* b : {"amount", "tds", "claim"}) box(b)->setText("0");
    refresh();
}

void Tds16aForm::add() {
    // When storing fails the method leaves at once, so what was typed stays in the boxes for
    // another try.
    if (!ui::guarded([&] { logic_.add(entered()); })) return;
    for (const char* b : {"amount", "tds", "claim"}) box(b)->setText("0");
    refresh();
    box("tan")->setFocus();
}

void Tds16aForm::modify() {
    if (!picked_) return;
    ui::guarded([&] { logic_.modify(picked_, entered()); });
    resetAfterChange();
    box("tan")->setFocus();
}

void Tds16aForm::remove() {
    if (!picked_) return;
    ui::guarded([&] { logic_.remove(picked_); });
    resetAfterChange();
    box("tan")->setFocus();
}

void Tds16aForm::closeEvent(QCloseEvent* e) {
    // The total is written once here for the whole visit, since the three buttons leave
    // assessee.tds alone.
    ui::guarded([&] { logic_.close(); });
    releaseSalaryForm();
    e->accept();
}

// If the window is already open it keeps the run it was opened with, and the run made here is
// dropped.
Tds16aForm* openTds16a() { return openWindow(open_, OtherCredits(windowRun())); }

}  // namespace tav::incomeheads
