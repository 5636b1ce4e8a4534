/*
 * Builds the entry window of a paper form, fills it with the default quarter and the stored
 * person, and prints the form from its button. The opener makes a window and keeps it in the
 * form's global. The constructor copies company code and year from the shell's globals, so a later
 * change there does not reach an open window. A click goes to run(), which stores the person,
 * hands over to paperRun and closes the window; Escape closes it without storing.
 */
#include "registers/paper_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "company/tablekit.h"
#include "platform/clock/clock.h"
#include "platform/ui/boxes.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "statements/parameters.h"

namespace tav::registers {

namespace kit = company::kit;

namespace {
// The result is a reference, so callers assign the window through it. The slots are QPointers and
// turn null by themselves when the window is destroyed.
QPointer<QWidget>& globalOf(PaperForm form) {
    shell::Globals& g = shell::globals();
    switch (form) {
    case PaperForm::F24Q: return g.print24q;
    case PaperForm::F26Q: return g.print26q;
    default: return g.print27q;
    }
}
}  // namespace

PaperWindow::PaperWindow(PaperForm form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), form_(form) {
    const shell::Globals& g = shell::globals();
    code_ = kit::trim(g.xccode);
    year_ = kit::trim(g.xyear);
    const PaperTraits& traits = paperTraits(form);
    setObjectName(traits.window);
    setWindowTitle(traits.caption);

    output_ = new QComboBox(this);
    output_->setObjectName("cmbprn");
    output_->addItems({"Screen", "Printer"});
    period_ = new QComboBox(this);
    period_->setObjectName("vperiod");
    for (const char* p : statements::kPeriods) period_->addItem(p);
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
    for (QLineEdit* e : {name_, designation_, date_}) ui::fitToField(e);
    button_ = new QPushButton("View", this);
    button_->setObjectName("cmdprint");
    status_ = new QLabel(" ", this);

    auto* formLayout = new QFormLayout;
    formLayout->addRow("Report on", output_);
    formLayout->addRow("Period Ended", period_);
    formLayout->addRow("Name of Person deducting tax", name_);
    formLayout->addRow("Designation", designation_);
    formLayout->addRow("Date of Return", date_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(formLayout);
    layout->addWidget(button_);
    layout->addWidget(status_);

    // defaultQuarter counts from 1 and the combo box from 0: quarter 3 selects index 2, and
    // quarter() adds the 1 back.
    period_->setCurrentIndex(statements::defaultQuarter(clock::today(), year_) - 1);
    ui::guarded([&] {
        if (const auto p = storedPaperPerson(code_, year_)) {
            rowFound_ = true;
            name_->setText(ui::fromCp1252(p->name));
            designation_->setText(ui::fromCp1252(p->designation));
            if (!p->date.isEmpty()) date_->setText(ui::fromCp1252(p->date.dmy()));
        }
    });

    for (QWidget* w : {static_cast<QWidget*>(output_), static_cast<QWidget*>(period_), static_cast<QWidget*>(name_),
                       static_cast<QWidget*>(designation_), static_cast<QWidget*>(date_),
                       static_cast<QWidget*>(button_)})
        w->installEventFilter(this);
    // The first entry, "Screen", is already current and agrees with the initial "View"; from here
    // on the signal keeps the caption in step.
    connect(output_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { button_->setText(i == 0 ? "View" : "Print"); });
    connect(button_, &QPushButton::clicked, this, [this] { run(); });
}

int PaperWindow::quarter() const { return period_->currentIndex() + 1; }

// The order matters: the person is stored before the print, and when the guarded store reports
// failure the method returns with the window still open and nothing printed. A date that cannot be
// read becomes an empty Date and does not stop the run.
void PaperWindow::run() {
    PaperPerson p;
    p.name = ui::toCp1252(name_->text());
    p.designation = ui::toCp1252(designation_->text());
    p.date = dbf::Date::fromDmy(ui::toCp1252(date_->text())).value_or(dbf::Date());
    if (!ui::guarded([&] { storePaperPerson(p, code_, year_); })) return;
    const bool toPrinter = output_->currentIndex() != 0;
    shell::globals().xprints = toPrinter;
    globalOf(form_) = this;
    ui::guarded([&] { paperRun(form_, quarter(), toPrinter, nullptr, ui::boxes()); });
    // Comes last because a window made by openPaperWindow is deleted through this close. It runs
    // whether or not the guarded print succeeded.
    close();
}

bool PaperWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == name_) status_->setText(" Enter Name of Person authorised to submit the return");
        else if (watched == designation_) status_->setText(" Enter Designation of Person authorised to submit the return");
        else if (watched == date_) status_->setText(" Enter date of prepration of the return");
        else status_->setText(" ");
    }
    return QWidget::eventFilter(watched, event);
}

void PaperWindow::keyPressEvent(QKeyEvent* event) {
    // The window flags ask for a title bar without a close button, so Escape is handled here.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

PaperWindow* openPaperWindow(PaperForm form) {
    auto* w = new PaperWindow(form);
    // No parent owns the window, so it has to delete itself on close; that in turn empties the
    // QPointer in the global.
    w->setAttribute(Qt::WA_DeleteOnClose);
    globalOf(form) = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

void registerPaperOpeners() {
    // `form` is captured by value, since the loop variable is gone when an opener is called later.
    for (PaperForm form : {PaperForm::F24Q, PaperForm::F26Q, PaperForm::F27Q})
        shell::registerOpener(paperTraits(form).window, [form] { openPaperWindow(form); });
}

}  // namespace tav::registers
