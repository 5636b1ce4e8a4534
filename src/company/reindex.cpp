#include "company/reindex.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

#include "company/linkmend.h"
#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "schema/layouts.h"
#include "schema/schema.h"
#include "shell/companylock.h"
#include "shell/globals.h"
#include "shell/templates.h"
#include "shell/wpstc_dates.h"

namespace tav::company {

namespace {

using dbf::OpenMode;
using dbf::Table;
using schema::Folder;
using namespace kit;


ProgressSink& runningSink() {
    static ProgressSink sink;
    return sink;
}

// The definition of a tag of the schema.
const dbf::TagDef& tagOf(const schema::TableDef& def, const std::string& name) {
    for (const auto& t : def.tags)
        if (sameText(t.name, name)) return t;
    throw dbf::DbfError("Table " + def.name + " has no index tag \"" + name + "\" in the schema");
}

std::vector<std::string> allTags(const schema::TableDef& def) {
    std::vector<std::string> out;
    for (const auto& t : def.tags) out.push_back(t.name);
    return out;
}

// The section tables of the column upgrade, and the order in which each pass tags
// the section tables.
const std::vector<std::string> kChqHousekeeping = {"193",  "194",  "195",  "194A", "194B", "194C",
                                                   "194D", "194H", "194I", "194J", "194Q", "194R"};
const std::vector<std::string> kChqFirstOpen = {"193",  "194",  "195",  "194A", "194B",
                                                "194C", "194D", "194H", "194I", "194J"};
const std::vector<std::string> kSectionsHousekeeping = {"194A", "194B", "194D", "4LBA", "4LBB",
                                                        "94IC", "194",  "193",  "194C", "194Q",
                                                        "194R", "194H", "194I", "194J", "195"};
const std::vector<std::string> kSectionsFirstOpen = {"194A", "194B", "194D", "4LBA", "4LBB", "194",
                                                     "193",  "194C", "194H", "194I", "194J", "195"};
// The housekeeping pass removes deleted rows of these section tables only.
const std::set<std::string> kPackedSectionsHousekeeping = {"4LBA", "4LBB", "94IC"};

// The employee folder's tables and their tags.
struct FolderTable {
    const char* name;
    std::vector<std::string> tags;
};
const std::vector<FolderTable>& employeeFolderTables() {
    static const std::vector<FolderTable> v = [] {
        std::vector<FolderTable> out;
        for (const char* n : {"tds", "salary", "sal_leav", "basic", "housepro", "othersou", "dividend", "interest",
                              "winnings", "other", "ded_us80", "setoff", "rebate", "lic", "msalary", "o_all", "rel_89"})
            out.push_back({n, {"year"}});
        out.push_back({"ndeposit", {"year", "date"}});
        out.push_back({"tds16a", {"year"}});
        out.push_back({"mperks", {"year", "eno"}});
        return out;
    }();
    return v;
}

// The fields carried into the open year.
const char* const kCarriedAssessee[] = {"code",       "year",       "panno",   "girno",    "wcr",      "name",
                                        "fname",      "mname",      "status",  "dob",      "sex",      "fathername",
                                        "resi_india", "i_agri",     "i_salary", "i_house", "i_busy",   "cap_gain",
                                        "i_other",    "bf_loss",    "ded_us80", "vrs",     "ba1",      "n1",
                                        "bf5"};
const char* const kCarriedEmpmast[] = {"code", "year", "name", "date_join"};
// The monthly columns of `empmast` that hold deducted tax or challan links.
const char* const kTaxColumns[] = {"t_ded", "tax", "sur", "cess", "adj"};

enum class Where { App, Company, Zarel };

class Pass {
public:
    Pass(const ProgressSink& progress, const HowFar& howFar) : progress_(progress), howFar_(howFar) {
        shell::installVariables();   // the `tyl` tag's filter names xyear
        const shell::Globals& g = shell::globals();
        year_ = trimmed(g.xyear);
        code_ = trimmed(g.xccode);
        if (!paths::isSafeCode(code_)) {
            result_.faults.push_back(paths::refusedCodeMessage("company code", g.xccode));
            valid_ = false;
        }
    }
    bool valid() const { return valid_; }
    PassResult& result() { return result_; }
    const std::string& year() const { return year_; }

