/*
 * Carries the companies of one assessment year into the three years after it, once a backup is
 * confirmed or written. runRollover finds the companies still without a row in the last new year,
 * takes each one's lock and hands it to carryCompany, which copies masters, salary dates and
 * employees inside the company's folder and then its rows in the two company tables. All of that
 * sits in one write group, so a company is either carried whole or left for the next start. Table
 * copies go through scratch tables: filter the old year's rows, rewrite them for the new year,
 * append them back. Faults are gathered as text, and the global `xyear` is changed on the way and
 * set anew at the end.
 */
#include "company/rollover.h"

#include <QString>
#include <QStringList>

#include <cctype>
#include <filesystem>
#include <exception>
#include <map>
#include <set>

#include "company/backup.h"
#include "company/masterhousekeeping.h"
#include "company/tablekit.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/strings/strings.h"
#include "platform/lock/lockfile.h"
#include "schema/calendar.h"
#include "shell/companylock.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "shell/templates.h"
#include "shell/wpstc_dates.h"

namespace tav::company {

namespace fs = std::filesystem;
using dbf::OpenMode;
using dbf::RecordView;
using dbf::Table;
using kit::trimmed;
using kit::upper;

namespace {


// A code as the years are compared by: upper case, without blanks around it.
std::string key(std::string_view code) { return upper(trimmed(code)); }

// Two digits for file names: 9 gives "09", 26 gives "26".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Rows of `year` of a table, by a field's index.
dbf::Predicate ofYear(const Table& t, const std::string& year) {
    // The index is looked up once, so the predicate fits only the table it was made from. A table
    // without a `year` column matches no row.
    const int y = t.fieldIndex("year");
    return [y, year](const RecordView& r) { return y >= 0 && trimmed(r.text(y)) == year; };
}

// The codes each year of a table already holds.
std::map<std::string, std::set<std::string>> codesByYear(const Table& t, const char* codeField) {
    std::map<std::string, std::set<std::string>> out;
    const int y = t.fieldIndex("year"), c = t.fieldIndex(codeField);
    // Without either column the map is empty, and every code then counts as not yet taken. Callers
    // index the result with [], which gives an empty set for a year that has no rows.
    if (y < 0 || c < 0) return out;
    t.forEach([&](const RecordView& r) { out[trimmed(r.text(y))].insert(key(r.text(c))); });
    return out;
}

// Every row of a scratch table visible again (each target year decides anew).
void recallAll(Table& t) {
    for (uint32_t r : t.rows(true))
        if (t.isDeleted(r)) t.recall(r);
}

void tell(const std::function<void(const std::string&)>& fn, const std::string& what) {
    if (fn) fn(what);
}

// The update files of earlier releases.
std::vector<std::string> oldFilesOfAppFolder() {
    std::vector<std::string> names;
    for (int n = 20; n <= 25; ++n) names.push_back("pexo" + std::to_string(n) + ".zip");
    for (int n = 16; n <= 19; ++n) names.push_back("pexo" + std::to_string(n) + ".exe");
    // Each name joins two successive years: 17 gives upg1718.exe and the last, 26, gives
    // upg2627.exe.
    for (int y = 17; y <= 26; ++y) names.push_back("upg" + two(y) + two(y + 1) + ".exe");
    return names;
}

std::vector<std::string> oldFilesOfDownloads() {
    std::vector<std::string> names;
    for (int n = 20; n <= 25; ++n) names.push_back("pexo" + std::to_string(n) + ".zip");
    names.push_back("pexo18.exe");
    names.push_back("pexo19.exe");
    return names;
}

// ---- one company ----

int carryMasters(const std::string& dir, const RolloverProgress& progress) {
    // Masters go into the first new year only. The table is copied and packed, the wanted rows are
    // written to `tot_mast`, rewritten there, and appended to `ot_mast`.
    const std::string target = rolloverYears().front();
    const std::string path = paths::join({dir, "ot_mast"});
    const std::string carried = paths::join({dir, "tot_mast"});
    tell(progress.table, Table::resolve(path));
    std::set<std::string> taken;
    {
        // Packing needs the table exclusively. The block ends the exclusive handle before the
        // table is opened again for the append. The `tuot_mast` copy is taken before the pack
        // alters anything.
        Table t = Table::open(path, OpenMode::Exclusive);
        t.copyTo(paths::join({dir, "tuot_mast"}));
        t.pack();
        // The codes already in the new year, read before any row is added; they are what makes a
        // repeated run add nothing twice.
        taken = codesByYear(t, "ocode")[target];
        const dbf::Predicate source = ofYear(t, rolloverSource());
        const int basis = t.fieldIndex("tds_r_at");
        // Only old-year rows whose `tds_r_at` is exactly 1 go along. Without that column no master
        // is carried.
        t.copyTo(carried, {}, [&](const RecordView& r) {
            return source(r) && basis >= 0 && r.number(basis) == Decimal(1);
        });
    }
    {
        Table s = Table::open(carried, OpenMode::Exclusive);
        for (uint32_t r : s.rows()) {
            const RecordView row = s.record(r);
            const std::string code = upper(strings::ltrimmed(row.text("ocode")));
            // The insert both tests and claims the code, so a code standing twice in the old year
            // is carried once, from its first row. With "A1" taken, a row " a1" is dropped.
            if (!taken.insert(trimmed(code)).second) {
                s.remove(r);   // the new year has this master already
                continue;
            }
            s.replace(r, {{"year", target}, {"ocode", code}, {"name", capitalWords(strings::ltrimmed(row.text("name")))}});
        }
        s.pack();
    }
    Table t = Table::open(path);
    return int(t.appendFrom(carried));
}

bool addSalaryDates(const std::string& path, const std::string& code, const RolloverProgress& progress) {
    const std::string year = rolloverYears().front();
    tell(progress.table, Table::resolve(path));
    Table t = Table::open(path);
    // One row per year: an existing row of the new year is left untouched, with whatever dates
    // were entered there.
    if (t.count(ofYear(t, year)) > 0) return false;
    // the dates' procedures read the year
    shell::globals().xyear = year;
    const dbf::Date start = shell::fydate(year);
    dbf::Assignments a{{"ccode", code}, {"year", year}};
    for (int m = 1; m <= 12; ++m) {
        const dbf::Date last = shell::months(start, m);
        // The due date is 7 days after the month's date, but 30 days for the twelfth: a date of 30
        // April gives 7 May, one of 31 March gives 30 April.
        a.push_back({"d_date" + std::to_string(m), last});
        a.push_back({"due" + std::to_string(m), last.addDays(m == 12 ? 30 : 7)});
    }
    // Older tables may lack some of these columns, so each is set to zero only where it exists.
    for (const char* prefix : {"t_ded", "adj"})
        for (int m = 1; m <= 12; ++m)
            if (t.hasField(prefix + std::to_string(m))) a.push_back({prefix + std::to_string(m), Decimal(0)});
    t.append(a);
    return true;
}

// The fields of `assessee` that a carried employee keeps.
const std::vector<std::string>& carriedAssesseeFields() {
    // Columns of `assessee` not named here are left out of the scratch table, so they arrive empty
    // in the new year. A new column that should follow the employee must be added to this list.
    static const std::vector<std::string> names = {
        "form_no", "duedate", "year", "code", "vrs", "panno", "girno", "wcr", "name", "status", "dob",
        "sex", "fathername", "resi_india", "add1", "add2", "add3", "pinno", "telephone", "o_add1", "o_add2",
        "o_add3", "o_pinno", "o_telephon", "ret_add", "v_name", "v_fname", "v_capacity", "v_place",
        "autosetoff", "taxon", "n1"};
    return names;
}

// Whether an employee belongs in `year`: not when the leaving date lies before its
// financial year began.
using Leaves = std::map<std::string, dbf::Date>;
// A code without a known leaving date, or with an empty one, belongs to every year. Someone who
// left on 10 June 2024 belongs to a year beginning 1 April 2024, but not to one beginning 1 April
// 2025.
bool belongsTo(const Leaves& leaves, const std::string& code, const std::string& year) {
    auto it = leaves.find(code);
    return it == leaves.end() || it->second.isEmpty() || it->second >= shell::fydate(year);
}

// Marks deleted the scratch rows a year must not receive (its own codes, those who
// left before it, repeats) and gives the others the year's values.
void prepareScratch(const std::string& scratch, const std::string& year, std::set<std::string> taken,
                    const Leaves& leaves, const std::function<dbf::Assignments(const RecordView&)>& values) {
    // `taken` is passed by value: codes claimed here do not reach the caller's set. Rows are only
    // marked deleted, not packed away, because the next year uses the same scratch table and may
    // need them back.
    Table s = Table::open(scratch, OpenMode::Exclusive);
    recallAll(s);
    for (uint32_t r : s.rows()) {
        const RecordView row = s.record(r);
        const std::string code = key(row.text("code"));
        // The leaving date is tested first, so a row turned away by it does not claim its code.
        // The insert then refuses codes the year already has as well as repeats within the scratch
        // table.
        if (!belongsTo(leaves, code, year) || !taken.insert(code).second) {
            s.remove(r);
            continue;
        }
        // This overwrites the scratch row itself, so the values for the next year are built on
        // what this year left. Fields that must differ by year have to be set every time, as
        // `year` is.
        s.replace(r, values(row));
    }
}

void carryEmployees(const std::string& app, const std::string& zarel, CompanyCarry& c, const RolloverProgress& progress,
                    std::vector<std::string>& faults) {
    std::vector<std::string> years = rolloverYears();
    // Employees go into the first two of the three new years; the company's own rows go into all
    // three.
    years.resize(2);
    const std::string empPath = paths::join({zarel, "empmast"});
    const bool hasEmp = Table::exists(empPath);

    // Leaving dates are collected before anything is changed. The scratch `empmast` rows lose
    // their date in the first new year, and this map is then the only place the second year can
    // still find it.
    Leaves leaves;
    if (hasEmp) {
        Table e = Table::open(empPath);
        const dbf::Predicate source = ofYear(e, rolloverSource());
        const int leave = e.fieldIndex("date_leave");
        e.forEach([&](const RecordView& r) {
            // emplace keeps the first date met, so of several old-year rows with one code the
            // first decides.
            if (leave >= 0 && source(r)) leaves.emplace(key(r.text("code")), r.date(leave));
        });
    }

    // assessee
    {
        const std::string path = paths::join({zarel, "assessee"});
        const std::string scratch = paths::join({zarel, "tempass"});
        tell(progress.table, Table::resolve(path));
        std::map<std::string, std::set<std::string>> have;
        bool hasTaxon = false;
        {
            // The exclusive handle lives only in this block: the table is copied to `tuass`,
            // packed, and the old year's rows are written to the scratch table before the appends
            // reopen it.
            Table t = Table::open(path, OpenMode::Exclusive);
            t.copyTo(paths::join({zarel, "tuass"}));
            t.pack();
            have = codesByYear(t, "code");
            std::vector<std::string> fields;
            // Names the table does not have are passed over, so an older `assessee` can still be
            // copied.
            for (const std::string& f : carriedAssesseeFields())
                if (t.hasField(f)) fields.push_back(f);
            hasTaxon = t.hasField("taxon");
            t.copyTo(scratch, fields, ofYear(t, rolloverSource()));
        }
        // For each year the scratch rows are recalled, sifted and relabelled, then appended. The
        // codes in `have` were read before the first append, which is enough because each year
        // looks only at its own set.
        for (const std::string& year : years) {
            prepareScratch(scratch, year, have[year], leaves, [&](const RecordView& row) {
                dbf::Assignments a{{"year", year},
                                   {"code", upper(strings::ltrimmed(row.text("code")))},
                                   {"name", upper(strings::ltrimmed(row.text("name")))}};
                if (hasTaxon) a.push_back({"taxon", Decimal(2)});
                return a;
            });
            Table t = Table::open(path);
            c.assessee += int(t.appendFrom(scratch));
        }
    }

    // empmast
    if (!hasEmp) {
        // This fault does not stop the function, but it makes carryCompany roll back the whole
        // company, including the `assessee` rows just added.
        faults.push_back(c.code + ": the employee table empmast is missing beside assessee.");
    } else {
        const std::string scratch = paths::join({zarel, "tempemp"});
        tell(progress.table, Table::resolve(empPath));
        std::map<std::string, std::set<std::string>> have;
        std::vector<std::string> monthly;
        bool hasLeave = false;
        {
            Table t = Table::open(empPath, OpenMode::Exclusive);
            hasLeave = t.hasField("date_leave");
            t.copyTo(paths::join({zarel, "tuemp"}));
            t.pack();
            have = codesByYear(t, "code");
            // Up to 7 times 12, that is 84, monthly columns are set to zero in the new years; only
            // those present in the table are listed. Unlike `assessee`, all other columns of
            // `empmast` are copied as they stand.
            for (const char* prefix : {"t_ded", "tax", "sur", "cess", "adj", "t_tobd", "a_tobd"})
                for (int m = 1; m <= 12; ++m)
                    if (t.hasField(prefix + std::to_string(m))) monthly.push_back(prefix + std::to_string(m));
            t.copyTo(scratch, {}, ofYear(t, rolloverSource()));
        }
        for (const std::string& year : years) {
            prepareScratch(scratch, year, have[year], leaves, [&](const RecordView& row) {
                dbf::Assignments a{{"year", year},
                                   {"code", upper(strings::ltrimmed(row.text("code")))},
                                   {"name", upper(strings::ltrimmed(row.text("name")))}};
                for (const std::string& f : monthly) a.push_back({f, Decimal(0)});
                // the new year starts with the employee in service
                if (hasLeave) a.push_back({"date_leave", dbf::Date()});
                return a;
            });
            Table t = Table::open(empPath);
            c.empmast += int(t.appendFrom(scratch));
        }
    }

    // ass2
    const std::string ass2 = paths::join({zarel, "ass2"});
    // Without an `ass2` table there are no rows to carry: the sample folder's table is put in its
    // place if there is one, and the function ends.
    if (!Table::exists(ass2)) {
        if (auto sample = paths::findExisting(paths::join({app, "sample"}))) {
            if (Table::exists(paths::join({*sample, "ass2"}))) {
                dbf::copyTableFiles(Table::resolve(paths::join({*sample, "ass2"})), paths::join({zarel, "ass2.dbf"}));
                c.ass2Template = true;
            }
        }
        return;
    }
    // These rows go into the first new year only, and only their `year` changes.
    const std::string year = years.front();
    const std::string scratch = paths::join({zarel, "tempass2"});
    tell(progress.table, Table::resolve(ass2));
    std::set<std::string> taken;
    {
        Table t = Table::open(ass2, OpenMode::Exclusive);
        t.pack();
        taken = codesByYear(t, "code")[year];
        t.copyTo(scratch, {}, ofYear(t, rolloverSource()));
    }
    prepareScratch(scratch, year, taken, leaves, [&](const RecordView&) { return dbf::Assignments{{"year", year}}; });
    Table t = Table::open(ass2);
    c.ass2 += int(t.appendFrom(scratch));
}

// Turns an exception into a fault naming the company, so the next step still runs and its faults
// are told in the same report. carryCompany learns of a failure only from the grown list.
void guarded(std::vector<std::string>& faults, const std::string& code, const std::function<void()>& step) {
    try {
        step();
    } catch (const dbf::DbfError& e) {
        faults.push_back(code + ": " + e.what());
    } catch (const std::exception& e) {
        faults.push_back(code + ": " + e.what());
    }
}

}  // namespace

// The source is the year before the calendar's last one. With a last year of 2026, rows come from
// 2025 and go to 2026, 2027 and 2028.
std::string rolloverSource() { return calendar::labelOf(calendar::last().ay - 1); }

// The order is relied on: front() is the year of the masters, salary dates and `ass2`, the first
// two are those of the employees, and back() is the mark of a company already carried.
std::vector<std::string> rolloverYears() {
    const calendar::Ay last = calendar::last().ay;
    return {calendar::labelOf(last), calendar::labelOf(last + 1), calendar::labelOf(last + 2)};
}

std::vector<std::string> removeOldUpdateFiles(const std::string& appFolder) {
    std::vector<std::string> removed;
    auto removeFrom = [&](const std::string& dir, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            auto file = paths::findExisting(paths::join({dir, name}));
            std::error_code ec;
            // A folder bearing one of the names is left alone. The error code keeps a file that
            // cannot be removed from throwing; it is simply missing from the returned list.
            if (file && fs::is_regular_file(*file, ec) && fs::remove(*file, ec)) removed.push_back(*file);
        }
    };
    if (auto download = paths::findExisting(paths::join({appFolder, "download"})))
        removeFrom(*download, oldFilesOfDownloads());
    removeFrom(appFolder, oldFilesOfAppFolder());
    return removed;
}

