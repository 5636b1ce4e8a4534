/*
 * Shows the entry boxes of an employee and runs the New window around them. EmployeeBoxes turns
 * the widgets into an EmployeeEntry and back; EmployeeForm adds the checks and the saving. Focus
 * checks guard the boxes while typing, and the full check runs when the focus reaches Save, so
 * onSave only has to store the entry. The table work sits behind the functions of the employee
 * master, called through guarded where they may throw. The openers at the end keep one window of
 * each kind and bring it forward when it is asked for again.
 */
#include "masters/employee_form.h"

#include <QComboBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <exception>

#include "masters/employeemodify_form.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/boxes.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "platform/strings/strings.h"
#include "platform/ui/text.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/wpstc_format.h"

namespace tav::masters {

namespace {

// For codes and numbers: blanks at both ends go, and the text is converted to the code page the
// tables use.
std::string textOf(const QLineEdit* box) { return ui::toCp1252(box->text().trimmed()); }
// Text kept as typed, leading blanks included (names and addresses).
std::string typedText(const QLineEdit* box) {
    QString t = box->text();
    while (t.endsWith(' ')) t.chop(1);
    return ui::toCp1252(t);
}

// Setting the focus inside a FocusOut handler would be undone by the focus change still in
// progress, so it waits for the next turn of the event loop. The guarded pointer covers a box
// destroyed in the meantime.
void focusLater(QWidget* box) {
    QPointer<QWidget> target(box);
    QTimer::singleShot(0, box, [target] {
        if (target) target->setFocus(Qt::OtherFocusReason);
    });
}

// Capitals as the table keeps them: the Windows-1252 letters, sharp s as it is.
QString upperAsStored(const QString& text) { return ui::fromCp1252(strings::upper1252(ui::toCp1252(text))); }

// Caps lock is on while the master is open: letters come out in upper case.
void typedInUpperCase(QLineEdit* box) {
    // textEdited comes only from the user's typing, not from setText, so the handler does not call
    // itself and text shown by the program is left alone.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        const QString up = upperAsStored(text);
        if (up == text) return;
        // setText moves the cursor to the end, so its place is kept; otherwise typing in the
        // middle of a word would jump.
        const int at = box->cursorPosition();
        box->setText(up);
        box->setCursorPosition(at);
    });
}

QLineEdit* textBox(QWidget* parent, int maxLength, bool upperCase = true) {
    auto* box = new QLineEdit(parent);
    box->setMaxLength(maxLength);
    if (upperCase) typedInUpperCase(box);
    return box;
}

QLineEdit* digitBox(QWidget* parent, int digits) {
    auto* box = new QLineEdit(parent);
    box->setMaxLength(digits);
    // The pattern also allows no digits at all, so the box can be emptied. For 6 digits it reads
    // [0-9]{0,6}.
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), box));
    box->setAlignment(Qt::AlignRight);
    return box;
}

QComboBox* listOf(QWidget* parent, const QStringList& entries) {
    auto* list = new QComboBox(parent);
    list->addItems(entries);
    return list;
}

// A list position 1.. as stored; 0 for a blank list.
int positionOf(const QComboBox* list) { return list->currentIndex() + 1; }
// A position outside the list selects nothing, and positionOf then reads 0. A stored "no answer"
// therefore survives being shown and read back.
void choose(QComboBox* list, int position) {
    list->setCurrentIndex(position >= 1 && position <= list->count() ? position - 1 : -1);
}

QString numberText(Decimal n) { return QString::fromStdString(n.toString(0)); }

// True when the focus goes to another window or a popup, which does not count as leaving the box.
// The cast needs a focus event, so callers test the event type first.
bool windowChange(QEvent* event) {
    const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
    return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
}

using ui::guarded;

}  // namespace

// ---------------------------------------------------------------- the boxes

