// Write groups: the changes of one action to the tables of a folder, journalled and
// then written, so that a crash leaves them all as before or all as after.
//
// The journal is a redo log of file operations, written whole in one write and synced
// before any table file is touched:
//   "TAVJRNL2", length of the operations (8)
//   per operation: kind (1 byte), path length (2), path relative to the folder,
//                  offset (8), length (8), bytes
//       P write the bytes at the offset   Z cut the file to the offset
//       A replace the file by the bytes   D remove the file
//   commit mark: 'C', checksum of all before it (8)
// Operations are replayed in order and replaying twice gives the same files, so a
// journal found complete is finished from its start; one without a valid mark was
// cut short before any table was written, and is dropped. Numbers are little-endian.
//
// The journal file stays in the folder between changes: once the tables are written
// and synced, its first bytes are overwritten with zeros and synced, which drops it.
// Writing over blocks the file already has, rather than making, filling and removing
// a file, spares the folder's own syncs; the bytes after the mark are what is left of
// longer journals, and are never read as one. A journal of the earlier form
// ("TAVJRNL1", its mark 'C', 0 (2), length of all before it (8), checksum (8) at the
// very end of the file) is finished or dropped the same way.
#include "platform/dbf/writegroup.h"
#include "platform/dbf/wholetable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <set>

#include "platform/dbf/tabledata.h"

namespace tav::dbf {

const char* const kJournalName = "tavwrite.jnl";

struct WriteGroup::State {
    std::string root;
    std::vector<std::shared_ptr<TableData>> tables;
    size_t faultMark = 0;   // unreported faults noted before the group began
    uint64_t writes = 0;    // writes made in the group, so that a joined one knows whether it wrote
    bool doomed = false;    // a joined group was dropped after writing, or by a failure
};

namespace {

constexpr char kMagic[8] = {'T', 'A', 'V', 'J', 'R', 'N', 'L', '2'};
constexpr char kMagicBefore[8] = {'T', 'A', 'V', 'J', 'R', 'N', 'L', '1'};
constexpr size_t kHeadLen = 8 + 8;
constexpr size_t kMarkLen = 1 + 8;
constexpr size_t kMarkLenBefore = 1 + 2 + 8 + 8;
// a journal file grown past this is cut back once its change is stored
constexpr off_t kKeptJournalBytes = off_t(1) << 20;

std::vector<WriteGroup::State*>& active() {
    static std::vector<WriteGroup::State*> a;
    return a;
}
struct Fault {
    std::string text;
    std::string table;   // the table whose writes failed; empty when not one table's
};
std::vector<Fault>& unreported() {
    static std::vector<Fault> v;
    return v;
}
std::function<void(int)>& commitHook() {
    static std::function<void(int)> h;
    return h;
}
struct Injection {
    std::string suffix;
    int error = 0;
};
Injection& injection() {
    static Injection i;
    return i;
}
bool journalOn = true;
std::function<void(const std::string&)>& ungroupedCheck() {
    static std::function<void(const std::string&)> c;
    return c;
}
int arranging = 0;   // Arranging scopes alive
bool durable = false;   // writes outside groups synced as they are written
bool committing = false;   // this process is writing a journal's operations

void step(int n) {
    if (commitHook()) commitHook()(n);
}

std::string rootOf(const std::string& folder) {
    std::string p = absolute(folder);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool covers(const std::string& root, const std::string& path) {
    return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void ioFault(const std::string& path, int e) {
    throw DbfError("Cannot write " + path + ": " + std::strerror(e));
}

void checkInjected(const std::string& path) {
    if (int e = injectedWriteError(path)) ioFault(path, e);
}

void pwriteAll(int fd, const uint8_t* p, size_t n, off_t off, const std::string& path) {
    checkInjected(path);
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, off);
        if (w < 0) {
            if (errno == EINTR) continue;
            ioFault(path, errno);
        }
        p += w;
        n -= size_t(w);
        off += w;
    }
}

void syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);   // a folder that cannot be synced (some file systems) is left as it is
    ::close(fd);
}

constexpr uint64_t kP1 = 0x9E3779B97F4A7C15ULL, kP2 = 0xC2B2AE3D27D4EB4FULL;

