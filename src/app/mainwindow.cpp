#include "app/mainwindow.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>

namespace tav {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tavrolenix - Software on Tax Deducted At Source (Pexo)"));
    // Maximised from the first show on.
    setWindowState(windowState() | Qt::WindowMaximized);

    // Ctrl+Q leaves at once from any window of the program, without asking the
    // windows whether they agree to close.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, [] { QCoreApplication::exit(0); });
}

}  // namespace tav
