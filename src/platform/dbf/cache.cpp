// The process-wide cache of parsed tables: finding a table by any of its names,
// keeping it while it is unchanged on disk, letting idle tables go.
#include "platform/dbf/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "platform/dbf/tabledata.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"

namespace tav::dbf {

Cache& cache() {
    static Cache c;
    return c;
}

namespace {
// What the cache may hold: bytes of tables (counted as they really take memory) and
// tables. Past either, the least recently used idle tables go.
size_t cacheBudget = size_t(192) << 20;
size_t cacheTables = 100000;
// A compiled key or filter expression: its nodes, by a generous estimate.
constexpr size_t kExprBytes = 512;
// The cache's entries for one name: the node of each of its maps and the name.
constexpr size_t kEntryBytes = 96;
}  // namespace

void testing::setCacheLimits(size_t bytes, size_t tables) {
    cacheBudget = bytes;
    cacheTables = tables;
}

size_t footprint(const TableData& d) {
    size_t n = sizeof(TableData) + 64;   // and its shared ownership
    n += d.recs.held() + d.memo.capacity() + d.header.capacity();
    n += d.fields.capacity() * sizeof(FieldInfo) + d.defs.capacity() * sizeof(FieldDef) +
         d.fieldReads.capacity() * sizeof(detail::FieldSlot) + d.nameIndex.held();
    n += d.dirtyMark.capacity() + d.dirtyRecs.capacity() * sizeof(uint32_t);
    n += d.hashes.of.capacity() * sizeof(uint64_t) + d.hashes.stale.capacity() * sizeof(uint32_t);
    n += d.tagFile.text.capacity() + d.tagFile.stamp.capacity();
    n += d.path.capacity() + d.memoPath.capacity() + d.tagPath.capacity() + d.memoFault.capacity();
    for (const std::string& k : d.cacheKeys) n += k.capacity() + kEntryBytes;
    n += d.tags.capacity() * sizeof(TagState);
    for (const TagState& t : d.tags) {
        n += (t.main.capacity() + t.delta.capacity()) * sizeof(TagEntry) + t.dead.capacity() + t.keyHeap;
        n += kExprBytes * (t.filter ? 2 : 1);
        if (t.storedMembers) n += t.storedMembers->capacity() * sizeof(uint32_t);
        if (t.members) n += t.members->runs.size() * 48 + (t.members->text ? t.members->text->capacity() : 0);
    }
    return n;
}

void recount(TableData& d) {
    if (d.cacheKeys.empty()) return;   // not the cache's
    Cache& c = cache();
    c.bytes -= std::min(c.bytes, d.counted);
    d.counted = footprint(d);
    c.bytes += d.counted;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return path;
    std::string out(buf);
    std::string_view rest(path);
    while (rest.substr(0, 2) == "./") rest.remove_prefix(2);
    out += '/';
    out += rest;
    return out;
}

namespace {

bool hasExtension(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < path.size();
}

std::string withExtension(const std::string& path) {
    return hasExtension(path) ? path : path + ".dbf";
}

}  // namespace

namespace {

std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string resolveName(const std::string& path, std::optional<FileStamp>* stampOut) {
    std::string p = absolute(withExtension(path));
    auto st = statFile(p);
    if (!st) {
        // another spelling of the name: from the folder's kept listing when it has one
        // (the first by name, as the paths layer takes it), without a look for each part
        const std::string dir = dirOf(p);
        if (const std::vector<std::string>* names = namesIn(dir)) {
            const std::string want = upperName(leafOf(p));
            const std::string* found = nullptr;
            for (const std::string& n : *names)
                if (equalsUpper(n, want) && (!found || n < *found)) found = &n;
            if (found) {
                p = dir + "/" + *found;
                st = statFile(p);
            }
        } else if (auto found = paths::findExisting(p)) {
            p = *found;
            st = statFile(p);
        }
    }
    if (stampOut) *stampOut = st;
    return p;
}

namespace {

// Removes a table from the cache under every name it is known by.
void drop(std::shared_ptr<TableData> d) {   // by value: erasing its keys may free the caller's copy
    Cache& c = cache();
    if (!d || d->cacheKeys.empty()) return;
    c.bytes -= std::min(c.bytes, d->counted);
    d->counted = 0;
    c.lru.erase(d->lruAt);
    for (const std::string& key : d->cacheKeys) {
        auto it = c.byPath.find(key);
        if (it != c.byPath.end() && it->second == d) c.byPath.erase(it);
    }
    d->cacheKeys.clear();
    if (auto dir = c.byDir.find(dirOf(d->path)); dir != c.byDir.end()) {
        auto& list = dir->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::weak_ptr<TableData>& w) {
                                      const auto x = w.lock();
                                      return !x || x == d;
                                  }),
                   list.end());
        if (list.empty()) c.byDir.erase(dir);
    }
}

