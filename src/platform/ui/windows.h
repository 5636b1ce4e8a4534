#pragma once
// Small helpers every window uses.
#include <QRect>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

class QAbstractItemView;

#include "platform/ui/messagebox.h"

namespace tav::ui {

// Shows the writes of tables that failed where no caller could hear of it (a table
// closed outside a write group), each with its table and what was not stored; true
// when there were none. Every action's wrapper asks this when the action ends.
bool reportUnheardWriteFaults();

// Runs one step of a window's logic; a failure (a table that cannot be read or
// written, say), or a write that failed unheard on the way, is shown in a stop box
// and gives false.
template <class F>
bool guarded(F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        messagebox(QString::fromUtf8(e.what()), style::Stop);
        reportUnheardWriteFaults();
        return false;
    }
    return reportUnheardWriteFaults();
}

// Where the forms live: the main window's client area below its menu bar (screen
// coordinates), or the screen's free area while no main window is shown.
QRect workArea();
// Puts a window (at its size hint when it has no size yet) in the middle of the
// screen's free area.
void centreOnScreen(QWidget* window);
// Puts a window (at its size hint when it has no size yet) in the middle of the
// work area; a window larger than the area keeps its title bar inside it.
void centreInWorkArea(QWidget* window);
// Makes a list at least as wide as its rows' texts (every column whole, with
// room for the vertical scroll bar), so that no description is cut.
void widenToContents(QAbstractItemView* view);
// Every window shown from now on is owned by (transient for) the window that
// opened it, so it stays above that window; Enter on a focused button presses it,
// and on a list picks its current row as a double click does. Made once for the
// application when it starts; calling it again does nothing.
void keepWindowsOwned();
// Asks the user for an existing file, starting in `folder`; empty when none was
// chosen. Tests put their own answer in its place (nullptr: the real dialog).
QString chooseFile(const QString& caption, const QString& folder, const QString& filter);
using FileChooser = std::function<QString(const QString& caption, const QString& folder, const QString& filter)>;
void setFileChooser(FileChooser chooser);
// Shows a window and brings it in front of the others.
void bringToFront(QWidget* window);

}  // namespace tav::ui
