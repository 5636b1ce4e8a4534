/*
 * Provides the window for entering challans and the section picker that leads to it. The picker
 * records a section, closes, and runs the next opener from its close event; the deposit window
 * then takes its year and section from the shell globals. That window is either in add mode, with
 * no row chosen, or working on a row chosen from its list, and addMode() is the way back to the
 * first state. Checks attached to the buttons show faults and name the box to return to, after
 * which the button's action calls the ledger function that writes.
 */
#include "ledger/deposit_form.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "company/tablekit.h"
#include "ledger/adjust_form.h"
#include "ledger/ledger.h"
#include "masters/sectionpicker.h"
#include "masters/shippedlists.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/boxes.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/wpstc_format.h"

namespace tav::ledger {

namespace {

namespace kit = company::kit;

// Text that is not a date becomes a default Date and raises no error here, which leaves it to the
// date test in checkChallan.
dbf::Date parseDate(const QString& text) { return dbf::Date::fromDmy(ui::toCp1252(text)).value_or(dbf::Date()); }

QString whole(Decimal d) { return QString::number(qlonglong(d.toInt())); }

void say(const std::string& text, int icon) { ui::messagebox(ui::fromCp1252(text), ui::style::Ok + icon); }
// A failure names files and fields; its text is not table text.
void failed(const std::exception& e) {
    ui::messagebox(QString::fromUtf8(e.what()), ui::style::Ok + ui::style::Exclamation);
}

// In financial-year order, because the position in the combo box plus one is the month stored:
// December is at index 8 and is saved as 9.
const char* const kMonths[] = {"April",   "May",      "June",    "July",    "August",   "September",
                               "October", "November", "December", "January", "February", "March"};

}  // namespace

// Grid row r shows rows[r]. Callers use the clicked row number as an index into the same vector,
// so the grid must not be sorted or filtered on its own.
QTableWidget* sectionGrid(const std::vector<masters::SectionEntry>& rows, QWidget* parent) {
    auto* grid = new QTableWidget(int(rows.size()), 2, parent);
    grid->setHorizontalHeaderLabels({"Section", "Description"});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(ui::fromCp1252(rows[size_t(r)].code)));
        grid->setItem(r, 1, new QTableWidgetItem(ui::fromCp1252(rows[size_t(r)].desc)));
    }
    ui::widenToContents(grid);
    return grid;
}