void keepCompanyCopies(const std::string& appFolder, const std::string& backupFolder) {
    for (const auto& [table, copy] : {std::pair{"company", "kcom"}, std::pair{"company2", "kcom2"}}) {
        try {
            const std::string path = paths::join({appFolder, table});
            if (Table::exists(path)) Table::open(path).copyTo(paths::join({appFolder, copy}));
        } catch (const dbf::DbfError&) {
            // like the other copies of this step, not reported
        }
    }
    const std::string upgtds = paths::join({backupFolder, "upgtds"});
    // Copies already in `upgtds` are never overwritten: a `company.dbf` there ends the step, so
    // the state from before the first upgrade attempt is kept.
    if (paths::findExisting(paths::join({upgtds, "company.dbf"})) || !paths::makeDirs(upgtds)) return;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(appFolder, ec)) {
        std::error_code fec;
        if (!e.is_regular_file(fec)) continue;
        const std::string stem = e.path().stem().string();
        // Compares the name without its extension, so files that belong to the two tables are
        // copied along with them, whatever their extension.
        if (kit::sameText(stem, "company") || kit::sameText(stem, "company2"))
            paths::copyFile(e.path().string(), paths::join({paths::resolve(upgtds), e.path().filename().string()}), true);
    }
}

int carryCompanyRows(const std::string& appFolder, bool company2, const std::string& code) {
    const std::string path = paths::join({appFolder, company2 ? "company2" : "company"});
    if (!Table::exists(path)) return 0;
    {
        // The exclusive handle is opened in a block of its own, so that it is closed before the
        // table is opened for reading and appending.
        Table t = Table::open(path, OpenMode::Exclusive);
        if (t.recCount() != t.liveCount()) t.pack();
    }
    Table t = Table::open(path);
    std::map<std::string, std::set<std::string>> have = codesByYear(t, "ccode");
    const dbf::Predicate source = ofYear(t, rolloverSource());
    const int ccode = t.fieldIndex("ccode");
    // the old year's rows, as values to clone
    std::vector<dbf::Assignments> sources;
    // The rows are gathered first and appended afterwards, so the loop never walks over rows it
    // has just added. An empty `code` takes all companies of the old year.
    t.forEach([&](const RecordView& r) {
        if (!source(r) || ccode < 0 || (!code.empty() && key(r.text(ccode)) != key(code))) return;
        dbf::Assignments row;
        // Every column is taken in table order, which is why the code can later be found in the
        // row at the position `ccode`.
        for (int i = 0; i < t.fieldCount(); ++i) row.push_back({t.fields()[size_t(i)].name, r.field(i)});
        sources.push_back(std::move(row));
    });
    int added = 0;
    for (const std::string& year : rolloverYears()) {
        dbf::Assignments a{{"year", year}};
        // The twelve quarter columns, P24Q1 to P27Q4, are emptied and `l_date` is set anew for
        // each year; `company2` rows change only in their year.
        if (!company2) {
            if (t.hasField("l_date")) a.push_back({"l_date", shell::fcdate(year)});
            for (const char* form : {"P24Q", "P26Q", "P27Q"})
                for (int q = 1; q <= 4; ++q)
                    if (t.hasField(form + std::to_string(q))) a.push_back({form + std::to_string(q), ""});
        }
        std::set<std::string>& taken = have[year];
        for (const dbf::Assignments& row : sources) {
            const std::string k = key(row[size_t(ccode)].second.text());
            if (!taken.insert(k).second) continue;   // the year has this company already
            dbf::Assignments values = row;
            // The new values are put behind the cloned ones. Fields such as `year` then stand
            // twice in the list, and the later entry has to win.
            values.insert(values.end(), a.begin(), a.end());
            t.append(values);
            ++added;
        }
    }
    return added;
}

