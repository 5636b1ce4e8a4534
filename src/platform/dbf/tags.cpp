// Index tags: building, keeping them in step with writes, seeking.
#include "platform/dbf/table.h"

#include <algorithm>

#include "platform/dbf/tabledata.h"

namespace tav::dbf {

namespace {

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

size_t mergeThreshold(const TagState& t) { return std::max<size_t>(512, t.main.size() / 128); }

}  // namespace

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

namespace {

// Builds a tag on first use. A tag whose filter reads variables and has no member
// list to start from is judged by today's variables, and its new list is saved.
void buildOnFirstUse(TableData& d, TagState& t) {
    bool judged = t.variableFilter && !t.storedMembers;
    buildTag(d, t);
    if (judged) d.tagsDirty = true;
}

}  // namespace

bool maintained(TableData& d, TagState& t) {
    if (!t.built && t.variableFilter) buildOnFirstUse(d, t);
    return t.built;
}

namespace {

TagState& findTag(TableData& d, std::string_view name) {
    for (auto& t : d.tags)
        if (sameName(t.def.name, name)) {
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

}  // namespace tav::dbf
