/*
 * Holds the pickers' logic apart from any widget: it lists one year's companies and works out what
 * the window should show. Year, company code and mode travel in the shell globals `xyear`,
 * `xccode` and `xchoice`, so they must be set before showCompanyForm runs the form's opener.
 * openPicker and chooseYear both go through `listed`, which rewrites the one `complist` table the
 * pickers share and turns its row count into focus and, for `yearselc`, button state and heading.
 */
#include "company/pickers.h"

#include <algorithm>
#include <cstdio>

#include "company/companyform.h"
#include "company/tablekit.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/calendar.h"
#include "schema/schema.h"
#include "shell/companylock.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/startup.h"

namespace tav::company {

namespace {

using dbf::OpenMode;
using dbf::Table;
using namespace kit;


std::string defaultYear() { return shell::defaultYear(clock::today()); }

// `opening` is true only from openPicker. With companies listed, `yearselc` then starts in the
// grid only if the box shows the calendar's last year: with 2026-27 last, a default of 2025-26
// puts the focus on the year box, while choosing 2025-26 by hand leads to the grid.
PickerView listed(PickerKind kind, const std::string& boxYear, const std::string& listYear, bool opening) {
    PickerView v;
    v.boxYear = boxYear;
    v.rows = rebuildComplist(listYear);
    if (kind == PickerKind::Open) {
        v.buttonsEnabled = v.rows > 0;
        v.noCompanyHeading = v.rows == 0;
        if (v.rows == 0) v.focus = PickerFocus::NewCompany;
        else v.focus = (!opening || boxYear == calendar::last().label()) ? PickerFocus::Grid : PickerFocus::YearBox;
    } else {
        // The buttons stay enabled even with no rows; handToCompanyForm answers the empty code.
        v.focus = (opening && kind == PickerKind::Delete && v.rows > 0) ? PickerFocus::Grid : PickerFocus::YearBox;
    }
    return v;
}

}  // namespace

const char* pickerName(PickerKind kind) {
    switch (kind) {
        case PickerKind::Open: return "yearselc";
        case PickerKind::Modify: return "yearselcm";
        case PickerKind::Delete: return "yearselcd";
    }
    return "yearselc";
}

std::vector<std::string> pickerYears(PickerKind kind) {
    std::vector<std::string> years = calendar::labels();
    if (kind == PickerKind::Open) std::reverse(years.begin(), years.end());
    return years;
}

std::string complistPath() { return paths::join({appFolder(), "complist"}); }

// Reads all matching rows before `complist` is remade, so a missing column throws with the former
// list still in place. No `company` table counts as no companies and gives an empty list.
int rebuildComplist(const std::string& year) {
    const std::string wanted = trimmed(year);
    std::vector<std::pair<std::string, std::string>> rows;
    const std::string companyPath = paths::join({appFolder(), "company"});
    if (Table::exists(companyPath)) {
        Table c = Table::open(companyPath);
        const int code = c.fieldIndex("ccode"), name = c.fieldIndex("cname"), y = c.fieldIndex("year");
        if (code < 0 || name < 0 || y < 0) throw dbf::DbfError("Table " + c.path() + " lacks ccode, cname or year");
        std::vector<uint32_t> order;
        if (c.hasTag("cname")) {
            order = c.ordered("cname");
        } else {
            // Without the tag, names compare as stored; the stable sort leaves equal names in the
            // order rows() gave.
            order = c.rows();
            std::stable_sort(order.begin(), order.end(),
                             [&](uint32_t a, uint32_t b) { return c.record(a).text(name) < c.record(b).text(name); });
        }
        for (uint32_t rec : order) {
            const dbf::RecordView r = c.record(rec);
            if (trimmed(r.text(y)) == wanted) rows.emplace_back(std::string(r.text(code)), std::string(r.text(name)));
        }
    }
    schema::createTable(schema::table("complist", schema::Folder::App), complistPath(), false);
    Table t = Table::open(complistPath(), OpenMode::Exclusive);
    for (const auto& [code, name] : rows) t.append({{"ccode", code}, {"cname", name}});
    t.close();
    return int(rows.size());
}

PickerView openPicker(PickerKind kind) {
    shell::Globals& g = shell::globals();
    const std::string year = defaultYear();
    if (kind == PickerKind::Open) g.xyear = year;
    return listed(kind, year, g.xyear, true);
}

PickerView chooseYear(PickerKind kind, const std::string& year) {
    shell::globals().xyear = year;
    return listed(kind, year, year, false);
}

// A company that is not writable here leaves both globals as they were; a blank code empties
// `xccode` but leaves `xchoice`.
bool handToCompanyForm(int choice, const std::string& code, const ui::Ask& ask) {
    shell::Globals& g = shell::globals();
    // one writer per company: another running copy's company is changed only there
    if ((choice == kModeModify || choice == kModeDelete) && !shell::companyWritableHere(code, ask)) return false;
    g.xccode = trimmed(code);
    if (g.xccode.empty()) {
        ask(kNoCompanyExists, ui::style::Ok + ui::style::Exclamation);
        return false;
    }
    g.xchoice = choice;
    return true;
}

void newCompanyChoice() { shell::globals().xchoice = 1; }

void showCompanyForm() {
    if (shell::hasOpener("ncomp")) shell::runOpener("ncomp");
}

}  // namespace tav::company