std::vector<std::string> rolloverCompanyCodes(const std::string& appFolder) {
    std::vector<std::string> codes;
    const std::string path = paths::join({appFolder, "company"});
    if (!Table::exists(path)) return codes;
    Table t = Table::open(path);
    const dbf::Predicate source = ofYear(t, rolloverSource());
    const int ccode = t.fieldIndex("ccode");
    if (ccode < 0) return codes;
    std::set<std::string> seen;
    t.forEach([&](const RecordView& r) {
        if (!source(r)) return;
        const std::string code = trimmed(r.text(ccode));
        // Codes differing only in case count as one company; the spelling met first is returned
        // and later used for the folder.
        if (seen.insert(upper(code)).second) codes.push_back(code);
    });
    return codes;
}

std::vector<std::string> rolloverPendingCodes(const std::string& appFolder) {
    std::vector<std::string> pending;
    const std::string path = paths::join({appFolder, "company"});
    if (!Table::exists(path)) return pending;
    std::set<std::string> carried;
    {
        Table t = Table::open(path);
        // The last new year alone decides. That is enough because carryCompany stores the rows of
        // all three years in one group: if the last is there, so are the others.
        carried = codesByYear(t, "ccode")[rolloverYears().back()];
    }
    for (const std::string& code : rolloverCompanyCodes(appFolder))
        if (!carried.count(key(code))) pending.push_back(code);
    return pending;
}

