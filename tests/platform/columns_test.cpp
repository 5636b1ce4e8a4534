// Column scans read every field of every record as the record views do, in every
// stored form, across blocks, with and without the wide vectors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/fixtures.h"
#include "platform/dbf/columns.h"
#include "platform/dbf/table.h"
#include "platform/dbf/tabledata.h"

using namespace tav::dbf;
using tav::Decimal;

namespace {

std::string readBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Both ways of reading numbers, whatever the test leaves behind.
struct Vectors {
    explicit Vectors(bool wide) { tav::dbf::testing::allowWideVectors(wide); }
    ~Vectors() { tav::dbf::testing::allowWideVectors(true); }
};

// Every block's every field as the scan reads it against the record view of the same
// record; the number of records seen.
uint32_t expectSameAsViews(const Table& t) {
    ColumnScan scan(t);
    uint32_t seen = 0;
    while (scan.next()) {
        EXPECT_EQ(scan.first(), seen + 1);
        EXPECT_LE(scan.size(), ColumnScan::kBlock);
        const bool* gone = scan.deleted();
        for (uint32_t k = 0; k < scan.size(); ++k) EXPECT_EQ(gone[k], t.isDeleted(scan.first() + k)) << scan.first() + k;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const FieldDef& f = t.fields()[size_t(i)];
            for (uint32_t k = 0; k < scan.size(); ++k) {
                const uint32_t r = scan.first() + k;
                const RecordView v = t.record(r);
                const std::string at = "record " + std::to_string(r) + ", field " + f.name + " '" + std::string(v.raw(i)) + "'";
                switch (f.type) {
                    case 'C': case 'M': EXPECT_EQ(scan.texts(i)[k], v.text(i)) << at; break;
                    case 'N': case 'F': case 'I': EXPECT_EQ(scan.numbers(i)[k], v.number(i)) << at; break;
                    case 'D': EXPECT_EQ(scan.dates(i)[k], v.date(i)) << at; break;
                    case 'L': EXPECT_EQ(scan.booleans(i)[k], v.boolean(i)) << at; break;
                }
            }
        }
        seen += scan.size();
    }
    return seen;
}

}  // namespace

