/*
 * Runs the settlement dialog for leave encashment, gratuity and pension. openFullFinal finds the
 * employee's rows, shuts the salary form and builds the dialog; leave stores an amount and then
 * works out what depends on it. The rules read their inputs back from the tsalary row, so an
 * amount must be stored before its rule runs. closeBox copies the results to the month page and
 * enables the salary form again. A year without limits is noted in yearRefused_, which turns both
 * rules off.
 */
#include "salarysheets/fullfinal.h"

#include <QWidget>
#include <stdexcept>

#include "company/tablekit.h"
#include "salarysheets/valuation.h"
#include "shell/globals.h"
#include "taxengine/rows.h"

namespace tav::salarysheets {

// The month page's box comes first and the tsalary field second; some boxes are in capitals where
// the field is not. Of the exempt amounts only that of the leave goes to the page.
const std::vector<std::pair<const char*, const char*>> kSettlementBoxes = {
    {"leav_encas", "leav_encas"}, {"leav_exm", "leav_exm"},   {"leav_tax", "leav_tax"},   {"GRAT_RCD", "grat_rcd"},
    {"GRAT_TAX", "grat_tax"},     {"UNCOM_RCD", "uncom_rcd"}, {"UNCOM_TAX", "uncom_tax"}, {"COMU_RCD", "comu_rcd"},
    {"COMU_TAX", "comu_tax"},     {"VRS_RCD", "vrs_rcd"},     {"VRS_TAX", "vrs_tax"},
};

namespace {
const char* const kLastDrawn = "Last drawn Salary";
const char* const kAverage = "Last 10 months average salary";

bool isIn(const std::string& c, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (c == n) return true;
    return false;
}
}  // namespace

FullFinal::FullFinal(taxengine::Run run, int month, Record tsalary, Record empmast, int xcat)
    : run_(std::move(run)), month_(month), tsalary_(std::move(tsalary)), empmast_(std::move(empmast)), xcat_(xcat) {
    controls_ = {{"leav_encas", "Leave Encashment Received"},
                 {"allow2_exm", "Total number of leave taken during the tenure of employement", Kind::Amount, {}, 5},
                 {"allow2_tax", kAverage},
                 {"calculated", "Calculated Leave"},
                 {"specified", "Amount Specified"},
                 {"leav_exm", "Leave Exempted"},
                 {"leav_tax", "Leave Taxable"},
                 {"grat_rcd", "Gratuity Received"},
                 {"grat_type", "", Kind::List, {"Covered under Gratuity Act", "Any Other"}},
                 {"allow3_tax", kLastDrawn},
                 {"grat_exm", "Gratuity Exempted"},
                 {"grat_tax", "Gratuity Taxable"},
                 {"uncom_rcd", "Uncommuted Pension Received"},
                 {"uncom_exm", "Exempted"},
                 {"uncom_tax", "Taxable"},
                 {"comu_rcd", "Commuted Pension Received"},
                 {"comu_exm", "Exempted"},
                 {"comu_tax", "Taxable"},
                 {"vrs_rcd", "VRS Received"},
                 {"vrs_exm", "Exempted"},
                 {"vrs_tax", "Taxable"}};
    try {
        // The gratuity ceiling is asked for only to see whether it throws. If either call does,
        // both rules stay off and typed amounts stand. ask is not set yet at this point, so
        // openFullFinal repeats the calls to tell the reason.
        specified_ = leaveEncashmentLimit(run_.year);
        gratuityCeiling(run_.year);
    } catch (const std::runtime_error& e) {
        yearRefused_ = e.what();
    }
}

// Any stored value but 2 counts as 1, so a row with no type yet is taken as covered under the
// Gratuity Act.
int FullFinal::kind() const { return tsalary_.num("grat_type") == Decimal(2) ? 2 : 1; }

std::string FullFinal::text(const std::string& control) const {
    if (control == "calculated") return calculated_ ? shown(*calculated_) : std::string();
    if (control == "specified") return shown(specified_);
    if (control == "grat_type") return {};
    return shown(tsalary_.num(control));
}

int FullFinal::choice(const std::string& control) const { return control == "grat_type" ? kind() - 1 : -1; }

// The VRS boxes stay hidden and leave passes over them, yet closeBox still sends their stored
// amounts to the page.
bool FullFinal::visible(const std::string& control) const { return control.rfind("vrs_", 0) != 0; }

std::string FullFinal::caption(const Control& c) const {
    if (c.name == "allow3_tax") return kind() == 2 ? kAverage : kLastDrawn;
    return c.caption;
}

// Items count from 0 and stored types from 1. The gratuity is worked out only when the list is
// left.
void FullFinal::pick(const std::string& control, int item) {
    if (control == "grat_type") tsalary_.set("grat_type", item + 1);
}

bool FullFinal::leave(const std::string& control, const std::string& text) {
    if (control == "grat_type") {
        gratuityRule();
        return true;
    }
    if (control.rfind("vrs_", 0) == 0) return true;
    const auto v = wholeRupees(text, control == "allow2_exm" ? 5 : 10);
    if (!v) return refuse(control, kWholeRupees);
    // These two live in the dialog alone and go with it; the other amounts are stored in the row.
    if (control == "calculated") calculated_ = *v;
    else if (control == "specified") specified_ = *v;
    else tsalary_.set(control, *v);

    // Leaving the exempt or taxable box also runs the rule, which writes its own figures over what
    // was typed unless the year was refused.
    if (isIn(control, {"leav_encas", "allow2_tax", "calculated", "specified", "leav_exm", "leav_tax"})) leaveRule();
    if (isIn(control, {"grat_rcd", "allow3_tax", "grat_exm", "grat_tax"})) gratuityRule();
    // 5000 received less 2000 exempt gives 3000. uncom_tax is not in the list, so a typed taxable
    // amount stands until one of the other two is left. The commuted pension below works the same
    // way.
    if (isIn(control, {"uncom_rcd", "uncom_exm"}))
        tsalary_.set("uncom_tax", tsalary_.num("uncom_rcd") - tsalary_.num("uncom_exm"));
    if (isIn(control, {"comu_rcd", "comu_exm"}))
        tsalary_.set("comu_tax", tsalary_.num("comu_rcd") - tsalary_.num("comu_exm"));
    return true;
}

// specified_ starts as the year's limit, but a figure typed over it is the one used here.
void FullFinal::leaveRule() {
    if (!yearRefused_.empty()) return;
    const ServiceLength s = serviceLength(empmast_.date("date_join"), empmast_.date("date_leave"));
    const LeaveValue v = leaveEncashment(xcat_, tsalary_.num("leav_encas"), s.completed, tsalary_.num("allow2_exm"),
                                         tsalary_.num("allow2_tax"), specified_);
    calculated_ = v.calculated;
    tsalary_.set({{"leav_exm", v.exempt}, {"leav_tax", v.taxable}});
}

// Passes the whole service length, where leaveRule passes only its completed part.
void FullFinal::gratuityRule() {
    if (!yearRefused_.empty()) return;
    const ServiceLength s = serviceLength(empmast_.date("date_join"), empmast_.date("date_leave"));
    const Split g = gratuity(run_.year, xcat_, kind(), tsalary_.num("grat_rcd"), s, tsalary_.num("allow3_tax"));
    tsalary_.set({{"grat_exm", g.exempt}, {"grat_tax", g.taxable}});
}

bool FullFinal::closeBox() {
    if (done) return true;
    if (salaryform::MonthBoxes* page = pageOf(month_))
        for (const auto& [box, field] : kSettlementBoxes) page->setValue(box, tsalary_.num(field));
    // The form is enabled before the page is asked for the focus, since Qt gives no keyboard focus
    // to a disabled widget.
    shell::Globals& g = shell::globals();
    if (g.msalary) g.msalary->setEnabled(true);
    g.msalshow = true;
    if (salaryform::MonthBoxes* page = pageOf(month_)) page->focus("emp_tax");
    done = true;
    return true;
}

std::unique_ptr<FullFinal> openFullFinal(const ui::Ask& ask) {
    const shell::Globals& g = shell::globals();
    auto fail = [&](const std::string& why) -> std::unique_ptr<FullFinal> {
        ask(why, ui::style::Stop);
        shell::globals().msalshow = false;
        giveBackSalaryForm();
        return nullptr;
    };
    taxengine::Run run;
    try {
        run = taxengine::runFor(company::kit::appFolder(), g.xccode, g.xyear, taxengine::rows::trimmed(g.xcode));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    Record row = tsalaryRow(run);
    if (!row.valid()) return fail("The month being entered (tsalary) is missing for employee " + run.code);
    // Shut only after the checks that can end the opening.
    if (g.msalary) g.msalary->setEnabled(false);
    auto d = std::make_unique<FullFinal>(run, g.xmnth, row, empmastRow(run), g.xcat);
    d->ask = ask;
    try {
        // A refused year is told, but the dialog still opens and takes typed amounts.
        leaveEncashmentLimit(run.year);
        gratuityCeiling(run.year);
    } catch (const std::runtime_error& e) {
        ask(e.what(), ui::style::Stop);
    }
    return d;
}

}  // namespace tav::salarysheets
