#pragma once
// dBase III / Visual FoxPro tables with named index tags.
//
// A Table is a handle: open it for one operation and let it go. Opening is cheap
// because the engine keeps a process-wide cache of parsed tables and built tags,
// checked against the file's identity, size and modification time. Writes change
// the cached copy at once (every handle of the same file sees them) and reach the
// file when the handle closes or flush() is called. Rewrites (pack, zap, column
// changes) build a new file and rename it over the old one.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbf/expr.h"
#include "platform/dbf/field.h"
#include "platform/dbf/record.h"
#include "platform/dbf/value.h"

namespace tav::dbf {

enum class OpenMode { Shared, Exclusive };
enum class Format { DBase3, VisualFoxPro };
// Exact: the whole key must match (trailing blanks ignored). Prefix: the stored key
// begins with the given one — only where a caller truly wants that.
enum class Match { Exact, Prefix };

struct TableData;
class Table;
namespace testing {
// A handle whose writes are a test's arrangement of data, not an action's (writegroup.h).
Table arranged(Table t);
}  // namespace testing

struct RecordsStamp {
    uint32_t count = 0;
    uint32_t recLen = 0;
    uint64_t sum = 0;
    bool operator==(const RecordsStamp&) const = default;
};

// Read access to one record while its table is open.
class RecordView : public FieldAccess {
public:
    RecordView(const detail::RecordLayout* table, uint32_t recno) : t_(table), recno_(recno) {}
    Value field(int index) const override;
    bool deleted() const override;
    uint32_t recno() const override { return recno_; }

    int index(std::string_view name) const;           // throws when there is no such field
    Value get(std::string_view name) const { return field(index(name)); }
    // Fast typed reads; a text comes without its trailing blanks. A number beyond
    // what a Decimal holds (more than 15 whole digits) is refused with a DbfError.
    std::string_view text(int index) const {
        const detail::FieldSlot& s = t_->fieldReads[size_t(index)];
#if defined(__SSE2__)
        if (s.read == detail::Read::Text) {
            const uint8_t* r = rec();
            return std::string_view(reinterpret_cast<const char*>(r + s.offset), detail::textLength(r, s));
        }
#endif
        return generalText(index);
    }
    std::string text(std::string_view name) const { return std::string(text(index(name))); }
    Decimal number(int index) const {
        const detail::FieldSlot& s = t_->fieldReads[size_t(index)];
#if defined(__SSE2__)
        int64_t raw;
        if (s.read == detail::Read::Number && detail::plainNumber(rec(), s, raw)) return Decimal::fromRaw(raw);
#endif
        return generalNumber(index);
    }
    Decimal number(std::string_view name) const { return number(index(name)); }
    Date date(int index) const {
        const detail::FieldSlot& s = t_->fieldReads[size_t(index)];
        if (s.read == detail::Read::Date) return Date::fromJulian(detail::dateJulian(rec(), s));
        return generalDate(index);
    }
    Date date(std::string_view name) const { return date(index(name)); }
    bool boolean(int index) const {
        const detail::FieldSlot& s = t_->fieldReads[size_t(index)];
        if (s.read == detail::Read::Logical) {
            const int c = rec()[s.offset] | 0x20;
            return c == 't' || c == 'y';
        }
        return generalBoolean(index);
    }
    bool isNull(int index) const;
    // The field's bytes exactly as stored.
    std::string_view raw(int index) const;

private:
    friend class ColumnScan;   // reads the layout a block at a time
    const uint8_t* rec() const { return t_->records + size_t(recno_ - 1) * t_->recLen; }
    std::string_view generalText(int index) const;
    Decimal generalNumber(int index) const;
    Date generalDate(int index) const;
    bool generalBoolean(int index) const;

