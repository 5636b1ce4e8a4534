/*
 * Reruns one employee in a single call: the settings are read from `assessee`, put into the
 * globals, and the engine recomputes on them. Messages gathers what the engine tells over several
 * employees, so the same collector is meant to be passed to each call.
 */
#include "computation/rerun.h"

#include <algorithm>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "shell/globals.h"
#include "taxengine/recompute.h"
#include "taxengine/rows.h"

namespace tav::computation {

std::optional<EmployeeSettings> employeeSettings(const certificates::Context& c, const std::string& code) {
    const dbf::Table t = dbf::Table::open(paths::join({c.zarel(), "assessee"}));
    const auto row = taxengine::rows::firstOf(taxengine::rows::ofEmployee(t, c.year, code));
    if (!row) return std::nullopt;
    const dbf::RecordView v = t.record(*row);
    EmployeeSettings s;
    const std::string sex = taxengine::rows::trimmed(v.text("sex"));
    // A blank sex keeps the default "M" of EmployeeSettings.
    if (!sex.empty()) s.sex = sex;
    s.dob = v.date("dob");
    s.taxon = v.number("taxon").toInt() == 2 ? 2 : 1;
    s.disabled = v.number("bf4").toInt() == 2;
    return s;
}

void makeCurrent(const EmployeeSettings& s) {
    shell::Globals& g = shell::globals();
    g.xsex = s.sex;
    g.xdob = s.dob;
    g.tax_on = s.taxon;
    g.d80u = s.disabled;
}

void Messages::add(const std::string& text) {
    // A linear search keeps the order first told; a text counts as repeated only when it matches
    // exactly.
    if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) texts_.push_back(text);
}

void Messages::add(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) add(t);
}

bool rerunEmployee(const certificates::Context& c, int xcat, const std::string& code, Messages& told) {
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("employee code", code));
    // The globals are set before the run is built and recomputed, so the engine works on this
    // employee's settings.
    if (const auto s = employeeSettings(c, code)) makeCurrent(*s);
    taxengine::Run run = taxengine::runFor(c.appDir, c.ccode, c.year, code);
    run.xcat = xcat;
    run.form = c.form;
    const taxengine::Recomputed r = taxengine::recompute(run);
    told.add(r.messages);
    // The messages were added above, so a refused roll-up still leaves its reasons in `told`.
    return !r.rollup.refused;
}

}  // namespace tav::computation
