// The main menu's procedures: which opener each runs, the guards' messages, the
// outside programs started (through the recording launcher), Exit's backup offer,
// and the switches into the employee folder.
#include "company/menuprocs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <filesystem>
#include <functional>
#include <utility>

#include "company/companyform_fixture.h"
#include "company/companysave.h"
#include "fixtures/qtapp.h"
#include "platform/launch/launch.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "shell/mainmenu.h"
#include "shell/startup.h"

using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using launch::RecordingLauncher;
using tav::ui::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace {

// GoogleTest takes ownership of the environment and deletes it, so nothing here may delete this
// pointer. The variable exists to make the registration run during static initialisation, before
// the tests start.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Lets Qt finish what a close or a key press has set going. Windows waiting for deleteLater are
// destroyed by the explicit DeferredDelete pass, because processEvents alone need not deliver
// those events. The rounds are repeated because handling one event can post another, such as a
// closed window opening the next one.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Finds a shown window by its object name, or gives nullptr. Hidden windows are passed over, so a
// window that has been closed but not yet destroyed counts as gone.
QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

// Fixture for all the menu tests: it swaps in a launcher that only records, and keeps the names of
// the openers that ran. The launcher, the quit request and the globals are shared process state,
// so whatever a test changes there must be put back before the next test.
class MenuProcsTest : public test::AppFolderTest {
protected:
    void SetUp() override {
        AppFolderTest::SetUp();
        launch::setLauncher(&launcher);
        shell::clearQuitRequest();
    }
    // Windows are closed and their deferred deletes delivered first, while the launcher and the
    // application folder are still in place, since a closing window may run code that uses them.
    // The base class goes last.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        settle();
        shell::clearQuitRequest();
        // The launcher is a member of this fixture, so the global pointer would dangle once the
        // test object is destroyed.
        launch::setLauncher(nullptr);
        AppFolderTest::TearDown();
    }

    // Registers recording openers under these names.
    void recordOpeners(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            // Copied into a string that the lambda owns, so the opener does not depend on the
            // caller's list. The lambda also holds this fixture, so it must not run after the test
            // has ended.
            std::string name = n;
            shell::registerOpener(name, [this, name] { opened.push_back(name); });
        }
    }

    // The application folder without a trailing slash, as the messages and the launched programs
    // carry it. The fixture's root ends with a slash, so file names are appended to it directly.
    std::string folder() const { return portalFolder(); }

    // Creates a valid company for 2026-27 and then sets the globals that the employee procedures
    // work with. A failed ASSERT here leaves only this helper, not the test that called it, so
    // later failures in that test may stem from this one.
    void makeCompany() {
        ScriptedMessageBoxes quiet;
        ASSERT_EQ(createCompany(test::validCompany(), "2026-27", ui::boxes()), SaveResult::Saved);
        shell::globals().xccode = "ABC12";
        shell::globals().xcat = 9;
        shell::globals().xtanno = "DELA12345B";
    }

    // Keeps each call with its kind, program, arguments and working folder instead of starting
    // anything. Setting its result to false plays a program that fails to start.
    RecordingLauncher launcher;
    // Names of the recorded openers in the order they ran. Tests with several steps clear it
    // between them, or a later check would also see the earlier names.
    std::vector<std::string> opened;
};

// Collects opener names depth first through the nested submenus, an item's own name before those
// of its children. Items without an opener, such as pure submenu headings, add nothing.
std::vector<std::string> menuOpeners(const std::vector<shell::MenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& it : items) {
        if (!it.opener.empty()) out.push_back(it.opener);
        for (auto& o : menuOpeners(it.items)) out.push_back(o);
    }
    return out;
}

}  // namespace

TEST_F(MenuProcsTest, EveryProcedureIsRegisteredUnderTheNameTheMenuRuns) {
    // Registered once, before the windows these procedures need. The guarded names below turn from
    // false to true without a second registration, so hasOpener has to judge availability when it
    // is asked.
    registerMenuProcedureOpeners();
    const std::vector<std::string> menu = menuOpeners(shell::mainMenuPads());
    // a procedure that hands over to a window is missing until that window is there
    const std::vector<std::pair<std::string, std::vector<const char*>>> guarded = {
        {"newcompany", {"ncomp"}},
        {"employeemenu", {"empselc"}},
        {"salarysummary", {"empayment"}},
        {"salarydeposits", {"deposit", "bankmaster"}},
        {"otherdeposits", {"secselcdep"}},   // the bank master came with the salaries' deposits
        {"salaryimport", {"pnbsal"}},
        {"otherimport", {"nxl"}},
        {"ereturn24q", {"pdatf24q"}},
        {"ereturn26q", {"pdatf26q"}},
        {"ereturn27q", {"pdatf27q"}},
        {"requestnote", {"requestcpc"}},
    };
    // The employee menu needs both menu2 and empselc. With menu2 alone it must stay unavailable,
    // and the loop then adds empselc.
    shell::registerOpener("menu2", [] {});
    EXPECT_FALSE(shell::hasOpener("employeemenu"));   // the menu without its picker
    for (const auto& [name, needs] : guarded) {
        EXPECT_FALSE(shell::hasOpener(name)) << name;
        for (const char* need : needs) shell::registerOpener(need, [] {});
        EXPECT_TRUE(shell::hasOpener(name)) << name;
    }
    // Checks both directions: each procedure has an opener, and the menu really refers to it by
    // that name. A spelling that differs between menu and registration would leave a dead menu
    // item, and fails here.
    for (const char* name : {"newcompany", "disclaimer", "exit", "employeemenu", "salarysummary", "salarydeposits",
                             "otherdeposits", "runsfile", "salaryimport", "yearworkbook", "otherimport", "ereturn24q",
                             "ereturn26q", "ereturn27q", "portallogin", "requestnote", "demanddownload", "demandshow",
                             "support"}) {
        EXPECT_TRUE(shell::hasOpener(name)) << name;
        EXPECT_NE(std::find(menu.begin(), menu.end(), name), menu.end()) << name;
    }
}

