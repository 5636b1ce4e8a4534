#pragma once
// The salary slips, year statements and salary checklists, registered by the names the menu and the windows use.
namespace tav::salaryreports {

void registerSalaryReportOpeners();

}  // namespace tav::salaryreports
