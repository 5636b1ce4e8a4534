#include "shell/startup.h"

#include "shell/companylock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>
#include <exception>
#include <set>

#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/textscreen.h"
#include "platform/strings/strings.h"
#include "schema/calendar.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::shell {
namespace {

constexpr const char* kCaption = "Tavrolenix - Software on Tax Deducted At Source (Pexo)";
constexpr const char* kQuitKeyName = "tav_quit_key";
constexpr const char* kStandardMenuKeyName = "tav_standard_menu_key";
constexpr const char* kCloseGuardName = "tav_close_guard";
constexpr const char* kQuitWatchedProperty = "tavQuitWatched";

bool& quitFlag() {
    static bool flag = false;
    return flag;
}

using strings::trimmed;

std::string inAppDir(const std::string& appDir, const std::string& name) { return paths::join({appDir, name}); }

// The folder with one separator at its end, as `xwdir` holds it.
std::string withSeparator(std::string dir) {
    const std::string sep = paths::native("\\");
    if (dir.empty() || dir.back() != sep.back()) dir += sep;
    return dir;
}

// The window cannot be closed by the user; only quitting ends the program.
class CloseGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && !quitRequested()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QShortcut* shortcutOf(QMainWindow* window, const QKeySequence& keys) {
    for (QShortcut* s : window->findChildren<QShortcut*>())
        if (s->key() == keys) return s;
    return nullptr;
}

void setBackground(QMainWindow* window, const std::string& appDir) {
    auto* screen = qobject_cast<ui::TextScreen*>(window->centralWidget());
    if (!screen) return;
    if (auto found = paths::findExisting(inAppDir(appDir, "342.JPG")))
        screen->setBackground(QPixmap(QString::fromStdString(*found)));
}

void setUpWindow(QMainWindow* window, const std::string& appDir) {
    window->setWindowTitle(QString::fromLatin1(kCaption));
    // no close button; sizable, with minimise and maximise
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    if (!window->findChild<QObject*>(kCloseGuardName, Qt::FindDirectChildrenOnly)) {
        auto* guard = new CloseGuard(window);
        guard->setObjectName(kCloseGuardName);
        window->installEventFilter(guard);
    }
    if (auto icon = paths::findExisting(inAppDir(appDir, "doc.ico")))
        window->setWindowIcon(QIcon(QString::fromStdString(*icon)));
    // the character screen is the window's background; message windows are drawn there
    if (!qobject_cast<ui::TextScreen*>(window->centralWidget()))
        window->setCentralWidget(new ui::TextScreen(window));
    setBackground(window, appDir);
    // a quit during start-up (Ctrl+Q in the about box) ends it before the next step
    QShortcut* quit = shortcutOf(window, QKeySequence(Qt::CTRL | Qt::Key_Q));
    if (quit && !quit->property(kQuitWatchedProperty).toBool()) {
        quit->setProperty(kQuitWatchedProperty, true);
        QObject::connect(quit, &QShortcut::activated, window, [] { quitFlag() = true; });
    }
    setMainWindow(window);
    window->showMaximized();
}

void showFault(const std::exception& e) {
    ui::messagebox(QString::fromStdString(e.what()), ui::style::Stop);
}

}  // namespace

// ---- rules ----

std::string defaultYear(const dbf::Date& today) {
    // the calendar's last year from 1 June of its financial year, the one before until then
    const calendar::Year& last = calendar::last();
    return today > dbf::Date(last.ay - 1, 5, 31) ? last.label() : calendar::labelOf(last.ay - 1);
}

std::string versionText(const Decimal& version) {
    for (int places = 2; places >= 0; --places) {
        std::string s = version.toString(places);
        if (s.size() <= 5) return std::string(5 - s.size(), ' ') + s;
    }
    return "*****";
}

std::string readVersion(const std::string& appDir) {
    const std::string path = inAppDir(appDir, "version");
    if (!dbf::Table::exists(path)) return kUnknownVersion;
    dbf::Table t = dbf::Table::open(path);
    if (!t.hasField("version")) return kUnknownVersion;
    const auto rows = t.rows();
    if (rows.empty()) return kUnknownVersion;
    return versionText(t.record(rows.front()).number("version"));
}

std::vector<std::string> setupProgramsToStart(const std::string& appDir, bool platformRunsExe) {
    if (!platformRunsExe) return {};
    if (paths::findExisting(inAppDir(appDir, "TDS_FVU.BAT"))) return {};
    std::vector<std::string> out;
    for (const char* name : {"jre-1_5_0_04-windows-i586-p.EXE", "TDS FVU Setup.EXE"}) {
        const std::string p = inAppDir(appDir, name);
        out.push_back(paths::findExisting(p).value_or(p));
    }
    return out;
}

