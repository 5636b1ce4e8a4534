/*
 * Prepares one employee for a computation sheet: readOwnSettings fetches the settings, makeCurrent
 * puts them into the shared globals, and rerunEmployee has the engine recompute. rerunEmployee
 * does not load the settings itself, so the caller must make them current first.
 */
#include "computation/employee_rerun.h"

#include <algorithm>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "shell/globals.h"
#include "taxengine/recompute.h"
#include "taxengine/rows.h"

namespace tav::computation {

namespace rows = taxengine::rows;

OwnSettings readOwnSettings(const certificates::Context& c, const std::string& code) {
    OwnSettings s;
    dbf::Table a = dbf::Table::open(paths::join({c.zarel(), "assessee"}));
    const auto row = rows::firstOf(rows::ofEmployee(a, c.year, code));
    // Without a row the defaults go back with `found` false, so the caller can tell them from
    // settings really read.
    if (!row) return s;
    const auto r = a.record(*row);
    s.found = true;
    // Only a stored 2 gives the new regime; 0, 1 or any other number gives 1.
    s.taxOn = r.number("taxon") == Decimal(2) ? 2 : 1;
    s.disabled = r.number("bf4") == Decimal(2);
    const std::string sex = rows::trimmed(r.text("sex"));
    s.sex = sex.empty() ? "M" : sex;
    s.dob = r.date("dob");
    return s;
}

void makeCurrent(const OwnSettings& s) {
    shell::Globals& g = shell::globals();
    g.tax_on = s.taxOn;
    g.d80u = s.disabled;
    g.xsex = s.sex;
    g.xdob = s.dob;
}

Rerun rerunEmployee(const certificates::Context& c, const std::string& code, int xcat) {
    // Checked before runFor, so an unsuitable code never gets as far as the employee's tables.
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("employee code", code));
    taxengine::Run run = taxengine::runFor(c.appDir, c.ccode, c.year, code);
    run.form = c.form;
    run.xcat = xcat;
    run.msalshow = false;
    const taxengine::Recomputed r = taxengine::recompute(run);
    return {r.rollup, r.messages};
}

void Messages::add(const std::string& text) {
    if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) texts_.push_back(text);
}

void Messages::add(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) add(t);
}

std::string leftOutMessage(const std::vector<std::string>& faults) {
    std::string text = "The computation of these employees could not be made and is left out:";
    for (const std::string& f : faults) text += "\n" + f;
    return text;
}

}  // namespace tav::computation
