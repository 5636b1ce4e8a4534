#include "company/menuprocs.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QString>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <utility>

#include "company/companyform.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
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

void say(const std::string& text, int flags) { ui::messagebox(ui::fromCp1252(text), flags); }

std::string appPath(const std::string& name) { return paths::join({appFolder(), name}); }

std::string rtrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Overwrites a secret's bytes before its memory is given back.
void wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// ---- small windows ----

// A text file's contents in a window of its own; Esc removes it.
class TextFileWindow : public QWidget {
public:
    TextFileWindow(const QString& name, const QString& title, const QString& text, bool readOnly)
        : QWidget(nullptr, Qt::Window) {
        setObjectName(name);
        setWindowTitle(title);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        edit_ = new QPlainTextEdit(this);
        edit_->setReadOnly(readOnly);
        edit_->setPlainText(text);
        QFont fixed(QStringLiteral("Monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
        edit_->setFont(fixed);
        layout->addWidget(edit_);
        resize(720, 480);
    }
    QPlainTextEdit* edit() const { return edit_; }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) close();
        else QWidget::keyPressEvent(e);
    }
    bool event(QEvent* e) override {
        // Esc inside the text box leaves the viewer too
        if (e->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Escape) {
                close();
                return true;
            }
        }
        return QWidget::event(e);
    }

private:
    QPlainTextEdit* edit_ = nullptr;
};

void showWindow(QWidget* w) {
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
}

QString readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ui::fromCp1252(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The browse window of a table; `onClose` runs when the user closes it.
class BrowseWindow : public QWidget {
public:
    BrowseWindow(const std::string& path, std::function<void()> onClose)
        : QWidget(nullptr, Qt::Window), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("otass"));
        setWindowTitle(QStringLiteral("Otass"));
        setAttribute(Qt::WA_DeleteOnClose);
        std::vector<ui::TableModel::Column> columns;
        for (const dbf::FieldDef& f : Table::open(path).fields())
            columns.push_back({f.name, QString::fromStdString(f.name)});
        model_ = new ui::TableModel(path, columns, {}, {}, this);
        model_->refresh();
        auto* view = new QTableView(this);
        view->setModel(model_);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(view);
        resize(900, 480);
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->accept();
        if (auto run = std::exchange(onClose_, {})) run();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) close();
        else QWidget::keyPressEvent(e);
    }

private:
    ui::TableModel* model_ = nullptr;
    std::function<void()> onClose_;
};

// ---- helpers of the procedures ----

// The company's employee folder, when the open company has one.
std::optional<std::string> employeeFolder() {
    const std::string& code = shell::globals().xccode;
    if (!paths::isSafeCode(code)) {
        say(paths::refusedCodeMessage("company code", code), ui::style::Exclamation);
        return std::nullopt;
    }
    const std::string zarel = paths::join({appFolder(), code, "zarel"});
    auto found = paths::findExisting(zarel);
    if (!found || !fs::is_directory(*found)) {
        say("The employee folder " + zarel + " is missing.", ui::style::Exclamation);
        return std::nullopt;
    }
    return found;
}

bool enterFolder(const std::string& dir) {
    std::error_code ec;
    fs::current_path(dir, ec);
    if (ec) say("The folder " + dir + " could not be entered.", ui::style::Exclamation);
    return !ec;
}

// Starts a program or batch file shipped in the application folder, without waiting.
void startShipped(const std::string& name) {
    auto path = paths::findExisting(appPath(name));
    if (!path) {
        say(name + " is not in the application folder.", ui::style::Exclamation);
        return;
    }
    if (!launch::launcher().start(fs::absolute(*path).string(), {}, portalFolder()))
        say(name + " could not be started.", ui::style::Exclamation);
}

