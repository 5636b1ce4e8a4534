// Speed of the table engine on a generated table of 200,000 rows of 30 fields and
// on one twice as long, each figure a ratio against a baseline measured in the same
// run: reading the file's bytes once as cat does, writing or copying them with a sync,
// each through a buffer on page boundaries as cat and cp use.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/columns.h"
#include "platform/dbf/table.h"
#include "platform/dbf/tabledata.h"

using namespace tav::dbf;
using tav::Decimal;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kRows = 200000;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

template <class Fn>
double timed(Fn&& fn) {
    auto a = Clock::now();
    fn();
    return seconds(a, Clock::now());
}

// Best of a few runs: the figure least disturbed by the rest of the machine.
template <class Fn>
double best(int runs, Fn&& fn) {
    double b = 1e30;
    for (int i = 0; i < runs; ++i) b = std::min(b, timed(fn));
    return b;
}

FieldList benchFields() {
    FieldList f;
    const int textWidths[] = {5, 7, 10, 16, 40, 30, 30, 30, 15, 10, 4, 20};
    for (int i = 0; i < 12; ++i) f.push_back({"c" + std::to_string(i), 'C', textWidths[i]});
    for (int i = 0; i < 12; ++i) f.push_back({"n" + std::to_string(i), 'N', 10, i < 4 ? 3 : 0});
    for (int i = 0; i < 4; ++i) f.push_back({"d" + std::to_string(i), 'D', 8});
    for (int i = 0; i < 2; ++i) f.push_back({"l" + std::to_string(i), 'L', 1});
    return f;
}

std::string docNo(uint32_t i) {
    char b[16];
    std::snprintf(b, sizeof b, "D%08u", i);
    return b;
}

Assignments row(const FieldList& f, uint32_t i, std::mt19937& rng) {
    Assignments a;
    a.reserve(f.size());
    for (const auto& fd : f) {
        switch (fd.type) {
            case 'C':
                if (fd.name == "c2") a.push_back({fd.name, Value(docNo(i))});
                else a.push_back({fd.name, Value(std::string(size_t(rng() % fd.width) + 1, char('A' + rng() % 26)))});
                break;
            case 'N': a.push_back({fd.name, Value(Decimal::fromRaw(int64_t(rng() % 100000000) * (fd.decimals ? 10 : 10000)))}); break;
            case 'D': a.push_back({fd.name, Value(Date(2025, 4, 1).addDays(int(rng() % 365)))}); break;
            case 'L': a.push_back({fd.name, Value(bool(rng() & 1))}); break;
        }
    }
    return a;
}

// A buffer on page boundaries, as cat and cp use: the system copies into and out of
// such a buffer much faster than into one that starts part-way into a page.
class PageBuffer {
public:
    explicit PageBuffer(size_t n) : n_(n), p_(static_cast<uint8_t*>(std::aligned_alloc(4096, (n + 4095) / 4096 * 4096 + 4096))) {
        if (!p_) throw std::bad_alloc();
    }
    PageBuffer(PageBuffer&& o) noexcept : n_(o.n_), p_(o.p_) { o.p_ = nullptr; }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer() { std::free(p_); }
    uint8_t* data() { return p_; }
    const uint8_t* data() const { return p_; }
    size_t size() const { return n_; }
    uint8_t& operator[](size_t i) { return p_[i]; }

private:
    size_t n_;
    uint8_t* p_;
};

PageBuffer readAll(const std::string& p) {
    PageBuffer buf(std::filesystem::file_size(p));
    int fd = ::open(p.c_str(), O_RDONLY);
    size_t got = 0;
    while (got < buf.size()) {
        ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    return buf;
}

// The cheapest way to read a file's bytes once, as cat does: chunks into one
// buffer used again and again.
size_t readOnce(const std::string& p) {
    static PageBuffer chunk(128 * 1024);
    int fd = ::open(p.c_str(), O_RDONLY);
    size_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n <= 0) break;
        total += size_t(n) + chunk[0];
    }
    ::close(fd);
    return total;
}

void writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w <= 0) break;
        p += w;
        n -= size_t(w);
    }
}

// Writing the bytes raw and forcing them to the disk, as a table's records are
// before its header counts them.
void writeSynced(const std::string& p, const PageBuffer& buf) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    writeAll(fd, buf.data(), buf.size());
    ::fdatasync(fd);
    ::close(fd);
}

// A copy forced to the disk, as a rewrite's new file is before it replaces the old.
void copySynced(const std::string& from, const std::string& to) {
    static PageBuffer chunk(1024 * 1024);
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (;;) {
        ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n <= 0) break;
        writeAll(out, chunk.data(), size_t(n));
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
}

