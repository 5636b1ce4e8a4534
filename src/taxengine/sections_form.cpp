/*
 * Builds one window for whichever section dialog it is given, fills the boxes from the year's row
 * and stores them back. The constructor names each input's control after its field, and control()
 * finds it again by that name, so no list of widgets is kept. ok() reads the controls, passes them
 * to storeSection() and, once nothing is refused, sets done_ and closes; closeEvent() ignores a
 * close before that.
 */
#include "taxengine/sections_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/focuscheck.h"
#include "platform/ui/windows.h"
#include "taxengine/formkit.h"

namespace tav::taxengine {

namespace {

QComboBox* yesNo(QWidget* parent, const QString& name, bool yesFirst) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(yesFirst ? QStringList{"Yes", "No"} : QStringList{"No", "Yes"});
    return c;
}
// Selects by text, not by index, so it works with either order of the list.
void setAnswer(QComboBox* c, bool yes) { c->setCurrentText(yes ? "Yes" : "No"); }

}  // namespace

// Keeps a reference to the dialog, which must therefore outlive the window; the run is held by
// value.
SectionDialogForm::SectionDialogForm(const SectionDialog& dialog, Run run, QWidget* parent)
    : QWidget(parent, formkit::kNoCloseBox), dialog_(dialog), run_(std::move(run)) {
    setWindowTitle(QString::fromLatin1(dialog.caption));
    auto* grid = new QGridLayout(this);
    const SectionEntry e = loadSection(run_, dialog_);
    int row = 0;
    for (const SectionInput& in : dialog_.inputs) {
        grid->addWidget(new QLabel(QString::fromLatin1(in.label), this), row, 0);
        QWidget* w = nullptr;
        if (in.kind == InputKind::YesNo) {
            auto* c = yesNo(this, in.field, in.yesFirst);
            setAnswer(c, e.answer(in.field));
            w = c;
        } else if (in.kind == InputKind::Mode) {
            auto* c = new QComboBox(this);
            c->setObjectName(in.field);
            c->addItems({"Other", "Cash"});
            c->setCurrentIndex(e.answer(in.field) ? 1 : 0);
            w = c;
        } else {
            auto* b = formkit::amountBox(this, in.field, in.kind == InputKind::Months ? 2 : 10);
            b->setText(formkit::rupees(e.amount(in.field)));
            w = b;
        }
        grid->addWidget(w, row++, 1);
    }
    // This question is not among the dialog's inputs, so it gets its own row here and read()
    // fetches it apart.
    if (std::string_view(dialog_.name) == "80d") {
        grid->addWidget(new QLabel("Is Any member is senior citizen", this), row, 0);
        grid->addWidget(yesNo(this, "senior", false), row++, 1);
    }
    ok_ = new QPushButton("OK", this);
    grid->addWidget(ok_, row, 1);
    // With 12 months the check returns null; with 13 it shows the refusal and returns the months
    // box.
    if (std::string_view(dialog_.name) == "80gg") {
        ui::onFocusCheck(ok_, [this]() -> QWidget* {
            auto* months = qobject_cast<QLineEdit*>(control("rentm"));
            const auto m = formkit::amountIn(months);
            if (m && *m <= Decimal(12)) return nullptr;
            ui::messagebox(kMonthsRefused, ui::style::Stop);
            return months;
        });
    }
    ui::connectChecked(ok_, [this] { ok(); });
    // Comes last, so a loadSection() that throws leaves the chapter VI-A form enabled.
    if (shell::globals().ded1) shell::globals().ded1->setEnabled(false);
}

QWidget* SectionDialogForm::control(const QString& field) const { return findChild<QWidget*>(field); }

// `bad` may be null; otherwise *bad must start null and receives the first box whose text is
// refused. That field is then missing from the entry.
SectionEntry SectionDialogForm::read(QWidget** bad) const {
    SectionEntry e;
    for (const SectionInput& in : dialog_.inputs) {
        QWidget* w = control(in.field);
        if (in.kind == InputKind::YesNo) {
            e.answers[in.field] = static_cast<QComboBox*>(w)->currentText() == "Yes";
        } else if (in.kind == InputKind::Mode) {
            e.answers[in.field] = static_cast<QComboBox*>(w)->currentText() == "Cash";
        } else if (auto v = formkit::amountIn(static_cast<QLineEdit*>(w))) {
            e.amounts[in.field] = *v;
        } else if (bad && !*bad) {
            *bad = w;
        }
    }
    // In the other dialogs there is no such control, the cast gives null and seniorMember stays
    // false.
    if (auto* s = qobject_cast<QComboBox*>(control("senior"))) e.seniorMember = s->currentText() == "Yes";
    return e;
}

void SectionDialogForm::ok() {
    QWidget* bad = nullptr;
    SectionEntry e = read(&bad);
    if (bad) {
        ui::messagebox(kAmountRefused, ui::style::Exclamation);
        bad->setFocus();
        return;
    }
    SectionOutcome out;
    if (!ui::guarded([&] { out = storeSection(run_, dialog_, e); })) return;
    // The first call only reports that the answer is needed; the same entry goes in again with
    // `severe` set.
    if (out.askSevere) {
        e.severe = ui::messagebox(kSevereQuestion, ui::style::YesNo + ui::style::Question) == ui::answer::Yes;
        if (!ui::guarded([&] { out = storeSection(run_, dialog_, e); })) return;
    }
    if (!out.fault.empty()) {
        ui::messagebox(QString::fromStdString(out.fault),
                       out.fault == kMonthsRefused ? ui::style::Stop : ui::style::Exclamation);
        if (QWidget* w = control(QString::fromStdString(out.focus))) w->setFocus();
        return;
    }
    // Must be set before close(), or closeEvent() would ignore the request.
    done_ = true;
    close();
}

void SectionDialogForm::closeEvent(QCloseEvent* e) {
    // "OK" is the only way out
    if (!done_) {
        e->ignore();
        return;
    }
    if (shell::globals().ded1) {
        shell::globals().ded1->setEnabled(true);
        shell::globals().ded1->activateWindow();
    }
    e->accept();
}

// Returns null for an unknown name or when building the window fails. The window has no parent and
// deletes itself after an accepted close, so a caller must not keep the pointer beyond that.
SectionDialogForm* openSectionDialog(const std::string& name) {
    const SectionDialog* d = sectionDialog(name);
    if (!d) return nullptr;
    SectionDialogForm* w = nullptr;
    if (!ui::guarded([&] { w = new SectionDialogForm(*d, formkit::currentRun()); })) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

}  // namespace tav::taxengine
