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

std::string text(const Holder& h) {
    return "host=" + h.host + "\nuser=" + h.user + "\npid=" + std::to_string(h.pid) + "\nsince=" + h.since + "\n";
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
    return a.host == b.host && a.pid == b.pid && a.since == b.since && a.user == b.user;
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

Holder self() { return Holder{hostName(), userName(), long(getpid()), now()}; }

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
    }
    if (!any) return Holder{};   // a lock file cut short names nobody, yet is there
    return h;
}

bool isSelf(const Holder& h) { return h.host == hostName() && h.pid == long(getpid()); }

bool isDeadHere(const Holder& h) {
    if (h.host != hostName() || h.pid <= 0) return false;
    if (h.pid == long(getpid())) return false;
    return ::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH;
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