LedgerSectionPicker::LedgerSectionPicker(const QString& caption, std::string next, QWidget* parent)
    : QWidget(parent, Qt::Window), next_(std::move(next)) {
    setWindowTitle(caption);
    rows_ = masters::sectionList(kit::appFolder());
    grid_ = sectionGrid(rows_, this);
    // A click and an activation by keyboard or double click both pick. One gesture may raise both
    // signals, and pick() ignores the second.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { pick(row); });
    connect(grid_, &QTableWidget::cellActivated, this, [this](int row, int) { pick(row); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    // tall enough for a dozen sections, as the payment entry's picker
    resize(std::max(sizeHint().width(), 560), 420);
}

void LedgerSectionPicker::pick(int row) {
    if (picked_ || row < 0 || row >= int(rows_.size())) return;
    // The pick is recorded and `picked_` set before close(), because closeEvent runs at once,
    // tests the flag, and starts the opener of the next window.
    masters::pickSection(rows_[size_t(row)]);
    picked_ = true;
    close();
}

void LedgerSectionPicker::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Closing without a pick opens nothing. `done_` keeps a repeated close event from running the
    // opener twice.
    if (!picked_ || done_) return;
    done_ = true;
    shell::runOpener(next_);
}

DepositWindow::DepositWindow(QWidget* parent) : QWidget(parent) {
    const shell::Globals& g = shell::globals();
    // Year and section are copied, so this window keeps working on them when the globals change
    // later, as closeEvent itself does with the section.
    year_ = g.xyear;
    section_ = g.xsec;
    std::string desc = kit::trim(shell::nsconv(section_));
    // Trimmed again after the cut, since the 45th character may be a blank.
    if (desc.size() > 45) desc = kit::trim(desc.substr(0, 45));
    setWindowTitle(ui::fromCp1252("Challan deposit " + desc + " - Sec(" + section_ + ")"));

    auto line = [this](const char* name, const QString& regex) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        // The patterns start at zero repetitions so that a box can be emptied. They limit only
        // what is typed; a BSR code that is too short is left to checkChallan.
        if (!regex.isEmpty()) e->setValidator(new QRegularExpressionValidator(QRegularExpression(regex), e));
        return e;
    };
    dno_ = line("dno", "[A-Za-z0-9]{0,10}");
    month_ = new QComboBox(this);
    for (const char* m : kMonths) month_->addItem(m);
    date_ = line("dp_date", {});
    ui::makeDateBox(date_);
    bank_ = new QComboBox(this);
    add1_ = line("vbadd1", {});
    add1_->setReadOnly(true);
    // Tab passes over this box, but a click still enters it, so its text can be selected and
    // copied.
    add1_->setFocusPolicy(Qt::ClickFocus);
    bsr_ = line("bsr", "[0-9]{0,7}");
    serial_ = line("challan", "[0-9]{0,5}");
    cheque_ = line("cheque", "[0-9]{0,6}");
    // Shown but never open for entry; the rows are written with cheque 0.
    cheque_->setEnabled(false);
    tds_ = line("tds", "[0-9]{0,10}");
    sur_ = line("surcharge", "[0-9]{0,10}");
    cess_ = line("cess", "[0-9]{0,10}");
    interest_ = line("interest", "[0-9]{0,10}");
    fee_ = line("fee", "[0-9]{0,10}");
    others_ = line("others", "[0-9]{0,10}");
    amount_ = line("amount", {});
    amount_->setEnabled(false);
    last_ = line("ldno", {});
    last_->setReadOnly(true);
    last_->setFocusPolicy(Qt::ClickFocus);
    for (QLineEdit* e : {tds_, sur_, cess_, interest_, fee_, others_}) ui::makeAmountBox(e, 10);
    for (QLineEdit* e : {tds_, sur_, cess_, interest_, fee_, others_})
        connect(e, &QLineEdit::editingFinished, this, &DepositWindow::total);
    // The number is put in its normal form on leaving the box, so the user sees the form that is
    // compared and stored.
    connect(dno_, &QLineEdit::editingFinished, this,
            [this] { dno_->setText(ui::fromCp1252(documentNumber(ui::toCp1252(dno_->text())))); });

    add_ = new QPushButton("Add", this);
    modify_ = new QPushButton("Modify", this);
    delete_ = new QPushButton("Delete", this);
    cancel_ = new QPushButton("Cancel", this);
    list_ = new QTableWidget(this);
    list_->setColumnCount(9);
    list_->setHorizontalHeaderLabels({"Document No", "Month", "Date of deposit", "BSR Code", "Serial Number", "TDS",
                                      "Interest", "Others", "Total Deposit"});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();

    auto* grid = new QGridLayout;
    int r = 0;
    auto row = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(label, this), r / 2, (r % 2) * 2);
        grid->addWidget(w, r / 2, (r % 2) * 2 + 1);
        ++r;
    };
    row("Document No", dno_);
    row("Month", month_);
    row("Date of deposit", date_);
    row("Name of the Bank Branch", bank_);
    row("", add1_);
    row("BSR Code / Form 24G Recpt No", bsr_);
    row("Challan Sr. No / DDO Sr No", serial_);
    row("Cheque Number", cheque_);
    row("TDS", tds_);
    row("Surcharge", sur_);
    row("Cess", cess_);
    row("Interest", interest_);
    row("Fee-u/s 234E", fee_);
    row("Others", others_);
    row("Total Deposit", amount_);
    row("Last DNO Added", last_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, modify_, delete_, cancel_}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel("Double Click to Modify / Delete", this));
    layout->addWidget(list_, 1);
    // the bank's name and address whole; the list's columns as wide as their texts
    ui::fitToField(add1_, 30);
    bank_->setMinimumContentsLength(30);
    bank_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // A bank table that cannot be read is reported, but the window still opens; the bank box stays
    // empty and bankChosen() then does nothing.
    try {
        banks_ = company::banks();
    } catch (const dbf::DbfError& e) {
        failed(e);
    }
    // Items are added in the order of `banks_`, because bankChosen() uses the box's index to find
    // the bank.
    for (const company::Bank& b : banks_) bank_->addItem(ui::fromCp1252(b.name));
    // a click on the bank box, and leaving it, fill the BSR code and address
    connect(bank_, qOverload<int>(&QComboBox::activated), this, [this](int) { bankChosen(); });
    bank_->installEventFilter(this);
    // The first bank is already selected after filling the box, without an `activated` signal, so
    // its BSR code and address are filled in by hand here.
    bankChosen();
    date_->setText(ui::fromCp1252(clock::today().dmy()));

    // the number check on entering the month box, in add mode only
    month_->installEventFilter(this);
    // Each check returns the box to go back to, or nullptr when the button may proceed.
    ui::onFocusCheck(add_, [this] { return checkAdd(); });
    ui::onFocusCheck(modify_, [this] { return checkModify(); });
    ui::onFocusCheck(delete_, [this] { return checkDelete(); });
    ui::connectChecked(add_, [this] {
        const ChallanRefusal r = addChallan(year_, section_, entered());
        // A refused addition keeps the entry on screen for correction. Modify and Delete below
        // return to add mode whether or not they were refused.
        if (!r.ok()) return say(r.text, ui::style::Stop);
        // Must come before addMode(), which clears the number box.
        last_->setText(ui::fromCp1252(documentNumber(ui::toCp1252(dno_->text()))));
        addMode();
    });
    ui::connectChecked(modify_, [this] {
        const ChallanRefusal r = modifyChallan(year_, chosen_, entered());
        if (!r.ok()) say(r.text, ui::style::Stop);
        addMode();
    });
    ui::connectChecked(delete_, [this] {
        const ChallanRefusal r = deleteChallan(year_, chosen_);
        if (!r.ok()) say(r.text, ui::style::Stop);
        addMode();
    });
    connect(cancel_, &QPushButton::clicked, this, &DepositWindow::addMode);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });
    connect(list_, &QTableWidget::cellActivated, this, [this](int row, int) { choose(row); });

    try {
        last_->setText(ui::fromCp1252(lastNumber(year_, section_)));
    } catch (const dbf::DbfError& e) {
        failed(e);
    }
    addMode();
    // as tall as the work area allows, for the list's sake
    resize(sizeHint().width(), std::max(sizeHint().height(), ui::workArea().height() - 60));
}

