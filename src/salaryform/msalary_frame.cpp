/*
 * Runs the salary form's session for one employee and year and keeps the summary panel in step
 * with the tables. open() prepares the month rows, makes the pages and does the first computation;
 * clicks, focus and edits are ignored until it has finished and again after closed(). A refresh
 * runs setmonth() where needed, then ctax(), and reads the Assessee boxes with fill() after that.
 * The globals carry the month, the regime and the flags shared with other forms. Table errors end
 * as messages.
 */
#include "salaryform/msalary_frame.h"

#include "platform/dbf/together.h"

#include "salaryform/empselc.h"

#include <QApplication>
#include <QWidget>

#include "company/tablekit.h"
#include "ledger/empayment.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/text.h"
#include "schema/layouts.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "taxengine/calc.h"
#include "taxengine/rollup.h"
#include "taxengine/rows.h"

namespace tav::salaryform {

namespace rows = taxengine::rows;
using dbf::Table;

bool regimeChoosable(std::string_view year) {
    const auto ay = taxengine::ayOf(year);
    return ay && taxengine::hasTaxRules(*ay) && taxengine::hasNewRegime(*ay);
}

namespace {

int visibleWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) ++n;
    return n;
}

}  // namespace

// The employee and year are fixed here; a later change of these globals does not move the frame to
// another employee. The folder in who_.zarel is set by open().
SalaryFrame::SalaryFrame(ui::Ask ask, FrameView* view) : ask_(std::move(ask)), view_(view) {
    const shell::Globals& g = shell::globals();
    who_.year = rows::trimmed(g.xyear);
    who_.code = rows::trimmed(g.xcode);
    who_.form = g.xform;
    name_ = rows::trimmed(g.xname);
}

SalaryFrame::~SalaryFrame() { closed(); }

MonthPage* SalaryFrame::page(int eno) const {
    return eno >= 1 && eno <= 12 ? pages_[size_t(eno - 1)].get() : nullptr;
}

taxengine::Run SalaryFrame::engineRun() const {
    const shell::Globals& g = shell::globals();
    taxengine::Run run = taxengine::runFor(company::kit::appFolder(), g.xccode, who_.year, who_.code);
    run.xcat = g.xcat;
    run.msalshow = g.msalshow;
    return run;
}

void SalaryFrame::tell(const std::vector<std::string>& messages) {
    for (const std::string& m : messages)
        if (told_.insert(m).second && ask_) ask_(m, ui::style::Ok + ui::style::Exclamation);
}

void SalaryFrame::ctax() {
    try {
        taxengine::Run run = engineRun();
        taxengine::ctax(run);
        tell(run.messages);
    } catch (const dbf::DbfError& e) {
        tell({e.what()});
    }
}

// The globals change only when the roll-up was not refused, so after a refusal or a table error
// they keep their former values. On an error the caller gets the result as it was constructed.
taxengine::RollupResult SalaryFrame::setmonth() {
    taxengine::RollupResult r;
    try {
        taxengine::Run run = engineRun();
        r = taxengine::setmonth(run);
        tell(run.messages);
        if (!r.refused) {
            shell::Globals& g = shell::globals();
            g.hrlacamt = r.rentPaid;
            g.hrlac = r.rentAbove100000;
            g.va80hhe = r.va80hhe;
        }
    } catch (const dbf::DbfError& e) {
        tell({e.what()});
    }
    return r;
}

void SalaryFrame::fill(unsigned sets) {
    try {
        panel_.fill(who_, sets);
    } catch (const dbf::DbfError& e) {
        tell({e.what()});
    }
    if (view_) view_->showPanel();
}

void SalaryFrame::upgradeSalaryTable() { addColumnsAtCount(who_.employeeTable("salary"), "salary", 230); }

// service_ is cleared first, so an unmapped year, a missing employee row or a failed read leaves
// no months of a former look-up behind.
void SalaryFrame::loadServiceMonths() {
    service_ = {};
    const auto ay = taxengine::ayOf(who_.year);
    if (!ay) return;
    const Table t = Table::open(who_.zarelTable("empmast"));
    if (auto r = rows::firstOf(rows::ofEmployee(t, who_.year, who_.code))) {
        const auto rec = t.record(*r);
        service_ = taxengine::monthsOfService(*ay, rec.date("date_join"), rec.date("date_leave"));
    }
}

