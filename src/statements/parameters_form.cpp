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
#include "platform/ui/focuscheck.h"
#include "platform/ui/boxes.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "statements/form26q.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;

QPointer<QWidget>& globalOf(ReturnForm form) {
    shell::Globals& g = shell::globals();
    switch (form) {
    case ReturnForm::F24Q: return g.pdatf24q;
    case ReturnForm::F26Q: return g.pdatf26q;
    default: return g.pdatf27q;
    }
}

dbf::Date parseDate(const QString& text) { return dbf::Date::fromDmy(text.toStdString()).value_or(dbf::Date()); }

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ParameterWindow::ParameterWindow(ReturnForm form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), form_(form) {
    const shell::Globals& g = shell::globals();
    code_ = kit::trim(g.xccode);
    year_ = kit::trim(g.xyear);
    const ParameterWindowTraits& traits = traitsOf(form);
    setObjectName(traits.window);

    output_ = new QComboBox(this);
    output_->setObjectName("cmbprn");
    output_->addItems({"Screen", "Printer"});
    output_->setEnabled(traits.printerChoice);
    period_ = new QComboBox(this);
    period_->setObjectName("vperiod");
    for (const char* p : kPeriods) period_->addItem(p);
    auto line = [this](const char* name, int length) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(length);
        return e;
    };
    name_ = line("vc_r_per", 75);
    designation_ = line("vc_r_des", 20);
    date_ = line("vc_r_date", 10);
    ui::makeDateBox(date_);
    pan_ = line("vc_r_pan", 75);
    receipt_ = line("acknno", 15);
    receipt_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,15}"), receipt_));
    // the responsible person's name and the other values whole
    for (QLineEdit* e : findChildren<QLineEdit*>()) ui::fitToField(e);
    button_ = new QPushButton("View", this);
    button_->setObjectName("cmdprint");
    status_ = new QLabel(" ", this);

    auto* formLayout = new QFormLayout;
    formLayout->addRow("Report on", output_);
    formLayout->addRow("Period Ended", period_);
    formLayout->addRow("Name of Person deducting tax", name_);
    formLayout->addRow("Designation", designation_);
    formLayout->addRow("Date of Return", date_);
    formLayout->addRow("PAN of Person deducting tax", pan_);
    formLayout->addRow("Previous Quarter\nAcknowledgement Number", receipt_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(formLayout);
    layout->addWidget(new QLabel("*Compulsory", this));
    layout->addWidget(button_);
    layout->addWidget(status_);

    if (const auto person = storedPerson(code_, year_)) {
        name_->setText(q(person->name));
        designation_->setText(q(person->designation));
        pan_->setText(q(person->pan));
    }
    date_->setText(q(clock::today().dmy()));
    period_->setCurrentIndex(defaultQuarter(clock::today(), year_) - 1);
    if (traits.receiptOnOpening) refillReceipt();

    for (QWidget* w : {static_cast<QWidget*>(output_), static_cast<QWidget*>(period_),
                       static_cast<QWidget*>(name_), static_cast<QWidget*>(designation_),
                       static_cast<QWidget*>(date_), static_cast<QWidget*>(button_)})
        w->installEventFilter(this);
    pan_->installEventFilter(this);
    connect(period_, qOverload<int>(&QComboBox::activated), this, [this](int) { refillReceipt(); });
    connect(output_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { button_->setText(i == 0 ? "View" : "Print"); });
    if (!traits.panUpperOnClick)
        connect(pan_, &QLineEdit::editingFinished, this, [this] { pan_->setText(pan_->text().toUpper()); });

    ui::onFocusCheck(button_, [this] { return check(); });
    ui::connectChecked(button_, [this] { run(); });
}

int ParameterWindow::quarter() const { return period_->currentIndex() + 1; }
QString ParameterWindow::receipt() const { return receipt_->text(); }

void ParameterWindow::refillReceipt() {
    ui::guarded([&] {
        if (auto stored = storedReceipt(code_, receiptField(form_, quarter(), year_))) receipt_->setText(q(*stored));
    });
}

ParameterValues ParameterWindow::values() const {
    ParameterValues v;
    v.quarter = quarter();
    v.personName = name_->text().toStdString();
    v.designation = designation_->text().toStdString();
    v.pan = pan_->text().toUpper().toStdString();
    v.receipt = receipt_->text().toStdString();
    v.returnDate = parseDate(date_->text());
    return v;
}

QWidget* ParameterWindow::check() {
    switch (checkParameters(values(), clock::today(), year_)) {
    case ParameterBox::Date: return date_;
    case ParameterBox::Pan: return pan_;
    case ParameterBox::Receipt: return receipt_;
    default: return nullptr;
    }
}

void ParameterWindow::run() {
    if (!ui::guarded([&] { storeParameters(form_, values(), code_, year_); })) return;
    shell::globals().xprints = output_->currentIndex() != 0;
    // the writer reads this window through its global while it runs
    globalOf(form_) = this;
    shell::runOpener(traitsOf(form_).writer);
    close();
}

bool ParameterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == name_)
            status_->setText(" Enter Name of Person authorised to submit the return");
        else if (watched == designation_)
            status_->setText(" Enter Designation of Person authorised to submit the return");
        else if (watched == date_)
            status_->setText(" Enter date of prepration of the return");
        else if (watched == output_ || watched == period_ || watched == button_)
            status_->setText(" ");
    }
    if (watched == period_ && event->type() == QEvent::FocusOut) refillReceipt();
    if (watched == pan_ && event->type() == QEvent::MouseButtonPress && traitsOf(form_).panUpperOnClick)
        pan_->setText(pan_->text().toUpper());
    return QWidget::eventFilter(watched, event);
}

void ParameterWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ParameterWindow* openParameterWindow(ReturnForm form) {
    auto* w = new ParameterWindow(form);
    w->setAttribute(Qt::WA_DeleteOnClose);
    globalOf(form) = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

void registerStatementOpeners() {
    shell::registerOpener("new26q", [] {
        auto* w = qobject_cast<ParameterWindow*>(shell::globals().pdatf26q.data());
        if (!w) return;
        writeForm26Q(w->quarter(), w->receipt().toStdString());
    });
    for (ReturnForm form : {ReturnForm::F24Q, ReturnForm::F26Q, ReturnForm::F27Q}) {
        const ParameterWindowTraits& t = traitsOf(form);
        if (!shell::hasOpener(t.writer)) continue;
        shell::registerOpener(t.window, [form] { openParameterWindow(form); });
    }
}

}  // namespace tav::statements