TEST(DbfColumns, EveryStoredFormReadsAsTheRecordViewsReadIt) {
    tav::test::TempDir tmp;
    const std::string p = tmp.path() + "/forms";
    // a narrow text opening the record, numbers beside other digits, texts of one to
    // five windows, an integer, a memo, nullable fields, a last field of two bytes
    const FieldList fields = {{"t3", 'C', 3},    {"n6", 'N', 6},   {"n14", 'N', 14}, {"n12", 'N', 12, 4}, {"t16", 'C', 16},
                              {"t17", 'C', 17},  {"t40", 'C', 40}, {"t70", 'C', 70}, {"n15", 'N', 15},    {"dt", 'D', 8},
                              {"ok", 'L', 1},    {"n8", 'N', 8, 1}, {"t5", 'C', 5},  {"i", 'I', 4},       {"m", 'M', 4},
                              {"nn", 'N', 10, 2, true}, {"nd", 'D', 8, 0, true}, {"z", 'C', 2}};
    Table::create(p, fields);
    const uint32_t rows = 131;   // two full blocks and an odd one
    {
        Table t = Table::open(p);
        for (uint32_t r = 1; r <= rows; ++r) {
            const int64_t s = (r % 3 == 0) ? -1 : 1;
            Assignments a = {
                {"t3", std::string(r % 4, "\xc9x "[r % 3])},
                {"n6", Decimal(s * int64_t(r * 7919 % 100000))},
                {"n14", Decimal(s * int64_t(r) * int64_t(1234567891))},
                {"n12", Decimal::fromRaw(int64_t(r) * 98765431 % 99999999999)},
                {"t16", std::string(r % 17, char('A' + r % 26))},
                {"t17", "Fran\xe7ois " + std::string(r % 9, 'q')},
                {"t40", std::string(r % 41, '\xfc')},
                {"t70", std::string(r % 71, 'w') + (r % 5 == 0 ? std::string(" M\xfcller") : std::string())},
                {"n15", Decimal(int64_t(r) * int64_t(999999999))},
                {"ok", r % 2 == 0},
                {"n8", Decimal::fromRaw(s * int64_t(r) * 1230000)},
                {"t5", r % 7 == 0 ? std::string() : "Zo\xeb"},
                {"i", Decimal(s * int64_t(r) * 15485863)},
                {"m", r % 4 == 0 ? std::string() : "Ren\xe9" "e " + std::to_string(r)},
                {"z", "ok"},
            };
            if (r % 6 != 0) a.push_back({"dt", Date(2025, 4, 1).addDays(int(r * 37 % 365))});
            a.push_back({"nn", r % 5 == 0 ? Value(Value::Null{}) : Value(Decimal::fromRaw(int64_t(r) * 4200))});
            a.push_back({"nd", r % 4 == 1 ? Value(Value::Null{}) : Value(Date(2026, 3, 31))});
            t.append(a);
        }
        for (uint32_t r : {2u, 63u, 64u, 65u, 131u}) t.remove(r);
    }

    // forms the engine does not write, put straight into the file: in the first record
    // of a pair and in the second, at a block's edge and in the odd last record
    std::string bytes = readBytes(p + ".dbf");
    const size_t headerLen = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const size_t recLen = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    auto put = [&](uint32_t r, const std::string& field, const std::string& stored) {
        size_t at = headerLen + (r - 1) * recLen + 1;
        for (const FieldDef& f : fields) {
            if (f.name == field) {
                ASSERT_EQ(stored.size(), size_t(f.width)) << field;
                bytes.replace(at, stored.size(), stored);
                return;
            }
            at += size_t(f.width);
        }
        FAIL() << field;
    };
    const std::string n8Forms[] = {"   -12.5", "  12.5  ", "    .5  ", "  +1.0  ", "abc     ", "        ",
                                   "1e5     ", "99999.9 ", "  12,5  ", "-0000.1 ", "  1 2.5 ", "     0.0",
                                   "1  234.5", " 1 234.5", "12345.6 ", "   1.23 "};
    const std::string n6Forms[] = {"    -1", "  12  ", "      ", "00001 ", "1 2   ", "   +5 ", "--1   ", "999999", "1  234", "12 345", " 1.  2"};
    const std::string dateForms[] = {"20240229", "20250229", "2025 101", "00000101", "        ", "abcdefgh", "20251301", "99991231"};
    const std::string logicalForms[] = {"T", "y", "?", " ", "N", "t", "F"};
    const uint32_t odd[] = {1, 4, 5, 62, 63, 64, 65, 66, 100, 101, 128, 129, 130, 131};
    for (size_t i = 0; i < std::size(odd); ++i) {
        const uint32_t r = odd[i];
        put(r, "n8", n8Forms[i % std::size(n8Forms)]);
        put(r, "n12", i % 2 ? "  -1234.5678" : "12345.6789  ");
        put(r, "n6", n6Forms[i % std::size(n6Forms)]);
        put(r, "dt", dateForms[i % std::size(dateForms)]);
        put(r, "ok", logicalForms[i % std::size(logicalForms)]);
        put(r, "t17", i % 2 ? std::string(17, ' ') : " inner  blanks  x");
        put(r, "t70", std::string(69, ' ') + "\xe9");
    }
    // every third record's number, so that each form is read as the first of a pair
    // of records and as the second
    for (uint32_t r = 3; r <= rows; r += 3) {
        put(r, "n6", n6Forms[(r / 3) % std::size(n6Forms)]);
        put(r, "n8", n8Forms[(r / 3) % std::size(n8Forms)]);
    }
    writeBytes(p + ".dbf", bytes);
    Table::invalidate(p);

    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide vectors" : "narrow vectors");
        Vectors v(wide);
        Table t = Table::open(p);
        EXPECT_EQ(expectSameAsViews(t), rows);
    }
}