QLineEdit* DepositWindow::box(const char* name) const { return findChild<QLineEdit*>(name); }

// Replaces whatever the BSR code and address boxes hold with the bank's own. An index of -1, when
// no bank is listed, leaves them untouched.
void DepositWindow::bankChosen() {
    const int i = bank_->currentIndex();
    if (i < 0 || i >= int(banks_.size())) return;
    bsr_->setText(ui::fromCp1252(banks_[size_t(i)].code));
    add1_->setText(ui::fromCp1252(banks_[size_t(i)].address));
}

void DepositWindow::total() { amount_->setText(whole(entered().total())); }

// Reads the boxes without reporting anything. An amount that readRupees refuses counts as 0 here,
// so the checks call moneyFaults() first and stop there if any box is faulty.
Challan DepositWindow::entered() const {
    Challan c;
    c.dno = documentNumber(ui::toCp1252(dno_->text()));
    c.month = month_->currentIndex() + 1;
    c.dpDate = parseDate(date_->text());
    c.bankName = ui::toCp1252(bank_->currentText());
    c.bankAdd1 = ui::toCp1252(add1_->text());
    c.bankCode = kit::trim(ui::toCp1252(bsr_->text()));
    c.serial = kit::trim(ui::toCp1252(serial_->text()));
    // The order must follow kMoneyBoxes, as the loop pairs the two by index: entry 4 is the fee
    // and entry 5 the others, although Challan declares them the other way round.
    Decimal* const value[] = {&c.tds, &c.surcharge, &c.cess, &c.interest, &c.fee, &c.others};
    for (size_t i = 0; i < std::size(kMoneyBoxes); ++i) {
        const MoneyBox& m = kMoneyBoxes[i];
        *value[i] = readRupees(m.label, ui::toCp1252(moneyBox(m.box)->text()), challanFieldLimit(m.field)).value;
    }
    return c;
}

// Gives nullptr for a box that holds no money. The loops over kMoneyBoxes name money boxes only,
// so they use the result without testing it.
QLineEdit* DepositWindow::moneyBox(ChallanBox box) const {
    switch (box) {
    case ChallanBox::Tds: return tds_;
    case ChallanBox::Surcharge: return sur_;
    case ChallanBox::Cess: return cess_;
    case ChallanBox::Interest: return interest_;
    case ChallanBox::Fee: return fee_;
    case ChallanBox::Others: return others_;
    default: return nullptr;
    }
}

// Shows the faults of all the money boxes in one message and returns the first faulty box, or
// nullptr when every amount can be read.
QWidget* DepositWindow::moneyFaults() {
    QStringList lines;
    QWidget* first = nullptr;
    for (const MoneyBox& m : kMoneyBoxes) {
        QLineEdit* e = moneyBox(m.box);
        const RupeeReading r = readRupees(m.label, ui::toCp1252(e->text()), challanFieldLimit(m.field));
        if (r.ok()) continue;
        lines << ui::fromCp1252(r.fault);
        if (!first) first = e;
    }
    if (first) ui::messagebox(lines.join("\r\n"), ui::style::Ok + ui::style::Stop);
    return first;
}

