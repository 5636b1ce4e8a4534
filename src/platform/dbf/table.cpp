// Table handles, the process-wide cache, writes, tags and whole-table operations.
#include "platform/dbf/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <unordered_map>

#include "platform/dbf/tabledata.h"
#include "platform/paths/paths.h"

namespace tav::dbf {

// ---------------------------------------------------------------- the cache
namespace {

struct Cache {
    std::unordered_map<std::string, std::shared_ptr<TableData>> byPath;   // every name a table is opened by
    std::unordered_map<std::string, std::vector<std::weak_ptr<TableData>>> byDir;   // tables of a folder
    size_t bytes = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

constexpr size_t kCacheBudget = size_t(1) << 30;   // bytes of idle tables kept
constexpr size_t kCacheTables = 20000;             // idle tables kept (employee folders are many)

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

bool hasExtension(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < path.size();
}

std::string withExtension(const std::string& path) {
    return hasExtension(path) ? path : path + ".dbf";
}

// The file to open for a table name, and its stamp when it exists.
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

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string upperName(std::string_view s) {
    std::string out(s);
    for (char& c : out) if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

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

// Lets idle tables go when the cache holds too many bytes or too many tables.
void trimCache(const TableData* keep) {
    Cache& c = cache();
    if (c.bytes <= kCacheBudget && c.byPath.size() <= kCacheTables) return;
    std::vector<std::shared_ptr<TableData>> idle;
    for (auto& [key, d] : c.byPath)
        if (d.get() != keep && d->shared == 0 && d->exclusive == 0 && key == d->path) idle.push_back(d);
    size_t tables = c.byPath.size();
    for (auto& d : idle) {
        if (c.bytes <= kCacheBudget && tables <= kCacheTables / 2) break;
        tables -= d->cacheKeys.size();
        drop(d);
    }
    for (auto it = c.byDir.begin(); it != c.byDir.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
        it = list.empty() ? c.byDir.erase(it) : std::next(it);
    }
}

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

void forget(const std::string& absPath) {
    Cache& c = cache();
    auto it = c.byPath.find(absPath);
    if (it == c.byPath.end()) return;
    if (it->second->shared || it->second->exclusive)
        throw DbfError("Table " + absPath + " is open elsewhere in the program");
    drop(it->second);
}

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
        if (d->shared || d->exclusive) d->suspect = true;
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
            std::string stem = stripExt(name);
            eachInDir(dir, [&](const std::shared_ptr<TableData>& d) {
                if (name.empty() || stripExt(leafOf(d->path)) == stem) d->suspect = true;
            });
        },
        [&] {
            for (auto& [key, d] : c.byPath) d->suspect = true;
        });
}

bool sameName(std::string_view a, std::string_view b) { return upperName(a) == upperName(b); }

// ------------------------------------------------------------ file writes
void pwriteAll(int fd, const uint8_t* p, size_t n, off_t off, const std::string& path) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, off);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw DbfError("Cannot write " + path + ": " + std::strerror(errno));
        }
        p += w;
        n -= size_t(w);
        off += w;
    }
}

void refreshStamp(TableData& d) {
    struct stat st;
    if (d.fd >= 0 && ::fstat(d.fd, &st) == 0) {
        d.stamp.dev = st.st_dev;
        d.stamp.ino = st.st_ino;
        d.stamp.size = st.st_size;
        d.stamp.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    } else if (auto s = statFile(d.path)) {
        d.stamp = *s;
    }
}

void writeTagFile(TableData& d) {
    if (d.tags.empty()) {
        ::unlink(d.tagPath.c_str());
    } else {
        std::string text = tagFileText(d);
        std::vector<uint8_t> bytes(text.begin(), text.end());
        writeFileAtomically(d.tagPath, bytes, nullptr, 0, {}, /*sync=*/false);   // rebuilt by a re-index
    }
    d.tagsDirty = false;
}