EmployeeBoxes::EmployeeBoxes(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    code_ = textBox(this, limits::Code);
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,5}")), code_));
    code_->setToolTip(emptext::CodeTooltip);
    // Read-only and not disabled, so the code can still be selected and copied.
    code_->setReadOnly(mode == Mode::Modify);
    codeHint_ = new QLabel(this);
    name_ = textBox(this, limits::Name);
    pan_ = textBox(this, limits::Pan);
    pf_ = textBox(this, limits::Pf);
    wcr_ = textBox(this, limits::Wcr);
    dob_ = new DateBox(this);
    sex_ = listOf(this, {"M - Male", "F - Female"});
    father_ = textBox(this, limits::Father);
    designation_ = textBox(this, limits::Designation);
    add4_ = textBox(this, limits::Address);
    add5_ = textBox(this, limits::Address);
    add1_ = textBox(this, limits::Address);
    add2_ = textBox(this, limits::Address);
    add3_ = textBox(this, limits::Town);
    QStringList stateNames;
    // Added in the order of states(), so that list index plus one is the stored position. The
    // length is passed because a string_view need not end in a null.
    for (std::string_view s : states()) stateNames << QString::fromLatin1(s.data(), qsizetype(s.size()));
    state_ = listOf(this, stateNames);
    pin_ = digitBox(this, limits::Pin);
    std_ = digitBox(this, limits::Std);
    telephone_ = digitBox(this, limits::Telephone);
    email_ = textBox(this, limits::Email, false);   // caps lock is off in the e-mail box
    doj_ = new DateBox(this);
    dol_ = new DateBox(this);
    hra_ = listOf(this, {"Yes", "No"});
    da_ = listOf(this, {"Yes", "No"});
    // The reverse of the two lists above: here the first position, stored as 1, means NO.
    disabled_ = listOf(this, {"NO", "YES"});

    code_->setObjectName("vcode");
    name_->setObjectName("vname");
    pan_->setObjectName("vpan");
    pf_->setObjectName("vgir");
    wcr_->setObjectName("vwcr");
    dob_->setObjectName("vdob");
    sex_->setObjectName("vsex");
    father_->setObjectName("vfathername");
    designation_->setObjectName("Text6");
    add4_->setObjectName("vadd4");
    add5_->setObjectName("vadd5");
    add1_->setObjectName("vadd1");
    add2_->setObjectName("vadd2");
    add3_->setObjectName("vadd3");
    state_->setObjectName("State");
    pin_->setObjectName("vpinno");
    std_->setObjectName("std");
    telephone_->setObjectName("vtele");
    email_->setObjectName("vemail");
    doj_->setObjectName("doj");
    dol_->setObjectName("dol");
    hra_->setObjectName("hra");
    da_->setObjectName("da");
    disabled_->setObjectName("a80u");

    auto* grid = new QGridLayout(this);
    int row = 0;
    // Takes a row of its own across all four columns and moves on to the next.
    auto heading = [&](const char* text) {
        auto* l = new QLabel(text, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        grid->addWidget(l, row++, 0, 1, 4);
    };
    // Fills two columns, caption and box, and leaves `row` alone, so that two pairs can share a
    // line; the caller advances it afterwards.
    auto pair = [&](const char* label, QWidget* box, int column) {
        grid->addWidget(new QLabel(label, this), row, column);
        grid->addWidget(box, row, column + 1);
    };
    heading("Personal Details");
    pair("Code", code_, 0);
    pair("Name", name_, 2);
    ++row;
    grid->addWidget(codeHint_, row++, 1, 1, 3);
    pair("PAN No", pan_, 0);
    pair("PF No", pf_, 2);
    ++row;
    pair(mode == Mode::Modify ? "Ward/Circle" : "Ward/Circle/Range", wcr_, 0);
    pair("Date of Birth", dob_, 2);
    ++row;
    pair("Sex", sex_, 0);
    pair("Father`s Name", father_, 2);
    ++row;
    pair("Designation", designation_, 0);
    ++row;
    heading("Residential Address ");
    pair("Flat/Door/Block No", add4_, 0);
    pair("Name of Premises/Building/Village", add5_, 2);
    ++row;
    pair("Road/Street/Post Office", add1_, 0);
    pair("Area/locality", add2_, 2);
    ++row;
    pair("Town/City/District", add3_, 0);
    pair("State", state_, 2);
    ++row;
    pair("Pin", pin_, 0);
    pair("STD Code", std_, 2);
    ++row;
    pair("Telephone No", telephone_, 0);
    pair("E-mail", email_, 2);
    ++row;
    pair("Date of Joining", doj_, 0);
    pair("Date of Leaving", dol_, 2);
    ++row;
    pair("Calculate HRA on Monthly Basis", hra_, 0);
    pair("DA forming part of salary for retirement benefit", da_, 2);
    ++row;
    pair("Is Differently Abled Person", disabled_, 0);

    // boxes as wide as their fields up to 30 characters (20 beside the modify
    // window's list), so that the window with its long captions fits the screen;
    // the name box as wide as the whole stored name (40 characters there)
    const int widest = mode == Mode::Modify ? 20 : 30;
    // 32767 is the limit of a QLineEdit that was given none; such boxes keep their own width. The
    // father's name of 54 characters is shown 30 wide in New and 20 wide in Modify.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->maxLength() < 32767) ui::fitToField(e, std::min(e->maxLength(), widest));
    // Has to follow the loop, which has just narrowed the name box like the others.
    if (mode == Mode::Modify) ui::fitToField(name_, 40);
    else ui::fitToField(name_);
    // Chains the boxes in the order of entryWidgets, starting from the code box, which is not in
    // that list.
    QWidget* previous = code_;
    for (QWidget* w : entryWidgets()) {
        setTabOrder(previous, w);
        previous = w;
    }
    for (QObject* o : {static_cast<QObject*>(code_), static_cast<QObject*>(pan_), static_cast<QObject*>(name_)})
        o->installEventFilter(this);
}

