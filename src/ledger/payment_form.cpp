/*
 * Takes a user from choosing a section to entering, changing and deleting its payments for one
 * year. The picker hands on the chosen section and, as it closes, opens the next window by name
 * through the shell's openers. In the payment window the boxes themselves hold the entry: entry()
 * reads them into a Payment, and showPayment() puts a stored one back. The flag open_ separates
 * adding from working on a stored document, and decides which buttons act. Rates and taxes come
 * from rules_, while reading and writing go through ledger functions run inside guarded(). A check
 * runs when the focus reaches Add, Modify or Delete, before the press may act.
 */
#include "ledger/payment_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <initializer_list>

#include "company/tablekit.h"
#include "ledger/ledger.h"
#include "masters/sectionpicker.h"
#include "masters/shippedlists.h"
#include "platform/clock/clock.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/boxes.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::ledger {

namespace {

namespace kit = company::kit;
namespace st = ui::style;

// Table text is Windows-1252; the boxes show it and give it back through the one pair
// of converters.
QString q(const std::string& s) { return ui::fromCp1252(s); }
// Blanks at both ends are dropped, so a box holding nothing but blanks counts as empty. entry()
// reads the narration without this helper and so keeps its blanks.
std::string s(const QLineEdit* e) { return ui::toCp1252(e->text().trimmed()); }
// What a box shows, read as the field holds it; a text the field cannot hold reads 0
// here and is refused where the box is left and by the checks of Add and Modify.
Decimal num(const QLineEdit* e) { return readRupees(s(e)).value_or(Decimal()); }
Decimal rateIn(const QLineEdit* e) { return readRate(s(e)).value_or(Decimal()); }
QString money(const Decimal& d) { return q(d.toString(0)); }
QString rate(const Decimal& d) { return q(d.toString(3)); }

// A text that is no date gives a default Date instead of an error; leaveDate() tests for it with
// isEmpty().
dbf::Date parseDmy(const QString& text) { return dbf::Date::fromDmy(text.toStdString()).value_or(dbf::Date()); }

// Exception texts are taken as UTF-8, unlike table texts, which go through q().
void fail(const std::exception& e) { ui::messagebox(QString::fromUtf8(e.what()), st::Stop); }

void showCentred(QWidget* w) {
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
}

// Qt reports the main Enter key and the one on the keypad as different keys.
bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The focus leaving for a message box and coming back is no new arrival.
bool windowChange(Qt::FocusReason r) { return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason; }

// Runs a step; a table that cannot be read or written is reported, not thrown on.
template <typename F>
void guarded(F&& f) {
    // A throw ends the step where it stands, so what it assigned before stays and the rest keeps
    // its earlier value. Callers rely on this and preset the result they want after a failure.
    try {
        f();
    } catch (const std::exception& e) {
        fail(e);
    }
    // Runs after a failed step as well as after a good one.
    ui::reportUnheardWriteFaults();
}

}  // namespace

// ---- the section picker ----

