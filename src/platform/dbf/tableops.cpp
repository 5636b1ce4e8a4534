// Whole-table operations: pack, zap, column changes, copies, appends from other
// tables and from delimited text.
#include "platform/dbf/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/dbf/tabledata.h"
#include "platform/paths/paths.h"

namespace tav::dbf {

// Rebuilds a table as a unit instead of record by record: new records are laid out in memory, then
// rewrite sends them to the file and swaps them into the shared TableData. Compacting, emptying
// and column changes take that path and then bring the index tags back in step, since record
// numbers, offsets or key expressions may have changed. When a column changes, values travel
// through decodeField, convertValue and encodeField. Copies either build a second table from
// chosen rows or duplicate the files once pending data is flushed.
Value convertValue(const Value& v, const FieldDef& to) {
    if (v.isNull()) return v;
    switch (to.type) {
        case 'C': case 'M':
            if (v.isText()) return v;
            if (v.isNumber()) return Value(v.number().toString());
            // An empty date becomes an empty string, so a blank date stays blank in a text field.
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
            // Blanks are stripped at both ends because the length and slash tests below need the
            // bare date.
            std::string s = v.text();
            while (!s.empty() && s.back() == ' ') s.pop_back();
            while (!s.empty() && s.front() == ' ') s.erase(s.begin());
            // Ten characters with slashes at positions 2 and 5 are read day first: "31/12/2024"
            // gives Date(2024, 12, 31). Other text goes to fromDtos, and failure there yields an
            // empty date, not an error.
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
                // Blanks and dots are skipped, so ".T." is judged by the T at position 1. Text
                // made up of blanks and dots alone gives npos and counts as false.
                auto p = s.find_first_not_of(" .");
                return Value(p != std::string::npos && (s[p] == 'T' || s[p] == 'Y'));
            }
            if (v.isNumber()) return Value(!v.number().isZero());
            return Value(false);
    }
    return v;
}

namespace {

// Replaces the table's file with `recs` under a new structure; the handle stays open.
void rewrite(TableData& d, Bytes&& newRecs, uint32_t newCount,
             TableData& layout) {
    // pending memo text must be on disk before the table that points at it
    if (d.memoDirtyFrom != SIZE_MAX || (layout.hasMemo() && d.memoPath.empty())) {
        // Without a memo path there is no file to flush into, so one is named after the table and
        // written whole. SIZE_MAX in memoDirtyFrom then means that no memo text is pending.
        if (d.memoPath.empty()) {
            d.memoPath = stripExt(d.path) + ".fpt";
            if (d.memo.size() < 512) d.memo = emptyMemoFile(64);
            d.memoBlock = 64;
            if (inGroup(d)) d.memoWholePending = true;
            else writeFileAtomically(d.memoPath, d.memo, nullptr, 0, {});
            d.memoDirtyFrom = SIZE_MAX;
        } else {
            flushData(d);
        }
    }
    // The count must be set before buildHeader, because the header stores the number of records.
    layout.count = newCount;
    std::vector<uint8_t> h = buildHeader(layout);
    if (inGroup(d)) d.wholePending = true;   // the group writes the whole file
    else writeFileAtomically(d.path, h, newRecs.data(), newRecs.size(), {0x1A});
    // The descriptor was opened on the earlier file. Storing -1 after closing it keeps later reads
    // and writes from using a file that has been replaced.
    if (d.fd >= 0) {
        ::close(d.fd);
        d.fd = -1;
    }
    // The layout is copied member by member because d is shared and holds state the temporary
    // layout lacks, such as its tags and open counts.
    d.fields = layout.fields;
    d.defs = layout.defs;
    d.nameIndex = layout.nameIndex;
    d.nullFlagsOffset = layout.nullFlagsOffset;
    d.nullFlagsLen = layout.nullFlagsLen;
    d.recLen = layout.recLen;
    d.fieldReads = layout.fieldReads;
    d.headerLen = layout.headerLen;
    d.version = layout.version;
    d.tableFlags = layout.tableFlags;
    d.header = h;
    d.recs = std::move(newRecs);
    d.hashes = {};
    d.count = newCount;
    // The new records count as flushed, so no dirty marks remain. Inside a group it is
    // wholePending that still carries the duty to write them.
    d.flushedCount = newCount;
    d.dirtyRecs.clear();
    d.dirtyMark.assign(newCount, 0);
    d.headerDirty = false;
    d.deletedCount = 0;
    // The first byte of a record is its deletion mark, '*' when deleted, so the total is counted
    // afresh from the new records.
    for (uint32_t r = 1; r <= newCount; ++r) if (d.rec(r)[0] == '*') ++d.deletedCount;
    if (auto s = statFile(d.path)) d.stamp = *s;
    recount(d);
}

}  // namespace

