/*
 * Carries out the menu commands that have work to do before, or instead of, opening a window:
 * preparing the employee list, checking for banks, import files or a CSI file, starting shipped
 * and portal programs, and offering a backup on exit. The last function ties the procedures to
 * opener names; they speak to the user through the ui::Ask they are given and hand over with
 * shell::runOpener. They share shell::globals(), which must be filled before the next window is
 * run, and the current folder of the process. The employee procedures move that folder into the
 * company's zarel folder, so files of the application are also looked for by their full place.
 */
#include "company/menuprocs.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <utility>

#include "company/companyform.h"
#include "company/menuprocs_form.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "platform/strings/strings.h"
#include "schema/calendar.h"
#include "schema/company_lists.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/support.h"
#include "shell/openers.h"
#include "shell/startup.h"

namespace fs = std::filesystem;

namespace tav::company {

using namespace companyform;

namespace {

using dbf::OpenMode;
using dbf::Table;
using schema::Folder;

void say(const ui::Ask& ask, const std::string& text, int flags) { ask(text, flags); }

std::string appPath(const std::string& name) { return paths::join({appFolder(), name}); }

using strings::rtrimmed;

// Overwrites a secret's bytes before its memory is given back.
void wipe(std::string& s) {
    // Writes through a volatile pointer may not be dropped by the compiler, as plain writes to a
    // string about to be discarded could be. The bytes go before clear(), while size() still tells
    // how many there are.
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

QString readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ui::fromCp1252(std::string(std::istreambuf_iterator<char>(in), {}));
}

// ---- helpers of the procedures ----

// The company's employee folder, when the open company has one.
std::optional<std::string> employeeFolder(const ui::Ask& ask) {
    // The code becomes part of a path, so it is checked before the path is put together; a refused
    // code gets a message and no folder is looked for.
    const std::string& code = shell::globals().xccode;
    if (!paths::isSafeCode(code)) {
        say(ask, paths::refusedCodeMessage("company code", code), ui::style::Exclamation);
        return std::nullopt;
    }
    const std::string zarel = paths::join({appFolder(), code, "zarel"});
    auto found = paths::findExisting(zarel);
    if (!found || !fs::is_directory(*found)) {
        say(ask, "The employee folder " + zarel + " is missing.", ui::style::Exclamation);
        return std::nullopt;
    }
    return found;
}

// The current folder belongs to the whole process, so a change here also affects how relative
// paths are found everywhere else until it is set back.
bool enterFolder(const std::string& dir, const ui::Ask& ask) {
    std::error_code ec;
    fs::current_path(dir, ec);
    if (ec) say(ask, "The folder " + dir + " could not be entered.", ui::style::Exclamation);
    return !ec;
}

// Starts a program or batch file shipped in the application folder, without waiting.
void startShipped(const std::string& name, const ui::Ask& ask) {
    auto path = paths::findExisting(appPath(name));
    if (!path) {
        say(ask, missingProgramMessage(name), ui::style::Exclamation);
        return;
    }
    // The path is made absolute because the program is started in the portal folder, where a
    // relative one would point somewhere else.
    if (!launch::launcher().start(fs::absolute(*path).string(), {}, portalFolder()))
        say(ask, name + " could not be started.", ui::style::Exclamation);
}

constexpr const char* kSalaryWorkbook = "RUNSFILE.BAT";
// These names are written with backslashes; findMenuFile turns them into the platform's form
// before it looks for them.
constexpr const char* kSalaryImportFile = "sample\\EXEMPTED.CDX";
constexpr std::array<const char*, 4> kOtherImportFiles{"sample\\SALSHE.CDX", "sample\\SPOUSE.CDX", "sample\\TDS.CDX",
                                                       "sample\\WINNINGS.CDX"};

// The one flag between reportBackupResult, which sets it, and exitWithBackupOffer, which reads and
// clears it.
bool& backupWritten() {
    static bool written = false;
    return written;
}

// Keeps the date in the first row of `backdt`, making the table when it is missing and the row
// when it is empty, so that lastBackupDate finds it there. A fault is told to the user but not
// thrown, so it does not stop the program from closing.
void recordBackupDate(const dbf::Date& day, const ui::Ask& ask) {
    const std::string path = appPath("backdt");
    try {
        if (!Table::exists(path)) schema::createTable(schema::table("backdt", Folder::App), path, false);
        Table t = Table::open(path, OpenMode::Shared);
        const std::vector<uint32_t> rows = t.rows();
        if (rows.empty()) t.append({{"date", day}});
        else t.replace(rows.front(), "date", day);
        t.close();
    } catch (const dbf::DbfError& e) {
        say(ask, std::string("The date of the backup could not be recorded: ") + e.what(), ui::style::Exclamation);
    }
}

// The rows of `assessee` copied into a table of the same fields, in the given order.
void copyRows(const Table& from, const std::vector<uint32_t>& recnos, Table& to) {
    // Fields are paired by name once, before the loop, so the two tables may have them in a
    // different order. A field of the target that the source lacks is left out of the assignment.
    std::vector<std::pair<std::string, int>> columns;
    for (const dbf::FieldDef& f : to.fields()) {
        const int i = from.fieldIndex(f.name);
        if (i >= 0) columns.emplace_back(f.name, i);
    }
    for (uint32_t recno : recnos) {
        const dbf::RecordView r = from.record(recno);
        dbf::Assignments a;
        a.reserve(columns.size());
        for (const auto& [name, index] : columns) a.emplace_back(name, r.field(index));
        to.append(a);
    }
}

// The year's rows of `assessee`, in the order of the employees' names.
std::vector<uint32_t> yearRowsByName(const Table& assessee, const std::string& year) {
    std::vector<uint32_t> order;
    // The index gives the order where the table has one. Without it the rows are sorted here, and
    // equal names stay in table order because the sort is stable.
    if (assessee.hasTag("name")) {
        order = assessee.ordered("name");
    } else {
        order = assessee.rows();
        const int ni = assessee.fieldIndex("name");
        if (ni >= 0)
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                return assessee.record(a).text(ni) < assessee.record(b).text(ni);
            });
    }
    const int yi = assessee.fieldIndex("year");
    std::vector<uint32_t> out;
    for (uint32_t r : order)
        if (yi >= 0 && trimmed(assessee.record(r).text(yi)) == trimmed(year)) out.push_back(r);
    return out;
}