void flushData(TableData& d) {
    bool recordsPending = !d.dirtyRecs.empty() || d.flushedCount != d.count || d.headerDirty;
    if (d.memoDirtyFrom != SIZE_MAX) {
        int mfd = ::open(d.memoPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (mfd < 0) throw DbfError("Cannot write " + d.memoPath + ": " + std::strerror(errno));
        try {
            size_t from = std::min(d.memoDirtyFrom, d.memo.size());
            if (from < d.memo.size()) pwriteAll(mfd, d.memo.data() + from, d.memo.size() - from, off_t(from), d.memoPath);
            pwriteAll(mfd, d.memo.data(), 8, 0, d.memoPath);
        } catch (...) {
            ::close(mfd);
            throw;
        }
        ::close(mfd);
        d.memoDirtyFrom = SIZE_MAX;
    }
    if (recordsPending) {
        if (d.fd < 0) {
            d.fd = ::open(d.path.c_str(), O_RDWR | O_CLOEXEC);
            if (d.fd < 0) throw DbfError("Cannot write " + d.path + ": " + std::strerror(errno));
        }
        std::sort(d.dirtyRecs.begin(), d.dirtyRecs.end());
        for (size_t i = 0; i < d.dirtyRecs.size();) {
            size_t j = i;
            while (j + 1 < d.dirtyRecs.size() && d.dirtyRecs[j + 1] == d.dirtyRecs[j] + 1) ++j;
            uint32_t first = d.dirtyRecs[i];
            size_t n = size_t(d.dirtyRecs[j] - first + 1);
            pwriteAll(d.fd, d.recs.data() + size_t(first) * d.recLen, n * d.recLen,
                      off_t(d.headerLen) + off_t(first) * d.recLen, d.path);
            i = j + 1;
        }
        for (uint32_t r : d.dirtyRecs) d.dirtyMark[r] = 0;
        d.dirtyRecs.clear();
        if (d.count > d.flushedCount) {
            size_t from = size_t(d.flushedCount) * d.recLen;
            pwriteAll(d.fd, d.recs.data() + from, d.recs.size() - from, off_t(d.headerLen) + off_t(from), d.path);
        }
        uint8_t eof = 0x1A;
        off_t end = off_t(d.headerLen) + off_t(d.count) * d.recLen;
        pwriteAll(d.fd, &eof, 1, end, d.path);
        if (d.count < d.flushedCount && ::ftruncate(d.fd, end + 1) != 0)
            throw DbfError("Cannot write " + d.path + ": " + std::strerror(errno));
        // the header last, so a crash never counts records that are not there
        std::vector<uint8_t> h = buildHeader(d);
        std::copy(h.begin(), h.begin() + 12, d.header.begin());
        pwriteAll(d.fd, d.header.data(), 12, 0, d.path);
        d.flushedCount = d.count;
        d.headerDirty = false;
        refreshStamp(d);
    }
    if (d.tagsDirty) writeTagFile(d);
}

// ------------------------------------------------------------------ tags
size_t mergeThreshold(const TagState& t) { return std::max<size_t>(512, t.main.size() / 128); }

void compact(TagState& t) {
    if (t.delta.empty() && t.deadCount == 0) return;
    std::vector<TagEntry> merged;
    merged.reserve(t.main.size() - t.deadCount + t.delta.size());
    size_t i = 0, j = 0;
    while (i < t.main.size() || j < t.delta.size()) {
        if (i < t.main.size() && t.dead[i]) { ++i; continue; }
        if (j >= t.delta.size() || (i < t.main.size() && t.main[i] < t.delta[j])) merged.push_back(std::move(t.main[i++]));
        else merged.push_back(std::move(t.delta[j++]));
    }
    t.main = std::move(merged);
    t.dead.assign(t.main.size(), 0);
    t.deadCount = 0;
    t.delta.clear();
}

std::string tagKey(const TagState& t, const RecordView& rv) { return trimRight(sortKey(t.key.eval(rv))); }

bool tagAccepts(const TagState& t, const RecordView& rv) { return !t.filter || t.filter->test(rv); }

void buildTag(const TableData& d, TagState& t) {
    t.main.clear();
    t.delta.clear();
    t.main.reserve(d.count);
    if (t.variableFilter && t.storedMembers) {
        for (uint32_t r : *t.storedMembers)
            if (r >= 1 && r <= d.count) t.main.push_back({tagKey(t, RecordView(&d, r)), r});
    } else {
        for (uint32_t r = 1; r <= d.count; ++r) {
            RecordView rv(&d, r);
            if (tagAccepts(t, rv)) t.main.push_back({tagKey(t, rv), r});
        }
    }
    std::sort(t.main.begin(), t.main.end());
    t.dead.assign(t.main.size(), 0);
    t.deadCount = 0;
    t.storedMembers.reset();
    t.built = true;
}

void tagInsert(TagState& t, TagEntry e) {
    auto pos = std::lower_bound(t.delta.begin(), t.delta.end(), e);
    t.delta.insert(pos, std::move(e));
    if (t.delta.size() > mergeThreshold(t)) compact(t);
}

bool tagErase(TagState& t, const TagEntry& e) {
    auto it = std::lower_bound(t.delta.begin(), t.delta.end(), e);
    if (it != t.delta.end() && *it == e) { t.delta.erase(it); return true; }
    auto m = std::lower_bound(t.main.begin(), t.main.end(), e);
    while (m != t.main.end() && *m == e) {
        size_t i = size_t(m - t.main.begin());
        if (!t.dead[i]) {
            t.dead[i] = 1;
            if (++t.deadCount > mergeThreshold(t)) compact(t);
            return true;
        }
        ++m;
    }
    return false;
}

// Whether a tag must follow writes now: built tags, and tags whose filter reads
// variables (their membership cannot be worked out again later).
bool maintained(TableData& d, TagState& t) {
    if (!t.built && t.variableFilter) buildTag(d, t);
    return t.built;
}

TagState& findTag(TableData& d, std::string_view name) {
    for (auto& t : d.tags)
        if (sameName(t.def.name, name)) {
            if (!t.built) buildTag(d, t);
            return t;
        }
    throw DbfError("Table " + d.path + " has no index tag " + std::string(name));
}

bool prefixMatch(const std::string& stored, std::string_view want) {
    for (size_t i = 0; i < want.size(); ++i) {
        char c = i < stored.size() ? stored[i] : ' ';
        if (c != want[i]) return false;
    }
    return true;
}

bool visible(const TableData& d, uint32_t recno) { return d.rec(recno)[0] != '*'; }

// Matching entries of one sorted run, in order.
template <class Fn>
void matches(const TableData& d, const std::vector<TagEntry>& run, const std::vector<uint8_t>* dead,
             const std::string& key, std::string_view raw, Match m, Fn&& fn) {
    auto it = std::lower_bound(run.begin(), run.end(), key,
                               [](const TagEntry& e, const std::string& k) { return e.key < k; });
    for (; it != run.end(); ++it) {
        if (m == Match::Exact) {
            if (it->key != key) break;
        } else {
            if (it->key.compare(0, key.size(), key) != 0) break;
            if (!prefixMatch(it->key, raw)) continue;
        }
        if (dead && (*dead)[size_t(it - run.begin())]) continue;
        if (!visible(d, it->recno)) continue;
        if (!fn(*it)) return;
    }
}

// ------------------------------------------------------------- conversions
Value convertValue(const Value& v, const FieldDef& to) {
    if (v.isNull()) return v;
    switch (to.type) {
        case 'C': case 'M':
            if (v.isText()) return v;
            if (v.isNumber()) return Value(v.number().toString());
            if (v.isDate()) return Value(v.date().isEmpty() ? std::string() : v.date().dmy());
            if (v.isBool()) return Value(std::string(v.boolean() ? "T" : "F"));
            return Value(std::string());
        case 'N': case 'F': case 'I':
            if (v.isNumber()) return v;
            if (v.isText())
                return to.type != 'I' && to.decimals == 0 && isLongWholeNumber(v.text()) ? v : Value(Decimal::parseOrZero(v.text()));
            if (v.isBool()) return Value(v.boolean() ? 1 : 0);
            return Value(Decimal());
        case 'D': {
            if (v.isDate()) return v;
            if (!v.isText()) return Value(Date());
            std::string s = v.text();
            while (!s.empty() && s.back() == ' ') s.pop_back();
            while (!s.empty() && s.front() == ' ') s.erase(s.begin());
            if (s.size() == 10 && s[2] == '/' && s[5] == '/') {
                Date dt(std::atoi(s.substr(6, 4).c_str()), std::atoi(s.substr(3, 2).c_str()), std::atoi(s.substr(0, 2).c_str()));
                return Value(dt);
            }
            if (auto dt = Date::fromDtos(s)) return Value(*dt);
            return Value(Date());
        }
        case 'L':
            if (v.isBool()) return v;
            if (v.isText()) {
                std::string s = upperName(v.text());
                auto p = s.find_first_not_of(" .");
                return Value(p != std::string::npos && (s[p] == 'T' || s[p] == 'Y'));
            }
            if (v.isNumber()) return Value(!v.number().isZero());
            return Value(false);
    }
    return v;
}

}  // namespace