void DepositWindow::refresh() {
    try {
        rows_ = challansOf(year_, section_);
    } catch (const dbf::DbfError& e) {
        // Emptied on failure so that the list does not go on offering rows from an earlier read.
        // List row i is always rows_[i], which choose() depends on.
        rows_.clear();
        failed(e);
    }
    list_->setRowCount(int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) {
        const Challan& c = rows_[size_t(i)].challan;
        // The last cell is the stored total and not the sum of the columns shown; surcharge, cess
        // and fee have no column of their own.
        const QStringList cells = {ui::fromCp1252(c.dno),      QString::number(c.month), ui::fromCp1252(c.dpDate.dmy()),
                                   ui::fromCp1252(c.bankCode), ui::fromCp1252(c.serial),              whole(c.tds),
                                   whole(c.interest), whole(c.others),      whole(rows_[size_t(i)].amount)};
        for (int col = 0; col < cells.size(); ++col) list_->setItem(i, col, new QTableWidgetItem(cells[col]));
    }
}

// Locks the month and the amounts, which a linked challan may not change, and leaves date, bank,
// BSR code and serial alone. Surcharge and cess also stay locked when `on` is false if the section
// does not take them.
void DepositWindow::restricted(bool on) {
    const bool sc = takesSurchargeAndCess(section_);
    for (QWidget* w : std::initializer_list<QWidget*>{month_, tds_, interest_, fee_, others_}) w->setEnabled(!on);
    sur_->setEnabled(!on && sc);
    cess_->setEnabled(!on && sc);
}

// Month, date, bank and BSR code are left as they were, so they carry over to the next challan.
// The list is read again, which also shows the result of a write just made.
void DepositWindow::addMode() {
    // 0 is no valid record number, so a modification or deletion attempted with it finds no row.
    chosen_ = 0;
    previous_ = Decimal(0);
    restricted(false);
    add_->setEnabled(true);
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    dno_->setEnabled(true);
    dno_->clear();
    serial_->clear();
    for (QLineEdit* e : {cheque_, amount_, tds_, sur_, cess_, fee_, interest_, others_}) e->setText("0");
    refresh();
    // Comes after the box has been enabled, since a disabled widget cannot take the focus.
    dno_->setFocus();
}

void DepositWindow::choose(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    // `r` and `c` refer into `rows_`, so nothing that reloads it, such as refresh() or addMode(),
    // may run before their last use below.
    const ChallanRow& r = rows_[size_t(row)];
    const Challan& c = r.challan;
    chosen_ = r.recno;
    previous_ = r.amount;
    // Disabled before the month box is given the focus further down. The event filter checks the
    // number only while Add is enabled, and would otherwise report this challan's own number as
    // taken.
    add_->setEnabled(false);
    modify_->setEnabled(true);
    delete_->setEnabled(true);
    dno_->setEnabled(false);
    dno_->setText(ui::fromCp1252(c.dno));
    // A stored month outside 1 to 12 is brought to the nearest end: 0 shows April and 13 shows
    // March.
    month_->setCurrentIndex(std::clamp(c.month, 1, 12) - 1);
    date_->setText(ui::fromCp1252(c.dpDate.dmy()));
    const int b = bank_->findText(ui::fromCp1252(c.bankName));
    // A bank no longer listed leaves the selection as it was. Setting the index in code does not
    // emit `activated`, so the row's own address and BSR code, filled in next, are not replaced by
    // the bank's.
    if (b >= 0) bank_->setCurrentIndex(b);
    add1_->setText(ui::fromCp1252(c.bankAdd1));
    bsr_->setText(ui::fromCp1252(c.bankCode));
    serial_->setText(ui::fromCp1252(c.serial));
    tds_->setText(whole(c.tds));
    sur_->setText(whole(c.surcharge));
    cess_->setText(whole(c.cess));
    fee_->setText(whole(c.fee));
    interest_->setText(whole(c.interest));
    others_->setText(whole(c.others));
    // The stored total is shown as it is. setText() does not emit editingFinished, so filling the
    // amounts above recalculates nothing.
    amount_->setText(whole(r.amount));
    month_->setFocus();
    bool linked = false;
    try {
        linked = isLinked(year_, c.dno);
    } catch (const dbf::DbfError& e) {
        failed(e);
    }
    // The link is looked up after the row has been filled in, so the user sees the challan behind
    // the message. Modify stays enabled for the boxes that remain open.
    if (linked) {
        say(deposittext::OnlyModify, ui::style::Stop);
        delete_->setEnabled(false);
        restricted(true);
    }
}

