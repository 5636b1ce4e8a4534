// The file formats: dBase III and Visual FoxPro headers, field encoding, the .fpt
// memo file and the tag file.
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <functional>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>

#include "platform/dbf/tabledata.h"

namespace tav::dbf {

namespace {

// The same limit decides in reserve when growing bytes leave the heap for a mapping of their own,
// so a change here moves both borders. It stands for 1,048,576 bytes.
constexpr size_t kMapAtLeast = size_t(1) << 20;   // bytes of records from which a table is mapped

// The bytes are put together one by one, so p needs no alignment and the processor's own byte
// order plays no part. The bytes 48 01 read as 0x0148, which is 328.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
// The memo file keeps its next-free block and its text lengths with the high byte first, while
// table headers and the memo references in records have the low byte first. Mixing up the two
// readers would give plausible but wrong numbers.
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]); }
void putLe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void putLe32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void putBe32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i)); }

// Being noreturn, it lets the parsing code go on after a failed check as if the value were good.
// The path may also be a memo file's, which then stands in the message in place of the table's.
[[noreturn]] void bad(const std::string& path, const std::string& what) {
    throw DbfError("Table " + path + " is damaged: " + what);
}

// Changes ASCII letters alone and asks no locale, so bytes above 0x7F in a file name stay as they
// are. equalsUpper and TableData::fieldIndex fold letters by the same rule, and their comparisons
// depend on that.
std::string upper(std::string s) {
    for (char& c : s) if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// True means that nothing failed, not that `expect` bytes came: a file that became shorter gives a
// shorter `out`, and one that grew is read up to `expect`. The caller has to check the size where
// it matters, as loadTable does for the memo header.
bool readWhole(const std::string& path, std::vector<uint8_t>& out, int64_t expect) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.resize(size_t(expect));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) { if (errno == EINTR) continue; ::close(fd); return false; }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    out.resize(got);
    return true;
}

// The names in a table's folder: its memo and tag files and what crashed rewrites
// left behind are all found in them, without a call to the system for each name
// tried. A watched folder's names are listed once for every table read from it.
struct FolderNames {
    // False when the folder could not be opened. An empty list then says nothing about which files
    // exist, and companion asks the system for the names instead.
    bool listed = false;
    const std::vector<std::string>* kept = nullptr;   // the folder's kept listing
    std::vector<std::string> own;                      // else listed here
    const std::vector<std::string>& names() const { return kept ? *kept : own; }
};

// The folder is worked out from the path: "a.dbf" gives ".", "/a.dbf" gives "/" and "x/a.dbf"
// gives "x". The kept listing of a watched folder is preferred; otherwise the folder is read here
// for this one table.
FolderNames listFolderOf(const std::string& dbfPath) {
    auto slash = dbfPath.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dbfPath.substr(0, slash);
    FolderNames out;
    if ((out.kept = namesIn(dir))) {
        out.listed = true;
        return out;
    }
    DIR* dh = ::opendir(dir.c_str());
    if (!dh) return out;
    out.listed = true;
    out.own.reserve(32);
    while (dirent* e = ::readdir(dh)) {
        const char* n = e->d_name;
        // Drops just "." and "..", so other names that begin with a dot stay in the list.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        out.own.emplace_back(n);
    }
    ::closedir(dh);
    return out;
}

// The file beside a table with extension `ext`: the name as given, else with the
// extension in capitals, else the first name differing only in case (FOO.DBF beside
// foo.fpt). `exists` tells whether any was found.
std::string companion(const std::string& dbfPath, const char* ext, const FolderNames& folder, bool* exists) {
    // For "/d/foo.DBF" and ".fpt" the names tried are foo.fpt, then foo.FPT, then the first one
    // that equals FOO.FPT once capitalised, such as Foo.Fpt. The extension is expected in small
    // letters with its dot.
    std::string base = stripExt(dbfPath);
    std::string want = base + ext;
    std::string upperExt = upper(ext);
    auto slash = base.find_last_of('/');
    // Without a listing two calls to the system settle it, and a name that differs in case in some
    // other way is not found.
    if (!folder.listed) {
        *exists = true;
        if (statFile(want)) return want;
        if (statFile(base + upperExt)) return base + upperExt;
        *exists = false;
        // The plain name is returned even when no such file exists, so that the caller has a path
        // to name in a message or to create the file at.
        return want;
    }
    const std::string leaf = base.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string exact = leaf + ext, capital = leaf + upperExt, anyCase = upper(leaf) + upperExt;
    const std::string* other = nullptr;
    bool hasCapital = false;
    for (const std::string& n : folder.names()) {
        if (n == exact) {
            *exists = true;
            return want;
        }
        // Only remembered, not returned at once: the exact name may still come later in the list,
        // and it wins over this one whatever order the folder gives.
        if (n == capital) hasCapital = true;
        else if (!other && equalsUpper(n, anyCase)) other = &n;
    }
    *exists = hasCapital || other;
    if (hasCapital) return base + upperExt;
    if (other) return (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + *other;
    return want;
}

const char* typeName(char t) {
    switch (t) {
        case 'C': return "text"; case 'N': return "number"; case 'F': return "float";
        case 'D': return "date"; case 'L': return "logical"; case 'I': return "integer";
        case 'M': return "memo"; default: return "unknown";
    }
}

}  // namespace

// Worked through with pages of 4096, offset 2048 and n 2,000,000: the file part is 489 pages
// (2,002,944 bytes), the room for appends 500 pages (2,048,000), and the capacity their sum less
// the offset, 4,048,896. Appends within that need no new mapping.
bool Bytes::mapFile(int fd, size_t offset, size_t n) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t filePart = (offset + n + page - 1) / page * page;   // never a page wholly past the file's end
    const size_t len = filePart + (n / 2 + (size_t(1) << 20)) / page * page;   // room for appends
    // The whole room is taken first as anonymous memory and the file is then laid over its
    // beginning. This way the room for appends lies directly behind the file's pages, and no other
    // mapping can slip in between. MAP_NORESERVE keeps the unused room from being charged in
    // advance.
    void* room = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    // The file is mapped from its start, header included, because a mapping has to begin on a page
    // boundary; p_ then skips the header by `offset`. MAP_FIXED replaces that part of the room,
    // and MAP_PRIVATE gives this process its own copy of a page once it writes there. The mapping
    // outlasts the descriptor, which loadTable closes on return.
    if (::mmap(room, filePart, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        ::munmap(room, len);
        return false;
    }
    // The old bytes go only after both mappings succeeded. A refusal thus leaves the object as it
    // was, and loadTable can fall back to reading the records.
    release();
    map_ = room;
    mapLen_ = len;
    fileMapped_ = true;
    p_ = static_cast<uint8_t*>(room) + offset;
    size_ = n;
    cap_ = len - offset;
    sync();
    return true;
}

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