// The month number goes into the globals and the tab is shown before the page loads; if the load
// fails, the month stays active and the error is told.
void SalaryFrame::makeActive(int eno) {
    shell::globals().xmnth = eno;
    active_ = eno;
    setCaption(ui::fromCp1252("Salary data of   -    " + name_ + "  -  for the month  -  ") +
               QString::fromLatin1(monthCaption(eno)));
    if (view_) view_->showActivePage(eno);
    if (MonthPage* p = page(eno)) {
        setActiveMonth(p);
        try {
            p->tabLoad();
        } catch (const dbf::DbfError& e) {
            tell({e.what()});
        }
    }
}

bool SalaryFrame::open(QWidget* pageParent) {
    shell::Globals& g = shell::globals();
    // The code becomes part of table paths, so it is checked before the first one is built. This
    // is the one case that returns false; later table errors are told and the opening goes on.
    if (!paths::isSafeCode(who_.code)) {
        tell({paths::refusedCodeMessage("employee code", who_.code)});
        return false;
    }
    try {
        who_.zarel = paths::resolve(paths::join({company::kit::appFolder(), g.xccode, "zarel"}));
        // the year's month rows, before any page exists
        const std::string months = who_.employeeTable("msalary");
        if (Table::exists(months)) {
            dbf::StoredAtEnd storedAtEnd(who_.zarel);   // the year's rows made whole, a failed write heard
            Table t = Table::open(months);
            ledger::addMissingMonthRows(t, who_.year, g.xcode);
            t.close();
        } else {
            tell({"The table msalary of employee " + who_.code + " is missing."});
        }
    } catch (const dbf::DbfError& e) {
        tell({e.what()});
    }

    // The twelve pages are made before prepare() is called on the first. Without a factory, or
    // where it returns null, addPage() below receives a null widget.
    if (const MonthPageFactory& make = monthPageFactory()) {
        for (int eno = 1; eno <= 12; ++eno) pages_[size_t(eno - 1)] = make(eno, *this, pageParent);
        hasPages_ = true;
        for (auto& p : pages_)
            if (p) p->prepare();
    }
    if (view_)
        for (int eno = 1; eno <= 12; ++eno) view_->addPage(eno, page(eno) ? page(eno)->widget() : nullptr);

    // Set before the first ctax(), because engineRun() copies it into the run.
    g.msalshow = true;
    g.hrlacamt = Decimal();
    setCaption(ui::fromCp1252("Salary    -    " + name_ + "  Click on month for ENTRY / SELECT "));
    regimeEnabled_ = regimeChoosable(who_.year);
    // The new method needs both a choosable year and tax_on 2; with tax_on 2 in a year without the
    // choice, regime_ is still 1.
    regime_ = regimeEnabled_ && g.tax_on == 2 ? 2 : 1;

    try {
        loadServiceMonths();
    } catch (const dbf::DbfError& e) {
        tell({e.what()});
    }
    if (view_)
        for (int eno = 1; eno <= 12; ++eno) view_->showPageEnabled(eno, service_.contains(eno));
    try {
        upgradeSalaryTable();
    } catch (const dbf::DbfError& e) {
        tell({"The salary table of employee " + who_.code + " could not be brought up to date: " + e.what()});
    }
    fill(boxset::Months);
    ctax();
    fill(boxset::Assessee | boxset::Previous | boxset::OwnTaxable);
    // With service from month 4 to 12, nine pages are loaded and month 4 becomes the active one;
    // an empty service leaves no month active.
    if (!service_.empty()) {
        for (int eno = service_.first; eno <= service_.last; ++eno) {
            MonthPage* p = page(eno);
            if (!p) continue;
            try {
                p->openLoad();
            } catch (const dbf::DbfError& e) {
                tell({e.what()});
            }
        }
        makeActive(service_.first);
    }
    // Set last, so focus returning from a message during the opening starts no refresh.
    opened_ = true;
    return true;
}

void SalaryFrame::activated() {
    if (!opened_ || refreshing_ || !formEnabled_) return;
    told_.clear();
    refreshOnFocus();
}

void SalaryFrame::enabledChanged(bool enabled) { formEnabled_ = enabled; }

// The regime is written back to the globals before setmonth() and ctax() run, in that order. The
// steps catch table errors themselves, so refreshing_ is cleared after such a failure too.
void SalaryFrame::refreshOnFocus() {
    // a message shown meanwhile gives the focus back to the form: no second run
    refreshing_ = true;
    shell::Globals& g = shell::globals();
    g.tax_on = regime_;
    setmonth();
    ctax();
    fill(boxset::Assessee | boxset::Relief | boxset::Regimes | boxset::Previous | boxset::OwnTaxable |
         boxset::OwnGross);
    refreshing_ = false;
}

void SalaryFrame::tabClicked(int eno) {
    if (!opened_ || !formEnabled_ || !pageEnabled(eno)) return;
    makeActive(eno);
}

