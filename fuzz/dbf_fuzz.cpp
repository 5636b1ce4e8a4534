// libFuzzer target over the table reader: the input is split into a .dbf, its .fpt
// and its tag file (see dbf_input.h), written to a private folder and opened as a
// table; every field of every row is read, every tag is built and walked. A damaged
// table may only ever give a DbfError.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "dbf_input.h"
#include "platform/dbf/columns.h"
#include "platform/dbf/table.h"

namespace {

using namespace tav::dbf;

std::string folder() {
    static std::string dir = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/tav-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    static const bool cleaned = [] {
        std::atexit([] {
            for (const char* ext : {".dbf", ".fpt", ".tvx"}) ::unlink((dir + "/t" + ext).c_str());
            ::rmdir(dir.c_str());
        });
        return true;
    }();
    (void)cleaned;
    return dir;
}

void put(const std::string& path, std::string_view bytes) {
    if (bytes.empty()) { ::unlink(path.c_str()); return; }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Keeps the optimiser from dropping reads whose result is unused.
volatile size_t sink;

void readEverything(const Table& t) {
    const uint32_t n = t.recCount();
    const int fields = t.fieldCount();
    for (uint32_t r = 1; r <= n; ++r) {
        RecordView rec = t.record(r);
        sink = sink + rec.deleted();
        for (int i = 0; i < fields; ++i) {
            sink = sink + rec.raw(i).size() + rec.isNull(i);
            switch (t.fields()[size_t(i)].type) {
                case 'C': case 'M': sink = sink + rec.text(i).size(); break;
                case 'N': case 'F': case 'I': sink = sink + rec.number(i).toString(2).size(); break;
                case 'D': sink = sink + size_t(rec.date(i).julian()); break;
                case 'L': sink = sink + rec.boolean(i); break;
            }
            sink = sink + sortKey(rec.field(i)).size();
        }
    }
    sink = sink + t.liveCount();
    for (const TagDef& tag : t.tags()) {
        for (uint32_t r : t.ordered(tag.name)) sink = sink + t.keyOf(tag.name, r).size();
    }
}

// One field of one record as the record view reads it, or nothing where it refuses.
template <class Read>
auto viewRead(const Table& t, uint32_t r, Read read) -> std::optional<decltype(read(t.record(r)))> {
    try {
        return read(t.record(r));
    } catch (const DbfError&) {
        return std::nullopt;
    }
}

// The column scan reads every field of every block as the record views do, and refuses
// a block's field only where a record view refuses it too.
template <class Values, class Read>
void sameAsViews(const Table& t, ColumnScan& s, Values (ColumnScan::*column)(int), int i, Read read) {
    try {
        const auto values = (s.*column)(i);
        for (uint32_t k = 0; k < s.size(); ++k) {
            const auto v = viewRead(t, s.first() + k, read);
            if (!v || !(*v == values[k])) std::abort();
        }
    } catch (const DbfError&) {
        bool refused = false;
        for (uint32_t k = 0; k < s.size(); ++k) refused = refused || !viewRead(t, s.first() + k, read);
        if (!refused) std::abort();
    }
}

void scanEverything(const Table& t) {
    ColumnScan scan(t);
    while (scan.next()) {
        const bool* gone = scan.deleted();
        for (uint32_t k = 0; k < scan.size(); ++k)
            if (gone[k] != t.record(scan.first() + k).deleted()) std::abort();
        for (int i = 0; i < t.fieldCount(); ++i) {
            switch (t.fields()[size_t(i)].type) {
                case 'C': case 'M':
                    sameAsViews(t, scan, &ColumnScan::texts, i, [i](const RecordView& v) { return v.text(i); });
                    break;
                case 'N': case 'F': case 'I':
                    sameAsViews(t, scan, &ColumnScan::numbers, i, [i](const RecordView& v) { return v.number(i); });
                    break;
                case 'D':
                    sameAsViews(t, scan, &ColumnScan::dates, i, [i](const RecordView& v) { return v.date(i); });
                    break;
                case 'L':
                    sameAsViews(t, scan, &ColumnScan::booleans, i, [i](const RecordView& v) { return v.boolean(i); });
                    break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // filters of some tags read program variables: give every name a value
    setVariableResolver([](std::string_view name) -> std::optional<Value> {
        if (name.empty()) return std::nullopt;
        switch (name[0]) {
            case 'D': return Value(Date(2024, 3, 31));
            case 'N': return Value(7);
            case 'L': return Value(true);
            default: return Value(std::string(name));
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tav::fuzz::TableFiles files = tav::fuzz::splitInput(data, size);
    const std::string base = folder() + "/t";
    put(base + ".dbf", files.dbf);
    put(base + ".fpt", files.fpt);
    put(base + ".tvx", files.tags);
    // the engine caches a table by the file's identity, size and time: forget it
    Table::invalidate(base + ".dbf");
    try {
        Table t = Table::open(base + ".dbf");
        scanEverything(t);
        readEverything(t);
    } catch (const DbfError&) {
        // a damaged table is refused: that is the sound answer
    }
    return 0;
}