TEST_F(MenuProcsTest, NewCompanyOpensTheFormInModeOne) {
    recordOpeners({"ncomp"});
    // Starts from another mode, so the 1 checked below can only have been set by newCompany.
    shell::globals().xchoice = 2;
    newCompany();
    EXPECT_EQ(shell::globals().xchoice, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"ncomp"});
}

// Runs through the answers to the backup question in one folder, so each block starts from the
// date the block before it left. The quit request is cleared between blocks, because otherwise a
// request left from an earlier block would satisfy the next check.
TEST_F(MenuProcsTest, ExitOffersTheBackupAndRecordsOnlyAWrittenOne) {
    {
        // Opened in its own block so that the table is closed again before the exit procedure
        // reads and updates it.
        Table t = Table::open(root + "backdt", OpenMode::Shared);
        t.append({{"date", Date(2026, 3, 15)}});
    }
    bool writes = true;
    int backups = 0;
    // Stands in for the backup window. It reports the outcome through reportBackupResult, and both
    // variables are captured by reference, so changing writes later decides what the next run
    // reports.
    shell::registerOpener("ncback", [&] {
        ++backups;
        reportBackupResult(writes);
    });
    const QString question = "Last Backup taken on 15/03/2026\n Do you want to take backup ?";

    {
        // Declining the backup still quits, but it runs no backup and leaves the recorded date at
        // 15 March.
        ScriptedMessageBoxes boxes{ui::answer::No};
        exitWithBackupOffer(ui::boxes());
        EXPECT_EQ(boxes.texts(), QStringList{question});
        EXPECT_EQ(boxes.records()[0].flags, ui::style::YesNo + ui::style::Question);
        EXPECT_TRUE(shell::quitRequested());
        EXPECT_EQ(backups, 0);
        EXPECT_EQ(lastBackupDate(), Date(2026, 3, 15));
    }
    shell::clearQuitRequest();
    {
        // the backup could not write its archive: the old date stays
        writes = false;
        ScriptedMessageBoxes boxes{ui::answer::Yes};
        exitWithBackupOffer(ui::boxes());
        EXPECT_EQ(backups, 1);
        EXPECT_TRUE(shell::quitRequested());
        EXPECT_EQ(lastBackupDate(), Date(2026, 3, 15));
    }
    shell::clearQuitRequest();
    {
        writes = true;
        ScriptedMessageBoxes boxes{ui::answer::Yes};
        exitWithBackupOffer(ui::boxes());
        EXPECT_EQ(backups, 2);
        EXPECT_TRUE(shell::quitRequested());
        // The tests run under a fixed current date of 1 April 2026, so this is the day of the
        // successful backup.
        EXPECT_EQ(lastBackupDate(), Date(2026, 4, 1));
        // Still one row: the new date replaced the old one instead of being appended.
        EXPECT_EQ(Table::open(root + "backdt").recCount(), 1u);
    }
    shell::clearQuitRequest();
    {
        // no backup program: nothing is recorded
        shell::clearOpeners();
        // Moves the day on by one, so that a date recorded by mistake would read 2 April and
        // differ from the 1 April already stored.
        clock::setFixedDate(Date(2026, 4, 2));
        ScriptedMessageBoxes boxes{ui::answer::Yes};
        exitWithBackupOffer(ui::boxes());
        EXPECT_EQ(lastBackupDate(), Date(2026, 4, 1));
        EXPECT_TRUE(shell::quitRequested());
    }
    shell::clearQuitRequest();
    {
        // the marker file: no question, no backup, quit at once
        test::writeAll(root + "NoBackup.TXT", "");
        ScriptedMessageBoxes boxes;
        exitWithBackupOffer(ui::boxes());
        EXPECT_TRUE(boxes.records().empty());
        EXPECT_TRUE(shell::quitRequested());
        EXPECT_EQ(lastBackupDate(), Date(2026, 4, 1));
    }
}

