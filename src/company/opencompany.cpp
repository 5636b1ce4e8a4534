/*
 * Opens a company: openCompany loads its row of the company table into the shell's globals, takes
 * the lock on its folder, brings the folder's tables up to date and runs the opening checks. The
 * helpers find the folder through the global xccode, so that must be set before they run, and the
 * lock must be held before the upgrade writes. Changes to existing tables go through Faults, which
 * turns a failure into a line of text so that the next step still runs. A company opened read-only
 * skips the upgrade, the first-open pass, the required-field messages and the duplicate check.
 */
#include "company/opencompany.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

#include <cctype>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>

#include "company/dupcheck.h"
#include "company/pickers.h"
#include "company/reindex_form.h"
#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progresswindow.h"
#include "platform/ui/text.h"
#include "schema/layouts.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "shell/startup.h"
#include "shell/templates.h"
#include "shell/companylock.h"
#include "shell/wpstc_dates.h"

namespace tav::company {

namespace {

// Work at opening that lasts longer than this shows its window.
constexpr qint64 kProgressAfterMs = 400;

using dbf::OpenMode;
using dbf::Table;
using schema::Folder;
using namespace kit;

// The companies' deductee codes became 16 characters wide in these tables.
const char* const kOcodeTables[] = {"4LBA", "4LBB", "193",  "194",  "194A", "194B", "194C",
                                    "194D", "194H", "194I", "194J", "195",  "ot_mast"};
const char* const kOcodeTablesWherePresent[] = {"mot_mast", "t_mast", "tot_mast", "otrans"};
constexpr int kOcodeWidth = 16;

// Built from the global xccode at each call, so the result follows whatever company the globals
// hold at that moment. openCompany puts the new code back into the globals before it starts the
// upgrade.
std::string companyDir() { return below({trimmed(shell::globals().xccode)}); }
std::string inCompany(const std::string& name) { return paths::join({companyDir(), name}); }
std::string zarelDir() { return below({trimmed(shell::globals().xccode), "zarel"}); }
std::string appTable(const std::string& name) { return paths::join({appFolder(), name}); }

class Faults {
public:
    // Each step's change of the company's tables stored whole, a failed write heard.
    template <class F>
    void run(const std::string& what, F&& step) {
        // commit stands inside the try, so a write that fails there is listed as well. A step that
        // returns early still reaches commit; one that throws skips it. The exception ends here,
        // which lets the following tables be handled.
        try {
            dbf::WriteGroup group(companyDir());
            step();
            group.commit();
        } catch (const std::exception& e) {
            list_.push_back(what + ": " + e.what());
        }
    }
    std::vector<std::string> list_;
};

const schema::TableDef& section(const std::string& name) { return schema::table(name, Folder::Company); }

// ---- steps 5 to 13 ----

void copySectionTemplates(Faults& faults) {
    for (const char* name : {"4LBA", "4LBB", "94IC"}) {
        const std::string path = inCompany(name);
        if (Table::exists(path)) continue;
        if (!shell::ifcopy(std::string(name) + ".dbf")) continue;   // it said why
        faults.run(name, [&] { schema::buildTags(section(name), path); });
    }
}

void widenOcode(const std::string& path) {
    Table t = Table::open(path, OpenMode::Exclusive);
    const int i = t.fieldIndex("ocode");
    if (i >= 0) {
        // Copied rather than referenced, as changeColumn alters the table's fields. A character
        // column 10 wide becomes 16 and one 20 wide stays, while a numeric one is turned into
        // text. The column keeps its own spelling and its null setting.
        const dbf::FieldDef have = t.fields()[size_t(i)];
        // a column already as wide (or wider) keeps its width: nothing is cut
        if (have.type != 'C' || have.width < kOcodeWidth)
            t.changeColumn(have.name, {have.name, 'C', kOcodeWidth, 0, have.nullable});
    }
    t.close();
}

void widenDeducteeCodes(Faults& faults) {
    if (Table::exists(inCompany("extrf"))) return;
    // the template marks the change as made
    shell::ifcopy("extrf.dbf");
    for (const char* name : kOcodeTables)
        if (Table::exists(inCompany(name))) faults.run(name, [&] { widenOcode(inCompany(name)); });
    for (const char* name : kOcodeTablesWherePresent)
        if (Table::exists(inCompany(name))) faults.run(name, [&] { widenOcode(inCompany(name)); });
}

// The status of a non-resident deductee, from the fourth character of the PAN.
int statusFromPan(std::string_view pan) {
    // A PAN too short to have a fourth character gets 10, the same as a letter not listed below.
    // Case does not matter: p and P both give 2. The cast to unsigned char keeps toupper defined
    // for characters above 127.
    if (pan.size() < 4) return 10;
    switch (std::toupper((unsigned char)pan[3])) {
        case 'P': return 2;
        case 'C': return 1;
        case 'H': return 3;
        case 'F': return 7;
        default: return 10;
    }
}

void widenDeducteeStatus(Faults& faults) {
    const std::string path = inCompany("ot_mast");
    if (!Table::exists(path)) return;
    faults.run("ot_mast", [&] {
        Table t = Table::open(path, OpenMode::Exclusive);
        const int at = t.fieldIndex("status");
        // A width of 1 marks the older layout; the 10 that statusFromPan can return needs two
        // places. With any other width the rows are left as they are, so statuses entered after
        // the widening are not touched.
        if (at < 0 || t.fields()[size_t(at)].width != 1) return;
        // Other columns the schema would widen are passed over, as this step changes status alone.
        // The field positions are looked up again afterwards because the change may have rebuilt
        // the field list.
        for (const dbf::FieldDef& wider : schema::columnsToWiden("ot_mast", Folder::Company, t.fields()))
            if (sameText(wider.name, "status")) t.changeColumn(wider.name, wider);
        const int status = t.fieldIndex("status"), sect = t.fieldIndex("section"), pan = t.fieldIndex("panno");
        if (sect < 0 || pan < 0) return;
        for (uint32_t rec : t.rows()) {
            const dbf::RecordView r = t.record(rec);
            // A status that is already set is kept; just the 195 rows still at zero are filled
            // from the PAN.
            if (trimmed(r.text(sect)) != "195" || !r.number(status).isZero()) continue;
            t.replace(rec, "status", statusFromPan(r.text(pan)));
        }
        t.close();
    });
}

// This step has no fault list: the results of ifcopy and iifcopy are not looked at. The three
// request tables are copied when absent. The files after them are handed to iifcopy at each
// opening once the zarel folder exists, and ass2, ndeposit and tds16a bring their .cdx along.
void copyRequestTemplates() {
    for (const char* name : {"reqcpc", "tinfc", "ntinfc"})
        if (!Table::exists(inCompany(name))) shell::ifcopy(std::string(name) + ".dbf");
    if (!paths::findExisting(zarelDir())) return;
    for (const char* file : {"nnsc.dbf", "ass2.dbf", "ass2.cdx", "ndeposit.dbf", "ndeposit.cdx", "tds16a.dbf", "tds16a.cdx"})
        shell::iifcopy(file);
}

// A text column can become a number of `width` digits when every value is one.
bool fitsDigits(const Table& t, int column, int width) {
    // A blank value passes, having no character to fail on. With a width of 20, 5550123 passes
    // while 555-0123 fails on the hyphen, and one such value is enough to keep the column as text.
    for (uint32_t rec : t.rows(true)) {
        const std::string v = trimmed(t.record(rec).text(column));
        if (int(v.size()) > width) return false;
        for (char c : v)
            if (!std::isdigit((unsigned char)c)) return false;
    }
    return true;
}

void telephoneAsNumber(Faults& faults) {
    if (!paths::findExisting(zarelDir())) return;
    const std::string path = paths::join({zarelDir(), "assessee"});
    if (!Table::exists(path)) return;
    faults.run("assessee", [&] {
        Table t = Table::open(path, OpenMode::Exclusive);
        const int at = t.fieldIndex("telephone");
        if (at < 0) return;
        const dbf::FieldDef have = t.fields()[size_t(at)];
        // N 20 without decimals is the fallback; the loop takes type, width and decimals from the
        // schema's assessee layout when that has the column. The name and the null setting remain
        // the table's own.
        dbf::FieldDef wanted{have.name, 'N', 20, 0, have.nullable};
        for (const dbf::FieldDef& f : schema::table("assessee", Folder::Zarel).fields)
            if (sameText(f.name, "telephone")) wanted = {have.name, f.type, f.width, f.decimals, have.nullable};
        // a number as wide or wider is what the step makes; a text column is turned
        // only when that keeps every value
        const bool narrowNumber = have.type == 'N' && have.width < wanted.width;
        const bool digitText = have.type == 'C' && fitsDigits(t, at, wanted.width);
        if (narrowNumber || digitText) t.changeColumn(have.name, wanted);
        t.close();
    });
}

// Columns an older layout lacks, recognised by its exact field count.
void addColumnsAtCount(Faults& faults, const char* name, int count) {
    const std::string path = inCompany(name);
    if (!Table::exists(path)) return;
    faults.run(name, [&] {
        Table t = Table::open(path, OpenMode::Exclusive);
        // The match is exact, so a table with another count is left alone. Once columns are added
        // the count no longer matches: ot_mast with 25 fields is altered at one opening and passed
        // over at the next.
        if (t.fieldCount() == count) {
            const dbf::FieldList add = schema::columnsToAdd(name, Folder::Company, t.fields());
            if (!add.empty()) t.alter(add, {});
        }
        t.close();
    });
}

// The last day of each month of the financial year, its due date a week later, and
// the March due date on 30 April.
void salaryDates(Faults& faults) {
    const std::string path = inCompany("192");
    if (!Table::exists(path)) return;
    faults.run("192", [&] {
        const std::string year = trimmed(shell::globals().xyear);
        Table t = Table::open(path, OpenMode::Exclusive);
        const int y = t.fieldIndex("year");
        if (y < 0) return;
        std::vector<uint32_t> ofYear;
        for (uint32_t rec : t.rows())
            if (trimmed(t.record(rec).text(y)) == year) ofYear.push_back(rec);
        if (ofYear.empty()) return;
        const dbf::Date start = shell::fydate(year);
        // Collected first, then written in one replace to the year's first row. A month whose
        // d_date is already filled is skipped, and so is one whose columns are absent. Month 1 is
        // April, so 30 April gives the due date 7 May; month 12 gives 31 March and 7 April.
        dbf::Assignments first;
        for (int m = 1; m <= 12; ++m) {
            const std::string dd = "d_date" + std::to_string(m), due = "due" + std::to_string(m);
            if (!t.hasField(dd) || !t.hasField(due)) continue;
            if (!t.record(ofYear.front()).date(dd).isEmpty()) continue;
            const dbf::Date last = shell::months(start, m);
            first.emplace_back(dd, last);
            first.emplace_back(due, last.addDays(7));
        }
        if (!first.empty()) t.replace(ofYear.front(), first);
        // Runs after the loop so that 30 April replaces the 7 April worked out for March. Unlike
        // the dates above, it is written to every row of the year at each opening, whether or not
        // due12 already holds a date.
        if (t.hasField("due12")) {
            const dbf::Date aprilDue(shell::fcdate(year).year(), 4, 30);
            for (uint32_t rec : ofYear) t.replace(rec, "due12", aprilDue);
        }
        t.close();
    });
}

void makeLaterSections(Faults& faults) {
    for (const char* name : {"194Q", "194T", "194R", "194S"}) {
        const std::string path = inCompany(name);
        if (Table::exists(path)) continue;
        faults.run(name, [&] {
            const std::string model = inCompany("194C");
            // An existing 194C serves as the pattern, so the new table takes over its columns as
            // they stand in this company; otherwise the schema's layout is used. Either way the
            // tags are built afterwards from the new section's own definition.
            if (Table::exists(model)) {
                Table c = Table::open(model);
                c.copyStructure(paths::resolve(path));
                c.close();
            } else {
                schema::createTable(section(name), paths::resolve(path), false);
            }
            schema::buildTags(section(name), path);
        });
    }
}

// ---- globals ----

// The stored portal sign-in as the globals hold it: protected. A value an older
// table still holds in clear is protected here too when the table could not be.
std::string heldProtected(const std::string& stored, const char* what, std::vector<std::string>& faults) {
    // An empty or already protected value is passed through trimmed. When protection fails, the
    // result is empty and a fault line is added, so the clear text does not reach the globals.
    const std::string v = trimmed(stored);
    if (v.empty() || secrets::isProtected(v)) return v;
    try {
        return secrets::protect(v);
    } catch (const std::exception& e) {
        faults.push_back(std::string("The ") + what + " could not be protected: " + e.what());
        return {};
    }
}

// Fills the globals from the company row whose trimmed ccode and year match. The year comes from
// the globals, so it must be set beforehand. False means that there is no table or no such row,
// and the globals are then unchanged; missing key columns throw.
bool loadGlobals(const std::string& code, std::vector<std::string>& faults) {
    shell::Globals& g = shell::globals();
    const std::string year = trimmed(g.xyear);
    const std::string path = appTable("company");
    if (!Table::exists(path)) return false;
    // a table restored from an older copy may hold sign-ins in clear again
    try {
        shell::protectCompanySignIns(path);
    } catch (const std::exception& e) {
        faults.push_back(std::string("The portal sign-ins could not be protected in the company table: ") + e.what());
    }
    Table t = Table::open(path);
    const int c = t.fieldIndex("ccode"), y = t.fieldIndex("year");
    if (c < 0 || y < 0) throw dbf::DbfError("Table " + t.path() + " lacks ccode or year");
    // Record numbers start at 1 in a DBF table, so 0 can stand for no match. The search ends at
    // the first matching row.
    uint32_t found = 0;
    for (uint32_t rec : t.rows()) {
        const dbf::RecordView r = t.record(rec);
        if (trimmed(r.text(c)) == code && trimmed(r.text(y)) == year) {
            found = rec;
            break;
        }
    }
    if (!found) return false;
    const dbf::RecordView r = t.record(found);
    // A company table may lack some columns; a text one then reads as empty, and the numeric and
    // logical ones below fall back to their defaults.
    auto text = [&](const char* f) { return t.hasField(f) ? r.text(f) : std::string(); };
    g.xccode = code;
    g.xcat = t.hasField("cat") ? int(r.number("cat").toInt()) : 0;
    g.xpfrate = t.hasField("pf_rate") ? r.number("pf_rate") : Decimal();
    g.xpffix = t.hasField("pf_fix") && r.get("pf_fix").boolean();
    g.xtanno = trimmed(text("tan_no"));
    g.xuserid = trimmed(text("userid"));
    g.xpassword = heldProtected(text("password"), "TRACES password", faults);
    g.xitpassword = heldProtected(text("itpassword"), "income-tax site password", faults);
    g.xpanno = trimmed(text("cpan_no"));
    dbf::Date last = t.hasField("l_date") ? r.date("l_date") : dbf::Date();
    // An empty l_date is given fcdate of the year and stored in the table as well, so the next
    // load finds it filled. A table without the column leaves xl_date empty.
    if (last.isEmpty() && t.hasField("l_date")) {
        last = shell::fcdate(year);
        t.replace(found, "l_date", last);
    }
    g.xl_date = last;
    g.xcname = text("cname");
    g.xchoice = 0;
    t.close();
    return true;
}

void setCaption() {
    const shell::Globals& g = shell::globals();
    QMainWindow* window = shell::mainWindow();
    if (!window) return;
    QString caption = companyCaption(g.xcname, g.xccode, g.xtanno, g.xyear, g.ver);
    if (shell::companyReadOnly()) caption += QStringLiteral("  | READ-ONLY");
    window->setWindowTitle(caption);
}

void showFaults(const ui::Ask& ask, const QString& heading, const std::vector<std::string>& faults) {
    if (faults.empty()) return;
    QStringList lines;
    for (const auto& f : faults) lines << ui::fromCp1252(f);
    ask(ui::toCp1252(heading + "\n" + ui::faultLines(lines)), ui::style::Exclamation);
}

}  // namespace

// Loads straight into the live globals, without the copy and restore of openCompany, because the
// company is already open and its lock is not touched. A failed read is shown and gives false, and
// the caption is redone just when the row was found.
bool reloadOpenCompany(const ui::Ask& ask) {
    const std::string code = trimmed(shell::globals().xccode);
    if (code.empty()) return false;
    std::vector<std::string> faults;
    bool found = false;
    try {
        found = loadGlobals(code, faults);
    } catch (const std::exception& e) {
        faults.push_back(e.what());
    }
    showFaults(ask, "The company's settings could not be read again:", faults);
    if (found) setCaption();
    return found;
}

QString companyCaption(const std::string& cname, const std::string& code, const std::string& tan,
                       const std::string& year, const std::string& version) {
    std::string name = cname;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string text = name + " - (" + trimmed(code) + ") | " + tan + " | " + year +
                             " |   Tavrolenix - Software on Tax Deducted At Source  | Version " + version;
    return ui::fromCp1252(text);
}

std::vector<std::string> upgradeCompanyFolder(const FolderProgress& progress) {
    Faults faults;
    // The order matters. Section tables copied first are there to be widened by the second step,
    // and columns added to 192 are there when the salary dates are filled. The later sections come
    // last, so a copy of 194C has the widened ocode.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"The section tables", [&] { copySectionTemplates(faults); }},
        {"The deductee codes", [&] { widenDeducteeCodes(faults); }},
        {"The deductee status", [&] { widenDeducteeStatus(faults); }},
        {"The request templates", [] { copyRequestTemplates(); }},
        {"The telephone numbers", [&] { telephoneAsNumber(faults); }},
        {"The deductee masters", [&] { addColumnsAtCount(faults, "ot_mast", 25); }},
        {"The challans", [&] { addColumnsAtCount(faults, "dp_trans", 18); }},
        {"The salary totals", [&] { addColumnsAtCount(faults, "192", 50); }},
        {"The salary dates", [&] { salaryDates(faults); }},
        {"The later sections", [&] { makeLaterSections(faults); }},
    };
    const int total = int(std::size(steps));
    int done = 0;
    for (const auto& [what, step] : steps) {
        // Names the step about to start, with the number already finished: 0 of 10 before the
        // first, 9 of 10 before the last, then 10 of 10 with Done.
        if (progress) progress(what, done, total);
        step();
        ++done;
    }
    if (progress) progress("Done", total, total);
    return faults.list_;
}