CompanyCarry carryCompany(const std::string& appFolder, const std::string& code, const RolloverProgress& progress,
                          std::vector<std::string>& faults) {
    CompanyCarry c;
    c.code = code;
    // Checked before the code becomes part of a path, since everything below joins it to the
    // application folder.
    if (!paths::isSafeCode(code)) {
        faults.push_back(paths::refusedCodeMessage("company code", code));
        return c;
    }
    tell(progress.company, code);
    // the company's carry and its rows of the new years are stored together: a
    // company whose last year's rows are there is carried, and one cut short is
    // carried again from the start
    dbf::WriteGroup group(appFolder);
    // `faults` is shared by all companies of the run, so failure is judged by growth, not by
    // emptiness: with 3 faults from earlier companies, a fourth one rolls this company back.
    const size_t before = faults.size();
    try {
        // A company without a folder has nothing to copy, yet its rows in the company tables are
        // still carried.
        if (const auto dir = paths::findExisting(paths::join({appFolder, code}))) {
            if (Table::exists(paths::join({*dir, "ot_mast"})))
                guarded(faults, code, [&] { c.masters = carryMasters(*dir, progress); });
            const std::string dates = paths::join({*dir, "192"});
            const auto zarel = paths::findExisting(paths::join({*dir, "zarel"}));
            // Employees are reached only through the salary dates table: without `192`, `assessee`
            // and `empmast` are not touched.
            if (Table::exists(dates)) {
                guarded(faults, code, [&] { c.salaryDates = addSalaryDates(dates, code, progress); });
                if (zarel && Table::exists(paths::join({*zarel, "assessee"})))
                    guarded(faults, code, [&] { carryEmployees(appFolder, *zarel, c, progress, faults); });
            }
        }
        if (faults.size() != before) {
            group.rollback();
            faults.push_back(code + ": nothing of this company was carried forward");
            return c;
        }
        // under the application folder's lock: another copy may be adding a company
        shell::AppFolderWrite held;
        // The company rows come last, when everything in the folder has succeeded, because they
        // are what marks the company as carried.
        c.companyRows = carryCompanyRows(appFolder, false, code);
        c.company2Rows = carryCompanyRows(appFolder, true, code);
        group.commit();
        c.carried = true;
    } catch (const std::exception& e) {
        group.rollback();
        faults.push_back(code + ": " + e.what());
        faults.push_back(code + ": nothing of this company was carried forward");
    }
    return c;
}