    // The table's path relative to the application folder, for the progress lines.
    std::string relative(Where w, const std::string& name) const {
        switch (w) {
            case Where::App: return name;
            case Where::Company: return code_ + "\\" + name;
            case Where::Zarel: return code_ + "\\zarel\\" + name;
        }
        return name;
    }
    std::string path(Where w, const std::string& name) const {
        switch (w) {
            case Where::App: return paths::join({appFolder(), name});
            case Where::Company: return paths::join({below({code_}), name});
            case Where::Zarel: return paths::join({below({code_, "zarel"}), name});
        }
        return name;
    }
    static Folder folderOf(Where w) {
        switch (w) {
            case Where::App: return Folder::App;
            case Where::Company: return Folder::Company;
            case Where::Zarel: return Folder::Zarel;
        }
        return Folder::App;
    }

    // The steps the pass will take, and one more done.
    void expect(int steps) { total_ = steps; }
    void stepDone() {
        ++done_;
        if (howFar_) howFar_(std::min(done_, total_), total_);
    }

    void show(const std::string& rel, const std::string& tag = {}) const {
        if (!progress_) return;
        progress_(sourceLine(rel), tag.empty() ? sourceLine(rel) : targetLine(rel, tag));
    }

    // Runs one step on one table, its change of the company's tables stored whole; a
    // failure is noted and the pass goes on.
    template <class F>
    void guarded(const std::string& what, F&& step) {
        try {
            dbf::WriteGroup group(below({code_}));
            step();
            group.commit();
        } catch (const std::exception& e) {
            result_.faults.push_back(what + ": " + e.what());
        }
    }

    // Opens the table exclusively, runs `before`, removes deleted rows when asked,
    // builds the named tags of the schema's definition and closes it.
    void tableStep(Where w, const std::string& name, bool pack, const std::vector<std::string>& tags,
                   const std::function<void(Table&)>& before = {}) {
        const std::string p = path(w, name);
        struct Done {
            Pass& pass;
            ~Done() { pass.stepDone(); }
        } done{*this};
        const std::string rel = relative(w, name);
        guarded(name, [&] {
            std::optional<Table> there = Table::openIfExists(p, OpenMode::Exclusive);
            if (!there) return;   // nothing of it to index
            Table& t = *there;
            show(rel);
            const schema::TableDef& def = schema::table(name, folderOf(w));
            if (before) before(t);
            if (pack) t.pack();
            for (const std::string& tag : tags) {
                show(rel, tag);
                t.defineTag(tagOf(def, tag));
            }
            t.close();
        });
    }

    void sectionStep(const std::string& name, bool pack) {
        tableStep(Where::Company, name, pack, allTags(schema::table(name, Folder::Company)));
    }

    // `CHQ` for the section tables of an older layout, recognised by their count.
    void chqUpgrade(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            stepDone();
            const std::string p = path(Where::Company, name);
            if (!Table::exists(p)) continue;
            guarded(name, [&] {
                show(relative(Where::Company, name));
                Table t = Table::open(p, OpenMode::Exclusive);
                if (t.fieldCount() == schema::sectionCountBeforeChq(name)) {
                    dbf::FieldList add = schema::columnsToAdd(name, Folder::Company, t.fields());
                    if (!add.empty()) t.alter(add, {});
                }
                t.close();
            });
        }
    }

    // The codes of the open year's employees, in code order, each once.
    std::vector<std::string> openYearCodes(bool& anyRow) {
        std::vector<std::string> codes;
        anyRow = false;
        const std::string p = path(Where::Zarel, "assessee");
        if (!Table::exists(p)) return codes;
        guarded("assessee", [&] {
            Table t = Table::open(p);
            const int y = t.fieldIndex("year"), c = t.fieldIndex("code");
            anyRow = t.liveCount() > 0;
            if (y < 0 || c < 0) return;
            t.forEach([&](const dbf::RecordView& r) {
                if (trimmed(r.text(y)) == year_) codes.push_back(trimmed(r.text(c)));
            });
        });
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        return codes;
    }

