// Backups: what an archive holds, entry by entry; where it goes; the failure that
// writes nothing and records no date.
#include "company/backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "company/menuprocs.h"
#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/archive/archive.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/startup.h"
#include "shell/templates.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::Table;
using schema::Folder;

namespace {

// Registering from a namespace-scope initialiser puts the environment in place before gtest starts
// running tests. gtest takes ownership of the object, so nothing here deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Binary mode keeps the bytes exact on platforms that translate line ends. A file that can't be
// opened gives an empty string rather than an error.
std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The parent folders are made first because an ofstream creates a file but no directory. The
// stream is a temporary, so the file is flushed and closed when the statement ends and the next
// line may read it.
void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Application folder and backup folder lie side by side in one temporary directory, so a backup
// never lands inside the tree it is archiving. The folder chooser is replaced by a lambda that
// answers with the backup folder and counts how often it is asked.
class Backup : public ::testing::Test {
protected:
    void SetUp() override {
        app = fs::path(tmp.path()) / "app";
        fs::create_directories(app);
        paths::setAppDir(app.string());
        shell::resetGlobals();
        shell::clearOpeners();
        shell::clearQuitRequest();
        // The globals take the folder with a trailing slash, setAppDir above takes it without one.
        // Both are set before prepareAppFolder runs.
        shell::globals().xwdir = app.string() + "/";
        shell::globals().xyear = "2026-27";
        shell::prepareAppFolder();
        schema::createTable(schema::table("int", Folder::App), (app / "int").string(), true);
        // The archive is named after the day, so the tests need a clock that stands still: this
        // date gives 20260105.zip.
        clock::setFixedDate(Date(2026, 1, 5));
        // The lambda captures the fixture and reads its backup path when called, so that path may
        // be assigned further down. For the same reason TearDown has to remove the chooser before
        // the fixture is destroyed.
        setBackupFolderChooser([this](const std::string&) {
            ++chooserCalls;
            return backups.string();
        });
        backups = fs::path(tmp.path()) / "backups";
        registerHousekeepingOpeners();
    }
    // Clock, chooser, openers, quit request and application directory are process-wide and would
    // otherwise carry over into the next test.
    void TearDown() override {
        clock::setFixed(std::nullopt);
        setBackupFolderChooser({});
        shell::clearOpeners();
        shell::clearQuitRequest();
        paths::setAppDir({});
    }

    // The row number that append returns is what remove needs, so a deleted company is first added
    // as a live row and then marked.
    void addCompany(const std::string& code, const std::string& year, bool deleted = false) {
        Table t = Table::open((app / "company").string());
        const uint32_t r = t.append({{"ccode", code}, {"year", year}, {"cname", "CO " + code}});
        if (deleted) t.remove(r);
    }

    // A company folder as the program makes it: tables, the employee folder, an
    // empty return folder.
    void makeCompanyFolder(const std::string& code) {
        // This folder stays empty on purpose: the archive has to carry an entry for a directory
        // that holds no file.
        fs::create_directories(app / code / "RETURN" / "24");
        schema::createTable(schema::table("ot_mast", Folder::Company), (app / code / "ot_mast").string(), true);
        // setidir works on the company named in the globals, so the code is set just for the call
        // and cleared at the end. A failing ASSERT leaves this helper only; the calling test goes
        // on.
        shell::globals().xccode = code;
        ASSERT_TRUE(shell::setidir());
        writeText(app / code / "zarel" / "FORM2D" / "E0001" / "note.txt", "employee " + code);
        shell::globals().xccode.clear();
    }

    fs::path archiveOfToday() const { return backups / "20260105.zip"; }

    tav::test::TempDir tmp;
    fs::path app, backups;
    int chooserCalls = 0;
};

}  // namespace