// The order here is the tab order, and EmployeeForm attaches its focus checks to these widgets. A
// new box missing from the list would have neither.
QList<QWidget*> EmployeeBoxes::entryWidgets() const {
    return {name_, pan_, pf_, wcr_, dob_, sex_, father_, designation_, add4_, add5_, add1_, add2_, add3_,
            state_, pin_, std_, telephone_, email_, doj_, dol_, hra_, da_, disabled_};
}

// Only F3 is swallowed; every other event goes on to the base class after its handling here, so
// the boxes still react to it themselves.
bool EmployeeBoxes::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == code_) {
        if (type == QEvent::FocusIn && mode_ == Mode::New) codeHint_->setText(emptext::CodeHint);
        if (type == QEvent::FocusOut && !windowChange(event)) {
            // Repeated on leaving because the conversion during typing does not cover text set by
            // the program.
            code_->setText(code_->text().toUpper());
            codeHint_->clear();
        }
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3 && mode_ == Mode::New) {
            emit listAsked();
            return true;
        }
    } else if (watched == name_ && type == QEvent::FocusOut && !windowChange(event)) {
        name_->setText(upperAsStored(name_->text()));
    } else if (watched == pan_ && type == QEvent::FocusOut && !windowChange(event)) {
        // Capitals first, because the placeholders are compared in upper case. A PAN that fails
        // pulls the focus back once this event is over.
        pan_->setText(pan_->text().toUpper());
        if (!panAcceptedOnLeaving(textOf(pan_))) focusLater(pan_);
    }
    return QWidget::eventFilter(watched, event);
}

// Reads the boxes without judging them. Call badDate first where dates matter: text that is no
// date comes out here as an empty date and could no longer be told from a missing one.
EmployeeEntry EmployeeBoxes::entry() const {
    EmployeeEntry e;
    e.code = textOf(code_);
    e.name = typedText(name_);
    e.pan = textOf(pan_);
    e.pf = textOf(pf_);
    e.wcr = textOf(wcr_);
    e.dob = dob_->date().value_or(dbf::Date());
    // A list with nothing selected also gives 'M'.
    e.sex = sex_->currentIndex() == 1 ? 'F' : 'M';
    e.fathername = typedText(father_);
    e.designation = typedText(designation_);
    e.add4 = typedText(add4_);
    e.add5 = typedText(add5_);
    e.add1 = typedText(add1_);
    e.add2 = typedText(add2_);
    e.add3 = typedText(add3_);
    e.state = positionOf(state_);
    // A blank State list reads as 0, which is no position, so DELHI takes its place.
    if (e.state < 1) e.state = kDelhi;
    e.pin = shell::sval1(textOf(pin_));
    e.stdCode = shell::sval1(textOf(std_));
    // Stays text, since 17 digits may be more than an amount holds.
    e.telephone = telephoneDigits(textOf(telephone_));
    e.email = textOf(email_);
    e.doj = doj_->date().value_or(dbf::Date());
    e.dol = dol_->date().value_or(dbf::Date());
    // For these three lists 0 is a valid result: nothing was chosen.
    e.hra = positionOf(hra_);
    e.da = positionOf(da_);
    e.disabled = positionOf(disabled_);
    return e;
}

