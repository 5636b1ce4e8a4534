#pragma once
// One user action's writes to the open company's tables, stored together: when the
// action returns they are committed as one write group (a refusal that wrote nothing
// commits nothing), when it throws nothing of it is stored.
#include <utility>

#include "company/tablekit.h"
#include "platform/dbf/together.h"
#include "shell/globals.h"

namespace tav::ledger {

// The open company's folder, which holds its tables and its employees' below it.
inline std::string companyFolder() { return company::kit::below({shell::globals().xccode}); }

template <class Fn>
auto asOneAction(Fn&& fn) -> decltype(fn()) {
    return dbf::storedTogether(companyFolder(), std::forward<Fn>(fn));
}

}  // namespace tav::ledger
