/*
 * Runs the whole start-up sequence against a temporary application folder and also calls its
 * single steps directly on small tables built for the purpose. Hooks, recorded openers and step
 * names all write into one log, so the order of the sequence can be compared as a plain list. The
 * application folder, key folder, launcher, clock, quit request and main window are process-wide
 * settings; the fixture sets those the tests depend on beforehand and puts them back afterwards,
 * so that no test inherits another's.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::shell;
using dbf::Date;
using dbf::FieldDef;
using dbf::FieldList;
using dbf::Table;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Reads the file as raw bytes, past the table layer, so a search finds clear text anywhere in it,
// deleted rows included. A file that cannot be opened gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A company table of `count` fields: ccode, year, password, then fillers; `extra`
// names the last fields (the columns of later layouts).
void makeCompany(const std::string& path, int count, const FieldList& last = {},
                 const std::vector<std::string>& years = {}, int passwordWidth = 15) {
    // Three columns are always there, and fillers make up the rest. For 54 fields with two named
    // last ones, 49 fillers f3 to f51 are added: 3 + 49 + 2 = 54. The default password width of 15
    // is that of an old table.
    FieldList f{{"ccode", 'C', 5}, {"year", 'C', 7}, {"password", 'C', passwordWidth}};
    while (int(f.size() + last.size()) < count) f.push_back({"f" + std::to_string(f.size()), 'C', 4});
    f.insert(f.end(), last.begin(), last.end());
    Table::create(path, f);
    Table t = Table::open(path);
    // Each row gets the same clear password, which later checks look for, either as a kept value
    // or as text that must have gone from the file.
    for (const auto& y : years) t.append({{"ccode", "ABC12"}, {"year", y}, {"password", "secret"}});
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        paths::setAppDir(dir.path());
        // The keys live in a temporary folder of their own, apart from the application folder, so
        // the tests neither read nor change the real ones.
        secrets::setKeyDirForTests(keys.path());
        clearOpeners();
        resetGlobals();
        clearQuitRequest();
        launch::setLauncher(&launcher);
        // The first day on which the default year is 2026-27; tests that need another day set
        // their own.
        clock::setFixedDate(Date(2025, 6, 1));
    }
    void TearDown() override {
        // The launcher is a member of the fixture and dies with it, so the global pointer to it
        // has to be cleared first.
        launch::setLauncher(nullptr);
        clock::setFixed(std::nullopt);
        clearOpeners();
        clearQuitRequest();
        setMainWindow(nullptr);
        paths::setAppDir("");
        secrets::setKeyDirForTests({});
    }

    std::string app(const std::string& name) const { return paths::join({dir.path(), name}); }

    // Logs the call as "open:" and the name. Registering the same name again replaces the earlier
    // opener, which some tests use to add a check of their own.
    void recordOpener(const std::string& name) {
        registerOpener(name, [this, name] { log.push_back("open:" + name); });
    }

    // One user is the usual case, in which neither the message nor user maintenance comes up. The
    // hooks capture the fixture, so they must not be called once the test is over.
    StartupHooks hooks(int users = 1) {
        StartupHooks h;
        h.prepareAppFolder = [this] { log.push_back("prepareAppFolder"); };
        h.prepareUsers = [this] { log.push_back("prepareUsers"); };
        h.userCount = [this, users] {
            log.push_back("userCount");
            return users;
        };
        h.onStep = [this](std::string_view s) { log.push_back("step:" + std::string(s)); };
        return h;
    }

    test::TempDir dir;
    test::TempDir keys;
    launch::RecordingLauncher launcher;
    std::vector<std::string> log;
};

}  // namespace

// Compares the complete log, so a step that is missing, doubled or moved fails. With two users the
// sign-in window opens, and user maintenance, though registered, must not appear.
TEST_F(Startup, RunsEveryStepInOrder) {
    for (const char* name : {"about", "newfeature", "upgrade", "supportbar", "user", "userm"}) recordOpener(name);
    QMainWindow w;
    bool menuBeforeRollover = false;
    // Replaces the recorder registered just above, logging the same text but also noting whether
    // the main menu was already up when the roll-over window opened.
    registerOpener("upgrade", [&] {
        log.push_back("open:upgrade");
        menuBeforeRollover = mainMenuShown(&w);
    });
    StartupHooks h = hooks(2);
    // the company table exists only once the application folder has been prepared
    h.prepareAppFolder = [&] {
        log.push_back("prepareAppFolder");
        // The table already has its 54 fields and wide sign-in columns, so the columns step finds
        // a current layout, while its single row of 2025-26 makes the roll-over due. Were it made
        // before the run, the test could not show that the folder is prepared first.
        makeCompany(app("company"), 54, {{"itpassword", 'C', 120}, {"p24", 'C', 15}}, {"2025-26"}, 120);
    };
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok};

    const StartupReport r = runStartup(&w, h);

    const std::vector<std::string> expected{
        "step:window",     "step:globals",   "step:settings",   "step:library",  "step:appfolder",
        "prepareAppFolder", "step:setups",   "step:version",    "step:about",    "open:about",
        "step:newfeature", "open:newfeature", "step:menu",      "step:rollover", "open:upgrade",
        "step:columns",    "step:ttrate",    "step:supportbar", "open:supportbar", "step:users",
        "prepareUsers",    "userCount",      "open:user",       "step:hotkeys"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(r.rolloverDue);
    EXPECT_TRUE(menuBeforeRollover);
    ASSERT_EQ(boxes.records().size(), 1u);   // the wait window before the roll-over
    EXPECT_FALSE(r.stoppedByQuit);
    EXPECT_EQ(mainWindow(), &w);
    EXPECT_EQ(w.windowTitle().toStdString(), "Tavrolenix - Software on Tax Deducted At Source (Pexo)");
}

// 31 May 2025 still gives 2025-26 and 1 June gives 2026-27. The last row shows that the year does
// not turn again later: January 2027 still gives 2026-27.
TEST_F(Startup, DefaultYearTurnsAfterTheLastDayOfMay2025) {
    const struct {
        Date today;
        const char* year;
    } cases[] = {
        {Date(2025, 4, 1), "2025-26"},
        {Date(2025, 5, 31), "2025-26"},
        {Date(2025, 6, 1), "2026-27"},
        {Date(2027, 1, 15), "2026-27"},
    };
    for (const auto& c : cases) EXPECT_EQ(defaultYear(c.today), c.year) << c.today.dmy();

    // and start-up puts it into the globals, beside the application folder
    for (const auto& c : {cases[1], cases[2]}) {
        clock::setFixedDate(c.today);
        // A value that start-up would never choose, so the check below proves that it is
        // overwritten and not merely left alone.
        globals().xyear = "1999-00";
        QMainWindow w;
        runStartup(&w, hooks());
        EXPECT_EQ(globals().xyear, c.year);
        EXPECT_EQ(globals().xwdir, dir.path() + "/");
        EXPECT_TRUE(globals().xuser.empty());
    }
}

// A roll-over is due when live rows remain and none of them is of 2028-29. Deleted rows count for
// neither side: a deleted 2028-29 row does not prevent it, and a table with only deleted rows
// counts as empty. The year with a trailing blank must still be recognised.
TEST_F(Startup, RolloverIsDueOnlyForRowsWithoutAnyOf2028_29) {
    const struct {
        const char* name;
        std::vector<std::string> live, deleted;
        bool due;
    } cases[] = {
        {"empty table", {}, {}, false},
        {"a single row of 2028-29", {"2028-29"}, {}, false},
        {"rows of 2025-26 only", {"2025-26", "2025-26"}, {}, true},
        {"the 2028-29 row is deleted", {"2025-26"}, {"2028-29"}, true},
        {"only deleted rows", {}, {"2025-26"}, false},
        {"2028-29 among others", {"2025-26", "2028-29 "}, {}, false},
    };
    for (const auto& c : cases) {
        const std::string path = app("company");
        makeCompany(path, 54, {}, c.live);
        {
            // The inner block closes the table before the function under test opens and packs the
            // same file. append() gives the number of the new row, which remove() then marks as
            // deleted.
            Table t = Table::open(path);
            for (const auto& y : c.deleted) t.remove(t.append({{"year", y}}));
        }
        EXPECT_EQ(packCompanyAndTestRollover(path), c.due) << c.name;
        EXPECT_EQ(Table::open(path).recCount(), c.live.size()) << c.name << ": deleted rows are packed away";
    }
    // A table that does not exist is no error; there is simply nothing to roll over.
    EXPECT_FALSE(packCompanyAndTestRollover(app("nothing")));
}

// One row of 2028-29 is enough to skip the step. No answer is scripted for a message box because
// none may appear, not even the wait window.
TEST_F(Startup, RolloverWindowOpensOnlyWhenDue) {
    recordOpener("upgrade");
    makeCompany(app("company"), 54, {}, {"2028-29"});
    ui::ScriptedMessageBoxes boxes;
    QMainWindow w;
    const StartupReport r = runStartup(&w, hooks());
    EXPECT_FALSE(r.rolloverDue);
    EXPECT_EQ(std::count(log.begin(), log.end(), "open:upgrade"), 0);
    EXPECT_TRUE(boxes.records().empty());
}

// With 52 fields both columns are added, giving 54. With 53 the table has p24 already and lacks
// only itpassword, so it also ends at 54. A table of 55 is beyond this patch and keeps its count.
TEST_F(Startup, CompanyColumnsArePatchedByFieldCount) {
    const struct {
        const char* name;
        int fields;
        FieldList last;
        int after;
    } cases[] = {
        {"52 fields", 52, {}, 54},
        {"53 fields", 53, {{"p24", 'C', 15}}, 54},
        {"55 fields", 55, {}, 55},
    };
    for (const auto& c : cases) {
        const std::string path = app("company");
        makeCompany(path, c.fields, c.last, {"2025-26"}, 120);
        // The schema argument is empty here, so the widths checked below are those the patch uses
        // by itself: at least 120 for itpassword and 15 for p24.
        EXPECT_EQ(patchCompanyColumns(path, {}), c.after) << c.name;
        Table t = Table::open(path);
        if (c.after == 54) {
            ASSERT_TRUE(t.hasField("itpassword")) << c.name;
            ASSERT_TRUE(t.hasField("p24")) << c.name;
            EXPECT_GE(t.fields()[size_t(t.fieldIndex("itpassword"))].width, 120) << c.name;
            EXPECT_EQ(t.fields()[size_t(t.fieldIndex("p24"))].width, 15) << c.name;
        }
        // Changing the structure means that the rows have to be carried over, so the old values
        // are read back as well.
        EXPECT_EQ(t.record(1).text("password"), "secret") << c.name;
        EXPECT_EQ(t.record(1).text("year"), "2025-26") << c.name;
    }
}

// Equal bytes are a stricter test than equal rows: a table that was rewritten with the same
// content but a different header would fail.
TEST_F(Startup, CurrentCompanyTableIsLeftAlone) {
    const std::string path = app("company");
    makeCompany(path, 54, {{"itpassword", 'C', 120}, {"p24", 'C', 15}}, {"2025-26"}, 120);
    const std::string before = bytesOf(path + ".dbf");
    EXPECT_EQ(patchCompanyColumns(path, {}), 54);
    EXPECT_EQ(bytesOf(path + ".dbf"), before);
}

TEST_F(Startup, ProtectedColumnsTakeTheSchemaWidth) {
    const std::string path = app("company");
    makeCompany(path, 52, {}, {"2025-26"}, 15);
    // Gives a width for the two sign-in columns and nothing for any other name, so p24 has to fall
    // back on the patch's own definition.
    auto schema = [](std::string_view name) -> std::optional<FieldDef> {
        if (name == "itpassword" || name == "password") return FieldDef{std::string(name), 'C', 160, 0, false};
        return std::nullopt;
    };
    EXPECT_EQ(patchCompanyColumns(path, schema), 54);
    Table t = Table::open(path);
    EXPECT_EQ(t.fields()[size_t(t.fieldIndex("itpassword"))].width, 160);
    EXPECT_EQ(t.fields()[size_t(t.fieldIndex("password"))].width, 160);   // widened, value kept
    EXPECT_EQ(t.record(1).text("password"), "secret");
}

// An older table keeps sign-ins in clear, in a column too narrow for the protected
// form: after start-up the file holds only their protected forms.
TEST_F(Startup, ClearSignInsAreProtectedInTheFile) {
    const std::string path = app("company");
    makeCompany(path, 52, {}, {"2025-26", "2026-27"}, 15);
    // The byte E9 is not valid UTF-8 by itself, so the value must be protected and restored as
    // plain bytes. The hex escape ends at the '#', which is no hex digit.
    Table::open(path).replace(1, "password", "Traces\xE9#1");
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok};
    QMainWindow w;
    const StartupReport r = runStartup(&w, hooks());
    EXPECT_EQ(r.companyFieldsAfter, 54);
    // No opener is registered for "upgrade" in this test, so no wait window appears either,
    // although neither row is of 2028-29.
    EXPECT_TRUE(boxes.records().empty());

    const std::string bytes = bytesOf(path + ".dbf");
    // Searching the raw file also covers bytes that reading through the table would not show, such
    // as remains of the old column.
    EXPECT_EQ(bytes.find("Traces"), std::string::npos);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    {
        Table t = Table::open(path);
        ASSERT_EQ(t.recCount(), 2u);
        EXPECT_EQ(secrets::unprotect(t.record(1).text("password")), "Traces\xE9#1");
        EXPECT_EQ(secrets::unprotect(t.record(2).text("password")), "secret");
        EXPECT_EQ(t.record(1).text("itpassword"), "");   // nothing to protect
    }
    // protected values are left as they are; a deleted row is protected too
    {
        Table t = Table::open(path);
        // Row 2 gets a clear value and is then marked as deleted; row 1 still holds its protected
        // one.
        t.replace(2, "password", "again");
        t.remove(2);
    }
    // One value is protected: the clear one in the deleted row, which still stands readable in the
    // file until the table is packed. The value in row 1 is recognised and not protected a second
    // time, or it could no longer be restored in one step.
    EXPECT_EQ(protectCompanySignIns(path), 1);
    EXPECT_EQ(bytesOf(path + ".dbf").find("again"), std::string::npos);
    EXPECT_EQ(secrets::unprotect(Table::open(path).record(1).text("password")), "Traces\xE9#1");
    // A further run finds nothing left to do, so the step can be repeated at every start.
    EXPECT_EQ(protectCompanySignIns(path), 0);
}

// The result tells whether a copy was made in this call. Once there is one it is never refreshed:
// trate grows to two rows while TTRATE keeps its one.
TEST_F(Startup, RateTableIsCopiedOnlyWhenTheCopyIsMissing) {
    const FieldList f{{"section", 'C', 4}, {"rate", 'N', 6, 2}};
    Table::create(app("trate"), f);
    Table::open(app("trate")).append({{"section", "194A"}, {"rate", 10}});

    EXPECT_TRUE(makeRateCopy(dir.path()));
    EXPECT_TRUE(fs::exists(app("TTRATE.dbf")));
    EXPECT_EQ(Table::open(app("TTRATE")).recCount(), 1u);

    // trate changes; the copy keeps its rows
    Table::open(app("trate")).append({{"section", "194C"}, {"rate", 2}});
    EXPECT_FALSE(makeRateCopy(dir.path()));
    EXPECT_EQ(Table::open(app("TTRATE")).recCount(), 1u);

    // a copy spelled otherwise is the same file
    fs::rename(app("TTRATE.dbf"), app("ttrate.DBF"));
    EXPECT_FALSE(makeRateCopy(dir.path()));
    EXPECT_FALSE(fs::exists(app("TTRATE.dbf")));
}

// With no source table the step does nothing and start-up carries on; the report says that no copy
// was made.
TEST_F(Startup, NoRateTableNoCopy) {
    EXPECT_FALSE(makeRateCopy(dir.path()));
    QMainWindow w;
    const StartupReport r = runStartup(&w, hooks());
    EXPECT_FALSE(r.rateCopyMade);
    EXPECT_FALSE(fs::exists(app("TTRATE.dbf")));
}

TEST_F(Startup, WithoutUsersTheMessageComesFirstThenUserMaintenance) {
    size_t boxesWhenMaintenanceOpened = 0;
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok};
    recordOpener("user");
    // Notes how many message boxes have been shown at the moment maintenance opens. The value 1
    // proves that the message came before the window; the final count alone could not show the
    // order.
    registerOpener("userm", [&] {
        log.push_back("open:userm");
        boxesWhenMaintenanceOpened = boxes.records().size();
    });
    QMainWindow w;
    runStartup(&w, hooks(0));

    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text, "Please create New User Account");
    EXPECT_EQ(boxes.records()[0].flags, 64);
    EXPECT_EQ(boxes.records()[0].title, "Tavrolenix");
    EXPECT_EQ(boxesWhenMaintenanceOpened, 1u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "open:userm"), 1);
    // Without users nobody could sign in, so the sign-in window must not open in this run.
    EXPECT_EQ(std::count(log.begin(), log.end(), "open:user"), 0);
}

// The second argument says whether the programs can run on this platform. The folder is empty
// here, so the paths are given without checking that the programs exist. The file tds_fvu.bat is
// the marker: its presence gives an empty list.
TEST_F(Startup, SetupProgramsOnlyWithoutTheMarkerAndWhereTheyRun) {
    const auto both = setupProgramsToStart(dir.path(), true);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], app("jre-1_5_0_04-windows-i586-p.EXE"));
    EXPECT_EQ(both[1], app("TDS FVU Setup.EXE"));
    EXPECT_TRUE(setupProgramsToStart(dir.path(), false).empty());

    std::ofstream(app("tds_fvu.bat")) << "x";
    EXPECT_TRUE(setupProgramsToStart(dir.path(), true).empty());

    // on this platform nothing is started, marker or not
    fs::remove(app("tds_fvu.bat"));
    QMainWindow w;
    const StartupReport r = runStartup(&w, hooks());
#ifndef Q_OS_WIN
    EXPECT_TRUE(r.setupsStarted.empty());
    EXPECT_TRUE(launcher.calls.empty());
#endif
}

// The text is five characters wide. 32500 stands for 3.25 and is padded on the left; 1234500
// stands for 123.45 and gives up a decimal, becoming "123.5"; 1234560000 stands for 123456, which
// cannot fit even without decimals and becomes five asterisks.
TEST_F(Startup, VersionIsFiveCharactersWithTwoDecimals) {
    EXPECT_EQ(readVersion(dir.path()), kUnknownVersion);   // no table
    Table::create(app("version"), {{"version", 'N', 6, 2}, {"date", 'D', 8}});
    // A table without rows gives the same answer as no table at all, so a half-installed folder
    // does not stop start-up.
    EXPECT_EQ(readVersion(dir.path()), kUnknownVersion);   // no row

    const struct {
        int64_t raw;   // four decimals
        const char* text;
    } cases[] = {{32500, " 3.25"}, {125000, "12.50"}, {1234500, "123.5"}, {1234560000, "*****"}};
    for (const auto& c : cases) EXPECT_EQ(versionText(Decimal::fromRaw(c.raw)), c.text);

    Table::open(app("version")).append({{"version", Decimal::fromRaw(43000)}});
    QMainWindow w;
    runStartup(&w, hooks());
    // 43000 stands for 4.30, and the padded form is what goes into the globals, leading blank
    // included.
    EXPECT_EQ(globals().ver, " 4.30");
}

TEST_F(Startup, HotKeysAndTheWindowThatCannotBeClosed) {
    QMainWindow w;
    // a window that brings its own Ctrl+Q keeps only that one: two would make the key ambiguous
    auto* own = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &w);
    runStartup(&w, hooks());
    int quitKeys = 0;
    for (QShortcut* s : w.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_Q)) ++quitKeys;
    EXPECT_EQ(quitKeys, 1);

    // Ctrl+A: the standard menu bar in place of the main menu
    ASSERT_TRUE(mainMenuShown(&w));
    QShortcut* ctrlA = nullptr;
    for (QShortcut* s : w.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_A)) ctrlA = s;
    ASSERT_NE(ctrlA, nullptr);
    // The signal is emitted directly, since a real key press would depend on which window has the
    // focus.
    emit ctrlA->activated();
    EXPECT_FALSE(mainMenuShown(&w));
    ASSERT_FALSE(w.menuBar()->actions().isEmpty());
    EXPECT_EQ(w.menuBar()->actions().front()->text(), "&File");

    // the window's own Ctrl+Q stops start-up too
    emit own->activated();
    EXPECT_TRUE(quitRequested());

    // The request is cleared so that the refusal below is that of a program still running and not
    // one already asked to quit.
    clearQuitRequest();
    // QWidget::close() returns false when the window refuses the close event.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
}

// The request is looked at after each step's work: "about" is the last step reported and nothing
// after it runs. The company table, left at 52 fields, shows that the later steps never touched
// the data.
TEST_F(Startup, QuittingDuringStartupStopsItAtOnce) {
    // quitProgram returns here and leaves a request behind, which is what start-up has to notice
    // once the opener is done.
    registerOpener("about", [] { quitProgram(0); });
    recordOpener("newfeature");
    makeCompany(app("company"), 52, {}, {"2025-26"});
    QMainWindow w;
    const StartupReport r = runStartup(&w, hooks());
    EXPECT_TRUE(r.stoppedByQuit);
    EXPECT_EQ(r.steps.back(), "about");
    EXPECT_EQ(std::count(log.begin(), log.end(), "open:newfeature"), 0);
    EXPECT_EQ(Table::open(app("company")).fieldCount(), 52);   // nothing patched
}