int verdict(const char* what, double ratio, double target) {
    std::printf("%-62s %6.2f  (target <= %.0f)  %s\n", what, ratio, target, ratio <= target ? "ok" : "OVER");
    return ratio <= target ? 0 : 1;
}

struct Figures {
    size_t bytes = 0;
    double append = 0, raw = 0, read = 0, scan = 0, scanAlone = 0, rowScan = 0, open = 0, seeks = 0, keptOpen = 0, reopen = 0, pack = 0, copy = 0;
};

// Every figure for a table of `rows` rows made of the generated rows, in turn.
Figures measure(const std::string& dir, uint32_t nRows, const FieldList& fields, const std::vector<Assignments>& rows) {
    Figures f;
    std::string p = dir + "/big" + std::to_string(nRows) + ".dbf";
    std::mt19937 rng(7);

    // appending the rows against writing the same bytes raw, both forced to the disk
    f.append = best(3, [&] {
        Table::create(p, fields);
        Table t = Table::open(p, OpenMode::Exclusive);
        for (uint32_t i = 0; i < nRows; ++i) t.append(rows[i % rows.size()]);
        t.close();
    });
    PageBuffer bytes = readAll(p);
    f.bytes = bytes.size();
    f.raw = best(3, [&] { writeSynced(dir + "/raw.bin", bytes); });
    std::filesystem::remove(dir + "/raw.bin");

    // scanning every field of every row, typed, from a fresh open, against reading the
    // file once: as a column scan and row by row through record views. The three are
    // timed in turns, round after round, so that a slow spell of the machine falls on
    // all of them; each figure is its best round.
    auto columnScan = [&](int64_t& sink) {
        Table::invalidate(p);
        Table t = Table::open(p);
        const int nf = t.fieldCount();
        std::vector<char> types;
        for (const auto& fd : t.fields()) types.push_back(fd.type);
        ColumnScan scan(t);
        while (scan.next()) {
            const uint32_t n = scan.size();
            for (int i = 0; i < nf; ++i) {
                switch (types[size_t(i)]) {
                    case 'C': { const std::string_view* v = scan.texts(i); for (uint32_t k = 0; k < n; ++k) sink += int64_t(v[k].size()); break; }
                    case 'N': { const Decimal* v = scan.numbers(i); for (uint32_t k = 0; k < n; ++k) sink += v[k].raw(); break; }
                    case 'D': { const Date* v = scan.dates(i); for (uint32_t k = 0; k < n; ++k) sink += v[k].julian(); break; }
                    case 'L': { const bool* v = scan.booleans(i); for (uint32_t k = 0; k < n; ++k) sink += v[k]; break; }
                }
            }
        }
    };
    auto rowScan = [&](int64_t& sink) {
        Table::invalidate(p);
        Table t = Table::open(p);
        const int nf = t.fieldCount();
        std::vector<char> types;
        for (const auto& fd : t.fields()) types.push_back(fd.type);
        for (uint32_t r = 1; r <= t.recCount(); ++r) {
            RecordView v = t.record(r);
            for (int i = 0; i < nf; ++i) {
                switch (types[size_t(i)]) {
                    case 'C': sink += int64_t(v.text(i).size()); break;
                    case 'N': sink += v.number(i).raw(); break;
                    case 'D': sink += v.date(i).julian(); break;
                    case 'L': sink += v.boolean(i); break;
                }
            }
        }
    };
    readOnce(p);   // warm the system's cache
    int64_t sink = 0, rowSink = 0, aloneSink = 0;
    f.read = f.scan = f.scanAlone = f.rowScan = f.open = 1e30;
    for (int round = 0; round < 15; ++round) {
        f.read = std::min(f.read, timed([&] { volatile size_t n = readOnce(p); (void)n; }));
        f.scan = std::min(f.scan, timed([&] { columnScan(sink); }));
        tav::dbf::testing::allowScanHelpers(false);
        f.scanAlone = std::min(f.scanAlone, timed([&] { columnScan(aloneSink); }));
        tav::dbf::testing::allowScanHelpers(true);
        f.rowScan = std::min(f.rowScan, timed([&] { rowScan(rowSink); }));
        f.open = std::min(f.open, timed([&] {
            Table::invalidate(p);
            Table t = Table::open(p);
        }));
    }
    if (sink != rowSink || aloneSink != rowSink) {   // each ran as often over the same rows
        std::printf("the column scan and the record views read different values\n");
        std::exit(1);
    }

    // 100,000 exact seeks on a built tag; 10,000 with a reopen each time
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        t.createTag({"dno", "c2", ""});
    }
    std::vector<Value> keys;
    for (int i = 0; i < 100000; ++i) keys.push_back(Value(docNo(uint32_t(rng() % rows.size()))));
    uint64_t found = 0;
    Table open = Table::open(p);
    f.seeks = best(3, [&] {
        for (const auto& k : keys) found += open.seek("dno", k).value_or(0);
    });
    std::vector<Value> few(keys.begin(), keys.begin() + 10000);
    f.keptOpen = best(5, [&] {
        for (const auto& k : few) found += open.seek("dno", k).value_or(0);
    });
    open.close();
    f.reopen = best(5, [&] {
        for (const auto& k : few) {
            Table t = Table::open(p);
            found += t.seek("dno", k).value_or(0);
        }
    });

    // packing with a tenth of the rows deleted against a copy forced to the disk, in
    // turns (the disk's pace drifts), each its best round
    std::string packed = dir + "/pack.dbf";
    f.copy = 1e30;
    for (int run = 0; run < 5; ++run) {
        f.copy = std::min(f.copy, timed([&] { copySynced(p, dir + "/copy.dbf"); }));
        std::filesystem::copy_file(p, packed, std::filesystem::copy_options::overwrite_existing);
        Table::invalidate(packed);
        {
            Table t = Table::open(packed);
            for (uint32_t r = 1; r <= t.recCount(); r += 10) t.remove(r);
        }
        double one = timed([&] {
            Table t = Table::open(packed, OpenMode::Exclusive);
            t.pack();
        });
        f.pack = run == 0 ? one : std::min(f.pack, one);
    }
    Table::invalidate(packed);
    Table::invalidate(p);
    for (const char* leaf : {"/pack.dbf", "/copy.dbf"}) std::filesystem::remove(dir + leaf);
    std::filesystem::remove(p);
    std::filesystem::remove(dir + "/big" + std::to_string(nRows) + ".tvx");

    std::printf("table: %u rows, %d fields, %zu bytes (checksums %lld %llu)\n", nRows, (int)fields.size(), f.bytes,
                (long long)sink, (unsigned long long)found);
    std::printf("baselines: read %.1f ms, raw write+sync %.1f ms, copy+sync %.1f ms\n", f.read * 1e3, f.raw * 1e3, f.copy * 1e3);
    std::printf("measured: column scan %.1f ms (open %.1f ms, on one thread %.1f ms), row by row %.1f ms, 100k seeks %.1f ms, 10k seeks %.2f ms, 10k reopen+seek %.2f ms, append %.1f ms, pack %.1f ms\n",
                f.scan * 1e3, f.open * 1e3, f.scanAlone * 1e3, f.rowScan * 1e3, f.seeks * 1e3, f.keptOpen * 1e3, f.reopen * 1e3, f.append * 1e3, f.pack * 1e3);
    verdict("scan every field by columns / read the file once", f.scan / f.read, 4);
    std::printf("%-62s %6.2f\n", "  the same on one thread / read the file once", f.scanAlone / f.read);
    std::printf("%-62s %6.2f\n", "scan every field row by row / read the file once", f.rowScan / f.read);
    verdict("100,000 exact seeks / one scan", f.seeks / f.scan, 1);
    verdict("10,000 reopen+seek+close / 10,000 seeks kept open", f.reopen / f.keptOpen, 2);
    verdict("append the rows / write the same bytes raw, both synced", f.append / f.raw, 4);
    verdict("pack with a tenth deleted / copy the file, both synced", f.pack / f.copy, 3);
    return f;
}

}  // namespace

int main() {
    std::string dir = std::filesystem::temp_directory_path() / ("tav-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    FieldList fields = benchFields();
    std::mt19937 rng(42);
    std::vector<Assignments> rows;
    rows.reserve(kRows);
    for (uint32_t i = 0; i < kRows; ++i) rows.push_back(row(fields, i, rng));

    Figures one = measure(dir, kRows, fields, rows);
    Figures two = measure(dir, 2 * kRows, fields, rows);   // each row twice
    std::printf("doubling the table (each figure at %u rows / at %u rows):\n", 2 * kRows, kRows);
    verdict("  scan", two.scan / one.scan, 2);
    verdict("  append", two.append / one.append, 2);
    verdict("  pack", two.pack / one.pack, 2);
    verdict("  10,000 reopen+seek+close", two.reopen / one.reopen, 2);
    verdict("  100,000 exact seeks", two.seeks / one.seeks, 2);
    std::printf("the baselines, doubled: read once %.2f, raw write+sync %.2f, copy+sync %.2f\n", two.read / one.read,
                two.raw / one.raw, two.copy / one.copy);
    std::filesystem::remove_all(dir);
    return 0;   // a ratio over its target is reported, not a failure of the run
}
