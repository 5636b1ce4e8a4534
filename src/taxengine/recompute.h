#pragma once
// One employee's full recompute as a month save runs it (the roll-up, which runs the
// set-off and the engine, then the engine once more), and the batch over every
// employee of a year. Registered with the ledger at start-up.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "taxengine/rollup.h"

namespace tav::taxengine {

struct Recomputed {
    RollupResult rollup;
    std::vector<std::string> messages;   // each text once (a set-off refusal, a year without rules)
};

Recomputed recompute(Run& run);

// How far the batch is: the employee about to be recomputed, `done` of `total`
// employees done (called once more with an empty code when all are done).
using EmployeeProgress = std::function<void(const std::string& code, int done, int total)>;

// Every employee of the year with an `assessee` row; the company's monthly totals are
// rebuilt once at the end. Returns the messages of all runs, each once.
std::vector<std::string> recomputeAll(const std::string& appFolder, const std::string& ccode,
                                      const std::string& year, int xcat, const EmployeeProgress& progress = {});

// The ledger's entry: the employee of the request; a message for the user when the
// employee could not be recomputed (or the engine has something to say).
std::optional<std::string> recomputeEmployee(const std::string& appFolder, const std::string& ccode,
                                             const std::string& year, const std::string& code, int xcat);

// Registers the engine with the ledger, and the window `115bac` and the deduction
// forms (`ded1`, `nrebate`, `nsc`, the section dialogs) with the menu's openers.
void registerTaxEngine();

}  // namespace tav::taxengine
