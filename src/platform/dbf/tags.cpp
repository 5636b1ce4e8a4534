// Index tags: building, keeping them in step with writes, seeking.
#include "platform/dbf/table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "platform/dbf/tabledata.h"

namespace tav::dbf {

namespace {

// Keeps index tags as two sorted runs: a large main run, where removed entries are flagged dead,
// and a small delta run for new ones, merged by compact once either the delta or the dead count
// grows too large. Searches look through both runs and skip records that are not visible. Tags are
// built on first use. A filter that reads variables cannot be judged again later, so its members
// are saved in the tag file with a stamp of the records, and the writing code replaces as little
// of that file as it can.
bool prefixMatch(const std::string& stored, std::string_view want) {
    for (size_t i = 0; i < want.size(); ++i) {
        char c = i < stored.size() ? stored[i] : ' ';
        if (c != want[i]) return false;
    }
    return true;
}

// Matching entries of one sorted run, in order.
template <class Fn>
void matches(const TableData& d, const std::vector<TagEntry>& run, const std::vector<uint8_t>* dead,
             const std::string& key, std::string_view raw, Match m, Fn&& fn) {
    // The run is sorted by key, so a binary search finds the first candidate and the loop ends at
    // the first key that no longer fits.
    auto it = std::lower_bound(run.begin(), run.end(), key,
                               [](const TagEntry& e, const std::string& k) { return e.key < k; });
    for (; it != run.end(); ++it) {
        if (m == Match::Exact) {
            if (it->key != key) break;
        } else {
            // key has lost its trailing blanks and raw still has them. Searching "AB " finds "AB"
            // and "ABC" by the short key, then prefixMatch passes "AB", whose missing place counts
            // as a blank, and skips "ABC".
            if (it->key.compare(0, key.size(), key) != 0) break;
            if (!prefixMatch(it->key, raw)) continue;
        }
        if (dead && (*dead)[size_t(it - run.begin())]) continue;
        if (!visible(d, it->recno)) continue;
        // The callback ends the walk by returning false, which lets seek stop at the first hit.
        if (!fn(*it)) return;
    }
}

// Inserting into a vector shifts its tail, so the delta stays small: up to 512 entries, or 1/128
// of a larger main run, such as 781 for 100,000 entries.
size_t mergeThreshold(const TagState& t) { return std::max<size_t>(512, t.main.size() / 128); }

using Runs = std::map<uint32_t, uint32_t>;

void addMember(Runs& runs, uint32_t r) {
    auto next = runs.upper_bound(r);
    if (next != runs.begin()) {
        auto prev = std::prev(next);
        if (prev->second >= r) return;   // already there
        // The number extends the run on its left and may close the gap to the next. With 1-3 and
        // 5-6, adding 4 makes 1-4, which then takes in 5-6 to become 1-6.
        if (prev->second + 1 == r) {
            prev->second = r;
            if (next != runs.end() && next->first == r + 1) {
                prev->second = next->second;
                runs.erase(next);
            }
            return;
        }
    }
    // The number comes right before a run. A map key cannot be changed, so the run is removed and
    // stored again under its new first number.
    if (next != runs.end() && next->first == r + 1) {
        const uint32_t last = next->second;
        runs.erase(next);
        runs.emplace(r, last);
        return;
    }
    runs.emplace(r, r);
}

void dropMember(Runs& runs, uint32_t r) {
    auto it = runs.upper_bound(r);
    if (it == runs.begin()) return;
    --it;
    // Both ends are copied because erase invalidates the iterator. Dropping 4 from 1-6 leaves 1-3
    // and 5-6; dropping an end leaves one run.
    const uint32_t first = it->first, last = it->second;
    if (last < r) return;
    runs.erase(it);
    if (first < r) runs.emplace(first, r - 1);
    if (r < last) runs.emplace(r + 1, last);
}

// Members are a cache that memberList fills, so there is nothing to update until it exists. The
// text is cleared because it no longer matches the runs.
void noteJoined(TagState& t, uint32_t r) {
    if (!t.members) return;
    addMember(t.members->runs, r);
    t.members->text.reset();
}

void noteLeft(TagState& t, uint32_t r) {
    if (!t.members) return;
    dropMember(t.members->runs, r);
    t.members->text.reset();
}

// The subtraction stops at zero, since an unsigned total would otherwise wrap to a huge value.
void lessHeap(TagState& t, const std::string& key) { t.keyHeap -= std::min(t.keyHeap, keyBytes(key)); }

void insertEntry(TagState& t, TagEntry e) {
    t.keyHeap += keyBytes(e.key);
    auto pos = std::lower_bound(t.delta.begin(), t.delta.end(), e);
    t.delta.insert(pos, std::move(e));
    if (t.delta.size() > mergeThreshold(t)) compact(t);
}

// Entries in the delta are removed at once. In the main run they are flagged dead, which avoids
// shifting a large vector; their key bytes stay counted until compact drops them.
bool eraseEntry(TagState& t, const TagEntry& e) {
    auto it = std::lower_bound(t.delta.begin(), t.delta.end(), e);
    if (it != t.delta.end() && *it == e) {
        lessHeap(t, it->key);
        t.delta.erase(it);
        return true;
    }
    auto m = std::lower_bound(t.main.begin(), t.main.end(), e);
    // Equal entries may include dead ones, so the search goes on to a live one. compact can
    // replace the vector, so m must not be used after it.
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

bool hasEntry(const TagState& t, const TagEntry& e) {
    auto it = std::lower_bound(t.delta.begin(), t.delta.end(), e);
    if (it != t.delta.end() && *it == e) return true;
    for (auto m = std::lower_bound(t.main.begin(), t.main.end(), e); m != t.main.end() && *m == e; ++m)
        if (!t.dead[size_t(m - t.main.begin())]) return true;
    return false;
}

}  // namespace

// Merges both sorted runs into a new main run and leaves out dead entries. Keys are moved, not
// copied, so iterators and pointers into either run are invalid afterwards.
void compact(TagState& t) {
    if (t.delta.empty() && t.deadCount == 0) return;
    std::vector<TagEntry> merged;
    merged.reserve(t.main.size() - t.deadCount + t.delta.size());
    size_t i = 0, j = 0;
    while (i < t.main.size() || j < t.delta.size()) {
        if (i < t.main.size() && t.dead[i]) {
            lessHeap(t, t.main[i++].key);
            continue;
        }
        if (j >= t.delta.size() || (i < t.main.size() && t.main[i] < t.delta[j])) merged.push_back(std::move(t.main[i++]));
        else merged.push_back(std::move(t.delta[j++]));
    }
    t.main = std::move(merged);
    t.dead.assign(t.main.size(), 0);
    t.deadCount = 0;
    t.delta.clear();
}

// Stored keys have no trailing blanks, and seek trims its search key the same way; the two must
// stay alike for exact matches to work.
std::string tagKey(const TagState& t, const RecordView& rv) { return trimRight(sortKey(t.key.eval(rv))); }

bool tagAccepts(const TagState& t, const RecordView& rv) { return !t.filter || t.filter->test(rv); }

// Fills the main run from the records and sorts it. Records are not tested with visible() here,
// which is why the readers do so.
void buildTag(const TableData& d, TagState& t) {
    t.main.clear();
    t.delta.clear();
    t.main.reserve(d.count);
    // A saved list decides membership instead of the filter, whose variables may have other values
    // by now. Numbers outside the table are skipped.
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
    t.keyHeap = 0;
    for (const TagEntry& e : t.main) t.keyHeap += keyBytes(e.key);
    t.dead.assign(t.main.size(), 0);
    t.deadCount = 0;
    // The main run now holds the membership, so the saved list and the cached runs are dropped.
    t.storedMembers.reset();
    forgetMembers(t);
    t.built = true;
}

void tagInsert(TagState& t, TagEntry e) {
    const uint32_t r = e.recno;
    insertEntry(t, std::move(e));
    noteJoined(t, r);
}

// The member runs change only if a live entry was found, so they stay in step with the entries.
bool tagErase(TagState& t, const TagEntry& e) {
    if (!eraseEntry(t, e)) return false;
    noteLeft(t, e.recno);
    return true;
}

// Brings the tag in step with a changed record. The result says whether the record joined or left
// the tag, not whether its key moved, because a new key leaves the member list as it is.
bool tagMove(TagState& t, const TagEntry& old, std::string key, bool member) {
    if (!member) return tagErase(t, old);
    if (key == old.key) {
        if (hasEntry(t, old)) return false;   // stays where it is
        tagInsert(t, {std::move(key), old.recno});
        return true;
    }
    // No live entry was found under the old key, so the record joins the tag now.
    if (!eraseEntry(t, old)) {
        tagInsert(t, {std::move(key), old.recno});
        return true;
    }
    insertEntry(t, {std::move(key), old.recno});   // moves within the tag, a member as before
    return false;
}

// Gives the members as text, with neighbours joined: 1, 2, 3 and 7 become "1-3,7". Runs and text
// are cached apart, so a joining or leaving record costs a new text but not a new scan of the tag.
std::string memberList(const TagState& t) {
    if (!t.members) {
        TagState::MemberRuns m;
        std::vector<uint32_t> all;
        if (t.built) {
            all.reserve(t.main.size() - t.deadCount + t.delta.size());
            for (size_t i = 0; i < t.main.size(); ++i)
                if (!t.dead[i]) all.push_back(t.main[i].recno);
            for (const auto& e : t.delta) all.push_back(e.recno);
            // Entries come in key order, while the runs below need ascending record numbers.
            std::sort(all.begin(), all.end());
        } else if (t.storedMembers) {
            all = *t.storedMembers;
        }
        // A run goes on while the next number is at most one higher, which also absorbs
        // duplicates.
        for (size_t i = 0; i < all.size();) {
            size_t j = i;
            while (j + 1 < all.size() && all[j + 1] <= all[j] + 1) ++j;
            m.runs.emplace_hint(m.runs.end(), all[i], all[j]);
            i = j + 1;
        }
        t.members = std::move(m);
    }
    if (!t.members->text) {
        std::string out;
        for (const auto& [first, last] : t.members->runs) {
            if (!out.empty()) out += ',';
            out += std::to_string(first);
            if (last > first) out += "-" + std::to_string(last);
        }
        t.members->text = std::move(out);
    }
    return *t.members->text;
}

// Remembers what the tag file holds, so later writes can compare with it. The stamp's place is
// kept for patching; 0 means no stamp line, which no real position can be because the line's label
// comes before it.
void noteTagFile(TableData& d, std::string text, std::optional<FileStamp> file) {
    TagFileWritten& w = d.tagFile;
    w = {};
    const std::string line = "\nSTAMP\t";
    const size_t at = text.find(line);
    if (at != std::string::npos) {
        const size_t from = at + line.size();
        w.stamp = text.substr(from, text.find('\n', from) - from);
        w.stampAt = from;
    }
    w.file = file;
    w.text = std::move(text);
}

namespace {

// Whether the member lists in the tag file are the ones held, so that the file
// needs at most a new stamp: the file is the one this process last wrote or read,
// no tag changed, and every variable-filtered tag was built from that file's list
// (a list found stale when read is left out of a file written whole).
bool fileHoldsTheLists(const TableData& d) {
    const TagFileWritten& w = d.tagFile;
    if (d.tagsDirty || !w.file || w.stampAt == 0 || statFile(d.tagPath) != w.file) return false;
    return std::all_of(d.tags.begin(), d.tags.end(),
                       [](const TagState& t) { return !t.variableFilter || t.built || t.storedMembers; });
}

// Writes the stamp of the records over the one in the tag file, when the file holds
// the lists and the stamp keeps its length; false when the whole file is to be
// written instead.
bool rewriteStamp(TableData& d) {
    if (!fileHoldsTheLists(d)) return false;
    TagFileWritten& w = d.tagFile;
    const std::string stamp = recordsStamp(d);
    if (stamp == w.stamp) return true;
    // A stamp of another length would shift the bytes after it, which writing in place cannot do.
    if (stamp.size() != w.stamp.size()) return false;
    const int fd = ::open(d.tagPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::pwrite(fd, stamp.data(), stamp.size(), off_t(w.stampAt)) == ssize_t(stamp.size()) &&
                         (!durableWrites() || ::fdatasync(fd) == 0);
    ::close(fd);
    // The file no longer matches the remembered state from here on. If the write failed, the empty
    // value makes the next attempt write the whole file.
    w.file.reset();
    if (!written) return false;
    w.text.replace(w.stampAt, stamp.size(), stamp);
    w.stamp = stamp;
    w.file = statFile(d.tagPath);
    return true;
}

}  // namespace

void writeTagFile(TableData& d) {
    // Inside a group the file must not change before the commit, so the need to write is just
    // noted.
    if (inGroup(d)) {   // written when the group commits
        d.tagsDirty = true;
        return;
    }
    if (d.tags.empty()) {
        ::unlink(d.tagPath.c_str());
        d.tagFile = {};
    } else if (d.tagsDirty || !rewriteStamp(d)) {
        std::string text = tagFileText(d);
        // a re-index mostly defines the tags a table has: a file that holds them already,
        // as this process last saw it, stays as it is
        const bool same = d.tagFile.file && text == d.tagFile.text && statFile(d.tagPath) == d.tagFile.file;
        if (!same) {
            // The old record is cleared first, so a write that throws leaves no claim about the
            // file's contents.
            d.tagFile = {};
            std::vector<uint8_t> bytes(text.begin(), text.end());
            // rebuilt by a re-index, so not synced unless every flush is
            writeFileAtomically(d.tagPath, bytes, nullptr, 0, {}, durableWrites());
            noteTagFile(d, std::move(text), statFile(d.tagPath));
        }
    }
    d.tagsDirty = false;
    d.tagStampDirty = false;
}

// Works out the smallest change that brings the tag file up to date, without writing it. The
// caller carries it out and then reports to tagFileStored; whole rules out patching.
TagFileChange tagFileChange(TableData& d, bool recordsWritten, bool whole) {
    TagFileChange c;
    const bool stamped = std::any_of(d.tags.begin(), d.tags.end(), [](const TagState& t) { return t.variableFilter; });
    // Written records matter here only if a filter reads variables, since its member list is tied
    // to the stamp of the records.
    if (!d.tagsDirty && !(recordsWritten && stamped)) return c;
    if (d.tags.empty()) {
        c.kind = TagFileChange::Remove;
        return c;
    }
    const TagFileWritten& w = d.tagFile;
    if (!whole && fileHoldsTheLists(d)) {
        // no member came or went: the stamp alone, in place
        std::string stamp = recordsStamp(d);
        if (stamp == w.stamp) return c;
        if (stamp.size() == w.stamp.size()) {
            c.kind = TagFileChange::Patch;
            c.at = w.stampAt;
            c.bytes = std::move(stamp);
            return c;
        }
    }
    std::string text = tagFileText(d);
    const bool known = !whole && w.file && !w.text.empty() && statFile(d.tagPath) == w.file;
    if (known) {
        // the bytes from the first that differs; to the last that differs when the
        // length stays (a list that changes in length moves what follows it)
        const std::string& old = w.text;
        const size_t n = std::min(old.size(), text.size());
        size_t from = 0;
        while (from < n && old[from] == text[from]) ++from;
        // With equal lengths the common tail is left out too: "1-3,7" to "1-3,9" patches one byte
        // at offset 4.
        size_t to = text.size();
        if (old.size() == text.size())
            while (to > from && old[to - 1] == text[to - 1]) --to;
        if (from == to && old.size() == text.size()) return c;
        c.kind = TagFileChange::Patch;
        c.at = from;
        c.bytes = text.substr(from, to - from);
        // Patching leaves the old tail behind when the text got shorter, so the file must also be
        // cut to the new length.
        if (text.size() < old.size()) c.cutTo = text.size();
    } else {
        c.kind = TagFileChange::Whole;
    }
    c.text = std::move(text);
    return c;
}

// Call this once the change is on disk: it takes the file's current stamp as known and clears the
// dirty flags.
void tagFileStored(TableData& d, TagFileChange& c) {
    switch (c.kind) {
        case TagFileChange::None: break;
        case TagFileChange::Remove: d.tagFile = {}; break;
        case TagFileChange::Whole:
        case TagFileChange::Patch:
            if (c.text) {
                noteTagFile(d, std::move(*c.text), statFile(d.tagPath));
            } else {
                // A patch without text is one that replaced just the stamp, so the remembered text
                // is updated at the same place.
                TagFileWritten& w = d.tagFile;
                w.text.replace(c.at, c.bytes.size(), c.bytes);
                w.stamp = c.bytes;
                w.file = statFile(d.tagPath);
            }
            break;
    }
    d.tagsDirty = false;
    d.tagStampDirty = false;
}

namespace {

// Builds a tag on first use. A tag whose filter reads variables and has no member
// list to start from is judged by today's variables, and its new list is saved.
void buildOnFirstUse(TableData& d, TagState& t) {
    // This must be read before buildTag, which clears storedMembers.
    bool judged = t.variableFilter && !t.storedMembers;
    buildTag(d, t);
    if (judged) d.tagsDirty = true;
}

}  // namespace

// Tells whether the tag's entries must be kept up with record writes. An unbuilt tag with an
// ordinary filter can wait, as its first use reads the records anyway; one that reads variables is
// built now, while its members are still known.
bool maintained(TableData& d, TagState& t) {
    if (!t.built && t.variableFilter) buildOnFirstUse(d, t);
    return t.built;
}

namespace {

TagState& findTag(TableData& d, std::string_view name) {
    for (auto& t : d.tags)
        if (sameName(t.def.name, name)) {
            // Callers get a tag whose runs are ready to search.
            if (!t.built) buildOnFirstUse(d, t);
            return t;
        }
    throw DbfError("Table " + d.path + " has no index tag " + std::string(name));
}

}  // namespace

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

namespace {

// A tag of the definition over the table: built now, or (`buildNow` false) left to be
// built when first used, the members of a filter that reads variables judged now.
TagState makeTag(const TableData& d, const TagDef& def, bool buildNow) {
    // The name is checked before anything is compiled.
    if (def.name.empty() || def.name.size() > 10)
        throw DbfError("Table " + d.path + ": tag name \"" + def.name + "\" must have 1 to 10 characters");
    TagState t;
    t.def = def;
    t.def.name = upperName(def.name);
    try {
        t.key = Expr::compile(def.key, d.defs);
        if (!def.filter.empty()) {
            t.filter = Expr::compile(def.filter, d.defs);
            t.variableFilter = t.filter->usesVariables();
        }
        // Either way the members of a variable filter are fixed at this moment; without buildNow
        // the keys and their sorting are put off.
        if (buildNow) {
            buildTag(d, t);
        } else if (t.variableFilter) {
            std::vector<uint32_t> members;
            for (uint32_t r = 1; r <= d.count; ++r)
                if (tagAccepts(t, RecordView(&d, r))) members.push_back(r);
            t.storedMembers = std::move(members);
        }
    } catch (const DbfError& e) {
        throw DbfError("Tag " + t.def.name + " of table " + d.path + ": " + e.what());
    }
    return t;
}

// The tag in place of the table's tag of its name, or after its tags.
void putTag(TableData& d, TagState&& t) {
    // makeTag has finished by now, so a faulty definition leaves the existing tag of that name in
    // place.
    auto it = std::find_if(d.tags.begin(), d.tags.end(), [&](const TagState& x) { return sameName(x.def.name, t.def.name); });
    if (it != d.tags.end()) *it = std::move(t);
    else d.tags.push_back(std::move(t));
    d.tagsDirty = true;
}

}  // namespace

void Table::createTag(const TagDef& def) {
    requireOpen();
    putTag(*d_, makeTag(*d_, def, true));
}

void Table::defineTag(const TagDef& def) {
    requireOpen();
    putTag(*d_, makeTag(*d_, def, false));
}



void Table::deleteTag(std::string_view name) {
    requireOpen();
    auto before = d_->tags.size();
    d_->tags.erase(std::remove_if(d_->tags.begin(), d_->tags.end(), [&](const TagState& t) { return sameName(t.def.name, name); }),
                   d_->tags.end());
    // Deleting an unknown name is no error and causes no write of the tag file.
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
    checkWholeTableWork(d_->path);
    for (auto& t : d_->tags) {
        // Without the saved list, buildTag applies the filter again, so members are judged by the
        // variables' present values.
        t.storedMembers.reset();
        buildTag(*d_, t);
    }
    d_->tagsDirty = true;
}

// Returns the record of the smallest matching entry, or nothing. Each run offers its first visible
// match and the lower of the two wins; best points into the runs, so they must not change in
// between.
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
    // Matches from each run are sorted by themselves. mid marks where the delta's part begins, so
    // a merge is enough to put them in tag order.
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
    // Merging the delta first leaves the full order in the main run, without dead entries to skip.
    compact(t);
    std::vector<uint32_t> out;
    out.reserve(t.main.size());
    for (const auto& e : t.main)
        if (visible(*d_, e.recno)) out.push_back(e.recno);
    return out;
}

// Unlike tagKey this keeps trailing blanks. The filter is not consulted, so a record outside the
// tag gets a key as well.
std::string Table::keyOf(std::string_view tag, uint32_t recno) const {
    RecordView rv = record(recno);
    TagState& t = findTag(*d_, tag);
    return sortKey(t.key.eval(rv));
}

}  // namespace tav::dbf