// Makes `otass` anew from the `assessee` rows of one year, in name order. An existing table is
// emptied and a missing one created; the rows are copied in, and the tags are built last. Table
// faults end in a message and false, so callers must not open the employee windows as if the list
// were there.
bool makeEmployeeList(const std::string& zarel, const std::string& year, bool packFirst, const ui::Ask& ask) {
    try {
        const std::string assesseePath = paths::join({zarel, "assessee"});
        const std::string otassPath = paths::join({zarel, "otass"});
        const schema::TableDef& def = schema::table("otass", Folder::Zarel);
        if (packFirst) {
            dbf::StoredAtEnd storedAtEnd(zarel);   // whole, and a failed write heard
            // Packing rewrites the table and needs it to itself, so it is closed again before the
            // copy below opens it.
            Table a = Table::open(assesseePath, OpenMode::Exclusive);
            a.pack();
            a.close();
        }
        if (Table::exists(otassPath)) {
            Table o = Table::open(otassPath, OpenMode::Exclusive);
            o.markOutput();   // the pick list, made anew from assessee each time
            o.zap();
            o.close();
        } else {
            schema::createTable(def, otassPath, false);
        }
        {
            const Table a = Table::open(assesseePath);
            Table o = Table::open(otassPath, OpenMode::Exclusive);
            o.markOutput();
            copyRows(a, yearRowsByName(a, year), o);
            o.close();
        }
        // The tags are built over the finished rows, once the block above has closed both tables.
        schema::buildTags(def, otassPath);
        return true;
    } catch (const dbf::DbfError& e) {
        say(ask, std::string("The list of employees could not be made: ") + e.what(), ui::style::Exclamation);
        return false;
    }
}

