/*
 * Runs the part of the window both deductee masters have in common, as a cycle around one
 * DeducteeMaster: the boxes are copied in by pull(), one step of the logic runs, push() shows the
 * resulting state and go() moves the focus where the step asks. Button signals, list picks and
 * focus events start that cycle. start() has a fixed order: build, open the logic, show its state,
 * and only then wire the handlers. The flags pushing_ and closing_ keep the event filter from
 * starting a step while the boxes are being filled or the window is on its way out. Focus moves
 * are queued, so they happen after the current event has been dealt with.
 */
#include "masters/otmastcommon_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"

namespace tav::masters {

// ---------------------------------------------------------------- helpers

namespace formkit {

std::string textOf(const QLineEdit* box) { return ui::toCp1252(box->text()); }

void setText(QLineEdit* box, const std::string& text) {
    const QString t = ui::fromCp1252(text);
    // push() rewrites the boxes after a step, and QLineEdit::setText drops the undo history and
    // moves the cursor to the end. Equal text is therefore left alone.
    if (box->text() != t) box->setText(t);
}

Decimal numberOf(const QLineEdit* box) { return Decimal::parseOrZero(box->text().toStdString()); }

void setNumber(QLineEdit* box, Decimal value, int decimals) {
    setText(box, value.toString(decimals));
}

// The length counts the decimal point as well: with 4 decimals it is 4 + 3 = 7 characters, as in
// 99.9999.
QLineEdit* rateBox(QWidget* parent, int decimals) {
    auto* box = new QLineEdit(parent);
    // two whole digits
    ui::makeAmountBox(box, decimals + 3, decimals);
    return box;
}

// Can be called again on the same box to change its length. setValidator() does not delete the
// validator it replaces, so the old one is deleted here instead of staying until the box goes. The
// box must therefore be the only user of its validator.
void lettersAndDigits(QLineEdit* box, int max) {
    const QValidator* old = box->validator();
    box->setMaxLength(max);
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,%1}").arg(max)), box));
    if (old) const_cast<QValidator*>(old)->deleteLater();
}

bool leaving(const QEvent* event) {
    // This test comes first because the cast below is valid only for a focus event; leavingByTab()
    // relies on it in the same way through its `&&`.
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason r = static_cast<const QFocusEvent*>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// Shift+Tab arrives as BacktabFocusReason and so does not count as Tab: going backwards is not
// redirected to the next box.
bool leavingByTab(const QEvent* event) {
    return leaving(event) && static_cast<const QFocusEvent*>(event)->reason() == Qt::TabFocusReason;
}

void reportFailure(const std::exception& e) { ui::messagebox(QString::fromUtf8(e.what()), ui::style::Stop); }

void setItems(QComboBox* list, const std::vector<std::string>& items) {
    QStringList wanted;
    for (const std::string& s : items) wanted << ui::fromCp1252(s);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    // Refilling loses the current entry, since clear() resets the index and the first item added
    // becomes current. An unchanged list keeps its selection; after a refill the caller has to set
    // the index again.
    if (shown == wanted) return;
    list->clear();
    list->addItems(wanted);
}

}  // namespace formkit

using namespace formkit;

ui::Ask MasterWindowBase::ask() { return ui::boxes(); }

namespace {

// Movable, without minimise or maximise button.
constexpr Qt::WindowFlags kMasterFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

// ---------------------------------------------------------------- the window

MasterWindowBase::MasterWindowBase(const Look& look, QWidget* parent) : QWidget(parent, kMasterFlags), look_(look) {}

// Must be called from the derived constructor, not from this class's own: build(), master(),
// wire() and the hooks of push() are pure virtual and have no override yet while the base is being
// constructed.
void MasterWindowBase::start() {
    build();
    // every box and the list's name column as wide as the stored name; longer
    // fields (e-mail, the one-line address) scroll beyond that, or the window
    // would not fit the screen
    const int nameLength = name_->maxLength();
    // 32767 is QLineEdit's default maximum, so a box with no length of its own keeps its natural
    // width. With a name of 50, a PAN box of 10 is sized for 10 characters and a box of 100 for
    // 50.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->maxLength() < 32767) ui::fitToField(e, std::min(e->maxLength(), nameLength));
    const int nameWidth = ui::widthForChars(list_, nameLength);
    list_->header()->resizeSection(0, nameWidth);
    // Leaves room for the code column and a vertical scroll bar beside the names, and replaces the
    // provisional minimum set when the list was made.
    list_->setMinimumWidth(nameWidth + ui::widthForChars(list_, look_.codeLength) +
                           list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_));
    // A failure is reported and remembered in opened_, but the window is still filled and wired.
    // The focus the step asks for is not used; the code box gets it below.
    opened_ = guarded([&] { master().open(); });
    push();
    wire();
    goLater(code_);
}

// ---- building

void MasterWindowBase::makeCodeAndName() {
    code_ = new QLineEdit(this);
    lettersAndDigits(code_, look_.codeLength);
    name_ = new QLineEdit(this);
    // This length also sets the upper limit for box widths and the name column in start().
    name_->setMaxLength(50);
}

void MasterWindowBase::makePan() {
    pan_ = new QLineEdit(this);
    pan_->setMaxLength(10);
    placeholders_ = new QComboBox(this);
    // Same order as kPanPlaceholders. The logic receives only a position, so the entry at index 1
    // here has to be its position 2.
    placeholders_->addItems({"PANNOTAVBL", "PANAPPLIED", "PANINVALID"});
    placeholders_->hide();
}

// The caller keeps the pointer. No shared build step sets status_ or tdsAt_, yet pull() and push()
// use both unchecked, so build() has to assign them.
QComboBox* MasterWindowBase::makeList(std::span<const std::string_view> entries) {
    auto* list = new QComboBox(this);
    setItems(list, std::vector<std::string>(entries.begin(), entries.end()));
    return list;
}

void MasterWindowBase::makeRatesAndCertificate() {
    // The qualifier is needed: inside the class, plain rateBox finds the accessor of that name and
    // hides the helper.
    trate_ = formkit::rateBox(this, 4);
    surcharge_ = formkit::rateBox(this, 4);
    cess_ = formkit::rateBox(this, 4);
    total_ = formkit::rateBox(this, 4);
    lrate_ = formkit::rateBox(this, look_.lowRateDecimals);
    cert_ = new QLineEdit(this);
    lettersAndDigits(cert_, look_.certLength);
}

void MasterWindowBase::makeButtonsAndList() {
    save_ = new QPushButton("Save", this);
    cancel_ = new QPushButton("Cancel", this);
    modify_ = new QPushButton("Modify", this);
    delete_ = new QPushButton("Delete", this);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setRootIsDecorated(false);
    list_->setMinimumWidth(300);
    sort_ = new QComboBox(this);
    // The order matters: index 1 means sorting by code, both in the sort handler and in push().
    sort_->addItems({"NAME", "CODE"});
}

QLabel* MasterWindowBase::label(const char* text) { return new QLabel(QString::fromLatin1(text), this); }

// `row` is advanced for the caller, so successive calls stack their lines.
void MasterWindowBase::addLine(QGridLayout* grid, int& row, const char* caption, QWidget* box, QWidget* extra) {
    grid->addWidget(label(caption), row, 0);
    grid->addWidget(box, row, 1);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
}

// Only places the boxes, so makeRatesAndCertificate() has to run before it. buttonRow() and
// listColumn() depend on makeButtonsAndList() in the same way.
QGridLayout* MasterWindowBase::rateGrid() {
    auto* rates = new QGridLayout;
    rates->addWidget(label("Rate"), 0, 0);
    rates->addWidget(trate_, 0, 1);
    rates->addWidget(label("Surcharge"), 0, 2);
    rates->addWidget(surcharge_, 0, 3);
    rates->addWidget(label("Cess"), 1, 0);
    rates->addWidget(cess_, 1, 1);
    rates->addWidget(label("Total Rate"), 1, 2);
    rates->addWidget(total_, 1, 3);
    rates->addWidget(label("Low Rate"), 2, 0);
    rates->addWidget(lrate_, 2, 1);
    return rates;
}

QHBoxLayout* MasterWindowBase::buttonRow() {
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {save_, cancel_, modify_, delete_}) buttons->addWidget(b);
    return buttons;
}

