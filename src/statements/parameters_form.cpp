/*
 * Builds the parameter window of a quarterly statement and carries its values to the statement
 * writer. The window opens with the stored person, today's date and a default quarter, and a
 * change of quarter reloads the previous receipt. Focus on the button runs the checks; pressing it
 * stores the values, points the form's global at the window and runs the writer, which takes the
 * quarter and receipt back from there. The window must therefore outlive the writer's run and
 * closes only afterwards. The openers have to be registered before a window or writer can be run
 * by name.
 */
#include "statements/parameters_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "company/tablekit.h"
#include "platform/clock/clock.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "statements/form24q.h"
#include "statements/form24q.h"
#include "statements/form26q.h"
#include "statements/form27q.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;

// Returns a reference so that callers can assign the global as well as read it. The QPointer
// becomes null by itself once the window is destroyed.
QPointer<QWidget>& globalOf(ReturnForm form) {
    shell::Globals& g = shell::globals();
    switch (form) {
    case ReturnForm::F24Q: return g.pdatf24q;
    case ReturnForm::F26Q: return g.pdatf26q;
    default: return g.pdatf27q;
    }
}

dbf::Date parseDate(const QString& text) { return dbf::Date::fromDmy(ui::toCp1252(text)).value_or(dbf::Date()); }

}  // namespace

// The widgets belong to `owner`, but the form layout is made without a parent and the button is
// not placed in it. The caller has to add both to its own layout, as the ParameterWindow
// constructor does.
ParameterBoxes makeParameterBoxes(QWidget* owner) {
    ParameterBoxes b;
    b.output = new QComboBox(owner);
    b.output->setObjectName("cmbprn");
    b.output->addItems({"Screen", "Printer"});
    b.period = new QComboBox(owner);
    b.period->setObjectName("vperiod");
    // The items follow kPeriods, so the index plus 1 is the quarter; values() and quarter() depend
    // on that order.
    for (const char* p : kPeriods) b.period->addItem(p);
    auto line = [owner](const char* name, int length) {
        auto* e = new QLineEdit(owner);
        e->setObjectName(name);
        e->setMaxLength(length);
        return e;
    };
    b.name = line("vc_r_per", 75);
    b.designation = line("vc_r_des", 20);
    b.date = line("vc_r_date", 10);
    ui::makeDateBox(b.date);
    b.pan = line("vc_r_pan", 75);
    b.receipt = line("acknno", 15);
    // The pattern also accepts a partly typed number, so the full length of 15 is enforced later,
    // in checkParameters.
    b.receipt->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,15}"), b.receipt));
    // the responsible person's name and the other values whole
    for (QLineEdit* e : {b.name, b.designation, b.date, b.pan, b.receipt}) ui::fitToField(e);
    b.button = new QPushButton("View", owner);
    b.button->setObjectName("cmdprint");
    b.form = new QFormLayout;
    b.form->addRow("Report on", b.output);
    b.form->addRow("Period Ended", b.period);
    b.form->addRow("Name of Person deducting tax", b.name);
    b.form->addRow("Designation", b.designation);
    b.form->addRow("Date of Return", b.date);
    b.form->addRow("PAN of Person deducting tax", b.pan);
    b.form->addRow("Previous Quarter\nAcknowledgement Number", b.receipt);
    return b;
}

ParameterValues ParameterBoxes::values() const {
    ParameterValues v;
    v.quarter = period->currentIndex() + 1;
    v.personName = ui::toCp1252(name->text());
    v.designation = ui::toCp1252(designation->text());
    // Upper case is applied here too, so the checks and the table get it even if the box itself
    // has not been converted yet.
    v.pan = ui::toCp1252(pan->text().toUpper());
    v.receipt = ui::toCp1252(receipt->text());
    v.returnDate = parseDate(date->text());
    return v;
}

QString ParameterBoxes::hintFor(const QObject* box) const {
    if (box == name) return " Enter Name of Person authorised to submit the return";
    if (box == designation) return " Enter Designation of Person authorised to submit the return";
    if (box == date) return " Enter date of prepration of the return";
    // A single blank is a real text and wipes the previous hint, unlike the null string returned
    // below, which leaves it standing.
    if (box == output || box == period || box == button) return " ";
    return {};
}

ParameterWindow::ParameterWindow(ReturnForm form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), form_(form) {
    const shell::Globals& g = shell::globals();
    // Company and year are copied once, so a later change of the globals does not make an open
    // window store into another row.
    code_ = kit::trim(g.xccode);
    year_ = kit::trim(g.xyear);
    const ParameterWindowTraits& traits = traitsOf(form);
    setObjectName(traits.window);

    const ParameterBoxes boxes = makeParameterBoxes(this);
    output_ = boxes.output;
    period_ = boxes.period;
    name_ = boxes.name;
    designation_ = boxes.designation;
    date_ = boxes.date;
    pan_ = boxes.pan;
    receipt_ = boxes.receipt;
    button_ = boxes.button;
    // When disabled, the list stays on its first entry, "Screen", and run() sets xprints to false.
    output_->setEnabled(traits.printerChoice);
    status_ = new QLabel(" ", this);
    QFormLayout* formLayout = boxes.form;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(formLayout);
    layout->addWidget(new QLabel("*Compulsory", this));
    layout->addWidget(button_);
    layout->addWidget(status_);

    if (const auto person = storedPerson(code_, year_)) {
        name_->setText(ui::fromCp1252(person->name));
        designation_->setText(ui::fromCp1252(person->designation));
        pan_->setText(ui::fromCp1252(person->pan));
    }
    date_->setText(ui::fromCp1252(clock::today().dmy()));
    // The quarter has to be set before the receipt is loaded, because the receipt field depends on
    // it.
    period_->setCurrentIndex(defaultQuarter(clock::today(), year_) - 1);
    if (traits.receiptOnOpening) refillReceipt();

    for (QWidget* w : {static_cast<QWidget*>(output_), static_cast<QWidget*>(period_),
                       static_cast<QWidget*>(name_), static_cast<QWidget*>(designation_),
                       static_cast<QWidget*>(date_), static_cast<QWidget*>(button_)})
        w->installEventFilter(this);
    pan_->installEventFilter(this);
    // The activated signal comes from the user's choice only, so setCurrentIndex above does not
    // trigger a reload.
    connect(period_, qOverload<int>(&QComboBox::activated), this, [this](int) { refillReceipt(); });
    connect(output_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { button_->setText(i == 0 ? "View" : "Print"); });
    if (!traits.panUpperOnClick)
        connect(pan_, &QLineEdit::editingFinished, this, [this] { pan_->setText(pan_->text().toUpper()); });

    // check() returns the box that needs correcting, or null when all checks passed.
    ui::onFocusCheck(button_, [this] { return check(); });
    ui::connectChecked(button_, [this] { run(); });
}