// Covers the first exit of a new installation. The missing date appears as blanks around the
// slashes, and a successful backup must create the row instead of failing because there is none to
// update.
TEST_F(MenuProcsTest, ExitWithoutAnyBackupYetShowsAnEmptyDate) {
    // the table made empty with the application folder: no row yet
    ScriptedMessageBoxes boxes{ui::answer::Yes};
    shell::registerOpener("ncback", [] { reportBackupResult(true); });
    exitWithBackupOffer(ui::boxes());
    EXPECT_EQ(boxes.texts(), QStringList{"Last Backup taken on   /  /    \n Do you want to take backup ?"});
    EXPECT_EQ(lastBackupDate(), Date(2026, 4, 1));
}

// The bank check begins at category 3: categories 1 and 2 go straight to the deposit window even
// with an empty bank master, while 3 and 9 need at least one bank. When the bank is missing, the
// bank master opens in place of the deposit window, not before it.
TEST_F(MenuProcsTest, DepositsNeedABankOnlyForDeductorsAboveStateGovernment) {
    recordOpeners({"bankmaster", "deposit", "secselcdep"});
    const std::string message = "Bank Code master has no entry , first add Bank Code\rThe Bank Master (Company > "
                                "Preference > Bank Master) opens now.";
    struct Case {
        bool salaries;
        int category;
        bool bank;
        const char* opens;
        bool asked;
    } cases[] = {
        {true, 1, false, "deposit", false},     {true, 2, false, "deposit", false},
        {true, 3, false, "bankmaster", true},   {true, 16, true, "deposit", false},
        {false, 2, false, "secselcdep", false}, {false, 9, false, "bankmaster", true},
        {false, 9, true, "secselcdep", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.salaries) + " " + std::to_string(c.category) + " " + std::to_string(c.bank));
        {
            // Emptied for each case so that a bank from the case before cannot count. The block
            // closes the exclusive table before deposits looks at it.
            Table t = Table::open(root + "bankmast", OpenMode::Exclusive);
            t.zap();
            if (c.bank) t.append({{"bankcode", "0510002"}, {"bank_name", "State Bank"}});
        }
        opened.clear();
        shell::globals().xsec = "194A";
        shell::globals().xcat = c.category;
        ScriptedMessageBoxes boxes;
        deposits(c.salaries, ui::boxes());
        EXPECT_EQ(opened, std::vector<std::string>{c.opens});
        if (c.asked) {
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text.toStdString(), message);
            EXPECT_EQ(boxes.records()[0].flags, ui::style::Ok + ui::style::Question);
        } else {
            EXPECT_TRUE(boxes.records().empty());
        }
        // Salary deposits set the section to 192, padded to four characters, even when the bank
        // check sends the user to the bank master instead. Other deposits keep the section already
        // chosen.
        EXPECT_EQ(shell::globals().xsec, c.salaries ? "192 " : "194A");
    }
    // a deleted bank is no bank
    {
        // The last case left one bank in the table and category 9 in the globals. Marking that row
        // deleted must therefore bring back the request for a bank.
        Table t = Table::open(root + "bankmast", OpenMode::Exclusive);
        t.remove(1);
    }
    opened.clear();
    ScriptedMessageBoxes boxes;
    deposits(false, ui::boxes());
    EXPECT_EQ(opened, std::vector<std::string>{"bankmaster"});
}