const char* paperReturn(EReturnForm f) {
    switch (f) {
        case EReturnForm::Form24Q: return "print24q";
        case EReturnForm::Form26Q: return "print26q";
        case EReturnForm::Form27Q: return "print27q";
    }
    // Reached with a value outside the enumeration, for which there is no window name.
    return "";
}

const char* parameterWindow(EReturnForm f) {
    switch (f) {
        case EReturnForm::Form24Q: return "pdatf24q";
        case EReturnForm::Form26Q: return "pdatf26q";
        case EReturnForm::Form27Q: return "pdatf27q";
    }
    return "";
}

// Gives the last two digits with a leading zero: 7 becomes "07" and 2025 becomes "25".
std::string twoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- procedures

std::optional<std::string> findMenuFile(const std::string& relativePath) {
    // The current folder is tried first and the application folder second. The second search
    // matters after employeeMenu or salarySummary has moved the program into an employee folder.
    // If the current folder cannot be determined, the first search is skipped.
    const std::string rel = paths::native(relativePath);
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec)
        if (auto found = paths::findExisting(paths::join({here.string(), rel}))) return found;
    return paths::findExisting(paths::join({appFolder(), rel}));
}

void newCompany() {
    // The mode is set before the opener runs, so that it is in place when the window starts.
    shell::globals().xchoice = kModeNew;
    shell::runOpener("ncomp");
}

void showDisclaimer(const ui::Ask& ask) {
    auto path = findMenuFile("disclaim.txt");
    if (!path) {
        say(ask, "The disclaimer disclaim.txt is not in the application folder.", ui::style::Exclamation);
        return;
    }
    openTextWindow(QStringLiteral("disclaimer"), QStringLiteral("Disclaimer"), readFile(*path), true);
}

// An empty date stands for no known backup: no table, no row, no date field or an unreadable table
// all end that way, so the exit question can still be asked.
dbf::Date lastBackupDate() {
    const std::string path = appPath("backdt");
    try {
        if (!Table::exists(path)) return {};
        const Table t = Table::open(path);
        const std::vector<uint32_t> rows = t.rows();
        if (rows.empty() || !t.hasField("date")) return {};
        return t.record(rows.front()).date("date");
    } catch (const dbf::DbfError&) {
        return {};
    }
}

void reportBackupResult(bool archiveWritten) { backupWritten() = archiveWritten; }

void exitWithBackupOffer(const ui::Ask& ask) {
    if (!findMenuFile("nobackup.txt")) {
        const std::string text = "Last Backup taken on " + lastBackupDate().dmy() + "\n Do you want to take backup ?";
        if (ask(text, ui::style::YesNo + ui::style::Question) == ui::answer::Yes) {
            // Cleared first so that an earlier backup in the same session is not taken for this
            // one. The result must have been reported by the time runOpener returns, because it is
            // read on the next line; the date is recorded only when an archive was written.
            backupWritten() = false;
            shell::runOpener("ncback");
            if (std::exchange(backupWritten(), false)) recordBackupDate(clock::today(), ask);
        }
    }
    // Reached whatever was answered, and also when nobackup.txt suppresses the question.
    shell::quitProgram(0);
}

bool refillEmployeeList(const std::string& zarel, const std::string& year, const ui::Ask& ask) {
    return makeEmployeeList(zarel, year, true, ask);
}

