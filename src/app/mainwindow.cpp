#include "app/mainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include "shell/companylock.h"
#include "shell/mainmenu.h"

namespace tav {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tavrolenix - Software on Tax Deducted At Source (Pexo)"));
    // Maximised from the first show on. Without a window manager (a bare X server)
    // nobody enlarges a maximised window, so its normal size is the screen's too.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize());
    setWindowState(windowState() | Qt::WindowMaximized);

    // Ctrl+Q leaves at once from any window of the program, without asking the
    // windows whether they agree to close.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, [] { QCoreApplication::exit(0); });
}

// Hiding a window in its destructor moves the focus: whatever follows the focus must
// be gone before the base classes take the layout and the bar away.
MainWindow::~MainWindow() { shell::detachMenu(this); }

int runMainWindow(MainWindow& window, const std::function<void()>& start) {
    // start-up runs inside the event loop, so that quitting during it (Ctrl+Q, or
    // refusing the roll-over) ends the program at once
    QTimer::singleShot(0, &window, start);
    const int rc = QApplication::exec();
    // however the loop ended, every action has returned by now: the company is let go
    // while its windows still stand
    shell::releaseCompanyLock();
    return rc;
}

}  // namespace tav