void remember(const std::string& key, const std::shared_ptr<TableData>& d) {
    Cache& c = cache();
    auto [it, fresh] = c.byPath.try_emplace(key, d);
    if (!fresh) {
        if (it->second == d) return;
        it->second = d;
    }
    d->cacheKeys.push_back(key);
    if (d->cacheKeys.size() == 1) {
        d->lruAt = c.lru.insert(c.lru.end(), d.get());
        d->counted = 0;
        recount(*d);
        c.byDir[dirOf(d->path)].push_back(d);
    }
}

// Whether the cache may let the table go: no handle, no write group and nothing
// waiting to be written holds it, and it is not a work table (whose rows live here only).
bool idle(const TableData& d) {
    return d.shared == 0 && d.exclusive == 0 && !d.group && !d.scratch && !pendingWrites(d);
}

std::shared_ptr<TableData> owned(const TableData* d) {
    auto it = cache().byPath.find(d->cacheKeys.front());
    return it == cache().byPath.end() ? nullptr : it->second;
}

}  // namespace

void trimCache(const TableData* keep) {
    Cache& c = cache();
    if (c.bytes <= cacheBudget && c.lru.size() <= cacheTables) return;
    // trimmed below the limits, so that the next trim is some way off
    const size_t bytes = cacheBudget / 8 * 7, tables = cacheTables / 2;
    for (auto it = c.lru.begin(); it != c.lru.end() && (c.bytes > bytes || c.lru.size() > tables);) {
        const TableData* d = *it++;   // before the table's place goes with it
        if (d == keep || !idle(*d)) continue;
        drop(owned(d));
    }
}

// ---- tables read once ----

struct ReadOnce::State {
    std::string below;   // the folder, ending in a separator
    std::deque<std::weak_ptr<TableData>> read;   // in the order read
};

namespace {

// Tables read in a ReadOnce scope are kept among this many read last: enough for the
// steps of one employee to find again what an earlier step read.
constexpr size_t kReadOnceKept = 64;

std::vector<ReadOnce::State*>& readOnceScopes() {
    static std::vector<ReadOnce::State*> v;
    return v;
}

void letGo(const std::weak_ptr<TableData>& w) {
    const std::shared_ptr<TableData> d = w.lock();
    if (!d || d->cacheKeys.empty()) return;
    if (idle(*d)) drop(d);
    else d->passing = true;   // when its last handle closes
}

// A table just read from its file, in the scopes that cover it.
void noteRead(const std::shared_ptr<TableData>& d) {
    for (ReadOnce::State* s : readOnceScopes()) {
        if (d->path.compare(0, s->below.size(), s->below) != 0) continue;
        s->read.push_back(d);
        if (s->read.size() > kReadOnceKept) {
            const std::weak_ptr<TableData> oldest = std::move(s->read.front());
            s->read.pop_front();
            letGo(oldest);
        }
    }
}

}  // namespace

ReadOnce::ReadOnce(const std::string& folder) : s_(std::make_unique<State>()) {
    std::string f = absolute(paths::resolve(folder));
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    s_->below = f + "/";
    readOnceScopes().push_back(s_.get());
}

ReadOnce::~ReadOnce() {
    auto& all = readOnceScopes();
    all.erase(std::remove(all.begin(), all.end(), s_.get()), all.end());
    for (const auto& w : s_->read) letGo(w);
}

namespace {

// The cached tables of a folder.
template <class Fn>
void eachInDir(const std::string& dir, Fn&& fn) {
    Cache& c = cache();
    auto it = c.byDir.find(dir);
    if (it == c.byDir.end()) return;
    std::vector<std::shared_ptr<TableData>> live;
    auto& list = it->second;
    for (auto w = list.begin(); w != list.end();) {
        if (auto d = w->lock()) {
            if (!d->cacheKeys.empty()) live.push_back(std::move(d));
            ++w;
        } else {
            w = list.erase(w);
        }
    }
    for (auto& d : live) fn(d);
}

}  // namespace

void lastHandleClosed(TableData& d) {
    if (d.passing && !d.cacheKeys.empty() && idle(d)) {
        drop(owned(&d));
        return;
    }
    recount(d);
    trimCache(nullptr);
}

void forget(const std::string& absPath) {
    Cache& c = cache();
    auto it = c.byPath.find(absPath);
    if (it == c.byPath.end()) return;
    if (it->second->shared || it->second->exclusive)
        throw DbfError("Table " + absPath + " is open elsewhere in the program");
    // a table made anew (a scratch table) leaves its group: what it held is replaced
    if (it->second->group) leaveGroup(*it->second);
    drop(it->second);
}

