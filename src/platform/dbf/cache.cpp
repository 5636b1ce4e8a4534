// The process-wide cache of parsed tables: finding a table by any of its names,
// keeping it while it is unchanged on disk, letting idle tables go.
#include "platform/dbf/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
size_t cacheBudget = size_t(1) << 30;   // bytes of idle tables kept
size_t cacheTables = 100000;            // idle tables kept: a large company has six or more per employee
}  // namespace

void testing::setCacheLimits(size_t bytes, size_t tables) {
    cacheBudget = bytes;
    cacheTables = tables;
}

size_t footprint(const TableData& d) { return d.recs.size() + d.memo.size() + d.header.size(); }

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

std::string resolveName(const std::string& path, std::optional<FileStamp>* stampOut) {
    std::string p = absolute(withExtension(path));
    auto st = statFile(p);
    if (!st) {
        if (auto found = paths::findExisting(p)) {
            p = *found;
            st = statFile(p);
        }
    }
    if (stampOut) *stampOut = st;
    return p;
}

namespace {

std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Removes a table from the cache under every name it is known by.
void drop(std::shared_ptr<TableData> d) {   // by value: erasing its keys may free the caller's copy
    Cache& c = cache();
    c.bytes -= std::min(c.bytes, footprint(*d));
    for (const std::string& key : d->cacheKeys) {
        auto it = c.byPath.find(key);
        if (it != c.byPath.end() && it->second == d) c.byPath.erase(it);
    }
    d->cacheKeys.clear();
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
        c.bytes += footprint(*d);
        c.byDir[dirOf(d->path)].push_back(d);
    }
}

}  // namespace

void trimCache(const TableData* keep) {
    Cache& c = cache();
    if (c.bytes <= cacheBudget && c.byPath.size() <= cacheTables) return;
    std::vector<std::shared_ptr<TableData>> idle;
    for (auto& [key, d] : c.byPath)
        if (d.get() != keep && d->shared == 0 && d->exclusive == 0 && !d->group && !d->scratch && key == d->path)
            idle.push_back(d);
    // the least recently used go first
    std::sort(idle.begin(), idle.end(), [](const auto& x, const auto& y) { return x->lastUse < y->lastUse; });
    size_t tables = c.byPath.size();
    for (auto& d : idle) {
        if (c.bytes <= cacheBudget && tables <= cacheTables / 2) break;
        tables -= d->cacheKeys.size();
        drop(d);
    }
    for (auto it = c.byDir.begin(); it != c.byDir.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
        it = list.empty() ? c.byDir.erase(it) : std::next(it);
    }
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

std::string leafOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// Marks the cached tables whose files the kernel reported as touched.
void pollChanges() {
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
            std::string stem = stripExt(name);
            eachInDir(dir, [&](const std::shared_ptr<TableData>& d) {
                if (name.empty() || stripExt(leafOf(d->path)) == stem) d->suspect = true;
            });
        },
        [&] {
            for (auto& [key, d] : c.byPath) d->suspect = true;
        });
}

}  // namespace

Table Table::open(const std::string& path, OpenMode mode) {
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
        if (!st) throw DbfError("Table " + p + " does not exist");
        if (auto it = c.byPath.find(p); it != c.byPath.end()) {
            if (it->second->stamp == *st || it->second->shared || it->second->exclusive || it->second->group) d = it->second;
            else drop(it->second);
        }
        if (!d) {
            d = loadTable(p, *st);
            watchTrack(*d);
            remember(p, d);
            trimCache(d.get());
        }
        if (key != p) remember(key, d);
    }
    d->lastUse = ++c.clock;
    if (d->exclusive) throw DbfError("Table " + d->path + " is open exclusively elsewhere in the program");
    if (mode == OpenMode::Exclusive && d->shared)
        throw DbfError("Table " + d->path + " cannot be opened exclusively: it is open elsewhere in the program");
    return Table(d, mode);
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
