#pragma once
// Checks that run when a button receives the focus, by Tab or by a click, before
// its action can run. A form wires its Save (Modify, Delete) button like this:
//
//   onFocusCheck(saveButton, [this]() -> QWidget* {
//       if (!pdates(dateEdit->text())) return dateEdit;   // pdates shows its own message
//       return nullptr;                                     // all is well
//   });
//   connectChecked(saveButton, [this] { save(); });
//
// The check shows its own message and returns the box that holds the fault (or
// nullptr); it does not move the focus itself. On a fault the focus goes to that
// box and the button's action does not run: the click (or Space/Enter on the
// button) that brought the focus is swallowed, and it stays that way until the
// button again receives the focus and the check passes. A click that reaches the
// button without the focus coming to it (a keyboard shortcut, a click() from code)
// runs the check first through connectChecked. The focus coming back when the
// window is activated again (after the check's own message box) runs no check.
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tav::ui {

using FocusCheck = std::function<QWidget*()>;

// Installs (or replaces) the check of `button`.
void onFocusCheck(QWidget* button, FocusCheck check);

// Connects the button's clicked() to `onClick`, guarded by its focus check (when the
// button has one).
void connectChecked(QAbstractButton* button, std::function<void()> onClick);

}  // namespace tav::ui