uint64_t checksum(const uint8_t* p, size_t n) {
    uint64_t a = 0x243F6A8885A308D3ULL ^ n, b = 0x13198A2E03707344ULL;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        uint64_t w, v;
        std::memcpy(&w, p + i, 8);
        std::memcpy(&v, p + i + 8, 8);
        a = std::rotl(a + w * kP2, 31) * kP1;
        b = std::rotl(b + v * kP2, 31) * kP1;
    }
    uint64_t tail[2] = {0, 0};
    std::memcpy(tail, p + i, n - i);
    a = std::rotl(a + tail[0] * kP2, 31) * kP1;
    b = std::rotl(b + tail[1] * kP2, 31) * kP1;
    uint64_t h = a ^ std::rotl(b, 17);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return h;
}

void put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint64_t get(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

struct Op {
    char kind;
    std::string rel;
    uint64_t offset;
    const uint8_t* bytes;
    uint64_t length;
};

class JournalWriter {
public:
    JournalWriter() {
        out_.assign(kMagic, kMagic + 8);
        put(out_, 0, 8);
    }
    void op(char kind, const std::string& rel, uint64_t offset, const uint8_t* p, size_t n) {
        out_.push_back(uint8_t(kind));
        put(out_, rel.size(), 2);
        out_.insert(out_.end(), rel.begin(), rel.end());
        put(out_, offset, 8);
        put(out_, n, 8);
        if (n) out_.insert(out_.end(), p, p + n);
    }
    std::vector<uint8_t> finish() {
        const uint64_t len = out_.size() - kHeadLen;
        for (int i = 0; i < 8; ++i) out_[8 + size_t(i)] = uint8_t(len >> (8 * i));
        const uint64_t sum = checksum(out_.data(), out_.size());
        out_.push_back('C');
        put(out_, sum, 8);
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;
};

// A relative path that stays inside the folder.
bool safeRelative(std::string_view rel) {
    if (rel.empty() || rel.front() == '/') return false;
    size_t s = 0;
    for (;;) {
        size_t t = rel.find('/', s);
        std::string_view part = rel.substr(s, t == std::string_view::npos ? std::string_view::npos : t - s);
        if (part.empty() || part == "." || part == "..") return false;
        if (t == std::string_view::npos) return true;
        s = t + 1;
    }
}

// Whether the bytes begin as a journal does (complete or not).
bool journalMagic(const uint8_t* p, size_t n) {
    return n >= 8 && (std::memcmp(p, kMagic, 8) == 0 || std::memcmp(p, kMagicBefore, 8) == 0);
}

// The operations of a complete journal; nothing when it was cut short or is not one.
std::optional<std::vector<Op>> parse(const std::vector<uint8_t>& b) {
    size_t at = 0, len = 0;   // the operations lie in [at, len)
    if (b.size() >= kHeadLen + kMarkLen && std::memcmp(b.data(), kMagic, 8) == 0) {
        const uint64_t opsLen = get(b.data() + 8, 8);
        if (opsLen > b.size() - kHeadLen - kMarkLen) return std::nullopt;
        at = kHeadLen;
        len = kHeadLen + size_t(opsLen);
        const uint8_t* mark = b.data() + len;
        if (mark[0] != 'C' || get(mark + 1, 8) != checksum(b.data(), len)) return std::nullopt;
    } else if (b.size() >= 8 + kMarkLenBefore && std::memcmp(b.data(), kMagicBefore, 8) == 0) {
        const uint8_t* mark = b.data() + b.size() - kMarkLenBefore;
        at = 8;
        len = size_t(get(mark + 3, 8));
        if (mark[0] != 'C' || get(mark + 1, 2) != 0 || len != b.size() - kMarkLenBefore) return std::nullopt;
        if (get(mark + 11, 8) != checksum(b.data(), len)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    std::vector<Op> ops;
    while (at < len) {
        if (len - at < 1 + 2) return std::nullopt;
        Op op;
        op.kind = char(b[at]);
        const size_t pl = size_t(get(&b[at + 1], 2));
        at += 3;
        if (len - at < pl + 16) return std::nullopt;
        op.rel.assign(reinterpret_cast<const char*>(&b[at]), pl);
        at += pl;
        op.offset = get(&b[at], 8);
        op.length = get(&b[at + 8], 8);
        at += 16;
        if (op.length > len - at) return std::nullopt;
        op.bytes = b.data() + at;
        at += size_t(op.length);
        if (!std::strchr("PZAD", op.kind) || !safeRelative(op.rel)) return std::nullopt;
        ops.push_back(std::move(op));
    }
    return ops;
}

// Carries out a journal's operations and syncs what they wrote.
void replay(const std::string& root, const std::vector<Op>& ops) {
    std::map<std::string, int> fds;
    std::set<std::string> dirs;
    auto closeAll = [&] {
        for (auto& [p, fd] : fds) ::close(fd);
        fds.clear();
    };
    auto fdOf = [&](const std::string& path) {
        auto it = fds.find(path);
        if (it != fds.end()) return it->second;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) ioFault(path, errno);
        fds.emplace(path, fd);
        return fd;
    };
    auto closeOne = [&](const std::string& path) {
        auto it = fds.find(path);
        if (it == fds.end()) return;
        if (::fdatasync(it->second) != 0) ioFault(path, errno);
        ::close(it->second);
        fds.erase(it);
    };
    committing = true;
    try {
        int k = 0;
        for (const Op& op : ops) {
            const std::string path = root + "/" + op.rel;
            switch (op.kind) {
                case 'P': pwriteAll(fdOf(path), op.bytes, size_t(op.length), off_t(op.offset), path); break;
                case 'Z':
                    checkInjected(path);
                    if (::ftruncate(fdOf(path), off_t(op.offset)) != 0) ioFault(path, errno);
                    break;
                case 'A':
                    closeOne(path);
                    checkInjected(path);
                    writeFileAtomically(path, {}, op.bytes, size_t(op.length), {}, true);
                    dirs.insert(dirOf(path));
                    break;
                case 'D':
                    closeOne(path);
                    if (::unlink(path.c_str()) != 0 && errno != ENOENT) ioFault(path, errno);
                    dirs.insert(dirOf(path));
                    break;
            }
            step(3 + k++);
        }
        for (auto& [path, fd] : fds)
            if (::fdatasync(fd) != 0) ioFault(path, errno);
    } catch (...) {
        committing = false;
        closeAll();
        throw;
    }
    committing = false;
    closeAll();
    for (const std::string& d : dirs) syncDir(d);
    step(3 + int(ops.size()));
}

// The journal file of a folder, opened with its lock held.
struct JournalFile {
    int fd = -1;
    off_t size = 0;
    bool made = false;   // by this open
};

// Opens the journal and holds its lock; no file when there is none (and `create` is
// false). A journal removed while we waited for its lock is opened again.
JournalFile lockJournal(const std::string& path, bool create) {
    for (;;) {
        JournalFile j;
        j.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (j.fd < 0 && errno == ENOENT && create) {
            j.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (j.fd < 0 && errno == EEXIST) continue;
            j.made = j.fd >= 0;
        }
        if (j.fd < 0) {
            if (!create && errno == ENOENT) return {};
            ioFault(path, errno);
        }
        while (::flock(j.fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                int e = errno;
                ::close(j.fd);
                ioFault(path, e);
            }
        }
        struct stat st;
        if (::fstat(j.fd, &st) == 0 && st.st_nlink > 0) {
            j.size = st.st_size;
            return j;
        }
        ::close(j.fd);
    }
}

// Drops the journal in its file: its head (the mark of a journal and the length that
// finds its commit mark) zeroed, synced when the change it held is on the disk (a
// journal that comes back after a power loss would be finished again over later
// changes). With the length gone, no later journal's head cut short can make what is
// left of this one whole again. A file grown large is cut back, which needs no sync.
void dropJournal(int fd, off_t size, const std::string& path, bool sync) {
    static const uint8_t zeros[kHeadLen] = {};
    pwriteAll(fd, zeros, sizeof zeros, 0, path);
    if (sync && ::fdatasync(fd) != 0) ioFault(path, errno);
    if (size > kKeptJournalBytes && ::ftruncate(fd, 0) != 0) ioFault(path, errno);
}

std::vector<uint8_t> readAll(int fd, const std::string& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0) throw DbfError("Cannot read " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> b(size_t(st.st_size));
    size_t got = 0;
    while (got < b.size()) {
        ssize_t n = ::pread(fd, b.data() + got, b.size() - got, off_t(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw DbfError("Cannot read " + path + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        got += size_t(n);
    }
    b.resize(got);
    return b;
}

// With the journal's lock held: finishes a complete journal, then drops it; true when
// there was a change to finish.
bool finishLocked(const std::string& root, const std::string& path, const JournalFile& j) {
    const std::vector<uint8_t> bytes = readAll(j.fd, path);
    const auto ops = parse(bytes);
    try {
        if (ops) replay(root, *ops);
        // a journal cut short that comes back after a power loss is only dropped again
        if (journalMagic(bytes.data(), bytes.size())) dropJournal(j.fd, j.size, path, ops.has_value());
    } catch (const DbfError& e) {
        watchOwnJournalDone(root, true);
        throw DbfError("The tables of " + root + " are not readable: the change in " + path +
                       " could not be finished (" + e.what() + ")");
    }
    watchOwnJournalDone(root, false);
    return ops.has_value();
}

// Whether the file begins as a journal: a look that opens no lock.
bool holdsJournal(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t head[8];
    const bool is = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) && journalMagic(head, sizeof head);
    ::close(fd);
    return is;
}

// What the cache holds of the tables below a folder is read again.
void rereadBelow(const std::string& root) {
    std::vector<std::shared_ptr<TableData>> below;
    for (auto& [key, d] : cache().byPath)
        if (key == d->path && covers(root, d->path)) below.push_back(d);
    for (auto& d : below) {
        // a work table's rows are in memory only, and no group writes them
        if (d->group || d->scratch) continue;
        if (d->shared || d->exclusive) {
            d->suspect = true;
            d->stamp = {};
        } else {
            forget(d->path);
        }
    }
}

std::string tableNames(const std::vector<std::shared_ptr<TableData>>& tables) {
    std::string out;
    for (const auto& d : tables) out += (out.empty() ? "" : ", ") + leafOf(d->path);
    return out;
}

std::vector<std::string> faultsSince(size_t mark) {
    auto& u = unreported();
    std::vector<std::string> out;
    for (size_t i = mark; i < u.size(); ++i) out.push_back(u[i].text);
    if (mark < u.size()) u.resize(mark);
    return out;
}

// Takes the faults noted before `mark` of tables below `root`: writes no one heard had
// failed, on which a change of the same tables must not be built.
std::vector<std::string> earlierFaultsBelow(const std::string& root, size_t mark) {
    auto& u = unreported();
    std::vector<std::string> out;
    std::vector<Fault> kept;
    for (size_t i = 0; i < u.size(); ++i) {
        if (i < mark && covers(root, u[i].table)) out.push_back(u[i].text);
        else kept.push_back(std::move(u[i]));
    }
    u = std::move(kept);
    return out;
}

void dropChanges(WriteGroup::State& s) {
    for (auto& d : s.tables) {
        d->group = nullptr;
        d->wholePending = d->memoWholePending = false;
        if (d->shared || d->exclusive) {
            reloadTable(*d);
        } else {
            try {
                forget(d->path);
            } catch (const DbfError&) {
            }
        }
    }
    s.tables.clear();
}

void unregister(WriteGroup::State* s) {
    auto& a = active();
    a.erase(std::remove(a.begin(), a.end(), s), a.end());
}

// What a commit writes of one table beyond its journal: the header it leaves and how
// its tag file changes.
struct Written {
    std::vector<uint8_t> header;
    TagFileChange tags;
};

// The journal's operations for one table's pending changes.
void journalTable(JournalWriter& j, const std::string& root, TableData& d, std::vector<Written>& written) {
    auto rel = [&](const std::string& path) {
        if (!covers(root, path)) throw DbfError("Table " + path + " lies outside " + root);
        return path.substr(root.size() + 1);
    };
    Written& out = written.emplace_back();
    if (d.memoWholePending) {
        j.op('A', rel(d.memoPath), 0, d.memo.data(), d.memo.size());
    } else if (d.memoDirtyFrom != SIZE_MAX) {
        const size_t from = std::min(d.memoDirtyFrom, d.memo.size());
        if (from < d.memo.size()) j.op('P', rel(d.memoPath), from, d.memo.data() + from, d.memo.size() - from);
        j.op('P', rel(d.memoPath), 0, d.memo.data(), 8);
    }
    const bool records = !d.dirtyRecs.empty() || d.flushedCount != d.count || d.headerDirty;
    if (d.wholePending) {
        std::vector<uint8_t> file = buildHeader(d);
        file.insert(file.end(), d.recs.data(), d.recs.data() + d.recs.size());
        file.push_back(0x1A);
        j.op('A', rel(d.path), 0, file.data(), file.size());
        out.header.assign(file.begin(), file.begin() + d.headerLen);
    } else if (records) {
        noteRecordsWritten(d, d.flushedCount);
        std::sort(d.dirtyRecs.begin(), d.dirtyRecs.end());
        const std::string r = rel(d.path);
        for (size_t i = 0; i < d.dirtyRecs.size();) {
            size_t k = i;
            while (k + 1 < d.dirtyRecs.size() && d.dirtyRecs[k + 1] == d.dirtyRecs[k] + 1) ++k;
            const uint32_t first = d.dirtyRecs[i];
            j.op('P', r, uint64_t(d.headerLen) + uint64_t(first) * d.recLen, d.recs.data() + size_t(first) * d.recLen,
                 size_t(d.dirtyRecs[k] - first + 1) * d.recLen);
            i = k + 1;
        }
        if (d.count > d.flushedCount) {
            const size_t from = size_t(d.flushedCount) * d.recLen;
            j.op('P', r, uint64_t(d.headerLen) + from, d.recs.data() + from, d.recs.size() - from);
        }
        const uint8_t eof = 0x1A;
        const uint64_t end = uint64_t(d.headerLen) + uint64_t(d.count) * d.recLen;
        j.op('P', r, end, &eof, 1);
        if (d.count < d.flushedCount) j.op('Z', r, end + 1, nullptr, 0);
        std::vector<uint8_t> h = buildHeader(d);
        j.op('P', r, 0, h.data(), 12);
        out.header = std::move(h);
    }
    // the tag file: its stamp alone when no member came or went, else the bytes that
    // differ from the file as last seen, else the whole file
    out.tags = tagFileChange(d, records || d.wholePending, d.wholePending);
    const TagFileChange& t = out.tags;
    switch (t.kind) {
        case TagFileChange::None: break;
        case TagFileChange::Remove: j.op('D', rel(d.tagPath), 0, nullptr, 0); break;
        case TagFileChange::Whole:
            j.op('A', rel(d.tagPath), 0, reinterpret_cast<const uint8_t*>(t.text->data()), t.text->size());
            break;
        case TagFileChange::Patch:
            j.op('P', rel(d.tagPath), t.at, reinterpret_cast<const uint8_t*>(t.bytes.data()), t.bytes.size());
            if (t.cutTo != SIZE_MAX) j.op('Z', rel(d.tagPath), t.cutTo, nullptr, 0);
            break;
    }
}

// The table's state once its changes are on the disk; without what was written (the
// change was left in the journal), what this process knows of its tag file is dropped.
void settle(TableData& d, Written* written) {
    for (uint32_t r : d.dirtyRecs) d.dirtyMark[r] = 0;
    d.dirtyRecs.clear();
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& header = written ? written->header : none;
    if (d.wholePending) {
        d.header = header;
        if (d.fd >= 0) {
            ::close(d.fd);
            d.fd = -1;
        }
    } else if (header.size() >= 12) {
        std::copy(header.begin(), header.begin() + 12, d.header.begin());
    }
    d.flushedCount = d.count;
    d.headerDirty = false;
    d.memoDirtyFrom = SIZE_MAX;
    if (written) {
        tagFileStored(d, written->tags);
    } else {
        d.tagFile = {};
        d.tagsDirty = d.tagStampDirty = false;
    }
    d.wholePending = d.memoWholePending = false;
    if (auto st = statFile(d.path)) d.stamp = *st;
    d.group = nullptr;
}

}  // namespace

// Whether a table's pending change can be written in place without a journal and
// still be whole or absent after a crash, its tag file untouched (no tag came, went or
// was judged anew, and none keeps a list of members whose stamp follows the rows):
//  - rows added at the end, with their memo text: the new rows reach the disk before
//    the header counts them;
//  - rows changed, the count kept, that lie side by side within one page of the file:
//    one write of one page, which a killed process makes whole or not at all. Their
//    memo text goes first, and only the rows point at it; the header changes only in
//    its date of the last change;
//  - the table written anew (packed, its columns changed), its memo text as it was: the
//    new file is renamed over the old one.
static bool storedInPlace(const TableData& d) {
    constexpr uint64_t kPage = 4096;
    if (d.memoWholePending || d.tagsDirty || d.tagStampDirty ||
        std::any_of(d.tags.begin(), d.tags.end(), [](const TagState& t) { return t.variableFilter; }))
        return false;
    if (d.wholePending) return d.memoDirtyFrom == SIZE_MAX;
    if (d.dirtyRecs.empty()) return d.count > d.flushedCount;
    if (d.count != d.flushedCount || d.headerDirty) return false;
    const auto [lo, hi] = std::minmax_element(d.dirtyRecs.begin(), d.dirtyRecs.end());
    if (size_t(*hi - *lo) + 1 != d.dirtyRecs.size()) return false;
    const uint64_t from = uint64_t(d.headerLen) + uint64_t(*lo) * d.recLen;
    const uint64_t to = uint64_t(d.headerLen) + (uint64_t(*hi) + 1) * d.recLen;
    return from / kPage == (to - 1) / kPage;
}

// ---------------------------------------------------------------- engine side
bool pendingWrites(const TableData& d) {
    return !d.dirtyRecs.empty() || d.flushedCount != d.count || d.headerDirty || d.memoDirtyFrom != SIZE_MAX ||
           d.tagsDirty || d.wholePending || d.memoWholePending;
}

namespace {
WriteCheck& writeCheck() {
    static WriteCheck check;
    return check;
}
}  // namespace

void setWriteCheck(WriteCheck check) { writeCheck() = std::move(check); }

void enlistWrite(const std::shared_ptr<TableData>& d, bool unchecked) {
    if (d->scratch) return;   // a work table is nobody's stored data
    if (const WriteCheck& check = writeCheck()) check(d->path);
    if (d->group) {
        ++static_cast<WriteGroup::State*>(d->group)->writes;
        return;
    }
    auto& a = active();
    for (auto it = a.rbegin(); it != a.rend(); ++it) {
        if (!covers((*it)->root, d->path)) continue;
        if (pendingWrites(*d)) flushData(*d);   // what was written before the group is not the group's
        d->group = *it;
        (*it)->tables.push_back(d);
        ++(*it)->writes;
        return;
    }
    if (ungroupedCheck() && !d->output && !unchecked && arranging == 0) ungroupedCheck()(d->path);
}

void leaveGroup(TableData& d) {
    auto* s = static_cast<WriteGroup::State*>(d.group);
    if (!s) return;
    d.group = nullptr;
    std::erase_if(s->tables, [&](const std::shared_ptr<TableData>& t) { return t.get() == &d; });
}

bool durableWrites() { return durable; }

void noteWriteFault(const std::string& what, const std::string& table) { unreported().push_back({what, table}); }

int injectedWriteError(const std::string& path) {
    const Injection& i = injection();
    if (!i.error) return 0;
    if (i.suffix.empty() || (path.size() >= i.suffix.size() && path.compare(path.size() - i.suffix.size(), i.suffix.size(), i.suffix) == 0))
        return i.error;
    return 0;
}

void recoverJournalsAbove(const std::string& tablePath) {
    if (committing) return;
    std::string dir = dirOf(absolute(tablePath));
    for (int up = 0; up < 4 && dir.size() > 1; ++up) {
        // a folder whose watch began before a look found no journal has none while
        // the watch reports none coming
        if (!watchKnowsNoJournal(dir)) {
            const bool watched = watchFolder(dir);
            if (holdsJournal(dir + "/" + kJournalName)) recoverFolder(dir);
            else if (watched) watchNoJournalFound(dir);
        }
        dir = dirOf(dir);
    }
}

bool recoverFolder(const std::string& folder) {
    if (committing) return false;
    const std::string root = rootOf(folder);
    const std::string path = root + "/" + kJournalName;
    const JournalFile j = lockJournal(path, false);
    if (j.fd < 0) return false;
    bool finished = false;
    try {
        finished = finishLocked(root, path, j);
    } catch (...) {
        ::close(j.fd);
        throw;
    }
    ::close(j.fd);
    if (finished) rereadBelow(root);
    return finished;
}

std::string tableFolder(const std::string& tablePath) { return dirOf(resolveName(tablePath, nullptr)); }

std::vector<std::string> takeUnreportedWriteFaults() {
    std::vector<std::string> out;
    for (Fault& f : unreported()) out.push_back(std::move(f.text));
    unreported().clear();
    return out;
}

// ------------------------------------------------------------------ the group
WriteGroup::WriteGroup(const std::string& folder) : folder_(rootOf(folder)), unwinding_(std::uncaught_exceptions()) {
    if (!journalOn) return;
    for (State* s : active())
        if (s->root == folder_ || covers(s->root, folder_)) {
            state_ = s;
            joined_ = true;
            writesAtStart_ = s->writes;
            return;
        }
    state_ = new State;
    state_->root = folder_;
    state_->faultMark = unreported().size();
    active().push_back(state_);
}

WriteGroup::~WriteGroup() {
    if (done_ || !state_) return;
    // left by an exception: the action failed and nothing of it is stored; left after
    // writes without a commit: a fault of the caller, told; left without writes (a
    // refusal): nothing to say
    const bool unwinding = std::uncaught_exceptions() > unwinding_;
    const bool wrote = state_->writes != writesAtStart_;
    if (!unwinding && wrote)
        noteWriteFault("The changes to the tables of " + folder_ + " were not stored: the action ended without storing them");
    if (joined_) {
        if (unwinding || wrote) state_->doomed = true;
        return;
    }
    unregister(state_);
    try {
        dropChanges(*state_);
    } catch (...) {
    }
    delete state_;
}

void WriteGroup::rollback() {
    if (done_) return;
    done_ = true;
    if (!state_) return;
    if (joined_) {
        state_->doomed = true;
        return;
    }
    unregister(state_);
    dropChanges(*state_);
    delete state_;
    state_ = nullptr;
}

void WriteGroup::commit() {
    if (done_) throw DbfError("The changes to the tables of " + folder_ + " were already stored or dropped");
    done_ = true;
    if (!state_) {
        std::vector<std::string> faults = takeUnreportedWriteFaults();
        if (faults.empty()) return;
        std::string text;
        for (const std::string& f : faults) text += (text.empty() ? "=> " : "\n=> ") + f;
        throw DbfError(text);
    }
    if (joined_) return;
    std::unique_ptr<State> s(state_);
    state_ = nullptr;
    unregister(s.get());
    auto fail = [&](const std::vector<std::string>& lines, const std::string& closing) {
        std::string text;
        for (const std::string& l : lines) text += (text.empty() ? "=> " : "\n=> ") + l;
        throw DbfError(text + "\n" + closing);
    };
    if (s->doomed) {
        dropChanges(*s);
        std::vector<std::string> lines = faultsSince(s->faultMark);
        fail(lines, "Nothing of this change was stored.");
    }
    // a write to these tables that failed unheard before the action: its change would
    // rest on rows that are not stored
    if (std::vector<std::string> earlier = earlierFaultsBelow(s->root, s->faultMark); !earlier.empty()) {
        s->faultMark -= std::min(s->faultMark, earlier.size());
        dropChanges(*s);
        rereadBelow(s->root);
        for (const std::string& f : faultsSince(s->faultMark)) earlier.push_back(f);
        fail(earlier, "An earlier change to these tables was not stored, so nothing of this change was stored either.");
    }
    std::vector<std::shared_ptr<TableData>> tables;
    for (auto& d : s->tables)
        if (pendingWrites(*d)) tables.push_back(d);
        else d->group = nullptr;
    s->tables = tables;

    // one table whose change a crash leaves whole or absent without a journal
    if (tables.size() == 1 && storedInPlace(*tables[0])) {
        TableData& d = *tables[0];
        try {
            if (d.wholePending) {
                Written w;
                w.header = buildHeader(d);
                checkInjected(d.path);
                writeFileAtomically(d.path, w.header, d.recs.data(), d.recs.size(), {0x1A}, true);
                syncDir(dirOf(d.path));
                settle(d, &w);
            } else {
                d.group = nullptr;
                flushData(d);
                if (d.fd >= 0 && ::fdatasync(d.fd) != 0) ioFault(d.path, errno);
            }
        } catch (const DbfError& e) {
            d.group = nullptr;
            d.wholePending = false;
            // read back as the file holds it: its header counts new rows last, and a file
            // written anew replaces the old one last
            try {
                if (d.shared || d.exclusive) reloadTable(d);
                else forget(d.path);
            } catch (const DbfError&) {
            }
            std::vector<std::string> lines = {e.what()};
            for (const std::string& f : faultsSince(s->faultMark)) lines.push_back(f);
            fail(lines, "Nothing of this change was stored (" + leafOf(d.path) + "), unless its last step failed.");
        }
        tables.clear();
    }

    std::vector<Written> written;
    const std::string path = s->root + "/" + kJournalName;
    if (!tables.empty()) {
        std::vector<uint8_t> bytes;
        JournalFile jf;
        bool ours = false;   // the journal file is being written with this change
        try {
            JournalWriter j;
            for (auto& d : tables) journalTable(j, s->root, *d, written);
            bytes = j.finish();
            jf = lockJournal(path, true);
            uint8_t head[8];
            if (jf.size >= 8 && ::pread(jf.fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
                journalMagic(head, sizeof head) && finishLocked(s->root, path, jf)) {
                // left by a process that stopped: its change comes first, and what this
                // one read before may no longer be what the tables hold
                ::close(jf.fd);
                jf.fd = -1;
                throw DbfError("Another program's unfinished change to the tables of " + s->root +
                               " was finished first; do this again");
            }
            ours = true;
            pwriteAll(jf.fd, bytes.data(), bytes.size(), 0, path);
            step(1);
            if (::fdatasync(jf.fd) != 0) ioFault(path, errno);
            // a journal file new to the folder: its name on the disk before any table changes
            if (jf.made) syncDir(s->root);
            step(2);
        } catch (const DbfError& e) {
            if (jf.fd >= 0) {
                if (ours) {
                    // no table was touched: what part of the journal was written goes
                    static const uint8_t zeros[kHeadLen] = {};
                    [[maybe_unused]] ssize_t w = ::pwrite(jf.fd, zeros, sizeof zeros, 0);
                    watchOwnJournalDone(s->root, false);
                }
                ::close(jf.fd);
            }
            const std::string names = tableNames(tables);
            dropChanges(*s);
            rereadBelow(s->root);
            std::vector<std::string> lines = {e.what()};
            for (const std::string& f : faultsSince(s->faultMark)) lines.push_back(f);
            fail(lines, "Nothing of this change was stored (" + names + ").");
        }
        const std::vector<Op> ops = *parse(bytes);
        try {
            replay(s->root, ops);
            dropJournal(jf.fd, std::max(jf.size, off_t(bytes.size())), path, true);
        } catch (const DbfError& e) {
            watchOwnJournalDone(s->root, true);
            ::close(jf.fd);
            // the journal holds the change: it is finished when the tables are next read
            for (auto& d : tables) {
                settle(*d, nullptr);
                d->stamp = {};
                d->suspect = true;
                if (!d->shared && !d->exclusive) forget(d->path);
            }
            std::vector<std::string> lines = {e.what()};
            for (const std::string& f : faultsSince(s->faultMark)) lines.push_back(f);
            fail(lines, "The change (" + tableNames(tables) + ") is kept in " + path +
                            " and is finished when these tables are next opened.");
        }
        watchOwnJournalDone(s->root, false);
        ::close(jf.fd);
        step(4 + int(ops.size()));
        for (size_t i = 0; i < tables.size(); ++i) settle(*tables[i], &written[i]);
    }
    std::vector<std::string> faults = faultsSince(s->faultMark);
    if (!faults.empty()) fail(faults, "The rest of the change was stored.");
}

namespace testing {
void setCommitHook(std::function<void(int step)> hook) { commitHook() = std::move(hook); }
void failWritesTo(const std::string& suffix, int error) { injection() = {suffix, error}; }
void useJournal(bool on) { journalOn = on; }
void syncUngroupedWrites(bool on) { durable = on; }
void setUngroupedWriteCheck(std::function<void(const std::string& path)> check) { ungroupedCheck() = std::move(check); }
Arranging::Arranging() { ++arranging; }
Arranging::~Arranging() { --arranging; }
Table arranged(Table t) {
    t.unchecked_ = true;
    return t;
}
bool journalHeld(const std::string& folder) { return holdsJournal(rootOf(folder) + "/" + kJournalName); }
void forgetIdleTables() {
    std::vector<std::shared_ptr<TableData>> idle;
    for (auto& [key, d] : cache().byPath)
        if (key == d->path && !d->shared && !d->exclusive && !d->group) idle.push_back(d);
    for (auto& d : idle) forget(d->path);
}
}  // namespace testing

}  // namespace tav::dbf
