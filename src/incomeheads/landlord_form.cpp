/*
 * Runs the landlord window: four name and PAN boxes whose enabling, focus moves and close box
 * follow one LandlordEntry object. Focus events pass through the event filter, which hands the
 * values as they stand to the entry rules, then lets showRules() copy the outcome to the widgets.
 * Closing applies the rules for pair 1 once more, stores the pairs when the year has an own row,
 * and releases the salary form. Opening reads the table first and disables the salary form only
 * once the window exists.
 */
#include "incomeheads/landlord_form.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>

#include "platform/ui/boxes.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "taxengine/formkit.h"

namespace tav::incomeheads {

// `msalshow` false marks a salary form that is waiting; when it is already true the call does
// nothing, so a second release is harmless.
void releaseSalaryForm() {
    shell::Globals& g = shell::globals();
    if (g.msalshow) return;
    if (g.msalary) g.msalary->setEnabled(true);
    g.msalshow = true;
}

taxengine::Run windowRun() {
    taxengine::Run run = taxengine::formkit::currentRun();
    run.xcat = shell::globals().xcat;
    return run;
}

namespace {

// QPointer turns null when the window is destroyed, so a later opening builds a new one.
QPointer<LandlordForm> open_;

constexpr Qt::WindowFlags kFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Focus that moves inside the window, not to another window or a popup.
bool withinWindow(QEvent* e) {
    // The cast holds only for focus events; the event filter tests the type before it calls this.
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

// The filters go on before the final showRules(), which disables the pairs that the stored values
// do not open yet.
LandlordForm::LandlordForm(taxengine::Run run, const Landlords& stored, bool hasOwnRow, QWidget* parent)
    : QWidget(parent, kFrame | Qt::WindowCloseButtonHint), run_(std::move(run)), hasOwnRow_(hasOwnRow),
      entry_(stored) {
    setWindowTitle(ui::fromCp1252(landlordCaption(shell::globals().hrlacamt)));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        auto* name = new QLineEdit(ui::fromCp1252(stored.name[size_t(k)]), this);
        name->setObjectName("nlandlord" + n);
        name->setMaxLength(75);
        name->setMinimumWidth(ui::widthForChars(name, 40));
        auto* pan = new QLineEdit(ui::fromCp1252(stored.pan[size_t(k)]), this);
        pan->setObjectName("plandlord" + n);
        pan->setMaxLength(10);
        pan->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]{0,10}"), pan));
        ui::fitToField(pan, 12);
        grid->addWidget(new QLabel("Name of Landlord " + n, this), row, 0);
        grid->addWidget(name, row, 1);
        grid->addWidget(new QLabel("PAN of Landlord " + n, this), row, 2);
        grid->addWidget(pan, row++, 3);
        names_[size_t(k)] = name;
        pans_[size_t(k)] = pan;
        name->installEventFilter(this);
        pan->installEventFilter(this);
    }
    auto* hint1 = new QLabel(QString::fromLatin1(kLandlordHint1), this);
    auto* hint2 = new QLabel(QString::fromLatin1(kLandlordHint2), this);
    grid->addWidget(hint1, row++, 0, 1, 4);
    grid->addWidget(hint2, row++, 0, 1, 4);
    showRules();
}

Landlords LandlordForm::entered() const {
    Landlords l;
    for (size_t k = 0; k < 4; ++k) {
        l.name[k] = ui::toCp1252(names_[k]->text());
        l.pan[k] = ui::toCp1252(pans_[k]->text());
    }
    return l;
}

// Must follow each call that can change entry_, since the widgets do not watch it themselves.
void LandlordForm::showRules() {
    for (int k = 0; k < 4; ++k) {
        names_[size_t(k)]->setEnabled(entry_.enabled(k));
        pans_[size_t(k)]->setEnabled(entry_.enabled(k));
    }
    const bool want = entry_.closable();
    // Without this test each focus change would rebuild the window.
    if (bool(windowFlags() & Qt::WindowCloseButtonHint) == want) return;
    // the window manager shows the close box by the window's hints; changing them
    // makes the window anew, so it is shown again with the focus where it was
    adjusting_ = true;
    // Taken before the flag changes, because Qt hides the window then and the focus is lost.
    // adjusting_ keeps the filter from reading those focus events as the user leaving a box.
    QWidget* had = focusWidget();
    const bool visible = isVisible();
    const QRect at = geometry();
    setWindowFlag(Qt::WindowCloseButtonHint, want);
    if (visible) {
        setGeometry(at);
        show();
        activateWindow();
        if (had) had->setFocus();
    }
    adjusting_ = false;
}

// A disabled or unknown box is passed over without a word, so showRules() has to enable a newly
// opened pair first.
void LandlordForm::focusBox(const std::string& name) {
    if (auto* b = findChild<QLineEdit*>(QString::fromStdString(name)); b && b->isEnabled()) b->setFocus();
}

bool LandlordForm::eventFilter(QObject* watched, QEvent* e) {
    if (adjusting_ || (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut) || !withinWindow(e))
        return QWidget::eventFilter(watched, e);
    for (int k = 0; k < 4; ++k) {
        const bool isName = watched == names_[size_t(k)], isPan = watched == pans_[size_t(k)];
        if (!isName && !isPan) continue;
        const Landlords now = entered();
        // Noted before the rules run, because leaving the PAN may open the next pair. Example: Tab
        // out of PAN 1 (k = 0) completes pair 1; name 2 was disabled when Qt chose the next box,
        // so the focus is sent to "nlandlord2" (k + 2).
        const bool nextWasOpen = k < 3 && entry_.enabled(k + 1);
        std::optional<std::string> to;
        if (e->type() == QEvent::FocusIn) to = isName ? entry_.enteredName(k, now) : entry_.enteredPan(k, now);
        else to = isName ? entry_.leftName(k, now) : entry_.leftPan(k, now);
        // a pair opened by leaving the PAN before it takes the focus the Tab key meant for it
        if (!to && isPan && k < 3 && !nextWasOpen && entry_.enabled(k + 1) &&
            static_cast<QFocusEvent*>(e)->reason() == Qt::TabFocusReason)
            to = "nlandlord" + std::to_string(k + 2);
        showRules();
        if (to) {
            const std::string target = *to;
            // after the focus change under way has finished
            QMetaObject::invokeMethod(this, [this, target] { focusBox(target); }, Qt::QueuedConnection);
        }
        break;
    }
    return QWidget::eventFilter(watched, e);
}

// A refused close returns before the store and the release, so the salary form stays disabled
// while the window stays open.
void LandlordForm::closeEvent(QCloseEvent* e) {
    // the boxes as they stand count as left: a name 1 still needs its PAN beside it
    const Landlords now = entered();
    if (now.complete(0)) {
        entry_.leftPan(0, now);
    } else if (!taxengine::rows::trimmed(now.name[0]).empty()) {
        // The focus is moved before showRules(), which puts it back on the same box if it has to
        // rebuild the window.
        entry_.leftName(0, now);
        focusBox("plandlord1");
    }
    showRules();
    if (!entry_.closable()) {
        e->ignore();
        return;
    }
    // With no own row there is nothing to write into, and the entries are dropped.
    if (hasOwnRow_) ui::guarded([&] { storeLandlords(run_, entered()); });
    releaseSalaryForm();
    e->accept();
}

void LandlordForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// w stays null when reading throws inside the guard; the function then returns before the salary
// form is touched.
LandlordForm* openLandlords() {
    if (open_) {
        ui::bringToFront(open_);
        return open_;
    }
    shell::Globals& g = shell::globals();
    LandlordForm* w = nullptr;
    ui::guarded([&] {
        taxengine::Run run = windowRun();
        const std::optional<Landlords> stored = readLandlords(run);
        w = new LandlordForm(std::move(run), stored.value_or(Landlords{}), stored.has_value());
    });
    if (!w) return nullptr;
    // the salary form waits while the landlords are entered
    if (g.msalary) g.msalary->setEnabled(false);
    // This is the mark releaseSalaryForm() looks for when the window closes.
    g.msalshow = false;
    w->setAttribute(Qt::WA_DeleteOnClose);
    open_ = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

}  // namespace tav::incomeheads