// Follows both imports through three states: no input file but a workbook to start, neither of
// them, and the input file present. Only the last one opens an import window.
TEST_F(MenuProcsTest, ImportGuardsOpenTheImportOrStartTheWorkbook) {
    recordOpeners({"pnbsal", "nxl"});
    test::writeAll(root + "runsfile.BAT", "rem\r\n");
    test::writeAll(root + "RUNFILE25.BAT", "rem\r\n");
    {
        ScriptedMessageBoxes boxes;
        salaryImport(ui::boxes());
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromStdString(
                                     "First create file through Excel\rThe import reads sample\\EXEMPTED.CDX in the folder " +
                                     folder() + ". The README gives the columns of the file.")});
        EXPECT_EQ(boxes.records()[0].flags, ui::style::Information);
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::Start);
        // The program path carries the spelling found on disk, not a fixed one, which matters
        // where file names are case sensitive.
        EXPECT_EQ(launcher.calls[0].program, folder() + "/runsfile.BAT");
        EXPECT_TRUE(launcher.calls[0].args.empty());
        EXPECT_EQ(launcher.calls[0].workingDir, folder());
        EXPECT_TRUE(opened.empty());
    }
    // The recorder keeps adding calls, so it is emptied to let the next size check count only the
    // other import.
    launcher.calls.clear();
    {
        ScriptedMessageBoxes boxes;
        otherImport(ui::boxes());
        EXPECT_EQ(boxes.texts(),
                  QStringList{QString::fromStdString(
                      "First create file through Excel\rThe import reads sample\\SALSHE.CDX, sample\\SPOUSE.CDX, "
                      "sample\\TDS.CDX or sample\\WINNINGS.CDX in the folder " +
                      folder() + ". The README gives the columns of the file.")});
        ASSERT_EQ(launcher.calls.size(), 1u);
        // The other import starts the workbook of the assessment year: for 2026-27,
        // yearWorkbookFile gives RUNFILE25.BAT. The salary import has its own batch file.
        EXPECT_EQ(launcher.calls[0].program, folder() + "/RUNFILE25.BAT");
    }
    // without the workbooks shipped: the one message that says what to make, no second one
    launcher.calls.clear();
    std::filesystem::remove(root + "runsfile.BAT");
    std::filesystem::remove(root + "RUNFILE25.BAT");
    {
        ScriptedMessageBoxes boxes;
        salaryImport(ui::boxes());
        otherImport(ui::boxes());
        ASSERT_EQ(boxes.texts().size(), 2);
        for (const QString& t : boxes.texts()) EXPECT_TRUE(t.startsWith("First create file through Excel")) << t.toStdString();
        EXPECT_TRUE(launcher.calls.empty());
    }
    // Spelled unlike the name in the message, so the lookup must ignore case.
    test::writeAll(root + "sample/exempted.cdx", "MAST^E0001^\r\n");
    // One of the four files that the message lists is enough to open the other import.
    test::writeAll(root + "sample/Winnings.CDX", "x\r\n");
    {
        ScriptedMessageBoxes boxes;
        salaryImport(ui::boxes());
        otherImport(ui::boxes());
        EXPECT_TRUE(boxes.records().empty());
        EXPECT_TRUE(launcher.calls.empty());
        // The list was never cleared in this test, so this also shows that the earlier calls
        // opened no window.
        EXPECT_EQ(opened, (std::vector<std::string>{"pnbsal", "nxl"}));
    }
}

TEST_F(MenuProcsTest, TheYearsWorkbookFollowsTheAssessmentYear) {
    // The digits in the file name are the year before the assessment year starts: 2019-20 gives 18
    // and 2026-27 gives 25. The first supported year, 2018-19, has no digits. The years on either
    // side of the supported range give an empty name.
    const struct {
        const char* year;
        const char* file;
    } cases[] = {{"2017-18", ""},           {"2018-19", "RUNFILE.BAT"},   {"2019-20", "RUNFILE18.BAT"},
                 {"2023-24", "RUNFILE22.BAT"}, {"2025-26", "RUNFILE24.BAT"}, {"2026-27", "RUNFILE25.BAT"},
                 {"2027-28", ""}};
    for (const auto& c : cases) EXPECT_EQ(yearWorkbookFile(c.year), c.file) << c.year;

    ScriptedMessageBoxes boxes;
    shell::globals().xyear = "2017-18";
    yearWorkbook(ui::boxes());
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(boxes.texts(), QStringList{"There is no Excel workbook for the year 2017-18."});

    // a year whose batch file is not shipped says so
    shell::globals().xyear = "2018-19";
    yearWorkbook(ui::boxes());
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(boxes.texts().last(), QString::fromStdString("RUNFILE.BAT is not in the application folder " + folder() +
                                                           ", so it cannot be started."));
    // The file is found although its case differs from the name asked for. The launch uses the
    // name on disk, while the messages keep the upper-case one.
    test::writeAll(root + "runfile.bat", "rem\r\n");
    yearWorkbook(ui::boxes());
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, folder() + "/runfile.bat");
    // The salary workbook has a fixed name that does not follow the year, so the year's batch file
    // just written does not help it.
    salaryWorkbook(ui::boxes());
    EXPECT_EQ(boxes.texts().last(), QString::fromStdString("RUNSFILE.BAT is not in the application folder " + folder() +
                                                           ", so it cannot be started."));
    // From here the file exists but starting it fails, which must give a different message from a
    // file that is missing.
    launcher.result = false;
    yearWorkbook(ui::boxes());
    EXPECT_EQ(boxes.texts().last(), "RUNFILE.BAT could not be started.");
}