// Makes company2 when it is missing and looks for the row of the open company and year. True means
// that a row was appended; an existing row is left untouched, so the values in it survive.
// requiredFieldMessages reads this row later.
bool ensureCompany2Row() {
    const shell::Globals& g = shell::globals();
    const std::string path = appTable("company2");
    if (!Table::exists(path)) schema::createTable(schema::table("company2", Folder::App), path, true);
    Table t = Table::open(path, OpenMode::Exclusive);
    const int c = t.fieldIndex("ccode"), y = t.fieldIndex("year");
    if (c < 0 || y < 0) throw dbf::DbfError("Table " + t.path() + " lacks ccode or year");
    const std::string code = trimmed(g.xccode), year = trimmed(g.xyear);
    for (uint32_t rec : t.rows()) {
        const dbf::RecordView r = t.record(rec);
        if (trimmed(r.text(c)) == code && trimmed(r.text(y)) == year) return false;
    }
    t.append({{"ccode", code}, {"year", year}});
    t.close();
    return true;
}

// Returns an empty string when the rates were read, else a message for the caller to show. A
// company without a row in the int table keeps the defaults set first.
std::string loadLoanRates() {
    shell::Globals& g = shell::globals();
    // no company works with the rates of the one opened before it
    const shell::Globals defaults;
    g.int_hou = defaults.int_hou;
    g.int_oth = defaults.int_oth;
    g.int_veh = defaults.int_veh;
    try {
        const std::string path = appTable("int");
        if (!Table::exists(path)) {
            const schema::TableDef& def = schema::table("int", Folder::App);
            schema::createTable(def, path, false);
            Table rates = Table::open(path, OpenMode::Exclusive);
            if (Table::exists(appTable("company"))) {
                Table company = Table::open(appTable("company"));
                const int c = company.fieldIndex("ccode"), y = company.fieldIndex("year");
                if (c >= 0 && y >= 0)
                    for (uint32_t rec : company.rows())
                        rates.append({{"ccode", std::string(company.record(rec).text(c))},
                                      {"year", std::string(company.record(rec).text(y))}});
            }
            rates.close();
            schema::buildTags(def, path, {"ccodey"});
        }
        // an older table gains the column; this open keeps the default vehicle rate
        const bool added = vvh_rate();
        Table t = Table::open(path);
        const int c = t.fieldIndex("ccode"), y = t.fieldIndex("year");
        if (c < 0 || y < 0) throw dbf::DbfError("Table " + t.path() + " lacks ccode or year");
        const std::string code = trimmed(g.xccode), year = trimmed(g.xyear);
        for (uint32_t rec : t.rows()) {
            const dbf::RecordView r = t.record(rec);
            if (trimmed(r.text(c)) != code || trimmed(r.text(y)) != year) continue;
            // The column names do not match the globals: hra_rate goes to int_hou and pf_rate to
            // int_oth. This pf_rate belongs to the int table and is not the one loadGlobals puts
            // in xpfrate.
            if (t.hasField("hra_rate")) g.int_hou = r.number("hra_rate");
            if (t.hasField("pf_rate")) g.int_oth = r.number("pf_rate");
            if (t.hasField("vh_rate") && !added) g.int_veh = r.number("vh_rate");
            break;
        }
        t.close();
    } catch (const std::exception& e) {
        return std::string("The loan interest rates could not be read: ") + e.what();
    }
    return {};
}