QWidget* DepositWindow::focusOf(ChallanBox box) const {
    switch (box) {
    case ChallanBox::Number: return dno_;
    case ChallanBox::Month: return month_;
    case ChallanBox::Date: return date_;
    case ChallanBox::Bank: return bank_;
    case ChallanBox::Bsr: return bsr_;
    case ChallanBox::Serial: return serial_;
    case ChallanBox::None: break;
    // The remaining values are the money boxes, which moneyBox() resolves.
    default: return moneyBox(box);
    }
    return nullptr;
}

QWidget* DepositWindow::checkAdd() {
    // Comes first because entered() turns an unreadable amount into 0, and the total check would
    // then report the wrong fault.
    if (QWidget* box = moneyFaults()) return box;
    total();
    try {
        const ChallanFaults f = checkChallan(entered(), ChallanMode::Add, year_, shell::globals().xcat, clock::today());
        if (f.ok()) return nullptr;
        ui::messagebox(f.text(), ui::style::Ok + ui::style::Stop);
        return focusOf(f.focus);
    } catch (const dbf::DbfError& e) {
        failed(e);
        // When the tables cannot be read the number could not be checked, so the addition is held
        // back.
        return dno_;
    }
}

QWidget* DepositWindow::checkModify() {
    if (QWidget* box = moneyFaults()) return box;
    total();
    // Modify mode leaves out the number checks, since the number box is disabled and modifyChallan
    // keeps the stored number anyway.
    const ChallanFaults f = checkChallan(entered(), ChallanMode::Modify, year_, shell::globals().xcat, clock::today());
    if (!f.ok()) ui::messagebox(f.text(), ui::style::Ok + ui::style::Exclamation);
    // Compared with the total stored when the row was chosen: 5000 before and 4800 now drops the
    // edit and returns to add mode. This test runs even when faults were shown, so two messages
    // can follow each other.
    if (entered().total() < previous_) {
        say(deposittext::Lower, ui::style::Stop);
        addMode();
        return dno_;
    }
    return f.ok() ? nullptr : focusOf(f.focus);
}

// Stops the deletion of a linked challan before the button acts; deleteChallan tests the link once
// more. With no row chosen there is nothing to look up.
QWidget* DepositWindow::checkDelete() {
    try {
        if (chosen_ && isLinked(year_, ui::toCp1252(dno_->text()))) {
            say(deposittext::Adjusted, ui::style::Stop);
            addMode();
            return dno_;
        }
    } catch (const dbf::DbfError& e) {
        failed(e);
        return dno_;
    }
    return nullptr;
}

bool DepositWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bank_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)   // not its own list opening
        bankChosen();
    if (watched == month_ && event->type() == QEvent::FocusIn && add_->isEnabled() && !checking_ &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {   // not the return from a box
        // The messages below take the focus away and give it back, which can raise FocusIn on the
        // month box again. The flag keeps that from starting a second round of checks.
        checking_ = true;
        bool back = false;
        try {
            for (const ChallanNotice& n : numberNotices(year_, ui::toCp1252(dno_->text()))) {
                say(n.text, n.icon);
                back = back || n.backToNumber;
            }
        } catch (const dbf::DbfError& e) {
            failed(e);
        }
        // The focus moves once, after all the notices have been shown, and while the flag is still
        // set.
        if (back) dno_->setFocus();
        checking_ = false;
    }
    // The event is passed on in every case, so both boxes still handle their focus changes
    // normally.
    return QWidget::eventFilter(watched, event);
}

void DepositWindow::closeEvent(QCloseEvent* event) {
    // The shared section goes back to a single blank when the window closes, so the choice does
    // not linger for other users of the global.
    shell::globals().xsec = std::string(1, ' ');
    QWidget::closeEvent(event);
}

// Each picker is given the name of the opener to run after a pick: "secselcdep" leads to
// "deposit", and "secselcadj" to "oadjust".
void registerDepositOpeners() {
    shell::registerOpener("secselcdep", [] {
        auto* w = new LedgerSectionPicker("Select Section for Deposit entry", "deposit");
        // The windows have no parent to own them, so each deletes itself when closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
    shell::registerOpener("deposit", [] {
        auto* w = new DepositWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
    shell::registerOpener("secselcadj", [] {
        auto* w = new LedgerSectionPicker("Select Section for Adjustment entry", "oadjust");
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
    shell::registerOpener("oadjust", [] { openAdjustWindow(); });
}

}  // namespace tav::ledger