// Answering No to the first question goes to the paper return and needs no challan file. Answering
// Yes goes to the electronic return, for which most cases here need today's file.
TEST_F(MenuProcsTest, EReturnsNeedThePaperCheckAndTheDaysChallanStatusFile) {
    recordOpeners({"print24q", "print26q", "print27q", "pdatf24q", "pdatf26q", "pdatf27q"});
    shell::globals().xtanno = "DELA12345B ";
    // The file name is the globals' TAN without its trailing blank, followed by the current day as
    // ddmmyy, so 1 April 2026 becomes 010426. A file therefore serves for one day only.
    EXPECT_EQ(csiFilePath(), paths::join({root, "CSI", "DELA12345B010426.csi"}));
    const QString ask = "Please first check the Paper Return in all aspects , want to procced ? ";
    const QString missing = "CSI File not found,Please first download \"CSI\" file ? ";
    enum Csi { None, Today, Yesterday };
    struct Case {
        EReturnForm form;
        int category;
        Csi csi;
        int answer;
        const char* opens;   // "" for none
    } cases[] = {
        {EReturnForm::Form24Q, 9, None, ui::answer::No, "print24q"},
        {EReturnForm::Form26Q, 1, None, ui::answer::No, "print26q"},
        {EReturnForm::Form27Q, 9, Today, ui::answer::No, "print27q"},
        {EReturnForm::Form24Q, 1, None, ui::answer::Yes, "pdatf24q"},
        {EReturnForm::Form26Q, 2, None, ui::answer::Yes, "pdatf26q"},
        {EReturnForm::Form27Q, 1, None, ui::answer::Yes, ""},
        {EReturnForm::Form27Q, 2, Today, ui::answer::Yes, "pdatf27q"},
        {EReturnForm::Form24Q, 3, None, ui::answer::Yes, ""},
        {EReturnForm::Form26Q, 9, Yesterday, ui::answer::Yes, ""},
        {EReturnForm::Form26Q, 9, Today, ui::answer::Yes, "pdatf26q"},
        {EReturnForm::Form24Q, 16, Today, ui::answer::Yes, "pdatf24q"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        // Both spellings are removed because on a case-sensitive file system they are two separate
        // folders, and a file left in either could satisfy the next case.
        fs::remove_all(root + "CSI");
        fs::remove_all(root + "csi");
        // the downloaded name's case is not ours to choose
        if (c.csi == Today) test::writeAll(root + "csi/dela12345b010426.CSI", "csi");
        if (c.csi == Yesterday) test::writeAll(root + "CSI/DELA12345B310326.csi", "csi");
        shell::globals().xcat = c.category;
        opened.clear();
        // The second answer is used only if the file is missing. It declines to choose one, so the
        // file chooser stays out of this test.
        ScriptedMessageBoxes boxes{c.answer, ui::answer::No};
        eReturn(c.form, ui::boxes());
        ASSERT_FALSE(boxes.records().empty());
        EXPECT_EQ(boxes.records()[0].text, ask);
        EXPECT_EQ(boxes.records()[0].flags, ui::style::YesNo + ui::style::Question);
        if (*c.opens) {
            EXPECT_EQ(opened, std::vector<std::string>{c.opens});
            EXPECT_EQ(boxes.records().size(), 1u);
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(boxes.records().size(), 2u);
            // The message gives the exact folder and file name expected, so the user can save the
            // download there by hand.
            EXPECT_EQ(boxes.records()[1].text, missing + "\rFolder: " + QString::fromStdString(root) +
                                                   "CSI\rFile: DELA12345B010426.csi\r\rChoose a CSI file you have downloaded ?");
            EXPECT_EQ(boxes.records()[1].flags, ui::style::YesNo + ui::style::Question);
            EXPECT_TRUE(fs::is_directory(root + "CSI")) << "the folder the message names is there";
        }
    }
    // a paper return that is not built yet is said, not silently skipped
    shell::clearOpeners();
    // With all openers cleared, No leads to the paper return, which is now absent. The second
    // answer closes the message that says so.
    ScriptedMessageBoxes boxes{ui::answer::No, ui::answer::Ok};
    eReturn(EReturnForm::Form26Q, ui::boxes());
    EXPECT_EQ(boxes.texts().last(), "The paper return print26q is not part of this version of the program.");
}

// Takes the path where the user agrees to pick a file. It must be copied to the exact name the
// check looks for, and only then may the electronic return open.
TEST_F(MenuProcsTest, AChosenCsiFileIsCopiedUnderTheDaysNameAndTheStatementGoesOn) {
    recordOpeners({"pdatf26q"});
    shell::globals().xtanno = "DELA12345B ";
    shell::globals().xcat = 9;
    // Lies outside the application folder, as a browser's download folder would, so the file has
    // to be copied in to be found.
    test::TempDir downloads;
    const std::string got = downloads.path() + "/challan status.CSI";
    test::writeAll(got, "CSI 0510001 10072025 00123");
    test::writeAll(downloads.path() + "/notes.txt", "x");
    const std::string day = root + "CSI/DELA12345B010426.csi";
    QString offered;
    std::string answer;
    // Replaces the file dialog: it notes the folder in which the dialog would open and returns the
    // path set by the current case. An empty path means the dialog was cancelled.
    ui::setFileChooser([&](const QString&, const QString& folder, const QString&) {
        offered = folder;
        return QString::fromStdString(answer);
    });
    // The successful case has to stay last. Once its copy exists under the day's name, a further
    // case would find it and never reach the chooser.
    const struct {
        std::string chosen;
        const char* told;   // the last box; "" when the statement goes on
    } cases[] = {
        {"", "Choose a CSI file you have downloaded ?"},   // the chooser was cancelled
        {downloads.path() + "/notes.txt", " is not a CSI file: its name must end in .csi."},
        {downloads.path() + "/gone.csi", " could not be read."},
        {got, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        answer = c.chosen;
        opened.clear();
        // Yes to the paper check, Yes to choosing a file, and Ok for an error message. The
        // cancelled and the successful case leave the last answer unused.
        ScriptedMessageBoxes boxes{ui::answer::Yes, ui::answer::Yes, ui::answer::Ok};
        eReturn(EReturnForm::Form26Q, ui::boxes());
        EXPECT_EQ(offered, QString::fromStdString(root + "CSI"));
        if (*c.told) {
            EXPECT_TRUE(opened.empty());
            // After a cancel no further message is shown, so the last box is still the question
            // itself.
            EXPECT_TRUE(boxes.texts().last().endsWith(c.told)) << boxes.texts().last().toStdString();
            EXPECT_FALSE(fs::exists(day));
        } else {
            EXPECT_EQ(opened, std::vector<std::string>{"pdatf26q"});
            EXPECT_EQ(test::readAll(day), "CSI 0510001 10072025 00123");
            EXPECT_TRUE(fs::exists(got)) << "the download stays where it was";
        }
    }
    // The chooser refers to local variables of this test and must be removed before they go out of
    // scope.
    ui::setFileChooser(nullptr);
    // once there, it is found without asking
    opened.clear();
    ScriptedMessageBoxes boxes{ui::answer::Yes};
    eReturn(EReturnForm::Form26Q, ui::boxes());
    EXPECT_EQ(opened, std::vector<std::string>{"pdatf26q"});
    EXPECT_EQ(boxes.records().size(), 1u);
}

// Login looks directly in the application folder and remote support in its SUPPORT subfolder. Both
// check that the program is there before launching, so the recorder stays empty.
TEST_F(MenuProcsTest, APortalProgramThatIsNotThereIsTold) {
    ScriptedMessageBoxes boxes;
    portalCall(kPortalLogin, ui::boxes());
    remoteSupport(ui::boxes());
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(boxes.texts(),
              (QStringList{QString::fromStdString("login.exe is not in the application folder " + folder() +
                                                  ", so it cannot be started."),
                           QString::fromStdString("SUPPORT\\anydesk.exe is not in the application folder " +
                                                  shell::globals().xwdir + ", so it cannot be started.")}));
}

TEST_F(MenuProcsTest, PortalCallsPassTheSignInAsArgumentsAndWriteNothing) {
    test::writeAll(root + "login.exe", "");
    shell::Globals& g = shell::globals();
    // Holds a blank, a quote and characters that a command shell would interpret. It must reach
    // the program unchanged as one argument, which would fail if a command line were pasted
    // together from text.
    const std::string clear = "pa ss\"word&|>x";
    // Stored with two trailing blanks, as the user id and TAN also have padding. The arguments
    // below must come without it.
    g.xpassword = secrets::protect(clear + "  ");
    g.xuserid = "ACMEUSER  ";
    g.xtanno = "DELA12345B ";
    const std::string stored = g.xpassword;

    ScriptedMessageBoxes boxes;
    portalCall(kPortalLogin, ui::boxes());
    portalCall(kPortalDemandStatus, ui::boxes());
    EXPECT_TRUE(boxes.records().empty());
    ASSERT_EQ(launcher.calls.size(), 2u);
    const std::string dir = folder();
    EXPECT_FALSE(dir.ends_with("/"));
    EXPECT_TRUE(fs::path(dir).is_absolute());
    for (int i = 0; i < 2; ++i) {
        const auto& call = launcher.calls[size_t(i)];
        EXPECT_EQ(call.kind, RecordingLauncher::Kind::Start);
        EXPECT_EQ(call.program, dir + "/login.exe");
        EXPECT_EQ(call.workingDir, dir);
        // Both calls run the same program, and the first argument selects the job: 1 for login, 7
        // for demand status. The others follow by position: the folder twice, user id, password
        // and TAN.
        EXPECT_EQ(call.args, (std::vector<std::string>{i == 0 ? "1" : "7", dir, dir, "ACMEUSER", clear, "DELA12345B"}));
    }
    // the globals keep the protected form; no file holds the sign-in, and no batch file is written
    EXPECT_EQ(g.xpassword, stored);
    EXPECT_TRUE(test::filesContaining(root, clear).empty());
    EXPECT_FALSE(paths::findExisting(root + "cpc.bat"));

    // a password that cannot be turned back is not sent
    launcher.calls.clear();
    // The call must stop with an error box here, instead of starting the program with a wrong or
    // empty password.
    g.xpassword = "S1:" + std::string(60, 'A');
    portalCall(kPortalLogin, ui::boxes());
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].flags, ui::style::Stop);

    // without a password the box is sent empty
    g.xpassword.clear();
    portalCall(kPortalLogin, ui::boxes());
    ASSERT_EQ(launcher.calls.size(), 1u);
    // The empty password keeps its place in the list. Dropping it would move the TAN into the
    // password's position.
    EXPECT_EQ(launcher.calls[0].args[4], "");
    // Still the one box from the unreadable password: an empty one is a normal case and is not
    // reported.
    EXPECT_EQ(boxes.records().size(), 1u);

    // a program that does not start is said
    launcher.result = false;
    portalCall(kPortalDemandStatus, ui::boxes());
    EXPECT_EQ(boxes.texts().last(), "login.exe could not be started.");
}

