#pragma once
// Internal state of the table engine, shared by its source files only.
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/dbf/expr.h"
#include "platform/dbf/field.h"
#include "platform/dbf/table.h"

namespace tav::dbf {

// The records of a table: a byte buffer that neither zeroes what it grows into
// (records are written before they are read) nor copies byte by byte when it grows.
// A large table's records are a private mapping of its file, in room reserved for
// growth: reading them costs no copy, and writes stay in this process until flushed.
// Other large records live in an anonymous mapping that grows without a copy.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(size_t n) { resize(n); }
    Bytes(Bytes&& o) noexcept { take(o); }
    Bytes& operator=(Bytes&& o) noexcept {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    // Keeps `*where` at the start of the bytes wherever they move (not carried by a move).
    void follow(const uint8_t** where) { follow_ = where; sync(); }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { release(); }

    // Holds bytes [offset, offset + n) of an open file, mapped privately; false
    // when the system refuses the mapping.
    bool mapFile(int fd, size_t offset, size_t n);

    uint8_t* data() { return p_; }
    const uint8_t* data() const { return p_; }
    size_t size() const { return size_; }
    // The memory the bytes take: the heap's whole allocation; of a mapping, the pages
    // written or read, which are the bytes in use.
    size_t held() const { return map_ ? size_ : cap_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    void resize(size_t n) {
        if (n > cap_) reserve(std::max(n, cap_ + cap_ / 2));
        size_ = n;
    }
    void reserve(size_t n);
    // Room for `n` bytes where room costs no memory until it is written: for large
    // records in a mapping of their own. Bytes on the heap or still a file's pages
    // are left to grow as they are written.
    void reserveUnwritten(size_t n);

private:
    void release();
    void take(Bytes& o) {
        p_ = o.p_; size_ = o.size_; cap_ = o.cap_; map_ = o.map_; mapLen_ = o.mapLen_; fileMapped_ = o.fileMapped_;
        o.p_ = nullptr; o.size_ = o.cap_ = 0; o.map_ = nullptr; o.mapLen_ = 0; o.fileMapped_ = false;
        o.sync();
        sync();
    }
    void sync() { if (follow_) *follow_ = p_; }
    uint8_t* p_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
    void* map_ = nullptr;   // the mapping, or none (the heap)
    size_t mapLen_ = 0;
    bool fileMapped_ = false;   // the mapping begins with the table file's pages
    const uint8_t** follow_ = nullptr;
};

// Field numbers by upper-case name in one flat array, probed from the name's hash: a
// table is read many thousand times in a run, and a node per field would be as many
// allocations.
class NameIndex {
public:
    void build(const FieldList& defs);   // the names upper-case
    int find(std::string_view upperName, const FieldList& defs) const;
    void clear() { slots_.clear(); }
    size_t held() const { return slots_.capacity() * sizeof(int32_t); }

private:
    std::vector<int32_t> slots_;   // field number + 1; 0 is empty
};

struct FieldInfo {
    FieldDef def;
    uint32_t offset = 0;   // within the record, after the deletion flag byte
    int nullBit = -1;      // bit in _NullFlags, -1 when not nullable
};

struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// One index tag held in memory: a sorted main run, a small sorted delta of recent
// inserts and tombstones in the main run, merged when they grow.
struct TagEntry {
    std::string key;   // sort key without trailing blanks
    uint32_t recno;
    bool operator<(const TagEntry& o) const {
        int c = key.compare(o.key);
        return c != 0 ? c < 0 : recno < o.recno;
    }
    bool operator==(const TagEntry&) const = default;
};

struct TagState {
    TagDef def;
    Expr key;
    std::optional<Expr> filter;
    bool variableFilter = false;   // membership depends on variables at write time
    bool built = false;
    std::vector<TagEntry> main;
    std::vector<uint8_t> dead;     // parallel to main
    size_t deadCount = 0;
    std::vector<TagEntry> delta;   // sorted
    size_t keyHeap = 0;            // bytes the keys of main and delta hold outside their entries
    // Membership of a variable-filtered tag as read from the tag file, used when
    // the tag is first built in this process.
    std::optional<std::vector<uint32_t>> storedMembers;
    // The members of a variable-filtered tag as runs of record numbers (first to
    // last), kept in step with its writes once worked out, and the text of the list
    // until the members change: saving the list then costs neither a sort nor a walk
    // over the tag. Nothing when it is to be worked out from the tag.
    struct MemberRuns {
        std::map<uint32_t, uint32_t> runs;
        std::optional<std::string> text;
    };
    mutable std::optional<MemberRuns> members;
};

// What this process last wrote or read of a table's tag file: the file as it was
// left, its text and where its stamp of the records lies, so that a flush whose
// writes changed no member list rewrites the stamp alone, and a commit writes only
// the bytes that differ.
struct TagFileWritten {
    std::optional<FileStamp> file;
    size_t stampAt = 0;
    std::string stamp;
    std::string text;
};

// Hashes of the records as last written, kept for the tag file's stamp so that a
// write costs hashing what it wrote, not the whole table. `of[i]` is record i+1's
// hash and `sum` adds up every record's hash mixed with its number.
struct RecordHashes {
    bool valid = false;
    std::vector<uint64_t> of;
    uint64_t sum = 0;
    std::vector<uint32_t> stale;   // 0-based records written since
};

// The layout (record length, how each field is read, where record 1 is) lives in the
// base, which record views read inline.
struct TableData : detail::RecordLayout {
    TableData() { recs.follow(&records); }
    TableData(TableData&&) = delete;   // record views and the bytes point into it
    TableData& operator=(TableData&&) = default;
    std::string path;       // the .dbf file
    std::string memoPath;   // the .fpt file, empty when the table has no memo field
    std::string tagPath;    // the tag file
    FileStamp stamp;
    Format format = Format::VisualFoxPro;
    uint8_t version = 0x30;
    uint8_t tableFlags = 0;
    uint8_t codePage = 0x03;
    uint32_t headerLen = 0;
    std::vector<uint8_t> header;    // header bytes as on disk (headerLen)
    std::vector<FieldInfo> fields;  // visible fields
    FieldList defs;                 // same, as definitions
    int nullFlagsOffset = -1;       // offset of _NullFlags within the record
    int nullFlagsLen = 0;
    uint32_t count = 0;
    Bytes recs;                     // count * recLen
    NameIndex nameIndex;
    uint32_t deletedCount = 0;

    // memo
    std::vector<uint8_t> memo;      // whole .fpt
    uint32_t memoBlock = 64;
    size_t memoDirtyFrom = SIZE_MAX;
    std::string memoFault;          // why memo text cannot be written (a damaged file), empty when it can

    // tags
    std::vector<TagState> tags;
    bool tagsDirty = false;        // the tag file is to be written again
    bool tagStampDirty = false;    // its stamp of the records is to follow them
    TagFileWritten tagFile;

    // pending writes
    uint32_t flushedCount = 0;      // records present in the file
    std::vector<uint32_t> dirtyRecs;  // 0-based indices below flushedCount
    std::vector<uint8_t> dirtyMark;
    bool headerDirty = false;
    mutable RecordHashes hashes;    // worked out when a stamp is first needed

    // change watching: a watched table is not stat()ed on every open
    bool watched = false;
    bool suspect = false;
    std::vector<std::string> cacheKeys;   // the names the cache knows this table by
    std::list<TableData*>::iterator lruAt;   // its place in the cache's order of use
    size_t counted = 0;                   // the footprint the cache counts for it
    bool passing = false;                 // let go when its last handle closes (ReadOnce)

    // a write group holding this table's changes until it commits (writegroup.cpp)
    void* group = nullptr;
    bool wholePending = false;       // rewritten in memory: the whole file is written at commit
    // a work table whose rows stay in this process (Table::createScratch): its file
    // keeps the rows it was made with, and the cache keeps it until it is made anew
    bool scratch = false;
    // a report's output or work table (Table::markOutput): nobody's stored data, so a
    // write outside a write group is not a fault of its action
    bool output = false;
    bool memoWholePending = false;   // the memo file likewise

    // handles
    int shared = 0;
    int exclusive = 0;
    int fd = -1;

    uint8_t* rec(uint32_t recno) { return recs.data() + size_t(recno - 1) * recLen; }
    const uint8_t* rec(uint32_t recno) const { return recs.data() + size_t(recno - 1) * recLen; }
    int fieldIndex(std::string_view name) const;
    bool hasMemo() const;
};

// Parsing and writing of the file formats (tablefile.cpp).
std::shared_ptr<TableData> loadTable(const std::string& path, const FileStamp& stamp);
std::vector<uint8_t> buildHeader(const TableData& d);
void layoutFields(TableData& d, const FieldList& fields, Format format);
void indexNames(TableData& d);
// Works out how each field is read (the fieldReads of the layout) from the fields.
void slotFields(TableData& d);
void initBlankRecord(const TableData& d, uint8_t* rec);
// A whole number of more digits than the money type holds (a telephone number, say):
// such a number field reads as its digits, as text, and text of digits is written back
// into a number field as it is, so copies keep it whole.
bool isLongWholeNumber(std::string_view text);
Value decodeField(const TableData& d, const uint8_t* rec, int index);
// The value of the N or F field `index`; blank or unreadable text reads as 0, a
// number too large to hold is refused.
Decimal numberIn(const TableData& d, const uint8_t* rec, int index);

void encodeField(TableData& d, uint8_t* rec, int index, const Value& v);
std::string memoText(const TableData& d, uint32_t block);
uint32_t memoAppend(TableData& d, std::string_view text);
std::vector<uint8_t> emptyMemoFile(uint32_t blockSize);
void loadTagFile(TableData& d);
// Records about to be written by a flush: the pending changes and the appended
// records from `appendedFrom` (0-based) on; their hashes are worked out again.
void noteRecordsWritten(TableData& d, uint32_t appendedFrom);
std::string tagFileText(const TableData& d);
// Notes the tag file's text as it now stands on the disk (just read or written).
void noteTagFile(TableData& d, std::string text, std::optional<FileStamp> file);
// How a commit brings a table's tag file up to date: nothing; the bytes from `at`
// (and the file cut to `cutTo` when it shrinks), over the file as this process last
// saw it; the whole file anew; or the file removed. `text` is the new text when it
// was made (a change of the stamp alone leaves it empty).
struct TagFileChange {
    enum Kind { None, Patch, Whole, Remove } kind = None;
    size_t at = 0;
    size_t cutTo = SIZE_MAX;
    std::string bytes;
    std::optional<std::string> text;
};
// `recordsWritten`: the commit writes records, which the stamp must follow; `whole`:
// the table is written anew, and its tag file with it.
TagFileChange tagFileChange(TableData& d, bool recordsWritten, bool whole);
// After the commit stored the change.
void tagFileStored(TableData& d, TagFileChange& c);
// The stamp of the records that a tag file carries (count, record length, hash).
std::string recordsStamp(const TableData& d);
// Watching folders of cached tables for changes made outside this handle
// (watch.cpp). poll() is cheap: it reads the kernel's events at most once a
// millisecond and marks the tables they touch as suspect.
void watchTrack(TableData& d);
// Starts watching a folder; false when it cannot be watched.
bool watchFolder(const std::string& dir);
// Folders looked into for a journal and found without one, while their watch has
// reported none coming since: opening a table below them needs no look for one.
bool watchKnowsNoJournal(const std::string& dir);
void watchNoJournalFound(const std::string& dir);   // after the look, the folder watched before it
// This process's work on the journal of `dir` is done, its lock still held: the events
// it caused are taken from the queue (later ones are another program's); `changeLeft`:
// the journal still holds a change, to be finished on the next open.
void watchOwnJournalDone(const std::string& dir, bool changeLeft);
void watchForgetJournals();                         // every folder to be looked into and listed again
// `now`: whatever the time since the last poll.
void watchPoll(const std::function<void(const std::string& dir, const std::string& name)>& touched,
               const std::function<void()>& overflow, bool now = false);
// The names in a folder, listed once after its watch began and kept in step with its
// events since; nothing when it cannot be watched or listed. Poll first.
const std::vector<std::string>* watchedNames(const std::string& dir);
// Takes in the kernel's events (`now`: whatever the time since the last look).
void pollChanges(bool now = false);
// The names in a folder as they stand now, from its kept listing (one listing of a
// folder serves every table read from it); nothing when it cannot be watched.
const std::vector<std::string>* namesIn(const std::string& dir);

// Writes bytes to `path` through a temporary file renamed over it.
// `sync` forces the bytes to disk before the rename (files that can be rebuilt skip it).
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& head,
                         const uint8_t* body, size_t bodyLen, const std::vector<uint8_t>& tail, bool sync = true);
std::string stripExt(const std::string& path);
// Whether `name` with its ASCII letters in capitals is `capitals`.
bool equalsUpper(std::string_view name, std::string_view capitals);
std::optional<FileStamp> statFile(const std::string& path);

// The process-wide cache (cache.cpp).
struct Cache {
    std::unordered_map<std::string, std::shared_ptr<TableData>> byPath;   // every name a table is opened by
    std::unordered_map<std::string, std::vector<std::weak_ptr<TableData>>> byDir;   // tables of a folder
    std::list<TableData*> lru;   // the cached tables, the least recently opened first
    size_t bytes = 0;            // the footprints of the cached tables
};
Cache& cache();
// What a table holds in memory: its records, memo, header, field list, tags, the
// lists kept beside them and the cache's own entries for it.
size_t footprint(const TableData& d);
// Counts the table's footprint again, after it changed (a cached table only).
void recount(TableData& d);
// The heap a tag key takes beyond its entry.
inline size_t keyBytes(const std::string& k) { return k.capacity() > 15 ? (k.capacity() + 1 + 16 + 15) / 16 * 16 : 0; }
std::string absolute(const std::string& path);
// The file to open for a table name, and its stamp when it exists.
std::string resolveName(const std::string& path, std::optional<FileStamp>* stampOut);
// Forgets a cached table; refused while a handle holds it.
void forget(const std::string& absPath);
// Lets idle tables go when the cache holds too much.
void trimCache(const TableData* keep);
// After a table's last handle closed: counts what it holds now, and lets it go when
// it was only passing through (ReadOnce) or the cache holds too much.
void lastHandleClosed(TableData& d);

// Handles and their writes (table.cpp).
std::string trimRight(std::string s);
std::string upperName(std::string_view s);
bool sameName(std::string_view a, std::string_view b);
inline bool visible(const TableData& d, uint32_t recno) { return d.rec(recno)[0] != '*'; }
// Writes what is pending: memo text, records, then the header, then the tags.
void flushData(TableData& d);
void writeTagFile(TableData& d);

// Write groups (writegroup.cpp). A write to a table below a group's folder enlists the
// table first (its earlier pending writes are flushed then); flushing an enlisted
// table does nothing until the group commits.
// `unchecked`: the handle was made by a test's arrangement (testing::arranged), whose
// writes outside a group are not an action's.
void enlistWrite(const std::shared_ptr<TableData>& d, bool unchecked = false);
// Refuses a whole-table work on `path` when the program's check says so.
void checkWholeTableWork(const std::string& path);
inline bool inGroup(const TableData& d) { return d.group != nullptr; }
// Takes the table out of its group, its pending changes with it.
void leaveGroup(TableData& d);
bool pendingWrites(const TableData& d);
// Finishes or drops journals left in the folders above a table before it is read.
void recoverJournalsAbove(const std::string& tablePath);
// A failure of pending writes that no caller can be told of now.
// `table`: the table whose writes failed, when one is known.
void noteWriteFault(const std::string& what, const std::string& table = {});
// Whether a write outside a group is synced when it is written (testing::syncUngroupedWrites).
bool durableWrites();
// The errno a test made writes to this file fail with, 0 for none.
int injectedWriteError(const std::string& path);
// Reads the table's file again into `d`, keeping its handles and cache names (tableops.cpp).
void reloadTable(TableData& d);

// A value carried into a field of another definition (tableops.cpp): text to
// date ("DD/MM/YYYY" or "YYYYMMDD"), text to number and so on.
Value convertValue(const Value& v, const FieldDef& to);

// Index tags held in memory (tags.cpp).
void compact(TagState& t);
std::string tagKey(const TagState& t, const RecordView& rv);
bool tagAccepts(const TagState& t, const RecordView& rv);
void buildTag(const TableData& d, TagState& t);
void tagInsert(TagState& t, TagEntry e);
bool tagErase(TagState& t, const TagEntry& e);
// A row's entry after a write gave it `key` and made it a member or not; true when
// its membership changed.
bool tagMove(TagState& t, const TagEntry& old, std::string key, bool member);
// The runs of a member list as the tag file spells them ("1-4,7,9-12").
std::string memberList(const TagState& t);
// Forgets the member runs after the tag's entries were changed wholesale.
inline void forgetMembers(TagState& t) { t.members.reset(); }
// Whether a tag must follow writes now: built tags, and tags whose filter reads
// variables (their membership cannot be worked out again later).
bool maintained(TableData& d, TagState& t);

namespace testing {
// Called during a rewrite: stage 1 after the new file's bytes are written to the
// temporary file, stage 2 after it replaced the table; stage 3 when appended
// records are on the disk and the header does not count them yet. Lets tests
// stop a write.
void setRewriteHook(std::function<void(int stage)> hook);
void runRewriteHook(int stage);
// Whether column scans begun from now on may use 256-bit vectors where the processor
// has them (the default), so that tests can read through both ways.
void allowWideVectors(bool allow);
// Whether column scans may decode a large table's later blocks on helper threads (the
// default), and how many chunks of blocks were so decoded in this process.
void allowScanHelpers(bool allow);
uint64_t chunksDecodedAhead();
// How much the cache keeps of idle tables before it lets the least recently used go.
void setCacheLimits(size_t bytes, size_t tables);
}  // namespace testing

}  // namespace tav::dbf
