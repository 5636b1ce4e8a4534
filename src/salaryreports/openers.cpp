#include "salaryreports/openers.h"

#include "salaryreports/checklist_form.h"

namespace tav::salaryreports {

void registerSalaryReportOpeners() {
    registerChecklistOpeners();
}

}  // namespace tav::salaryreports
