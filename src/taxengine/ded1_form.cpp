/*
 * Builds and runs the chapter VI-A window around a Ded1, which holds the figures while the widgets
 * show them. Choosing an entry changes the description and may run a dialog's opener or enable an
 * inline box; leaving that box stores its amount, and focus on the list recomputes and redraws. A
 * box's object name is its field name, and box(), refresh() and leaveInline() rely on that.
 */
#include "taxengine/ded1_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "platform/ui/windows.h"
#include "shell/openers.h"
#include "taxengine/formkit.h"
#include "taxengine/nrebate_form.h"
#include "taxengine/nsc_form.h"
#include "taxengine/sections_form.h"

namespace tav::taxengine {

namespace {
constexpr const char* kInlineFields[] = {"a80dda", "a80hhe", "a80g", "a80gga", "a80m"};
}

// Whether the opener is disabled is noted now, because closeEvent enables only a window found
// disabled here, apart from the msalary window, which goes by msalshow.
Ded1Form::Ded1Form(Ded1 logic, QWidget* opener, QWidget* parent)
    : QWidget(parent, Qt::Window), logic_(std::move(logic)), opener_(opener),
      openerDisabled_(opener && !opener->isEnabled()) {
    setWindowTitle(kDed1Caption);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Deduction u/s", this), 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName("cmbded_80");
    const shell::Globals& g = shell::globals();
    for (const Ded1Section& s : ded1Sections(logic_.ay(), g.xdob)) {
        auto* item = new QListWidgetItem(QString::fromLatin1(s.text.c_str()), list_);
        // The row carries the section number, since choose() takes the number and a row's position
        // need not match it.
        item->setData(Qt::UserRole, s.no);
    }
    // The list spans the 19 amount rows and the total row, 1 to 20; the description goes below
    // them in row 21.
    grid->addWidget(list_, 1, 0, kDed1Boxes + 1, 1);
    grid->addWidget(new QLabel("Section", this), 0, 1);
    grid->addWidget(new QLabel("Amount", this), 0, 2);
    int row = 1;
    for (const Ded1Box& b : ded1Boxes()) {
        auto* label = new QLabel(QString::fromLatin1(b.label), this);
        if (std::string_view(b.field) == "hhea4") ttLabel_ = label;
        grid->addWidget(label, row, 1);
        QLineEdit* e = formkit::amountBox(this, b.field);
        e->setEnabled(false);
        e->installEventFilter(this);
        grid->addWidget(e, row++, 2);
    }
    grid->addWidget(new QLabel(kDed1TotalLabel, this), row, 1);
    QLineEdit* total = formkit::amountBox(this, "total", 12);
    total->setEnabled(false);
    grid->addWidget(total, row++, 2);
    description_ = new QLabel(this);
    description_->setWordWrap(true);
    grid->addWidget(description_, row, 0, 1, 3);

    list_->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { choose(i->data(Qt::UserRole).toInt()); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
        if (isEnabled()) choose(i->data(Qt::UserRole).toInt());
    });
    // setCurrentRow emits neither itemClicked nor itemActivated, so the first entry's description
    // is set by hand.
    list_->setCurrentRow(0);
    description_->setText(kDed1FirstDescription);
    show80TT();
    refresh();
}

QLineEdit* Ded1Form::box(const char* field) const { return findChild<QLineEdit*>(field); }

void Ded1Form::show80TT() {
    if (ttLabel_) ttLabel_->setText(savingsSection(logic_.ay(), shell::globals().xdob));
}

void Ded1Form::refresh() {
    for (size_t i = 0; i < ded1Boxes().size(); ++i)
        box(ded1Boxes()[i].field)->setText(formkit::rupees(logic_.boxes()[i]));
    box("total")->setText(formkit::rupees(logic_.total()));
}