// A fresh mapping of `len` bytes (whole large pages) that begins on a large page's
// boundary: the system can then give all of it large pages.
void* alignedRoom(size_t len) {
    // One large page more than needed is mapped and the surplus cut off at both ends. If the
    // system answers 1 MiB below a boundary, 1 MiB goes at the front and 1 MiB at the back; if it
    // answers on a boundary, the whole extra 2 MiB go at the back. `len` must be a multiple of
    // kLargePage, and the caller checks for MAP_FAILED.
    void* q = ::mmap(nullptr, len + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (q == MAP_FAILED) return q;
    // Rounds up to the next boundary with a mask, which works because kLargePage is a power of
    // two.
    const uintptr_t from = reinterpret_cast<uintptr_t>(q), start = (from + kLargePage - 1) & ~(kLargePage - 1);
    if (start > from) ::munmap(q, start - from);
    if (start + len < from + len + kLargePage) ::munmap(reinterpret_cast<void*>(start + len), from + kLargePage - start);
    // large pages where the system offers them: a table of many megabytes is then
    // filled without a fault every four kilobytes
    ::madvise(reinterpret_cast<void*>(start), len, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

}  // namespace

// Three ways to grow: small heap bytes by realloc, an anonymous mapping by moving its pages, and
// heap or file-mapped bytes by one copy into a new mapping. Capacity does not shrink here and
// size_ stays as it was. The address may change in all three, so pointers into the bytes are stale
// afterwards, except the one that sync keeps up to date.
void Bytes::reserve(size_t n) {
    if (n <= cap_) return;
    // Bytes that already have a mapping must not come this way, since p_ then did not come from
    // the heap and realloc could not take it. A first allocation passes a null p_, which realloc
    // treats as malloc.
    if (n < kMapAtLeast && !map_) {
        void* q = std::realloc(p_, n);
        if (!q) throw std::bad_alloc();
        p_ = static_cast<uint8_t*>(q);
        cap_ = n;
        sync();
        return;
    }
    // large records live in a mapping of their own, which grows without a copy: its
    // pages move to a larger mapping, on a boundary again (elsewhere the system would
    // split its large pages)
    const size_t len = (n + kLargePage - 1) / kLargePage * kLargePage;
    if (map_ && !fileMapped_) {
        void* room = alignedRoom(len);
        if (room == MAP_FAILED) throw std::bad_alloc();
        // MREMAP_FIXED puts the pages exactly into the aligned room just taken, replacing it, and
        // frees the old range. The page tables change and the contents are not copied, so growing
        // a large table costs little.
        void* q = ::mremap(map_, mapLen_, len, MREMAP_MAYMOVE | MREMAP_FIXED, room);
        if (q == MAP_FAILED) {
            ::munmap(room, len);
            throw std::bad_alloc();
        }
        // p_ keeps its distance from the start of the mapping. In a mapping made by this method
        // that distance is 0; the sum also holds for any other, and cap_ is reduced by the same
        // distance.
        p_ = static_cast<uint8_t*>(q) + (p_ - static_cast<uint8_t*>(map_));
        map_ = q;
        mapLen_ = len;
        cap_ = len - size_t(p_ - static_cast<uint8_t*>(q));
        sync();
        return;
    }
    void* q = alignedRoom(len);
    if (q == MAP_FAILED) throw std::bad_alloc();
    // Takes over what this process has changed in a file mapping as well, because the private
    // pages are read rather than the file. It has to come before release, which gives the source
    // away.
    if (size_) std::memcpy(q, p_, size_);
    {
        // release sets size_ to 0, so the size is carried across it.
        size_t keep = size_;
        release();
        size_ = keep;
    }
    map_ = q;
    mapLen_ = len;
    fileMapped_ = false;
    p_ = static_cast<uint8_t*>(q);
    cap_ = len;
    sync();
}

void Bytes::reserveUnwritten(size_t n) {
    // Requests under 1 MiB are ignored because on the heap they would be allocated at once.
    // File-mapped bytes are left out because reserve would copy all their records, and so read the
    // whole file.
    if (n >= kMapAtLeast && !fileMapped_) reserve(n);
}

void Bytes::release() {
    // map_ tells which way the memory came. Inside a file mapping p_ points past the header, so it
    // must not be handed to free or munmap. An object that holds nothing frees a null pointer,
    // which does nothing, so release may be called again.
    if (map_) ::munmap(map_, mapLen_);
    else std::free(p_);
    p_ = nullptr;
    map_ = nullptr;
    fileMapped_ = false;
    size_ = cap_ = mapLen_ = 0;
    sync();
}

std::string stripExt(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // The dot counts only after the last slash: "/data.old/items" has no extension and comes back
    // whole, while "/data.old/items.dbf" loses its ".dbf".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot);
    return path;
}

std::optional<FileStamp> statFile(const std::string& path) {
    struct stat st;
    // Nothing comes back for a missing file, for any other failure of stat and for what is not a
    // regular file, such as a folder. Symbolic links are followed, so the stamp describes the file
    // they lead to.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

bool equalsUpper(std::string_view name, std::string_view capitals) {
    if (name.size() != capitals.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = char(c - 32);
        if (c != capitals[i]) return false;
    }
    return true;
}

int TableData::fieldIndex(std::string_view name) const {
    // The sixteen bytes on the stack hold any stored name: layoutFields allows 10 characters and
    // loadTable reads at most 11. A longer name cannot match, and no lookup allocates memory for
    // the capitals.
    if (name.size() > 16) return -1;
    char buf[16];
    for (size_t k = 0; k < name.size(); ++k) {
        char c = name[k];
        buf[k] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    return nameIndex.find(std::string_view(buf, name.size()), defs);
}

namespace {
// `mask` must be a power of two less one, so that the AND picks a slot inside the array.
size_t nameSlot(std::string_view name, size_t mask) { return std::hash<std::string_view>()(name) & mask; }
}  // namespace

// The size is a power of two and at least twice the number of fields: 20 fields give 64 slots,
// since 32 is less than 40. At least half the slots therefore stay empty, and find relies on that
// to end its search.
void NameIndex::build(const FieldList& defs) {
    size_t size = 16;
    while (size < 2 * defs.size()) size *= 2;
    slots_.assign(size, 0);
    for (size_t i = 0; i < defs.size(); ++i) {
        size_t s = nameSlot(defs[i].name, size - 1);
        // Collisions go on to the next slot, wrapping round at the end. A repeated name leaves the
        // loop on the slot of the first one, which is not zero, so the test after the loop does
        // not overwrite it.
        while (slots_[s] != 0) {
            if (defs[size_t(slots_[s] - 1)].name == defs[i].name) break;   // the first of a name counts
            s = (s + 1) & (size - 1);
        }
        if (slots_[s] == 0) slots_[s] = int32_t(i + 1);
    }
}

int NameIndex::find(std::string_view upperName, const FieldList& defs) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    // The loop has no bound of its own: it stops at the name or at an empty slot, which build
    // guarantees. `defs` must be the list the index was built from, in the same order, since the
    // slots hold nothing but field numbers.
    for (size_t s = nameSlot(upperName, mask);; s = (s + 1) & mask) {
        const int32_t v = slots_[s];
        if (v == 0) return -1;
        if (defs[size_t(v - 1)].name == upperName) return v - 1;
    }
}

// Picks a quick way to read each field where its shape allows one and leaves the slot at its
// defaults where not. It depends on offsets, widths, null bits and recLen, so it has to run again
// after any of them change; layoutFields and loadTable call it once these are settled.
void slotFields(TableData& d) {
    d.fieldReads.assign(d.fields.size(), detail::FieldSlot{});
    for (size_t i = 0; i < d.fields.size(); ++i) {
        const FieldInfo& f = d.fields[i];
        detail::FieldSlot& s = d.fieldReads[i];
        s.offset = f.offset;
        if (f.nullBit >= 0) continue;   // nulls are the general readers' work
        const int w = f.def.width, dec = f.def.decimals;
        const int end = int(f.offset) + w;
        switch (f.def.type) {
#if defined(__SSE2__)
            // In `keep`, bit k stands for byte k of the window. A field 5 wide ending at byte 30
            // has its window at 14 and keeps bits 11 to 15 (0xF800). At offset 1 in a long enough
            // record the window begins at 1 and keeps bits 0 to 4 (0x1F).
            case 'C':
                // windows of sixteen bytes: a narrow field's one ends with the field, or
                // begins with it, inside the record either way
                if (w >= 16) {
                    // The count is rounded up, so windows of a width that is no multiple of
                    // sixteen overlap: 40 bytes take 3 windows, 48 bytes in all. `at` is the start
                    // of the last one, which ends exactly with the field.
                    s.chunks = uint8_t((w + 15) / 16);
                    s.at = end - 16;
                    s.keep = 0xFFFF;
                } else if (end >= 16) {
                    s.chunks = 1;
                    s.at = end - 16;
                    s.keep = uint16_t(0xFFFFu << (16 - w));
                } else if (int(f.offset) + 16 <= int(d.recLen)) {
                    s.chunks = 1;
                    s.at = int(f.offset);
                    s.keep = uint16_t((1u << w) - 1);
                } else {
                    // No window of sixteen bytes fits inside so short a record. This leaves the
                    // switch before the read kind is set, and the field stays with the general
                    // readers.
                    break;
                }
                s.read = detail::Read::Text;
                break;
            case 'N': case 'F': {
                // the sixteen bytes ending with the field, inside the record, whose digits
                // times the scale cannot overflow
                const int digits = dec ? w - 1 : w;
                // Eighteen digits stay below the largest 64-bit integer, about 9.2 times 10 to the
                // 18th. With four decimals kept, a field 14 wide without decimals just passes (14
                // + 4 = 18) and one 15 wide does not. A window that would begin before the record
                // is refused too.
                if (dec > Decimal::kScale || w > 16 || end < 16 || digits + Decimal::kScale - dec > 18) break;
                s.read = detail::Read::Number;
                s.decimals = uint8_t(dec);
                s.at = end - 16;
                const int pad = 16 - w;
                // For width 8 with 2 decimals: pad 8, keep 0xFF00, the point at byte 13, the last
                // whole digit at byte 12, `below` set for bytes 8 to 12 and `above` for 14 and 15.
                // Without decimals there is no point, the last whole digit is byte 15 and all the
                // field's bytes are in `above`.
                s.keep = uint16_t(0xFFFFu << pad);
                s.point = dec ? uint16_t(1u << (15 - dec)) : 0;
                s.lastWhole = uint16_t(1u << (dec ? 14 - dec : 15));
                const int pointAt = dec ? 15 - dec : -1;
                for (int k = pad; k < 16; ++k) {
                    if (k < pointAt) s.below[k] = 0xFF;
                    else if (k > pointAt) s.above[k] = 0xFF;
                }
                // Lifts the digits to the money type's own scale. In the field "  123.45" the
                // digits 12345 times 100 give 1234500, which is 123.45 with four decimals.
                s.scale = 1;
                for (int k = dec; k < Decimal::kScale; ++k) s.scale *= 10;
                break;
            }
#endif
            case 'D': s.read = detail::Read::Date; break;
            case 'L': s.read = detail::Read::Logical; break;
        }
    }
}

void indexNames(TableData& d) {
    d.nameIndex.build(d.defs);   // the names are stored upper-case
}

bool TableData::hasMemo() const {
    for (const auto& f : defs) if (f.type == 'M') return true;
    return false;
}

// Lays out a new table from plain definitions, offsets starting at 1 because byte 0 is the
// deletion flag. A text field of 10 and a nullable number of 8 get offsets 1 and 11, the null
// flags sit at 19 and the record is 20 long. The old fields are cleared before the checks, so
// after a throw `d` holds just the fields accepted so far.
void layoutFields(TableData& d, const FieldList& fields, Format format) {
    if (fields.empty()) throw DbfError("Table " + d.path + ": a table needs at least one field");
    d.format = format;
    d.fields.clear();
    d.defs.clear();
    std::set<std::string> seen;
    uint32_t off = 1;
    int nullable = 0;
    for (const FieldDef& f0 : fields) {
        FieldDef f = f0;
        f.name = upper(f.name);
        // The descriptor has 11 bytes for the name, and buildHeader needs the last one for the
        // closing zero.
        if (f.name.empty() || f.name.size() > 10)
            throw DbfError("Table " + d.path + ": field name \"" + f.name + "\" must have 1 to 10 characters");
        for (char c : f.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                throw DbfError("Table " + d.path + ": field name \"" + f.name + "\" may hold only letters, digits and _");
        // Compared after capitalising, so "Name" and "NAME" count as the same field.
        if (!seen.insert(f.name).second) throw DbfError("Table " + d.path + ": field " + f.name + " is named twice");
        switch (f.type) {
            case 'C': if (f.width < 1 || f.width > 254) throw DbfError("Table " + d.path + ": text field " + f.name + " must be 1 to 254 wide"); f.decimals = 0; break;
            case 'N': case 'F':
                // Decimals need room for the point and one digit before it: width 5 takes 3
                // decimals ("1.234") but not 4. loadTable is more lenient and also reads tables
                // with just one decimal fewer than the width.
                if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
                    throw DbfError("Table " + d.path + ": number field " + f.name + " has an impossible width or decimals");
                break;
            // For this type and the fixed-width ones below, the width given by the caller is
            // replaced, not checked.
            case 'D': f.width = 8; f.decimals = 0; break;
            case 'L': f.width = 1; f.decimals = 0; break;
            case 'I': f.width = 4; f.decimals = 0;
                if (format != Format::VisualFoxPro) throw DbfError("Table " + d.path + ": integer fields need a Visual FoxPro table");
                break;
            case 'M': f.width = 4; f.decimals = 0;
                if (format != Format::VisualFoxPro) throw DbfError("Table " + d.path + ": memo fields need a Visual FoxPro table");
                break;
            default: throw DbfError("Table " + d.path + ": field " + f.name + " has an unknown type '" + std::string(1, f.type) + "'");
        }
        if (f.nullable && format != Format::VisualFoxPro)
            throw DbfError("Table " + d.path + ": nullable fields need a Visual FoxPro table");
        FieldInfo fi;
        fi.def = f;
        fi.offset = off;
        // Null bits are numbered over the nullable fields alone, in field order. loadTable counts
        // them the same way, so both must change together or nulls would land on other fields.
        fi.nullBit = f.nullable ? nullable++ : -1;
        off += uint32_t(f.width);
        d.fields.push_back(fi);
        d.defs.push_back(f);
    }
    if (nullable > 0) {
        // The flags take one hidden field behind the visible ones, a bit for each nullable field
        // in whole bytes: 8 nullable fields need 1 byte, 9 need 2.
        d.nullFlagsOffset = int(off);
        d.nullFlagsLen = (nullable + 7) / 8;
        off += uint32_t(d.nullFlagsLen);
    } else {
        d.nullFlagsOffset = -1;
        d.nullFlagsLen = 0;
    }
    d.recLen = off;
    indexNames(d);
    slotFields(d);
    // The hidden flags field has a descriptor as well and has to be counted. Three plain fields
    // give 32 + 96 + 1 = 129 bytes for dBase III and 392 for Visual FoxPro. buildHeader writes
    // into exactly this length without checking it.
    size_t nDesc = d.fields.size() + (nullable > 0 ? 1 : 0);
    d.headerLen = uint32_t(32 + 32 * nDesc + 1 + (format == Format::VisualFoxPro ? 263 : 0));
    bool memo = d.hasMemo();
    if (format == Format::VisualFoxPro) {
        d.version = 0x30;
        d.tableFlags = memo ? 0x02 : 0x00;
    } else {
        d.version = 0x03;
        d.tableFlags = 0;
    }
    d.codePage = 0x03;
}

// Needs headerLen, the offsets and the count to be settled beforehand. The buffer starts as zeros,
// so whatever is not set here, including the bytes behind the end mark, is written as zero.
std::vector<uint8_t> buildHeader(const TableData& d) {
    std::vector<uint8_t> h(d.headerLen, 0);
    h[0] = d.version;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900, so 2024 is stored as 124.
    h[1] = uint8_t(tm.tm_year % 256);
    h[2] = uint8_t(tm.tm_mon + 1);
    h[3] = uint8_t(tm.tm_mday);
    putLe32(&h[4], d.count);
    putLe16(&h[8], d.headerLen);
    putLe16(&h[10], d.recLen);
    h[28] = d.tableFlags;
    h[29] = d.codePage;
    size_t p = 32;
    auto putDesc = [&](const std::string& name, char type, uint32_t off, int width, int dec, uint8_t flags) {
        // At most 10 bytes are copied, which leaves the eleventh as the closing zero. "_NullFlags"
        // is exactly 10 long.
        std::memcpy(&h[p], name.data(), std::min<size_t>(name.size(), 10));
        h[p + 11] = uint8_t(type);
        // Offsets and flags are written for Visual FoxPro alone, and loadTable checks them for
        // that format alone. In a dBase III header these bytes stay zero.
        if (d.format == Format::VisualFoxPro) putLe32(&h[p + 12], off);
        h[p + 16] = uint8_t(width);
        h[p + 17] = uint8_t(dec);
        if (d.format == Format::VisualFoxPro) h[p + 18] = flags;
        p += 32;
    };
    for (const FieldInfo& f : d.fields) {
        uint8_t flags = 0;
        if (f.nullBit >= 0) flags |= 0x02;
        putDesc(f.def.name, f.def.type, f.offset, f.def.width, f.def.decimals, flags);
    }
    // The flags byte 0x05 contains 0x01, the system flag, without which loadTable refuses a field
    // of type '0'. The name is matched there in capitals, so its mixed case here does no harm.
    if (d.nullFlagsOffset >= 0) putDesc("_NullFlags", '0', uint32_t(d.nullFlagsOffset), d.nullFlagsLen, 0, 0x05);
    h[p] = 0x0D;
    return h;
}

namespace {

// Why the memo file's next-free block cannot be written at, or nothing when it can:
// it must lie after every memo a record refers to and no further than the file's end.
std::string checkMemoPointer(const TableData& d) {
    const uint64_t bs = d.memoBlock;
    // Reads the first four bytes without a size check, so the memo file must already be loaded
    // with its 512 byte header, which loadTable has made certain of.
    const uint64_t next = be32(d.memo.data());
    const uint64_t fileBlocks = (d.memo.size() + bs - 1) / bs;
    uint64_t used = (512 + bs - 1) / bs;   // the file header's blocks
    std::vector<uint32_t> memoOffsets;
    for (const FieldInfo& f : d.fields) if (f.def.type == 'M') memoOffsets.push_back(f.offset);
    for (uint32_t r = 1; r <= d.count; ++r) {
        for (uint32_t off : memoOffsets) {
            // A memo field of a record holds a binary block number, low byte first; 0 means no
            // text.
            uint64_t block = le32(d.rec(r) + off);
            if (block == 0) continue;
            uint64_t at = block * bs;
            // A reference past the end of the file counts with length 0 here, so this function
            // still returns a reason instead of failing. memoText refuses such a reference when
            // the text is read.
            uint64_t len = at + 8 <= d.memo.size() ? be32(&d.memo[at + 4]) : 0;
            // The text and its 8 byte head are rounded up to whole blocks: 100 characters at block
            // 8 with blocks of 64 take (108 + 63) / 64 = 2 blocks, so the space in use ends at
            // block 10. A next-free number equal to the file's length in blocks is good, as it
            // appends at the end.
            used = std::max(used, block + (8 + len + bs - 1) / bs);
        }
    }
    std::string why;
    if (next < used)
        why = "its next free block " + std::to_string(next) + " lies inside the memos in use (they end at block " +
              std::to_string(used) + ")";
    else if (next > fileBlocks)
        why = "its next free block " + std::to_string(next) + " lies past the end of the file (" +
              std::to_string(fileBlocks) + " blocks)";
    else
        return {};
    // Returned rather than thrown, so the table still opens and its readable memos can be read.
    // memoAppend throws this text when something is to be written.
    return "Memo file " + d.memoPath + " is damaged: " + why;
}

}  // namespace

namespace {

// Removes what rewrites of this table by processes that no longer run left behind:
// "<table file>.tmp<pid>" beside its .dbf, .fpt or tag file.
void removeStaleTemporaries(const std::string& dbfPath, const FolderNames& folder) {
    auto slash = dbfPath.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dbfPath.substr(0, slash);
    std::string stem = upper(stripExt(dbfPath.substr(slash == std::string::npos ? 0 : slash + 1)));
    std::vector<std::string> stale;
    for (const std::string& name : folder.names()) {
        // The shortest name that can match adds ".DBF.TMP" and one digit to the stem, as in
        // items.dbf.tmp7.
        if (name.size() <= stem.size() + 8) continue;
        std::string up = upper(name);
        if (up.compare(0, stem.size(), stem) != 0) continue;
        std::string_view rest = std::string_view(up).substr(stem.size());
        if (rest.substr(0, 4) != ".DBF" && rest.substr(0, 4) != ".FPT" && rest.substr(0, 4) != ".TVX") continue;
        rest.remove_prefix(4);
        if (rest.substr(0, 4) != ".TMP") continue;
        rest.remove_prefix(4);
        // Nine digits at most keep the number within pid_t and std::stol from throwing.
        if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string_view::npos) continue;
        pid_t pid = pid_t(std::stol(std::string(rest)));
        // Signal 0 sends nothing and just asks whether the process exists. ESRCH alone proves that
        // it is gone; a refusal for lack of rights means it still runs under another user. A file
        // with this process's own number is left alone, as one of its rewrites may be under way.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        stale.push_back(dir + "/" + name);
    }
    for (const auto& f : stale) ::unlink(f.c_str());
}

}  // namespace

// Reads and checks in a fixed order: header, field descriptors, layout, records, memo file, tag
// file. Later steps need the earlier ones, as the memo check walks the records and the tag file's
// stamp hashes them. Any damage throws before the table is handed out. The size is the one in
// `stamp`, so the caller must have taken the stamp from this same file.
std::shared_ptr<TableData> loadTable(const std::string& path, const FileStamp& stamp) {
    const FolderNames folder = listFolderOf(path);
    removeStaleTemporaries(path, folder);
    auto d = std::make_shared<TableData>();
    d->path = path;
    d->stamp = stamp;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw DbfError("Table " + path + " cannot be read: " + std::strerror(errno));
    // Closes the file on every way out, including the many throws below.
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    auto readAt = [&](uint8_t* to, size_t n, off_t at) {
        size_t got = 0;
        while (got < n) {
            ssize_t r = ::pread(fd, to + got, n - got, at + off_t(got));
            if (r < 0) { if (errno == EINTR) continue; throw DbfError("Table " + path + " cannot be read: " + std::strerror(errno)); }
            if (r == 0) break;
            got += size_t(r);
        }
        // Fewer than `n` bytes means the end of the file was reached; the callers compare the
        // count and report a file that became shorter.
        return got;
    };
    const size_t size = size_t(stamp.size);
    // the first block, on the stack: most tables' header and records are all in it
    uint8_t first[16384];
    std::vector<uint8_t> longHeader;
    struct { const uint8_t* bytes; size_t n; } file{first, readAt(first, std::min(size, sizeof first), 0)};
    const size_t firstRead = file.n;
    if (file.n < size) {   // a header longer than the first block
        // The header's own length is at bytes 8 and 9. With 600 fields a Visual FoxPro header
        // takes 19,496 bytes, more than the first block, and is read again from the start in one
        // piece. A length beyond the file is not followed here and is reported by the check
        // further down.
        size_t hl = file.n >= 10 ? size_t(le16(first + 8)) : 0;
        if (hl > file.n && hl <= size) {
            longHeader.resize(hl);
            file = {longHeader.data(), readAt(longHeader.data(), hl, 0)};
        }
    }
    // 65 bytes are the fixed part of 32, one descriptor of 32 and the end mark, so the accesses to
    // the fixed part below stay within what was read.
    if (size < 32 + 32 + 1 || file.n < 65) bad(path, "the file is too short to hold a table header (" + std::to_string(size) + " bytes)");
    const uint8_t* h = file.bytes;
    uint8_t ver = h[0];
    switch (ver) {
        case 0x03: case 0x83: case 0xF5: case 0x8B: d->format = Format::DBase3; break;
        case 0x30: case 0x31: case 0x32: d->format = Format::VisualFoxPro; break;
        default: bad(path, "unknown table version byte 0x" + [&] { char b[8]; std::snprintf(b, sizeof b, "%02X", ver); return std::string(b); }());
    }
    d->version = ver;
    d->count = le32(h + 4);
    d->headerLen = le16(h + 8);
    d->recLen = le16(h + 10);
    d->tableFlags = h[28];
    d->codePage = h[29];
    if (d->headerLen < 65) bad(path, "the header length " + std::to_string(d->headerLen) + " is too small");
    if (d->headerLen > size) bad(path, "the header length " + std::to_string(d->headerLen) + " exceeds the file size " + std::to_string(size));
    if (d->recLen < 2) bad(path, "the record length " + std::to_string(d->recLen) + " is too small");

    // field descriptors up to the 0x0D terminator
    uint32_t running = 1;
    int nullableSeen = 0;
    size_t p = 32;
    bool terminated = false;
    // Keeps system fields too, with their flags. They take up room in the record and must count
    // towards the offsets, but are left out of the visible fields afterwards.
    std::vector<std::pair<FieldInfo, uint8_t>> raw;
    raw.reserve(std::min<size_t>((d->headerLen - 32) / 32, 2048));
    // the names so far, by hash, for the repeated name check
    size_t seenSize = 64;
    while (seenSize < 2 * raw.capacity()) seenSize *= 2;
    // Sized to at least twice the room reserved for descriptors, so the probing below always meets
    // a free slot. Each slot holds a position in `raw`, and -1 is free.
    std::vector<int32_t> seen(seenSize, -1);
    while (p < d->headerLen) {
        if (h[p] == 0x0D) { terminated = true; break; }
        if (p + 32 > d->headerLen) bad(path, "a field descriptor runs past the header");
        const uint8_t* fd = h + p;
        std::string name;
        // A name ends at its first zero or after 11 bytes, and blanks used as padding are taken
        // off its end.
        for (int i = 0; i < 11 && fd[i]; ++i) name += char(fd[i]);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        FieldInfo fi;
        fi.def.name = upper(name);
        fi.def.type = char(fd[11]);
        if (fi.def.type >= 'a' && fi.def.type <= 'z') fi.def.type = char(fi.def.type - 32);
        fi.def.width = fd[16];
        fi.def.decimals = fd[17];
        uint8_t flags = d->format == Format::VisualFoxPro ? fd[18] : 0;
        uint32_t off = le32(fd + 12);
        auto where = [&] { return "field " + std::to_string(raw.size() + 1) + " (\"" + name + "\")"; };
        if (name.empty()) bad(path, where() + " has no name");
        for (char c : name)
            if (!(std::isalnum((unsigned char)c) || c == '_')) bad(path, where() + " has a name with an invalid character");
        // The slot gets the position this field is about to have in `raw`. It is pushed only after
        // the remaining checks, but these throw on failure, so no slot outlives them without its
        // field.
        for (size_t k = std::hash<std::string>()(fi.def.name) & (seenSize - 1);; k = (k + 1) & (seenSize - 1)) {
            if (seen[k] < 0) {
                seen[k] = int32_t(raw.size());
                break;
            }
            if (raw[size_t(seen[k])].first.def.name == fi.def.name) bad(path, where() + " repeats a field name");
        }
        int w = fi.def.width;
        auto bw = [&](const char* why) { bad(path, where() + " of type " + std::string(1, fi.def.type) + ": " + why); };
        switch (fi.def.type) {
            case 'C':
                // dBase III tables may keep the high part of a long text width in the decimals
                // byte: width 44 with decimals 1 means 300.
                if (d->format == Format::DBase3 && fi.def.decimals) { w = fi.def.width = fi.def.width + 256 * fi.def.decimals; }
                fi.def.decimals = 0;
                if (w < 1) bw("width 0");
                break;
            case 'N': case 'F':
                if (w < 1 || w > 20) bw("width must be 1 to 20");
                if (fi.def.decimals >= w) bw("more decimals than width");
                break;
            case 'D': if (w != 8) bw("a date must be 8 wide"); break;
            case 'L': if (w != 1) bw("a logical must be 1 wide"); break;
            case 'I': if (w != 4) bw("an integer must be 4 wide"); break;
            case 'M':
                if (d->format == Format::DBase3) throw DbfError("Table " + path + ": memo fields of dBase III tables (.dbt) are not supported");
                if (w != 4) bw("a memo reference must be 4 wide");
                break;
            case '0':
                if (!(flags & 0x01)) bw("a system field without the system flag");
                break;
            default:
                throw DbfError("Table " + path + ": " + where() + " has type '" + std::string(1, fi.def.type) + "' (" +
                               typeName(fi.def.type) + "), which this program does not read");
        }
        // Visual FoxPro stores where each field starts, and that must agree with the widths added
        // up so far. For dBase III the sum is all there is, and it becomes the offset.
        if (d->format == Format::VisualFoxPro && off != running)
            bad(path, where() + " starts at byte " + std::to_string(off) + " instead of " + std::to_string(running));
        fi.offset = running;
        running += uint32_t(w);
        fi.def.nullable = (flags & 0x02) != 0 && fi.def.type != '0';
        raw.push_back({fi, flags});
        p += 32;
    }
    if (!terminated) bad(path, "the field descriptors have no end mark");
    if (raw.empty()) bad(path, "the table has no fields");
    if (running != d->recLen)
        bad(path, "the record length " + std::to_string(d->recLen) + " does not match the fields (" + std::to_string(running) + ")");
    d->fields.reserve(raw.size());
    d->defs.reserve(raw.size());
    for (auto& [fi, flags] : raw) {
        // Of the system fields just _NullFlags is used. The others are passed over, which is
        // harmless to the rest because their widths are already in the offsets.
        if (fi.def.type == '0') {
            if (fi.def.name == "_NULLFLAGS") { d->nullFlagsOffset = int(fi.offset); d->nullFlagsLen = fi.def.width; }
            continue;
        }
        if (fi.def.nullable) fi.nullBit = nullableSeen++;
        d->fields.push_back(fi);
    }
    // Visual FoxPro also numbers variable-length fields in _NullFlags; we have none.
    if (nullableSeen > 0 && (d->nullFlagsOffset < 0 || d->nullFlagsLen * 8 < nullableSeen))
        bad(path, "nullable fields without room in _NullFlags");
    for (auto& f : d->fields) {
        f.def.name = upper(f.def.name);
        d->defs.push_back(f.def);
    }
    indexNames(*d);
    slotFields(*d);
    // Worked out in 64 bits, since count times record length can exceed 32. A file longer than
    // this is accepted: bytes behind the counted records are ignored, such as appended records
    // that the header does not count yet.
    uint64_t need = uint64_t(d->headerLen) + uint64_t(d->count) * d->recLen;
    if (need > size)
        bad(path, "the header counts " + std::to_string(d->count) + " records of " + std::to_string(d->recLen) +
                      " bytes but the file holds only " + std::to_string((size - d->headerLen) / d->recLen));
    if (file.n < d->headerLen) bad(path, "the file became shorter while it was read");
    d->header.assign(file.bytes, file.bytes + d->headerLen);
    const size_t recBytes = size_t(need - d->headerLen);
    // a large table is mapped (no copy); a small one read, sparing the system's count of mappings
    if (file.bytes == first && need <= firstRead) {
        d->recs.resize(recBytes);   // already read with the header
        if (recBytes) std::memcpy(d->recs.data(), first + d->headerLen, recBytes);
    } else if (recBytes < kMapAtLeast || !d->recs.mapFile(fd, d->headerLen, recBytes)) {
        // Also the way taken when the system refuses to map a large table, which then costs a copy
        // but works the same.
        d->recs.resize(recBytes);
        if (readAt(d->recs.data(), d->recs.size(), off_t(d->headerLen)) != d->recs.size())
            bad(path, "the file became shorter while it was read");
    }
    d->flushedCount = d->count;
    d->dirtyMark.assign(d->count, 0);
    // one byte of every record: fetched well ahead, or each record waits for the memory
    constexpr uint32_t kAhead = 16;
    for (uint32_t r = 1; r <= d->count; ++r) {
        if (r + kAhead <= d->count) __builtin_prefetch(d->rec(r + kAhead));
        uint8_t flag = d->rec(r)[0];
        // Counting here means the whole record area is passed over once on opening. Anything but
        // '*' or a blank in the first byte shows that records and header do not line up, and the
        // table is refused.
        if (flag == '*') ++d->deletedCount;
        else if (flag != ' ') bad(path, "record " + std::to_string(r) + " has an invalid deletion flag");
    }

    bool exists = false;
    if (d->hasMemo()) {
        d->memoPath = companion(path, ".fpt", folder, &exists);
        auto ms = statFile(d->memoPath);
        if (!ms) throw DbfError("Table " + path + ": its memo file " + d->memoPath + " is missing");
        if (!readWhole(d->memoPath, d->memo, ms->size) || d->memo.size() < 512)
            bad(d->memoPath, "the memo file header is incomplete");
        // The block size is two bytes, high byte first, at offset 6 of the memo header.
        d->memoBlock = (uint32_t(d->memo[6]) << 8) | d->memo[7];
        if (d->memoBlock == 0) d->memoBlock = 1;   // some writers store 0 for 1-byte blocks
        d->memoFault = checkMemoPointer(*d);
    }
    // The path is set even when no tag file exists, so that one can be created later. Loading
    // comes last because the stamp in the file is compared with the records and the tag keys are
    // compiled against the fields.
    d->tagPath = companion(path, ".tvx", folder, &exists);
    if (exists) loadTagFile(*d);
    return d;
}

void initBlankRecord(const TableData& d, uint8_t* rec) {
    // The blank in byte 0 marks the record as not deleted. Integers and memo references are binary
    // and must be zeroed after this: four blanks would read as 538,976,288. Cleared null bits make
    // nullable fields start out blank, not null.
    std::memset(rec, ' ', d.recLen);
    for (const FieldInfo& f : d.fields)
        if (f.def.type == 'I' || f.def.type == 'M') std::memset(rec + f.offset, 0, 4);
    if (d.nullFlagsOffset >= 0) std::memset(rec + d.nullFlagsOffset, 0, size_t(d.nullFlagsLen));
}

namespace {

// raw / Unit, rounded half away from zero.
template <int64_t Unit>
inline int64_t roundedQuotient(int64_t raw) {
    // Division cuts towards zero, so the remainder has the sign of `raw` and its size decides the
    // rounding. With a unit of 100, 12350 gives 123 remainder 50 and becomes 124; -12350 becomes
    // -124.
    int64_t q = raw / Unit, r = raw % Unit;
    if (2 * (r < 0 ? -r : r) >= Unit) q += raw < 0 ? -1 : 1;
    return q;
}

// The two digits of n, from 0 to 99, begin at position 2 * n, so 42 is found at 84.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Calendar date of a Julian day number.
void ymdOf(int32_t jdn, int& y, int& m, int& d) {
    // Whole-number arithmetic on years that begin in March, which puts the leap day at the end.
    // Day 2451545 gives b = 67, c = 36465, dd = 99, e = 306 and mm = 10, hence day 1, month 1,
    // year 2000. The last terms move January and February into the following year.
    int32_t a = jdn + 32044;
    int32_t b = (4 * a + 3) / 146097;
    int32_t c = a - 146097 * b / 4;
    int32_t dd = (4 * c + 3) / 1461;
    int32_t e = c - 1461 * dd / 4;
    int32_t mm = (5 * e + 2) / 153;
    d = int(e - (153 * mm + 2) / 5 + 1);
    m = int(mm + 3 - 12 * (mm / 10));
    y = int(100 * b + dd - 4800 + mm / 10);
}

bool isNullIn(const TableData& d, const uint8_t* rec, const FieldInfo& f) {
    if (f.nullBit < 0) return false;
    // Bit 9, for example, is bit 1 of the second flags byte. setNull addresses it the same way
    // and, unlike this function, must be called for nullable fields only.
    return (rec[d.nullFlagsOffset + f.nullBit / 8] >> (f.nullBit % 8)) & 1;
}

void setNull(const TableData& d, uint8_t* rec, const FieldInfo& f, bool on) {
    uint8_t& b = rec[d.nullFlagsOffset + f.nullBit / 8];
    uint8_t bit = uint8_t(1u << (f.nullBit % 8));
    b = on ? uint8_t(b | bit) : uint8_t(b & ~bit);
}

}  // namespace

bool isLongWholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    // The number of digits decides, not the value, and leading zeros count. A 15 digit number that
    // the money type could still hold is therefore text as well. One minus is allowed, a plus or a
    // decimal point is not.
    if (text.size() < 15 || text.size() > 20) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {
std::string_view withoutBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
}  // namespace

Decimal numberIn(const TableData& d, const uint8_t* rec, int index) {
#if defined(__SSE2__)
    // The quick reader handles the common shapes, and whatever it declines goes on to the code
    // below. Both have to give the same number for the same text, or a value would depend on where
    // its field lies in the record.
    int64_t plain;
    if (d.fieldReads[size_t(index)].read == detail::Read::Number && detail::plainNumber(rec, d.fieldReads[size_t(index)], plain))
        return Decimal::fromRaw(plain);
#endif
    // hand-rolled: every other number of a scan comes here
    const FieldInfo& f = d.fields[size_t(index)];
    const char* const begin = reinterpret_cast<const char*>(rec + f.offset);
    const char* p = begin;
    const char* e = p + f.def.width;
    while (p < e && *p == ' ') ++p;
    bool neg = false;
    if (p < e && (*p == '-' || *p == '+')) { neg = *p == '-'; ++p; }
    const char* digitsEnd = p;
    while (digitsEnd < e && unsigned(*digitsEnd - '0') < 10) ++digitsEnd;
    int64_t whole = 0;
    bool tooLarge = false;
    // Fifteen digits come to at most 999,999,999,999,999, far inside 64 bits. A field may be up to
    // 20 wide, so longer runs take the checked branch. There both operations run for each digit
    // and any overflow is remembered until the end.
    if (digitsEnd - p <= 15) {   // cannot overflow: the common case, without checks
        for (; p < digitsEnd; ++p) whole = whole * 10 + (*p - '0');
    } else {
        for (; p < digitsEnd; ++p)
            tooLarge |= int(__builtin_mul_overflow(whole, int64_t(10), &whole)) | int(__builtin_add_overflow(whole, int64_t(*p - '0'), &whole));
    }
    int64_t frac = 0;
    int digits = 0;
    if (p < e && *p == '.') {
        ++p;
        // Takes as many decimals as the money type keeps and rounds on the next digit: "1.23456"
        // gives 2345, then 2346. For "0.99999" the fraction becomes 10000, and adding it to the
        // whole part below carries it to exactly 1.
        while (p < e && unsigned(*p - '0') < 10 && digits < Decimal::kScale) { frac = frac * 10 + (*p++ - '0'); ++digits; }
        if (p < e && unsigned(*p - '0') < 10 && *p >= '5') ++frac;
        while (p < e && unsigned(*p - '0') < 10) ++p;
    }
    while (p < e && *p == ' ') ++p;
    // A blank field has reached its end here with zeros and goes on to be 0. Any other character
    // left over, such as an exponent or a letter, hands the whole text to the general parser.
    if (p != e) return Decimal::parseOrZero(std::string_view(begin, size_t(f.def.width)));   // not a plain number
    // Fills up the missing decimals: in "12.5" the 5 becomes 5000, and with the whole part the raw
    // value is 125000.
    for (int i = digits; i < Decimal::kScale; ++i) frac *= 10;
    int64_t raw;
    tooLarge |= int(__builtin_mul_overflow(whole, Decimal::kOne, &raw)) | int(__builtin_add_overflow(raw, frac, &raw));
    if (tooLarge) {
        std::string text(begin, size_t(f.def.width));
        text.erase(0, text.find_first_not_of(' '));
        std::string where;
        // The record's number can be told only when `rec` lies in the table's own buffer. For a
        // record held elsewhere the message goes without it.
        if (rec >= d.recs.data() && rec < d.recs.data() + d.recs.size())
            where = " of record " + std::to_string(size_t(rec - d.recs.data()) / d.recLen + 1);
        throw DbfError("Table " + d.path + ": field " + f.def.name + where + " holds " + text +
                       ", a number larger than this program can hold (" + std::to_string(INT64_MAX / Decimal::kOne) + ")");
    }
    // The sign is applied after the range check on the positive value, so the negation cannot
    // overflow.
    return Decimal::fromRaw(neg ? -raw : raw);
}

Value decodeField(const TableData& d, const uint8_t* rec, int index) {
    const FieldInfo& f = d.fields[size_t(index)];
    // Comes before the type is looked at, because the bytes of a null field say nothing about its
    // being null.
    if (isNullIn(d, rec, f)) return Value(Value::Null{});
    const char* p = reinterpret_cast<const char*>(rec + f.offset);
    switch (f.def.type) {
        // Text comes back at the field's full width with its trailing blanks; trimming is left to
        // the caller.
        case 'C': return Value(std::string(p, size_t(f.def.width)));
        case 'N': case 'F': {
            // wider than the money type: a whole number such as a telephone reads as its digits
            if (f.def.width >= 15 && f.def.decimals == 0) {
                const std::string_view text(reinterpret_cast<const char*>(rec + f.offset), size_t(f.def.width));
                if (isLongWholeNumber(text)) return Value(std::string(withoutBlanks(text)));
            }
            return Value(numberIn(d, rec, index));
        }
        // Eight characters that form no date, blanks included, read as the empty date rather than
        // as an error.
        case 'D': { auto dt = Date::fromDtos(std::string_view(p, 8)); return Value(dt ? *dt : Date()); }
        case 'L': return Value(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
        // The step through int32_t carries the sign: the bytes FE FF FF FF are -2, not
        // 4,294,967,294.
        case 'I': return Value(int64_t(int32_t(le32(rec + f.offset))));
        case 'M': return Value(memoText(d, le32(rec + f.offset)));
    }
    return Value();
}

void encodeField(TableData& d, uint8_t* rec, int index, const Value& v) {
    const FieldInfo& f = d.fields[size_t(index)];
    char* p = reinterpret_cast<char*>(rec + f.offset);
    const size_t w = size_t(f.def.width);
    // The null bit follows each write, so storing a value clears an earlier null. In a field that
    // is not nullable a null leaves no trace but blanks, or zero bytes for integers, and reads
    // back as an ordinary empty value.
    if (f.nullBit >= 0) setNull(d, rec, f, v.isNull());
    auto wrongKind = [&](const char* want) {
        throw DbfError("Table " + d.path + ": field " + f.def.name + " takes " + want);
    };
    switch (f.def.type) {
        case 'C': {
            const std::string* text = std::get_if<std::string>(&v.storage());
            if (!text && !v.isNull()) wrongKind("text");
            static const std::string kNone;
            const std::string& s = text ? *text : kNone;
            // Longer text is cut at the field's width without an error, and shorter text is filled
            // with blanks. Numbers that do not fit are refused instead.
            size_t n = std::min(s.size(), w);
            std::memcpy(p, s.data(), n);
            std::memset(p + n, ' ', w - n);
            break;
        }
        case 'N': case 'F': {
            if (v.isNull()) { std::memset(p, ' ', w); break; }
            // The counterpart of the digits-as-text case in decodeField: the digits go into the
            // field unchanged, aligned to the right, without passing through the money type.
            // Fields with decimals do not take part.
            if (v.isText() && f.def.decimals == 0 && isLongWholeNumber(v.text())) {
                const std::string_view digits = withoutBlanks(v.text());
                if (digits.size() > w)
                    throw DbfError("Table " + d.path + ": " + std::string(digits) + " does not fit field " +
                                   f.def.name + " (" + std::to_string(w) + " wide)");
                std::memset(p, ' ', w - digits.size());
                std::memcpy(p + (w - digits.size()), digits.data(), digits.size());
                break;
            }
            if (!v.isNumber()) wrongKind("a number");
            // digits written from the right end of tmp, two at a time, then copied
            // right-aligned into the field
            const int dec = f.def.decimals;
            // The money type has no decimals beyond its scale, so a wider field gets zeros for the
            // rest: with 6 decimals the last two are always 0.
            const int kept = std::min(dec, Decimal::kScale);
            const int64_t raw = v.number().raw();
            int64_t q;
            // Storing 123.4567 (raw 1234567) with 2 decimals divides by 100 to 12345 remainder 67
            // and rounds to 12346, written as "123.46".
            switch (kept) {   // constant divisors: no hardware division on the hot path
                case 0: q = roundedQuotient<10000>(raw); break;
                case 1: q = roundedQuotient<1000>(raw); break;
                case 2: q = roundedQuotient<100>(raw); break;
                case 3: q = roundedQuotient<10>(raw); break;
                default: q = raw; break;
            }
            const bool neg = q < 0;
            // Negating the lowest 64-bit number would overflow; adding one before and after the
            // change of sign avoids it.
            uint64_t mag = neg ? uint64_t(-(q + 1)) + 1 : uint64_t(q);
            char tmp[48];
            char* e = tmp + sizeof tmp;
            for (int i = kept; i < dec; ++i) *--e = '0';
            // Everything is written backwards: filling zeros, decimals, the point, then the whole
            // part. The whole part has at least one digit, so a half with 2 decimals becomes
            // "0.50".
            for (int i = 0; i < kept; ++i) { *--e = char('0' + mag % 10); mag /= 10; }
            if (dec > 0) *--e = '.';
            while (mag >= 100) {
                const char* two = kDigitPairs + 2 * (mag % 100);
                mag /= 100;
                *--e = two[1];
                *--e = two[0];
            }
            if (mag >= 10) {
                const char* two = kDigitPairs + 2 * mag;
                *--e = two[1];
                *--e = two[0];
            } else {
                *--e = char('0' + mag);
            }
            // The sign is taken from the rounded value, so -0.001 with 2 decimals is written as
            // "0.00" without a minus.
            if (neg) *--e = '-';
            const size_t n = size_t(tmp + sizeof tmp - e);
            // Checked while the number is still in tmp, so the field keeps its old digits when the
            // value is refused.
            if (n > w)
                throw DbfError("Table " + d.path + ": " + v.number().toString(kept) + " does not fit field " + f.def.name + " (" +
                               std::to_string(w) + " wide, " + std::to_string(dec) + " decimals)");
            std::memset(p, ' ', w - n);
            std::memcpy(p + (w - n), e, n);
            break;
        }
        case 'D': {
            if (v.isNull()) { std::memset(p, ' ', 8); break; }
            if (!v.isDate()) wrongKind("a date");
            Date dt = v.date();
            if (dt.isEmpty()) { std::memset(p, ' ', 8); break; }
            int y, m, dd;
            ymdOf(dt.julian(), y, m, dd);
            // The year is written as two pairs, 2024 as "20" and "24", and so has to lie between 0
            // and 9999 for the table of pairs.
            std::memcpy(p, kDigitPairs + 2 * (y / 100), 2);
            std::memcpy(p + 2, kDigitPairs + 2 * (y % 100), 2);
            std::memcpy(p + 4, kDigitPairs + 2 * m, 2);
            std::memcpy(p + 6, kDigitPairs + 2 * dd, 2);
            break;
        }
        case 'L':
            if (v.isNull()) { *p = ' '; break; }
            if (!v.isBool()) wrongKind("a logical");
            *p = v.boolean() ? 'T' : 'F';
            break;
        case 'I': {
            if (v.isNull()) { putLe32(rec + f.offset, 0); break; }
            if (!v.isNumber()) wrongKind("a number");
            int64_t n = v.number().toInt();
            if (n < INT32_MIN || n > INT32_MAX)
                throw DbfError("Table " + d.path + ": " + std::to_string(n) + " does not fit integer field " + f.def.name);
            putLe32(rec + f.offset, uint32_t(int32_t(n)));
            break;
        }
        case 'M': {
            if (!v.isText() && !v.isNull()) wrongKind("text");
            const std::string& s = v.text();
            // Text that is not empty gets new blocks at each write; the blocks it had before stay
            // in the file with nothing referring to them. memoAppend runs before the reference is
            // stored, so when it throws the record still points to its old text.
            putLe32(rec + f.offset, s.empty() ? 0 : memoAppend(d, s));
            break;
        }
    }
}

std::vector<uint8_t> emptyMemoFile(uint32_t blockSize) {
    std::vector<uint8_t> m(512, 0);
    // The first free block follows the 512 byte header: 8 with blocks of 64, 512 with blocks of 1,
    // and 1 with blocks of 1024. The block size must not be 0, and the header has room for its low
    // 16 bits.
    uint32_t first = (512 + blockSize - 1) / blockSize;
    putBe32(&m[0], first);
    m[6] = uint8_t(blockSize >> 8);
    m[7] = uint8_t(blockSize);
    return m;
}

std::string memoText(const TableData& d, uint32_t block) {
    if (block == 0) return {};
    // Multiplied in 64 bits, so a damaged block number cannot wrap round into the file. Both the
    // head of 8 bytes and the text behind it are checked against the file's end before they are
    // read.
    uint64_t off = uint64_t(block) * d.memoBlock;
    if (off + 8 > d.memo.size())
        throw DbfError("Table " + d.path + " is damaged: a memo points past the end of " + d.memoPath);
    uint32_t len = be32(&d.memo[off + 4]);
    if (off + 8 + len > d.memo.size())
        throw DbfError("Table " + d.path + " is damaged: a memo runs past the end of " + d.memoPath);
    return std::string(reinterpret_cast<const char*>(&d.memo[off + 8]), len);
}

uint32_t memoAppend(TableData& d, std::string_view text) {
    // Writing at a wrong next-free block could run over text that records still use, so a damaged
    // memo file takes no new text at all.
    if (!d.memoFault.empty()) throw DbfError(d.memoFault);
    if (d.memo.size() < 512) d.memo = emptyMemoFile(d.memoBlock);
    uint32_t block = be32(&d.memo[0]);
    uint64_t off = uint64_t(block) * d.memoBlock;
    uint64_t len = 8 + text.size();
    // 100 characters with blocks of 64 and next free block 8 need 108 bytes, so 2 blocks from byte
    // 512. The buffer then reaches at least to 640 and the next free block becomes 10.
    uint64_t blocks = (len + d.memoBlock - 1) / d.memoBlock;
    if (off + blocks * d.memoBlock > UINT32_MAX) throw DbfError("Table " + d.path + ": the memo file is full");
    // blocks past the next free one that no record refers to may be written over
    d.memo.resize(std::max(d.memo.size(), size_t(off + blocks * d.memoBlock)), 0);
    putBe32(&d.memo[off], 1);
    putBe32(&d.memo[off + 4], uint32_t(text.size()));
    // `text` must not point into d.memo, because the resize above may have moved that buffer.
    std::memcpy(&d.memo[off + 8], text.data(), text.size());
    putBe32(&d.memo[0], uint32_t(block + blocks));
    // Marks the lowest changed byte among the texts. The next-free number at the very start of the
    // file has changed too and lies below this mark.
    d.memoDirtyFrom = std::min<size_t>(d.memoDirtyFrom, size_t(off));
    return block;
}

// ---- tag file: our own small text format, one line per tag ----
//   TAVTAGS 1
//   STAMP <tab> records <tab> record length <tab> hash of the records (hex)
//   TAG <tab> name <tab> key <tab> filter
//   MEMBERS <tab> name <tab> recno,recno-recno,...
// Member lists are kept for tags whose filter reads variables; the stamp tells
// whether they still describe the table (a table written after its tag file, as
// by a crash between the two writes, makes them stale).
static const char kTagMagic[] = "TAVTAGS 1";

namespace {

// Both are odd, so multiplying by them modulo 2 to the 64th loses nothing; `step` needs that to
// stay one-to-one.
constexpr uint64_t kP1 = 0x9E3779B97F4A7C15ULL, kP2 = 0xC2B2AE3D27D4EB4FULL;

// Spreads each input bit over the whole word. Its shifts and odd multiplications can all be
// undone, so different inputs give different results.
inline uint64_t finish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

// Each step is one-to-one in the state and in the word, so a record that differs
// from another in one word of eight bytes always hashes differently.
inline uint64_t step(uint64_t h, uint64_t w) { return std::rotl(h + w * kP2, 31) * kP1; }

// A record of 45 bytes goes through one round of 32, one word at 32 and a tail of 5 bytes at 40.
// The results end up in the tag file's stamp, so any change to the constants or the order makes
// stored stamps differ, and the member lists beside them are then dropped on loading.
uint64_t recordHash(const uint8_t* p, size_t n) {
    auto word = [p](size_t at) {
        uint64_t w;
        std::memcpy(&w, p + at, 8);
        return w;
    };
    // four lanes: a long record is not hashed one word after the other
    uint64_t a = 0x243F6A8885A308D3ULL, b = 0x13198A2E03707344ULL, c = 0xA4093822299F31D0ULL, e = 0x082EFA98EC4E6C89ULL;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        a = step(a, word(i));
        b = step(b, word(i + 8));
        c = step(c, word(i + 16));
        e = step(e, word(i + 24));
    }
    // Different rotations keep the lanes apart, so lanes that trade values change the sum. The
    // length goes in as well, because the tail is filled with zeros and would not show it.
    uint64_t h = std::rotl(a, 1) + std::rotl(b, 7) + std::rotl(c, 12) + std::rotl(e, 18) + n;
    for (; i + 8 <= n; i += 8) h = step(h, word(i));
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    return finish(step(h, tail));
}

// A record's share of the stamp: its hash bound to its number, so that records
// trading places change the sum too.
inline uint64_t share(uint32_t recno, uint64_t hash) { return finish(hash ^ (uint64_t(recno) * kP1)); }

void dropHashesFrom(RecordHashes& hs, uint32_t count) {
    // The last hash belongs to the record whose number is the size of the list. The sum wraps
    // modulo 2 to the 64th, so subtracting a share exactly undoes adding it.
    while (hs.of.size() > count) {
        hs.sum -= share(uint32_t(hs.of.size()), hs.of.back());
        hs.of.pop_back();
    }
}

}  // namespace

// The stamp of the records: their count, their length and the sum of their
// shares. Hashes are worked out for the whole table once, then again only for
// the records written since.
void refreshHashes(const TableData& d) {
    RecordHashes& hs = d.hashes;
    if (!hs.valid) {
        hs = {};
        hs.of.reserve(d.count);
        hs.valid = true;
    }
    dropHashesFrom(hs, d.count);
    // An index may be listed more than once: the second pass takes out and puts back the same
    // share. Indexes without a hash yet are skipped, because the loop for appended records below
    // works them out.
    for (uint32_t i : hs.stale) {
        if (i >= hs.of.size()) continue;
        hs.sum -= share(i + 1, hs.of[i]);
        hs.of[i] = recordHash(d.rec(i + 1), d.recLen);
        hs.sum += share(i + 1, hs.of[i]);
    }
    hs.stale.clear();
    while (hs.of.size() < d.count) {
        const uint32_t recno = uint32_t(hs.of.size()) + 1;
        hs.of.push_back(recordHash(d.rec(recno), d.recLen));
        hs.sum += share(recno, hs.of.back());
    }
}

// Covers the changes that noteRecordsWritten has reported. Pending edits of records already hashed
// are not looked for here; refreshAllHashes does that.
std::string recordsStamp(const TableData& d) {
    refreshHashes(d);
    const RecordHashes& hs = d.hashes;
    // Room for "r2-", 16 hexadecimal digits and the closing zero. The prefix names the kind of
    // hash, and loadTagFile looks for it to tell stamps it can compare.
    char buf[3 + 16 + 1];
    std::snprintf(buf, sizeof buf, "r2-%016llx", (unsigned long long)hs.sum);
    return std::to_string(d.count) + "\t" + std::to_string(d.recLen) + "\t" + buf;
}

void loadTagFile(TableData& d) {
    std::vector<uint8_t> bytes;
    auto st = statFile(d.tagPath);
    // A missing or unreadable tag file, or one that begins otherwise, leaves the table without
    // tags and is no error.
    if (!st || !readWhole(d.tagPath, bytes, st->size)) return;
    std::string text(bytes.begin(), bytes.end());
    if (text.rfind(kTagMagic, 0) != 0) return;   // not ours: no tags
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::optional<std::string> stamp;
    std::vector<uint8_t> member;   // per record: already in the list being read
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> parts;
        size_t s = 0;
        // Empty parts are kept, so a tag line ending in a tab has a fourth, empty part: no filter.
        // There is at least one part even for an empty line, which makes parts[0] valid.
        for (;;) {
            size_t t = line.find('\t', s);
            parts.push_back(line.substr(s, t == std::string::npos ? std::string::npos : t - s));
            if (t == std::string::npos) break;
            s = t + 1;
        }
        if (parts[0] == "STAMP" && parts.size() >= 4) {
            stamp = parts[1] + "\t" + parts[2] + "\t" + parts[3];
        } else if (parts[0] == "TAG" && parts.size() >= 3) {
            TagState ts;
            ts.def = {parts[1], parts[2], parts.size() > 3 ? parts[3] : ""};
            try {
                ts.key = Expr::compile(ts.def.key, d.defs);
                if (!ts.def.filter.empty()) {
                    ts.filter = Expr::compile(ts.def.filter, d.defs);
                    ts.variableFilter = ts.filter->usesVariables();
                }
            } catch (const DbfError&) {
                // a tag that no longer fits the table is left out; a re-index makes it again
                continue;
            }
            d.tags.push_back(std::move(ts));
        } else if (parts[0] == "MEMBERS" && parts.size() >= 3) {
            // A member list counts only for a tag read before it, which is why tagFileText writes
            // all the TAG lines first.
            for (auto& t : d.tags) {
                if (t.def.name != parts[1]) continue;
                // each record once however often the list names it, in record order
                member.assign(size_t(d.count) + 1, 0);
                std::istringstream rs(parts[2]);
                std::string item;
                while (std::getline(rs, item, ',')) {
                    if (item.empty()) continue;
                    auto dash = item.find('-');
                    uint64_t a = std::strtoull(item.substr(0, dash).c_str(), nullptr, 10);
                    uint64_t b = dash == std::string::npos ? a : std::strtoull(item.substr(dash + 1).c_str(), nullptr, 10);
                    // Both ends are held within the table, so "1-4,7" in a table of 5 records
                    // marks 1 to 4. An item that is no number reads as 0 and marks nothing.
                    for (uint64_t r = std::max<uint64_t>(a, 1); r <= b && r <= d.count; ++r) member[size_t(r)] = 1;
                }
                std::vector<uint32_t> m;
                for (uint32_t r = 1; r <= d.count; ++r) if (member[r]) m.push_back(r);
                t.storedMembers = std::move(m);
            }
        }
    }
    // member lists of a table changed since: rebuilt from the rows when first used
    // (an older file without a stamp is taken as it is; one with a stamp of the
    // earlier kind cannot be checked and is rebuilt once)
    if (stamp && (stamp->find("\tr2-") == std::string::npos || *stamp != recordsStamp(d)))
        for (auto& t : d.tags) t.storedMembers.reset();
    // a later write changes the file in place from what it holds now
    noteTagFile(d, std::move(text), st);
}

// The hashes of the records as they stand in memory, written or not.
void refreshAllHashes(const TableData& d) {
    RecordHashes& hs = d.hashes;
    if (hs.valid) {
        // Pending changes are in memory but not yet reported as written, so their hashes are old.
        // dirtyRecs itself stays as it is for the flush.
        hs.stale.insert(hs.stale.end(), d.dirtyRecs.begin(), d.dirtyRecs.end());
        // Appended records that were hashed before they reached the file may have changed since,
        // and dirtyRecs does not list them; they are simply hashed again.
        for (uint32_t i = d.flushedCount; i < std::min<size_t>(hs.of.size(), d.count); ++i) hs.stale.push_back(i);
    }
    refreshHashes(d);
}

RecordsStamp Table::recordsStamp() const {
    requireOpen();
    refreshAllHashes(*d_);
    return {d_->count, d_->recLen, d_->hashes.sum};
}

uint64_t Table::recordShare(uint32_t recno) const {
    // The record itself is not used. The call stands before the access to `of` below, which does
    // not check its index; record numbers start at 1 and the list at 0.
    record(recno);
    refreshAllHashes(*d_);
    return share(recno, d_->hashes.of[recno - 1]);
}

void noteRecordsWritten(TableData& d, uint32_t appendedFrom) {
    RecordHashes& hs = d.hashes;
    // With no hashes worked out there is nothing to keep in step, and the next stamp hashes the
    // whole table anyway. Otherwise this must run while dirtyRecs still lists the changes.
    if (!hs.valid) return;
    dropHashesFrom(hs, d.count);
    hs.stale.insert(hs.stale.end(), d.dirtyRecs.begin(), d.dirtyRecs.end());
    for (uint32_t i = appendedFrom; i < hs.of.size(); ++i) hs.stale.push_back(i);
    if (hs.stale.size() > hs.of.size()) hs = {};   // most of the table: hashed afresh
}

std::string tagFileText(const TableData& d) {
    std::string out = std::string(kTagMagic) + "\n";
    // The stamp guards member lists, and just tags whose filter reads variables have one. Leaving
    // it out elsewhere saves hashing the table.
    if (std::any_of(d.tags.begin(), d.tags.end(), [](const TagState& t) { return t.variableFilter; }))
        out += "STAMP\t" + recordsStamp(d) + "\n";
    for (const auto& t : d.tags) out += "TAG\t" + t.def.name + "\t" + t.def.key + "\t" + t.def.filter + "\n";
    for (const auto& t : d.tags) {
        // A tag neither built nor loaded with a list has no membership to save. Its line is left
        // out, and on the next load its members stay unset rather than empty.
        if (!t.variableFilter || (!t.built && !t.storedMembers)) continue;
        out += "MEMBERS\t" + t.def.name + "\t" + memberList(t) + "\n";
    }
    return out;
}

namespace {
std::function<void(int)>& hookRef() {
    // Made on first use, so it exists however early the hook is set.
    static std::function<void(int)> h;
    return h;
}
}  // namespace

void testing::setRewriteHook(std::function<void(int stage)> hook) { hookRef() = std::move(hook); }
void testing::runRewriteHook(int stage) {
    if (hookRef()) hookRef()(stage);
}

void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& head, const uint8_t* body,
                         size_t bodyLen, const std::vector<uint8_t>& tail, bool sync) {
    // The temporary file lies in the same folder, since a rename works only within one file
    // system. Its name has the form removeStaleTemporaries looks for, so a crash leaves something
    // the next load can clear away; both must change together.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw DbfError("Cannot write " + tmp + ": " + std::strerror(errno));
    auto writeAll = [&](const uint8_t* p, size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                // Kept before close and unlink, which may set errno themselves and hide the real
                // cause.
                int e = errno;
                ::close(fd);
                ::unlink(tmp.c_str());
                throw DbfError("Cannot write " + tmp + ": " + std::strerror(e));
            }
            p += w;
            n -= size_t(w);
        }
    };
    writeAll(head.data(), head.size());
    if (bodyLen) writeAll(body, bodyLen);
    writeAll(tail.data(), tail.size());
    testing::runRewriteHook(1);
    // The bytes must be on the disk before the new name points to them, or a power failure could
    // leave the table's name on a file without its contents. close is checked as well because some
    // file systems report a failed write only there.
    if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw DbfError("Cannot write " + tmp + ": " + std::strerror(e));
    }
    // The rename puts the new file in place in one step, so another process opens either the old
    // contents or the new, never a part. Mappings of the old file stay valid, as its data lives on
    // until they are released.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw DbfError("Cannot replace " + path + ": " + std::strerror(e));
    }
    testing::runRewriteHook(2);
}

}  // namespace tav::dbf
