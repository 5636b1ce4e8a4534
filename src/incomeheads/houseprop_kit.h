#pragma once
// What the house-property and other-sources windows share: table text in their
// boxes, their messages, and how such a window opens from the salary panel and
// gives the salary form back when it closes.
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "taxengine/formkit.h"

namespace tav::incomeheads::kit {

inline QString q(const std::string& s) { return ui::fromCp1252(s); }
inline std::string text(const QLineEdit* e) { return ui::toCp1252(e->text()); }
inline QString rupees(Decimal d) { return QString::number(qlonglong(d.toInt())); }
inline void say(const std::string& msg) { ui::messagebox(q(msg), ui::style::Exclamation); }

// A focus that the user moved, not one that came back with a window or a popup.
inline bool userFocus(QEvent* e) {
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::OtherFocusReason;
}

// After the close step: its messages, then the salary form enabled again when the
// panel had disabled it.
inline void giveBackSalaryForm(QPointer<QWidget>& slot, QWidget* self, const std::vector<std::string>& messages) {
    for (const std::string& m : messages) say(m);
    shell::Globals& g = shell::globals();
    if (!g.msalshow) {
        if (g.msalary) g.msalary->setEnabled(true);
        g.msalshow = true;
    }
    if (slot == self) slot = nullptr;
}

// Opens the window of the current employee and year, or brings the open one forward.
// Nothing opens when the logic refuses (its message is shown) or the employee's code
// cannot name a folder.
template <class Window, class Logic>
Window* openFor(QPointer<QWidget>& slot) {
    if (auto* open = dynamic_cast<Window*>(slot.data())) {
        ui::bringToFront(open);
        return open;
    }
    Window* w = nullptr;
    ui::guarded([&] {
        Logic logic(taxengine::formkit::currentRun());
        if (auto refused = logic.open()) {
            say(*refused);
            return;
        }
        w = new Window(std::move(logic));
    });
    if (!w) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    slot = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

}  // namespace tav::incomeheads::kit
