#include "app/mainwindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>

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

}  // namespace tav