// Loads the file again into the same object, so handles that share it stay attached. Changes held
// in memory and not yet written are dropped.
void reloadTable(TableData& d) {
    auto st = statFile(d.path);
    if (!st) throw DbfError("Table " + d.path + " does not exist");
    auto fresh = loadTable(d.path, *st);
    // Open counts, cache keys and cache bookkeeping belong to this object and not to the file.
    // They are saved before the assignment below overwrites them and put back after it.
    int shared = d.shared, exclusive = d.exclusive;
    std::vector<std::string> keys = std::move(d.cacheKeys);
    if (d.fd >= 0) ::close(d.fd);
    const size_t counted = d.counted;
    const auto lruAt = d.lruAt;
    const bool passing = d.passing;
    d = std::move(*fresh);
    d.shared = shared;
    d.exclusive = exclusive;
    d.cacheKeys = std::move(keys);
    d.counted = counted;
    d.lruAt = lruAt;
    d.passing = passing;
    recount(d);
    watchTrack(d);
}

// Drops the records that visible() rejects and numbers the rest without gaps. It needs exclusive
// use because record numbers change.
void Table::pack() {
    requireExclusive("pack it");
    enlistWrite(d_, unchecked_);
    TableData& d = *d_;
    // Maps old record numbers to new ones, with 0 for a record that goes; index 0 is unused. If
    // records 2 and 4 of five go, entries 1 to 5 read 1, 0, 2, 0, 3.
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
    // Moves each stretch of kept neighbours r to e in one go. A new number is at most the old one,
    // so working upwards overwrites no record still to be moved. Source and target can overlap, as
    // when records 3 to 6 become 2 to 5, hence memmove.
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
        reloadTable(d);   // the file is unchanged: take its rows back from it
        throw;
    }
    for (auto& t : d.tags) {
        // Drops dead entries and those of removed records, and renumbers the others. Renumbering
        // keeps the records' relative order, so a sorted run needs no new sort.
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
            t.keyHeap = 0;
            for (const auto* run : {&t.main, &t.delta})
                for (const TagEntry& e : *run) t.keyHeap += keyBytes(e.key);
            t.dead.assign(t.main.size(), 0);
            t.deadCount = 0;
            forgetMembers(t);
        } else if (t.storedMembers) {
            std::vector<uint32_t> m;
            for (uint32_t r : *t.storedMembers) if (r < newNo.size() && newNo[r]) m.push_back(newNo[r]);
            t.storedMembers = std::move(m);
        }
        // The tag file lists members by record number for filters that read variables, so those
        // lists are now outdated.
        if (t.variableFilter) d.tagsDirty = true;
    }
    if (d.tagsDirty) writeTagFile(d);
}

// Removes the records but keeps columns and tag definitions. The table is rewritten before the
// memo is emptied, so the records that pointed to memo text are gone by then.
void Table::zap() {
    requireExclusive("empty it");
    enlistWrite(d_, unchecked_);
    TableData& d = *d_;
    TableData layout;
    layout.path = d.path;
    layoutFields(layout, d.defs, d.format);
    rewrite(d, {}, 0, layout);
    if (!d.memoPath.empty()) {
        d.memo = emptyMemoFile(d.memoBlock);
        if (inGroup(d)) d.memoWholePending = true;
        else writeFileAtomically(d.memoPath, d.memo, nullptr, 0, {});
        d.memoDirtyFrom = SIZE_MAX;
        d.memoFault.clear();
    }
    for (auto& t : d.tags) {
        t.main.clear();
        t.delta.clear();
        t.dead.clear();
        t.deadCount = 0;
        t.keyHeap = 0;
        t.storedMembers.reset();
        forgetMembers(t);
        // An empty index is complete for an empty table, so no build on first use is needed.
        t.built = true;
        if (t.variableFilter) d.tagsDirty = true;
    }
    if (d.tagsDirty) writeTagFile(d);
}

void Table::addColumn(const FieldDef& field) { alter({field}, {}); }

// Widths can grow here but not shrink: a width equal to or below the present one returns without
// touching the table.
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