TEST_F(MenuProcsTest, TheRequestNoteComesFirst) {
    recordOpeners({"requestcpc"});
    ScriptedMessageBoxes boxes;
    requestNote(ui::boxes());
    EXPECT_EQ(boxes.texts(), QStringList{"If you have min 3 deductee entries for a challan then use this module , "
                                         "otherwise use Login Module"});
    EXPECT_EQ(boxes.records()[0].flags, ui::style::Information);
    EXPECT_EQ(opened, std::vector<std::string>{"requestcpc"});

    // the note goes where the menu sends it, before the window opens
    std::vector<std::string> order;
    shell::registerOpener("requestcpc", [&] { order.push_back("requestcpc"); });
    // A box function passed by hand in place of the scripted one. It logs the first 11 characters,
    // "If you have", so that the order of note and window can be compared in a single list.
    requestNote([&](const std::string& text, int) {
        order.push_back(text.substr(0, 11));
        return ui::answer::Ok;
    });
    EXPECT_EQ(order, (std::vector<std::string>{"If you have", "requestcpc"}));
    // The count has not moved since the first call, so the second note went to the function passed
    // in and not to the global boxes.
    EXPECT_EQ(boxes.records().size(), 1u);
}

// The two texts are shown in different ways: the demand status is handed to the launcher as a text
// file, while the disclaimer opens in a window of the program itself.
TEST_F(MenuProcsTest, DemandStatusAndDisclaimerAreShownAsText) {
    {
        // nothing downloaded yet, or an empty file: said, with where it comes from; no empty page
        ScriptedMessageBoxes said;
        demandStatusShow(ui::boxes());
        test::writeAll(root + "Defaults.TXT", "");
        demandStatusShow(ui::boxes());
        EXPECT_TRUE(launcher.calls.empty());
        EXPECT_EQ(topLevel("defaults"), nullptr);
        // This local string hides the fixture's folder() inside the block. It is the root with its
        // trailing slash cut off.
        const std::string folder = root.substr(0, root.size() - 1);
        EXPECT_EQ(said.texts(), (QStringList{QString::fromStdString("defaults.txt is not in the folder " + folder +
                                                                    ": CPC - TRACES > Demand Status Download leaves "
                                                                    "the demand status there."),
                                             QString::fromStdString("defaults.txt in the folder " + folder +
                                                                    " is empty: CPC - TRACES > Demand Status "
                                                                    "Download leaves the demand status there.")}));
    }
    ScriptedMessageBoxes boxes;

    test::writeAll(root + "Defaults.TXT", "Demand 0\r\n");
    demandStatusShow(ui::boxes());
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::ShowTextFile);
    // Uses the name as it is spelled on disk, although the messages call it defaults.txt.
    EXPECT_EQ(launcher.calls[0].path, root + "Defaults.TXT");

    showDisclaimer(ui::boxes());
    EXPECT_EQ(boxes.texts(), QStringList{"The disclaimer disclaim.txt is not in the application folder."});
    test::writeAll(root + "disclaim.txt", "No warranty.\r\nUse at your own risk.\r\n");
    showDisclaimer(ui::boxes());
    QWidget* w = topLevel("disclaimer");
    ASSERT_NE(w, nullptr);
    auto* text = w->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->toPlainText().contains("Use at your own risk."));
    // Sent straight to the window, so the test does not depend on which window has the keyboard
    // focus. Escape must close it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &esc);
    settle();
    EXPECT_EQ(topLevel("disclaimer"), nullptr);
}