// The year's workbook batch files: one row per assessment year.
struct YearWorkbook {
    const char* year;
    const char* file;
};
constexpr std::array<YearWorkbook, 9> kYearWorkbooks{{
    {"2018-19", "RUNFILE.BAT"},
    {"2019-20", "RUNFILE18.BAT"},
    {"2020-21", "RUNFILE19.BAT"},
    {"2021-22", "RUNFILE20.BAT"},
    {"2022-23", "RUNFILE21.BAT"},
    {"2023-24", "RUNFILE22.BAT"},
    {"2024-25", "RUNFILE23.BAT"},
    {"2025-26", "RUNFILE24.BAT"},
    {"2026-27", "RUNFILE25.BAT"},
}};

constexpr const char* kSalaryWorkbook = "RUNSFILE.BAT";
constexpr const char* kSalaryImportFile = "sample\\EXEMPTED.CDX";
constexpr std::array<const char*, 4> kOtherImportFiles{"sample\\SALSHE.CDX", "sample\\SPOUSE.CDX", "sample\\TDS.CDX",
                                                       "sample\\WINNINGS.CDX"};

bool& backupWritten() {
    static bool written = false;
    return written;
}

void recordBackupDate(const dbf::Date& day) {
    const std::string path = appPath("backdt");
    try {
        if (!Table::exists(path)) schema::createTable(schema::table("backdt", Folder::App), path, false);
        Table t = Table::open(path, OpenMode::Shared);
        const std::vector<uint32_t> rows = t.rows();
        if (rows.empty()) t.append({{"date", day}});
        else t.replace(rows.front(), "date", day);
        t.close();
    } catch (const dbf::DbfError& e) {
        say(std::string("The date of the backup could not be recorded: ") + e.what(), ui::style::Exclamation);
    }
}