    void employeeFolders(const std::vector<std::string>& codes) {
        if (codes.empty()) return;
        const std::string form2d = below({code_, "zarel", "FORM2D"});
        const dbf::ReadOnce once(form2d);   // each folder's tables are tagged and let go
        for (const std::string& code : codes) {
            stepDone();
            if (!paths::isSafeCode(code)) {
                result_.refused.push_back(paths::refusedCodeMessage("employee code", code));
                continue;
            }
            const std::string folder = paths::resolve(paths::join({form2d, code}));
            const std::string relFolder = code_ + "\\zarel\\FORM2D\\" + code + "\\";
            for (const FolderTable& ft : employeeFolderTables()) {
                const std::string p = paths::join({folder, ft.name});
                const std::string rel = relFolder + ft.name;
                guarded(relFolder + ft.name, [&] {
                    std::optional<Table> there = Table::openIfExists(p, OpenMode::Exclusive);
                    if (!there) return;
                    Table& t = *there;
                    show(rel);
                    const schema::TableDef& def = schema::table(ft.name, Folder::Employee);
                    for (const std::string& tag : ft.tags) {
                        show(rel, tag);
                        t.defineTag(tagOf(def, tag));
                    }
                });
            }
        }
    }

    void appTables() {
        tableStep(Where::App, "company", true, {"cname", "year", "ccodey", "ccode"});
        tableStep(Where::App, "company2", true, {"ccode", "year", "ccodey"});
        tableStep(Where::App, "trate", false, {"yns"});
    }

    void carryForward();
    // Each challan link and its deduction's mark one-to-one again.
    void mendLinks() {
        if (!valid_) return;
        try {
            for (std::string& m : company::mendLinks(below({code_}), year_, kSectionsHousekeeping))
                result_.mended.push_back(std::move(m));
        } catch (const dbf::DbfError& e) {
            result_.faults.push_back(e.what());
        }
    }

private:
    const ProgressSink& progress_;
    const HowFar& howFar_;
    int done_ = 0, total_ = 0;
    PassResult result_;
    std::string year_, code_;
    bool valid_ = true;
};

bool holdsTaxOrLinks(const dbf::RecordView& r, const std::vector<int>& columns) {
    for (int i : columns)
        if (!r.number(i).isZero()) return true;
    return false;
}

void Pass::carryForward() {
    stepDone();
    const std::string assesseePath = path(Where::Zarel, "assessee");
    const std::string empmastPath = path(Where::Zarel, "empmast");
    if (!Table::exists(assesseePath)) return;
    const std::string before = shell::prev(year_);
    bool carry = false;
    dbf::WriteGroup both(below({code_}));   // the year's rows of both tables carried together, or neither
    guarded("assessee", [&] {
        show(relative(Where::Zarel, "assessee"));
        Table t = Table::open(assesseePath, OpenMode::Exclusive);
        const int y = t.fieldIndex("year");
        if (y < 0) return;
        bool openYearHasRows = false;
        std::vector<uint32_t> previous;
        t.forEach([&](const dbf::RecordView& r) {
            const std::string ry = trimmed(r.text(y));
            if (ry == year_) openYearHasRows = true;
            else if (ry == before) previous.push_back(r.recno());
        });
        if (openYearHasRows) return;
        carry = true;
        std::vector<std::pair<std::string, int>> fields;
        for (const char* f : kCarriedAssessee)
            if (int i = t.fieldIndex(f); i >= 0) fields.emplace_back(f, i);
        for (uint32_t rec : previous) {
            dbf::Assignments values;
            const dbf::RecordView r = t.record(rec);
            for (const auto& [name, i] : fields) values.emplace_back(name, name == "year" ? dbf::Value(year_) : r.field(i));
            t.append(values);
            ++result_.carried;
        }
        if (t.hasField("autosetoff")) {
            for (uint32_t rec : t.rows())
                if (trimmed(t.record(rec).text(y)) == year_) t.replace(rec, "autosetoff", true);
        }
        t.close();
    });
    if (carry && Table::exists(empmastPath)) guarded("empmast", [&] {
        show(relative(Where::Zarel, "empmast"));
        Table t = Table::open(empmastPath, OpenMode::Exclusive);
        const int y = t.fieldIndex("year"), c = t.fieldIndex("code");
        if (y < 0 || c < 0) return;
        std::vector<int> taxColumns;
        for (const char* prefix : kTaxColumns)
            for (int m = 1; m <= 12; ++m)
                if (int i = t.fieldIndex(std::string(prefix) + std::to_string(m)); i >= 0) taxColumns.push_back(i);
        // an open-year row that holds deducted tax or challan links stays, and its
        // employee keeps it in place of a carried row
        std::set<std::string> kept;
        std::vector<uint32_t> drop, previous;
        t.forEach([&](const dbf::RecordView& r) {
            const std::string ry = trimmed(r.text(y));
            if (ry == year_) {
                if (holdsTaxOrLinks(r, taxColumns)) kept.insert(trimmed(r.text(c)));
                else drop.push_back(r.recno());
            } else if (ry == before) {
                previous.push_back(r.recno());
            }
        });
        for (uint32_t rec : drop) t.remove(rec);
        std::vector<std::pair<std::string, int>> fields;
        for (const char* f : kCarriedEmpmast)
            if (int i = t.fieldIndex(f); i >= 0) fields.emplace_back(f, i);
        for (uint32_t rec : previous) {
            const dbf::RecordView r = t.record(rec);
            if (kept.count(trimmed(r.text(c)))) continue;
            dbf::Assignments values;
            for (const auto& [name, i] : fields) values.emplace_back(name, name == "year" ? dbf::Value(year_) : r.field(i));
            t.append(values);
        }
        t.close();
    });
    try {
        both.commit();
    } catch (const std::exception& e) {
        result_.faults.push_back(std::string("assessee, empmast: ") + e.what());
    }
}

void markIndexed(Pass& pass) {
    const std::string p = pass.path(Where::App, "company2");
    if (!Table::exists(p)) return;
    pass.guarded("company2", [&] {
        Table t = Table::open(p, OpenMode::Exclusive);
        const std::string code = trimmed(shell::globals().xccode);
        const int c = t.fieldIndex("ccode"), y = t.fieldIndex("year");
        if (c < 0 || y < 0 || !t.hasField("l1")) return;
        for (uint32_t rec : t.rows()) {
            const dbf::RecordView r = t.record(rec);
            if (trimmed(r.text(c)) == code && trimmed(r.text(y)) == pass.year()) {
                t.replace(rec, "l1", true);
                pass.result().marked = true;
                break;
            }
        }
        t.close();
    });
}

std::string spaced(const std::string& rel) { return kit::upper(paths::native(rel)); }

}  // namespace