void Ded1Form::recompute() {
    // If the recompute fails, the boxes keep their enabled state and their old texts.
    if (!ui::guarded([&] { logic_.recompute(); })) return;
    for (const char* f : kInlineFields)
        if (!inlineStaysEnabled(f, logic_.ay()))
            box(f)->setEnabled(false);
    refresh();
}

void Ded1Form::choose(int no) {
    if (!isEnabled()) return;
    const Ded1Choice c = ded1Choose(no, logic_.ay());
    description_->setText(QString::fromLatin1(c.description.c_str()));
    if (no == 15) show80TT();
    if (!c.dialog.empty()) shell::runOpener(c.dialog);
    if (!c.inlineBox.empty()) {
        QLineEdit* b = box(c.inlineBox.c_str());
        if (c.inlineBox != "a80g") b->setText(formkit::rupees(logic_.box(c.inlineBox)));
        // Enabled before setFocus, because Qt gives no focus to a disabled widget.
        b->setEnabled(true);
        b->setFocus();
    }
}

void Ded1Form::leaveInline(QLineEdit* b) {
    const auto v = formkit::amountIn(b);
    if (!v) return;
    ui::guarded([&] { logic_.storeInline(b->objectName().toStdString(), *v); });
}

// Qt sends FocusOut to the widget being left before FocusIn to the next, so going from an inline
// box to the list hands over the amount first and recomputes afterwards. Events are passed on to
// the base class, so the widgets still handle their own focus.
bool Ded1Form::eventFilter(QObject* watched, QEvent* e) {
    if (watched == list_ && e->type() == QEvent::FocusIn) recompute();
    if (e->type() == QEvent::FocusOut)
        if (auto* b = qobject_cast<QLineEdit*>(watched); b && b->isEnabled()) leaveInline(b);
    return QWidget::eventFilter(watched, e);
}

bool Ded1Form::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ui::guarded([&] { logic_.activate(); });
    return QWidget::event(e);
}

// The result of guarded is not looked at: the window closes and the opener is dealt with even when
// the last engine run fails.
void Ded1Form::closeEvent(QCloseEvent* e) {
    ui::guarded([&] { logic_.close(); });
    shell::Globals& g = shell::globals();
    if (opener_ && opener_ == g.msalary) {
        if (!g.msalshow) {
            g.msalary->setEnabled(true);
            g.msalshow = true;
        }
    } else if (opener_ && openerDisabled_) {
        opener_->setEnabled(true);
    }
    if (g.ded1 == this) g.ded1 = nullptr;
    e->accept();
}

Ded1Form* openDed1(QWidget* opener) {
    shell::Globals& g = shell::globals();
    if (auto* open = dynamic_cast<Ded1Form*>(g.ded1.data())) {
        ui::bringToFront(open);
        return open;
    }
    Ded1Form* w = nullptr;
    // w stays null both when open() refuses the year and when something fails, so one branch hands
    // the opener back. open() must come before the constructor, which reads the year and the boxes
    // from the logic.
    if (!ui::guarded([&] {
            Ded1 logic(formkit::currentRun());
            if (auto refused = logic.open()) {
                ui::messagebox(QString::fromStdString(*refused), ui::style::Exclamation);
                return;
            }
            w = new Ded1Form(std::move(logic), opener);
        }) ||
        !w) {
        // nothing opened: the opener must not stay disabled
        if (opener && !opener->isEnabled()) opener->setEnabled(true);
        return nullptr;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    g.ded1 = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

void registerDeductionOpeners() {
    shell::registerOpener("ded1", [] { openDed1(QApplication::activeWindow()); });
    shell::registerOpener("nrebate", [] { openRebateForm(); });
    shell::registerOpener("nsc", [] { openNscForm(); });
    for (const SectionDialog& d : sectionDialogs()) {
        // Copied into a string that the lambda keeps, as it runs after this loop has ended.
        const std::string name = d.name;
        shell::registerOpener(name, [name] { openSectionDialog(name); });
    }
}

}  // namespace tav::taxengine
