// One writer per company among copies of the program on one data folder: the lock
// of the company (refused while another process holds it, cleared when that process
// ended here, asked about when it names another computer) and the application
// folder's short lock around its own tables. Other processes are children forked by
// the test.
#include "shell/companylock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/fixtures.h"
#include "platform/dbf/table.h"
#include "platform/dbf/wholetable.h"
#include "platform/lock/lockfile.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "shell/users.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::shell;

namespace {

struct Asked {
    std::string text;
    int flags;
};

// A child process that holds company `code` until told to let go (or to die).
class Holder {
public:
    explicit Holder(const std::string& code) {
        if (pipe(up_) != 0 || pipe(down_) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            const bool taken = takeCompanyLock(code, [](const std::string&, int) { return ui::answer::No; });
            if (taken) keepCompanyLock(code);
            const char c = taken ? 'y' : 'n';
            (void)!write(up_[1], &c, 1);
            char order = 0;
            (void)!read(down_[0], &order, 1);
            if (order == 'r') releaseCompanyLock();
            _exit(0);   // 'k': ends holding it, as a killed copy does
        }
        char c = 0;
        (void)!read(up_[0], &c, 1);
        took_ = c == 'y';
    }
    ~Holder() {
        if (pid_ > 0) end('r');
    }
    bool took() const { return took_; }
    long pid() const { return pid_; }
    void end(char order) {
        (void)!write(down_[1], &order, 1);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    int up_[2]{}, down_[2]{};
    pid_t pid_ = -1;
    bool took_ = false;
};

class CompanyLock : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        dataDir = (fs::path(tmp.path()) / "data").string();
        fs::create_directories(fs::path(dataDir) / "AB12");
        paths::setAppDir(dataDir);
    }
    void TearDown() override {
        releaseCompanyLock();
        paths::setAppDir({});
        resetGlobals();
    }
    ui::Ask recorder(int answer = ui::answer::No) {
        return [this, answer](const std::string& text, int flags) {
            asked.push_back({text, flags});
            return answer;
        };
    }
    std::string lockFile() const { return (fs::path(dataDir) / "AB12" / "tavopen.lck").string(); }
    void writeForeignLock() const {
        std::ofstream(lockFile()) << "host=DESK-ÖSTLICH-07\nuser=kavitä\npid=4242\nsince=27/12/2026 18:05:41\n";
    }

    test::TempDir tmp;
    std::string dataDir;
    std::vector<Asked> asked;
};

TEST_F(CompanyLock, ASecondProcessIsRefusedWithTheHolderNamedUntilTheFirstCloses) {
    const lock::Holder me = lock::self();
    {
        Holder first("AB12");
        ASSERT_TRUE(first.took());
        EXPECT_FALSE(takeCompanyLock("AB12", recorder()));
        ASSERT_EQ(asked.size(), 1u);
        const std::string& t = asked[0].text;
        EXPECT_EQ(t.rfind("The company AB12 is open in another copy of the program:\nuser " + me.user + " on computer " +
                              me.host + " (process " + std::to_string(first.pid()) + "), since ",
                          0),
                  0u)
            << t;
        EXPECT_NE(t.find("\nThe company is not opened here."), std::string::npos) << t;
        EXPECT_EQ(asked[0].flags, 48);
        first.end('r');
    }
    EXPECT_FALSE(fs::exists(lockFile()));
    asked.clear();
    EXPECT_TRUE(takeCompanyLock("AB12", recorder()));
    EXPECT_TRUE(asked.empty());
    keepCompanyLock("AB12");
    EXPECT_EQ(lock::readHolder(lockFile())->pid, long(getpid()));
    // the other process now is the one refused
    Holder second("AB12");
    EXPECT_FALSE(second.took());
    releaseCompanyLock();
    EXPECT_FALSE(fs::exists(lockFile()));
}

