#include "salaryreports/openers.h"

#include "salaryreports/salwindows_form.h"

namespace tav::salaryreports {

void registerSalaryReportOpeners() {
    registerSlipOpeners();
}

}  // namespace tav::salaryreports