// Four company rows cover the cases: archived, without a folder, of another year, and deleted. The
// test then walks the entry list in order and compares the archived files with those on disk.
TEST_F(Backup, TheArchiveHoldsTheApplicationTablesAndTheWorkingYearsCompanies) {
    addCompany("AB123", "2026-27");
    addCompany("CD456", "2026-27");            // no folder: left out, the backup goes on
    addCompany("EF789", "2025-26");            // another year
    addCompany("GH012", "2026-27", true);      // deleted
    // The other-year and the deleted company get folders too, so their absence from the archive
    // can only come from the year and the deletion mark.
    for (const char* code : {"AB123", "EF789", "GH012"}) makeCompanyFolder(code);

    // One answer for each of the two boxes: the notice at the start and the one naming the
    // archive.
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok, ui::answer::Ok};
    ASSERT_TRUE(ncback());
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.texts()[0], "Backup in Progress \nSoftware will run in Minimise Mode, Before Closing");
    EXPECT_EQ(boxes.records()[0].flags, 64);
    // the user is told where it went
    EXPECT_TRUE(boxes.texts()[1].contains(QString::fromStdString(archiveOfToday().string())));
    EXPECT_TRUE(boxes.notes().isEmpty());

    std::string error;
    auto entries = archive::list(archiveOfToday().string(), &error);
    ASSERT_TRUE(entries) << error;

    // the application tables first, in their order, then the company folders
    std::vector<std::string> tables;
    size_t i = 0;
    // Entries without a slash are the application tables. One table may bring several files with
    // the same stem, so neighbours with equal stems count once, and i ends on the first folder
    // entry.
    for (; i < entries->size() && (*entries)[i].name.find('/') == std::string::npos; ++i) {
        const std::string stem = fs::path((*entries)[i].name).stem().string();
        if (tables.empty() || tables.back() != stem) tables.push_back(stem);
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"company2", "company", "USERS", "int", "bankmast", "backdt"}));
    ASSERT_LT(i, entries->size());
    EXPECT_EQ((*entries)[i].name, "AB123/");

    // every file of the company folder comes back with its bytes
    std::set<std::string> names;
    for (const auto& e : *entries) names.insert(e.name);
    for (const auto& f : fs::recursive_directory_iterator(app / "AB123")) {
        // Archive names use forward slashes and directories end in one, so the relative path is
        // built in generic form before the lookup.
        const std::string rel = "AB123/" + fs::relative(f.path(), app / "AB123").generic_string();
        if (f.is_directory()) {
            EXPECT_TRUE(names.count(rel + "/")) << rel;
            continue;
        }
        ASSERT_TRUE(names.count(rel)) << rel;
        EXPECT_EQ(archive::read(archiveOfToday().string(), rel), bytesOf(f.path())) << rel;
    }
    EXPECT_TRUE(names.count("AB123/RETURN/24/"));
    EXPECT_EQ(archive::read(archiveOfToday().string(), "company.dbf"), bytesOf(app / "company.dbf"));
    for (const auto& n : names) {
        // rfind with position 0 can match at the start only, so a result of 0 means the name
        // begins with that code.
        EXPECT_NE(n.rfind("EF789", 0), 0u) << n;
        EXPECT_NE(n.rfind("GH012", 0), 0u) << n;
    }

    // the folder was made with a plain copy of the company table beside the archive
    EXPECT_EQ(bytesOf(backups / "company.dbf"), bytesOf(app / "company.dbf"));
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(savedBackupFolder(), backups.string());
}

TEST_F(Backup, ASecondBackupOfTheDayReplacesTheArchiveAndKeepsTheFirstCopy) {
    addCompany("AB123", "2026-27");
    makeCompanyFolder("AB123");
    {
        ui::ScriptedMessageBoxes boxes;
        ASSERT_TRUE(ncback());
    }
    // The copy is overwritten with a marker text, so a second backup that copied the table again
    // would be noticed.
    writeText(backups / "company.dbf", "the copy of the first backup");
    // Written between the two backups, so finding it in the archive proves that the archive was
    // made anew.
    writeText(app / "AB123" / "later.txt", "written after the first backup");
    {
        ui::ScriptedMessageBoxes boxes;
        ASSERT_TRUE(ncback());
    }
    EXPECT_EQ(archive::read(archiveOfToday().string(), "AB123/later.txt"), "written after the first backup");
    EXPECT_EQ(bytesOf(backups / "company.dbf"), "the copy of the first backup");
    EXPECT_EQ(chooserCalls, 1);   // the folder is asked for once

    // before the roll-over: the u-archive, with the companies of the year in xyear
    shell::globals().xyear = "2025-26";
    ui::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(upgback());
    EXPECT_EQ(boxes.texts().first(), "Backup in Progress ");
    EXPECT_TRUE(boxes.texts().last().startsWith("Backup in Progress,Upgrade will start"));
    EXPECT_EQ(boxes.records().back().flags, 0);
    auto entries = archive::list((backups / "u20260105.zip").string());
    ASSERT_TRUE(entries);
    // The company's row belongs to 2026-27 while the year in the globals is now 2025-26, so its
    // folder must stay out.
    for (const auto& e : *entries) EXPECT_NE(e.name.rfind("AB123", 0), 0u) << "no company of 2025-26";
}

TEST_F(Backup, NoWritableFolderIsReportedAndRecordsNoDate) {
    addCompany("AB123", "2026-27");
    makeCompanyFolder("AB123");
    writeText(fs::path(tmp.path()) / "afile", "a file where the folder should be");
    // A path that runs through a regular file can't be created as a folder, which makes the backup
    // fail whatever rights the user has.
    saveBackupFolder((fs::path(tmp.path()) / "afile" / "BACKTDS").string());

    {
        ui::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(ncback());
        ASSERT_EQ(boxes.texts().size(), 2);
        EXPECT_TRUE(boxes.texts()[1].startsWith("No backup could be written.")) << boxes.texts()[1].toStdString();
        EXPECT_TRUE(boxes.texts()[1].contains("afile"));
    }

    // Exit: Yes to the offer, the backup fails, backdt keeps no date
    {
        ui::ScriptedMessageBoxes boxes{ui::answer::Yes};
        exitWithBackupOffer(ui::boxes());
        EXPECT_TRUE(boxes.texts()[0].startsWith("Last Backup taken on "));
        EXPECT_TRUE(boxes.texts().last().startsWith("No backup could be written."));
    }
    EXPECT_TRUE(lastBackupDate().isEmpty());
    // The first exit's quit request is dropped so that the second exit starts from the same state.
    shell::clearQuitRequest();

    // once the folder can be written, the same exit records the day
    saveBackupFolder(backups.string());
    {
        ui::ScriptedMessageBoxes boxes{ui::answer::Yes};
        exitWithBackupOffer(ui::boxes());
    }
    EXPECT_EQ(lastBackupDate(), Date(2026, 1, 5));
    EXPECT_TRUE(fs::exists(archiveOfToday()));
}