TEST_F(CompanyLock, ALockOfAProcessThatEndedHereIsClearedWithoutAsking) {
    Holder killed("AB12");
    ASSERT_TRUE(killed.took());
    const long deadPid = killed.pid();
    killed.end('k');
    ASSERT_EQ(lock::readHolder(lockFile())->pid, deadPid);
    EXPECT_TRUE(takeCompanyLock("AB12", recorder()));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(lock::readHolder(lockFile())->pid, long(getpid()));
}

TEST_F(CompanyLock, ALockOfAnotherComputerIsTakenOverOnlyOnYes) {
    writeForeignLock();
    EXPECT_FALSE(takeCompanyLock("AB12", recorder(ui::answer::No)));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "The company AB12 is open in another copy of the program:\nuser kavit\xE4 on computer DESK-\xD6STLICH-07 "
              "(process 4242), since 27/12/2026 18:05:41.\n\nHas that copy of the program really ended?\nAnswer Yes "
              "only when it has: two copies writing one company lose its data.");
    EXPECT_EQ(asked[0].flags, 4 + 32 + 256);
    EXPECT_EQ(lock::readHolder(lockFile())->host, "DESK-ÖSTLICH-07");

    asked.clear();
    EXPECT_TRUE(takeCompanyLock("AB12", recorder(ui::answer::Yes)));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(lock::readHolder(lockFile())->pid, long(getpid()));
}

TEST_F(CompanyLock, AWholeTableWorkIsRefusedWhenAnotherCopyHoldsTheOpenCompany) {
    ASSERT_TRUE(takeCompanyLock("AB12", recorder()));
    keepCompanyLock("AB12");
    globals().xccode = "AB12";
    EXPECT_TRUE(companyLockHeld(recorder()));
    EXPECT_TRUE(asked.empty());
    // another computer took it over (its user answered Yes)
    fs::remove(lockFile());
    writeForeignLock();
    EXPECT_FALSE(companyLockHeld(recorder()));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "The company AB12 is open in another copy of the program:\nuser kavit\xE4 on computer DESK-\xD6STLICH-07 "
              "(process 4242), since 27/12/2026 18:05:41.\nThis work runs only in the copy that holds the company.");
    // ours is not removed from under the other copy on close
    releaseCompanyLock();
    EXPECT_EQ(lock::readHolder(lockFile())->host, "DESK-ÖSTLICH-07");
}

TEST_F(CompanyLock, TheTableEngineRefusesWholeTableWorkInACompanyAnotherCopyHolds) {
    guardWholeTableWork();
    const std::string table = (fs::path(dataDir) / "AB12" / "194a.dbf").string();
    const std::string other = (fs::path(dataDir) / "CD34" / "194a.dbf").string();
    fs::create_directories(fs::path(dataDir) / "CD34");
    for (const std::string& p : {table, other}) {
        dbf::Table::create(p, {{"oname", 'C', 30}});
        dbf::Table t = dbf::Table::open(p);
        t.append({{"oname", "Sh\xE2h & S\xF6hne Transp\xF6rt Pvt Ltd"}});
        t.append({{"oname", "Gone"}});
        t.remove(2);
    }
    writeForeignLock();
    struct Work {
        const char* what;
        std::function<void(dbf::Table&)> run;
    };
    const std::vector<Work> works = {
        {"pack", [](dbf::Table& t) { t.pack(); }},
        {"zap", [](dbf::Table& t) { t.zap(); }},
        {"column", [](dbf::Table& t) { t.addColumn({"panno", 'C', 10}); }},
        {"reindex", [](dbf::Table& t) { t.reindex(); }},
    };
    for (const Work& w : works) {
        dbf::Table t = dbf::Table::open(table, dbf::OpenMode::Exclusive);
        try {
            w.run(t);
            ADD_FAILURE() << w.what << " was not refused";
        } catch (const dbf::DbfError& e) {
            EXPECT_NE(std::string(e.what()).find("The company AB12 is open in another copy of the program:\nuser kavit\xE4"
                                                 " on computer DESK-\xD6STLICH-07"),
                      std::string::npos) << w.what;
        }
        t.close();
        const dbf::Table after = dbf::Table::open(table);
        EXPECT_EQ(after.recCount(), 2u) << w.what;
        EXPECT_EQ(after.fieldCount(), 1) << w.what;
    }
    EXPECT_THROW(dbf::copyTableFiles(other, table), dbf::DbfError);
    // another company's folder, and the same company once this copy holds it
    dbf::Table::open(other, dbf::OpenMode::Exclusive).pack();
    EXPECT_EQ(dbf::Table::open(other).recCount(), 1u);
    fs::remove(lockFile());
    ASSERT_TRUE(takeCompanyLock("AB12", recorder()));
    keepCompanyLock("AB12");
    dbf::Table::open(table, dbf::OpenMode::Exclusive).pack();
    EXPECT_EQ(dbf::Table::open(table).recCount(), 1u);
    dbf::setWholeTableCheck({});
}