// Opens the employee menu, moves into the employee folder and clears the current employee before a
// new one is chosen. When `otass` does not exist yet it is made and shown in a browse window
// first; otherwise selection starts at once with the list as it stands.
void employeeMenu(const ui::Ask& ask) {
    // without the employee menu there is no Back out of the employee folder
    if (!shell::hasOpener("menu2")) return;
    const auto zarel = employeeFolder(ask);
    if (!zarel) return;
    shell::runOpener("menu2");
    if (!enterFolder(*zarel, ask)) return;
    shell::Globals& g = shell::globals();
    // Blanks of the full width, 5 for the code and 50 for the name, so that no employee chosen
    // earlier is carried into the selection.
    g.xcode = std::string(5, ' ');
    g.xname = std::string(50, ' ');
    g.xsex = "M";
    g.xdob = {};
    if (!Table::exists(paths::join({*zarel, "otass"}))) {
        if (!makeEmployeeList(*zarel, g.xyear, false, ask)) return;
        try {
            // The selection window is handed over as the browse window's callback. If the browse
            // window fails on a table fault, the selection is run directly, so the user still gets
            // there.
            openBrowseWindow(paths::join({*zarel, "otass"}), [] { shell::runOpener("empselc"); });
        } catch (const dbf::DbfError& e) {
            say(ask, e.what(), ui::style::Exclamation);
            shell::runOpener("empselc");
        }
        return;
    }
    shell::runOpener("empselc");
}

void salarySummary(const ui::Ask& ask) {
    // the entry window takes the program back to the application folder when it closes
    if (!shell::hasOpener("empayment")) return;
    const auto zarel = employeeFolder(ask);
    if (!zarel || !enterFolder(*zarel, ask)) return;
    if (!refillEmployeeList(*zarel, shell::globals().xyear, ask)) {
        // The entry window, which would lead back out of the employee folder, is not going to
        // open, so the way back is taken here.
        enterFolder(appFolder(), ask);
        return;
    }
    shell::runOpener("empayment");
}

// Checks that there is a bank to deposit through before it opens the deposit window for salaries
// or the section choice for other payments. The section in the globals is set first and stays set
// even when a check ends the procedure early.
void deposits(bool salaries, const ui::Ask& ask) {
    shell::Globals& g = shell::globals();
    if (salaries) g.xsec = "192 ";
    // A missing bank table counts as no banks, the same as a table without live rows. That stops
    // only the categories that need a bank; the others go on.
    uint32_t banks = 0;
    try {
        if (Table::exists(appPath("bankmast"))) banks = Table::open(appPath("bankmast")).liveCount();
    } catch (const dbf::DbfError& e) {
        say(ask, e.what(), ui::style::Exclamation);
        return;
    }
    if (banks == 0 && schema::needsBankAndCsi(g.xcat)) {
        say(ask,
            "Bank Code master has no entry , first add Bank Code\rThe Bank Master (Company > Preference > Bank "
            "Master) opens now.",
            ui::style::Ok + ui::style::Question);
        shell::runOpener("bankmaster");
        return;
    }
    shell::runOpener(salaries ? "deposit" : "secselcdep");
}

std::string yearWorkbookFile(const std::string& year) {
    // An unknown year gives an empty name, which the callers take to mean that there is no
    // workbook.
    const calendar::Year* y = calendar::find(trimmed(year));
    return y ? y->excelBatch : "";
}

void salaryWorkbook(const ui::Ask& ask) { startShipped(kSalaryWorkbook, ask); }

void yearWorkbook(const ui::Ask& ask) {
    const std::string& year = shell::globals().xyear;
    const std::string file = yearWorkbookFile(year);
    if (file.empty()) {
        say(ask, "There is no Excel workbook for the year " + trimmed(year) + ".", ui::style::Information);
        return;
    }
    startShipped(file, ask);
}

void salaryImport(const ui::Ask& ask) {
    // The import window opens only when its file can be found. Otherwise the user is told what to
    // create, and the workbook that makes it is started if it is there.
    if (findMenuFile(kSalaryImportFile)) {
        shell::runOpener("pnbsal");
        return;
    }
    say(ask, createFileFirstMessage({kSalaryImportFile}), ui::style::Information);
    // the workbook that makes the file, where it is shipped; the message above already
    // says what is missing, so a missing workbook adds no second one
    if (paths::findExisting(appPath(kSalaryWorkbook))) salaryWorkbook(ask);
}