// The program is found in any spelling of its folder and name. Its working folder is the
// application folder, not the one the program lies in.
TEST_F(MenuProcsTest, RemoteSupportStartsTheShippedProgramOnly) {
    ScriptedMessageBoxes boxes;
    test::writeAll(root + "Support/AnyDesk.exe", "");
    remoteSupport(ui::boxes());
    ASSERT_EQ(launcher.calls.size(), 1u);
    // Compared as files and not as text, because the recorded path may be spelled differently and
    // still name the same file.
    EXPECT_TRUE(fs::equivalent(launcher.calls[0].program, folder() + "/Support/AnyDesk.exe"));
    EXPECT_TRUE(launcher.calls[0].args.empty());
    EXPECT_TRUE(fs::equivalent(launcher.calls[0].workingDir, folder()));   // the application folder
    EXPECT_TRUE(boxes.records().empty());
    launcher.result = false;
    remoteSupport(ui::boxes());
    EXPECT_EQ(boxes.texts(), QStringList{"SUPPORT\\anydesk.exe could not be started."});
}

TEST_F(MenuProcsTest, TheEmployeeMenuWorksInTheEmployeeFolder) {
    makeCompany();
    const std::string zarel = companyDir() + "zarel";
    {
        // Two employees of the current year out of order, with one of the next year between them.
        // The list built later must leave out the latter and put E0001 before E0002.
        Table a = Table::open(zarel + "/assessee", OpenMode::Shared);
        a.append({{"year", "2026-27"}, {"code", "E0002"}, {"name", "VERMA"}});
        a.append({{"year", "2027-28"}, {"code", "E0003"}, {"name", "BAJAJ"}});
        a.append({{"year", "2026-27"}, {"code", "E0001"}, {"name", "ARORA"}});
    }
    const fs::path before = fs::current_path();
    // no employee menu yet: nothing happens
    employeeMenu(ui::boxes());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(fs::current_path(), before);

    recordOpeners({"menu2", "empselc"});
    shell::Globals& g = shell::globals();
    // Details left over from an employee chosen earlier. Entering the menu must reset them, or the
    // next window could work on the wrong person.
    g.xcode = "E0009";
    g.xname = "SOMEONE";
    g.xsex = "F";
    ScriptedMessageBoxes boxes;
    employeeMenu(ui::boxes());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), zarel));
    // The reset values are blanks at full width, 5 for the code and 50 for the name, not empty
    // strings. The sex goes back to M.
    EXPECT_EQ(g.xcode, "     ");
    EXPECT_EQ(g.xname, std::string(50, ' '));
    EXPECT_EQ(g.xsex, "M");
    EXPECT_TRUE(g.xdob.isEmpty());
    // the new employee list is shown first; the picker follows when it is closed
    EXPECT_EQ(opened, std::vector<std::string>{"menu2"});
    QWidget* browse = topLevel("otass");
    ASSERT_NE(browse, nullptr);
    {
        // Read inside a block so that the table is closed again before the browse window closes
        // and the picker opens.
        const Table o = Table::open(zarel + "/otass");
        ASSERT_EQ(o.recCount(), 2u);
        EXPECT_EQ(o.record(1).text("code"), "E0001");
        EXPECT_EQ(o.record(2).text("code"), "E0002");
    }
    // Closing the list is what starts the picker, so the events have to be worked off before the
    // order is checked.
    browse->close();
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"menu2", "empselc"}));

    // with the list there, straight to the picker
    opened.clear();
    // The list file now exists, so no browse window comes in between and both openers run within
    // this one call.
    employeeMenu(ui::boxes());
    EXPECT_EQ(opened, (std::vector<std::string>{"menu2", "empselc"}));
    EXPECT_EQ(topLevel("otass"), nullptr);
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
}

