#pragma once
// Modifying and deleting the employees of the working year, and the employee list
// `otass` the windows show. Same conventions as employee.h: the checks show their
// own messages; a table that cannot be read or written throws dbf::DbfError.
#include <string>

#include "masters/employee.h"

namespace tav::masters {

// ---- the employee list `otass` ----
enum class ListOrder { Name, Code };
// Packs `assessee` and fills `otass` afresh with the working year's rows in the
// order of the `assessee` tag `name` (or `code`). withTags gives `otass` its tags
// `name` and `code` (the Modify/Delete form); without them the rows are stored in
// that order (the read-only list). Throws when `otass` is held elsewhere.
void refillEmployeeList(ListOrder order, bool withTags);

// ---- Modify ----
// Picking an employee from the list: sets xcode and xstatus, reads the working-year
// rows, and appends an empty working-year `ass2` row when the code has none in any
// year. A State of 0 gives DELHI; a sex other than M or F is given as 0, an answer
// other than 1 or 2 as 0.
EmployeeEntry pickEmployee(const std::string& code);
// The checks of Modify in their fixed order; may fill the date of birth or the PAN.
EmployeeBox checkModifyEmployee(EmployeeEntry& e, const ui::Ask& ask);
// Rewrites the rows of the working and the next year (where they exist; a missing
// working-year `ass2` row is made first) and the name in `otass`. Sets xform. The
// previous year's rows and the keys are never changed.
void modifyEmployee(const EmployeeEntry& e);

// ---- Delete ----
// The monthly tax deducted of the code's `empmast` rows of the working and the next
// year, added up.
Decimal taxDeducted(const std::string& code);
// Delete's focus check: with tax deducted in either year shows "Tax Deducted, Cannot
// Delete !" and returns EmployeeBox::List. An empty code passes (the click deletes
// nothing).
EmployeeBox checkDeleteEmployee(const std::string& code, const ui::Ask& ask);
// Delete's click: refuses as the check does while tax has been deducted, then asks
// "Are you Sure"; on Yes deletes the code's rows of the working and the next year in
// `assessee`, `ass2` and `empmast`, and its `otass` row (then packs `otass`). The
// previous year's rows and the employee folder stay. True when rows were deleted.
bool deleteEmployee(const std::string& code, const ui::Ask& ask);

}  // namespace tav::masters