// The rows of `assessee` copied into a table of the same fields, in the given order.
void copyRows(const Table& from, const std::vector<uint32_t>& recnos, Table& to) {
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

bool makeEmployeeList(const std::string& zarel, const std::string& year, bool packFirst) {
    try {
        const std::string assesseePath = paths::join({zarel, "assessee"});
        const std::string otassPath = paths::join({zarel, "otass"});
        const schema::TableDef& def = schema::table("otass", Folder::Zarel);
        if (packFirst) {
            Table a = Table::open(assesseePath, OpenMode::Exclusive);
            a.pack();
            a.close();
        }
        if (Table::exists(otassPath)) {
            Table o = Table::open(otassPath, OpenMode::Exclusive);
            o.zap();
            o.close();
        } else {
            schema::createTable(def, otassPath, false);
        }
        {
            const Table a = Table::open(assesseePath);
            Table o = Table::open(otassPath, OpenMode::Exclusive);
            copyRows(a, yearRowsByName(a, year), o);
            o.close();
        }
        schema::buildTags(def, otassPath);
        return true;
    } catch (const dbf::DbfError& e) {
        say(std::string("The list of employees could not be made: ") + e.what(), ui::style::Exclamation);
        return false;
    }
}

const char* paperReturn(EReturnForm f) {
    switch (f) {
        case EReturnForm::Form24Q: return "print24q";
        case EReturnForm::Form26Q: return "print26q";
        case EReturnForm::Form27Q: return "print27q";
    }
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

std::string twoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- procedures

std::optional<std::string> findMenuFile(const std::string& relativePath) {
    const std::string rel = paths::native(relativePath);
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec)
        if (auto found = paths::findExisting(paths::join({here.string(), rel}))) return found;
    return paths::findExisting(paths::join({appFolder(), rel}));
}

void newCompany() {
    shell::globals().xchoice = kModeNew;
    shell::runOpener("ncomp");
}

void showDisclaimer() {
    auto path = findMenuFile("disclaim.txt");
    if (!path) {
        say("The disclaimer disclaim.txt is not in the application folder.", ui::style::Exclamation);
        return;
    }
    showWindow(new TextFileWindow(QStringLiteral("disclaimer"), QStringLiteral("Disclaimer"), readFile(*path), true));
}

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

void exitWithBackupOffer() {
    if (!findMenuFile("nobackup.txt")) {
        const std::string text = "Last Backup taken on " + lastBackupDate().dmy() + "\n Do you want to take backup ?";
        if (ui::messagebox(ui::fromCp1252(text), ui::style::YesNo + ui::style::Question) == ui::answer::Yes) {
            backupWritten() = false;
            shell::runOpener("ncback");
            if (std::exchange(backupWritten(), false)) recordBackupDate(clock::today());
        }
    }
    shell::quitProgram(0);
}

bool refillEmployeeList(const std::string& zarel, const std::string& year) { return makeEmployeeList(zarel, year, true); }

void employeeMenu() {
    // without the employee menu there is no Back out of the employee folder
    if (!shell::hasOpener("menu2")) return;
    const auto zarel = employeeFolder();
    if (!zarel) return;
    shell::runOpener("menu2");
    if (!enterFolder(*zarel)) return;
    shell::Globals& g = shell::globals();
    g.xcode = std::string(5, ' ');
    g.xname = std::string(50, ' ');
    g.xsex = "M";
    g.xdob = {};
    if (!Table::exists(paths::join({*zarel, "otass"}))) {
        if (!makeEmployeeList(*zarel, g.xyear, false)) return;
        try {
            showWindow(new BrowseWindow(paths::join({*zarel, "otass"}), [] { shell::runOpener("empselc"); }));
        } catch (const dbf::DbfError& e) {
            say(e.what(), ui::style::Exclamation);
            shell::runOpener("empselc");
        }
        return;
    }
    shell::runOpener("empselc");
}

void salarySummary() {
    // the entry window takes the program back to the application folder when it closes
    if (!shell::hasOpener("empayment")) return;
    const auto zarel = employeeFolder();
    if (!zarel || !enterFolder(*zarel)) return;
    if (!refillEmployeeList(*zarel, shell::globals().xyear)) {
        enterFolder(appFolder());
        return;
    }
    shell::runOpener("empayment");
}

void deposits(bool salaries) {
    shell::Globals& g = shell::globals();
    if (salaries) g.xsec = "192 ";
    uint32_t banks = 0;
    try {
        if (Table::exists(appPath("bankmast"))) banks = Table::open(appPath("bankmast")).liveCount();
    } catch (const dbf::DbfError& e) {
        say(e.what(), ui::style::Exclamation);
        return;
    }
    if (banks == 0 && schema::needsBankAndCsi(g.xcat)) {
        say("Bank Code master has no entry , first add Bank Code", ui::style::Ok + ui::style::Question);
        shell::runOpener("bankmaster");
        return;
    }
    shell::runOpener(salaries ? "deposit" : "secselcdep");
}

std::string yearWorkbookFile(const std::string& year) {
    for (const YearWorkbook& w : kYearWorkbooks)
        if (trimmed(year) == w.year) return w.file;
    return {};
}

void salaryWorkbook() { startShipped(kSalaryWorkbook); }

void yearWorkbook() {
    const std::string file = yearWorkbookFile(shell::globals().xyear);
    if (!file.empty()) startShipped(file);
}

void salaryImport() {
    if (findMenuFile(kSalaryImportFile)) {
        shell::runOpener("pnbsal");
        return;
    }
    say("First create file through Excel", ui::style::Information);
    salaryWorkbook();
}

void otherImport() {
    for (const char* f : kOtherImportFiles)
        if (findMenuFile(f)) {
            shell::runOpener("nxl");
            return;
        }
    say("First create file through Excel", ui::style::Information);
    yearWorkbook();
}

bool csiFileRequired(EReturnForm form, int category) {
    return form == EReturnForm::Form27Q || schema::needsBankAndCsi(category);
}

std::string csiFilePath() { return csiFilePath(shell::globals().xtanno); }

std::string csiFilePath(const std::string& tan) {
    const dbf::Date d = clock::today();
    const std::string name = trimmed(tan) + twoDigits(d.day()) + twoDigits(d.month()) + twoDigits(d.year()) + ".csi";
    return paths::join({appFolder(), "CSI", name});
}

std::optional<std::string> findCsiFile() {
    if (!paths::isSafeCode(trimmed(shell::globals().xtanno))) return std::nullopt;
    return paths::findExisting(csiFilePath());
}

void eReturn(EReturnForm form) {
    const int a = ui::messagebox(
        QStringLiteral("Please first check the Paper Return in all aspects , want to procced ? "),
        ui::style::YesNo + ui::style::Question);
    if (a == ui::answer::No) {
        shell::runOpener(paperReturn(form));
        return;
    }
    if (a != ui::answer::Yes) return;
    if (csiFileRequired(form, shell::globals().xcat) && !findCsiFile()) {
        say("CSI File not found,Please first download \"CSI\" file ? ", ui::style::Information);
        return;
    }
    shell::runOpener(parameterWindow(form));
}

std::string portalFolder() {
    fs::path p = fs::absolute(fs::path(appFolder())).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\') && p.root_path().string() != s) {
        s.pop_back();
        p = fs::path(s);
    }
    return s;
}