std::string sourceLine(const std::string& tablePath) { return paths::join({appFolder(), spaced(tablePath)}); }

std::string targetLine(const std::string& tablePath, const std::string& tag) {
    return paths::join({sourceLine(tablePath), kit::upper(tag)});
}

PassResult housekeepingPass(const ProgressSink& progress, const HowFar& howFar) {
    {
        // packs and rebuilds every table: never while another copy holds the company
        std::string held;
        if (!shell::companyLockHeld([&](const std::string& text, int) {
                held = text;
                return ui::answer::Ok;
            })) {
            PassResult refused;
            refused.faults.push_back(held);
            return refused;
        }
    }
    Pass pass(progress, howFar);
    if (!pass.valid()) return pass.result();
    {
        bool anyRow = false;
        // app tables, 192, the links, challans, masters and the three employee tables
        pass.expect(int(3 + kChqHousekeeping.size() + 1 + kSectionsHousekeeping.size() + 4 + 1 + 3 +
                        pass.openYearCodes(anyRow).size()));
    }
    pass.appTables();
    pass.chqUpgrade(kChqHousekeeping);
    pass.tableStep(Where::Company, "192", false, {"ccode", "year"});
    for (const std::string& s : kSectionsHousekeeping) pass.sectionStep(s, kPackedSectionsHousekeeping.count(s) > 0);
    pass.tableStep(Where::Company, "dep_adj", true,
                   {"ccode", "year", "ddno", "yearddno", "yearpdno", "yearsect", "yearsecp", "bankadd"},
                   [](Table& t) {
                       // an adjustment link that names no payment links nothing
                       const int pdno = t.fieldIndex("pdno");
                       if (pdno < 0) return;
                       for (uint32_t rec : t.rows())
                           if (trimmed(t.record(rec).text(pdno)).empty()) t.remove(rec);
                   });
    pass.tableStep(Where::Company, "sdep_adj", false, {"ccode", "year", "ddno", "yearecdm", "yearemdp", "bankadd"});
    pass.tableStep(Where::Company, "dp_trans", false,
                   {"ccode", "year", "dp_date", "yeardno", "yearsect", "yeardate", "bankadd"});
    pass.tableStep(Where::Company, "ot_mast", false, {"ccode", "year", "ocode", "name", "yearocod", "sectname"});
    pass.mendLinks();
    pass.carryForward();
    pass.tableStep(Where::Zarel, "empmast", true, {"code", "year", "yearcode", "date_leave", "name", "tyl"});
    pass.tableStep(Where::Zarel, "ass2", true, {"code"});
    pass.tableStep(Where::Zarel, "assessee", false, {"code", "year", "yearcode", "name"});
    bool anyRow = false;
    pass.employeeFolders(pass.openYearCodes(anyRow));
    return pass.result();
}

