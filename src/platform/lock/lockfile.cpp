#include "platform/lock/lockfile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::lock {

namespace {

std::string hostName() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "unknown";
    return buf;
}

std::string userName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* u = std::getenv("USER")) return u;
    return "unknown";
}

std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
    return buf;
}

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The computer's boot: changes with every start of the system.
std::string bootId() {
    static const std::string id = firstLine("/proc/sys/kernel/random/boot_id");
    return id;
}

// When process `pid` started, in clock ticks since boot; 0 when it cannot be told
// (no such process, or no /proc).
unsigned long long startOf(long pid) {
    const std::string stat = firstLine(("/proc/" + std::to_string(pid) + "/stat").c_str());
    // the name in brackets may hold blanks and brackets: the fields follow its last ')'
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(stat.substr(close + 1));
    std::string field;
    // after the name: state (3rd field) ... starttime is the 22nd
    for (int i = 3; i < 22; ++i)
        if (!(in >> field)) return 0;
    unsigned long long t = 0;
    return (in >> t) ? t : 0;
}

std::string text(const Holder& h) {
    return "host=" + h.host + "\nuser=" + h.user + "\npid=" + std::to_string(h.pid) + "\nsince=" + h.since +
           "\nboot=" + h.boot + "\nstarted=" + std::to_string(h.started) + "\n";
}

bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// Makes `path` holding `body` only when no file is there. The text is written to a
// file of its own first and linked into place, so a reader never sees it half
// written; where the drive has no links, an exclusive create.
// Returns 0, EEXIST or another errno.
int makeExclusive(const std::string& path, const std::string& body) {
    const std::string tmp = path + "." + hostName() + "." + std::to_string(getpid()) + ".new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const bool ok = writeAll(fd, body);
        ::close(fd);
        if (ok) {
            const int rc = ::link(tmp.c_str(), path.c_str());
            const int err = rc == 0 ? 0 : errno;
            ::unlink(tmp.c_str());
            if (rc == 0) return 0;
            if (err == EEXIST) return EEXIST;
            if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return err;
        } else {
            ::unlink(tmp.c_str());
        }
    }
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    const bool ok = writeAll(fd, body);
    ::close(fd);
    if (!ok) {
        const int err = errno ? errno : EIO;
        ::unlink(path.c_str());
        return err;
    }
    return 0;
}

bool sameHolder(const Holder& a, const Holder& b) {
    return a.host == b.host && a.pid == b.pid && a.since == b.since && a.user == b.user && a.started == b.started;
}

// Removes the lock at `path` only while it is still the one `seen` names: it is moved
// aside first and put back when another copy replaced it in between.
void removeIfStill(const std::string& path, const Holder& seen) {
    const std::string aside = path + "." + hostName() + "." + std::to_string(getpid()) + ".old";
    if (::rename(path.c_str(), aside.c_str()) != 0) return;
    const std::optional<Holder> moved = readHolder(aside);
    if (moved && !sameHolder(*moved, seen)) {
        if (::link(aside.c_str(), path.c_str()) != 0) { /* a newer lock is in place: that one holds */ }
    }
    ::unlink(aside.c_str());
}

}  // namespace

Holder self() {
    // read once per process: a child made by fork() has a start of its own
    static long of = 0;
    static unsigned long long started = 0;
    if (of != long(getpid())) {
        of = long(getpid());
        started = startOf(of);
    }
    return Holder{hostName(), userName(), of, now(), bootId(), started};
}

std::optional<Holder> readHolder(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    Holder h;
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        any = true;
        if (key == "host") h.host = value;
        else if (key == "user") h.user = value;
        else if (key == "pid") h.pid = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "since") h.since = value;
        else if (key == "boot") h.boot = value;
        else if (key == "started") h.started = std::strtoull(value.c_str(), nullptr, 10);
    }
    if (!any) return Holder{};   // a lock file cut short names nobody, yet is there
    return h;
}

bool isSelf(const Holder& h) {
    if (h.host != hostName() || h.pid != long(getpid())) return false;
    // the same number in an earlier boot, or of an earlier process, is not this one
    const Holder me = self();
    if (!h.boot.empty() && !me.boot.empty() && h.boot != me.boot) return false;
    return h.started == 0 || me.started == 0 || h.started == me.started;
}

bool isDeadHere(const Holder& h) {
    if (h.host != hostName() || h.pid <= 0) return false;
    if (isSelf(h)) return false;
    // taken before the computer last started: no process of that boot runs now
    if (!h.boot.empty() && !bootId().empty() && h.boot != bootId()) return true;
    // our own number, but not us: an earlier process that had it
    if (h.pid == long(getpid())) return true;
    if (::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH) return true;
    // the number is in use: by the taker only when that process started when the taker did
    if (h.started != 0) {
        const unsigned long long now = startOf(h.pid);
        if (now != 0 && now != h.started) return true;
    }
    return false;
}

Result take(const std::string& path, bool forceElsewhere) {
    Result r;
    const Holder me = self();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int err = makeExclusive(path, text(me));
        if (err == 0) {
            r.state = State::Taken;
            return r;
        }
        if (err != EEXIST) {
            r.state = State::Failed;
            r.fault = std::strerror(err);
            return r;
        }
        const std::optional<Holder> h = readHolder(path);
        if (!h) continue;   // released in between: try again
        if (isSelf(*h)) {
            r.state = State::Taken;
            r.already = true;
            return r;
        }
        const bool nobody = h->host.empty() && h->pid == 0;
        if (isDeadHere(*h) || (forceElsewhere && h->host != me.host) || nobody) {
            removeIfStill(path, *h);
            continue;
        }
        r.holder = *h;
        r.state = h->host == me.host ? State::HeldHere : State::HeldElsewhere;
        return r;
    }
    const std::optional<Holder> h = readHolder(path);
    r.state = State::HeldHere;
    if (h) r.holder = *h;
    return r;
}

void release(const std::string& path) {
    const std::optional<Holder> h = readHolder(path);
    if (h && isSelf(*h)) ::unlink(path.c_str());
}

bool holds(const std::string& path) {
    const std::optional<Holder> h = readHolder(path);
    return h && isSelf(*h);
}

std::string heldMessage(const std::string& what, const Holder& h) {
    return what + " is open in another copy of the program:\nuser " + (h.user.empty() ? "unknown" : h.user) +
           " on computer " + (h.host.empty() ? "unknown" : h.host) + " (process " + std::to_string(h.pid) +
           "), since " + (h.since.empty() ? "an unknown time" : h.since) + ".";
}

std::string heldHereWayOut(const Holder& h) {
    return "That copy runs on this computer as process " + std::to_string(h.pid) +
           ": close it (Company > Exit) and try again. If its window cannot be found, end process " +
           std::to_string(h.pid) + " in the system's task list.";
}

ShortLock::ShortLock(std::string path, int waitMs) : path_(std::move(path)) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const Result r = take(path_);
        if (r.state == State::Taken) {
            held_ = true;
            mine_ = !r.already;
            return;
        }
        other_ = r.holder;
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0 && std::time(nullptr) - st.st_mtime > 120) {
            removeIfStill(path_, r.holder);
            continue;
        }
        if (r.state == State::Failed || std::chrono::steady_clock::now() >= until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ShortLock::~ShortLock() {
    if (held_ && mine_) release(path_);
}

}  // namespace tav::lock
