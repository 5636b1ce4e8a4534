// A lock left by a copy that crashed, or by a computer that was restarted, names a
// process number that may by now belong to an unrelated running program: such a lock
// is stale and is cleared, while a lock of the running copy itself holds.
#include "platform/lock/lockfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/fixtures.h"

using namespace tav;

namespace {

// An unrelated program: a child that only waits to be ended.
class Bystander {
public:
    Bystander() {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (;;) ::pause();
        }
    }
    ~Bystander() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    long pid() const { return long(pid_); }

private:
    pid_t pid_ = -1;
};

void writeLock(const std::string& path, const std::string& body) { std::ofstream(path, std::ios::trunc) << body; }

std::string lockText(long pid, const std::string& boot, const std::string& started) {
    std::string s = "host=" + lock::self().host + "\nuser=someone\npid=" + std::to_string(pid) +
                    "\nsince=01/04/2026 09:00:00\n";
    if (!boot.empty()) s += "boot=" + boot + "\n";
    if (!started.empty()) s += "started=" + started + "\n";
    return s;
}

}  // namespace

TEST(StaleLock, ALockIsStaleUnlessItsNumberStillBelongsToTheProcessThatTookIt) {
    test::TempDir dir;
    const std::string path = dir.path() + "/tavopen.lck";
    Bystander other;
    // what the running bystander records as itself when it takes a lock
    const lock::Holder here = lock::self();
    ASSERT_FALSE(here.boot.empty());
    ASSERT_NE(here.started, 0u);

    // the bystander's true start, read the way a taker records it
    std::string started;
    {
        std::ifstream in("/proc/" + std::to_string(other.pid()) + "/stat");
        std::string stat;
        std::getline(in, stat);
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string f;
        for (int i = 3; i <= 22; ++i) fields >> f;
        started = f;
    }
    ASSERT_FALSE(started.empty());
    const std::string earlier = std::to_string(std::stoull(started) - 1);

    struct Case {
        const char* what;
        std::string body;
        lock::State expected;
    } cases[] = {
        {"the number now belongs to a process started later", lockText(other.pid(), here.boot, earlier),
         lock::State::Taken},
        {"taken in an earlier boot of the computer", lockText(other.pid(), "5b1f-earlier-boot", started),
         lock::State::Taken},
        {"the very process that took it still runs", lockText(other.pid(), here.boot, started), lock::State::HeldHere},
        {"an older lock that names only the number of a running process", lockText(other.pid(), "", ""),
         lock::State::HeldHere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path.c_str());
        writeLock(path, c.body);
        const lock::Result r = lock::take(path);
        EXPECT_EQ(r.state, c.expected);
        if (c.expected == lock::State::Taken) {
            EXPECT_TRUE(lock::holds(path));
            lock::release(path);
        } else {
            EXPECT_EQ(r.holder.pid, other.pid());
            EXPECT_FALSE(lock::holds(path));
        }
    }
}

TEST(StaleLock, ALockOfAnEarlierProcessWithThisProcesssNumberIsNotThisProcesss) {
    test::TempDir dir;
    const std::string path = dir.path() + "/tavopen.lck";
    const lock::Holder me = lock::self();
    // left before a restart by a copy that had the number this process has now
    writeLock(path, lockText(long(::getpid()), "5b1f-earlier-boot", std::to_string(me.started)));
    EXPECT_FALSE(lock::holds(path));
    const lock::Result r = lock::take(path);
    EXPECT_EQ(r.state, lock::State::Taken);
    EXPECT_FALSE(r.already);
    EXPECT_TRUE(lock::holds(path));
}

TEST(StaleLock, TheMessageForACopyRunningHereNamesTheWayOut) {
    lock::Holder h = lock::self();
    h.pid = 4242;
    const std::string text = lock::heldMessage("The company C1", h) + "\n" + lock::heldHereWayOut(h);
    EXPECT_NE(text.find("process 4242"), std::string::npos) << text;
    EXPECT_NE(text.find("close it (Company > Exit)"), std::string::npos) << text;
    EXPECT_NE(text.find("end process 4242"), std::string::npos) << text;
}