PassResult firstOpenPass(const ProgressSink& progress, const HowFar& howFar) {
    Pass pass(progress, howFar);
    if (!pass.valid()) return pass.result();
    {
        bool anyRow = false;
        pass.expect(int(kChqFirstOpen.size() + 3 + 1 + kSectionsFirstOpen.size() + 4 + 3 +
                        pass.openYearCodes(anyRow).size()));
    }
    pass.chqUpgrade(kChqFirstOpen);
    pass.appTables();
    pass.tableStep(Where::Company, "192", true, {"ccode", "year"});
    for (const std::string& s : kSectionsFirstOpen) pass.sectionStep(s, true);
    pass.tableStep(Where::Company, "dep_adj", true,
                   {"ccode", "year", "ddno", "yearddno", "yearpdno", "yearsect", "yearsecp", "bankadd"});
    pass.tableStep(Where::Company, "sdep_adj", true, {"ccode", "year", "ddno", "yearecdm", "yearemdp", "bankadd"});
    pass.tableStep(Where::Company, "dp_trans", true,
                   {"ccode", "year", "dp_date", "yeardno", "yearsect", "yeardate", "bankadd"});
    pass.tableStep(Where::Company, "ot_mast", true, {"ccode", "year", "ocode", "name", "yearocod", "sectname"});
    pass.tableStep(Where::Zarel, "empmast", true, {"code", "year", "yearcode", "date_leave", "name", "tyl"});
    pass.tableStep(Where::Zarel, "ass2", true, {"code"});
    pass.tableStep(Where::Zarel, "assessee", true, {"code", "year", "yearcode", "name"});
    bool anyRow = false;
    std::vector<std::string> codes = pass.openYearCodes(anyRow);
    if (!anyRow) pass.result().noEmployees = true;
    else pass.employeeFolders(codes);
    // marked only now, so that a pass that failed half way runs again
    if (pass.result().ok()) markIndexed(pass);
    return pass.result();
}

bool firstOpenDue() {
    const shell::Globals& g = shell::globals();
    const std::string p = paths::join({appFolder(), "company2"});
    if (!Table::exists(p)) return true;
    Table t = Table::open(p);
    const int c = t.fieldIndex("ccode"), y = t.fieldIndex("year"), l1 = t.fieldIndex("l1");
    if (c < 0 || y < 0 || l1 < 0) return true;
    const std::string code = trimmed(g.xccode), year = trimmed(g.xyear);
    for (uint32_t rec : t.rows()) {
        const dbf::RecordView r = t.record(rec);
        if (trimmed(r.text(c)) == code && trimmed(r.text(y)) == year) return !r.boolean(l1);
    }
    return true;
}

// ---- the library's builders ----

void setRunningProgress(ProgressSink sink) { runningSink() = std::move(sink); }

namespace {

void buildOne(const std::string& tablePath, const dbf::TagDef& tag) {
    const std::string rel = paths::native(tablePath);
    if (const ProgressSink& sink = runningSink()) sink(sourceLine(tablePath), targetLine(tablePath, tag.name));
    shell::installVariables();
    Table t = Table::open(paths::join({appFolder(), rel}), OpenMode::Exclusive);
    t.createTag(tag);
    t.close();
}

}  // namespace

void crind(const std::string& tablePath, const std::string& tag) { buildOne(tablePath, {tag, tag, ""}); }

void icrind(const std::string& tablePath, const std::string& key, const std::string& tag) {
    buildOne(tablePath, {tag, key, ""});
}

void ticrind(const std::string& tablePath, const std::string& key, const std::string& tag) {
    buildOne(tablePath, {tag, key, "year = xyear"});
}

void eticrind(const std::string& tablePath, const std::string& key, const std::string& tag) {
    buildOne(tablePath, {tag, key, "year = xyear AND !EMPTY(date_leave)"});
}

bool vvh_rate() {
    const std::string p = paths::join({appFolder(), "int"});
    Table t = Table::open(p, OpenMode::Exclusive);
    if (t.hasField("vh_rate")) return false;
    for (const dbf::FieldDef& f : schema::table("int", Folder::App).fields)
        if (sameText(f.name, "vh_rate")) t.addColumn(f);
    t.close();
    return true;
}

}  // namespace tav::company
