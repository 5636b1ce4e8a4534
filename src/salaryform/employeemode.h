#pragma once
// Employee mode: the menu bar `menu2` that stands in place of the main menu while
// salaries are entered employee by employee, and "Back" to the main menu.
namespace tav::salaryform {

// "Select Employee" (Alt+S) and "Back" (Alt+B), both offered only while no salary
// form is open (`emp`).
void installEmployeeMenu();
// "Back": the application folder current again, the current employee cleared, the
// company's caption and the main menu.
void leaveEmployeeMode();

// The openers "menu2", "empselc" and "msalary".
void registerSalaryFormOpeners();

}  // namespace tav::salaryform
