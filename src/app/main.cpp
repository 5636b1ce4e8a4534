#include "app/mainwindow.h"

#include <QApplication>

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
    tav::MainWindow window;
    window.show();
    return app.exec();
}