QVBoxLayout* MasterWindowBase::listColumn() {
    auto* right = new QVBoxLayout;
    right->addWidget(label("Double click to Modify or Delete"));
    right->addWidget(list_, 1);
    auto* sortLine = new QHBoxLayout;
    sortLine->addWidget(label("Sort By"));
    sortLine->addWidget(sort_);
    sortLine->addStretch();
    right->addLayout(sortLine);
    return right;
}

void MasterWindowBase::chainTabOrder(std::initializer_list<QWidget*> order) {
    // Links neighbours from front to back: a, b, c gives a-b, then b-c. The direction matters
    // because setTabOrder() moves the second widget behind the first, and a later pair must build
    // on the earlier one. A single widget gives no pair.
    for (auto it = order.begin(); it + 1 < order.end(); ++it) QWidget::setTabOrder(*it, *(it + 1));
}

// ---- wiring

void MasterWindowBase::wireShared() {
    // Only widgets with the filter installed reach eventFilter(). A window that wants focus events
    // of its own boxes in ownEvent() has to install it on them too.
    for (QWidget* w : std::initializer_list<QWidget*>{code_, name_, pan_, placeholders_, tdsAt_})
        w->installEventFilter(this);

    ui::onFocusCheck(name_, [this]() -> QWidget* {
        pull();
        Step s;
        // If the step throws, `s` keeps its default and names no box.
        guarded([&] { s = master().enterName(); });
        return widgetFor(s.focus);
    });

    // activated comes only from the user's pick, even of the entry already shown, and not from the
    // setCurrentIndex() calls in push(). Qt counts from 0 and the logic from 1, hence i + 1 here
    // and for TDS At.
    connect(placeholders_, &QComboBox::activated, this, [this](int i) {
        Step s = master().pickPlaceholder(i + 1);
        push();
        go(s);
    });
    connect(tdsAt_, &QComboBox::activated, this, [this](int i) {
        pull();
        Step s = master().applyTdsAt(i + 1, true);
        push();
        go(s);
    });
    connect(sort_, &QComboBox::activated, this, [this](int i) {
        Step s;
        guarded([&] { s = master().setSort(i == 1); });
        push();
        go(s);
    });
    // a click shows the master, a double click opens it for Modify or Delete
    for (const bool forModify : {false, true}) {
        // A double click delivers a plain click first, so showMaster() runs for viewing and then
        // for modifying. The push() in between must not rebuild the list, or the item under the
        // mouse would be gone; fillList() returns early for that case.
        connect(list_, forModify ? &QTreeWidget::itemDoubleClicked : &QTreeWidget::itemClicked, this,
                [this, forModify](QTreeWidgetItem* item) {
                    // fillList() adds one top-level item per entry of masters() in the same order,
                    // so the item's index is also the row in masters().
                    const int row = list_->indexOfTopLevelItem(item);
                    Step s;
                    guarded([&] { s = master().showMaster(size_t(row), forModify); });
                    push();
                    go(s);
                });
    }

    wireChecked(save_, &DeducteeMaster::checkSave, &DeducteeMaster::save);
    wireChecked(modify_, &DeducteeMaster::checkModify, &DeducteeMaster::modify);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        Step s = master().cancel();
        push();
        go(s);
    });
}

