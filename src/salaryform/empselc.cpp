/*
 * Runs the employee picker without its window. open() clears the current employee, has the
 * company's list rebuilt and reads it from `otass`; setRows() then puts the search back to its
 * start. typed() and searchLeft() narrow shown_, a list of positions in rows_, and typed() also
 * decides whether the list shows and whether the window may close. pick() fills the shared globals
 * and copies missing templates, and finished(), called after it, updates the employee's tables and
 * opens the salary form. Table errors become messages through ask_.
 */
#include "salaryform/empselc.h"
#include <filesystem>

#include "platform/dbf/together.h"

#include <QMainWindow>

#include "company/menuprocs.h"
#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/text.h"
#include "schema/layouts.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "taxengine/rows.h"

namespace tav::salaryform {

namespace rows = taxengine::rows;
using dbf::Table;

namespace {

// Worked out again at each call from the current company code, so it follows the globals.
std::string zarelFolder() {
    const shell::Globals& g = shell::globals();
    return paths::resolve(paths::join({company::kit::appFolder(), g.xccode, "zarel"}));
}

// Without a main window, as when the picker runs with no screen, the caption is skipped.
void setMainCaption(const std::string& caption) {
    if (QMainWindow* w = shell::mainWindow()) w->setWindowTitle(ui::fromCp1252(caption));
}

}  // namespace

std::string employeeCaption(const std::string& cname, const std::string& ccode, const std::string& year,
                            const std::string& name, const std::string& code) {
    return rows::trimmed(cname) + " - (" + ccode + ") | " + year + " |  Employee  -   " + rows::trimmed(name) +
           " (" + code + ")";
}

std::string companyCaption(const std::string& cname, const std::string& ccode, const std::string& year) {
    return rows::trimmed(cname) + " - (" + ccode + ")  | " + year +
           " |   Tavrolenix - Software on Tax Deducted At Source";
}

EmployeePicker::EmployeePicker(ui::Ask ask) : ask_(std::move(ask)) {}

bool EmployeePicker::open() {
    shell::Globals& g = shell::globals();
    // Cleared before the first step that can fail, so an opening that fails leaves no current
    // employee behind.
    g.xcode.clear();
    const std::string zarel = zarelFolder();
    const std::string year = rows::trimmed(g.xyear);
    if (!company::refillEmployeeList(zarel, year, ask_)) return false;
    std::vector<PickRow> list;
    try {
        const Table t = Table::open(paths::join({zarel, "otass"}));
        // Name order comes from the table's "name" tag; without that tag the rows keep the order
        // rows() gives.
        for (uint32_t r : t.hasTag("name") ? t.ordered("name") : t.rows()) {
            if (t.isDeleted(r)) continue;
            const auto rec = t.record(r);
            PickRow row;
            row.code = rec.text("code");
            row.name = rec.text("name");
            row.n2 = rec.text("n2");
            row.sex = rec.text("sex");
            row.dob = rec.date("dob");
            row.taxon = int(rec.number("taxon").toInt());
            row.bf4 = int(rec.number("bf4").toInt());
            list.push_back(std::move(row));
        }
    } catch (const dbf::DbfError& e) {
        if (ask_) ask_(std::string("The list of employees could not be read: ") + e.what(), ui::style::Exclamation);
        return false;
    }
    setRows(std::move(list));
    return true;
}

// Starts a fresh search: shown_ becomes 0, 1, 2 and so on. The case-folded names are made once
// here, so narrow() need not convert each name again on every key. A former pick is forgotten.
void EmployeePicker::setRows(std::vector<PickRow> list) {
    rows_ = std::move(list);
    for (PickRow& r : rows_) r.folded = ui::fromCp1252(r.name).toCaseFolded();
    shown_.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) shown_[i] = int(i);
    search_.clear();
    listVisible_ = true;
    closeAllowed_ = true;
    picked_ = false;
}

// Matches anywhere in the name, with both sides case-folded: "UMA" finds "Uma" and also "Kumar".
// Positions are added in rising order, so the narrowed list keeps the order of rows_.
void EmployeePicker::narrow(const QString& text) {
    shown_.clear();
    if (text.isEmpty()) {
        for (size_t i = 0; i < rows_.size(); ++i) shown_.push_back(int(i));
        return;
    }
    const QString needle = text.toCaseFolded();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].folded.contains(needle)) shown_.push_back(int(i));
}

// Three outcomes: an empty box hides the list and allows closing; text with matches shows the list
// and forbids closing until a row is picked; text without matches hides the list and allows
// closing. Blanks around the text don't count.
void EmployeePicker::typed(const QString& boxText) {
    search_ = boxText.trimmed();
    narrow(search_);
    if (search_.isEmpty()) {
        listVisible_ = false;
        closeAllowed_ = true;
        return;
    }
    listVisible_ = !shown_.empty();
    closeAllowed_ = shown_.empty();
}

bool EmployeePicker::tabOrEnter() { return listVisible_ && !shown_.empty(); }

// Narrows again but leaves listVisible_ and closeAllowed_ as typed() set them. An empty box
// changes nothing.
void EmployeePicker::searchLeft(const QString& boxText) {
    const QString text = boxText.trimmed();
    if (text.isEmpty()) return;
    search_ = text;
    narrow(search_);
}

