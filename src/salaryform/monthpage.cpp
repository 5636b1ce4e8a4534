/*
 * Runs one month page of the salary form: it keeps the amounts in boxes_, applies the rules as
 * boxes are entered and left, opens the detail sheets, and loads and stores the month. Typing only
 * changes a box; the totals follow when a box is left or entered or a sheet hands a value back.
 * The widget is optional and merely shows what the controller holds. Before a sheet opens, the
 * page's heads go to the transfer row and the page becomes the active month. A save writes the
 * month and its roll-up as one group, then refreshes the form.
 */
#include "salaryform/monthpage.h"

#include <algorithm>
#include <set>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "salaryform/monthload.h"
#include "salaryform/monthpage_form.h"
#include "salaryform/monthsave.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "taxengine/calc.h"
#include "taxengine/rollup.h"
#include "taxengine/rows.h"

namespace tav::salaryform {

namespace {

// PF wage ceiling and the capped PF, by assessment year.
struct PfCeiling {
    taxengine::Ay from;
    int ceiling, cap;
    const char* source;
};
// Each cap is 12 percent of its ceiling, 6500 giving 780 and 15000 giving 1800, so the two must
// change together.
constexpr PfCeiling kPfCeilings[] = {
    {2010, 6500, 780, "the EPF wage ceiling"},
    {2015, 15000, 1800, "the EPF wage ceiling of 1 September 2014"},
};

// Null both when the year can't be read and when no row of the table applies to it.
const PfCeiling* pfCeiling(const std::string& year) {
    const std::optional<taxengine::Ay> ay = taxengine::ayOf(year);
    return ay ? calendar::ruleFor(kPfCeilings, *ay) : nullptr;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative char values.
    for (char& c : out) c = char(std::tolower((unsigned char)c));
    return out;
}

// Every box of the page, by lower-case control name.
const char* const kAllBoxes[] = {"salary",    "allow3_rcd", "allow1_rcd", "annuity",   "allow3_exm", "bonus",
                                 "arrears",   "advance",    "comm_amt",   "allow1_tax", "allow_amt", "allow_exm",
                                 "allow_tax", "perk_tax",   "leav_encas", "leav_exm",  "leav_tax",   "grat_tax",
                                 "uncom_tax", "comu_tax",   "vrs_tax",    "grat_rcd",  "uncom_rcd",  "comu_rcd",
                                 "vrs_rcd",   "gross",      "emp_tax",    "n_taxable", "pf_empe",    "allow2_rcd",
                                 "tax",       "surcharge",  "cess",       "tds",       "net_salary", "pgross"};

// The user can neither enter nor type into these; rules, loads and setValue() still change them.
const std::set<std::string> kNeverEntered = {"allow3_exm", "grat_tax", "uncom_tax", "comu_tax", "vrs_tax",
                                             "grat_rcd",   "uncom_rcd", "comu_rcd", "vrs_rcd",  "tds"};
// Leaving one of these needs only the totals worked out again.
const std::set<std::string> kLeaveTotals = {"salary",   "allow1_rcd", "annuity",  "bonus",   "arrears",
                                            "advance",  "comm_amt",   "allow_tax", "perk_tax", "leav_tax",
                                            "emp_tax",  "pf_empe",    "allow2_rcd"};
// Leaving one of these works out leav_tax first, then the totals.
const std::set<std::string> kLeaveLeaveRule = {"leav_encas", "leav_exm", "allow1_tax"};
// These add up to tds, and they are also the boxes a locked month closes to the user.
const std::set<std::string> kLeaveTds = {"tax", "surcharge", "cess"};
const std::set<std::string> kEnterTotals = {"leav_encas", "perk_tax", "emp_tax", "allow1_tax"};

// Built anew for each action, so a change of employee, year or form in the globals is picked up.
// It can throw a DbfError, so callers keep it inside a try.
taxengine::Run currentRun() {
    const shell::Globals& g = shell::globals();
    taxengine::Run run = taxengine::runFor(company::kit::appFolder(), g.xccode, g.xyear, g.xcode);
    run.form = g.xform;
    run.xcat = g.xcat;
    run.msalshow = g.msalshow;
    return run;
}

}  // namespace

// Types 1 and 2 compute the amount unless it is fixed, type 4 gives 0, and other types keep what
// was typed. A rate of 99 applies the year's ceiling: with 15000 and 1800, a wage of 20000 gives
// 1800 and a wage of 10000 gives 1200. Other rates take 12 percent of the whole wage. The result,
// typed amounts included, is rounded to a whole number.
Decimal pfByRule(int pfType, bool pfFixed, const Decimal& pfRate, const std::string& year, const Decimal& wage,
                 const Decimal& typed) {
    Decimal pf = typed;
    if ((pfType == 1 || pfType == 2) && !pfFixed) {
        if (pfRate == Decimal(99)) {
            // a year without a ceiling in the table has no rule: the box keeps its amount
            if (const PfCeiling* c = pfCeiling(year))
                pf = wage > Decimal(c->ceiling) ? Decimal(c->cap) : wage * Decimal(12) / Decimal(100);
        } else {
            pf = wage * Decimal(12) / Decimal(100);
        }
    } else if (pfType == 4) {
        pf = Decimal(0);
    }
    return pf.rounded(0);
}

Decimal daFromPercent(const Decimal& basic, const Decimal& gradePay, const Decimal& percent, const Decimal& typed) {
    // Without a percentage the typed amount stands, unrounded. With one, 10000 and 2000 at 50
    // percent give 6000.
    if (!(percent > Decimal(0))) return typed;
    return ((basic + gradePay) * percent / Decimal(100)).rounded(0);
}

MonthPageController::MonthPageController(int eno, MonthPageHost& host, QWidget* parent)
    : eno_(eno), host_(host), parent_(parent) {
    // Creates every box up front. recompute() reads boxes with at(), which throws on a missing
    // name, and setValue() and type() ignore names not in the map.
    for (const char* b : kAllBoxes) boxes_[b] = Decimal(0);
}

MonthPageController::~MonthPageController() {
    // Another page may have become active since, so the link is cleared only if it still points
    // here.
    if (activeMonth() == this) setActiveMonth(nullptr);
    delete widget_;
}

// Made on first request; until then the page works without a widget and refreshWidget() does
// nothing.
QWidget* MonthPageController::widget() {
    if (!widget_) {
        widget_ = new MonthPageWidget(*this, parent_);
        refreshWidget();
    }
    return widget_;
}

void MonthPageController::refreshWidget() {
    if (widget_) widget_->showPage();
}

// ---- boxes ----

Decimal MonthPageController::value(std::string_view control) const {
    const auto it = boxes_.find(lower(control));
    if (it != boxes_.end()) return it->second;
    // The type is kept outside boxes_, so it can be read by name here but setValue() passes it
    // over. Unknown names read as 0.
    if (lower(control) == "pf_type") return Decimal(pfType_);
    return Decimal(0);
}

// Doesn't ask canEnter(), so a sheet can fill boxes closed to the user. Only the totals follow:
// leav_tax and tds are not worked out again here.
void MonthPageController::setValue(std::string_view control, const Decimal& v) {
    const auto it = boxes_.find(lower(control));
    if (it == boxes_.end()) return;
    it->second = v;
    recompute();
    refreshWidget();
}

void MonthPageController::focus(std::string_view control) {
    const std::string name = lower(control);
    if (widget_) widget_->focusBox(name);
    // the widget's own focus event has run the box's rule when it took the focus
    if (focused_ != name) enter(name);
}

bool MonthPageController::canEnter(std::string_view control) const {
    const std::string name = lower(control);
    if (kNeverEntered.count(name)) return false;
    // A locked month keeps its tax, surcharge and cess, and tds, their sum, can't be entered in
    // any month.
    if (locked_ && kLeaveTds.count(name)) return false;
    return true;
}

// ---- rules ----

void MonthPageController::recompute() {
    auto b = [&](const char* n) { return boxes_.at(n); };
    // The order counts, as each total reads the one before. With salary 30000, allow1_rcd 5000,
    // emp_tax 1000, pf_empe 1800 and tds 2000, gross is 35000, n_taxable 34000 and net_salary
    // 30200.
    boxes_["gross"] = b("salary") + b("allow1_tax") + b("allow1_rcd") + b("annuity") + b("comm_amt") + b("bonus") +
                      b("advance") + b("arrears") + b("allow_tax") + b("perk_tax") + b("leav_tax") + b("grat_tax") +
                      b("uncom_tax") + b("comu_tax") + b("vrs_tax");
    boxes_["n_taxable"] = b("gross") - b("emp_tax");
    boxes_["net_salary"] = b("n_taxable") - (b("pf_empe") + b("allow2_rcd") + b("tds"));
    // Takes the amounts received where gross takes the taxable part, such as allow_amt for
    // allow_tax and leav_encas for leav_tax, and leaves out perk_tax.
    boxes_["pgross"] = b("salary") + b("allow1_tax") + b("allow1_rcd") + b("annuity") + b("comm_amt") + b("bonus") +
                       b("advance") + b("arrears") + b("allow_amt") + b("leav_encas") + b("grat_rcd") +
                       b("uncom_rcd") + b("comu_rcd") + b("vrs_rcd");
}

// Has to run before recompute(), because gross includes leav_tax.
void MonthPageController::leaveRule() { boxes_["leav_tax"] = boxes_["leav_encas"] - boxes_["leav_exm"]; }

// Has to run before recompute(), because net_salary subtracts tds.
void MonthPageController::tdsRule() { boxes_["tds"] = boxes_["tax"] + boxes_["surcharge"] + boxes_["cess"]; }

void MonthPageController::daRule() {
    boxes_["allow1_rcd"] =
        daFromPercent(boxes_["salary"], boxes_["annuity"], boxes_["allow3_rcd"], boxes_["allow1_rcd"]);
}

// Sets pf_empe alone. The box's own amount goes in as the typed one, so types without a rule keep
// it, and leaving pf_empe brings the totals up to date.
void MonthPageController::pfRule() {
    const shell::Globals& g = shell::globals();
    const Decimal wage = boxes_["salary"] + boxes_["allow1_rcd"] + boxes_["annuity"] + boxes_["arrears"];
    boxes_["pf_empe"] = pfByRule(pfType_, g.xpffix, g.xpfrate, g.xyear, wage, boxes_["pf_empe"]);
}

// ---- events ----

void MonthPageController::type(std::string_view control, const Decimal& v) {
    // Stores the amount without running a rule; leave() does that. Unknown and closed boxes ignore
    // the typing.
    const auto it = boxes_.find(lower(control));
    if (it != boxes_.end() && canEnter(control)) it->second = v;
}

void MonthPageController::choosePfType(int position) { pfType_ = position >= 1 && position <= 4 ? position : 0; }

// Some boxes are worked out at the moment they are entered, so the user sees the current figure
// before changing it. A closed box does nothing and doesn't count as focused.
void MonthPageController::enter(std::string_view control) {
    const std::string name = lower(control);
    if (!canEnter(name)) return;
    focused_ = name;
    if (kEnterTotals.count(name)) recompute();
    else if (name == "allow1_rcd") daRule();
    else if (name == "pf_empe") pfRule();
    refreshWidget();
    // Comes last because opening the sheet disables the form; entering allow_amt is enough to open
    // it.
    if (name == "allow_amt") openSheet("allowances", false);
}

void MonthPageController::leave(std::string_view control) {
    const std::string name = lower(control);
    if (!canEnter(name)) return;
    // If another box has been entered in the meantime, its name is left in place.
    if (focused_ == name) focused_.clear();
    if (kLeaveLeaveRule.count(name)) {
        leaveRule();
        recompute();
    } else if (kLeaveTds.count(name)) {
        tdsRule();
        recompute();
    } else if (kLeaveTotals.count(name)) {
        recompute();
    } else if (name == "pf_type") {
        pfRule();
    }
    refreshWidget();
}

void MonthPageController::click(std::string_view control) {
    const std::string name = lower(control);
    if (name != "perk_tax") return;
    // Entering runs the totals first, so the sheet starts from current figures; a box that already
    // has the focus isn't entered twice.
    if (focused_ != name) enter(name);
    openSheet("perquisite", true);
}

void MonthPageController::pressEnter(std::string_view control) {
    // The key opens the sheet only when there is an amount; a click opens it even at 0.
    if (lower(control) == "perk_tax" && boxes_["perk_tax"] > Decimal(0)) openSheet("perquisite", true);
}

void MonthPageController::openSheet(const char* opener, bool withAllowTax) {
    shell::Globals& g = shell::globals();
    try {
        // Written before anything else changes: the sheet works on this stored row, so when the
        // write fails the form stays enabled and no sheet opens.
        writeTransferHeads(currentRun(), eno_, boxes_, withAllowTax);
    } catch (const dbf::DbfError& e) {
        ui::messagebox(ui::fromCp1252(e.what()), ui::style::Exclamation);
        return;
    }
    // Set before the opener runs, since the sheet finds its page through activeMonth().
    setActiveMonth(this);
    host_.setFormEnabled(false);
    g.msalshow = false;
    if (!shell::runOpener(opener)) {
        // no sheet to hand the form back: the form stays usable
        host_.setFormEnabled(true);
        g.msalshow = true;
    }
}

// ---- loaders ----

void MonthPageController::prepare() { pfType_ = 2; }

void MonthPageController::load(bool tab) {
    // A failure gives an empty run, which the test below treats like having no current employee:
    // the page stays as it is.
    taxengine::Run run = [] {
        try {
            return currentRun();
        } catch (const dbf::DbfError&) {
            return taxengine::Run{};
        }
    }();
    if (run.code.empty()) return;
    try {
        const MonthLoad l = loadMonth(run, eno_, tab);
        // A month without a row leaves the boxes and the PF type as they were.
        if (l.row) {
            for (const auto& [name, v] : *l.row) boxes_[name] = v;
            pfType_ = l.pfType;
        }
        if (l.tax) {
            boxes_["tds"] = l.tax->tds;
            boxes_["tax"] = l.tax->tax;
            boxes_["surcharge"] = l.tax->surcharge;
            boxes_["cess"] = l.tax->cess;
            // From here canEnter() decides whether tax, surcharge and cess can be changed.
            locked_ = l.tax->locked;
        }
    } catch (const dbf::DbfError&) {
        // the loaders show nothing: the page keeps what it held
    }
    // the stored taxable salary stands; the other three follow the boxes
    auto b = [&](const char* n) { return boxes_.at(n); };
    // recompute() overwrites n_taxable with gross less emp_tax, so the stored figure is put aside
    // and put back. If 34000 is stored and the boxes give 34500, 34000 stays and net_salary is
    // taken from it.
    const Decimal stored = b("n_taxable");
    recompute();
    boxes_["n_taxable"] = stored;
    boxes_["net_salary"] = stored - (b("pf_empe") + b("allow2_rcd") + b("tds"));
    focused_.clear();
    refreshWidget();
}

// Fills the boxes without remaking the transfer row or making this month the active one.
void MonthPageController::openLoad() { load(false); }

void MonthPageController::tabLoad() {
    shell::Globals& g = shell::globals();
    host_.setCaption(QStringLiteral("Salary data of   -    ") +
                     ui::fromCp1252(taxengine::rows::trimmed(g.xname)) +
                     QStringLiteral("  -  for the month  -  ") + QString::fromLatin1(monthCaption(eno_)));
    g.xmnth = eno_;
    // Month number, active page and transfer row change together, so a sheet opened next works on
    // this month.
    setActiveMonth(this);
    load(true);
}

// ---- saves ----

void MonthPageController::store(bool copy) {
    shell::Globals& g = shell::globals();
    g.xmnth = eno_;
    setActiveMonth(this);
    // Both outlive the try because their messages and rent results are used after the commit.
    taxengine::Run run;
    taxengine::RollupResult rolled;
    try {
        run = currentRun();
        // the month, its roll-up and the company's totals are stored together or not at all
        dbf::WriteGroup group(run.company);
        try {
            // A returned text is a refusal, not an error: the group is rolled back and the text
            // shown.
            const std::string refused = storeMonth(run, eno_, boxes_, pfType_, copy);
            if (!refused.empty()) {
                group.rollback();
                ui::messagebox(ui::fromCp1252(refused), ui::style::Exclamation);
                return;
            }
            // the year rolled up and computed again
            rolled = taxengine::setmonth(run);
        } catch (const dbf::DbfError& e) {
            // Errors before the commit undo the group and get the extra line; a failing commit
            // skips this handler and brings its own text.
            group.rollback();
            throw dbf::DbfError(std::string(e.what()) + "\nNothing of this month was stored.");
        }
        group.commit();   // says itself what was stored when it fails
    } catch (const dbf::DbfError& e) {
        ui::messagebox(ui::fromCp1252(e.what()), ui::style::Exclamation);
        return;
    }
    // what the engine has to say, once each
    for (const std::string& m : run.messages) ui::messagebox(ui::fromCp1252(m), ui::style::Exclamation);
    // A refused roll-up leaves the rent globals at their former values.
    if (!rolled.refused) {
        g.hrlacamt = rolled.rentPaid;
        g.hrlac = rolled.rentAbove100000;
    }
    // Reached only after the commit, so the form reads stored figures.
    host_.refreshAfterSave();
    ui::messagebox(QStringLiteral("Salary Updated for ") + ui::fromCp1252(g.xname), ui::style::Information, 4096,
                   QStringLiteral("Tavrolenix"));
    // after the message, so that the landlords' window is the one in front
    if (rolled.askForLandlords) shell::runOpener("landlord");
}

void MonthPageController::save() { store(false); }
void MonthPageController::saveCopy() { store(true); }

// Has to run before a form asks monthPageFactory() for a page.
void registerMonthPage() {
    setMonthPageFactory([](int eno, MonthPageHost& host, QWidget* parent) -> std::unique_ptr<MonthPage> {
        return std::make_unique<MonthPageController>(eno, host, parent);
    });
}

}  // namespace tav::salaryform