bool packCompanyAndTestRollover(const std::string& path) {
    if (!dbf::Table::exists(path)) return false;
    {
        dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        t.pack();
    }
    dbf::Table t = dbf::Table::open(path);
    const uint32_t rows = t.liveCount();
    if (rows == 0) return false;
    const int year = t.fieldIndex("year");
    // the last of the three years the roll-over makes from the calendar's last year on
    const std::string lastMade = calendar::labelOf(calendar::last().ay + 2);
    // and the year it carries forward: a company of that year without a row of the
    // last year made was not carried yet (a roll-over cut short goes on)
    const std::string source = calendar::labelOf(calendar::last().ay - 1);
    const int ccode = t.fieldIndex("ccode");
    uint32_t ofLastMade = 0;
    std::set<std::string> old, carried;
    if (year >= 0)
        t.forEach([&](const dbf::RecordView& r) {
            const std::string y = trimmed(r.text(year));
            if (y == lastMade) ++ofLastMade;
            if (ccode < 0) return;
            if (y == lastMade) carried.insert(strings::upper(trimmed(r.text(ccode))));
            else if (y == source) old.insert(strings::upper(trimmed(r.text(ccode))));
        });
    if (ofLastMade == 0) return true;
    for (const std::string& code : old)
        if (!carried.count(code)) return true;
    return false;
}

int patchCompanyColumns(const std::string& path,
                        const std::function<std::optional<dbf::FieldDef>(std::string_view)>& schemaColumn) {
    if (!dbf::Table::exists(path)) return -1;
    // protected columns hold the protected form of a password and need its width
    auto column = [&](std::string_view name, int fallbackWidth) {
        if (schemaColumn)
            if (auto def = schemaColumn(name)) return *def;
        return dbf::FieldDef{std::string(name), 'C', fallbackWidth, 0, false};
    };
    const dbf::FieldDef itpassword = column("itpassword", 120);
    const dbf::FieldDef p24 = column("p24", 15);
    const dbf::FieldDef password = column("password", 120);

    dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    std::vector<dbf::FieldDef> wanted;
    if (t.fieldCount() == 52) wanted = {itpassword, p24};
    else if (t.fieldCount() == 53) wanted = {itpassword};
    dbf::FieldList add;
    for (const auto& f : wanted)
        if (!t.hasField(f.name)) add.push_back(f);

    std::vector<std::pair<std::string, dbf::FieldDef>> widen;
    for (const dbf::FieldDef* def : {&password, &itpassword}) {
        const int i = t.fieldIndex(def->name);
        if (i < 0) continue;
        const dbf::FieldDef& have = t.fields()[size_t(i)];
        if (have.type == 'C' && have.width < def->width) {
            dbf::FieldDef wider = have;
            wider.width = def->width;
            widen.emplace_back(have.name, wider);
        }
    }
    if (add.empty() && widen.empty()) return t.fieldCount();
    t.alter(add, widen);
    const int count = t.fieldCount();
    return count;
}

int protectCompanySignIns(const std::string& path) {
    if (!dbf::Table::exists(path)) return 0;
    dbf::Table t = dbf::Table::open(path);
    std::vector<int> columns;
    for (const char* name : {"password", "itpassword"})
        if (const int i = t.fieldIndex(name); i >= 0 && t.fields()[size_t(i)].type == 'C') columns.push_back(i);
    int done = 0;
    for (uint32_t rec : t.rows(true)) {
        dbf::Assignments change;
        for (int i : columns) {
            const std::string held = trimmed(t.record(rec).text(i));
            if (held.empty() || secrets::isProtected(held)) continue;
            std::string sealed = secrets::protect(held);
            if (int(sealed.size()) > t.fields()[size_t(i)].width) continue;
            change.emplace_back(t.fields()[size_t(i)].name, std::move(sealed));
        }
        if (change.empty()) continue;
        t.replace(rec, change);
        done += int(change.size());
    }
    t.close();
    return done;
}

bool makeRateCopy(const std::string& appDir) {
    if (dbf::Table::exists(inAppDir(appDir, "TTRATE"))) return false;
    const std::string trate = inAppDir(appDir, "trate");
    if (!dbf::Table::exists(trate)) return false;
    dbf::copyTableFiles(trate, inAppDir(appDir, "TTRATE"));
    return true;
}

