// Notices tables changed behind the cache's back (another program, a copied file)
// through the kernel's file events, so that opening a cached table needs no stat()
// call: on this kind of machine a system call costs more than ten index seeks.
#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dbf/tabledata.h"
#include "platform/dbf/writegroup.h"

namespace tav::dbf {

namespace {

struct Watcher {
    int fd = -1;
    bool broken = false;
    std::unordered_map<int, std::string> dirOfWd;
    std::unordered_map<std::string, int> wdOfDir;
    // folders looked into for a journal and found without one since their watch began
    std::unordered_set<std::string> noJournal;
    // the names of watched folders, listed after their watch began and kept in step
    // with its events; the folders listed last, at most kListings of them
    std::unordered_map<std::string, std::vector<std::string>> names;
    std::deque<std::string> listedOrder;
    int64_t lastPollNs = 0;
    // events read early, when this process's own journal work was taken from the
    // queue, for the next poll
    struct Event {
        int wd;
        uint32_t mask;
        std::string name;
    };
    std::vector<Event> held;
    bool forked = false;   // a child of the process that began watching: to be told at the next poll

    bool ready() {
        if (fd >= 0) return true;
        if (broken) return false;
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) broken = true;
        return fd >= 0;
    }
};

// Set in a child made by fork().
bool inChild = false;

Watcher& watcher() {
    static Watcher w;
    static const bool told = [] { return ::pthread_atfork(nullptr, nullptr, [] { inChild = true; }) == 0; }();
    (void)told;
    if (inChild) {
        inChild = false;
        // a forked child shares the parent's queue of events: reading it would take
        // them from the parent, so the child watches on its own, from nothing
        if (w.fd >= 0) ::close(w.fd);
        w = Watcher{};
        w.forked = true;
    }
    return w;
}

int64_t nowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                             IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr int64_t kPollIntervalNs = 1000000;   // 1 ms: finer than file times on disk
// Folder listings kept: a batch visits each employee's folder once, and reads every
// table of it while there.
constexpr size_t kListings = 2048;

// A name came into a listed folder or left it (of a listing, adding and removing are
// idempotent, so events from before the listing was made do no harm).
void nameCame(Watcher& w, const std::string& dir, const std::string& name) {
    auto it = w.names.find(dir);
    if (it == w.names.end()) return;
    if (std::find(it->second.begin(), it->second.end(), name) == it->second.end()) it->second.push_back(name);
}

void nameWent(Watcher& w, const std::string& dir, const std::string& name) {
    auto it = w.names.find(dir);
    if (it == w.names.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), name), v.end());
}

}  // namespace

bool watchFolder(const std::string& dir) {
    Watcher& w = watcher();
    if (!w.ready()) return false;
    if (w.wdOfDir.count(dir)) return true;
    int wd = ::inotify_add_watch(w.fd, dir.c_str(), kEvents);
    if (wd < 0) return false;   // out of watches
    w.wdOfDir[dir] = wd;
    w.dirOfWd[wd] = dir;
    return true;
}

void watchTrack(TableData& d) {
    auto slash = d.path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : d.path.substr(0, slash);
    // events from before this point are already reflected in what was just read;
    // out of watches, this table is checked on every open
    d.watched = watchFolder(dir);
}

bool watchKnowsNoJournal(const std::string& dir) { return watcher().noJournal.count(dir) != 0; }

void watchNoJournalFound(const std::string& dir) {
    Watcher& w = watcher();
    if (w.wdOfDir.count(dir)) w.noJournal.insert(dir);
}

void watchForgetJournals() {
    Watcher& w = watcher();
    w.noJournal.clear();
    w.names.clear();
    w.listedOrder.clear();
}