// The member pointers name virtual functions of the base; calling through them still reaches the
// override of the actual master.
void MasterWindowBase::wireChecked(QPushButton* button, StepOf check, StepOf press) {
    ui::onFocusCheck(button, [this, check]() -> QWidget* {
        pull();
        Step s;
        guarded([&] { s = (master().*check)(); });
        push();
        return widgetFor(s.focus);
    });
    ui::connectChecked(button, [this, press] {
        pull();
        Step s;
        // After a failure neither push() nor go() runs, so the boxes keep what was typed and the
        // focus is not moved.
        if (!guarded([&] { s = (master().*press)(); })) return;
        push();
        go(s);
    });
}

bool MasterWindowBase::eventFilter(QObject* watched, QEvent* event) {
    // push() can disable or hide the box that has the focus, which sends a FocusOut. Without this
    // test a leave step would run on half-filled boxes. Once closing_ is set, the focus lost by
    // the closing window starts nothing either.
    if (pushing_ || closing_) return QWidget::eventFilter(watched, event);
    DeducteeMaster& m = master();
    if (watched == code_ && leaving(event)) {
        pull();
        m.leaveCode();
        push();
    } else if (watched == name_ && leaving(event)) {
        pull();
        const Step s = m.leaveName();
        push();
        // a refused name takes the focus back however the box was left
        if (leavingByTab(event) || s.focus == Box::Name) go(s);
    } else if (watched == pan_ && leaving(event)) {
        pull();
        Step s;
        guarded([&] { s = m.leavePan(); });
        push();
        // a PAN that passed moves on to the status only by Tab; a fault or the
        // placeholders take the focus whatever way the box was left
        if (s.focus != Box::Status || leavingByTab(event)) go(s);
    } else if (watched == placeholders_ && leaving(event) && m.placeholdersShown) {
        // Leaving the list takes the entry it stands on, just as a pick does. The returned step is
        // dropped, because the user has already chosen where the focus goes.
        m.pickPlaceholder(placeholders_->currentIndex() + 1);
        push();
    } else if (watched == tdsAt_ && leaving(event)) {
        pull();
        const Step s = m.applyTdsAt(tdsAt_->currentIndex() + 1, false);
        push();
        if (leavingByTab(event)) go(s);
    } else {
        return ownEvent(watched, event);
    }
    // The event is passed on after the step, so the box still does its own focus-out work.
    return QWidget::eventFilter(watched, event);
}