PaymentSectionPicker::PaymentSectionPicker(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("secselcpay");
    // Qt deletes the window once its close is accepted, so the openers can create it without
    // keeping the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Select Section for Payment entry");
    grid_ = new QTableWidget(this);
    grid_->setColumnCount(2);
    grid_->setHorizontalHeaderLabels({"Section", "Description"});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // rows_ and the grid are filled in the same order, and pick() uses the grid's row number as an
    // index into rows_. Sorting the grid alone would pick the wrong section.
    for (const masters::SectionEntry& e : masters::sectionList(kit::appFolder())) rows_.push_back({e.code, e.desc});
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(q(rows_[size_t(r)].first)));
        grid_->setItem(r, 1, new QTableWidgetItem(q(rows_[size_t(r)].second)));
    }
    ui::widenToContents(grid_);
    // One click is enough to pick; the activation signal below brings in the keyboard. Both may
    // come from one gesture, and done_ then keeps closeEvent() from opening a second window.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { pick(row); });
    connect(grid_, &QTableWidget::itemActivated, this, [this](QTableWidgetItem* i) { pick(i->row()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    resize(560, 420);
}

void PaymentSectionPicker::pick(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    // The pick must be handed on and picked_ set before close(), because close() runs closeEvent()
    // at once and that gives up when picked_ is still false.
    masters::pickSection({rows_[size_t(row)].first, rows_[size_t(row)].second});
    picked_ = true;
    close();
}

void PaymentSectionPicker::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing without a pick opens nothing, and a second close event after a pick does nothing
    // more.
    if (!picked_ || done_) return;
    done_ = true;
    const shell::Globals& g = shell::globals();
    guarded([&] {
        // An empty name means that no payment window may open for this year and section, so the
        // user gets the refusal text. A name other than the two payment windows is announced with
        // NoMaster first, and its opener runs all the same.
        const std::string next = windowAfterPick(g.xyear, g.xsec);
        if (next.empty()) {
            ui::messagebox(q(paymentYearRefusal(g.xyear)), st::Information);
            return;
        }
        if (next != "npayment" && next != "payment") ui::messagebox(paymenttext::NoMaster, st::Information);
        shell::runOpener(next);
    });
}

// ---- the payment window ----

PaymentWindow::PaymentWindow(QWidget* parent) : PaymentWindow(currentPaymentRules(), parent) {}

// The boxes are built first, then the signals connected, and toAddState() and refreshList() come
// last because they use nearly all of what was built.
PaymentWindow::PaymentWindow(const PaymentRules& rules, QWidget* parent) : QWidget(parent, Qt::Window), rules_(rules) {
    setObjectName(rules_.program());
    setAttribute(Qt::WA_DeleteOnClose);
    const shell::Globals& g = shell::globals();
    year_ = kit::trim(g.xyear);
    // Kept untrimmed, as the ledger calls receive it, so a comparison or a caption has to trim it
    // first.
    xsec_ = g.xsec;
    setWindowTitle(q("Payment - " + kit::trim(shell::nsconv(xsec_)) + " - sec(" + xsec_ + ")"));
    const bool is195 = kit::trim(xsec_) == "195";
    const bool surchargeOpen = rules_.surchargeBoxesOpen(xsec_, year_);

    auto box = [this](int maxLen = 0, bool typed = true) {
        auto* e = new QLineEdit(this);
        // A length of 0 leaves Qt's own limit in place.
        if (maxLen) e->setMaxLength(maxLen);
        e->setReadOnly(!typed);
        // Tab passes over what the user does not type
        if (!typed) e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    dno_ = box(10);
    date_ = box(10);
    due_ = box(10, false);
    search_ = box(5);
    oname_ = box(0, false);
    ocode_ = box(16, false);
    pan_ = box(10, false);
    narr_ = box(50);
    amount_ = box(10);
    prev_ = box(0, false);
    trate_ = box(6);
    srate_ = box(6);
    crate_ = box(6);
    totalRate_ = box(0, false);
    tax_ = box(10);
    sur_ = box(10);
    cess_ = box(10);
    total_ = box(0, false);
    last_ = box(0, false);
    ui::makeDateBox(date_);
    for (QLineEdit* e : {amount_, tax_, sur_, cess_}) ui::makeAmountBox(e, 10);
    for (QLineEdit* e : {trate_, srate_, crate_}) ui::makeAmountBox(e, 6, 3);
    // A disabled box keeps its text, and typedRates() and entry() go on reading it.
    for (QLineEdit* e : {srate_, crate_, sur_, cess_}) e->setEnabled(surchargeOpen);
    filter_ = box();
    sort_ = new QComboBox(this);
    sort_->addItems({"Document No.", "Date", "Party Name"});
    // Index 1 is the date order; listOrder() depends on these positions. The signal is connected
    // further down, so this call does not load the list too early.
    sort_->setCurrentIndex(1);
    candidatesList_ = new QListWidget(this);
    candidatesList_->hide();
    filterList_ = new QListWidget(this);
    filterList_->hide();
    // a few candidates at a time, so that the document list keeps its rows
    for (QListWidget* l : {candidatesList_, filterList_})
        l->setMaximumHeight(6 * l->fontMetrics().height() + 2 * l->frameWidth() + 8);
    list_ = new QTableWidget(this);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->verticalHeader()->hide();
    addBtn_ = new QPushButton("Add", this);
    modifyBtn_ = new QPushButton("Modify", this);
    deleteBtn_ = new QPushButton("Delete", this);
    cancelBtn_ = new QPushButton("Cancel", this);
    clearBtn_ = new QPushButton("Clear Search", this);

    // the payee and the amount on the left, rates and tax on the right, so that the
    // list below keeps most of the window
    auto* form = new QFormLayout;
    form->addRow("Document No", dno_);
    form->addRow("Date", date_);
    form->addRow("Due Date", due_);
    form->addRow("Type here some intial albhabet to select payee", search_);
    form->addRow("", candidatesList_);
    form->addRow("Payee Name", oname_);
    form->addRow("Payee Code", ocode_);
    form->addRow("Payee PAN", pan_);
    form->addRow(is195 ? "Acknowledgement No of form 15CA " : "Narration", narr_);
    form->addRow("Amount", amount_);
    form->addRow("Previous Payments", prev_);
    auto* figures = new QFormLayout;
    figures->addRow("Tax Rate", trate_);
    figures->addRow("Surcharge Rate", srate_);
    figures->addRow("Cess Rate", crate_);
    figures->addRow("Total Rate", totalRate_);
    figures->addRow("Tax", tax_);
    figures->addRow("Surcharge", sur_);
    figures->addRow("Cess", cess_);
    figures->addRow("Total TDS", total_);
    figures->addRow("Last DNO Added", last_);
    figures->addRow("Sort  By", sort_);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 3);
    columns->addSpacing(16);
    columns->addLayout(figures, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {addBtn_, modifyBtn_, deleteBtn_, cancelBtn_}) buttons->addWidget(b);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel("Searh by Payee Name", this));
    filterRow->addWidget(filter_);
    filterRow->addWidget(clearBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(filterRow);
    layout->addWidget(filterList_);
    layout->addWidget(new QLabel("Double Click to Modify / Delete", this));
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    // names, codes and the narration whole; the read-only boxes as wide as their fields
    for (QLineEdit* e : {dno_, search_, ocode_, pan_, narr_}) ui::fitToField(e);
    ui::fitToField(oname_, 50);
    for (QLineEdit* e : {due_, prev_, totalRate_, total_, last_}) ui::fitToField(e, 10);
    // the order of the window's boxes: ... "Sort  By", the document list, then its search
    setTabOrder(sort_, list_);
    setTabOrder(list_, filter_);

    const dbf::Date today = clock::today(), last = shell::fcdate(year_);
    // Starts on today, or on the date fcdate() gives for the year when today is later, so that a
    // past year does not open on a date beyond it.
    date_->setText(q((today > last ? last : today).dmy()));

    // The number is shown in the form entry() will give it, since both use documentNumber().
    connect(dno_, &QLineEdit::editingFinished, this, [this] { dno_->setText(q(documentNumber(s(dno_)))); });
    connect(date_, &QLineEdit::editingFinished, this, [this] { leaveDate(); });
    // textEdited comes from the user's typing alone. Clearing or setting the box from code
    // therefore does not bring the candidates back.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { searchChanged(t); });
    connect(candidatesList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { pickPayee(candidatesList_->row(i)); });
    connect(filter_, &QLineEdit::textEdited, this, [this](const QString& t) { filterChanged(t); });
    connect(filterList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { restrictToPayee(filterList_->row(i)); });
    // Tab and Enter in the search boxes and their lists, leaving a search box, and
    // entering a box that needs a payee first
    for (QObject* o : std::initializer_list<QObject*>{search_, filter_, candidatesList_, filterList_, amount_, narr_,
                                                      trate_, date_, tax_})
        o->installEventFilter(this);
    connect(amount_, &QLineEdit::editingFinished, this, [this] { leaveAmount(); });
    for (QLineEdit* e : {trate_, srate_, crate_})
        connect(e, &QLineEdit::editingFinished, this, [this] { leaveRate(); });
    // A tax figure changed by hand alters the total and leaves the rates as they are.
    for (QLineEdit* e : {tax_, sur_, cess_})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (!refusedBox(e)) total_->setText(money(num(tax_) + num(sur_) + num(cess_)));
        });
    connect(sort_, &QComboBox::currentIndexChanged, this, [this] {
        // a new order shows the whole year again
        restrictedTo_.reset();
        clearBtn_->setStyleSheet({});
        refreshList();
    });
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });
    // the entry is checked as the focus reaches the button; a fault keeps the press from acting
    ui::onFocusCheck(addBtn_, [this] { return addCheck(); });
    ui::onFocusCheck(modifyBtn_, [this] { return modifyCheck(); });
    ui::onFocusCheck(deleteBtn_, [this] { return deleteCheck(); });
    ui::connectChecked(addBtn_, [this] { add(); });
    ui::connectChecked(modifyBtn_, [this] { modify(); });
    ui::connectChecked(deleteBtn_, [this] { remove(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(clearBtn_, &QPushButton::clicked, this, [this] { clearSearch(); });

    guarded([&] {
        // The payees are read once; later searches work on this copy and do not read the table
        // again.
        payees_ = payeesOf(year_, xsec_);
        last_->setText(q(lastAdded(year_, xsec_)));
    });
    toAddState(true);
    refreshList();
    // as tall as the work area allows, for the list's sake
    resize(sizeHint().width(), std::max(sizeHint().height(), ui::workArea().height() - 60));
}

PaymentWindow::~PaymentWindow() {
    // The boxes outlive this object for a moment while QWidget takes them down, and a
    // box losing the focus then would run a handler on a half-destroyed window.
    for (QObject* o : findChildren<QObject*>()) {
        // The event filter is taken off too, as the focus events of a dying box would otherwise
        // still reach eventFilter().
        o->removeEventFilter(this);
        QObject::disconnect(o, nullptr, this, nullptr);
    }
    for (QPushButton* b : {addBtn_, modifyBtn_, deleteBtn_}) {
        ui::onFocusCheck(b, nullptr);
        // The loop above cuts the connections whose receiver is this window. Here all connections
        // of clicked go, whatever their receiver, because the handlers given to connectChecked()
        // use this window as well.
        QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    }
}

// Gives the box to focus for a fault. The payee's name and code boxes are read-only, so a fault in
// either leads to the search box, where a payee can be picked. The result is null when the fault
// belongs to no box.
QWidget* PaymentWindow::boxOf(PaymentBox b) const {
    switch (b) {
    case PaymentBox::Number: return dno_;
    case PaymentBox::Name:
    case PaymentBox::Code: return search_;
    case PaymentBox::Date: return date_;
    case PaymentBox::Amount: return amount_;
    case PaymentBox::TaxRate: return trate_;
    case PaymentBox::SurchargeRate: return srate_;
    case PaymentBox::CessRate: return crate_;
    case PaymentBox::Tax: return tax_;
    case PaymentBox::Surcharge: return sur_;
    case PaymentBox::Cess: return cess_;
    case PaymentBox::None: break;
    }
    return nullptr;
}

// Unreadable figures come out as 0 here, so boxesCheck() has to pass before the result is checked
// or stored.
Payment PaymentWindow::entry() const {
    Payment p;
    p.dno = documentNumber(s(dno_));
    p.ocode = s(ocode_);
    p.oname = s(oname_);
    // Not trimmed, unlike the other texts.
    p.narr = ui::toCp1252(narr_->text());
    p.date = parseDmy(date_->text());
    p.dueDate = parseDmy(due_->text());
    p.amount = num(amount_);
    p.amounts = {num(tax_), num(sur_), num(cess_)};
    p.rates = typedRates();
    return p;
}

void PaymentWindow::showAmounts(const Amounts& a) {
    tax_->setText(money(a.tax));
    sur_->setText(money(a.sur));
    cess_->setText(money(a.cess));
    total_->setText(money(a.total()));
}

void PaymentWindow::showRates(const Rates& r) {
    trate_->setText(rate(r.tax));
    srate_->setText(rate(r.surcharge));
    crate_->setText(rate(r.cess));
    totalRate_->setText(rate(r.total()));
}

// The date, the due date, the rates and the payee stay, ready for the next document.
void PaymentWindow::clearAmounts() {
    for (QLineEdit* e : {dno_, narr_, amount_, tax_, sur_, cess_, total_}) e->clear();
}

// After an Add or a refused document clearPayee is false, so the next payment to the same payee
// can be typed at once. Cancel, Modify and Delete pass true. Neither way lifts a restriction of
// the list to one payee; clearSearch() does that.
void PaymentWindow::toAddState(bool clearPayee) {
    // the focus moves first: a box hidden or disabled below must not pass it on to a button
    dno_->setFocus();
    open_ = false;
    clearAmounts();
    if (clearPayee) {
        payee_.reset();
        for (QLineEdit* e : {oname_, ocode_, pan_, prev_, search_, filter_}) e->clear();
        candidates_.clear();
        candidatesList_->clear();
        candidatesList_->hide();
        filterCandidates_.clear();
        filterList_->clear();
        filterList_->hide();
        // filterChanged() hides the document list while a filter text stands, and clearing the box
        // from code does not call it, so the list is brought back here.
        list_->show();
    }
    dno_->setReadOnly(false);
    addBtn_->setEnabled(true);
    modifyBtn_->setEnabled(false);
    deleteBtn_->setEnabled(false);
    cancelBtn_->setStyleSheet({});
}

bool PaymentWindow::checkNumber() {
    // An opened document keeps its number, so there is nothing to check.
    if (open_) return true;
    NumberNotice n;
    // If the read fails, n stays empty and the number passes at this point.
    guarded([&] { n = numberNotice(year_, xsec_, s(dno_), rules_.dateChecked()); });
    for (const std::string& t : n.texts) ui::messagebox(q(t), n.icon);
    if (n.texts.empty()) return true;
    dno_->setFocus();
    return false;
}

void PaymentWindow::leaveDate() {
    const dbf::Date d = parseDmy(date_->text());
    // The due date is renewed even for an unreadable date, so that one from an earlier date does
    // not stay on show.
    due_->setText(q(dueDate(d, year_).dmy()));
    if (d.isEmpty()) return;
    // No value means that the date has no say, and the boxes stay as they are.
    if (const std::optional<bool> open = rules_.surchargeBoxesAfterDate(xsec_, d))
        for (QLineEdit* e : {srate_, crate_, sur_, cess_}) e->setEnabled(*open);
    const Rates now = typedRates(), after = rules_.onDateLeft(xsec_, year_, payee_ ? &*payee_ : nullptr, d, now);
    // Without a payee the boxes are rewritten only on a real change. Empty rate boxes read as 0,
    // 0, 0; if the rules return the same, they stay blank instead of filling with zeros.
    if (payee_ || after != now) showRates(after);
}

// Fills the list and its vector together, so that a list row is also an index into candidates.
void PaymentWindow::fillCandidates(QListWidget* list, std::vector<Payee>& candidates, const QString& text) {
    const int current = list->currentRow();
    candidates = searchPayees(payees_, ui::toCp1252(text));
    list->clear();
    for (const Payee& p : candidates) list->addItem(q(p.name + "  " + p.code));
    // The highlight is kept by row number, not by payee: with row 2 highlighted, another letter
    // typed may leave a different payee there. If the new list is too short, nothing is restored.
    if (current >= 0 && current < list->count()) list->setCurrentRow(current);
    list->setHidden(candidates.empty());
}

void PaymentWindow::searchChanged(const QString& text) { fillCandidates(candidatesList_, candidates_, text); }

// Returns true when the focus went into the list, which tells eventFilter() to swallow the key.
// With no text or no match it returns false, and Tab moves on as usual.
bool PaymentWindow::enterCandidates(QLineEdit* box) {
    QListWidget* list = box == search_ ? candidatesList_ : filterList_;
    if (box->text().isEmpty()) return false;
    fillCandidates(list, box == search_ ? candidates_ : filterCandidates_, box->text());
    if (list->count() == 0) return false;
    // The row is set before the focus moves. Leaving the box runs the FocusOut branch of
    // eventFilter(), which refills the list and restores the highlight by this row number.
    list->setCurrentRow(0);
    list->setFocus(Qt::TabFocusReason);
    return true;
}

void PaymentWindow::filterChanged(const QString& text) {
    fillCandidates(filterList_, filterCandidates_, text);
    list_->setHidden(!text.isEmpty());
}

void PaymentWindow::restrictToPayee(int candidate) {
    if (candidate < 0 || candidate >= int(filterCandidates_.size())) return;
    // The code is copied, since filterCandidates_ is emptied below.
    restrictedTo_ = filterCandidates_[size_t(candidate)].code;
    {
        // the payee's documents come in date order, and the order box says so
        const QSignalBlocker quiet(sort_);
        // With its signal on, this change would run the sort handler, which resets restrictedTo_
        // and lists the whole year again.
        sort_->setCurrentIndex(1);
    }
    refreshList();
    // Shown before it is given the focus, because a hidden widget cannot take it.
    list_->show();
    clearBtn_->setStyleSheet("color: red");
    // the focus moves before the candidates are hidden, so that it never passes to a button
    if (rows_.empty()) filter_->setFocus();
    else list_->setFocus();
    // Emptied before the message below. If filter_ lost the focus to the message box with text
    // still in it, filterChanged() would hide the document list again.
    filter_->clear();
    filterCandidates_.clear();
    filterList_->clear();
    filterList_->hide();
    if (rows_.empty()) ui::messagebox(paymenttext::NoEntry, st::Information);
}

void PaymentWindow::clearSearch() {
    restrictedTo_.reset();
    clearBtn_->setStyleSheet({});
    refreshList();
    // This also drops an opened document and the chosen payee.
    cancel();
}

void PaymentWindow::pickPayee(int candidate) {
    if (candidate < 0 || candidate >= int(candidates_.size())) return;
    // A copy is needed: when Enter in the search box led here, moving the focus below refills
    // candidates_ through eventFilter().
    payee_ = candidates_[size_t(candidate)];
    oname_->setText(q(payee_->name));
    // The code must be in place before amount_ gets the focus, or eventFilter() finds no payee and
    // sends the focus back to the search.
    ocode_->setText(q(payee_->code));
    pan_->setText(q(payee_->pan));
    showRates(rules_.onPick(xsec_, year_, *payee_, parseDmy(date_->text())));
    guarded([&] { prev_->setText(money(previousPayments(year_, xsec_, payee_->code))); });
    amount_->setFocus();   // before the list it leaves is hidden
    search_->clear();
    // Hidden last, since leaving the search box with text in it shows the list again.
    candidatesList_->hide();
}

void PaymentWindow::leaveAmount() {
    if (refusedBox(amount_)) return;
    const Decimal amount = num(amount_);
    // Nothing is worked out until there are both a positive amount and a payee.
    if (!(amount > Decimal(0)) || s(ocode_).empty()) return;
    guarded([&] {
        const dbf::Date date = parseDmy(date_->text());
        const auto [p0, p1] = otherPayments(year_, xsec_, s(ocode_), documentNumber(s(dno_)), date);
        // payee_ is empty when an opened document's code is not among payees_; such a payee is not
        // treated as lacking a PAN.
        const bool withoutPan = payee_ && isWithoutPan(payee_->pan);
        // The rules may put a yes/no question to the user while they work; they get the message
        // box as a function and report a No in answeredNo.
        const TaxOutcome out = rules_.onAmount(xsec_, date, amount, typedRates(), p0, p1, withoutPan,
                                           [](const std::string& question) {
                                               return ui::messagebox(q(question), st::YesNo + st::Question) ==
                                                      ui::answer::Yes;
                                           });
        // With no rules for the date, the rates and taxes on show stay untouched and the user is
        // sent to the date.
        if (out.noRules) {
            ui::messagebox(q(noRulesText(date)), st::Stop);
            date_->setFocus();
            return;
        }
        showRates(out.rates);
        showAmounts(out.amounts);
        if (out.answeredNo) addBtn_->setFocus();
    });
}

// A single refused rate stops the step, so taxes are never worked out from a 0 that stands for a
// bad text. Otherwise all three taxes are written anew, over any typed by hand.
void PaymentWindow::leaveRate() {
    for (QLineEdit* e : {trate_, srate_, crate_})
        if (refusedBox(e)) return;
    const Rates r = typedRates();
    totalRate_->setText(rate(r.total()));
    showAmounts(rules_.onRates(xsec_, parseDmy(date_->text()), num(amount_), r));
}

Rates PaymentWindow::typedRates() const { return {rateIn(trate_), rateIn(srate_), rateIn(crate_)}; }

const char* PaymentWindow::captionOf(const QLineEdit* box) const {
    if (box == amount_) return "Amount";
    if (box == tax_) return "Tax";
    if (box == sur_) return "Surcharge";
    if (box == cess_) return "Cess";
    if (box == trate_) return "Tax Rate";
    if (box == srate_) return "Surcharge Rate";
    if (box == crate_) return "Cess Rate";
    // Null marks a box whose text is not checked as a figure; boxFault() then finds no fault in
    // it.
    return nullptr;
}

// Uses the same readers as num() and rateIn(), so a figure that passes here is not one they would
// turn into 0.
std::string PaymentWindow::boxFault(const QLineEdit* box) const {
    const char* caption = captionOf(box);
    if (!caption) return {};
    const bool isRate = box == trate_ || box == srate_ || box == crate_;
    if (isRate) return readRate(s(box)) ? std::string() : rateFault(caption);
    return readRupees(s(box)) ? std::string() : rupeesFault(caption);
}

// True means that the user has been told and the focus is back in the box; the caller must then
// stop.
bool PaymentWindow::refusedBox(QLineEdit* box) {
    const std::string fault = boxFault(box);
    if (fault.empty()) return false;
    ui::messagebox(q(fault), st::Stop);
    box->setFocus();
    return true;
}

// Gathers the faults of all figure boxes into one message and returns the first box at fault. If
// Amount and Cess are both refused, the message has two lines and amount_ is returned. Setting the
// focus is left to the caller.
QWidget* PaymentWindow::boxesCheck() {
    PaymentFaults f;
    QWidget* first = nullptr;
    for (QLineEdit* e : {amount_, trate_, srate_, crate_, tax_, sur_, cess_}) {
        const std::string fault = boxFault(e);
        if (fault.empty()) continue;
        f.lines.push_back("=> " + fault);
        if (!first) first = e;
    }
    if (f.ok()) return nullptr;
    ui::messagebox(q(f.text()), st::Stop);
    return first;
}

void PaymentWindow::add() {
    if (open_) return;
    guarded([&] {
        if (QWidget* w = boxesCheck()) {
            w->setFocus();
            return;
        }
        bool reserved = false;
        // Read once, so that the entry checked is the entry stored; its number is needed again
        // after toAddState() has cleared the boxes.
        const Payment p = entry();
        const PaymentFaults f = checkPayment(year_, xsec_, p, true, &reserved, rules_.addChecked());
        if (!f.ok()) {
            // reserved changes no more than the icon of the message; the entry is refused either
            // way.
            ui::messagebox(q(f.text()), reserved ? st::Information : st::Stop);
            if (QWidget* w = boxOf(f.first)) w->setFocus();
            return;
        }
        const PaymentRefusal r = addPayment(year_, xsec_, p, rules_.addChecked());
        if (!r.ok()) {
            // The boxes keep the entry, so that it can be corrected and added again.
            ui::messagebox(q(r.text), st::Stop);
            return;
        }
        // Raised without another read: 5000 on show and a payment of 2000 give 7000. A blank box
        // counts as 0.
        prev_->setText(money(Decimal::parseOrZero(s(prev_)) + p.amount));
        last_->setText(q(p.dno));
        toAddState(false);
        // the list takes the one new row; reading the section again would cost the whole year
        if (const std::optional<PaymentRow> added = findPayment(year_, xsec_, p.dno)) {
            // While the list is restricted to one payee, a payment to another is stored but not
            // listed.
            if (!restrictedTo_ || added->payment.ocode == *restrictedTo_) {
                // insertListed() puts the row into rows_ and returns its place. The table gets its
                // row at the same place, which keeps row numbers and rows_ in step for openRow().
                const int at = int(insertListed(rows_, *added, listOrder()));
                list_->insertRow(at);
                showRow(at);
                fitColumns();   // the new row's figures may be wider than the list's
            }
        } else {
            refreshList();
        }
        if (list_->rowCount() > 0) list_->selectRow(list_->rowCount() - 1);
    });
}

QWidget* PaymentWindow::showFaults(const PaymentFaults& f, bool reserved) {
    if (f.ok()) return nullptr;
    ui::messagebox(q(f.text()), reserved ? st::Information : st::Stop);
    // A fault that belongs to no box still needs a non-null answer to stop the press, so dno_
    // stands in.
    return boxOf(f.first) ? boxOf(f.first) : dno_;
}

// Null lets the press through; a box means that it is stopped. add() repeats these checks when it
// runs.
QWidget* PaymentWindow::addCheck() {
    if (open_) return nullptr;
    QWidget* fault = dno_;   // a table that cannot be read keeps Add from acting
    guarded([&] {
        fault = boxesCheck();
        if (fault) return;
        bool reserved = false;
        const PaymentFaults f = checkPayment(year_, xsec_, entry(), true, &reserved, rules_.addChecked());
        fault = showFaults(f, reserved);
    });
    return fault;
}

// A document fully adjusted since it was opened is refused with `text` and the window
// goes back to the add state.
QWidget* PaymentWindow::adjustedRefusal(const char* text) {
    // Read from the table, not from rows_, which may be older than the adjustment.
    const std::optional<PaymentRow> stored = findPayment(year_, xsec_, s(dno_));
    if (!stored || !stored->fullyAdjusted()) return nullptr;
    ui::messagebox(q(text), st::Stop);
    toAddState(false);
    return dno_;
}

QWidget* PaymentWindow::modifyCheck() {
    if (!open_) return nullptr;
    QWidget* fault = dno_;
    guarded([&] {
        // This comes first because a refusal here clears the boxes, which leaves nothing for the
        // later checks. Each later check runs only if those before it found no fault.
        fault = adjustedRefusal(paymenttext::NoModify);
        if (!fault) fault = boxesCheck();
        if (!fault) fault = showFaults(checkPayment(year_, xsec_, entry(), false), false);
    });
    return fault;
}

QWidget* PaymentWindow::deleteCheck() {
    if (!open_) return nullptr;
    QWidget* fault = dno_;
    guarded([&] { fault = adjustedRefusal(paymenttext::NoDelete); });
    return fault;
}

// Setting texts from code does not run the editing handlers, so the stored rates and taxes appear
// as they were saved and are not worked out again.
void PaymentWindow::showPayment(const Payment& p) {
    dno_->setText(q(p.dno));
    date_->setText(q(p.date.dmy()));
    due_->setText(q(p.dueDate.dmy()));
    oname_->setText(q(p.oname));
    ocode_->setText(q(p.ocode));
    narr_->setText(q(p.narr));
    amount_->setText(money(p.amount));
    showRates(p.rates);
    showAmounts(p.amounts);
    payee_.reset();
    // The payee is found again by code, which gives the later rules its PAN. With no match payee_
    // stays empty and the PAN box is blank, while name and code still come from the document.
    for (const Payee& m : payees_)
        if (m.code == p.ocode) payee_ = m;
    pan_->setText(payee_ ? q(payee_->pan) : QString());
}

void PaymentWindow::openRow(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    // This refers into rows_, so the list must not be reloaded before its last use below.
    const PaymentRow& r = rows_[size_t(row)];
    const std::string refusal = openRefusal(r);
    if (!refusal.empty()) {
        ui::messagebox(q(refusal), st::Stop);
        // A document that may not be opened also ends work on one opened before; the payee stays.
        toAddState(false);
        return;
    }
    showPayment(r.payment);
    guarded([&] { prev_->setText(money(previousPayments(year_, xsec_, r.payment.ocode))); });
    open_ = true;
    // The number tells Modify and Delete which stored document is meant, so it must not change
    // while one is open.
    dno_->setReadOnly(true);
    addBtn_->setEnabled(false);
    modifyBtn_->setEnabled(true);
    deleteBtn_->setEnabled(true);
    // Red shows that Cancel is wanted: closable() keeps the window open while a document is.
    cancelBtn_->setStyleSheet("color: red");
}

void PaymentWindow::modify() {
    if (!open_) return;
    guarded([&] {
        if (QWidget* w = boxesCheck()) {
            w->setFocus();
            return;
        }
        const PaymentRefusal r = modifyPayment(year_, xsec_, entry());
        if (!r.ok()) {
            ui::messagebox(q(r.text), st::Stop);
            // After NoModify the document cannot be changed any more, so the window resets and
            // reloads. Other refusals leave the boxes filled for correction.
            if (r.text != paymenttext::NoModify) return;
        }
        toAddState(true);
        // The whole list is read again, as a new date may have moved the row.
        refreshList();
    });
}

void PaymentWindow::remove() {
    if (!open_) return;
    guarded([&] {
        const PaymentRefusal r = deletePayment(year_, xsec_, s(dno_));
        if (!r.ok()) ui::messagebox(q(r.text), st::Stop);
        // Done after a refusal as well, so the list shows what the table now holds.
        toAddState(true);
        refreshList();
    });
}

void PaymentWindow::cancel() { toAddState(true); }

SortBy PaymentWindow::listOrder() const {
    // Follows the order of the entries put into sort_: 0 is the number, 2 the party, and anything
    // else counts as the date.
    return sort_->currentIndex() == 0 ? SortBy::Number : sort_->currentIndex() == 2 ? SortBy::Party : SortBy::Date;
}

// Row i must already exist in both rows_ and the table. The order of the cells has to match the
// headings set in refreshList().
void PaymentWindow::showRow(int i) {
    const Payment& p = rows_[size_t(i)].payment;
    QStringList cells = {q(p.dno), q(p.date.dmy()), q(p.oname)};
    if (listOrder() == SortBy::Party) cells = {q(p.oname), q(p.dno), q(p.date.dmy())};
    cells << money(p.amount) << money(p.amounts.tax) << money(p.amounts.sur) << money(p.amounts.cess)
          << money(p.amounts.total());
    // The table owns its items and deletes the one it replaces.
    for (int c = 0; c < 8; ++c) list_->setItem(i, c, new QTableWidgetItem(cells[c]));
}

void PaymentWindow::refreshList() {
    const SortBy order = listOrder();
    // If the read fails, rows_ keeps its former content and the list is drawn from that. An empty
    // code asks for all payees.
    guarded([&] { rows_ = paymentList(year_, xsec_, order, restrictedTo_ ? *restrictedTo_ : std::string()); });
    QStringList heads = {"Document No", "Date", "Name", "Amount", "Tax", "Surcharge", "Cess", "Total"};
    if (order == SortBy::Party) heads = {"Name", "Document No", "Date", "Amount", "Tax", "Surcharge", "Cess", "Total"};
    // clear() removes the headings too, so they are set again afterwards.
    list_->clear();
    list_->setColumnCount(8);
    list_->setHorizontalHeaderLabels(heads);
    list_->setRowCount(int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) showRow(i);
    fitColumns();
}

void PaymentWindow::fitColumns() {
    // the figures as wide as they are, the name column takes the rest
    const int name = listOrder() == SortBy::Party ? 0 : 2;
    // All columns are released first. On a change from date to party order the stretch moves from
    // column 2 to column 0, and column 2 would otherwise stay stretched.
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    list_->resizeColumnsToContents();
    list_->horizontalHeader()->setSectionResizeMode(name, QHeaderView::Stretch);
}

bool PaymentWindow::closable() const {
    // isHidden() asks whether the list itself was hidden, so the answer does not depend on whether
    // the window is on screen.
    return !open_ && candidatesList_->isHidden() && filterList_->isHidden() && !restrictedTo_;
}

void PaymentWindow::closeEvent(QCloseEvent* event) {
    if (!closable()) {   // Cancel, a pick or Clear Search first
        event->ignore();
        return;
    }
    event->accept();
}

// Returning true swallows the event; what is not handled goes on to the widget. Focus events are
// acted on and still passed on.
bool PaymentWindow::eventFilter(QObject* watched, QEvent* event) {
    QLineEdit* const box = watched == search_ ? search_ : watched == filter_ ? filter_ : nullptr;
    if (box && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries a modifier of its own, which must not count. Shift+Tab
        // arrives as another key and so still moves backwards.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (box == search_ && isEnter(key->key()) && plain && !box->text().isEmpty()) {
            // Enter takes the candidate shown first (or the one highlighted); Tab goes
            // into the list to choose another
            const int current = candidatesList_->isVisible() ? candidatesList_->currentRow() : -1;
            searchChanged(box->text());
            // The highlight was noted before the refill, so it is checked against the new size:
            // row 4 with three candidates left falls back to row 0.
            if (!candidates_.empty()) pickPayee(current >= 0 && current < int(candidates_.size()) ? current : 0);
            return true;
        }
        if ((key->key() == Qt::Key_Tab || isEnter(key->key())) && plain && enterCandidates(box))
            return true;
    } else if (box && event->type() == QEvent::FocusOut && !box->text().isEmpty()) {
        // Text left in a search box brings its candidates up, and the window then stays open until
        // a pick or Cancel settles it.
        if (box == search_) searchChanged(box->text());
        else filterChanged(box->text());
    } else if ((watched == candidatesList_ || watched == filterList_) && event->type() == QEvent::KeyPress &&
               isEnter(static_cast<QKeyEvent*>(event)->key())) {
        // Enter picks the highlighted candidate, as a double-click does
        auto* list = static_cast<QListWidget*>(watched);
        // With no row highlighted the number is -1, which both functions ignore.
        if (list == candidatesList_) pickPayee(list->currentRow());
        else restrictToPayee(list->currentRow());
        return true;
    } else if ((watched == amount_ || watched == narr_ || (watched == trate_ && rules_.rateBoxNeedsPayee())) &&
               event->type() == QEvent::FocusIn &&
               s(ocode_).empty()) {
        // no payee yet: the search comes first
        candidatesList_->hide();
        // Needs no message: the focus simply moves on to where a payee is chosen.
        search_->setFocus();
    } else if ((watched == date_ || watched == tax_) && event->type() == QEvent::FocusIn &&
               !windowChange(static_cast<QFocusEvent*>(event)->reason())) {
        if (watched == date_) checkNumber();   // the number is checked before the date is typed
        else if (!(num(amount_) > Decimal(0))) amount_->setFocus();   // no tax before an amount
    }
    return QWidget::eventFilter(watched, event);
}

// Must run before these names are asked for, since the picker reaches the payment window by name
// through runOpener(). The windows have no parent and delete themselves on closing.
void registerPaymentOpeners() {
    shell::registerOpener("secselcpay", [] { showCentred(new PaymentSectionPicker); });
    shell::registerOpener("npayment", [] { showCentred(new PaymentWindow); });
}

}  // namespace tav::ledger