TEST_F(CompanyLock, QuittingTheProgramRemovesTheLock) {
    ASSERT_TRUE(takeCompanyLock("AB12", recorder()));
    keepCompanyLock("AB12");
    ASSERT_TRUE(fs::exists(lockFile()));
    quitProgram(0);   // Exit and Ctrl+Q
    clearQuitRequest();
    EXPECT_FALSE(fs::exists(lockFile()));
    EXPECT_EQ(lockedCompany(), "");
}

TEST_F(CompanyLock, OpeningAnotherCompanyReleasesTheFirst) {
    fs::create_directories(fs::path(dataDir) / "XY9");
    ASSERT_TRUE(takeCompanyLock("AB12", recorder()));
    keepCompanyLock("AB12");
    ASSERT_TRUE(takeCompanyLock("XY9", recorder()));
    keepCompanyLock("XY9");
    EXPECT_FALSE(fs::exists(lockFile()));
    EXPECT_TRUE(fs::exists(fs::path(dataDir) / "XY9" / "tavopen.lck"));
}

TEST_F(CompanyLock, TheApplicationFolderLockWaitsAMomentThenSaysWhoHasIt) {
    const lock::Holder me = lock::self();
    std::ofstream(appLockPath()) << "host=" << me.host << "\nuser=" << me.user << "\npid=1\nsince=28/12/2026 07:00:00\n";
    try {
        AppFolderWrite w;
        FAIL() << "taken while held";
    } catch (const AppFolderBusy& e) {
        EXPECT_EQ(std::string(e.what()), "The program's own tables are being written by another copy (user " + me.user +
                                             " on computer " + me.host + ", since 28/12/2026 07:00:00). Try again in a moment.");
    }
    fs::remove(appLockPath());
    {
        AppFolderWrite w;
        EXPECT_TRUE(fs::exists(appLockPath()));
        AppFolderWrite nested;   // a write inside a write of the same copy
    }
    EXPECT_FALSE(fs::exists(appLockPath()));
}

TEST_F(CompanyLock, TwoProcessesAddingUsersAtOnceBothLand) {
    secrets::setFastHashForTests(true);
    secrets::setKeyDirForTests((fs::path(tmp.path()) / "key").string());
    globals().xwdir = dataDir + "/";
    prepareUsers();
    const int kEach = 12;
    std::vector<pid_t> children;
    for (const char* who : {"ÇHARU", "MEHTÅ"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            int ok = 0;
            for (int i = 0; i < kEach; ++i) {
                const std::string name = std::string(who) + "-" + std::to_string(i);
                if (addUser(name, "pä55", "pä55").ok) ++ok;
            }
            _exit(ok == kEach ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> names = userNames();
    int charu = 0, mehta = 0;
    for (const std::string& n : names) {
        if (n.rfind("ÇHARU-", 0) == 0) ++charu;
        if (n.rfind("MEHTÅ-", 0) == 0) ++mehta;
    }
    EXPECT_EQ(charu, 12);
    EXPECT_EQ(mehta, 12);
    EXPECT_FALSE(fs::exists(appLockPath()));
    secrets::setKeyDirForTests({});
    secrets::setFastHashForTests(false);
}

}  // namespace