// The counterpart of entry(); a field added to one has to be added to the other, or showing and
// reading back would lose it.
void EmployeeBoxes::showEntry(const EmployeeEntry& e) {
    code_->setText(ui::fromCp1252(e.code));
    name_->setText(ui::fromCp1252(e.name));
    pan_->setText(ui::fromCp1252(e.pan));
    pf_->setText(ui::fromCp1252(e.pf));
    wcr_->setText(ui::fromCp1252(e.wcr));
    dob_->setDate(e.dob);
    if (e.sex == 'M') sex_->setCurrentIndex(0);
    if (e.sex == 'F') sex_->setCurrentIndex(1);
    father_->setText(ui::fromCp1252(e.fathername));
    designation_->setText(ui::fromCp1252(e.designation));
    add4_->setText(ui::fromCp1252(e.add4));
    add5_->setText(ui::fromCp1252(e.add5));
    add1_->setText(ui::fromCp1252(e.add1));
    add2_->setText(ui::fromCp1252(e.add2));
    add3_->setText(ui::fromCp1252(e.add3));
    // A position above 35, say 40, leaves the list blank, and entry() then reads it as DELHI.
    choose(state_, e.state < 1 ? kDelhi : e.state);
    pin_->setText(numberText(e.pin));
    std_->setText(numberText(e.stdCode));
    telephone_->setText(QString::fromStdString(e.telephone));
    email_->setText(ui::fromCp1252(e.email));
    doj_->setDate(e.doj);
    dol_->setDate(e.dol);
    choose(hra_, e.hra);
    choose(da_, e.da);
    choose(disabled_, e.disabled);
}

// The lists are left alone, so the choices made for one employee stay for the next. The number
// boxes go back to 0 and not to blank.
void EmployeeBoxes::clearBoxes() {
    for (QLineEdit* box : {code_, name_, pan_, pf_, wcr_, father_, designation_, add4_, add5_, add1_, add2_, add3_,
                           email_})
        box->clear();
    for (QLineEdit* box : {pin_, std_, telephone_}) box->setText(QStringLiteral("0"));
    for (DateBox* box : {dob_, doj_, dol_}) box->clear();
}

// Any answer but 1 preselects No for the HRA. The first entries chosen below mean Male, Yes for
// the DA and NO for the disability.
void EmployeeBoxes::presetLists(int hra) {
    choose(state_, kDelhi);
    sex_->setCurrentIndex(0);
    choose(hra_, hra == 1 ? 1 : 2);
    da_->setCurrentIndex(0);
    disabled_->setCurrentIndex(0);
}

// Covers the fields checkNewEmployee may change: the code and PAN in their stored form, and the
// date of birth filled in when missing. A check that starts changing another field needs a line
// here.
void EmployeeBoxes::takeBack(const EmployeeEntry& e) {
    code_->setText(ui::fromCp1252(e.code));
    pan_->setText(ui::fromCp1252(e.pan));
    dob_->setDate(e.dob);
}

// Reports only the first date that cannot be read, in the order birth, joining, leaving, and
// returns its box; null means that all three can be read.
QWidget* EmployeeBoxes::badDate() {
    const std::pair<DateBox*, const char*> boxes[] = {
        {dob_, "Date of Birth"}, {doj_, "Date of Joining"}, {dol_, "Date of Leaving"}};
    for (const auto& [box, label] : boxes) {
        if (box->date()) continue;
        ui::messagebox(QStringLiteral("%1 is not a valid date (DD/MM/YYYY).").arg(label), ui::style::Exclamation);
        return box;
    }
    return nullptr;
}

