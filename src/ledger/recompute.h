#pragma once
// The salary side recomputes an employee's income tax after its figures change.
// The tax engine lives above the ledger, so it registers itself here at start-up and
// the ledger's windows call it through this one function.
#include <functional>
#include <optional>
#include <string>

namespace tav::ledger {

struct RecomputeRequest {
    std::string ccode;   // company
    std::string year;    // assessment year "2026-27"
    std::string ecode;   // employee code
};

// Returns a message for the user when the employee could not be recomputed.
using EmployeeRecompute = std::function<std::optional<std::string>(const RecomputeRequest&)>;

void setEmployeeRecompute(EmployeeRecompute fn);
bool hasEmployeeRecompute();
// Runs the registered engine; without one nothing is computed and nullopt is returned.
std::optional<std::string> recomputeEmployee(const RecomputeRequest& request);

}  // namespace tav::ledger