bool MasterWindowBase::ownEvent(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

// ---- the boxes and the logic

void MasterWindowBase::pull() {
    DeducteeMaster& m = master();
    MasterBoxes& b = m.entry();
    b.code = textOf(code_);
    b.name = textOf(name_);
    b.pan = textOf(pan_);
    b.certNo = textOf(cert_);
    b.trate = numberOf(trate_);
    b.surcharge = numberOf(surcharge_);
    b.cess = numberOf(cess_);
    b.total = numberOf(total_);
    b.lrate = numberOf(lrate_);
    // Position 0 stands for no selection: a status of 0 is shown as index -1 by push() and read
    // back here as -1 + 1 = 0. The placeholder position and the sort order are not read; they
    // reach the logic through their own steps.
    m.status = status_->currentIndex() + 1;
    m.basis = tdsAt_->currentIndex() + 1;
    pullOwn();
}

void MasterWindowBase::push() {
    pushing_ = true;
    DeducteeMaster& m = master();
    const MasterBoxes& b = m.entry();
    setWindowTitle(QString::fromStdString(m.caption()));
    setText(code_, b.code);
    setText(name_, b.name);
    setText(pan_, b.pan);
    setText(cert_, b.certNo);
    pushOwnTexts();
    setNumber(trate_, b.trate, 4);
    setNumber(surcharge_, b.surcharge, 4);
    setNumber(cess_, b.cess, 4);
    setNumber(total_, b.total, 4);
    // Uses the same number of decimals the box was made with, so that the text fits its limit.
    setNumber(lrate_, b.lrate, look_.lowRateDecimals);

    std::vector<QComboBox*> lists = ownLists();
    lists.insert(lists.end(), {status_, tdsAt_, placeholders_, sort_});
    // Refilling a list or setting its index emits currentIndexChanged. Blocking keeps handlers
    // from taking these changes for the user's; a window's own lists are covered only if
    // ownLists() returns them.
    for (QComboBox* c : lists) c->blockSignals(true);
    pushOwnLists();
    status_->setCurrentIndex(m.status - 1);
    tdsAt_->setCurrentIndex(m.basis - 1);
    placeholders_->setCurrentIndex(m.placeholderPos - 1);
    placeholders_->setVisible(m.placeholdersShown);
    sort_->setCurrentIndex(m.sortByCode ? 1 : 0);
    for (QComboBox* c : lists) c->blockSignals(false);

    const Mode mode = m.mode();
    // Runs before the shared rules, so the lines below have the last word on the code box, the
    // three buttons and the list.
    pushOwnEnabling();
    // A code can be typed only for a new master. In View mode the code box, Save, Modify and
    // Delete are all off.
    code_->setEnabled(mode == Mode::Add);
    save_->setEnabled(mode == Mode::Add);
    modify_->setEnabled(mode == Mode::Modify);
    delete_->setEnabled(mode == Mode::Modify);
    fillList();
    // While a row is being modified, the list is locked so that a click cannot replace it with
    // another.
    list_->setEnabled(m.listEnabled && mode != Mode::Modify);
    pushing_ = false;
}

void MasterWindowBase::fillList() {
    const DeducteeMaster& m = master();
    const std::vector<MasterRow>& rows = m.masters();
    std::vector<uint32_t> recnos;
    for (const MasterRow& r : rows) recnos.push_back(r.recno);
    const QStringList header = m.sortByCode ? QStringList{"Code", "Name"} : QStringList{"Name", "Code"};
    // The record numbers alone do not reveal a change of sort: a single master gives the same
    // sequence in both orders, while the columns still have to swap.
    const bool sameHeader = list_->headerItem() && list_->headerItem()->text(0) == header[0];
    if (recnos == listed_ && sameHeader) return;
    listed_ = recnos;
    list_->clear();
    list_->setHeaderLabels(header);
    for (const MasterRow& r : rows) {
        const QString name = ui::fromCp1252(r.name), code = ui::fromCp1252(r.code);
        list_->addTopLevelItem(new QTreeWidgetItem(m.sortByCode ? QStringList{code, name} : QStringList{name, code}));
    }
    // Making a row current does not emit itemClicked, so no master is shown by this.
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

QWidget* MasterWindowBase::widgetFor(Box box) const {
    switch (box) {
    case Box::Code: return code_;
    case Box::Name: return name_;
    case Box::Pan: return pan_;
    case Box::Placeholders: return placeholders_;
    case Box::Status: return status_;
    case Box::TdsAt: return tdsAt_;
    case Box::Rate: return trate_;
    case Box::Surcharge: return surcharge_;
    case Box::Cess: return cess_;
    case Box::TotalRate: return total_;
    case Box::LowRate: return lrate_;
    case Box::CertNo: return cert_;
    case Box::Save: return save_;
    case Box::Modify: return modify_;
    case Box::Delete: return delete_;
    case Box::List: return list_;
    // Boxes that only one window has end up here, and Box::None too. A null result makes goLater()
    // leave the focus where it is.
    default: return ownWidgetFor(box);
    }
}

// Often called while a FocusOut is still being handled, when Qt has yet to finish its own focus
// change and could override an immediate setFocus(). The target is tested when the timer fires,
// since it may have been disabled, hidden or deleted by then. The reason given is not Tab, so the
// box losing the focus runs its leave step but does not count as left by Tab.
void MasterWindowBase::goLater(QWidget* target) {
    if (!target) return;
    QPointer<QWidget> t(target);
    QTimer::singleShot(0, this, [t] {
        if (t && t->isEnabled() && t->isVisible()) t->setFocus(Qt::OtherFocusReason);
    });
}

void MasterWindowBase::go(const Step& step) {
    if (step.close) {
        // Set before the close is queued, so focus events arriving in between start no step.
        // Queuing lets the running handler return before the window closes; a focus named in the
        // same step is ignored.
        closing_ = true;
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    goLater(widgetFor(step.focus));
}

}  // namespace tav::masters