void otherImport(const ui::Ask& ask) {
    // Any one of the four files is enough to open the import.
    for (const char* f : kOtherImportFiles)
        if (findMenuFile(f)) {
            shell::runOpener("nxl");
            return;
        }
    say(ask, createFileFirstMessage({std::begin(kOtherImportFiles), std::end(kOtherImportFiles)}),
        ui::style::Information);
    const std::string workbook = yearWorkbookFile(shell::globals().xyear);
    if (!workbook.empty() && paths::findExisting(appPath(workbook))) startShipped(workbook, ask);
}

bool csiFileRequired(EReturnForm form, int category) {
    // Form 27Q needs the file whatever the category; for the other two forms the company's
    // category decides.
    return form == EReturnForm::Form27Q || schema::needsBankAndCsi(category);
}

std::string csiFilePath() { return csiFilePath(shell::globals().xtanno); }

// The name is the TAN followed by today's day, month and year in two digits: on 5 March 2025 it
// ends in 050325.csi. Since the date is part of it, a file saved under yesterday's name is not
// found today.
std::string csiFilePath(const std::string& tan) {
    const dbf::Date d = clock::today();
    const std::string name = trimmed(tan) + twoDigits(d.day()) + twoDigits(d.month()) + twoDigits(d.year()) + ".csi";
    return paths::join({appFolder(), "CSI", name});
}

std::string missingCsiMessage() {
    const fs::path expected(csiFilePath());
    return "CSI File not found,Please first download \"CSI\" file ? \rFolder: " + expected.parent_path().string() +
           "\rFile: " + expected.filename().string();
}

// Brings the chosen file to the place and name that findCsiFile looks for. True means the file is
// there, whether it was copied now or had been in place already; each failure is reported here, so
// the caller just stops.
bool adoptCsiFile(const std::string& chosen, const ui::Ask& ask) {
    const fs::path from(chosen);
    std::string ext = from.extension().string();
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".csi") {
        say(ask, chosen + " is not a CSI file: its name must end in .csi.", ui::style::Exclamation);
        return false;
    }
    const fs::path to(csiFilePath());
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (!fs::is_regular_file(from, ec)) {
        say(ask, "The file " + chosen + " could not be read.", ui::style::Exclamation);
        return false;
    }
    // The user may pick the very file that is expected, and then there is nothing to copy.
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return true;
    // copied beside its place first, so that a failed copy leaves no half file under the name looked for
    const fs::path part = to.string() + ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    // The rename is tried after a good copy only, so ec still holds the first failure. The part
    // file lies in the same folder, which keeps the rename within one file system.
    if (!ec) fs::rename(part, to, ec);
    if (ec) {
        fs::remove(part, ec);
        say(ask, "The CSI file could not be copied to " + to.string() + ".", ui::style::Exclamation);
        return false;
    }
    return true;
}

std::string missingProgramMessage(const std::string& name) {
    return name + " is not in the application folder " + portalFolder() + ", so it cannot be started.";
}

std::string createFileFirstMessage(const std::vector<std::string>& files) {
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        // The last name is joined with "or" and those before it with commas: three files read "a,
        // b or c", two read "a or b", and one stands alone.
        if (i) names += i + 1 == files.size() ? " or " : ", ";
        names += files[i];
    }
    return "First create file through Excel\rThe import reads " + names + " in the folder " + portalFolder() +
           ". The README gives the columns of the file.";
}

std::optional<std::string> findCsiFile() {
    // The TAN becomes part of a file name, so one that is refused counts as no file found.
    if (!paths::isSafeCode(trimmed(shell::globals().xtanno))) return std::nullopt;
    return paths::findExisting(csiFilePath());
}