TEST(DbfColumns, BlocksEndWhereTheRecordsDo) {
    tav::test::TempDir tmp;
    const std::string p = tmp.path() + "/sizes";
    Table::create(p, {{"name", 'C', 20}, {"amount", 'N', 12, 2}});
    Table t = Table::open(p);
    {
        ColumnScan empty(t);
        EXPECT_FALSE(empty.next());
        EXPECT_THROW(empty.deleted(), DbfError);
    }
    uint32_t total = 0;
    for (uint32_t n : {1u, 2u, 63u, 64u, 65u, 128u, 129u}) {
        while (total < n) {
            ++total;
            t.append({{"name", "J\xf6rg " + std::to_string(total)}, {"amount", Decimal::fromRaw(int64_t(total) * 10000)}});
        }
        ColumnScan scan(t);
        uint32_t seen = 0;
        int64_t sum = 0;
        while (scan.next()) {
            const Decimal* a = scan.numbers(1);
            EXPECT_EQ(scan.numbers(1), a);   // the same array again within a block
            for (uint32_t k = 0; k < scan.size(); ++k) sum += a[k].raw();
            seen += scan.size();
        }
        EXPECT_EQ(seen, n);
        EXPECT_EQ(sum, int64_t(n) * (n + 1) / 2 * 10000);
        EXPECT_FALSE(scan.next());
    }
}

TEST(DbfColumns, BadReadsAreRefused) {
    tav::test::TempDir tmp;
    const std::string p = tmp.path() + "/salary";
    Table::create(p, {{"name", 'C', 20}, {"gross", 'N', 20, 4}});
    {
        Table t = Table::open(p);
        for (int r = 1; r <= 70; ++r) t.append({{"name", "Zo\xeb"}, {"gross", Decimal(r)}});
    }
    // a sixteen-digit amount in the second block
    std::string bytes = readBytes(p + ".dbf");
    const size_t headerLen = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const size_t recLen = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    bytes.replace(headerLen + 67 * recLen + 1 + 20, 20, "    1234567890123456");
    writeBytes(p + ".dbf", bytes);
    Table::invalidate(p);
    Table t = Table::open(p);
    EXPECT_THROW(t.record(68).number(1), DbfError);

    ColumnScan scan(t);
    EXPECT_THROW(scan.texts(0), DbfError);   // before the first block
    EXPECT_THROW(scan.deleted(), DbfError);
    ASSERT_TRUE(scan.next());
    EXPECT_EQ(scan.numbers(1)[63], Decimal(64));
    EXPECT_THROW(scan.texts(2), DbfError);
    EXPECT_THROW(scan.numbers(-1), DbfError);
    ASSERT_TRUE(scan.next());
    EXPECT_EQ(scan.texts(0)[0], "Zo\xeb");
    EXPECT_THROW(scan.numbers(1), DbfError);
}

