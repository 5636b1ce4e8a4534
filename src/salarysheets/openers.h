#pragma once
// The month page opens its detail sheets by name: "allowances", "perquisite", and the
// perquisite sheet opens "leaves" as it closes in the last month of service.
namespace tav::salarysheets {

void registerSheetOpeners();

}  // namespace tav::salarysheets