// Null means there is no box to go to: None stands for a passed check, and List has no widget
// among these boxes.
QWidget* EmployeeBoxes::box(EmployeeBox b) const {
    switch (b) {
    case EmployeeBox::Code: return code_;
    case EmployeeBox::Name: return name_;
    case EmployeeBox::Pan: return pan_;
    case EmployeeBox::Dob: return dob_;
    case EmployeeBox::Doj: return doj_;
    case EmployeeBox::Dol: return dol_;
    case EmployeeBox::List:
    case EmployeeBox::None: return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------- New employee

EmployeeForm::EmployeeForm(int hra, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("empmast");
    setWindowTitle("EMPLOYEE");
    auto* heading = new QLabel("New Employee", this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);
    boxes_ = new EmployeeBoxes(EmployeeBoxes::Mode::New, this);
    save_ = new QPushButton("Save", this);
    cancel_ = new QPushButton("Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(boxes_);
    layout->addLayout(buttons);
    // Carries on the chain of the boxes, whose last member is the disability list.
    setTabOrder(boxes_->disabled(), save_);
    setTabOrder(save_, cancel_);

    // Every box but the code box and the State list needs a code first.
    for (QWidget* w : boxes_->entryWidgets()) {
        if (w == boxes_->state()) continue;
        // Runs when the box receives the focus; the widget returned is where the focus should go
        // instead, and null lets it stay.
        ui::onFocusCheck(w, [this, w]() -> QWidget* {
            if (boxes_->code()->text().trimmed().isEmpty()) {
                ui::messagebox(emptext::CodeBlank, ui::style::Exclamation);
                return boxes_->code();
            }
            // Only the name box has to be told apart, so that a bad name can be corrected. The
            // code box gets no such check, so Code never occurs here.
            const EmployeeBox arriving = w == boxes_->box(EmployeeBox::Name) ? EmployeeBox::Name : EmployeeBox::None;
            return boxes_->box(checkTypedSoFar(boxes_->entry(), arriving, ui::boxes()));
        });
    }
    ui::onFocusCheck(save_, [this]() -> QWidget* {
        // Must come before entry(), which would turn an unreadable date into an empty one; a
        // mistyped joining date would then pass as not given.
        if (QWidget* bad = boxes_->badDate()) return bad;
        EmployeeEntry e = boxes_->entry();
        EmployeeBox fault = EmployeeBox::Code;
        // When the checks throw there is no verdict, and the focus goes to the code box.
        if (!guarded([&] { fault = checkNewEmployee(e, ui::boxes()); })) return boxes_->code();
        // Done whatever the verdict, so that a default date or PAN filled in by a failed check
        // becomes visible.
        boxes_->takeBack(e);
        return boxes_->box(fault);
    });
    ui::connectChecked(save_, [this] { onSave(); });
    connect(cancel_, &QPushButton::clicked, this, &EmployeeForm::onCancel);
    connect(boxes_, &EmployeeBoxes::listAsked, this, &EmployeeForm::openList);

    // The presets survive the clearing that follows, because clearBoxes does not touch the lists.
    boxes_->presetLists(hra);
    boxes_->clearBoxes();
    boxes_->code()->setFocus();
}

void EmployeeForm::onSave() {
    EmployeeBox result = EmployeeBox::Code;
    // After an exception everything typed stays in the boxes, so the user can try again.
    if (!guarded([&] { result = saveNewEmployee(boxes_->entry(), ui::boxes()); })) return;
    // Covers a code that is refused and one already in use. Only the code is blanked; the rest of
    // the entry is kept for another code.
    if (result == EmployeeBox::Code) {
        boxes_->code()->clear();
        boxes_->code()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* box = boxes_->box(result)) {
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The window stays open for the next employee, with the lists as they were.
    boxes_->clearBoxes();
    boxes_->code()->setFocus(Qt::OtherFocusReason);
}

// Discards what was typed but does not close the window or reset the lists.
void EmployeeForm::onCancel() {
    boxes_->clearBoxes();
    boxes_->code()->setFocus(Qt::OtherFocusReason);
}

void EmployeeForm::openList() {
    if (!list_) {
        auto* w = new EmployeeListWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        // A list that could not be loaded is deleted before list_ is set, so the next F3 starts
        // afresh.
        if (!w->load()) {
            delete w;
            return;
        }
        list_ = w;
        w->adjustSize();
        // Placed beside the form's top right corner, so that the list does not cover the boxes
        // when it opens.
        w->move(frameGeometry().topRight());
    }
    list_->show();
    list_->raise();
    list_->activateWindow();
}

// ---------------------------------------------------------------- openers

namespace {

bool companyOpen() {
    if (!shell::globals().xccode.empty()) return true;
    ui::messagebox(QStringLiteral("No company is open. Open a company first."), ui::style::Exclamation);
    return false;
}

// A template because both openers use it with their own window class.
template <class W>
void bringUp(W* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace

void registerEmployeeOpeners() {
    shell::registerOpener("empmast", [] {
        // The window deletes itself on closing, which sets this pointer to null; the next request
        // then builds a new one. While it is open, a request only brings it forward.
        static QPointer<EmployeeForm> window;
        if (!window) {
            if (!companyOpen()) return;
            int hra = 2;
            // Prepares the tables before the window exists, so a failure leaves nothing on the
            // screen. It runs once for each new window, not each time an open one is raised.
            if (!guarded([&] { hra = openNewEmployee(); })) return;
            window = new EmployeeForm(hra);
            window->setAttribute(Qt::WA_DeleteOnClose);
            ui::centreInWorkArea(window);
        }
        bringUp(window.data());
    });
    shell::registerOpener("empmastmd", [] {
        static QPointer<EmployeeModifyForm> window;
        if (!window) {
            if (!companyOpen()) return;
            auto* w = new EmployeeModifyForm;
            w->setAttribute(Qt::WA_DeleteOnClose);
            // Loaded through a plain pointer first: `window` is set only after success, so a
            // failed load leaves it null and the next request tries again.
            if (!w->load()) {
                delete w;
                return;
            }
            window = w;
            ui::centreInWorkArea(window);
        }
        bringUp(window.data());
    });
}

}  // namespace tav::masters
