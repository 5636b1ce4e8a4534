#pragma once
// Small helpers every window uses.
#include <QString>
#include <QWidget>
#include <exception>

#include "platform/ui/messagebox.h"

namespace tav::ui {

// Runs one step of a window's logic; a failure (a table that cannot be read or
// written, say) is shown in a stop box and gives false.
template <class F>
bool guarded(F&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        messagebox(QString::fromUtf8(e.what()), style::Stop);
        return false;
    }
}

// Puts a window in the middle of the screen.
void centreOnScreen(QWidget* window);
// Shows a window and brings it in front of the others.
void bringToFront(QWidget* window);

}  // namespace tav::ui