std::vector<std::string> requiredFieldMessages() {
    const shell::Globals& g = shell::globals();
    // Empty and zero count as missing. They also stay so when company2, one of these columns or
    // the company's row is absent, so a company with no row gets the three messages.
    std::string c24, c1;
    int n2 = 0;
    const std::string path = appTable("company2");
    if (Table::exists(path)) {
        Table t = Table::open(path);
        const int c = t.fieldIndex("ccode"), y = t.fieldIndex("year");
        const std::string code = trimmed(g.xccode), year = trimmed(g.xyear);
        if (c >= 0 && y >= 0)
            for (uint32_t rec : t.rows()) {
                const dbf::RecordView r = t.record(rec);
                if (trimmed(r.text(c)) != code || trimmed(r.text(y)) != year) continue;
                if (t.hasField("c24")) c24 = trimmed(r.text("c24"));
                if (t.hasField("c1")) c1 = trimmed(r.text("c1"));
                if (t.hasField("n2")) n2 = int(r.number("n2").toInt());
                break;
            }
    }
    std::vector<std::string> out;
    if (c24.empty()) out.push_back(opentext::Category);
    if (n2 == 0) out.push_back(opentext::Gstn);
    if (c1.empty()) out.push_back(opentext::Email);
    return out;
}

OpenReport openCompany(const std::string& rawCode, const ui::Ask& ask, const std::function<void()>& closePicker) {
    OpenReport report;
    shell::Globals& g = shell::globals();
    const std::string code = trimmed(rawCode);
    // a company shown read-only keeps no lock, and is still the one open
    const std::string openBefore = shell::companyReadOnly() ? trimmed(g.xccode) : shell::lockedCompany();
    g.xccode = code;
    if (code.empty()) {
        ask(kNoCompanyExists, ui::style::Ok + ui::style::Exclamation);
        return report;
    }
    // The code becomes a folder name below the application folder, so a refused one stops here,
    // before a path is built from it.
    if (!paths::isSafeCode(code)) {
        g.xccode.clear();
        ask(paths::refusedCodeMessage("company code", code), ui::style::Ok + ui::style::Exclamation);
        report.outcome = OpenOutcome::Refused;
        return report;
    }

    // the globals of the company open so far, kept when this one cannot be locked
    const shell::Globals before = [&] {
        // By now g.xccode holds the new code, so the copy gets the earlier one back; the rest of g
        // is still as the earlier company left it.
        shell::Globals b = g;
        b.xccode = openBefore;
        return b;
    }();
    std::vector<std::string> globalFaults;
    bool found = false;
    try {
        found = loadGlobals(code, globalFaults);
    } catch (const std::exception& e) {
        g.xccode.clear();
        ask(std::string("The company could not be read: ") + e.what(), ui::style::Exclamation);
        return report;
    }
    if (!found) {
        // the list was older than the company table
        g.xccode.clear();
        ask(kNoCompanyExists, ui::style::Ok + ui::style::Exclamation);
        return report;
    }
    // nothing of the company folder is read or written before its lock is ours (a
    // write group's journal there is finished only by the holder); while a message
    // about the lock is up, the pads show the company open so far
    const shell::Globals loaded = g;
    g = before;
    shell::refreshMainMenu(shell::mainWindow());
    const shell::CompanyAccess access = shell::openCompanyAccess(code, ask);
    if (access == shell::CompanyAccess::Refused) {
        report.outcome = OpenOutcome::Locked;
        return report;
    }
    g = loaded;
    report.readOnly = access == shell::CompanyAccess::ReadOnly;
    if (report.readOnly) shell::releaseCompanyLock();   // the company open before is closed here
    else shell::keepCompanyLock(code);
    report.outcome = OpenOutcome::Opened;
    // the challan-status files are saved and looked for there
    if (!paths::makeDirs(paths::join({appFolder(), "CSI"})))
        ask("The folder " + paths::join({appFolder(), "CSI"}) + " for the CSI files could not be made.",
            ui::style::Exclamation);
    setCaption();
    // Called once the company is open, so a refusal above leaves the picker up for another choice.
    // An empty function is allowed.
    if (closePicker) closePicker();
    showFaults(ask, "The portal sign-ins of the company could not be loaded:", globalFaults);
    if (report.readOnly) {
        // shown as the holder keeps it: no upgrade, no index pass, no form to save
        if (const std::string fault = loadLoanRates(); !fault.empty()) ask(fault, ui::style::Exclamation);
        shell::refreshMainMenu(shell::mainWindow());
        return report;
    }

    {
        // a window only when bringing an older folder up to date takes a while
        std::unique_ptr<ui::ProgressWindow> window;
        QElapsedTimer clock;
        clock.start();
        report.upgradeFaults = upgradeCompanyFolder([&](const std::string& what, int done, int total) {
            // The clock is read when a step starts. If the third starts at 350 ms and the fourth
            // at 520 ms, the window appears with the fourth, showing 3 of 10 done; once made, it
            // stays for the remaining steps.
            if (!window && clock.elapsed() < kProgressAfterMs) return;
            if (!window) window = std::make_unique<ui::ProgressWindow>(QStringLiteral("Bringing the company up to date"));
            window->step(QString::fromStdString(what), done, total);
        });
        if (window) window->finish();
    }
    try {
        // Comes after the upgrade and before requiredFieldMessages, so that the row to check is
        // there. A failure joins the upgrade faults and is shown in the same message.
        ensureCompany2Row();
    } catch (const std::exception& e) {
        report.upgradeFaults.push_back(std::string("company2: ") + e.what());
    }
    showFaults(ask, "Some tables of the company could not be brought up to date:", report.upgradeFaults);

    bool due = true;
    try {
        due = firstOpenDue();
    } catch (const std::exception&) {
        due = true;   // the pass itself reports what it cannot read
    }
    if (due) {
        report.firstOpenRan = true;
        report.firstOpen = runFirstOpenWindow();
    }

    if (const std::string fault = loadLoanRates(); !fault.empty())
        ask(fault, ui::style::Exclamation);

    try {
        report.requiredMessages = requiredFieldMessages();
    } catch (const std::exception& e) {
        ask(std::string("The company's statement fields could not be read: ") + e.what(), ui::style::Exclamation);
    }
    for (const std::string& m : report.requiredMessages)
        ask(m, ui::style::Ok + ui::style::Information);
    if (!report.requiredMessages.empty()) {
        // Set before the form is shown, replacing the 0 from loadGlobals. companyFormOpened
        // records whether an opener for ncomp is registered, not what the user did in the form.
        g.xchoice = 2;
        report.companyFormOpened = shell::hasOpener("ncomp");
        showCompanyForm();
    }

    report.duplicates = duplicateCheck(ask);
    // The refresh before the lock was done with the earlier company's globals in place, so the
    // menu is brought up to date now that the new ones are set.
    shell::refreshMainMenu(shell::mainWindow());
    return report;
}

}  // namespace tav::company
