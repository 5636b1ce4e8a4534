#include "app/mainwindow.h"

#include <QApplication>

#include "app/registry.h"
#include "masters/shippedlists.h"
#include "platform/ui/messagebox.h"
#include "platform/web/web.h"
#include "shell/companylock.h"
#include "shell/startup.h"

int main(int argc, char* argv[]) {
    // the embedded browser's process settings (its sandbox is off only when running as root)
    tav::web::prepareProcess();
    QApplication app(argc, argv);
    tav::registerOpeners();
    tav::shell::guardWholeTableWork();
    int rc = 0;
    {
        tav::MainWindow window;
        rc = tav::runMainWindow(window, [&window] {
            tav::shell::StartupHooks hooks = tav::shell::standardStartupHooks();
            // the shipped lists (sections, rates, states, ...) are made from data/lists
            // together with the other application tables
            hooks.prepareAppFolder = [made = hooks.prepareAppFolder] {
                made();
                tav::masters::makeShippedLists(tav::ui::boxes());
            };
            tav::shell::runStartup(&window, hooks);
        });
    }
    return rc;
}
