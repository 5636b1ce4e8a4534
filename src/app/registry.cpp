#include "app/registry.h"

#include "company/backup.h"
#include "company/companyform.h"
#include "company/menuprocs.h"
#include "company/pickers.h"
#include "company/prefs.h"
#include "ledger/deposit.h"
#include "ledger/payment.h"
#include "masters/employee.h"
#include "masters/otmast.h"
#include "shell/support.h"
#include "shell/users.h"
#include "statements/parameters_form.h"

namespace tav {

void registerOpeners() {
    shell::registerUserOpeners();
    shell::registerSupportOpeners();
    company::registerCompanyPickerOpeners();
    company::registerCompanyFormOpeners();
    company::registerMenuProcedureOpeners();
    company::registerPreferenceOpeners();
    company::registerHousekeepingOpeners();
    masters::registerEmployeeOpeners();
    masters::registerMasterOpeners();
    ledger::registerPaymentOpeners();
    ledger::registerDepositOpeners();
    // after every statement writer, so that each parameter window finds its writer
    statements::registerStatementOpeners();
}

}  // namespace tav