// A table large enough that its later blocks are decoded ahead on helper threads reads
// as with none: the same values, a field first read late, a fault in a decoded-ahead
// block told when that field of that block is read.
TEST(DbfColumns, BlocksDecodedAheadReadAsWithout) {
    tav::test::TempDir tmp;
    const std::string p = tmp.path() + "/large";
    Table::create(p, {{"name", 'C', 30}, {"amount", 'N', 12, 2}, {"paid", 'D', 8}, {"ok", 'L', 1}, {"late", 'N', 20, 4}});
    const uint32_t rows = 40000;
    {
        Table t = Table::open(p);
        for (uint32_t r = 1; r <= rows; ++r)
            t.append({{"name", "Fran\xe7ois " + std::to_string(r * 7 % 1000)},
                      {"amount", Decimal::fromRaw(int64_t(r) * 12345)},
                      {"paid", Date(2025, 4, 1).addDays(int(r % 365))},
                      {"ok", r % 3 == 0},
                      {"late", Decimal(int64_t(r))}});
        for (uint32_t r = 5; r <= rows; r += 97) t.remove(r);
    }
    // a number too long to hold, far into the table
    std::string bytes = readBytes(p + ".dbf");
    const size_t headerLen = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const size_t recLen = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    const uint32_t bad = 30001;
    bytes.replace(headerLen + (bad - 1) * recLen + 1 + 30 + 12 + 8 + 1, 20, "    1234567890123456");
    writeBytes(p + ".dbf", bytes);
    Table::invalidate(p);
    Table t = Table::open(p);

    struct Read {
        int64_t names = 0, amounts = 0, days = 0, oks = 0, lates = 0, live = 0;
        uint32_t faults = 0, faultAt = 0;
        bool operator==(const Read&) const = default;
    };
    auto scanAll = [&] {
        Read got;
        ColumnScan scan(t);
        while (scan.next()) {
            const bool* gone = scan.deleted();
            const std::string_view* names = scan.texts(0);
            const Decimal* amounts = scan.numbers(1);
            const Date* paid = scan.dates(2);
            const bool* ok = scan.booleans(3);
            for (uint32_t k = 0; k < scan.size(); ++k) {
                got.live += !gone[k];
                got.names += int64_t(names[k].size()) * (k + 1);
                got.amounts += amounts[k].raw();
                got.days += paid[k].julian();
                got.oks += ok[k];
            }
            // a field first read after the first chunk, read as the views read it
            if (scan.first() > 20000) {
                try {
                    const Decimal* late = scan.numbers(4);
                    for (uint32_t k = 0; k < scan.size(); ++k) got.lates += late[k].raw();
                } catch (const DbfError&) {
                    ++got.faults;
                    got.faultAt = scan.first();
                }
            }
        }
        return got;
    };
    const uint64_t before = tav::dbf::testing::chunksDecodedAhead();
    const Read ahead = scanAll();
    EXPECT_GT(tav::dbf::testing::chunksDecodedAhead(), before);
    tav::dbf::testing::allowScanHelpers(false);
    const uint64_t without = tav::dbf::testing::chunksDecodedAhead();
    const Read alone = scanAll();
    tav::dbf::testing::allowScanHelpers(true);
    EXPECT_EQ(tav::dbf::testing::chunksDecodedAhead(), without);
    EXPECT_EQ(ahead, alone);
    EXPECT_EQ(ahead.live, int64_t(t.liveCount()));
    EXPECT_EQ(ahead.faults, 1u);
    EXPECT_EQ(ahead.faultAt, (bad - 1) / ColumnScan::kBlock * ColumnScan::kBlock + 1);
    EXPECT_EQ(t.sum("amount"), [&] {
        Decimal s;
        for (uint32_t r = 1; r <= rows; ++r)
            if (!t.isDeleted(r)) s += t.record(r).number(1);
        return s;
    }());
}

// The wide field in a decoded-ahead block is refused there and nowhere else.
TEST(DbfColumns, AFaultAheadIsToldInItsBlockOnly) {
    tav::test::TempDir tmp;
    const std::string p = tmp.path() + "/fault";
    Table::create(p, {{"gross", 'N', 20, 4}});
    const uint32_t rows = 20000;
    {
        Table t = Table::open(p);
        for (uint32_t r = 1; r <= rows; ++r) t.append({{"gross", Decimal(int64_t(r))}});
    }
    std::string bytes = readBytes(p + ".dbf");
    const size_t headerLen = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const size_t recLen = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    const uint32_t bad = 19000;
    bytes.replace(headerLen + (bad - 1) * recLen + 1, 20, "12345678901234567890");
    writeBytes(p + ".dbf", bytes);
    Table::invalidate(p);
    Table t = Table::open(p);
    ColumnScan scan(t);
    int64_t sum = 0;
    uint32_t faults = 0;
    while (scan.next()) {
        try {
            const Decimal* g = scan.numbers(0);
            for (uint32_t k = 0; k < scan.size(); ++k) sum += g[k].raw() / 10000;
        } catch (const DbfError& e) {
            ++faults;
            EXPECT_LE(scan.first(), bad);
            EXPECT_GT(scan.first() + scan.size(), bad);
            EXPECT_NE(std::string(e.what()).find("fault.dbf"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(faults, 1u);
    const uint32_t b0 = (bad - 1) / ColumnScan::kBlock * ColumnScan::kBlock + 1;
    int64_t expected = int64_t(rows) * (rows + 1) / 2;
    for (uint32_t r = b0; r < b0 + ColumnScan::kBlock; ++r) expected -= r;
    EXPECT_EQ(sum, expected);
}