void SalaryFrame::regimeChosen(int position) {
    if (!opened_ || !regimeEnabled_ || (position != 1 && position != 2)) return;
    told_.clear();
    regime_ = position;
    shell::Globals& g = shell::globals();
    try {
        dbf::storedTogether(who_.zarel, [&] {   // durable, and a failed write heard
            Table a = Table::open(who_.zarelTable("assessee"));
            if (auto r = rows::firstOf(rows::ofEmployee(a, who_.year, who_.code))) a.replace(*r, "taxon", Decimal(position));
        });
    } catch (const dbf::DbfError& e) {
        tell({e.what()});
    }
    g.tax_on = position;
    // This result is kept because refreshOnFocus() runs the roll-up again and drops its own.
    const taxengine::RollupResult r = setmonth();
    ctax();
    refreshOnFocus();
    // the landlords are asked for from here (and from a save), never on a return to the form
    if (r.askForLandlords) linkClicked("Command1");
}

void SalaryFrame::reliefLeft(Decimal amount) {
    if (!opened_) return;
    told_.clear();
    try {
        dbf::storedTogether(who_.zarel, [&] {   // durable, and a failed write heard
            Table a = Table::open(who_.zarelTable("assessee"));
            if (auto r = rows::firstOf(rows::ofEmployee(a, who_.year, who_.code))) a.replace(*r, "r_89", amount);
        });
    } catch (const dbf::DbfError& e) {
        tell({e.what()});
        return;
    }
    ctax();
    fill(boxset::Assessee);
}

void SalaryFrame::panelBoxEntered(std::string_view box) {
    if (!opened_) return;
    told_.clear();
    if (box == "Text16" || box == "Text22") {
        ctax();
        fill(boxset::Assessee | boxset::OwnTaxable);
    } else if (box == "Text23") {
        ctax();
        fill(boxset::Assessee);
    }
}

bool SalaryFrame::linkAvailable(std::string_view control) {
    const PanelLink* l = panelLink(control);
    return l && shell::hasOpener(l->opener);
}

// The window passes box names here as well as button names, which is why the Command2 test looks
// at l->control and not at the argument. A name without a link entry is ignored.
void SalaryFrame::linkClicked(std::string_view control) {
    const PanelLink* l = panelLink(control);
    if (!opened_ || !l || !shell::hasOpener(l->opener)) return;
    if (!regimeEnabled_ && std::string_view(l->control) == "Command2") return;
    shell::Globals& g = shell::globals();
    if (!l->disablesForm) {
        shell::runOpener(l->opener);
        return;
    }
    // Two windows before and two after, with msalshow still false, mean that nothing opened, and
    // the form is enabled again. Three after mean that a new form is up, and the salary form stays
    // disabled.
    const int before = visibleWindows();
    setFormEnabled(false);
    g.msalshow = false;
    shell::runOpener(l->opener);
    // a form that refused to open must not leave the salary form disabled for good
    if (visibleWindows() <= before && !g.msalshow) {
        setFormEnabled(true);
        g.msalshow = true;
    }
}

void SalaryFrame::computationInExcel() {
    if (opened_ && shell::hasOpener("mcomput")) shell::runOpener("mcomput");
}

// The opener is checked first, so the form is not closed for nothing. closed() is called outright
// because the window's own destruction comes later, while the flags must be set before the
// statement runs.
void SalaryFrame::salaryDetail() {
    if (!opened_ || !shell::hasOpener("sal_det_b")) return;
    if (view_) view_->closeForm();
    closed();
    shell::runOpener("sal_det_b");
}

// May be called more than once, from salaryDetail(), the window's destructor and the frame's own;
// the first call does the work. opened_ goes false first so that events raised by the teardown are
// ignored, and the active month is dropped before its page is deleted.
void SalaryFrame::closed() {
    if (!opened_) return;
    opened_ = false;
    setActiveMonth(nullptr);
    // the pages go while the window that holds their widgets still stands
    for (auto& p : pages_) p.reset();
    shell::Globals& g = shell::globals();
    g.emp = true;
    g.msalshow = false;
    shell::refreshOwnMenu(shell::mainWindow());
}

void SalaryFrame::setCaption(const QString& caption) {
    caption_ = caption;
    if (view_) view_->showCaption(caption);
}

void SalaryFrame::refreshAfterSave() {
    told_.clear();
    fill(boxset::OwnTaxable | boxset::OwnGross | boxset::Months);
    ctax();
    fill(boxset::Assessee | boxset::Regimes);
}

void SalaryFrame::setFormEnabled(bool enabled) {
    formEnabled_ = enabled;
    if (view_) view_->showFormEnabled(enabled);
}

}  // namespace tav::salaryform