// No to the first question opens the paper return for checking, and any answer other than Yes or
// No ends here. Yes goes on to the parameter window, but where a CSI file is required it must be
// found or chosen and copied first.
void eReturn(EReturnForm form, const ui::Ask& ask) {
    const int a = ask("Please first check the Paper Return in all aspects , want to procced ? ", ui::style::YesNo + ui::style::Question);
    if (a == ui::answer::No) {
        if (!shell::runOpener(paperReturn(form)))
            say(ask, std::string("The paper return ") + paperReturn(form) + " is not part of this version of the program.",
                ui::style::Information);
        return;
    }
    if (a != ui::answer::Yes) return;
    if (csiFileRequired(form, shell::globals().xcat) && !findCsiFile()) {
        // The folder is made before the file dialog starts in it, so that the dialog has a place
        // to open even on first use.
        paths::makeDirs(fs::path(csiFilePath()).parent_path().string());
        if (ask(missingCsiMessage() + "\r\rChoose a CSI file you have downloaded ?", ui::style::YesNo + ui::style::Question) !=
            ui::answer::Yes)
            return;
        const std::string chosen = ui::toCp1252(ui::chooseFile(QStringLiteral("Choose the downloaded CSI file"),
                                                               QString::fromStdString(fs::path(csiFilePath()).parent_path().string()),
                                                               QStringLiteral("CSI files (*.csi *.CSI)")));
        if (chosen.empty() || !adoptCsiFile(chosen, ask)) return;
    }
    shell::runOpener(parameterWindow(form));
}

// Gives the application folder as an absolute path without a trailing separator: "/opt/app/"
// becomes "/opt/app". A root such as "/" or "C:\" keeps its separator, because without it the path
// would mean something else.
std::string portalFolder() {
    fs::path p = fs::absolute(fs::path(appFolder())).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\') && p.root_path().string() != s) {
        s.pop_back();
        p = fs::path(s);
    }
    return s;
}

const char* portalProgramName(PortalProgram p) { return p == PortalProgram::Main ? "main.exe" : "login.exe"; }

PortalCall signInCall(int mode, const std::string& folder, std::vector<std::string> more) {
    const shell::Globals& g = shell::globals();
    PortalCall c;
    c.mode = mode;
    // The fourth place is left empty for the password, which portalCall fills in at the last
    // moment. Extra arguments go after the TAN, so passwordAt stays 3 however many there are.
    c.args = {folder, folder, rtrimmed(g.xuserid), "", rtrimmed(g.xtanno)};
    for (auto& v : more) c.args.push_back(std::move(v));
    c.secret = PortalCall::Secret::Cpc;
    c.passwordAt = 3;
    return c;
}

// Finds the program, gets the stored password in clear if the call needs one, and starts the
// program in the portal folder. The mode goes first on the command line, ahead of the call's own
// arguments. The result tells whether the program was started, not how it ended, and each failure
// has been reported by then.
bool portalCall(const PortalCall& call, const ui::Ask& ask) {
    const shell::Globals& g = shell::globals();
    const std::string folder = portalFolder();
    const std::string name = portalProgramName(call.program);
    const std::optional<std::string> program = paths::findExisting(paths::join({folder, name}));
    if (!program) {
        say(ask, missingProgramMessage(name), ui::style::Exclamation);
        return false;
    }
    std::string password;
    if (call.secret != PortalCall::Secret::None) {
        password = call.secret == PortalCall::Secret::Cpc ? g.xpassword : g.xitpassword;
        // A password that is not stored protected is used as it is. One that cannot be read stops
        // the call before anything is started.
        if (secrets::isProtected(password)) {
            std::optional<std::string> clear = secrets::unprotect(password);
            if (!clear) {
                say(ask,
                    std::string(call.secret == PortalCall::Secret::Cpc ? "The CPC password" : "The IT password") +
                        " of this company cannot be read here. Enter it again through Company > Modify.",
                    ui::style::Stop);
                return false;
            }
            password = std::move(*clear);
        }
    }
    std::vector<std::string> args;
    args.reserve(call.args.size() + 1);
    args.push_back(std::to_string(call.mode));
    for (const auto& a : call.args) args.push_back(a);
    // The mode in front moves the arguments up by one, so passwordAt 3 means args[4]. A negative
    // position becomes the size of the list, which the range tests below treat as no place at all.
    const size_t at = call.passwordAt < 0 ? args.size() : size_t(call.passwordAt) + 1;
    if (call.secret != PortalCall::Secret::None && at < args.size()) args[at] = rtrimmed(password);
    const bool started = launch::launcher().start(*program, args, folder);
    // Both clear copies held here are overwritten straight after the start, before the result is
    // looked at, so a failed start does not leave them behind.
    if (at < args.size()) wipe(args[at]);
    wipe(password);
    if (!started) say(ask, name + " could not be started.", ui::style::Exclamation);
    return started;
}

