#include "app/mainwindow.h"

#include <QApplication>
#include <QTimer>

#include "app/registry.h"
#include "masters/shippedlists.h"
#include "platform/web/web.h"
#include "shell/companylock.h"
#include "shell/startup.h"

int main(int argc, char* argv[]) {
    // the embedded browser's process settings (its sandbox is off only when running as root)
    tav::web::prepareProcess();
    QApplication app(argc, argv);
    tav::registerOpeners();
    tav::shell::guardWholeTableWork();
    tav::MainWindow window;
    // Start-up runs inside the event loop, so that quitting during it (Ctrl+Q, or
    // refusing the roll-over) ends the program at once.
    QTimer::singleShot(0, &window, [&window] {
        tav::shell::StartupHooks hooks = tav::shell::standardStartupHooks();
        // the shipped lists (sections, rates, states, ...) are made from data/lists
        // together with the other application tables
        hooks.prepareAppFolder = [made = hooks.prepareAppFolder] {
            made();
            tav::masters::makeShippedLists(tav::ui::boxes());
        };
        tav::shell::runStartup(&window, hooks);
    });
    const int rc = app.exec();
    // however the program ended (Exit, Ctrl+Q, the window closed), this copy's hold on
    // its company ends with it
    tav::shell::releaseCompanyLock();
    return rc;
}