    const detail::RecordLayout* t_;
    uint32_t recno_;
};

using Predicate = std::function<bool(const RecordView&)>;
using Assignments = std::vector<std::pair<std::string, Value>>;

// Writes fields of a row while it is being appended, by field index.
class RowWriter {
public:
    // A text field's value, cut to the field's width and padded with blanks.
    void text(int index, std::string_view s);
    void set(int index, const Value& v);
    // The row as written so far.
    RecordView row() const;

private:
    friend class Table;
    RowWriter(TableData& d, uint8_t* rec, uint32_t recno) : d_(d), rec_(rec), recno_(recno) {}
    TableData& d_;
    uint8_t* rec_;
    uint32_t recno_;
};
// Completes a row appended from another table; `source` is the row it was copied from.
using RowFill = std::function<void(const RecordView& source, RowWriter& row)>;

class Table {
public:
    // Opens `path` (".dbf" is added when the name has no extension; an existing file
    // is found whatever the case of its name). Throws DbfError for a missing or
    // damaged file, or when the table is held exclusively (or, for Exclusive, held
    // at all) by another handle of this program.
    static Table open(const std::string& path, OpenMode mode = OpenMode::Shared);
    // Makes a new empty table, replacing any table of that name (which must not be
    // open). Memo fields get an empty .fpt beside it.
    static void create(const std::string& path, const FieldList& fields,
                       Format format = Format::VisualFoxPro);
    // Makes a work table like create, whose rows then stay in this process's memory:
    // what is written to it is never written to its file, which keeps only the
    // structure, and the engine keeps the rows until the table is made anew or
    // forgotten. For scratch tables that only this program reads, soon after.
    static void createScratch(const std::string& path, const FieldList& fields,
                              Format format = Format::VisualFoxPro);
    static bool exists(const std::string& path);
    // As open, with one look for a table that may not be there: nothing when it is not.
    static std::optional<Table> openIfExists(const std::string& path, OpenMode mode = OpenMode::Shared);
    // Forgets what the cache holds of a file that something else replaced.
    static void invalidate(const std::string& path);
    // The file path actually used for a table name (extension added, case found).
    static std::string resolve(const std::string& path);

    Table() = default;
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table();
    // Marks the table as a report's output or work table, written by its run alone:
    // its writes need no write group. Said where such a table is opened.
    void markOutput();
    void close();    // writes what is pending, releases the handle
    void flush();    // writes what is pending, keeps the handle
    bool isOpen() const { return d_ != nullptr; }

    const std::string& path() const;
    Format format() const;
    const FieldList& fields() const;
    int fieldIndex(std::string_view name) const;   // -1 when absent
    bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
    int fieldCount() const { return (int)fields().size(); }

    // Records are numbered 1..recCount() and keep their numbers until a pack.
    uint32_t recCount() const;
    // Rows not marked deleted.
    uint32_t liveCount() const;
    RecordView record(uint32_t recno) const;
    bool isDeleted(uint32_t recno) const;
    Value get(uint32_t recno, std::string_view field) const { return record(recno).get(field); }

    // Visible (not deleted) rows in record order, or all rows.
    std::vector<uint32_t> rows(bool includeDeleted = false) const;
    void forEach(const std::function<void(const RecordView&)>& fn, bool includeDeleted = false) const;

    // ---- writes (kept in every tag at once) ----
    uint32_t append(const Assignments& values = {});
    void replace(uint32_t recno, std::string_view field, const Value& v);
    void replace(uint32_t recno, const Assignments& values);
    void remove(uint32_t recno);     // marks deleted
    void recall(uint32_t recno);     // clears the mark

    // ---- index tags ----
    std::vector<TagDef> tags() const;
    bool hasTag(std::string_view name) const;
    // Defines (or redefines) a tag and builds it now.
    void createTag(const TagDef& tag);
    // Defines (or redefines) a tag whose keys are built when it is first used, as after
    // a start of the program (the tag file keeps definitions, not keys): for a pass
    // that tags many tables it does not read again. The members of a filter that
    // reads variables are judged now, as createTag judges them.
    void defineTag(const TagDef& tag);
    void deleteTag(std::string_view name);
    void deleteAllTags();
    // Rebuilds every tag from the rows (filters are evaluated anew).
    void reindex();
    // First visible row whose key matches; nothing when none does.
    std::optional<uint32_t> seek(std::string_view tag, const Value& key, Match m = Match::Exact) const;
    std::vector<uint32_t> seekAll(std::string_view tag, const Value& key, Match m = Match::Exact) const;
    // Visible rows in the tag's order (equal keys in record order).
    std::vector<uint32_t> ordered(std::string_view tag) const;
    // The key a row has in a tag (as stored in the tag).
    std::string keyOf(std::string_view tag, uint32_t recno) const;