// shownRow is a position in the narrowed list, not in rows_: with shown_ holding 2 and 5, row 1
// means rows_[5].
bool EmployeePicker::pick(int shownRow) {
    if (shownRow < 0 || size_t(shownRow) >= shown_.size()) return false;
    const PickRow& row = rows_[size_t(shown_[size_t(shownRow)])];
    const std::string code = rows::trimmed(row.code);
    // The code becomes a folder name below, so it is checked before a global changes; a refused
    // code leaves the current employee as it was.
    if (!paths::isSafeCode(code)) {
        if (ask_) ask_(paths::refusedCodeMessage("employee code", code), ui::style::Exclamation);
        return false;
    }
    shell::Globals& g = shell::globals();
    // The globals take the code as stored, while paths and messages use the trimmed one.
    g.xcode = row.code;
    g.xname = row.name;
    g.xsex = row.sex;
    g.xdob = row.dob;
    g.tax_on = row.taxon;
    g.va80hhe = Decimal();
    g.d80u = row.bf4 == 2;
    setMainCaption(employeeCaption(g.xcname, g.xccode, g.xyear, row.name, row.code));
    const std::string zarel = zarelFolder();
    const std::string folder = paths::resolve(paths::join({zarel, g.xform, code}));
    // A failed copy is reported but doesn't undo the pick: the globals are already set, and the
    // window may close.
    try {
        copyMissingTemplates(zarel, folder);
    } catch (const dbf::DbfError& e) {
        if (ask_) ask_(std::string("The tables of employee ") + code + " could not be copied: " + e.what(),
                       ui::style::Exclamation);
    }
    picked_ = true;
    return true;
}

void EmployeePicker::finished() {
    if (!picked_) return;
    // Dropped at once, so a second call without a new pick does nothing.
    picked_ = false;
    const shell::Globals& g = shell::globals();
    const std::string code = rows::trimmed(g.xcode);
    if (code.empty() || !paths::isSafeCode(code)) return;
    const std::string zarel = zarelFolder();
    const std::string folder = paths::resolve(paths::join({zarel, g.xform, code}));
    // If making nnsc fails, mperks is not widened in this round either; the salary form opens all
    // the same.
    try {
        makeNnsc(zarel, folder);
        widenMperks(folder);
    } catch (const dbf::DbfError& e) {
        if (ask_) ask_(std::string("The tables of employee ") + code + " could not be brought up to date: " + e.what(),
                       ui::style::Exclamation);
    }
    shell::runOpener("msalary");
}

// Tables the employee already has are left alone, so this can run at each pick without losing
// entries.
void copyMissingTemplates(const std::string& zarel, const std::string& folder) {
    for (const char* name : {"ndeposit", "TDS16A"}) {
        const std::string target = paths::join({folder, std::string(name) + ".dbf"});
        if (Table::exists(target)) continue;
        // a template missing from the company folder is skipped
        const auto source = paths::findExisting(paths::join({zarel, std::string(name) + ".dbf"}));
        if (!source) continue;
        dbf::copyTableFiles(*source, target);
    }
}

void makeNnsc(const std::string& zarel, const std::string& folder) {
    dbf::StoredAtEnd storedAtEnd(folder);   // whole, and a failed write heard
    const std::string target = paths::join({folder, "nnsc.dbf"});
    // An nnsc that is already there ends the work, so old amounts are carried over only when the
    // table is first made.
    if (Table::exists(target)) return;
    const auto source = paths::findExisting(paths::join({zarel, "nnsc.dbf"}));
    if (!source) return;
    dbf::copyTableFiles(*source, target);
    const auto nsc = paths::findExisting(paths::join({folder, "nsc.dbf"}));
    if (!nsc) return;
    const Table old = Table::open(*nsc);
    // Without both columns in the old table the fresh copy keeps the template's amounts.
    if (!old.hasField("prv_f_date") || !old.hasField("amt")) return;
    Table t = Table::open(target);
    if (!t.hasField("prv_f_date") || !t.hasField("amt")) return;
    // Taken once before the loop, which changes amounts but adds no rows.
    const std::vector<uint32_t> periods = t.rows();
    for (uint32_t r : old.rows()) {
        const auto rec = old.record(r);
        const Decimal amt = rec.number("amt");
        // Zero and negative amounts are passed over and leave the template's amount standing.
        if (amt <= Decimal()) continue;
        const dbf::Date from = rec.date("prv_f_date");
        // An amount goes to the first period with the same start date. If two old rows share a
        // date, the later one wins: 500 and then 700 leave 700. A date with no matching period is
        // dropped.
        for (uint32_t p : periods)
            if (t.record(p).date("prv_f_date") == from) {
                t.replace(p, "amt", amt);
                break;
            }
    }
    t.close();
}

// The field count serves as the mark of the older layout. Once columns are added the count
// differs, so a repeated call changes nothing. storedAtEnd is declared before the table and so is
// destroyed after it.
void addColumnsAtCount(const std::string& path, const char* table, int fieldCount) {
    dbf::StoredAtEnd storedAtEnd(std::filesystem::path(Table::resolve(path)).parent_path().string());   // whole, and a failed write heard
    if (!Table::exists(path)) return;
    Table t = Table::open(path, dbf::OpenMode::Exclusive);
    if (t.fieldCount() == fieldCount) {
        const dbf::FieldList add = schema::columnsToAdd(table, schema::Folder::Employee, t.fields());
        if (!add.empty()) t.alter(add, {});
    }
    t.close();
}

void widenMperks(const std::string& folder) { addColumnsAtCount(paths::join({folder, "mperks"}), "mperks", 103); }

}  // namespace tav::salaryform
