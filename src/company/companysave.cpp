/*
 * Creates, changes and deletes a company's rows in the shared `company` and `company2` tables,
 * builds the folder of a new company, and rebuilds the indexes. Typed values pass through
 * normalised(), then through the functions that turn them into column assignments, and are written
 * while the application folder's lock is held and one write group is open, so the two tables
 * change together. Whatever the user must be told or asked goes through the `ask` callback, and
 * table errors or a busy folder become a message and a Refused result. createCompany leaves the
 * new code in the shell's globals, and ncindex takes its code from there, not from an argument.
 */
#include "company/companysave.h"

#include <QString>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "schema/company_lists.h"
#include "schema/schema.h"
#include "shell/companylock.h"
#include "shell/globals.h"
#include "shell/templates.h"
#include "shell/wpstc_dates.h"

namespace tav::company {

using namespace companyform;

namespace {

using dbf::Assignments;
using dbf::OpenMode;
using dbf::Table;
using dbf::Value;
using schema::Folder;

void exclaim(const ui::Ask& ask, const std::string& text) { ask(text, ui::style::Exclamation); }
void stop(const ui::Ask& ask, const std::string& text) { ask(text, ui::style::Stop); }

std::string appPath(const char* table) { return paths::join({appFolder(), table}); }

// Both sides are trimmed and upper-cased, so a stored "ab123 " matches "AB123".
bool sameCode(std::string_view stored, std::string_view code) { return upper(trimmed(stored)) == upper(trimmed(code)); }

// Live rows of the code: of one year, or of every year when `year` is empty.
std::vector<uint32_t> rowsOf(const Table& t, const std::string& code, const std::string& year = {}) {
    // The record numbers are gathered first and the callers replace or remove afterwards, so the
    // table is not changed while forEach walks it.
    std::vector<uint32_t> out;
    const int ci = t.fieldIndex("ccode"), yi = t.fieldIndex("year");
    // A table without either column gives the same empty list as a table without matching rows.
    if (ci < 0 || yi < 0) return out;
    t.forEach([&](const dbf::RecordView& r) {
        // Only the stored year is trimmed here. The caller must pass `year` already trimmed, as
        // the save and delete functions below do.
        if (sameCode(r.text(ci), code) && (year.empty() || trimmed(r.text(yi)) == year)) out.push_back(r.recno());
    });
    return out;
}

// Opens an application table for writing, making it from the schema when missing.
Table openForWrite(const char* name) {
    const std::string path = appPath(name);
    // The callers below construct BothTables first, which has already made a missing table, so
    // this check matters only to a call outside that order.
    if (!Table::exists(path)) schema::createTable(schema::table(name, Folder::App), path, true);
    return Table::open(path, OpenMode::Shared);
}

// The company's rows of both application tables change together, or neither does.
struct BothTables {
    // a missing table is made, empty, before the group begins
    static std::string ready() {
        for (const char* name : {"company", "company2"})
            if (!Table::exists(appPath(name))) schema::createTable(schema::table(name, Folder::App), appPath(name), true);
        return paths::resolve(appFolder());
    }
    // The group opens as soon as a BothTables is constructed, because ready() runs as its
    // argument. The owner has to call group.commit() once both tables are closed; leaving the
    // scope earlier, by an exception for instance, skips the commit.
    dbf::WriteGroup group{ready()};
};

// Positions count from 1: position 1 reads states[0], and 0 or anything past the end of the list
// gives an empty name.
std::string stateName(int position) {
    return position >= 1 && position <= int(schema::states.size()) ? std::string(schema::states[size_t(position - 1)].name)
                                                                    : std::string();
}

// The form's values as the tables keep them: the case rules of the boxes applied
// once more, so a value that never left its box is stored the same way.
CompanyFields normalised(const CompanyFields& in) {
    CompanyFields f = in;
    f.code = upper(trimmed(f.code));
    f.name = upper(f.name);
    f.tan = upper(f.tan);
    f.pan = upper(f.pan);
    f.personPan = upper(f.personPan);
    // A GST number still in its box after the choice moved away from yes is dropped here, so it is
    // not stored beside a different choice.
    f.gstn = f.gst == kGstYes ? upper(f.gstn) : std::string();
    f.email = lowerCase(f.email);
    return f;
}

// The `company` fields the window owns, without the sign-ins.
Assignments companyFields(const CompanyFields& f) {
    // The code and the year are left out, so replacing a row with this list cannot change which
    // company and year it belongs to. The sign-ins are left out because modifyCompany writes them
    // to the rows of every year, and these fields to one year only. The city goes into two
    // columns, `cadd5` and `ccity`.
    Assignments a = {
        {"cname", f.name},
        {"cadd5", f.city},
        {"ccity", f.city},
        {"cpin", f.pin},
        {"cstate", stateName(f.state)},
        {"cstatecode", schema::companyStateCode(f.state)},
        {"caddchange", f.addressChanged},
        {"tan_no", f.tan},
        {"tds_circle", f.tanCircle},
        {"cpan_no", f.pan},
        {"ccircle", f.panCircle},
        {"cat", f.category},
        {"c_r_person", f.person},
        {"c_r_design", f.designation},
        {"c_r_state", stateName(f.personState)},
        {"c_r_stcode", schema::companyStateCode(f.personState)},
        {"c_r_pin", f.personPin},
        {"c_r_pan", f.personPan},
        {"c_r_adchan", f.personAddressChanged},
    };
    // The four address lines go to columns numbered from 1: i = 0 fills `cadd1` and `c_r_add1`, i
    // = 3 fills `cadd4` and `c_r_add4`. The fifth, `cadd5`, was given the city above.
    for (int i = 0; i < 4; ++i) {
        a.push_back({"cadd" + std::to_string(i + 1), f.address[size_t(i)]});
        a.push_back({"c_r_add" + std::to_string(i + 1), f.personAddress[size_t(i)]});
    }
    return a;
}

// A new `company` row of a year: the window's fields, the sign-ins and the settings
// a created row starts with.
Assignments newCompanyRow(const CompanyFields& f, const std::string& year, const std::string& password,
                          const std::string& itpassword) {
    // `password` and `itpassword` must come in already protected, as protectSignIns returns them;
    // they are stored as given.
    Assignments a = {{"ccode", f.code}, {"year", year}};
    for (auto& v : companyFields(f)) a.push_back(std::move(v));
    a.push_back({"userid", f.userid});
    a.push_back({"password", password});
    a.push_back({"itpassword", itpassword});
    // This column and the three after it are set only when a row is created. companyFields does
    // not list them, so a later change through modifyCompany leaves their values alone.
    a.push_back({"l_date", shell::fcdate(year)});
    a.push_back({"pf_fix", false});
    a.push_back({"pf_rate", 12});
    a.push_back({"tax_method", 1});
    return a;
}

// The `company2` fields the window owns; the government fields only for the
// government categories, empty otherwise.
Assignments company2Fields(const CompanyFields& f) {
    // The government columns are written in either case, as empty text or 0 for other categories,
    // so moving a company out of a government category also clears what its row held before.
    const bool government = schema::isGovernmentDeductor(f.category);
    auto gov = [&](const std::string& s) { return government ? s : std::string(); };
    // A blank letter means the category has none; it is stored as an empty text, not as a space.
    const char letter = schema::deductorLetter(f.category);
    return {
        {"ctele", f.telephone},
        {"cfax", f.stdCode},
        {"aocode", f.aoCode},
        {"c_r_son", f.fatherName},
        {"c_r_tele", f.mobile},
        {"c_r_fax", f.personStd},
        {"c14", f.gstn},
        {"n2", f.gst},
        {"c1", f.email},
        {"c24", letter == ' ' ? std::string() : std::string(1, letter)},
        {"c18", gov(f.paoCode)},
        {"c19", gov(f.ddoCode)},
        {"n1", government ? f.ministry : 0},
        {"c16", gov(f.ministryOther)},
        {"c20", gov(f.paoReg)},
        {"c21", gov(f.ddoReg)},
        {"c22", gov(f.ain)},
    };
}

// `l1` is set only on a new row. Rewriting an existing row uses company2Fields alone and so keeps
// the `l1` it has.
Assignments newCompany2Row(const CompanyFields& f, const std::string& year) {
    Assignments a = {{"ccode", f.code}, {"year", year}, {"l1", false}};
    for (auto& v : company2Fields(f)) a.push_back(std::move(v));
    return a;
}

// Appends the year's `company2` row, or rewrites the one that is there.
void writeCompany2(Table& t, const CompanyFields& f, const std::string& year) {
    // If the year has several live rows, the first one found is rewritten and the others stay as
    // they are.
    const std::vector<uint32_t> rows = rowsOf(t, f.code, year);
    if (rows.empty()) t.append(newCompany2Row(f, year));
    else t.replace(rows.front(), company2Fields(f));
}

// The two portal passwords in the form the tables store.
struct Protected {
    std::string password, itpassword;
};
// Returns nothing after telling the user when protection fails. Both save functions call it before
// they take the lock or open a table, so they can refuse at that point with nothing written.
std::optional<Protected> protectSignIns(const CompanyFields& f, const ui::Ask& ask) {
    try {
        // The pair is made whole or not at all: if the second call throws, the first result is
        // discarded with it.
        return Protected{secrets::protect(f.password), secrets::protect(f.itpassword)};
    } catch (const secrets::SecretError& e) {
        stop(ask, std::string("The portal passwords could not be protected, so nothing was saved: ") + e.what());
        return std::nullopt;
    }
}

std::string companyFolder(const std::string& code) { return paths::resolve(paths::join({appFolder(), code})); }

// Appends one row a year to table `192` of the company's folder, each with the code, the year and
// twelve pairs of dates. The table is opened, not created, so it has to be in the folder before
// this runs.
void appendSalaryDates(const std::string& code, const std::vector<std::string>& years) {
    dbf::WriteGroup group(companyFolder(code));   // durable, and a failed write heard
    Table t = Table::open(paths::join({companyFolder(code), "192"}), OpenMode::Exclusive);
    for (const std::string& y : years) {
        const SalaryDates d = salaryDates(y);
        Assignments a = {{"ccode", code}, {"year", y}};
        // Columns count from 1 and the arrays from 0: m = 0 fills `d_date1` and `due1`, m = 11
        // fills `d_date12` and `due12`.
        for (int m = 0; m < 12; ++m) {
            a.push_back({"d_date" + std::to_string(m + 1), d.monthEnd[size_t(m)]});
            a.push_back({"due" + std::to_string(m + 1), d.due[size_t(m)]});
        }
        t.append(a);
    }
    // The table is closed before the group is committed, the same order the saves of the
    // application tables keep.
    t.close();
    group.commit();
}

// Builds the company's folder: templates, salary dates, employee folder, return folders.
void buildFolder(const std::string& code, const std::vector<std::string>& years, const ui::Ask& ask) {
    // Only a failure to make the main folder ends the work early. Later failures are shown and the
    // rest goes on, and since nothing is returned, the caller writes the company's rows in either
    // case.
    const std::string folder = paths::join({appFolder(), code});
    if (!paths::makeDirs(folder)) {
        exclaim(ask, "The folder " + folder + " could not be made.");
        return;
    }
    // The templates are copied before the salary dates are added, because appendSalaryDates opens
    // a table in this folder and does not make one.
    for (std::string_view file : kNewCompanyTemplates) shell::fcopy(std::string(file), code);
    try {
        appendSalaryDates(code, years);
    } catch (const dbf::DbfError& e) {
        exclaim(ask, std::string("The salary dates could not be written: ") + e.what());
    }
    // setidir is given no code, so the new one is put into the globals before the call.
    shell::globals().xccode = code;
    shell::setidir();
    // Makes RETURN/24, RETURN/26 and RETURN/27. One that fails is reported and the next is still
    // tried.
    for (const char* form : {"24", "26", "27"}) {
        const std::string dir = paths::join({companyFolder(code), "RETURN", form});
        if (!paths::makeDirs(dir)) exclaim(ask, "The folder " + dir + " could not be made.");
    }
}

// `years` must not be empty, since the last line reads its first entry. The callers ask only after
// finding at least one year. When the wanted year is not in the list, the message names the first
// year that is.
std::string alreadyEntered(const std::vector<std::string>& years, const std::string& year) {
    for (const std::string& y : years)
        if (y == year) return "This code is already entered";
    return "This code is already entered for " + years.front();
}

}  // namespace

// Both arrays run from the first month of the financial year that fydate gives: index 0 is
// months(start, 1) and index 11 is months(start, 12).
SalaryDates salaryDates(const std::string& year) {
    SalaryDates d;
    const dbf::Date start = shell::fydate(year);
    for (int m = 0; m < 12; ++m) {
        d.monthEnd[size_t(m)] = shell::months(start, m + 1);
        // The first eleven due dates fall seven days after the month's date, so 30 June gives 7
        // July. The twelfth does not follow that rule: it is 30 April of the year in which
        // fcdate(year) falls.
        d.due[size_t(m)] = m < 11 ? d.monthEnd[size_t(m)].addDays(7) : dbf::Date(shell::fcdate(year).year(), 4, 30);
    }
    return d;
}

// The work runs in a fixed order: check the code, look for existing rows, protect the passwords,
// ask about old data, then lock, look again and write. The questions come before the lock, so
// other copies are not kept waiting while the user decides.
SaveResult createCompany(const CompanyFields& typed, const std::string& yearIn, const ui::Ask& ask) {
    const CompanyFields f = normalised(typed);
    const std::string year = trimmed(yearIn);
    // The length is checked after trimming, so " ab123 " passes as AB123. The code also becomes
    // the name of the company's folder, which is why it has to pass the path check too.
    if (f.code.size() != 5 || !paths::isSafeCode(f.code)) {
        exclaim(ask, paths::refusedCodeMessage("company code", f.code));
        return SaveResult::Refused;
    }
    try {
        // A row of any year blocks the creation, not just one of the year asked for.
        const std::vector<std::string> years = yearsOfCode(f.code);
        if (!years.empty()) {
            exclaim(ask, alreadyEntered(years, year));
            return SaveResult::Refused;
        }
        const std::optional<Protected> signIn = protectSignIns(f, ask);
        if (!signIn) return SaveResult::Refused;

        // Data of the code left in its folder (its rows were all deleted): keep it, or
        // start the folder afresh from the templates.
        bool build = true;
        // The file `ot_mast.dbf` is the sign of old data. Without it no question is asked and the
        // folder is built; with it, any answer but Yes keeps the folder as it is.
        if (paths::findExisting(paths::join({appFolder(), f.code, "ot_mast.dbf"}))) {
            build = ask("Some Data related to this Code was previously entered,which was "
                        "Deleted later on, still exist. Overwrite it ",
                        ui::style::YesNo + ui::style::Question) == ui::answer::Yes;
        }

        // Another copy may have made the code since it was looked at above: it is looked
        // at again under the application folder's lock, and told once the lock is let go.
        std::vector<std::string> meanwhile;
        // With the old folder kept, only the open year gets its rows and no folder work is done.
        // The other branch makes rows for three years.
        if (!build) {
            {
                // The lock is declared before the group and the tables, and C++ destroys locals in
                // reverse order, so it is let go last, after the group has ended.
                shell::AppFolderWrite held;
                meanwhile = yearsOfCode(f.code);
                if (meanwhile.empty()) {
                    BothTables both;
                    Table company = openForWrite("company");
                    company.append(newCompanyRow(f, year, signIn->password, signIn->itpassword));
                    company.close();
                    Table company2 = openForWrite("company2");
                    writeCompany2(company2, f, year);
                    company2.close();
                    both.group.commit();
                }
            }
            if (!meanwhile.empty()) {
                exclaim(ask, alreadyEntered(meanwhile, year));
                return SaveResult::Refused;
            }
        } else {
            // The open year and the two after it; the third comes from applying nyear twice. The
            // same list gives the `company` rows, the `company2` rows and the salary dates.
            const std::vector<std::string> three = {year, shell::nyear(year), shell::nyear(shell::nyear(year))};
            {
                shell::AppFolderWrite held;
                meanwhile = yearsOfCode(f.code);
                if (meanwhile.empty()) {
                    // the folder first: rows that a failed commit leaves in the journal,
                    // finished on the next open, find their folder there
                    buildFolder(f.code, three, ask);
                    BothTables both;
                    Table company = openForWrite("company");
                    for (const std::string& y : three)
                        company.append(newCompanyRow(f, y, signIn->password, signIn->itpassword));
                    company.close();
                    Table company2 = openForWrite("company2");
                    for (const std::string& y : three) {
                        // the open year takes what was typed; another year's row is left as it is
                        if (y == year) writeCompany2(company2, f, y);
                        else if (rowsOf(company2, f.code, y).empty()) company2.append(newCompany2Row(f, y));
                    }
                    company2.close();
                    both.group.commit();
                }
            }
            if (!meanwhile.empty()) {
                exclaim(ask, alreadyEntered(meanwhile, year));
                return SaveResult::Refused;
            }
        }
    } catch (const dbf::DbfError& e) {
        // When a handler runs, unwinding has already destroyed the group and the lock, so this
        // message does not keep other copies waiting. Folder work done by buildFolder is not part
        // of the group and stays on disk.
        stop(ask, std::string("The company could not be saved: ") + e.what());
        return SaveResult::Refused;
    } catch (const shell::AppFolderBusy& e) {
        stop(ask, e.what());
        return SaveResult::Refused;
    }
    // Needed for the branch that keeps the old folder, since that one never calls buildFolder,
    // where the code is otherwise set.
    shell::globals().xccode = f.code;
    return SaveResult::Saved;
}

// Writes with two different reaches in one group: the sign-ins go to the company's rows of every
// year, the other fields only to the rows of `yearIn`.
SaveResult modifyCompany(const CompanyFields& typed, const std::string& yearIn, const ui::Ask& ask) {
    const CompanyFields f = normalised(typed);
    const std::string year = trimmed(yearIn);
    const std::optional<Protected> signIn = protectSignIns(f, ask);
    if (!signIn) return SaveResult::Refused;
    try {
        shell::AppFolderWrite held;
        BothTables both;
        Table company = openForWrite("company");
        // the sign-ins belong to the deductor, not to a year
        for (uint32_t recno : rowsOf(company, f.code)) {
            // The user id is always written, even when empty. An empty password box means no
            // change: its column is left out of the list and the stored password remains.
            Assignments a = {{"userid", f.userid}};
            if (!f.password.empty()) a.push_back({"password", signIn->password});
            if (!f.itpassword.empty()) a.push_back({"itpassword", signIn->itpassword});
            company.replace(recno, a);
        }
        // Without a `company` row for this year neither its fields nor a `company2` row are
        // written, and only the sign-ins of the other years change.
        const std::vector<uint32_t> own = rowsOf(company, f.code, year);
        if (!own.empty()) company.replace(own.front(), companyFields(f));
        company.close();
        // a year without statement fields gets its row now, so what was typed is kept
        if (!own.empty()) {
            Table company2 = openForWrite("company2");
            writeCompany2(company2, f, year);
            company2.close();
        }
        both.group.commit();
    } catch (const dbf::DbfError& e) {
        stop(ask, std::string("The company could not be saved: ") + e.what());
        return SaveResult::Refused;
    } catch (const shell::AppFolderBusy& e) {
        stop(ask, e.what());
        return SaveResult::Refused;
    }
    return SaveResult::Saved;
}

// Removes the rows of one year only. Other years and the company's folder are left in place, which
// is how createCompany can later find old data for a code without rows. Saved here means the
// deletion was carried out, Kept that the user did not confirm it.
SaveResult deleteCompany(const std::string& code, const std::string& yearIn, const ui::Ask& ask) {
    const std::string year = trimmed(yearIn);
    if (ask("Are you Sure ", ui::style::YesNo + ui::style::Question) != ui::answer::Yes) {
        exclaim(ask, "Record Not Deleted");
        return SaveResult::Kept;
    }
    try {
        shell::AppFolderWrite held;
        dbf::WriteGroup both(paths::resolve(appFolder()));   // the year's rows of both tables go together
        for (const char* name : {"company", "company2"}) {
            // A missing table is skipped, not made as it is when saving, because it has no rows to
            // delete.
            if (!Table::exists(appPath(name))) continue;
            Table t = Table::open(appPath(name), OpenMode::Shared);
            for (uint32_t recno : rowsOf(t, code, year)) t.remove(recno);
            t.close();
        }
        both.commit();
    } catch (const dbf::DbfError& e) {
        stop(ask, std::string("The company could not be deleted: ") + e.what());
        return SaveResult::Refused;
    } catch (const shell::AppFolderBusy& e) {
        stop(ask, e.what());
        return SaveResult::Refused;
    }
    exclaim(ask, "Record Deleted");
    return SaveResult::Saved;
}

// ---- the index set after a company save ----

namespace {

// One table to index, the folder it lies in and the tags it should have.
struct IndexStep {
    const char* table;
    Folder folder;
    std::vector<std::string> tags;
};

// Shared by the nine section tables added in the loop of indexSteps.
const std::vector<std::string> kSectionTags = {"ccode", "ocode", "ocodedat", "year", "dno", "yeardno",
                                               "date", "oname", "onamedat", "yearddno", "due_date", "yeardue"};

// Gives 18 steps: five written out first, nine section tables with the shared tags, and four more
// at the end. Two tables are in the application folder, the others in the company's.
std::vector<IndexStep> indexSteps() {
    std::vector<IndexStep> steps = {
        {"company", Folder::App, {"ccode", "cname", "year", "ccodey"}},
        {"trate", Folder::App, {"yns"}},
        {"192", Folder::Company, {"ccode", "year"}},
        {"193", Folder::Company, {"ccode", "ocode", "year", "dno", "date", "oname", "due_date", "onamedat",
                                  "yearddno", "yeardno", "yeardue", "ocodedat"}},
        {"194", Folder::Company, {"ccode", "ocode", "year", "dno", "date", "oname", "due_date", "yeardno",
                                  "ocodedat", "onamedat", "yearddno", "yeardue"}},
    };
    for (const char* s : {"194A", "194B", "194C", "194D", "194H", "194I", "94IC", "194J", "195"})
        steps.push_back({s, Folder::Company, kSectionTags});
    steps.push_back({"dep_adj", Folder::Company, {"ccode", "year", "ddno", "yearddno", "yearpdno", "yearsect", "yearsecp"}});
    steps.push_back({"sdep_adj", Folder::Company, {"ccode", "year", "ddno", "yearecdm", "yearemdp"}});
    steps.push_back({"dp_trans", Folder::Company, {"ccode", "year", "dp_date", "yeardno", "yearsect", "yeardate"}});
    steps.push_back({"ot_mast", Folder::Company, {"ccode", "year", "ocode", "name", "yearocod", "sectname"}});
    return steps;
}

// After a company save the deductee-name order of the section tables leaves out
// the deductee code.
const dbf::TagDef kNameDateTag{"onamedat", "oname+DTOS(date)", ""};

}  // namespace

// Each table is handled on its own, so one that fails does not keep the others from being indexed.
void ncindex(const ui::Ask& ask) {
    const std::string code = shell::globals().xccode;
    // The code becomes part of a path below, so it is checked first. A refused code ends the whole
    // run, the application tables included.
    if (!paths::isSafeCode(code)) {
        exclaim(ask, paths::refusedCodeMessage("company code", code));
        return;
    }
    std::vector<std::string> failed;
    for (const IndexStep& step : indexSteps()) {
        const std::string path = step.folder == Folder::App ? appPath(step.table)
                                                            : paths::join({companyFolder(code), step.table});
        if (!Table::exists(path)) continue;
        try {
            const schema::TableDef& def = schema::table(step.table, step.folder);
            // Having `onamedat` in the list is what marks a table for the special name order:
            // `193`, `194` and the nine section tables, eleven in all.
            const bool sectionNameDate =
                std::find(step.tags.begin(), step.tags.end(), "onamedat") != step.tags.end();
            // the tags the table already holds, each with its own key
            {
                // The exclusive handle is closed before buildTags is called, since that function
                // is given the path and not this open table.
                Table t = Table::open(path, OpenMode::Exclusive);
                t.reindex();
                t.close();
            }
            // `onamedat` is held back here, so that it is built from kNameDateTag below and not
            // from the catalogue's key.
            std::vector<std::string> fromCatalogue;
            for (const std::string& tag : step.tags)
                if (!(sectionNameDate && tag == "onamedat")) fromCatalogue.push_back(tag);
            schema::buildTags(def, path, fromCatalogue);
            if (sectionNameDate) {
                Table t = Table::open(path, OpenMode::Exclusive);
                t.createTag(kNameDateTag);
                t.close();
            }
        } catch (const dbf::DbfError& e) {
            // The remaining work on this table is skipped and the loop goes on. The errors are
            // gathered and shown in one message at the end, not in a box for each table.
            failed.push_back(e.what());
        }
    }
    if (!failed.empty()) {
        std::string text = "Some tables could not be indexed:";
        for (const std::string& f : failed) text += "\n=> " + f;
        exclaim(ask, text);
    }
}

}  // namespace tav::company
