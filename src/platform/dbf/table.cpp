// Table handles: opening and closing, reading records, writes and their flushing.
#include "platform/dbf/table.h"
#include "platform/dbf/wholetable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/dbf/columns.h"
#include "platform/dbf/tabledata.h"
#include "platform/paths/paths.h"

namespace tav::dbf {

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string upperName(std::string_view s) {
    std::string out(s);
    for (char& c : out) if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

bool sameName(std::string_view a, std::string_view b) { return upperName(a) == upperName(b); }

// ------------------------------------------------------------ file writes
namespace {

void pwriteAll(int fd, const uint8_t* p, size_t n, off_t off, const std::string& path) {
    if (int e = injectedWriteError(path)) throw DbfError("Cannot write " + path + ": " + std::strerror(e));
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

}  // namespace

void flushData(TableData& d) {
    if (inGroup(d)) return;   // the group writes it
    if (d.scratch) {
        // nobody else reads a work table: its rows count as written where they are
        for (uint32_t r : d.dirtyRecs) d.dirtyMark[r] = 0;
        d.dirtyRecs.clear();
        d.flushedCount = d.count;
        d.headerDirty = false;
        d.memoDirtyFrom = SIZE_MAX;
        d.tagsDirty = d.tagStampDirty = false;
        return;
    }
    bool recordsPending = !d.dirtyRecs.empty() || d.flushedCount != d.count || d.headerDirty;
    if (d.memoDirtyFrom != SIZE_MAX) {
        int mfd = ::open(d.memoPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (mfd < 0) throw DbfError("Cannot write " + d.memoPath + ": " + std::strerror(errno));
        try {
            size_t from = std::min(d.memoDirtyFrom, d.memo.size());
            if (from < d.memo.size()) pwriteAll(mfd, d.memo.data() + from, d.memo.size() - from, off_t(from), d.memoPath);
            pwriteAll(mfd, d.memo.data(), 8, 0, d.memoPath);
            // memo text of new records on the disk before the records that point at it
            if ((recordsPending || durableWrites()) && ::fdatasync(mfd) != 0)
                throw DbfError("Cannot write " + d.memoPath + ": " + std::strerror(errno));
        } catch (...) {
            ::close(mfd);
            throw;
        }
        ::close(mfd);
        d.memoDirtyFrom = SIZE_MAX;
    }
    if (recordsPending) {
        noteRecordsWritten(d, d.flushedCount);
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
        const bool grows = d.count > d.flushedCount;
        if (grows) {
            size_t from = size_t(d.flushedCount) * d.recLen;
            pwriteAll(d.fd, d.recs.data() + from, d.recs.size() - from, off_t(d.headerLen) + off_t(from), d.path);
        }
        uint8_t eof = 0x1A;
        off_t end = off_t(d.headerLen) + off_t(d.count) * d.recLen;
        pwriteAll(d.fd, &eof, 1, end, d.path);
        if (d.count < d.flushedCount && ::ftruncate(d.fd, end + 1) != 0)
            throw DbfError("Cannot write " + d.path + ": " + std::strerror(errno));
        // new records on the disk before the header counts them, so that neither a
        // killed process nor a power loss leaves a count of records that are not there
        if (grows) {
            if (::fdatasync(d.fd) != 0) throw DbfError("Cannot write " + d.path + ": " + std::strerror(errno));
            testing::runRewriteHook(3);
        }
        std::vector<uint8_t> h = buildHeader(d);
        std::copy(h.begin(), h.begin() + 12, d.header.begin());
        pwriteAll(d.fd, d.header.data(), 12, 0, d.path);
        if (durableWrites() && ::fdatasync(d.fd) != 0)
            throw DbfError("Cannot write " + d.path + ": " + std::strerror(errno));
        d.flushedCount = d.count;
        d.headerDirty = false;
        refreshStamp(d);
        // member lists carry a stamp of the records: it must follow them
        if (std::any_of(d.tags.begin(), d.tags.end(), [](const TagState& t) { return t.variableFilter; }))
            d.tagStampDirty = true;
    }
    if (d.tagsDirty || d.tagStampDirty) writeTagFile(d);
}

// ---------------------------------------------------------------- RecordView
namespace {
const TableData& of(const detail::RecordLayout* t) { return static_cast<const TableData&>(*t); }
}  // namespace

Value RecordView::field(int index) const {
    const TableData* d = &of(t_);
    if (index < 0 || size_t(index) >= d->fields.size())
        throw DbfError("Table " + d->path + ": no field number " + std::to_string(index + 1));
    return decodeField(*d, d->rec(recno_), index);
}

bool RecordView::deleted() const { return rec()[0] == '*'; }

int RecordView::index(std::string_view name) const {
    const TableData* d = &of(t_);
    int i = d->fieldIndex(name);
    if (i < 0) throw DbfError("Table " + d->path + " has no field " + std::string(name));
    return i;
}

std::string_view RecordView::raw(int index) const {
    const TableData* d = &of(t_);
    const FieldInfo& f = d->fields[size_t(index)];
    return std::string_view(reinterpret_cast<const char*>(d->rec(recno_) + f.offset), size_t(f.def.width));
}

namespace {

// The length of a field's text without its trailing blanks. Words of eight bytes
// in a fixed order per width, without a branch on the text: the lengths of a
// column's values vary from row to row, and guessing them costs more than reading.
// `before` is how many bytes of the record precede the field: a narrow field is read
// as the word that ends with it, its bytes before the field taken as blanks.
inline size_t trimmedWidth(const char* p, size_t width, size_t before) {
    constexpr uint64_t kBlanks = 0x2020202020202020ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
    if (width < 8) {
        const size_t pad = 8 - width;
        if (before < pad) {
            while (width > 0 && p[width - 1] == ' ') --width;
            return width;
        }
        uint64_t w;
        std::memcpy(&w, p - pad, 8);
        const uint64_t padMask = (1ULL << (8 * pad)) - 1;
        w = (w & ~padMask) | (kBlanks & padMask);
        uint64_t t = w ^ kBlanks;
        uint64_t other = (((t & kLow7) + kLow7) | t) & kHigh;
        return other ? 8 - size_t(__builtin_clzll(other) >> 3) - pad : 0;
    }
    size_t n = 0;
    auto word = [&](size_t start) {
        uint64_t w;
        std::memcpy(&w, p + start, 8);
        uint64_t t = w ^ kBlanks;
        uint64_t other = (((t & kLow7) + kLow7) | t) & kHigh;   // bit 7 of each byte that is not a blank
        size_t end = start + 8 - size_t(__builtin_clzll(other | 1) >> 3);
        n = other ? end : n;
    };
    for (size_t start = 0; start + 8 <= width; start += 8) word(start);
    if (width % 8) word(width - 8);
    return n;
}

inline bool nullIn(const TableData& d, const uint8_t* rec, const FieldInfo& f) {
    return f.nullBit >= 0 && ((rec[d.nullFlagsOffset + f.nullBit / 8] >> (f.nullBit % 8)) & 1);
}

}  // namespace

bool RecordView::isNull(int index) const {
    const TableData* d = &of(t_);
    return nullIn(*d, d->rec(recno_), d->fields[size_t(index)]);
}

std::string_view RecordView::generalText(int index) const {
    const TableData* d = &of(t_);
    const FieldInfo& f = d->fields[size_t(index)];
    if (nullIn(*d, d->rec(recno_), f)) return {};
    if (f.def.type == 'M') {
        const uint8_t* p = d->rec(recno_) + f.offset;
        uint32_t block = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        if (block == 0) return {};
        uint64_t off = uint64_t(block) * d->memoBlock;
        if (off + 8 > d->memo.size()) throw DbfError("Table " + d->path + " is damaged: a memo points past the end of " + d->memoPath);
        const uint8_t* m = &d->memo[off + 4];
        uint32_t len = (uint32_t(m[0]) << 24) | (uint32_t(m[1]) << 16) | (uint32_t(m[2]) << 8) | m[3];
        if (off + 8 + len > d->memo.size()) throw DbfError("Table " + d->path + " is damaged: a memo runs past the end of " + d->memoPath);
        return std::string_view(reinterpret_cast<const char*>(&d->memo[off + 8]), len);
    }
    if (f.def.type != 'C') throw DbfError("Table " + d->path + ": field " + f.def.name + " is not text");
    const char* p = reinterpret_cast<const char*>(d->rec(recno_) + f.offset);
    return std::string_view(p, trimmedWidth(p, size_t(f.def.width), f.offset));
}

Decimal RecordView::generalNumber(int index) const {
    const TableData* d = &of(t_);
    const FieldInfo& f = d->fields[size_t(index)];
    const uint8_t* rec = d->rec(recno_);
    if (f.def.type == 'I') return Decimal(int64_t(int32_t(uint32_t(rec[f.offset]) | (uint32_t(rec[f.offset + 1]) << 8) |
                                                          (uint32_t(rec[f.offset + 2]) << 16) | (uint32_t(rec[f.offset + 3]) << 24))));
    if (f.def.type != 'N' && f.def.type != 'F') throw DbfError("Table " + d->path + ": field " + f.def.name + " is not a number");
    if (nullIn(*d, rec, f)) return Decimal();
    return numberIn(*d, rec, index);
}

Date RecordView::generalDate(int index) const {
    const TableData* d = &of(t_);
    const FieldInfo& f = d->fields[size_t(index)];
    if (f.def.type != 'D') throw DbfError("Table " + d->path + ": field " + f.def.name + " is not a date");
    const uint8_t* rec = d->rec(recno_);
    if (nullIn(*d, rec, f)) return Date();
    return Date::fromJulian(detail::dateJulian(rec, d->fieldReads[size_t(index)]));
}

bool RecordView::generalBoolean(int index) const {
    const TableData* d = &of(t_);
    const FieldInfo& f = d->fields[size_t(index)];
    if (f.def.type != 'L') throw DbfError("Table " + d->path + ": field " + f.def.name + " is not a logical");
    if (isNull(index)) return false;
    char c = char(d->rec(recno_)[f.offset]);
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// ------------------------------------------------------------------- Table
namespace {
// The table whose pending writes the last failed close could not write.
std::string& failedClosePath() {
    static std::string path;
    return path;
}
}  // namespace

Table::Table(std::shared_ptr<TableData> d, OpenMode mode) : d_(std::move(d)), mode_(mode) {
    if (mode_ == OpenMode::Exclusive) ++d_->exclusive;
    else ++d_->shared;
}

Table::Table(Table&& o) noexcept : d_(std::move(o.d_)), mode_(o.mode_), unchecked_(o.unchecked_) {}

Table& Table::operator=(Table&& o) noexcept {
    if (this != &o) {
        try {
            close();
        } catch (const std::exception& e) {
            noteWriteFault(e.what(), failedClosePath());
        }
        d_ = std::move(o.d_);
        mode_ = o.mode_;
        unchecked_ = o.unchecked_;
    }
    return *this;
}

Table::~Table() {
    try {
        close();
    } catch (const std::exception& e) {
        // a destructor cannot throw: the failure waits for the action's write group
        // (or whoever takes the unreported faults) to report it
        noteWriteFault(e.what(), failedClosePath());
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
    if (last) lastHandleClosed(*d);
    if (failure) {
        failedClosePath() = d->path;
        std::rethrow_exception(failure);
    }
}

void Table::flush() {
    requireOpen();
    flushData(*d_);
}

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

void Table::createScratch(const std::string& path, const FieldList& fields, Format format) {
    create(path, fields, format);
    Table t = open(path, OpenMode::Exclusive);
    t.d_->scratch = true;
}

void Table::markOutput() {
    requireOpen();
    d_->output = true;
}

void Table::requireOpen() const {
    if (!d_) throw DbfError("The table is not open");
}

namespace {
WholeTableCheck& wholeTableCheck() {
    static WholeTableCheck check;
    return check;
}
}  // namespace

void setWholeTableCheck(WholeTableCheck check) { wholeTableCheck() = std::move(check); }

void checkWholeTableWork(const std::string& path) {
    if (wholeTableCheck()) wholeTableCheck()(path);
}

void Table::requireExclusive(const char* what) const {
    requireOpen();
    if (mode_ != OpenMode::Exclusive)
        throw DbfError("Table " + d_->path + " must be opened exclusively to " + what);
    checkWholeTableWork(d_->path);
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

void setValues(TableData& d, uint8_t* rec, const Assignments& values) {
    // callers mostly name fields in table order: try the next field first
    size_t next = 0;
    for (const auto& [name, v] : values) {
        int i = next < d.defs.size() && equalsUpper(name, d.defs[next].name) ? int(next) : d.fieldIndex(name);
        if (i < 0) throw DbfError("Table " + d.path + " has no field " + name);
        encodeField(d, rec, i, v);
        next = size_t(i) + 1;
    }
}

}  // namespace

namespace {

// Adds one record whose bytes `fill` writes over a blank one (with `blank` false,
// `fill` writes every byte itself). The row's keys are worked out before anything is
// kept: a key or a value that cannot be made refuses the row, and nothing of it stays.
template <class Fill>
uint32_t appendRecord(TableData& d, Fill&& fill, bool blank = true) {
    const size_t at = d.recs.size();
    const size_t memoBefore = d.memo.size();
    const uint32_t memoNext = memoBefore >= 4 ? (uint32_t(d.memo[0]) << 24 | uint32_t(d.memo[1]) << 16 | uint32_t(d.memo[2]) << 8 | d.memo[3]) : 0;
    d.recs.resize(at + d.recLen);
    uint8_t* rec = d.recs.data() + at;
    if (blank) initBlankRecord(d, rec);
    const uint32_t recno = d.count + 1;
    std::vector<std::optional<std::string>> keys(d.tags.size());
    try {
        fill(rec);
        RecordView rv(&d, recno);
        for (size_t i = 0; i < d.tags.size(); ++i)
            if (maintained(d, d.tags[i]) && tagAccepts(d.tags[i], rv)) keys[i] = tagKey(d.tags[i], rv);
    } catch (...) {
        d.recs.resize(at);
        if (d.memo.size() > memoBefore) {
            d.memo.resize(memoBefore);
            for (int i = 0; i < 4; ++i) d.memo[size_t(i)] = uint8_t(memoNext >> (24 - 8 * i));
        }
        throw;
    }
    d.count = recno;
    d.dirtyMark.push_back(0);
    d.headerDirty = true;
    for (size_t i = 0; i < d.tags.size(); ++i) {
        if (!keys[i]) continue;
        tagInsert(d.tags[i], {std::move(*keys[i]), recno});
        if (d.tags[i].variableFilter) d.tagsDirty = true;
    }
    return recno;
}

// Whether a field's bytes mean the same in both tables, so that they can be copied
// as they stand: the same type and size, no null flag and no memo block number.
bool sameBytes(const FieldDef& a, const FieldDef& b) {
    if (a.type != b.type || a.width != b.width || a.decimals != b.decimals || a.nullable || b.nullable) return false;
    switch (a.type) {
        case 'C': case 'N': case 'F': case 'D': case 'L': case 'I': case 'Y': case 'T': case 'B': return true;
        default: return false;
    }
}

}  // namespace

uint32_t Table::append(const Assignments& values) {
    requireOpen();
    enlistWrite(d_, unchecked_);
    TableData& d = *d_;
    return appendRecord(d, [&](uint8_t* rec) { setValues(d, rec, values); });
}

uint32_t Table::appendFrom(const std::string& otherPath, const Predicate& where) {
    return appendFrom(otherPath, where, RowFill());
}

uint32_t Table::appendFrom(const std::string& otherPath, const Predicate& where, const RowFill& fill,
                           const RowFill& ahead) {
    requireOpen();
    const Table src = open(otherPath);
    if (src.d_ == d_) throw DbfError("Table " + d_->path + " cannot be appended to itself");
    TableData& d = *d_;
    const TableData& s = *src.d_;
    // the columns of both, by name: those whose bytes mean the same are copied whole,
    // neighbours in both tables as one run of bytes; the others are converted
    struct Span {
        uint32_t to, from, width;
    };
    struct Column {
        int target, source;
    };
    std::vector<Span> spans;
    std::vector<Column> converted;
    for (size_t i = 0; i < d.defs.size(); ++i) {
        const int k = s.fieldIndex(d.defs[i].name);
        if (k < 0) continue;
        const FieldInfo &t = d.fields[i], &f = s.fields[size_t(k)];
        if (!sameBytes(t.def, f.def)) {
            converted.push_back({int(i), k});
            continue;
        }
        const uint32_t width = uint32_t(t.def.width);
        if (!spans.empty() && spans.back().to + spans.back().width == t.offset &&
            spans.back().from + spans.back().width == f.offset)
            spans.back().width += width;
        else
            spans.push_back({t.offset, f.offset, width});
    }
    // the bytes no span covers come from a blank record: the deletion flag, the
    // converted columns (which their conversion then writes) and those of this table only
    std::vector<uint8_t> blank(d.recLen);
    initBlankRecord(d, blank.data());
    std::vector<Span> gaps;
    {
        std::vector<uint8_t> copied(d.recLen, 0);
        for (const Span& c : spans) std::fill_n(copied.begin() + c.to, c.width, uint8_t(1));
        for (uint32_t b = 0; b < d.recLen;) {
            if (copied[b]) { ++b; continue; }
            uint32_t e = b;
            while (e < d.recLen && !copied[e]) ++e;
            gaps.push_back({b, b, e - b});
            b = e;
        }
    }
    auto copy = [&](uint8_t* rec, const uint8_t* from) {
        for (const Span& c : gaps) std::memcpy(rec + c.to, blank.data() + c.from, c.width);
        for (const Span& c : spans) std::memcpy(rec + c.to, from + c.from, c.width);
        for (const Column& c : converted)
            encodeField(d, rec, c.target, convertValue(decodeField(s, from, c.source), d.defs[size_t(c.target)]));
    };
    auto complete = [&](const RowFill& f, uint8_t* rec, uint32_t recno, uint32_t from) {
        if (!f) return;
        RowWriter w(d, rec, recno);
        f(RecordView(&s, from), w);
    };
    // one pass: each row taken is copied while its bytes are at hand
    uint32_t n = 0;
    auto begin = [&](uint32_t r) {
        if (n++ > 0) return;
        enlistWrite(d_, unchecked_);
        // room at once for every row that may still be taken
        d.recs.reserveUnwritten(d.recs.size() + size_t(s.count - r + 1) * d.recLen);
    };
    if (!d.tags.empty() || d.hasMemo()) {   // keys and memo blocks: row by row
        for (uint32_t r = 1; r <= s.count; ++r) {
            if (!visible(s, r) || (where && !where(RecordView(&s, r)))) continue;
            begin(r);
            appendRecord(d, [&](uint8_t* rec) {
                copy(rec, s.rec(r));
                complete(ahead, rec, d.count + 1, r);
                complete(fill, rec, d.count + 1, r);
            }, false);
        }
        return n;
    }
    // Nothing to key: the rows go straight into place, each completed a few rows
    // after it is copied when `ahead` is given, so that what `ahead` asks for has
    // come meanwhile. A row whose copy or completion fails stays out, with all after it.
    constexpr size_t kWaiting = 16;   // a power of two above the delay
    const uint32_t delay = ahead ? 8 : 0;
    std::array<uint32_t, kWaiting> waiting;   // the source rows of the copied rows not yet complete
    size_t oldest = 0, count = 0;
    struct Kept {
        TableData& d;
        const uint32_t before;
        ~Kept() {
            if (d.count == before) return;
            d.dirtyMark.resize(d.count, 0);
            d.headerDirty = true;
        }
    } kept{d, d.count};
    auto completeOldest = [&] {
        uint8_t* rec = d.recs.data() + size_t(d.count) * d.recLen;
        const uint32_t from = waiting[oldest];
        oldest = (oldest + 1) & (kWaiting - 1);
        --count;
        try {
            complete(fill, rec, d.count + 1, from);
        } catch (...) {
            d.recs.resize(size_t(d.count) * d.recLen);
            throw;
        }
        ++d.count;
    };
    for (uint32_t r = 1; r <= s.count; ++r) {
        if (!visible(s, r) || (where && !where(RecordView(&s, r)))) continue;
        begin(r);
        const size_t at = d.recs.size();
        d.recs.resize(at + d.recLen);
        try {
            copy(d.recs.data() + at, s.rec(r));
            complete(ahead, d.recs.data() + at, uint32_t(d.count + 1 + count), r);
        } catch (...) {
            d.recs.resize(at);
            while (count) completeOldest();
            throw;
        }
        waiting[(oldest + count++) & (kWaiting - 1)] = r;
        if (count > delay) completeOldest();
    }
    while (count) completeOldest();
    return n;
}

void RowWriter::set(int index, const Value& v) {
    if (index < 0 || size_t(index) >= d_.fields.size())
        throw DbfError("Table " + d_.path + ": no field number " + std::to_string(index + 1));
    encodeField(d_, rec_, index, v);
}

RecordView RowWriter::row() const { return RecordView(&d_, recno_); }

void RowWriter::text(int index, std::string_view s) {
    if (index < 0 || size_t(index) >= d_.fields.size() || d_.fields[size_t(index)].def.type != 'C' ||
        d_.fields[size_t(index)].nullBit >= 0) {
        set(index, Value(std::string(s)));
        return;
    }
    const FieldInfo& f = d_.fields[size_t(index)];
    char* p = reinterpret_cast<char*>(rec_ + f.offset);
    const size_t w = size_t(f.def.width), n = std::min(s.size(), w);
    std::memcpy(p, s.data(), n);
    std::memset(p + n, ' ', w - n);
}

void Table::replace(uint32_t recno, std::string_view field, const Value& v) {
    replace(recno, Assignments{{std::string(field), v}});
}

void Table::replace(uint32_t recno, const Assignments& values) {
    record(recno);   // checks the number
    enlistWrite(d_, unchecked_);
    TableData& d = *d_;
    uint8_t* rec = d.rec(recno);
    // the record as it was, on the stack for the usual lengths: a run of replaces
    // over a large table should not cost an allocation a row
    uint8_t near[1024];
    std::unique_ptr<uint8_t[]> far;
    uint8_t* before = d.recLen <= sizeof near ? near : (far = std::make_unique<uint8_t[]>(d.recLen)).get();
    std::memcpy(before, rec, d.recLen);
    // keys before the change, from the unchanged bytes
    std::vector<std::pair<bool, std::string>> oldKeys(d.tags.size());
    RecordView rv(&d, recno);
    for (size_t i = 0; i < d.tags.size(); ++i)
        if (maintained(d, d.tags[i])) oldKeys[i] = {true, tagKey(d.tags[i], rv)};
    // new keys and memberships before anything is kept
    struct After { std::string key; bool member = false; };
    std::vector<After> after(d.tags.size());
    try {
        setValues(d, rec, values);
        for (size_t i = 0; i < d.tags.size(); ++i)
            if (oldKeys[i].first) after[i] = {tagKey(d.tags[i], rv), tagAccepts(d.tags[i], rv)};
    } catch (...) {
        std::memcpy(rec, before, d.recLen);
        throw;
    }
    if (std::memcmp(before, rec, d.recLen) == 0 && !std::any_of(d.tags.begin(), d.tags.end(), [](const TagState& t) { return t.variableFilter; }))
        return;
    markDirty(d, recno);
    for (size_t i = 0; i < d.tags.size(); ++i) {
        TagState& t = d.tags[i];
        if (!oldKeys[i].first) continue;
        TagEntry old{oldKeys[i].second, recno};
        if (after[i].key == old.key && !t.filter) continue;
        if (tagMove(t, old, std::move(after[i].key), after[i].member) && t.variableFilter) d.tagsDirty = true;
    }
}

void Table::remove(uint32_t recno) {
    record(recno);
    enlistWrite(d_, unchecked_);
    uint8_t& flag = d_->rec(recno)[0];
    if (flag == '*') return;
    flag = '*';
    ++d_->deletedCount;
    markDirty(*d_, recno);
}

void Table::recall(uint32_t recno) {
    record(recno);
    enlistWrite(d_, unchecked_);
    uint8_t& flag = d_->rec(recno)[0];
    if (flag != '*') return;
    flag = ' ';
    --d_->deletedCount;
    markDirty(*d_, recno);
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
    if (!where) {
        ColumnScan scan(*this);
        while (scan.next()) {
            const bool* gone = scan.deleted();
            const Decimal* n = scan.numbers(i);
            for (uint32_t k = 0; k < scan.size(); ++k)
                if (!gone[k]) total += n[k];
        }
        return total;
    }
    for (uint32_t r = 1; r <= d_->count; ++r) {
        RecordView rv(d_.get(), r);
        if (visible(*d_, r) && where(rv)) total += rv.number(i);
    }
    return total;
}

Predicate Table::where(std::string_view expression) const {
    requireOpen();
    Expr e = Expr::compile(expression, d_->defs);
    return [e](const RecordView& rv) { return e.test(rv); };
}

}  // namespace tav::dbf