int ParameterWindow::quarter() const { return period_->currentIndex() + 1; }
QString ParameterWindow::receipt() const { return receipt_->text(); }

void ParameterWindow::refillReceipt() {
    ui::guarded([&] {
        // An empty stored receipt clears the box, and a stored number replaces whatever was typed
        // there.
        if (auto stored = storedReceipt(code_, receiptField(form_, quarter(), year_)))
            receipt_->setText(ui::fromCp1252(*stored));
    });
}

// Only the boxes that ParameterBoxes::values() reads are copied; the others stay null. If that
// method starts reading another box, it must be set here too.
ParameterValues ParameterWindow::values() const {
    ParameterBoxes b;
    b.period = period_;
    b.name = name_;
    b.designation = designation_;
    b.date = date_;
    b.pan = pan_;
    b.receipt = receipt_;
    return b.values();
}

QWidget* ParameterWindow::check() {
    switch (checkParameters(values(), clock::today(), year_, ui::boxes())) {
    case ParameterBox::Date: return date_;
    case ParameterBox::Pan: return pan_;
    case ParameterBox::Receipt: return receipt_;
    default: return nullptr;
    }
}

void ParameterWindow::run() {
    // If storing fails, the window stays open and the writer is not run.
    if (!ui::guarded([&] { storeParameters(form_, values(), code_, year_); })) return;
    shell::globals().xprints = output_->currentIndex() != 0;
    // the writer reads this window through its global while it runs
    globalOf(form_) = this;
    // close() must come after the writer: openParameterWindow sets WA_DeleteOnClose, so closing
    // leads to the window's destruction.
    shell::runOpener(traitsOf(form_).writer);
    close();
}

bool ParameterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Positional initialisation: the order must match the members of ParameterBoxes, with the
        // unused form layout last.
        const ParameterBoxes b{output_, period_, name_, designation_, date_, pan_, receipt_, button_, nullptr};
        if (const QString hint = b.hintFor(watched); !hint.isNull()) status_->setText(hint);
    }
    // Leaving the period box reloads the receipt even if no quarter was picked. This is how the
    // 27Q window, which opens with an empty receipt box, gets its first value.
    if (watched == period_ && event->type() == QEvent::FocusOut) refillReceipt();
    if (watched == pan_ && event->type() == QEvent::MouseButtonPress && traitsOf(form_).panUpperOnClick)
        pan_->setText(pan_->text().toUpper());
    // The event is passed on after these side effects, so focus and mouse clicks keep their normal
    // behaviour.
    return QWidget::eventFilter(watched, event);
}

void ParameterWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window without storing anything or running the writer.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ParameterWindow* openParameterWindow(ReturnForm form) {
    auto* w = new ParameterWindow(form);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The global follows the window opened last; run() points it back to its own window before
    // calling the writer.
    globalOf(form) = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

void registerStatementOpeners() {
    shell::registerOpener("new24q", [] {
        // The cast gives null when the window is gone, and the writer then does nothing. Quarter
        // and receipt are read at the moment of the run, not at registration.
        auto* w = qobject_cast<ParameterWindow*>(shell::globals().pdatf24q.data());
        if (!w) return;
        writeForm24Q(w->quarter(), ui::toCp1252(w->receipt()), ui::boxes());
    });
    shell::registerOpener("new26q", [] {
        auto* w = qobject_cast<ParameterWindow*>(shell::globals().pdatf26q.data());
        if (!w) return;
        writeForm26Q(w->quarter(), ui::toCp1252(w->receipt()), ui::boxes());
    });
    shell::registerOpener("ndatf27q", [] {
        auto* w = qobject_cast<ParameterWindow*>(shell::globals().pdatf27q.data());
        if (!w) return;
        writeForm27Q(w->quarter(), ui::toCp1252(w->receipt()), ui::boxes());
    });
    // This loop must follow the registrations above, since it skips a form whose writer has no
    // opener yet.
    for (ReturnForm form : {ReturnForm::F24Q, ReturnForm::F26Q, ReturnForm::F27Q}) {
        const ParameterWindowTraits& t = traitsOf(form);
        if (!shell::hasOpener(t.writer)) continue;
        shell::registerOpener(t.window, [form] { openParameterWindow(form); });
    }
}

}  // namespace tav::statements
