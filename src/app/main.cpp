#include "app/mainwindow.h"

#include <QApplication>
#include <QTimer>

#include "company/backup.h"
#include "company/companyform.h"
#include "company/menuprocs.h"
#include "company/pickers.h"
#include "company/prefs.h"
#include "ledger/challan281.h"
#include "ledger/deposit.h"
#include "ledger/empayment.h"
#include "ledger/nxl.h"
#include "ledger/pnbsal.h"
#include "ledger/summary.h"
#include "ledger/payment.h"
#include "ledger/sadjust.h"
#include "masters/employee.h"
#include "masters/otmast.h"
#include "masters/shippedlists.h"
#include "platform/web/web.h"
#include "shell/startup.h"
#include "shell/support.h"
#include "shell/users.h"
#include "statements/parameters_form.h"
#include "taxengine/recompute.h"

namespace {

// Every window and program reached through the menu, by the name the menu uses.
void registerOpeners() {
    tav::shell::registerUserOpeners();
    tav::shell::registerSupportOpeners();
    tav::company::registerCompanyPickerOpeners();
    tav::company::registerCompanyFormOpeners();
    tav::company::registerMenuProcedureOpeners();
    tav::company::registerPreferenceOpeners();
    tav::company::registerHousekeepingOpeners();
    tav::masters::registerEmployeeOpeners();
    tav::masters::registerMasterOpeners();
    tav::ledger::registerPaymentOpeners();
    tav::ledger::registerDepositOpeners();
    tav::ledger::registerSummaryOpeners();
    tav::ledger::registerSalaryAdjustOpeners();
    // imports, quarterly summaries and the challan 281
    tav::ledger::registerOtherImportOpeners();
    tav::ledger::registerSalaryImportOpeners();
    tav::ledger::registerQuarterSummaryOpeners();
    tav::ledger::registerChallan281Openers();
    // the salary side: the ledger's salary windows recompute an employee through it
    tav::taxengine::registerTaxEngine();
    // after every statement writer, so that each parameter window finds its writer
    tav::statements::registerStatementOpeners();
}

}  // namespace

int main(int argc, char* argv[]) {
    // the embedded browser's process settings (its sandbox is off only when running as root)
    tav::web::prepareProcess();
    QApplication app(argc, argv);
    registerOpeners();
    tav::MainWindow window;
    // Start-up runs inside the event loop, so that quitting during it (Ctrl+Q, or
    // refusing the roll-over) ends the program at once.
    QTimer::singleShot(0, &window, [&window] {
        tav::shell::StartupHooks hooks = tav::shell::standardStartupHooks();
        // the shipped lists (sections, rates, states, ...) are made from data/lists
        // together with the other application tables
        hooks.prepareAppFolder = [made = hooks.prepareAppFolder] {
            made();
            tav::masters::makeShippedLists();
        };
        tav::shell::runStartup(&window, hooks);
    });
    return app.exec();
}