// Applies changes by position and appends new columns at the end. The converted records are built
// in a separate buffer, so a bad name, a broken tag or a value that does not fit throws before the
// table's records or files change.
void Table::alter(const FieldList& add, const std::vector<std::pair<std::string, FieldDef>>& change) {
    requireExclusive("change its columns");
    enlistWrite(d_, unchecked_);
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
    // encodeField adds memo text to this copy, which leaves d.memo untouched if a later record
    // fails.
    layout.memo = d.memo;
    layout.memoBlock = d.memoBlock;
    layout.memoPath = d.memoPath;
    layout.memoFault = d.memoFault;
    // every tag must still make sense before anything is written
    for (const auto& t : d.tags) {
        try {
            Expr::compile(t.def.key, layout.defs);
            if (!t.def.filter.empty()) Expr::compile(t.def.filter, layout.defs);
        } catch (const DbfError& e) {
            throw DbfError("Table " + d.path + ": the change would break tag " + t.def.name + ": " + e.what());
        }
    }
    if (!d.memoFault.empty() && layout.hasMemo()) throw DbfError(d.memoFault);
    Bytes out(size_t(d.count) * layout.recLen);
    // Changes happen in place and additions go last, so old field i is still field i. The -1 marks
    // an added column, which keeps what initBlankRecord put there.
    std::vector<int> from(nf.size(), -1);
    for (size_t i = 0; i < d.defs.size(); ++i) from[i] = int(i);
    for (uint32_t r = 1; r <= d.count; ++r) {
        uint8_t* nr = out.data() + size_t(r - 1) * layout.recLen;
        initBlankRecord(layout, nr);
        const uint8_t* orec = d.rec(r);
        // Deleted records are carried over with their mark, so record numbers stay the same.
        nr[0] = orec[0];
        for (size_t i = 0; i < nf.size(); ++i) {
            if (from[i] < 0) continue;
            const FieldDef& od = d.defs[size_t(from[i])];
            const FieldDef& ndef = layout.defs[i];
            // An unchanged column is copied as raw bytes. Nullable fields also have a bit outside
            // their own bytes, and memo text must be stored through the new layout, so both are
            // decoded and encoded again.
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
    // New memo text is written before rewrite stores the records that refer to it.
    bool memoGrew = layout.memo.size() != d.memo.size();
    if (memoGrew) {
        d.memo = layout.memo;
        if (d.memoPath.empty()) d.memoPath = stripExt(d.path) + ".fpt";
        writeFileAtomically(d.memoPath, d.memo, nullptr, 0, {});
        d.memoDirtyFrom = SIZE_MAX;
    }
    rewrite(d, std::move(out), d.count, layout);
    for (auto& t : d.tags) {
        // Membership was judged with earlier variable values and cannot be worked out again, so
        // the live record numbers are saved before the runs are cleared. They come in key order
        // and are sorted by number.
        if (t.variableFilter && t.built) {
            std::vector<uint32_t> m;
            for (size_t i = 0; i < t.main.size(); ++i) if (!t.dead[i]) m.push_back(t.main[i].recno);
            for (const auto& e : t.delta) m.push_back(e.recno);
            std::sort(m.begin(), m.end());
            t.storedMembers = std::move(m);
        }
        // The trial expressions above were compiled against the temporary layout. These use
        // d.defs, which rewrite has just replaced.
        t.key = Expr::compile(t.def.key, d.defs);
        if (!t.def.filter.empty()) t.filter = Expr::compile(t.def.filter, d.defs);
        t.built = false;
        t.main.clear();
        t.delta.clear();
        forgetMembers(t);
        if (t.variableFilter) d.tagsDirty = true;
    }
    if (d.tagsDirty) writeTagFile(d);
}

// An empty name list takes over the whole structure; otherwise the columns follow the order of the
// names given.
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

// Copies the accepted rows in record order, or in tag order when a tag is named, and returns how
// many were written. An empty predicate accepts each row.
uint32_t Table::selectInto(const std::string& newPath, const std::vector<std::string>& fieldNames, const Predicate& where,
                           std::string_view orderTag) const {
    requireOpen();
    std::vector<uint32_t> order = orderTag.empty() ? rows() : ordered(orderTag);
    copyStructure(newPath, fieldNames);
    Table out = open(newPath, OpenMode::Exclusive);
    TableData& o = *out.d_;
    std::vector<int> src;
    for (const auto& f : o.defs) src.push_back(d_->fieldIndex(f.name));
    // Whole records can be copied as bytes when both layouts are equal and there is no memo, since
    // memo references would point into the source's memo file.
    bool raw = o.recLen == d_->recLen && o.defs == d_->defs && !o.hasMemo();
    uint32_t n = 0;
    std::vector<uint8_t> rec(o.recLen);
    for (uint32_t r : order) {
        RecordView rv(d_.get(), r);
        if (where && !where(rv)) continue;
        if (raw) {
            std::memcpy(rec.data(), d_->rec(r), o.recLen);
            // Copied rows start out undeleted, whatever mark the source carried.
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
    // The rows were appended straight to recs, so the count, the marks and the header flag are set
    // to match before close.
    o.count = n;
    o.dirtyMark.assign(n, 0);
    o.headerDirty = true;
    out.close();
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
    checkWholeTableWork(dst);
    // A cached copy of the target would describe the file about to be replaced, so it is dropped
    // first.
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
    // Companion files go before the table, so a copied table finds its memo in place. If the
    // source lacks one, the target's old file is removed, as it would belong to other records.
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