RolloverReport runRollover(const ui::Ask& ask, const RolloverProgress& progress) {
    RolloverReport rep;
    shell::installVariables();
    shell::Globals& g = shell::globals();
    const std::string app = kit::appFolder();
    const std::string product = ui::toCp1252(ui::productName());

    // a roll-over cut short goes on with the companies it had not carried; its backup
    // was taken before the first of them
    const std::vector<std::string> pending = rolloverPendingCodes(app);
    // Resuming means that some, but not all, companies are still pending: 2 of 5 goes on without
    // asking for a backup, 5 of 5 is a fresh start that must ask.
    const bool resuming = !pending.empty() && pending.size() < rolloverCompanyCodes(app).size();
    if (resuming) {
        std::string names;
        for (const std::string& code : pending) names += (names.empty() ? "" : ", ") + code;
        ask("The upgrade begun earlier goes on with the companies not yet carried forward: " + names + ".",
            ui::style::Information);
        g.xyear = rolloverSource();
    }

    // A: a backup first
    const int taken = resuming ? ui::answer::Yes : ask("Have you taken full \"" + product + "\" folder backup ?", ui::style::YesNo + ui::style::Question);
    if (resuming) {
        // nothing to ask: the companies carried so far had their backup
    } else if (taken == ui::answer::Yes) {
        // Copies of the two company tables are made even when the user says a backup exists, and
        // before the second question, so they remain if that one is refused.
        keepCompanyCopies(app, backupFolder());
        const int sure = ask("You are confirming that you have taken backup of your \"" + product +
                                 " Folder\", Data lost reposibility is total Yours,Continue ",
                             ui::style::YesNo + ui::style::Question);
        if (sure != ui::answer::Yes) {
            rep.outcome = RolloverOutcome::Refused;
            shell::quitProgram();
            return rep;
        }
        ask("Upgrade will start ", ui::style::Information);
    } else {
        // The answer was not Yes, so the program writes the backup itself, with `xyear` set to the
        // old year beforehand. Without a written backup nothing is upgraded.
        g.xyear = rolloverSource();
        rep.backupWritten = upgback();
        if (!rep.backupWritten) {
            ask("The upgrade has not been started, because no backup could be written.\n"
                "Take a backup of the folder, or make the backup folder writable, and start the program again.",
                ui::style::Exclamation);
            rep.outcome = RolloverOutcome::NoBackup;
            shell::quitProgram();
            return rep;
        }
    }

    // B: the program's own leftovers
    rep.removedFiles = removeOldUpdateFiles(app);

    // C, D, E: each company of the old year not carried yet, with its rows of the new
    // years (one held open by another copy waits for a start at which it is free)
    std::vector<std::string> held;
    const int total = int(pending.size());
    for (int k = 0; k < total; ++k) {
        // Reported before the company is worked on, so the first call is 0 of the total; the call
        // after the loop brings it to the end.
        if (progress.companies) progress.companies(k, total);
        const std::string& code = pending[size_t(k)];
        const std::string lockPath = shell::companyLockPath(code);
        // a code that cannot name a folder, or a company without a folder, has no lock
        // file: nobody can have it open
        const bool lockable = paths::isSafeCode(code) && paths::findExisting(paths::join({app, code}));
        lock::Result taken;
        if (lockable) taken = lock::take(lockPath);
        else taken.state = lock::State::Taken;
        // A company whose lock is not obtained is skipped, not waited for. It keeps no row in the
        // last new year, so the next start finds it pending again.
        if (taken.state != lock::State::Taken) {
            if (taken.state == lock::State::Failed)
                held.push_back("company " + code + ": its lock could not be taken (" + taken.fault + ")");
            else if (taken.state == lock::State::HeldHere)
                held.push_back(lock::heldMessage("The company " + code, taken.holder) + " " +
                               lock::heldHereWayOut(taken.holder));
            else
                held.push_back(lock::heldMessage("The company " + code, taken.holder));
            continue;
        }
        CompanyCarry c = carryCompany(app, code, progress, rep.faults);
        rep.companyRowsAdded += c.companyRows;
        rep.company2RowsAdded += c.company2Rows;
        if (!c.carried) rep.notCarried.push_back(code);
        rep.companies.push_back(std::move(c));
        // A lock that was already ours before this loop is kept for whoever took it; only one
        // taken here is given back.
        if (!taken.already && lockable) lock::release(lockPath);
    }
    if (progress.companies) progress.companies(total, total);
    // Held companies enter as whole sentences with the reason, while companies that failed were
    // added as bare codes in the loop.
    for (const std::string& h : held) rep.notCarried.push_back(h);

    // F
    if (rep.backupWritten) recordLastBackup(clock::today(), ask);
    // The roll-over has moved the global year to the old or the first new one; from here on the
    // program works in the default year for today.
    g.xyear = shell::defaultYear(clock::today());
    // Held companies count as unfinished just as faults do, even when every other company was
    // carried. Those already committed stay carried, and the next start takes only the rest.
    if (!rep.faults.empty() || !held.empty()) {
        QStringList lines;
        for (const std::string& f : rep.faults) lines << ui::fromCp1252(f);
        for (const std::string& h : held) lines << ui::fromCp1252(h);
        ask(ui::toCp1252("The upgrade is not finished: some companies could not be carried forward.\n" +
                         ui::faultLines(lines)) +
                "\nThey are carried forward when the program next starts (a company open in another copy, once "
                "that copy has closed it).",
            ui::style::Exclamation);
        rep.outcome = RolloverOutcome::Unfinished;
        return rep;
    }
    ask("Software Upgraded", ui::style::Information);
    return rep;
}

}  // namespace tav::company
