#pragma once
// Small helpers every window uses.
#include <QRect>
#include <QString>
#include <QWidget>
#include <exception>

class QAbstractItemView;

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

// Where the forms live: the main window's client area below its menu bar (screen
// coordinates), or the screen's free area while no main window is shown.
QRect workArea();
// Puts a window (at its size hint when it has no size yet) in the middle of the
// screen's free area.
void centreOnScreen(QWidget* window);
// Puts a window (at its size hint when it has no size yet) in the middle of the
// work area; a window larger than the area keeps its title bar inside it. A
// window without a parent is kept above the main window.
void centreInWorkArea(QWidget* window);
// Makes a list at least as wide as its rows' texts (every column whole, with
// room for the vertical scroll bar), so that no description is cut.
void widenToContents(QAbstractItemView* view);
// Shows a window and brings it in front of the others.
void bringToFront(QWidget* window);

}  // namespace tav::ui