// Unlike the employee menu, which keeps a list that is already there, this procedure rebuilds it
// on each run, so changes among the employees show up.
TEST_F(MenuProcsTest, TheSalarySummaryRefillsTheEmployeeList) {
    makeCompany();
    const std::string zarel = companyDir() + "zarel";
    {
        Table a = Table::open(zarel + "/assessee", OpenMode::Shared);
        a.append({{"year", "2026-27"}, {"code", "E0002"}, {"name", "VERMA"}});
        a.append({{"year", "2026-27"}, {"code", "E0004"}, {"name", "GONE"}});
        a.append({{"year", "2026-27"}, {"code", "E0001"}, {"name", "ARORA"}});
        a.append({{"year", "2025-26"}, {"code", "E0003"}, {"name", "BAJAJ"}});
        // Marks GONE as deleted. It belongs to the right year, so only the deletion can keep it
        // out of the list.
        a.remove(2);
    }
    // an old list to be replaced
    ASSERT_TRUE(refillEmployeeList(zarel, "2025-26", ui::boxes()));
    ASSERT_EQ(Table::open(zarel + "/otass").recCount(), 1u);

    // Without its window the procedure must stop before touching the list, so E0003 is still there
    // afterwards.
    salarySummary(ui::boxes());   // no entry window yet: nothing happens
    EXPECT_EQ(Table::open(zarel + "/otass").record(1).text("code"), "E0003");

    recordOpeners({"empayment"});
    ScriptedMessageBoxes boxes;
    salarySummary(ui::boxes());
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(opened, std::vector<std::string>{"empayment"});
    EXPECT_TRUE(fs::equivalent(fs::current_path(), zarel));
    // Four rows were appended and one deleted. A dBASE record count includes rows that are merely
    // marked, so 3 means the row was physically removed.
    EXPECT_EQ(Table::open(zarel + "/assessee").recCount(), 3u);   // packed
    const Table o = Table::open(zarel + "/otass");
    ASSERT_EQ(o.recCount(), 2u);
    EXPECT_EQ(o.record(1).text("name"), "ARORA");
    EXPECT_EQ(o.record(2).text("name"), "VERMA");
    // The rebuilt list must carry both indexes again, as it can be searched by name or by code.
    EXPECT_EQ(test::tagNamesOf(zarel + "/otass"), (std::set<std::string>{"name", "code"}));
    // The search returns a record number. E0002 was appended first to the employee table but
    // stands second in the sorted list.
    EXPECT_EQ(o.seek("code", "E0002"), std::optional<uint32_t>(2));
}
