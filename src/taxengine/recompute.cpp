/*
 * Recomputes one employee's year, or that of every employee in turn, and gathers the messages for
 * the user. recompute() does the work on a Run: roll-up and set-off first, then the tax, then its
 * spreading over the months. recomputeAll() calls it with the company totals held back and
 * rebuilds them once at the end, while recomputeEmployee() serves the ledger, to which
 * registerTaxEngine() ties it.
 */
#include "taxengine/recompute.h"

#include <algorithm>
#include <set>

#include "company/tablekit.h"
#include "ledger/recompute.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "shell/globals.h"
#include "taxengine/calc.h"
#include "taxengine/rollup.h"
#include "taxengine/rows.h"
#include "taxengine/yearrecord.h"

namespace tav::taxengine {

void registerIncomeWindowOpener();   // incomewindow_form.cpp
void registerDeductionOpeners();     // ded1_form.cpp

namespace {

std::string joinMessages(const std::vector<std::string>& messages) {
    std::string out;
    for (const std::string& m : messages) out += (out.empty() ? "" : "\n") + m;
    return out;
}

}  // namespace

Recomputed recompute(Run& run) {
    Recomputed r;
    // one year record for the whole run: each table opened once, each changed row written once
    withYearRecord(run, [&](YearRecord&) {
        // This variant leaves the tax computation to the caller, so ctax() must follow. On a
        // refusal nothing was stored, and the reason is already among run.messages.
        r.rollup = setmonthBeforeComputing(run);
        if (!r.rollup.refused) {
            ctax(run);
            // the engine spreads the tax stored before it; spread once more so the plan
            // follows the tax just computed, and a later recompute finds nothing to change
            atded(run);
        }
    });
    r.messages = run.messages;
    return r;
}

std::vector<std::string> recomputeAll(const std::string& appFolder, const std::string& ccode,
                                      const std::string& year, int xcat, const EmployeeProgress& progress) {
    // base serves for the company's tables and paths only; "X" fills the place of an employee code
    // and is never computed.
    Run base = runFor(appFolder, ccode, year, "X");
    std::vector<std::string> codes;
    {
        dbf::Table a = dbf::Table::open(base.zarelTable("assessee"));
        std::set<std::string> seen;
        // A code found in several rows is taken once, at its first place, so no employee is
        // computed twice.
        for (uint32_t r : rows::ofYear(a, year)) {
            std::string code = rows::trimmed(a.record(r).text("code"));
            if (!code.empty() && seen.insert(code).second) codes.push_back(code);
        }
    }
    std::vector<std::string> messages;
    auto keep = [&](const std::vector<std::string>& more) {
        for (const std::string& m : more)
            if (std::find(messages.begin(), messages.end(), m) == messages.end()) messages.push_back(m);
    };
    const int total = int(codes.size());
    int done = 0;
    // each employee's tables are read once: the cache does not keep them all
    const dbf::ReadOnce once(paths::join({base.zarel, base.form}));
    for (const std::string& code : codes) {
        // For three employees the calls carry done = 0, 1 and 2, and the closing call below
        // carries 3 of 3. A refused code is counted as well, so the count still reaches the total.
        if (progress) progress(code, done, total);
        ++done;
        if (!paths::isSafeCode(code)) {
            keep({paths::refusedCodeMessage("employee code", code)});
            continue;
        }
        Run run = runFor(appFolder, ccode, year, code);
        run.xcat = xcat;
        // Keeps the single runs from updating the company totals, which rebuildCompanyTotals()
        // makes once after the loop.
        run.keepCompanyTotals = false;
        keep(recompute(run).messages);
    }
    if (progress) progress({}, total, total);
    if (hasTaxRules(year)) rebuildCompanyTotals(base);
    return messages;
}

std::optional<std::string> recomputeEmployee(const std::string& appFolder, const std::string& ccode,
                                             const std::string& year, const std::string& code, int xcat) {
    // A table error becomes a message for the ledger; other exceptions pass through. A returned
    // message does not by itself mean that nothing was computed.
    try {
        Run run = runFor(appFolder, ccode, year, code);
        run.xcat = xcat;
        const Recomputed r = recompute(run);
        if (r.messages.empty()) return std::nullopt;
        return joinMessages(r.messages);
    } catch (const dbf::DbfError& e) {
        return std::string(e.what());
    }
}

void registerTaxEngine() {
    ledger::setEmployeeRecompute([](const ledger::RecomputeRequest& q) {
        // The globals are read at each request, not at registration, so a later change of xcat is
        // followed.
        const shell::Globals& g = shell::globals();
        return recomputeEmployee(company::kit::appFolder(), q.ccode, q.year, q.ecode, g.xcat);
    });
    registerIncomeWindowOpener();
    registerDeductionOpeners();
}

}  // namespace tav::taxengine