// ---------------------------------------------------------------- RecordView
Value RecordView::field(int index) const {
    if (index < 0 || size_t(index) >= d_->fields.size())
        throw DbfError("Table " + d_->path + ": no field number " + std::to_string(index + 1));
    return decodeField(*d_, d_->rec(recno_), index);
}

bool RecordView::deleted() const { return d_->rec(recno_)[0] == '*'; }

int RecordView::index(std::string_view name) const {
    int i = d_->fieldIndex(name);
    if (i < 0) throw DbfError("Table " + d_->path + " has no field " + std::string(name));
    return i;
}

std::string_view RecordView::raw(int index) const {
    const FieldInfo& f = d_->fields[size_t(index)];
    return std::string_view(reinterpret_cast<const char*>(d_->rec(recno_) + f.offset), size_t(f.def.width));
}

bool RecordView::isNull(int index) const {
    const FieldInfo& f = d_->fields[size_t(index)];
    if (f.nullBit < 0) return false;
    return (d_->rec(recno_)[d_->nullFlagsOffset + f.nullBit / 8] >> (f.nullBit % 8)) & 1;
}

std::string_view RecordView::text(int index) const {
    const FieldInfo& f = d_->fields[size_t(index)];
    if (isNull(index)) return {};
    if (f.def.type == 'M') {
        const uint8_t* p = d_->rec(recno_) + f.offset;
        uint32_t block = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        if (block == 0) return {};
        uint64_t off = uint64_t(block) * d_->memoBlock;
        if (off + 8 > d_->memo.size()) throw DbfError("Table " + d_->path + " is damaged: a memo points past the end of " + d_->memoPath);
        const uint8_t* m = &d_->memo[off + 4];
        uint32_t len = (uint32_t(m[0]) << 24) | (uint32_t(m[1]) << 16) | (uint32_t(m[2]) << 8) | m[3];
        if (off + 8 + len > d_->memo.size()) throw DbfError("Table " + d_->path + " is damaged: a memo runs past the end of " + d_->memoPath);
        return std::string_view(reinterpret_cast<const char*>(&d_->memo[off + 8]), len);
    }
    if (f.def.type != 'C') throw DbfError("Table " + d_->path + ": field " + f.def.name + " is not text");
    const char* p = reinterpret_cast<const char*>(d_->rec(recno_) + f.offset);
    size_t n = size_t(f.def.width);
    while (n > 0 && p[n - 1] == ' ') --n;
    return std::string_view(p, n);
}

Decimal RecordView::number(int index) const {
    const FieldInfo& f = d_->fields[size_t(index)];
    const uint8_t* rec = d_->rec(recno_);
    if (f.def.type == 'I') return Decimal(int64_t(int32_t(uint32_t(rec[f.offset]) | (uint32_t(rec[f.offset + 1]) << 8) |
                                                          (uint32_t(rec[f.offset + 2]) << 16) | (uint32_t(rec[f.offset + 3]) << 24))));
    if (f.def.type != 'N' && f.def.type != 'F') throw DbfError("Table " + d_->path + ": field " + f.def.name + " is not a number");
    if (isNull(index)) return Decimal();
    // hand-rolled: this runs for every number of every row in a scan
    const char* p = reinterpret_cast<const char*>(rec + f.offset);
    const char* e = p + f.def.width;
    while (p < e && *p == ' ') ++p;
    bool neg = false;
    if (p < e && (*p == '-' || *p == '+')) { neg = *p == '-'; ++p; }
    int64_t whole = 0;
    while (p < e && unsigned(*p - '0') < 10) whole = whole * 10 + (*p++ - '0');
    int64_t frac = 0;
    int digits = 0;
    if (p < e && *p == '.') {
        ++p;
        while (p < e && unsigned(*p - '0') < 10 && digits < Decimal::kScale) { frac = frac * 10 + (*p++ - '0'); ++digits; }
        if (p < e && unsigned(*p - '0') < 10 && *p >= '5') ++frac, digits += 0;
        while (p < e && unsigned(*p - '0') < 10) ++p;
    }
    while (p < e && *p == ' ') ++p;
    if (p != e) return Decimal::parseOrZero(std::string_view(reinterpret_cast<const char*>(rec + f.offset), size_t(f.def.width)));
    for (int i = digits; i < Decimal::kScale; ++i) frac *= 10;
    int64_t raw = whole * Decimal::kOne + frac;
    return Decimal::fromRaw(neg ? -raw : raw);
}

