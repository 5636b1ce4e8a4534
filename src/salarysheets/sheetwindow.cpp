/*
 * Builds one widget for each control of a Sheet and turns the user's events into calls on it. An
 * event goes from eventFilter or a signal into run, which performs the step, redraws through sync,
 * then closes the window or moves the focus as the sheet asked. The sheet holds the values; the
 * widgets are refilled from it after each step. Two guards keep events from coming back at the
 * wrong time: syncing_ during a redraw, and child_ while a dialog is open.
 */
#include "salarysheets/sheetwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/boxes.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"

namespace tav::salarysheets {

namespace {

// Focus moves the user makes; those of window switching and message boxes are not events of the sheet.
bool usersMove(const QFocusEvent* e) {
    // Without this, switching to another program or opening a popup would count as leaving the box
    // and store its text.
    const Qt::FocusReason r = e->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

}  // namespace

// The QWidget base is initialised before sheet_, so the parameter can still be asked for
// hasCloseBox here; it is moved from only afterwards.
SheetWindow::SheetWindow(std::unique_ptr<Sheet> sheet, QWidget* parent)
    : QWidget(parent, sheet->hasCloseBox() ? Qt::Window
                                           : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      sheet_(std::move(sheet)) {
    setWindowTitle(ui::fromCp1252(sheet_->title()));
    sheet_->openChild = [this](std::unique_ptr<Sheet> d) { showChild(std::move(d)); };
    auto* grid = new QGridLayout(this);
    // the allowance sheet's two dozen lines fit a small screen only close together
    grid->setVerticalSpacing(2);
    // Counts grid lines for controls without a place of their own; those with a row are put there
    // and get no caption label beside them.
    int line = 0;
    for (const Control& c : sheet_->controls()) {
        QWidget* w = nullptr;
        const QString caption = ui::fromCp1252(sheet_->caption(c));
        switch (c.kind) {
        case Kind::Label: {
            auto* l = new QLabel(caption, this);
            l->setWordWrap(c.caption.size() > 60);
            w = l;
            break;
        }
        case Kind::Button: {
            auto* b = new QPushButton(caption, this);
            connect(b, &QPushButton::clicked, this, [this, n = c.name] { run([&] { sheet_->press(n); }); });
            w = b;
            break;
        }
        case Kind::List: {
            auto* list = new QComboBox(this);
            for (const std::string& item : c.items) list->addItem(ui::fromCp1252(item));
            // activated comes only from the user's choice, so setting the index in sync does not
            // lead back into pick.
            connect(list, &QComboBox::activated, this,
                    [this, n = c.name](int i) { run([&] { sheet_->pick(n, i); }); });
            w = list;
            break;
        }
        case Kind::Amount:
        case Kind::Text: {
            auto* e = new QLineEdit(this);
            if (c.kind == Kind::Amount) ui::makeAmountBox(e, c.width, c.width == 12 ? 2 : 0);
            else e->setMaxLength(c.width);
            // Longer texts still fit by scrolling: the drawn width stops at 30 characters, the
            // permitted length does not.
            ui::fitToField(e, std::min(c.width, 30));
            w = e;
            break;
        }
        }
        w->setObjectName(QString::fromStdString(c.name));
        w->installEventFilter(this);
        widgets_[c.name] = w;
        if (c.row >= 0) {
            grid->addWidget(w, c.row, c.column);
        } else if (c.kind == Kind::Label || c.kind == Kind::Button) {
            grid->addWidget(w, line++, 0, 1, 2);
        } else {
            auto* l = new QLabel(caption, this);
            captions_[c.name] = l;
            grid->addWidget(l, line, 0);
            grid->addWidget(w, line++, 1);
        }
    }
    // Fills the boxes and sets what is visible and enabled before the window is first shown.
    sync();
}

SheetWindow::~SheetWindow() {
    // The widgets are deleted by the QWidget base after widgets_ and sheet_ are gone, so their
    // last events must no longer reach eventFilter.
    for (auto& [name, w] : widgets_) w->removeEventFilter(this);
    sheet_->openChild = nullptr;
}

QWidget* SheetWindow::control(const std::string& name) const {
    auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second;
}

std::string SheetWindow::nameOf(QObject* o) const {
    for (const auto& [name, w] : widgets_)
        if (w == o) return name;
    return {};
}

// The order matters: sync first shows the result and enables boxes, so that a box the step has
// just enabled can take the focus below. A sheet that is done closes without any focus move.
void SheetWindow::run(const std::function<void()>& step) {
    if (syncing_) return;
    ui::guarded(step);
    sync();
    if (sheet_->done) {
        close();
        return;
    }
    if (!sheet_->focusTo.empty()) {
        // focusTo is emptied before setFocus, because the focus events that setFocus causes come
        // back through eventFilter into run, which would otherwise act on the same request again.
        const std::string to = std::exchange(sheet_->focusTo, {});
        if (QWidget* w = control(to); w && w->isEnabled() && isEnabled()) w->setFocus(Qt::OtherFocusReason);
    }
}

// Returns false throughout, so the widget still handles the event itself after the sheet has heard
// of it.
bool SheetWindow::eventFilter(QObject* watched, QEvent* event) {
    if (syncing_ || child_) return false;
    const std::string name = nameOf(watched);
    if (name.empty()) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (usersMove(static_cast<QFocusEvent*>(event))) run([&] { sheet_->enter(name); });
        break;
    case QEvent::FocusOut:
        if (usersMove(static_cast<QFocusEvent*>(event))) {
            std::string text;
            if (auto* e = qobject_cast<QLineEdit*>(watched)) text = ui::toCp1252(e->text());
            else if (auto* l = qobject_cast<QComboBox*>(watched)) text = std::to_string(l->currentIndex());
            else break;
            // The answer of leave is not needed here: after a refusal the sync in run puts the
            // stored value back into the box, and focusTo returns the keyboard to it.
            run([&] { sheet_->leave(name, text); });
        }
        break;
    case QEvent::MouseButtonPress:
        if (qobject_cast<QLineEdit*>(watched)) run([&] { sheet_->press(name); });
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched))
            run([&] { sheet_->enterKey(name); });
        break;
    }
    default: break;
    }
    return false;
}

void SheetWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        run([&] { sheet_->escape(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetWindow::closeEvent(QCloseEvent* event) {
    if (child_) {
        event->ignore();
        return;
    }
    // A sheet that set done has already decided to close and is not asked again. Otherwise
    // closeBox decides; a dialog with the default closeBox and no close box therefore stays open
    // even on Alt+F4.
    if (!sheet_->done) {
        bool closes = false;
        ui::guarded([&] { closes = sheet_->closeBox(); });
        if (!closes) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void SheetWindow::sync() {
    // Hiding or disabling the focused widget moves the focus; the flag keeps such moves from being
    // taken for the user's.
    syncing_ = true;
    for (const Control& c : sheet_->controls()) {
        QWidget* w = widgets_[c.name];
        const bool shownNow = sheet_->visible(c.name);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            const QString t = ui::fromCp1252(sheet_->text(c.name));
            // setText puts the cursor at the end, so an unchanged text is left alone.
            if (e->text() != t) e->setText(t);
        } else if (auto* l = qobject_cast<QComboBox*>(w)) {
            l->setCurrentIndex(sheet_->choice(c.name));
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            const std::string t = sheet_->text(c.name);
            label->setText(ui::fromCp1252(t.empty() ? sheet_->caption(c) : t));
        }
        w->setVisible(shownNow);
        w->setEnabled(sheet_->enabled(c.name));
        if (auto it = captions_.find(c.name); it != captions_.end()) {
            it->second->setText(ui::fromCp1252(sheet_->caption(c)));
            it->second->setVisible(shownNow);
        }
    }
    syncing_ = false;
}

void SheetWindow::showChild(std::unique_ptr<Sheet> dialog) {
    // one dialog at a time: a second click that arrives while the first opens is dropped
    if (child_) return;
    auto* w = new SheetWindow(std::move(dialog));
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Set before the window is disabled: disabling takes the focus from the current box, and
    // eventFilter drops that event only once child_ is there.
    child_ = w;
    setEnabled(false);
    // destroyed comes after the dialog's own sheet is gone, so childClosed can rely only on what
    // the dialog has stored. The window is enabled first, since run gives the focus only in an
    // enabled window.
    connect(w, &QObject::destroyed, this, [this] {
        child_ = nullptr;
        setEnabled(true);
        activateWindow();
        run([&] { sheet_->childClosed(); });
    });
    w->present();
}

void SheetWindow::present() {
    ui::centreInWorkArea(this);
    ui::bringToFront(this);
    // Serves a focus wish the sheet had before its window was shown, when no run has yet handled
    // it.
    if (!sheet_->focusTo.empty()) {
        const std::string to = std::exchange(sheet_->focusTo, {});
        if (QWidget* f = control(to)) f->setFocus(Qt::OtherFocusReason);
    }
}

SheetWindow* showSheet(std::unique_ptr<Sheet> sheet) {
    auto* w = new SheetWindow(std::move(sheet));
    // The window deletes itself when closed, so the returned pointer must not be used after that.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->present();
    return w;
}

}  // namespace tav::salarysheets
