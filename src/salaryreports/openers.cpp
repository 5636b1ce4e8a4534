/*
 * Registers the checklist windows' openers first and the slip windows' openers after them.
 */
#include "salaryreports/openers.h"

#include "salaryreports/checklist_form.h"
#include "salaryreports/salwindows_form.h"

namespace tav::salaryreports {

void registerSalaryReportOpeners() {
    registerChecklistOpeners();
    registerSlipOpeners();
}

}  // namespace tav::salaryreports
