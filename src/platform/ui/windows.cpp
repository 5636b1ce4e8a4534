#include "platform/ui/windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>

namespace tav::ui {

namespace {

QMainWindow* shownMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible()) return main;
    return nullptr;
}

QRect screenArea() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return {};
}

void centreIn(QWidget* window, const QRect& area) {
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    if (area.isEmpty()) return;
    // move() places the frame; before the first show the frame is the client area
    QRect placed = window->frameGeometry();
    placed.moveCenter(area.center());
    placed.moveTop(std::max(placed.top(), area.top()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    window->move(placed.topLeft());
}

}  // namespace

QRect workArea() {
    if (QMainWindow* main = shownMainWindow()) {
        // geometry() is the client area (without the frame) in screen coordinates
        QRect area = main->geometry();
        if (QWidget* bar = main->menuWidget(); bar && bar->isVisible()) area.setTop(area.top() + bar->height());
        if (!area.isEmpty()) return area;
    }
    return screenArea();
}

void centreOnScreen(QWidget* window) { centreIn(window, screenArea()); }

void centreInWorkArea(QWidget* window) { centreIn(window, workArea()); }

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace tav::ui