void installHotKeys(QMainWindow* window) {
    if (!window->findChild<QShortcut*>(kStandardMenuKeyName)) {
        auto* a = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), window);
        a->setObjectName(kStandardMenuKeyName);
        a->setContext(Qt::ApplicationShortcut);
        QObject::connect(a, &QShortcut::activated, window, [window] { installStandardMenu(window); });
    }
    // the window may have its own Ctrl+Q already; a second one would make the key ambiguous
    if (!shortcutOf(window, QKeySequence(Qt::CTRL | Qt::Key_Q))) {
        auto* q = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window);
        q->setObjectName(kQuitKeyName);
        q->setContext(Qt::ApplicationShortcut);
        QObject::connect(q, &QShortcut::activated, window, [] { quitProgram(0); });
    }
}

void setUpMainWindow(QMainWindow* window, const std::string& appDir) { setUpWindow(window, appDir); }

void quitProgram(int code) {
    quitFlag() = true;
    releaseCompanyLock();
    QCoreApplication::exit(code);
}

bool quitRequested() { return quitFlag(); }
void clearQuitRequest() { quitFlag() = false; }

// ---- the sequence ----

StartupReport runStartup(QMainWindow* window, const StartupHooks& hooks) {
    StartupReport report;
    const std::string appDir = paths::appDir();
    const std::string companyPath = inAppDir(appDir, "company");

    // Runs one step unless the program is quitting; a fault is shown and start-up goes on.
    auto step = [&](const char* name, const std::function<void()>& body) {
        if (quitRequested()) {
            report.stoppedByQuit = true;
            return;
        }
        report.steps.emplace_back(name);
        if (hooks.onStep) hooks.onStep(name);
        try {
            body();
        } catch (const std::exception& e) {
            showFault(e);
        }
    };
    auto open = [](const char* opener) {
        if (hasOpener(opener)) runOpener(opener);
    };

    step("window", [&] { setUpWindow(window, appDir); });

    step("globals", [&] {
        resetGlobals();
        Globals& g = globals();
        g.xwdir = withSeparator(appDir);
        g.xyear = defaultYear(clock::today());
    });

    step("settings", [&] {
        // no status bar; the other settings of the run are this program's own conventions
        if (window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) window->setStatusBar(nullptr);
    });

    // the shared procedures are linked in; nothing to load
    step("library", [] {});

    // every application table the following steps read must exist
    // made under the application folder's lock: another copy may be starting too
    step("appfolder", [&] {
        AppFolderWrite held;
        if (hooks.prepareAppFolder) hooks.prepareAppFolder();
    });

    step("setups", [&] {
#ifdef Q_OS_WIN
        const bool runsExe = true;
#else
        const bool runsExe = false;   // Windows setup programs cannot run here
#endif
        for (const std::string& program : setupProgramsToStart(appDir, runsExe)) {
            launch::launcher().start(program, {}, appDir);   // a failing setup is not reported
            report.setupsStarted.push_back(program);
        }
    });

    step("version", [&] {
        globals().ver = kUnknownVersion;   // kept when the table cannot be read
        globals().ver = readVersion(appDir);
    });

    step("about", [&] {
        if (QScreen* screen = QGuiApplication::primaryScreen()) globals().screenHeight = screen->size().height();
        open("about");
        setBackground(window, appDir);
    });

    step("newfeature", [&] { open("newfeature"); });

    step("menu", [&] { installMainMenu(window); });

    step("rollover", [&] {
        report.rolloverDue = packCompanyAndTestRollover(companyPath);
        if (report.rolloverDue && hasOpener("upgrade")) {
            ui::messagebox(QStringLiteral("The company data will now be carried into the new assessment years."
                                          "\nPress a key to continue."),
                           ui::style::Information);
            if (!quitRequested()) runOpener("upgrade");
        }
    });

    step("columns", [&] {
        if (dbf::Table::exists(companyPath)) {
            report.companyFieldsBefore = dbf::Table::open(companyPath).fieldCount();
            report.companyFieldsAfter = patchCompanyColumns(companyPath, hooks.companyColumn);
            protectCompanySignIns(companyPath);
        }
    });

    step("ttrate", [&] { report.rateCopyMade = makeRateCopy(appDir); });

    step("supportbar", [&] { open("supportbar"); });

    step("users", [&] {
        if (hooks.prepareUsers) hooks.prepareUsers();
        const int users = hooks.userCount ? hooks.userCount() : 0;
        if (users > 0) {
            open("user");
        } else {
            ui::messagebox(QStringLiteral("Please create New User Account"), ui::style::Information, 0,
                           QStringLiteral("Tavrolenix"));
            open("userm");
        }
    });

    step("hotkeys", [&] { installHotKeys(window); });

    if (quitRequested()) report.stoppedByQuit = true;
    return report;
}

}  // namespace tav::shell