void portalCall(int mode, const ui::Ask& ask) { portalCall(signInCall(mode, portalFolder()), ask); }

void requestNote(const ui::Ask& ask) {
    say(ask, "If you have min 3 deductee entries for a challan then use this module , otherwise use Login Module",
        ui::style::Information);
    shell::runOpener("requestcpc");
}

void demandStatusShow(const ui::Ask& ask) {
    const std::optional<std::string> path = findMenuFile("defaults.txt");
    std::error_code ec;
    // On an error file_size returns a huge number, which would pass as a full file; the test of ec
    // after it catches that.
    if (path && fs::file_size(*path, ec) > 0 && !ec) {
        if (!launch::launcher().showTextFile(*path))
            say(ask, "No program could be started to show " + *path + ".", ui::style::Exclamation);
        return;
    }
    // nothing to show yet: say where it comes from rather than open an empty page
    say(ask,
        std::string(path ? "defaults.txt in the folder " + portalFolder() + " is empty"
                         : "defaults.txt is not in the folder " + portalFolder()) +
            ": CPC - TRACES > Demand Status Download leaves the demand status there.",
        ui::style::Information);
}

void remoteSupport(const ui::Ask& ask) {
    shell::startRemoteSupport(ask);
}

// Ties the procedures to the names the menus use. Procedures that start a file or program have no
// window listed, because they tell the user themselves when it is missing.
void registerMenuProcedureOpeners() {
    using shell::registerOpener;
    // a procedure that hands over to a window counts as missing until that window is
    // registered, so its bar stays greyed
    registerOpener("newcompany", [] { newCompany(); }, {"ncomp"});
    registerOpener("disclaimer", [] { showDisclaimer(ui::boxes()); });
    // The backup window is not listed as needed, so leaving the program stays possible without it.
    registerOpener("exit", [] { exitWithBackupOffer(ui::boxes()); });
    registerOpener("employeemenu", [] { employeeMenu(ui::boxes()); }, {"menu2", "empselc"});
    registerOpener("salarysummary", [] { salarySummary(ui::boxes()); }, {"empayment"});
    registerOpener("salarydeposits", [] { deposits(true, ui::boxes()); }, {"deposit", "bankmaster"});
    registerOpener("otherdeposits", [] { deposits(false, ui::boxes()); }, {"secselcdep", "bankmaster"});
    registerOpener("runsfile", [] { salaryWorkbook(ui::boxes()); });
    registerOpener("salaryimport", [] { salaryImport(ui::boxes()); }, {"pnbsal"});
    registerOpener("yearworkbook", [] { yearWorkbook(ui::boxes()); });
    registerOpener("otherimport", [] { otherImport(ui::boxes()); }, {"nxl"});
    // Just the parameter window is listed for each form; eReturn itself tells the user when the
    // paper return is not available.
    registerOpener("ereturn24q", [] { eReturn(EReturnForm::Form24Q, ui::boxes()); }, {"pdatf24q"});
    registerOpener("ereturn26q", [] { eReturn(EReturnForm::Form26Q, ui::boxes()); }, {"pdatf26q"});
    registerOpener("ereturn27q", [] { eReturn(EReturnForm::Form27Q, ui::boxes()); }, {"pdatf27q"});
    registerOpener("portallogin", [] { portalCall(kPortalLogin, ui::boxes()); });
    registerOpener("requestnote", [] { requestNote(ui::boxes()); }, {"requestcpc"});
    registerOpener("demanddownload", [] { portalCall(kPortalDemandStatus, ui::boxes()); });
    registerOpener("demandshow", [] { demandStatusShow(ui::boxes()); });
    registerOpener("support", [] { remoteSupport(ui::boxes()); });
}

}  // namespace tav::company
