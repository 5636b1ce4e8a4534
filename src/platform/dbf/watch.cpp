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

void watchJournalMade(const std::string& dir) { watcher().noJournal.erase(dir); }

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
    alignas(inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = ::read(w.fd, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                w.noJournal.clear();
                w.names.clear();   // events were lost: folders are listed again
                w.listedOrder.clear();
                overflow();
                continue;
            }
            auto dirIt = w.dirOfWd.find(ev->wd);
            if (dirIt == w.dirOfWd.end()) continue;
            std::string dir = dirIt->second;
            if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // the folder itself went: everything in it must be looked at again
                touched(dir, {});
                w.noJournal.erase(dir);
                w.names.erase(dir);
                w.wdOfDir.erase(dir);
                w.dirOfWd.erase(ev->wd);
                if (!(ev->mask & IN_IGNORED)) ::inotify_rm_watch(w.fd, ev->wd);
                continue;
            }
            const std::string name = ev->len ? std::string(ev->name) : std::string();
            if (!name.empty()) {
                if (ev->mask & (IN_CREATE | IN_MOVED_TO)) nameCame(w, dir, name);
                else if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) nameWent(w, dir, name);
            }
            if (name == kJournalName && (ev->mask & (IN_CREATE | IN_MOVED_TO))) w.noJournal.erase(dir);
            // of a journal only its coming matters, and not when this process made it
            if (name == kJournalName && (!(ev->mask & (IN_CREATE | IN_MOVED_TO)) || ownJournalMade(dir))) continue;
            touched(dir, name);
        }
        if (n < ssize_t(sizeof buf) / 2) break;
    }
}

}  // namespace tav::dbf