Date RecordView::date(int index) const {
    const FieldInfo& f = d_->fields[size_t(index)];
    if (f.def.type != 'D') throw DbfError("Table " + d_->path + ": field " + f.def.name + " is not a date");
    if (isNull(index)) return Date();
    const char* p = reinterpret_cast<const char*>(d_->rec(recno_) + f.offset);
    int v[8];
    for (int i = 0; i < 8; ++i) {
        v[i] = p[i] - '0';
        if (unsigned(v[i]) > 9) return Date();
    }
    return Date(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

bool RecordView::boolean(int index) const {
    const FieldInfo& f = d_->fields[size_t(index)];
    if (f.def.type != 'L') throw DbfError("Table " + d_->path + ": field " + f.def.name + " is not a logical");
    if (isNull(index)) return false;
    char c = char(d_->rec(recno_)[f.offset]);
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// ------------------------------------------------------------------- Table
Table::Table(std::shared_ptr<TableData> d, OpenMode mode) : d_(std::move(d)), mode_(mode) {
    if (mode_ == OpenMode::Exclusive) ++d_->exclusive;
    else ++d_->shared;
}

Table::Table(Table&& o) noexcept : d_(std::move(o.d_)), mode_(o.mode_) {}

Table& Table::operator=(Table&& o) noexcept {
    if (this != &o) {
        try { close(); } catch (...) {}
        d_ = std::move(o.d_);
        mode_ = o.mode_;
    }
    return *this;
}

Table::~Table() {
    try {
        close();
    } catch (...) {
        // a failed write on close is reported by flush()/close() to callers who ask;
        // a destructor cannot report it
    }
}

void Table::close() {
    if (!d_) return;
    auto d = std::move(d_);
    if (mode_ == OpenMode::Exclusive) --d->exclusive;
    else --d->shared;
    bool last = d->shared == 0 && d->exclusive == 0;
    std::exception_ptr failure;
    try {
        flushData(*d);
    } catch (...) {
        failure = std::current_exception();
    }
    if (last && d->fd >= 0) {
        ::close(d->fd);
        d->fd = -1;
    }
    if (last) trimCache(nullptr);
    if (failure) std::rethrow_exception(failure);
}

void Table::flush() {
    requireOpen();
    flushData(*d_);
}

Table Table::open(const std::string& path, OpenMode mode) {
    Cache& c = cache();
    pollChanges();
    std::string key = absolute(withExtension(path));
    std::shared_ptr<TableData> d;
    if (auto it = c.byPath.find(key); it != c.byPath.end()) {
        TableData& e = *it->second;
        if ((e.watched && !e.suspect) || e.shared || e.exclusive) {
            d = it->second;
        } else if (auto st = statFile(e.path); st && *st == e.stamp) {
            e.suspect = false;
            d = it->second;
        } else {
            drop(it->second);
        }
    }
    if (!d) {
        std::optional<FileStamp> st;
        std::string p = resolveName(path, &st);
        if (!st) throw DbfError("Table " + p + " does not exist");
        if (auto it = c.byPath.find(p); it != c.byPath.end()) {
            if (it->second->stamp == *st || it->second->shared || it->second->exclusive) d = it->second;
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

void Table::invalidate(const std::string& path) { forget(resolveName(path, nullptr)); }

void Table::create(const std::string& path, const FieldList& fields, Format format) {
    std::string p = resolveName(path, nullptr);
    forget(p);
    TableData d;
    d.path = p;
    layoutFields(d, fields, format);
    d.count = 0;
    std::vector<uint8_t> h = buildHeader(d);
    std::string base = stripExt(p);
    if (d.hasMemo()) {
        std::string memoPath = base + ".fpt";
        if (auto existing = paths::findExisting(base + ".fpt")) memoPath = *existing;
        writeFileAtomically(memoPath, emptyMemoFile(64), nullptr, 0, {});
    }
    std::string tagPath = base + ".tvx";
    if (auto existing = paths::findExisting(tagPath)) ::unlink(existing->c_str());
    writeFileAtomically(p, h, nullptr, 0, {0x1A});
}

void Table::requireOpen() const {
    if (!d_) throw DbfError("The table is not open");
}

void Table::requireExclusive(const char* what) const {
    requireOpen();
    if (mode_ != OpenMode::Exclusive)
        throw DbfError("Table " + d_->path + " must be opened exclusively to " + what);
}

const std::string& Table::path() const { requireOpen(); return d_->path; }
Format Table::format() const { requireOpen(); return d_->format; }
const FieldList& Table::fields() const { requireOpen(); return d_->defs; }
int Table::fieldIndex(std::string_view name) const { requireOpen(); return d_->fieldIndex(name); }
uint32_t Table::recCount() const { requireOpen(); return d_->count; }
uint32_t Table::liveCount() const { requireOpen(); return d_->count - d_->deletedCount; }

RecordView Table::record(uint32_t recno) const {
    requireOpen();
    if (recno < 1 || recno > d_->count)
        throw DbfError("Table " + d_->path + " has no record " + std::to_string(recno));
    return RecordView(d_.get(), recno);
}

bool Table::isDeleted(uint32_t recno) const { return record(recno).deleted(); }

std::vector<uint32_t> Table::rows(bool includeDeleted) const {
    requireOpen();
    std::vector<uint32_t> out;
    out.reserve(d_->count);
    for (uint32_t r = 1; r <= d_->count; ++r)
        if (includeDeleted || visible(*d_, r)) out.push_back(r);
    return out;
}

void Table::forEach(const std::function<void(const RecordView&)>& fn, bool includeDeleted) const {
    requireOpen();
    for (uint32_t r = 1; r <= d_->count; ++r)
        if (includeDeleted || visible(*d_, r)) fn(RecordView(d_.get(), r));
}

// ------------------------------------------------------------------ writes
namespace {

void markDirty(TableData& d, uint32_t recno) {
    uint32_t i = recno - 1;
    if (i < d.flushedCount && !d.dirtyMark[i]) {
        d.dirtyMark[i] = 1;
        d.dirtyRecs.push_back(i);
    }
}

// Whether `name` (any case) is the stored upper-case field name `stored`.
bool isFieldName(const std::string& stored, const std::string& name) {
    if (stored.size() != name.size()) return false;
    for (size_t k = 0; k < name.size(); ++k) {
        char c = name[k];
        if (c >= 'a' && c <= 'z') c = char(c - 32);
        if (c != stored[k]) return false;
    }
    return true;
}

void setValues(TableData& d, uint8_t* rec, const Assignments& values) {
    // callers mostly name fields in table order: try the next field first
    size_t next = 0;
    for (const auto& [name, v] : values) {
        int i = next < d.defs.size() && isFieldName(d.defs[next].name, name) ? int(next) : d.fieldIndex(name);
        if (i < 0) throw DbfError("Table " + d.path + " has no field " + name);
        encodeField(d, rec, i, v);
        next = size_t(i) + 1;
    }
}

}  // namespace

uint32_t Table::append(const Assignments& values) {
    requireOpen();
    TableData& d = *d_;
    const size_t at = d.recs.size();
    const size_t memoBefore = d.memo.size();
    const uint32_t memoNext = memoBefore >= 4 ? (uint32_t(d.memo[0]) << 24 | uint32_t(d.memo[1]) << 16 | uint32_t(d.memo[2]) << 8 | d.memo[3]) : 0;
    d.recs.resize(at + d.recLen);
    uint8_t* rec = d.recs.data() + at;
    initBlankRecord(d, rec);
    try {
        setValues(d, rec, values);
    } catch (...) {
        d.recs.resize(at);   // nothing half-written stays
        if (d.memo.size() > memoBefore) {
            d.memo.resize(memoBefore);
            for (int i = 0; i < 4; ++i) d.memo[size_t(i)] = uint8_t(memoNext >> (24 - 8 * i));
        }
        throw;
    }
    uint32_t recno = ++d.count;
    d.dirtyMark.push_back(0);
    d.headerDirty = true;
    cache().bytes += d.recLen;
    if (!d.tags.empty()) {
        RecordView rv(&d, recno);
        for (auto& t : d.tags) {
            if (maintained(d, t) && tagAccepts(t, rv)) tagInsert(t, {tagKey(t, rv), recno});
            if (t.variableFilter) d.tagsDirty = true;
        }
    }
    return recno;
}

void Table::replace(uint32_t recno, std::string_view field, const Value& v) {
    replace(recno, Assignments{{std::string(field), v}});
}

void Table::replace(uint32_t recno, const Assignments& values) {
    record(recno);   // checks the number
    TableData& d = *d_;
    uint8_t* rec = d.rec(recno);
    std::vector<uint8_t> before(rec, rec + d.recLen);
    // keys before the change, from the unchanged bytes
    std::vector<std::pair<bool, std::string>> oldKeys(d.tags.size());
    RecordView rv(&d, recno);
    for (size_t i = 0; i < d.tags.size(); ++i)
        if (maintained(d, d.tags[i])) oldKeys[i] = {true, tagKey(d.tags[i], rv)};
    try {
        setValues(d, rec, values);
    } catch (...) {
        std::copy(before.begin(), before.end(), rec);
        throw;
    }
    if (std::equal(before.begin(), before.end(), rec) && !std::any_of(d.tags.begin(), d.tags.end(), [](const TagState& t) { return t.variableFilter; }))
        return;
    markDirty(d, recno);
    for (size_t i = 0; i < d.tags.size(); ++i) {
        TagState& t = d.tags[i];
        if (!oldKeys[i].first) continue;
        std::string nk = tagKey(t, rv);
        bool member = tagAccepts(t, rv);
        TagEntry old{oldKeys[i].second, recno};
        if (nk == old.key && !t.filter) continue;
        bool was = tagErase(t, old);
        if (member) tagInsert(t, {nk, recno});
        if (t.variableFilter && was != member) d.tagsDirty = true;
    }
}

void Table::remove(uint32_t recno) {
    record(recno);
    uint8_t& flag = d_->rec(recno)[0];
    if (flag == '*') return;
    flag = '*';
    ++d_->deletedCount;
    markDirty(*d_, recno);
}

void Table::recall(uint32_t recno) {
    record(recno);
    uint8_t& flag = d_->rec(recno)[0];
    if (flag != '*') return;
    flag = ' ';
    --d_->deletedCount;
    markDirty(*d_, recno);
}

// -------------------------------------------------------------------- tags
std::vector<TagDef> Table::tags() const {
    requireOpen();
    std::vector<TagDef> out;
    for (const auto& t : d_->tags) out.push_back(t.def);
    return out;
}

bool Table::hasTag(std::string_view name) const {
    requireOpen();
    return std::any_of(d_->tags.begin(), d_->tags.end(), [&](const TagState& t) { return sameName(t.def.name, name); });
}

void Table::createTag(const TagDef& def) {
    requireOpen();
    if (def.name.empty() || def.name.size() > 10)
        throw DbfError("Table " + d_->path + ": tag name \"" + def.name + "\" must have 1 to 10 characters");
    TagState t;
    t.def = def;
    t.def.name = upperName(def.name);
    try {
        t.key = Expr::compile(def.key, d_->defs);
        if (!def.filter.empty()) {
            t.filter = Expr::compile(def.filter, d_->defs);
            t.variableFilter = t.filter->usesVariables();
        }
        buildTag(*d_, t);
    } catch (const DbfError& e) {
        throw DbfError("Tag " + t.def.name + " of table " + d_->path + ": " + e.what());
    }
    auto it = std::find_if(d_->tags.begin(), d_->tags.end(), [&](const TagState& x) { return sameName(x.def.name, def.name); });
    if (it != d_->tags.end()) *it = std::move(t);
    else d_->tags.push_back(std::move(t));
    d_->tagsDirty = true;
}

void Table::deleteTag(std::string_view name) {
    requireOpen();
    auto before = d_->tags.size();
    d_->tags.erase(std::remove_if(d_->tags.begin(), d_->tags.end(), [&](const TagState& t) { return sameName(t.def.name, name); }),
                   d_->tags.end());
    if (d_->tags.size() != before) d_->tagsDirty = true;
}

void Table::deleteAllTags() {
    requireOpen();
    if (d_->tags.empty()) return;
    d_->tags.clear();
    d_->tagsDirty = true;
}

void Table::reindex() {
    requireOpen();
    for (auto& t : d_->tags) {
        t.storedMembers.reset();
        buildTag(*d_, t);
    }
    d_->tagsDirty = true;
}

std::optional<uint32_t> Table::seek(std::string_view tag, const Value& key, Match m) const {
    requireOpen();
    TagState& t = findTag(*d_, tag);
    std::string raw = sortKey(key);
    std::string k = trimRight(raw);
    const TagEntry* best = nullptr;
    auto take = [&](const TagEntry& e) {
        if (!best || e < *best) best = &e;
        return false;   // the first of each run is its smallest
    };
    matches(*d_, t.main, &t.dead, k, raw, m, take);
    matches(*d_, t.delta, nullptr, k, raw, m, take);
    if (!best) return std::nullopt;
    return best->recno;
}

std::vector<uint32_t> Table::seekAll(std::string_view tag, const Value& key, Match m) const {
    requireOpen();
    TagState& t = findTag(*d_, tag);
    std::string raw = sortKey(key);
    std::string k = trimRight(raw);
    std::vector<TagEntry> found;
    auto take = [&](const TagEntry& e) { found.push_back(e); return true; };
    matches(*d_, t.main, &t.dead, k, raw, m, take);
    size_t mid = found.size();
    matches(*d_, t.delta, nullptr, k, raw, m, take);
    std::inplace_merge(found.begin(), found.begin() + long(mid), found.end());
    std::vector<uint32_t> out;
    out.reserve(found.size());
    for (const auto& e : found) out.push_back(e.recno);
    return out;
}

std::vector<uint32_t> Table::ordered(std::string_view tag) const {
    requireOpen();
    TagState& t = findTag(*d_, tag);
    compact(t);
    std::vector<uint32_t> out;
    out.reserve(t.main.size());
    for (const auto& e : t.main)
        if (visible(*d_, e.recno)) out.push_back(e.recno);
    return out;
}

std::string Table::keyOf(std::string_view tag, uint32_t recno) const {
    RecordView rv = record(recno);
    TagState& t = findTag(*d_, tag);
    return sortKey(t.key.eval(rv));
}

// ------------------------------------------------------------ whole table
uint32_t Table::count(const Predicate& where) const {
    requireOpen();
    uint32_t n = 0;
    for (uint32_t r = 1; r <= d_->count; ++r)
        if (visible(*d_, r) && (!where || where(RecordView(d_.get(), r)))) ++n;
    return n;
}

Decimal Table::sum(std::string_view field, const Predicate& where) const {
    requireOpen();
    int i = d_->fieldIndex(field);
    if (i < 0) throw DbfError("Table " + d_->path + " has no field " + std::string(field));
    Decimal total;
    for (uint32_t r = 1; r <= d_->count; ++r) {
        RecordView rv(d_.get(), r);
        if (visible(*d_, r) && (!where || where(rv))) total += rv.number(i);
    }
    return total;
}

Predicate Table::where(std::string_view expression) const {
    requireOpen();
    Expr e = Expr::compile(expression, d_->defs);
    return [e](const RecordView& rv) { return e.test(rv); };
}

namespace {

// Replaces the table's file with `recs` under a new structure; the handle stays open.
void rewrite(TableData& d, Bytes&& newRecs, uint32_t newCount,
             TableData& layout) {
    // pending memo text must be on disk before the table that points at it
    if (d.memoDirtyFrom != SIZE_MAX || (layout.hasMemo() && d.memoPath.empty())) {
        if (d.memoPath.empty()) {
            d.memoPath = stripExt(d.path) + ".fpt";
            if (d.memo.size() < 512) d.memo = emptyMemoFile(64);
            d.memoBlock = 64;
            writeFileAtomically(d.memoPath, d.memo, nullptr, 0, {});
            d.memoDirtyFrom = SIZE_MAX;
        } else {
            flushData(d);
        }
    }
    layout.count = newCount;
    std::vector<uint8_t> h = buildHeader(layout);
    writeFileAtomically(d.path, h, newRecs.data(), newRecs.size(), {0x1A});
    if (d.fd >= 0) {
        ::close(d.fd);
        d.fd = -1;
    }
    Cache& c = cache();
    c.bytes -= std::min(c.bytes, footprint(d));
    d.fields = layout.fields;
    d.defs = layout.defs;
    d.nameIndex = layout.nameIndex;
    d.nullFlagsOffset = layout.nullFlagsOffset;
    d.nullFlagsLen = layout.nullFlagsLen;
    d.recLen = layout.recLen;
    d.headerLen = layout.headerLen;
    d.version = layout.version;
    d.tableFlags = layout.tableFlags;
    d.header = h;
    d.recs = std::move(newRecs);
    d.count = newCount;
    d.flushedCount = newCount;
    d.dirtyRecs.clear();
    d.dirtyMark.assign(newCount, 0);
    d.headerDirty = false;
    d.deletedCount = 0;
    for (uint32_t r = 1; r <= newCount; ++r) if (d.rec(r)[0] == '*') ++d.deletedCount;
    if (auto s = statFile(d.path)) d.stamp = *s;
    c.bytes += footprint(d);
}

// Reads the table's file again into `d`, keeping the handles on it.
void reload(TableData& d) {
    auto st = statFile(d.path);
    if (!st) throw DbfError("Table " + d.path + " does not exist");
    auto fresh = loadTable(d.path, *st);
    int shared = d.shared, exclusive = d.exclusive;
    if (d.fd >= 0) ::close(d.fd);
    Cache& c = cache();
    c.bytes -= std::min(c.bytes, footprint(d));
    d = std::move(*fresh);
    d.shared = shared;
    d.exclusive = exclusive;
    c.bytes += footprint(d);
    watchTrack(d);
}

}  // namespace

void Table::pack() {
    requireExclusive("pack it");
    TableData& d = *d_;
    std::vector<uint32_t> newNo(d.count + 1, 0);
    uint32_t n = 0;
    for (uint32_t r = 1; r <= d.count; ++r)
        if (visible(d, r)) newNo[r] = ++n;
    if (n == d.count) {   // nothing to remove: the file stays as it is
        flushData(d);
        return;
    }
    // close the gaps in place: no second copy of a large table in memory
    Bytes out = std::move(d.recs);
    for (uint32_t r = 1; r <= d.count;) {
        if (!newNo[r]) { ++r; continue; }
        uint32_t e = r;
        while (e < d.count && newNo[e + 1]) ++e;
        std::memmove(out.data() + size_t(newNo[r] - 1) * d.recLen, out.data() + size_t(r - 1) * d.recLen,
                     size_t(e - r + 1) * d.recLen);
        r = e + 1;
    }
    out.resize(size_t(n) * d.recLen);
    TableData layout;
    layout.path = d.path;
    layoutFields(layout, d.defs, d.format);
    try {
        rewrite(d, std::move(out), n, layout);
    } catch (...) {
        reload(d);   // the file is unchanged: take its rows back from it
        throw;
    }
    for (auto& t : d.tags) {
        auto remap = [&](std::vector<TagEntry>& run, const std::vector<uint8_t>* dead) {
            std::vector<TagEntry> kept;
            for (size_t i = 0; i < run.size(); ++i) {
                if (dead && (*dead)[i]) continue;
                if (uint32_t nr = newNo[run[i].recno]) kept.push_back({std::move(run[i].key), nr});
            }
            run = std::move(kept);
        };
        if (t.built) {
            remap(t.main, &t.dead);
            remap(t.delta, nullptr);
            t.dead.assign(t.main.size(), 0);
            t.deadCount = 0;
        } else if (t.storedMembers) {
            std::vector<uint32_t> m;
            for (uint32_t r : *t.storedMembers) if (r < newNo.size() && newNo[r]) m.push_back(newNo[r]);
            t.storedMembers = std::move(m);
        }
        if (t.variableFilter) d.tagsDirty = true;
    }
    if (d.tagsDirty) writeTagFile(d);
}

void Table::zap() {
    requireExclusive("empty it");
    TableData& d = *d_;
    TableData layout;
    layout.path = d.path;
    layoutFields(layout, d.defs, d.format);
    rewrite(d, {}, 0, layout);
    if (!d.memoPath.empty()) {
        d.memo = emptyMemoFile(d.memoBlock);
        writeFileAtomically(d.memoPath, d.memo, nullptr, 0, {});
        d.memoDirtyFrom = SIZE_MAX;
    }
    for (auto& t : d.tags) {
        t.main.clear();
        t.delta.clear();
        t.dead.clear();
        t.deadCount = 0;
        t.storedMembers.reset();
        t.built = true;
        if (t.variableFilter) d.tagsDirty = true;
    }
    if (d.tagsDirty) writeTagFile(d);
}

void Table::addColumn(const FieldDef& field) { alter({field}, {}); }

void Table::widenColumn(std::string_view name, int newWidth) {
    requireOpen();
    int i = d_->fieldIndex(name);
    if (i < 0) throw DbfError("Table " + d_->path + " has no field " + std::string(name));
    FieldDef f = d_->defs[size_t(i)];
    if (newWidth <= f.width) return;
    f.width = newWidth;
    alter({}, {{std::string(name), f}});
}

void Table::changeColumn(std::string_view name, const FieldDef& newDef) { alter({}, {{std::string(name), newDef}}); }

void Table::alter(const FieldList& add, const std::vector<std::pair<std::string, FieldDef>>& change) {
    requireExclusive("change its columns");
    TableData& d = *d_;
    FieldList nf = d.defs;
    for (const auto& [name, def] : change) {
        int i = d.fieldIndex(name);
        if (i < 0) throw DbfError("Table " + d.path + " has no field " + name);
        nf[size_t(i)] = def;
    }
    for (const auto& f : add) {
        if (d.fieldIndex(f.name) >= 0) throw DbfError("Table " + d.path + " already has a field " + f.name);
        nf.push_back(f);
    }
    Format fmt = d.format;
    for (const auto& f : nf)
        if (f.nullable || f.type == 'I' || f.type == 'M') fmt = Format::VisualFoxPro;
    TableData layout;
    layout.path = d.path;
    layoutFields(layout, nf, fmt);
    layout.memo = d.memo;
    layout.memoBlock = d.memoBlock;
    layout.memoPath = d.memoPath;
    // every tag must still make sense before anything is written
    for (const auto& t : d.tags) {
        try {
            Expr::compile(t.def.key, layout.defs);
            if (!t.def.filter.empty()) Expr::compile(t.def.filter, layout.defs);
        } catch (const DbfError& e) {
            throw DbfError("Table " + d.path + ": the change would break tag " + t.def.name + ": " + e.what());
        }
    }
    Bytes out(size_t(d.count) * layout.recLen);
    std::vector<int> from(nf.size(), -1);
    for (size_t i = 0; i < d.defs.size(); ++i) from[i] = int(i);
    for (uint32_t r = 1; r <= d.count; ++r) {
        uint8_t* nr = out.data() + size_t(r - 1) * layout.recLen;
        initBlankRecord(layout, nr);
        const uint8_t* orec = d.rec(r);
        nr[0] = orec[0];
        for (size_t i = 0; i < nf.size(); ++i) {
            if (from[i] < 0) continue;
            const FieldDef& od = d.defs[size_t(from[i])];
            const FieldDef& ndef = layout.defs[i];
            if (od == ndef && d.fields[size_t(from[i])].nullBit < 0 && od.type != 'M') {
                std::memcpy(nr + layout.fields[i].offset, orec + d.fields[size_t(from[i])].offset, size_t(od.width));
                continue;
            }
            Value v = decodeField(d, orec, from[i]);
            try {
                encodeField(layout, nr, int(i), convertValue(v, ndef));
            } catch (const DbfError&) {
                throw DbfError("Table " + d.path + ": record " + std::to_string(r) + " does not fit the new field " + ndef.name);
            }
        }
    }
    bool memoGrew = layout.memo.size() != d.memo.size();
    if (memoGrew) {
        d.memo = layout.memo;
        if (d.memoPath.empty()) d.memoPath = stripExt(d.path) + ".fpt";
        writeFileAtomically(d.memoPath, d.memo, nullptr, 0, {});
        d.memoDirtyFrom = SIZE_MAX;
    }
    rewrite(d, std::move(out), d.count, layout);
    for (auto& t : d.tags) {
        if (t.variableFilter && t.built) {
            std::vector<uint32_t> m;
            for (size_t i = 0; i < t.main.size(); ++i) if (!t.dead[i]) m.push_back(t.main[i].recno);
            for (const auto& e : t.delta) m.push_back(e.recno);
            std::sort(m.begin(), m.end());
            t.storedMembers = std::move(m);
        }
        t.key = Expr::compile(t.def.key, d.defs);
        if (!t.def.filter.empty()) t.filter = Expr::compile(t.def.filter, d.defs);
        t.built = false;
        t.main.clear();
        t.delta.clear();
    }
}

void Table::copyStructure(const std::string& newPath, const std::vector<std::string>& fieldNames) const {
    requireOpen();
    FieldList nf;
    if (fieldNames.empty()) {
        nf = d_->defs;
    } else {
        for (const auto& n : fieldNames) {
            int i = d_->fieldIndex(n);
            if (i < 0) throw DbfError("Table " + d_->path + " has no field " + n);
            nf.push_back(d_->defs[size_t(i)]);
        }
    }
    if (resolveName(newPath, nullptr) == d_->path) throw DbfError("Table " + d_->path + " cannot be copied onto itself");
    create(newPath, nf, d_->format);
}

uint32_t Table::copyTo(const std::string& newPath, const std::vector<std::string>& fieldNames, const Predicate& where) const {
    return selectInto(newPath, fieldNames, where, {});
}

uint32_t Table::selectInto(const std::string& newPath, const std::vector<std::string>& fieldNames, const Predicate& where,
                           std::string_view orderTag) const {
    requireOpen();
    std::vector<uint32_t> order = orderTag.empty() ? rows() : ordered(orderTag);
    copyStructure(newPath, fieldNames);
    Table out = open(newPath, OpenMode::Exclusive);
    TableData& o = *out.d_;
    std::vector<int> src;
    for (const auto& f : o.defs) src.push_back(d_->fieldIndex(f.name));
    bool raw = o.recLen == d_->recLen && o.defs == d_->defs && !o.hasMemo();
    uint32_t n = 0;
    std::vector<uint8_t> rec(o.recLen);
    for (uint32_t r : order) {
        RecordView rv(d_.get(), r);
        if (where && !where(rv)) continue;
        if (raw) {
            std::memcpy(rec.data(), d_->rec(r), o.recLen);
            rec[0] = ' ';
        } else {
            initBlankRecord(o, rec.data());
            for (size_t i = 0; i < src.size(); ++i) encodeField(o, rec.data(), int(i), decodeField(*d_, d_->rec(r), src[i]));
        }
        size_t at = o.recs.size();
        o.recs.resize(at + o.recLen);
        std::memcpy(o.recs.data() + at, rec.data(), o.recLen);
        ++n;
    }
    o.count = n;
    o.dirtyMark.assign(n, 0);
    o.headerDirty = true;
    out.close();
    return n;
}

uint32_t Table::appendFrom(const std::string& otherPath, const Predicate& where) {
    requireOpen();
    Table src = open(otherPath);
    if (src.d_ == d_) throw DbfError("Table " + d_->path + " cannot be appended to itself");
    std::vector<std::pair<int, int>> map;   // (target, source)
    for (size_t i = 0; i < d_->defs.size(); ++i) {
        int s = src.d_->fieldIndex(d_->defs[i].name);
        if (s >= 0) map.push_back({int(i), s});
    }
    uint32_t n = 0;
    for (uint32_t r = 1; r <= src.d_->count; ++r) {
        RecordView rv(src.d_.get(), r);
        if (!visible(*src.d_, r) || (where && !where(rv))) continue;
        Assignments a;
        a.reserve(map.size());
        for (auto [t, s] : map) a.push_back({d_->defs[size_t(t)].name, convertValue(decodeField(*src.d_, src.d_->rec(r), s), d_->defs[size_t(t)])});
        append(a);
        ++n;
    }
    return n;
}

uint32_t Table::appendDelimited(const std::string& textPath, char delim) {
    requireOpen();
    std::string p = textPath;
    if (!std::ifstream(p)) if (auto f = paths::findExisting(p)) p = *f;
    std::ifstream in(p, std::ios::binary);
    if (!in) throw DbfError("The file " + textPath + " cannot be read");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto eof = all.find('\x1A'); eof != std::string::npos) all.resize(eof);
    uint32_t n = 0;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t nl = all.find('\n', pos);
        std::string line = all.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? all.size() : nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> values;
        size_t i = 0;
        while (i <= line.size()) {
            std::string v;
            if (i < line.size() && line[i] == '"') {
                size_t close = line.find('"', i + 1);
                while (close != std::string::npos && close + 1 < line.size() && line[close + 1] != delim)
                    close = line.find('"', close + 1);
                if (close == std::string::npos) {
                    v = line.substr(i + 1);
                    i = line.size() + 1;
                } else {
                    v = line.substr(i + 1, close - i - 1);
                    i = close + 2;
                }
            } else {
                size_t d2 = line.find(delim, i);
                v = line.substr(i, d2 == std::string::npos ? std::string::npos : d2 - i);
                i = d2 == std::string::npos ? line.size() + 1 : d2 + 1;
            }
            values.push_back(std::move(v));
        }
        Assignments a;
        for (size_t f = 0; f < d_->defs.size() && f < values.size(); ++f) {
            const FieldDef& def = d_->defs[f];
            const std::string& v = values[f];
            switch (def.type) {
                case 'C': a.push_back({def.name, Value(v.substr(0, size_t(def.width)))}); break;
                case 'M': a.push_back({def.name, Value(v)}); break;
                case 'N': case 'F': case 'I': {
                    Decimal num = Decimal::parseOrZero(v).rounded(std::min(def.decimals, Decimal::kScale));
                    // a number too wide for its field is left empty rather than refusing the line
                    if (num.toString(def.decimals).size() > size_t(def.width) && def.type != 'I') num = Decimal();
                    a.push_back({def.name, Value(num)});
                    break;
                }
                default: a.push_back({def.name, convertValue(Value(v), def)}); break;
            }
        }
        append(a);
        ++n;
    }
    return n;
}

void copyTableFiles(const std::string& from, const std::string& to) {
    std::string src = Table::resolve(from);
    if (!statFile(src)) throw DbfError("Table " + src + " does not exist");
    std::string dst = resolveName(to, nullptr);
    // a target folder: keep the file name
    struct stat st;
    if (::stat(absolute(to).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string leaf = src.substr(src.find_last_of('/') + 1);
        dst = absolute(to) + (to.back() == '/' ? "" : "/") + leaf;
        if (auto found = paths::findExisting(dst)) dst = *found;
    }
    forget(dst);
    // flush what is pending in the source before copying its bytes
    {
        Cache& c = cache();
        auto it = c.byPath.find(src);
        if (it != c.byPath.end()) flushData(*it->second);
    }
    auto copyOne = [](const std::string& a, const std::string& b) {
        std::ifstream in(a, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writeFileAtomically(b, bytes, nullptr, 0, {});
    };
    std::string sbase = stripExt(src), dbase = stripExt(dst);
    for (const char* ext : {".fpt", ".tvx"}) {
        auto found = paths::findExisting(sbase + ext);
        std::string target = dbase + ext;
        if (auto existing = paths::findExisting(target)) target = *existing;
        if (found) copyOne(*found, target);
        else ::unlink(target.c_str());
    }
    copyOne(src, dst);
}

}  // namespace tav::dbf
