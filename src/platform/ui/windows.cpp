#include "platform/ui/windows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QWindow>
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
    // the size the window will have when shown: its layout's, at the least
    if (QLayout* layout = window->layout()) layout->activate();
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    else window->resize(window->size().expandedTo(window->minimumSizeHint()));
    if (area.isEmpty()) return;
    // move() places the frame; before the first show the frame is the client area
    QRect placed = window->frameGeometry();
    placed.moveCenter(area.center());
    placed.moveTop(std::max(placed.top(), area.top()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    window->move(placed.topLeft());
}

const char kKeepAboveName[] = "tav_keep_above";

// A form stands above the main window, so that a click on the menu bar does not
// bury it: the window manager is told so each time the form is shown (the toolkit
// settles a window's owner as it shows it).
class KeepAbove : public QObject {
public:
    KeepAbove(QWidget* window, QWidget* main) : QObject(window), window_(window), main_(main) {
        setObjectName(kKeepAboveName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override {
        if (watched == window_ && ev->type() == QEvent::Show && main_) {
            QWindow* handle = window_->windowHandle();
            if (handle && !handle->transientParent()) handle->setTransientParent(main_->windowHandle());
        }
        return false;
    }

private:
    QWidget* window_;
    QPointer<QWidget> main_;
};

void keepAbove(QWidget* window, QWidget* main) {
    if (!window->findChild<QObject*>(kKeepAboveName, Qt::FindDirectChildrenOnly)) new KeepAbove(window, main);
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

void centreInWorkArea(QWidget* window) {
    if (QMainWindow* main = shownMainWindow(); main && main != window && !window->parentWidget())
        keepAbove(window, main);
    centreIn(window, workArea());
}

void widenToContents(QAbstractItemView* view) {
    int width = 0;
    if (auto* table = qobject_cast<QTableView*>(view)) {
        QHeaderView* header = table->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            width += std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        }
        if (table->verticalHeader()->isVisible()) width += table->verticalHeader()->sizeHint().width();
        table->resizeColumnsToContents();
    } else {
        width = view->sizeHintForColumn(0);
    }
    width += 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 4;
    view->setMinimumWidth(std::max(view->minimumWidth(), width));
}

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace tav::ui