const std::vector<std::string>* watchedNames(const std::string& dir) {
    Watcher& w = watcher();
    if (auto it = w.names.find(dir); it != w.names.end()) return &it->second;
    if (!watchFolder(dir)) return nullptr;
    // the watch began before the listing: what changes from here on reaches it
    DIR* dh = ::opendir(dir.c_str());
    if (!dh) return nullptr;
    std::vector<std::string> names;
    names.reserve(32);
    while (dirent* e = ::readdir(dh)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        names.emplace_back(n);
    }
    ::closedir(dh);
    if (w.listedOrder.size() >= kListings) {
        w.names.erase(w.listedOrder.front());
        w.listedOrder.pop_front();
    }
    w.listedOrder.push_back(dir);
    return &(w.names[dir] = std::move(names));
}

namespace {

// Hands each event the kernel has queued to `take`.
template <class Take>
void readEvents(Watcher& w, Take&& take) {
    alignas(inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = ::read(w.fd, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + ev->len;
            take(ev->wd, ev->mask, ev->len ? std::string(ev->name) : std::string());
        }
        if (n < ssize_t(sizeof buf) / 2) break;
    }
}

// Of a journal, what another program wrote into it: its coming or its bytes. Its going,
// and the closing of one that was written, add nothing to that.
constexpr uint32_t kJournalWritten = IN_CREATE | IN_MOVED_TO | IN_MODIFY;

void keepListing(Watcher& w, const std::string& dir, const std::string& name, uint32_t mask) {
    if (name.empty()) return;
    if (mask & (IN_CREATE | IN_MOVED_TO)) nameCame(w, dir, name);
    else if (mask & (IN_DELETE | IN_MOVED_FROM)) nameWent(w, dir, name);
}

}  // namespace

void watchOwnJournalDone(const std::string& dir, bool changeLeft) {
    Watcher& w = watcher();
    if (w.fd < 0) return;
    // the journal's lock is still held: every event of it queued so far is this process's
    auto it = w.wdOfDir.find(dir);
    const int own = it == w.wdOfDir.end() ? -1 : it->second;
    readEvents(w, [&](int wd, uint32_t mask, std::string name) {
        if (wd == own && name == kJournalName && !(mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))) {
            keepListing(w, dir, name, mask);
            return;
        }
        w.held.push_back({wd, mask, std::move(name)});
    });
    if (changeLeft) w.noJournal.erase(dir);
    else if (own >= 0) w.noJournal.insert(dir);
}

void watchPoll(const std::function<void(const std::string& dir, const std::string& name)>& touched,
               const std::function<void()>& overflow, bool now) {
    Watcher& w = watcher();
    if (w.forked) {
        w.forked = false;
        overflow();   // nothing the parent watched is watched here
    }
    if (w.fd < 0) return;
    const int64_t at = nowNs();
    if (!now && at - w.lastPollNs < kPollIntervalNs) return;
    w.lastPollNs = at;
    auto take = [&](int wd, uint32_t mask, const std::string& name) {
        if (mask & IN_Q_OVERFLOW) {
            w.noJournal.clear();
            w.names.clear();   // events were lost: folders are listed again
            w.listedOrder.clear();
            overflow();
            return;
        }
        auto dirIt = w.dirOfWd.find(wd);
        if (dirIt == w.dirOfWd.end()) return;
        std::string dir = dirIt->second;
        if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            // the folder itself went: everything in it must be looked at again
            touched(dir, {});
            w.noJournal.erase(dir);
            w.names.erase(dir);
            w.wdOfDir.erase(dir);
            w.dirOfWd.erase(wd);
            if (!(mask & IN_IGNORED)) ::inotify_rm_watch(w.fd, wd);
            return;
        }
        keepListing(w, dir, name, mask);
        if (name == kJournalName) {
            // this process's own journal work was taken from the queue before its lock
            // was let go: what is left was another program's
            if (!(mask & kJournalWritten)) return;
            w.noJournal.erase(dir);
        }
        touched(dir, name);
    };
    std::vector<Watcher::Event> held = std::move(w.held);
    w.held.clear();
    for (const auto& e : held) take(e.wd, e.mask, e.name);
    readEvents(w, take);
}

}  // namespace tav::dbf