void portalCall(int mode) {
    const shell::Globals& g = shell::globals();
    std::string password = g.xpassword;
    if (secrets::isProtected(password)) {
        std::optional<std::string> clear = secrets::unprotect(password);
        if (!clear) {
            say("The CPC password of this company cannot be read here. Enter it again through Company > Modify.",
                ui::style::Stop);
            return;
        }
        password = std::move(*clear);
    }
    const std::string folder = portalFolder();
    const std::string program =
        paths::findExisting(paths::join({folder, "login.exe"})).value_or(paths::join({folder, "login.exe"}));
    std::vector<std::string> args = {std::to_string(mode), folder, folder, rtrimmed(g.xuserid), rtrimmed(password),
                                     rtrimmed(g.xtanno)};
    const bool started = launch::launcher().start(program, args, folder);
    wipe(args[4]);
    wipe(password);
    // whether it signs in is its own affair; a program that never started is said
    if (!started) say("login.exe could not be started.", ui::style::Exclamation);
}

void requestNote() {
    say("If you have min 3 deductee entries for a challan then use this module , otherwise use Login Module",
        ui::style::Information);
    shell::runOpener("requestcpc");
}

void demandStatusShow() {
    if (auto path = findMenuFile("defaults.txt")) {
        launch::launcher().showTextFile(*path);
        return;
    }
    showWindow(new TextFileWindow(QStringLiteral("defaults"), QStringLiteral("defaults.txt"), QString(), false));
}

void remoteSupport() {
    // a missing program is not reported; one that is there but will not start is
    if (!shell::remoteSupportProgram(portalFolder()).empty() && !shell::startRemoteSupport())
        say("SUPPORT\\anydesk.exe could not be started.", ui::style::Exclamation);
}

void registerMenuProcedureOpeners() {
    using shell::registerOpener;
    registerOpener("newcompany", [] { newCompany(); });
    registerOpener("disclaimer", [] { showDisclaimer(); });
    registerOpener("exit", [] { exitWithBackupOffer(); });
    registerOpener("employeemenu", [] { employeeMenu(); });
    registerOpener("salarysummary", [] { salarySummary(); });
    registerOpener("salarydeposits", [] { deposits(true); });
    registerOpener("otherdeposits", [] { deposits(false); });
    registerOpener("runsfile", [] { salaryWorkbook(); });
    registerOpener("salaryimport", [] { salaryImport(); });
    registerOpener("yearworkbook", [] { yearWorkbook(); });
    registerOpener("otherimport", [] { otherImport(); });
    registerOpener("ereturn24q", [] { eReturn(EReturnForm::Form24Q); });
    registerOpener("ereturn26q", [] { eReturn(EReturnForm::Form26Q); });
    registerOpener("ereturn27q", [] { eReturn(EReturnForm::Form27Q); });
    registerOpener("portallogin", [] { portalCall(kPortalLogin); });
    registerOpener("requestnote", [] { requestNote(); });
    registerOpener("demanddownload", [] { portalCall(kPortalDemandStatus); });
    registerOpener("demandshow", [] { demandStatusShow(); });
    registerOpener("support", [] { remoteSupport(); });
}

}  // namespace tav::company
