#pragma once
// Storing a month page: the month's tax into the employee's `empmast` row, the page
// and the transfer row into the month's `msalary` row, and for the copy forward the
// month's pay, perquisites and other allowances into the later months of service.
// The roll-up and the engine run after it (the page runs them).
#include <string>

#include "salaryform/monthload.h"

namespace tav::salaryform {

// The fields the month row takes from `tsalary`, not from the page.
extern const char* const kTransferFields[];
extern const size_t kTransferFieldCount;

// Stores month `eno`; `pfType` is the position chosen in the page's list (0 none).
// Returns what stopped it, with nothing stored; empty when the month was stored.
std::string storeMonth(const taxengine::Run& run, int eno, const Boxes& boxes, int pfType, bool copyForward);

}  // namespace tav::salaryform
