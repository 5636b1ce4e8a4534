#include "salaryreports/openers.h"

namespace tav::salaryreports {

void registerSalaryReportOpeners() {
}

}  // namespace tav::salaryreports
