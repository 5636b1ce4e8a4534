#include "app/mainwindow.h"

#include <QApplication>
#include <QTimer>

#include "shell/startup.h"
#include "shell/users.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

int main(int argc, char* argv[]) {
#ifdef Q_OS_UNIX
    // The embedded browser's sandbox refuses to start as root; only then is it off,
    // and only for this process.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QApplication app(argc, argv);
    tav::shell::registerUserOpeners();
    tav::MainWindow window;
    // Start-up runs inside the event loop, so that quitting during it (Ctrl+Q, or
    // refusing the roll-over) ends the program at once.
    QTimer::singleShot(0, &window, [&window] {
        tav::shell::runStartup(&window, tav::shell::standardStartupHooks());
    });
    return app.exec();
}
