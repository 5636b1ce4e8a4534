#include "app/registry.h"

#include "certificates/openers.h"
#include "company/backup.h"
#include "computation/openers.h"
#include "company/companyform.h"
#include "company/menuprocs.h"
#include "company/pickers.h"
#include "company/prefs.h"
#include "incomeheads/houseprop_form.h"
#include "incomeheads/otsources_form.h"
#include "incomeheads/othemp_openers.h"
#include "registers/register_openers.h"
#include "ledger/challan281.h"
#include "ledger/consadjust_form.h"
#include "ledger/deposit.h"
#include "ledger/earlierpayment_form.h"
#include "ledger/empayment.h"
#include "ledger/nxl.h"
#include "ledger/payment.h"
#include "ledger/pnbsal.h"
#include "ledger/sadjust.h"
#include "ledger/summary.h"
#include "ledger/unadjust_form.h"
#include "masters/employee.h"
#include "masters/otmast.h"
#include "portal/portal_form.h"
#include "registers/paper_form.h"
#include "salaryform/employeemode.h"
#include "salaryform/monthpage.h"
#include "salaryreports/openers.h"
#include "salarysheets/openers.h"
#include "shell/support.h"
#include "shell/users.h"
#include "statements/consolidated_form.h"
#include "statements/parameters_form.h"
#include "statements/viewer_form.h"
#include "taxengine/recompute.h"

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
    ledger::registerSummaryOpeners();
    ledger::registerSalaryAdjustOpeners();
    // imports, the quarterly summaries and challan 281
    ledger::registerOtherImportOpeners();
    ledger::registerSalaryImportOpeners();
    ledger::registerQuarterSummaryOpeners();
    ledger::registerChallan281Openers();
    // the salary side: the ledger's salary windows recompute an employee through it
    taxengine::registerTaxEngine();
    // the salary form's month pages
    salaryform::registerMonthPage();
    // the month page's detail sheets
    salarysheets::registerSheetOpeners();
    // employee mode, the picker and the salary form
    salaryform::registerSalaryFormOpeners();
    // the salary panel's house-property and other-sources windows
    incomeheads::registerHousePropertyOpeners();
    incomeheads::registerOtherSourcesOpeners();
    // the panel's other employers, tax deposits, other credits and landlords
    incomeheads::registerCreditOpeners();
    // the registers of tax deducted and of deposits
    registers::registerRegisterOpeners();
    // payment entry of the years before 2021-22
    ledger::registerEarlierPaymentOpeners();
    // cancellation of links, and the consolidated challan's windows
    ledger::registerCancelOpeners();
    ledger::registerConsolidatedOpeners();
    // after every statement writer, so that each parameter window finds its writer
    statements::registerStatementOpeners();
    // the statements' result viewer and the consolidated Form 26Q
    statements::registerViewerOpeners();
    statements::registerConsolidatedOpeners();
    // Report > Certificates: the pick windows and the writers they run
    certificates::registerCertificateOpeners();
    // the computation sheets, the salary slips, statements and checklists
    computation::registerComputationOpeners();
    salaryreports::registerSalaryReportOpeners();
    // the portal windows, the utility downloads and the challan 281 page
    portal::registerPortalOpeners();
    // the paper returns
    registers::registerPaperOpeners();
}

}  // namespace tav