    // A stamp of the records as they stand (written or not): it changes when any
    // record's bytes, the count or the record length change. The sum adds one share
    // per record, its hash bound to its number, so a caller that knows which records
    // it changed can tell whether anything else changed. Costs hashing the records
    // written since it was last asked.
    RecordsStamp recordsStamp() const;
    uint64_t recordShare(uint32_t recno) const;

    // ---- whole-table operations ----
    // Visible rows only, in record order; an empty predicate takes every row.
    uint32_t count(const Predicate& where = {}) const;
    Decimal sum(std::string_view field, const Predicate& where = {}) const;
    // A predicate from a filter expression over this table's fields.
    Predicate where(std::string_view expression) const;

    // Need an Exclusive handle: rewrite the file.
    void pack();
    void zap();
    void addColumn(const FieldDef& field);
    void widenColumn(std::string_view name, int newWidth);
    // Changes a column's definition (type, width, decimals); values are carried over
    // as text → date ("DD/MM/YYYY" or "YYYYMMDD"), text ↔ number, and so on.
    void changeColumn(std::string_view name, const FieldDef& newDef);
    // Several column changes in one rewrite: fields added at the end, definitions
    // changed by name.
    void alter(const FieldList& add, const std::vector<std::pair<std::string, FieldDef>>& change);

    // Empty copy of the structure (all fields, or the named ones), no tags.
    void copyStructure(const std::string& newPath, const std::vector<std::string>& fieldNames = {}) const;
    // New table with the named fields (all when empty) of the visible rows that pass.
    uint32_t copyTo(const std::string& newPath, const std::vector<std::string>& fieldNames = {},
                    const Predicate& where = {}) const;
    // Like copyTo, with the rows in the order of a tag (empty: record order).
    uint32_t selectInto(const std::string& newPath, const std::vector<std::string>& fieldNames,
                        const Predicate& where, std::string_view orderTag = {}) const;
    // Appends the visible rows of another table that pass, field by field by name.
    uint32_t appendFrom(const std::string& otherPath, const Predicate& where = {});
    // The same, each new row then completed by `fill` before it is kept, so that
    // values taken from elsewhere need no second pass over the rows. `ahead`, when
    // given, sees each row as copied, before `fill`: a table without tags or memos
    // then fills each row some rows later, so that a fill looking things up elsewhere
    // can have them asked for early. Rows count as appended once filled.
    uint32_t appendFrom(const std::string& otherPath, const Predicate& where, const RowFill& fill,
                        const RowFill& ahead = {});
    // Appends lines of `delim`-separated text, values in field order: values may
    // be in double quotes, overlong values are cut to the field's width, missing
    // values stay empty and empty values past the last field are dropped. Lines end
    // in CR LF, LF or CR. UTF-8 and UTF-16 text is converted to Windows-1252. A file
    // with a line that cannot be taken whole (a number that is not one or does not
    // fit its field, more values than fields, a double quote that opens a value and
    // is never closed, a character Windows-1252 lacks) is
    // refused whole with a DbfError naming each such line; nothing of it is appended.
    // With `linesCut`, values past the last field are dropped instead and the lines
    // that lost a value are counted there.
    uint32_t appendDelimited(const std::string& textPath, char delim = '^', uint32_t* linesCut = nullptr);

private:
    explicit Table(std::shared_ptr<TableData> d, OpenMode mode);
    void requireOpen() const;
    void requireExclusive(const char* what) const;
    std::shared_ptr<TableData> d_;
    OpenMode mode_ = OpenMode::Shared;
    bool unchecked_ = false;   // a test's arrangement (testing::arranged)
    friend Table testing::arranged(Table t);
};

// While it lives, the tables below `folder` that are read from their files are kept
// in the cache only among the few read last, and let go when it ends (a table still
// open then goes when its last handle closes): a batch that reads each employee's
// tables once and moves on then holds a few employees' tables, not the company's.
// Tables the cache held before are left as they are.
class ReadOnce {
public:
    explicit ReadOnce(const std::string& folder);
    ~ReadOnce();
    ReadOnce(const ReadOnce&) = delete;
    ReadOnce& operator=(const ReadOnce&) = delete;
    struct State;

private:
    std::unique_ptr<State> s_;
};

// Copies a table's files (.dbf with its .fpt and tag file) to a new name or folder,
// replacing what is there. The target must not be open.
void copyTableFiles(const std::string& from, const std::string& to);

}  // namespace tav::dbf
