// A roll-over that does not finish: a company open in another copy waits for a start
// at which it is free, and a roll-over killed anywhere is carried on by the next start
// until the data equal those of a roll-over that ran through.
//
// TAV_CRASH_KILLS sets the number of kills (a few dozen by default; scripts/crash.sh
// runs hundreds).
#include "company/rollover_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "fixtures/fixtures.h"
#include "platform/dbf/writegroup.h"
#include "platform/lock/lockfile.h"
#include "shell/companylock.h"

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

int kills(int fallback) {
    const char* e = std::getenv("TAV_CRASH_KILLS");
    return e ? std::max(1, std::atoi(e)) : fallback;
}

// Answers as a user who has no backup of his own (the roll-over writes one).
struct Answers {
    QStringList texts;
    int operator()(const std::string& text, int) {
        texts << QString::fromStdString(text);
        return text.rfind("Have you taken full", 0) == 0 ? answer::No : answer::Ok;
    }
};

// Every record of the tables the roll-over writes, by table, to compare two runs.
std::map<std::string, std::string> carriedData(const fs::path& app) {
    std::map<std::string, std::string> out;
    const std::vector<std::vector<const char*>> tables = {
        {"company"}, {"company2"}, {"AB123", "ot_mast"}, {"AB123", "192"}, {"CD456", "ot_mast"}, {"CD456", "192"},
        {"AB123", "zarel", "assessee"}, {"AB123", "zarel", "empmast"}, {"AB123", "zarel", "ass2"}};
    for (const auto& parts : tables) {
        fs::path p = app;
        for (const char* part : parts) p /= part;
        Table t = Table::open(p.string());
        std::string rows;
        for (uint32_t r : t.rows(true)) {
            rows += t.isDeleted(r) ? '*' : ' ';
            for (int f = 0; f < t.fieldCount(); ++f) rows.append(t.record(r).raw(f));
            rows += '\n';
        }
        out[p.string()] = rows;
    }
    return out;
}

// A copy of the program in another process that holds company `code` open.
class OtherCopy {
public:
    explicit OtherCopy(const std::string& code) {
        int up[2];
        if (::pipe(up) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const lock::Result r = lock::take(shell::companyLockPath(code));
            const char c = r.state == lock::State::Taken ? 'y' : 'n';
            (void)!::write(up[1], &c, 1);
            for (;;) ::pause();
        }
        char c = 0;
        (void)!::read(up[0], &c, 1);
        ::close(up[0]);
        ::close(up[1]);
        took_ = c == 'y';
    }
    ~OtherCopy() { end(); }
    bool took() const { return took_; }
    // the copy closes the company (a killed copy leaves a lock that is stale)
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool took_ = false;
};

}  // namespace

TEST_F(Rollover, ACompanyOpenInAnotherCopyIsCarriedAtTheFirstStartAtWhichItIsFree) {
    OtherCopy other("CD456");
    ASSERT_TRUE(other.took());
    ui::ScriptedMessageBoxes boxes;   // what the backup tells besides the roll-over's questions
    Answers first;
    const RolloverReport rep = runRollover(std::ref(first));
    EXPECT_EQ(rep.outcome, RolloverOutcome::Unfinished);
    EXPECT_FALSE(first.texts.contains("Software Upgraded")) << first.texts.join("|").toStdString();
    const std::string last = first.texts.last().toStdString();
    EXPECT_NE(last.find("The company CD456 is open in another copy"), std::string::npos) << last;
    EXPECT_NE(last.find("carried forward when the program next starts"), std::string::npos) << last;
    {
        Table c = Table::open(at({"company"}));
        const auto rows = rowsByKey(c, "ccode");
        EXPECT_TRUE(rows.count({"AB123", "2028-29"}));
        EXPECT_FALSE(rows.count({"CD456", "2026-27"}));
        Table s = Table::open(at({"CD456", "192"}));
        EXPECT_EQ(s.liveCount(), 1u);
    }
    EXPECT_TRUE(shell::packCompanyAndTestRollover(at({"company"})));

    // still held at the next start: asked nothing about backups, told again
    Answers second;
    EXPECT_EQ(runRollover(std::ref(second)).outcome, RolloverOutcome::Unfinished);
    ASSERT_FALSE(second.texts.isEmpty());
    EXPECT_EQ(second.texts.first().toStdString(),
              "The upgrade begun earlier goes on with the companies not yet carried forward: CD456.");
    EXPECT_FALSE(second.texts.join("|").contains("Have you taken full"));

    other.end();
    Answers third;
    const RolloverReport done = runRollover(std::ref(third));
    EXPECT_EQ(done.outcome, RolloverOutcome::Done);
    EXPECT_EQ(third.texts.last(), "Software Upgraded");
    EXPECT_EQ(done.companyRowsAdded, 3);
    EXPECT_FALSE(shell::packCompanyAndTestRollover(at({"company"})));
    Table c = Table::open(at({"company"}));
    EXPECT_EQ(rowsByKey(c, "ccode").size(), 8u);   // no company twice
}

TEST_F(Rollover, ARolloverKilledAnywhereIsCarriedOnByTheNextStart) {
    // the data of a roll-over that runs through
    const fs::path pristine = fs::path(tmp.path()) / "pristine";
    fs::copy(app, pristine, fs::copy_options::recursive);
    ui::ScriptedMessageBoxes boxes;   // what the backup tells besides the roll-over's questions
    Answers through;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(runRollover(std::ref(through)).outcome, RolloverOutcome::Done);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    const std::map<std::string, std::string> expected = carriedData(app);

    auto restore = [&] {
        dbf::testing::forgetIdleTables();
        fs::remove_all(app);
        fs::copy(pristine, app, fs::copy_options::recursive);
        dbf::testing::forgetIdleTables();
        shell::clearQuitRequest();
    };
    const int n = kills(16);
    std::mt19937 rng(7);
    int killed = 0, finished = 0, resumed = 0, bad = 0;
    std::string firstFault;
    for (int k = 0; k < n; ++k) {
        restore();
        const bool atStep = k % 2 == 0;
        const int stopAt = 1 + (k / 2) % 12;   // the k-th commit step of the whole run
        const long delay = long(rng() % uint32_t(std::max<int64_t>(1, span.count() * 3 / 2)));
        const pid_t pid = ::fork();
        if (pid == 0) {
            int steps = 0;
            if (atStep)
                dbf::testing::setCommitHook([&](int) {
                    if (++steps == stopAt) ::raise(SIGKILL);
                });
            Answers a;
            runRollover(std::ref(a));
            ::_exit(0);
        }
        (test::endChild(pid, atStep, delay) ? killed : finished)++;
        dbf::testing::forgetIdleTables();
        // the next start: the roll-over runs while it is due
        for (int start = 0; start < 3 && shell::packCompanyAndTestRollover(at({"company"})); ++start) {
            Answers next;
            runRollover(std::ref(next));
            ++resumed;
        }
        std::string why;
        if (shell::packCompanyAndTestRollover(at({"company"}))) why = "still due after three starts";
        else if (carriedData(app) != expected) why = "the data differ from a roll-over that ran through";
        if (!why.empty() && bad++ == 0)
            firstFault = "kill " + std::to_string(k) + (atStep ? " at step " + std::to_string(stopAt) : " at random") +
                         ": " + why;
    }
    std::printf("roll-overs: %d runs, %d killed, %d finished, %d carried on, %d inconsistent\n", n, killed, finished,
                resumed, bad);
    EXPECT_EQ(bad, 0) << firstFault;
    EXPECT_GT(killed, n / 3);
}
