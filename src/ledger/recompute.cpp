/*
 * Keeps the one registered recompute function and passes requests on to it.
 */
#include "ledger/recompute.h"

namespace tav::ledger {

namespace {
// Built on first use, so a registration during static initialisation also finds it constructed.
EmployeeRecompute& registered() {
    static EmployeeRecompute fn;
    return fn;
}
}  // namespace

void setEmployeeRecompute(EmployeeRecompute fn) { registered() = std::move(fn); }

bool hasEmployeeRecompute() { return static_cast<bool>(registered()); }

std::optional<std::string> recomputeEmployee(const RecomputeRequest& request) {
    if (!registered()) return std::nullopt;
    return registered()(request);
}

}  // namespace tav::ledger
