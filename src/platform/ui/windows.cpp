#include "platform/ui/windows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QHeaderView>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QWindow>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#if TAV_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include "platform/dbf/writegroup.h"

namespace tav::ui {

bool reportUnheardWriteFaults() {
    const std::vector<std::string> faults = dbf::takeUnreportedWriteFaults();
    if (faults.empty()) return true;
    QStringList lines;
    for (const std::string& f : faults) lines << QString::fromUtf8(f.c_str());
    messagebox(QStringLiteral("Some changes could not be stored:\n") + faultLines(lines) +
                   QStringLiteral("\nWhat these tables hold is what was stored before; check the figures before "
                                  "going on."),
               style::Stop);
    return false;
}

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

// The window manager's frame around a window: the main window's when it has one,
// else a title bar and thin borders.
QMargins frameMargins(const QWidget* window) {
    if (window->isVisible() && window->frameGeometry() != window->geometry()) {
        const QRect f = window->frameGeometry(), g = window->geometry();
        return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
    }
    if (QMainWindow* main = shownMainWindow(); main && main != window) {
        const QRect f = main->frameGeometry(), g = main->geometry();
        if (f != g) return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
    }
    return {4, 28, 4, 4};
}

// A window larger than the area is made as small as its contents allow, frame
// included, also one of a fixed size.
void fitInto(QWidget* window, const QRect& area) {
    const QSize room = area.marginsRemoved(frameMargins(window)).size();
    const QSize now = window->size();
    if (room.isEmpty() || (now.width() <= room.width() && now.height() <= room.height())) return;
    const QSize fitted = now.boundedTo(room).expandedTo(window->minimumSizeHint());
    if (window->minimumSize() == window->maximumSize()) window->setFixedSize(fitted);
    else {
        window->setMinimumSize(window->minimumSize().boundedTo(fitted));
        window->resize(fitted);
    }
}

void centreIn(QWidget* window, const QRect& area) {
    // the size the window will have when shown: its layout's, at the least
    if (QLayout* layout = window->layout()) layout->activate();
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    else window->resize(window->size().expandedTo(window->minimumSizeHint()));
    if (area.isEmpty()) return;
    fitInto(window, area);
    // move() places the frame; before the first show the frame is the client area
    QRect placed = window->frameGeometry();
    placed.moveCenter(area.center());
    placed.moveTop(std::max(placed.top(), area.top()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    window->move(placed.topLeft());
}

// The window the user worked in last: the owner of a window shown while no window
// of the program is active (a form opened after a message box went, say).
QPointer<QWidget>& lastActive() {
    static QPointer<QWidget> w;
    return w;
}

bool ownable(const QWidget* w) {
    if (!w->isWindow() || qobject_cast<const QMainWindow*>(w)) return false;
    switch (w->windowType()) {
        case Qt::Popup: case Qt::ToolTip: case Qt::SplashScreen: case Qt::Desktop: case Qt::SubWindow:
            return false;
        default:
            return true;
    }
}

// True when `candidate` is `window` or stands, through its owners, below it.
bool ownedBy(QWindow* candidate, QWindow* window) {
    for (QWindow* w = candidate; w; w = w->transientParent())
        if (w == window) return true;
    return false;
}

QWidget* visibleWindow(QWidget* w) {
    if (!w) return nullptr;
    w = w->window();
    return w->isVisible() && w->windowHandle() ? w : nullptr;
}

// Who owns a window being shown: the window the user is working in (which opened
// it), else the one worked in last, else the main window.
QWindow* ownerFor(QWidget* window) {
    QWindow* own = window->windowHandle();
    for (QWidget* candidate : {QApplication::activeWindow(), lastActive().data(),
                               static_cast<QWidget*>(shownMainWindow())}) {
        QWidget* w = visibleWindow(candidate);
        if (!w || w == window || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
        if (ownedBy(w->windowHandle(), own)) continue;   // never an owner of its owner
        return w->windowHandle();
    }
    return nullptr;
}

// Tells the window manager the owner of a window already shown: the toolkit hands
// it over only when a window is mapped, so a window whose owner went would stand
// on its own and drop behind the main window at the next click there.
void tellOwner(QWindow* window) {
#if TAV_HAVE_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->handle()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    const auto id = xcb_window_t(window->winId());
    if (QWindow* owner = window->transientParent(); owner && owner->handle()) {
        const auto o = xcb_window_t(owner->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &o);
    } else {
        xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
#else
    (void)window;
#endif
}

// A window whose contents grew past the screen (a longer list, another section) is
// moved back inside it, and made smaller where its contents allow; a window the user
// made maximised or full screen is the window manager's.
void keepOnScreen(QWidget* window) {
    if (!window->isVisible() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    if (area.contains(window->frameGeometry())) return;
    fitInto(window, area);
    QRect placed = window->frameGeometry();
    if (placed.right() > area.right()) placed.moveRight(area.right());
    if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
    placed.moveTop(std::max(placed.top(), area.top()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    if (placed.topLeft() != window->frameGeometry().topLeft()) window->move(placed.topLeft());
}

bool isEnterKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Enter that the focused widget let pass (it reaches the widget's parent next):
// a button is pressed, a list picks its current row as a double click does. A
// window that handles Enter on its own widget keeps the key, as does a button of a
// dialog that presses itself.
bool enterLeftByFocus(QObject* receiver, QKeyEvent* key) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == receiver || focus->parentWidget() != receiver || !isEnterKey(key)) return false;
    if (!focus->isEnabled() || !focus->isVisible()) return false;
    if (qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus)) {
        static_cast<QAbstractButton*>(focus)->click();
        return true;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid()) return false;
        emit view->doubleClicked(current);
        return true;
    }
    return false;
}

// Every window of the program is owned (transient) by the window that opened it, so
// that the window manager keeps it above its owner; a window whose owner goes is
// handed to its owner's owner. Keys every window shares are settled here too.
class WindowKeeper : public QObject {
public:
    explicit WindowKeeper(QObject* app) : QObject(app) { setObjectName(QStringLiteral("tav_window_keeper")); }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override {
        switch (ev->type()) {
            case QEvent::Show:
                if (auto* w = qobject_cast<QWidget*>(watched); w && ownable(w)) own(w);
                break;
            case QEvent::Resize:
                // the new size is known to the frame once the event is over
                if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && ownable(w) && w->isVisible()) {
                    QPointer<QWidget> grown(w);
                    QTimer::singleShot(0, w, [grown] {
                        if (grown) keepOnScreen(grown);
                    });
                }
                break;
            case QEvent::Hide:
                // a window the user minimises keeps what it owns
                if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && !ev->spontaneous()) handOver(w);
                break;
            case QEvent::WindowActivate:
                if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->windowType() != Qt::Popup)
                    lastActive() = w;
                break;
            case QEvent::KeyPress:
                return enterLeftByFocus(watched, static_cast<QKeyEvent*>(ev));
            default:
                break;
        }
        return false;
    }

private:
    static void own(QWidget* w) {
        // the toolkit makes the native window before the show event, and maps it after
        QWindow* handle = w->windowHandle();
        if (!handle) return;
        if (!handle->transientParent())
            if (QWindow* owner = ownerFor(w)) handle->setTransientParent(owner);
        // the X11 platform tells the window manager the owner of secondary windows only
        // (dialogs, tools): an owned plain window becomes one before it is mapped
        if (handle->transientParent() && handle->type() == Qt::Window)
            handle->setFlags((handle->flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    }
    static void handOver(QWidget* gone) {
        QWindow* handle = gone->windowHandle();
        if (!handle) return;
        QWindow* next = handle->transientParent();
        while (next && !next->isVisible()) next = next->transientParent();
        if (!next)
            if (QMainWindow* main = shownMainWindow(); main && main != gone) next = main->windowHandle();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QWindow* h = top->windowHandle();
            if (top == gone || !h || h->transientParent() != handle) continue;
            h->setTransientParent(next);
            if (h->isVisible()) tellOwner(h);
        }
    }
};

}  // namespace

void keepWindowsOwned() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) return;
    if (app->findChild<QObject*>(QStringLiteral("tav_window_keeper"), Qt::FindDirectChildrenOnly)) return;
    app->installEventFilter(new WindowKeeper(app));
}

// every program and test that makes the application gets it, without a call of its own
Q_COREAPP_STARTUP_FUNCTION(keepWindowsOwned)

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
    keepWindowsOwned();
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

namespace {
FileChooser& fileChooser() {
    static FileChooser chooser;
    return chooser;
}
}  // namespace

void setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

QString chooseFile(const QString& caption, const QString& folder, const QString& filter) {
    if (fileChooser()) return fileChooser()(caption, folder, filter);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace tav::ui