namespace {

// A file of a table (its .dbf, .fpt or tag file) was written outside the engine
// by this program: what the cache holds of it is out of date.
void fileWritten(const std::string& path) {
    std::string full = absolute(path);
    std::string stem = upperName(stripExt(leafOf(full)));
    eachInDir(dirOf(full), [&](const std::shared_ptr<TableData>& d) {
        if (upperName(stripExt(leafOf(d->path))) != stem) return;
        if (d->shared || d->exclusive || d->group) d->suspect = true;
        else drop(d);
    });
}

const bool kListening = [] {
    paths::setWriteListener(fileWritten);
    return true;
}();

}  // namespace

// Marks the cached tables whose files the kernel reported as touched.
void pollChanges(bool now) {
    Cache& c = cache();
    watchPoll(
        [&](const std::string& dir, const std::string& name) {
            if (name == kJournalName) {
                // a journal came or went: the tables below are looked at again on open,
                // which finishes one another program left
                const std::string below = dir + "/";
                for (auto& [key, d] : c.byPath)
                    if (d->path.compare(0, below.size(), below) == 0) d->suspect = true;
                return;
            }
            // a re-index writes thousands of files: each event is matched to the
            // folder's tables by name without a copy of any
            auto stemOf = [](std::string_view leaf) {
                const size_t dot = leaf.find_last_of('.');
                return dot == std::string_view::npos ? leaf : leaf.substr(0, dot);
            };
            const std::string_view stem = stemOf(name);
            const auto it = c.byDir.find(dir);
            if (it == c.byDir.end()) return;
            for (const std::weak_ptr<TableData>& w : it->second) {
                const std::shared_ptr<TableData> d = w.lock();
                if (!d || d->cacheKeys.empty()) continue;
                const std::string_view path = d->path;
                if (name.empty() || stemOf(path.substr(path.find_last_of('/') + 1)) == stem) d->suspect = true;
            }
        },
        [&] {
            for (auto& [key, d] : c.byPath) d->suspect = true;
        },
        now);
}

const std::vector<std::string>* namesIn(const std::string& dir) {
    pollChanges(true);
    return watchedNames(dir);
}

namespace {

// The table of a name, found in the cache or read, ready for a handle of `mode`;
// nothing when there is no such table and `mustExist` is false.
std::shared_ptr<TableData> acquire(const std::string& path, OpenMode mode, bool mustExist) {
    Cache& c = cache();
    pollChanges();
    std::string key = absolute(withExtension(path));
    std::shared_ptr<TableData> d;
    if (auto it = c.byPath.find(key); it != c.byPath.end()) {
        TableData& e = *it->second;
        if ((e.watched && !e.suspect) || e.shared || e.exclusive || e.group) {
            d = it->second;
        } else if (recoverJournalsAbove(e.path), c.byPath.find(key) == c.byPath.end()) {
            // a journal left in the folder was finished: the table is read again below
        } else if (auto st = statFile(e.path); st && *st == e.stamp) {
            e.suspect = false;
            d = it->second;
        } else {
            drop(it->second);
        }
    }
    if (!d) {
        recoverJournalsAbove(key);
        std::optional<FileStamp> st;
        std::string p = resolveName(path, &st);
        if (!st) {
            if (!mustExist) return nullptr;
            throw DbfError("Table " + p + " does not exist");
        }
        if (auto it = c.byPath.find(p); it != c.byPath.end()) {
            if (it->second->stamp == *st || it->second->shared || it->second->exclusive || it->second->group) d = it->second;
            else drop(it->second);
        }
        if (!d) {
            d = loadTable(p, *st);
            watchTrack(*d);
            remember(p, d);
            noteRead(d);
            trimCache(d.get());
        }
        if (key != p) remember(key, d);
    }
    c.lru.splice(c.lru.end(), c.lru, d->lruAt);
    if (d->exclusive) throw DbfError("Table " + d->path + " is open exclusively elsewhere in the program");
    if (mode == OpenMode::Exclusive && d->shared)
        throw DbfError("Table " + d->path + " cannot be opened exclusively: it is open elsewhere in the program");
    return d;
}

}  // namespace

Table Table::open(const std::string& path, OpenMode mode) { return Table(acquire(path, mode, true), mode); }

std::optional<Table> Table::openIfExists(const std::string& path, OpenMode mode) {
    std::shared_ptr<TableData> d = acquire(path, mode, false);
    if (!d) return std::nullopt;
    return Table(std::move(d), mode);
}

bool Table::exists(const std::string& path) {
    std::optional<FileStamp> st;
    resolveName(path, &st);
    return st.has_value();
}

std::string Table::resolve(const std::string& path) { return resolveName(path, nullptr); }

void Table::invalidate(const std::string& path) {
    forget(resolveName(path, nullptr));
    // as after a start of the program: journals are looked for again
    watchForgetJournals();
}

}  // namespace tav::dbf
