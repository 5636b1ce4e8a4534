// Tables written by the engine read back the same in a reader we did not write
// (dbfread, python-dbf), and the engine reads what python-dbf writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fixtures/fixtures.h"
#include "fixtures/peer.h"
#include "platform/dbf/table.h"

using namespace tav::dbf;
using tav::Decimal;

namespace {

std::string peer(const std::string& verb, const std::string& path) {
    return tav::test::runCommand("/usr/bin/python3 " TAV_SOURCE_DIR "/tests/fixtures/dbf_peer.py " + verb + " '" + path + "' 2>&1");
}

}  // namespace

TEST(DbfInterop, EngineTablesReadBackInOtherReaders) {
    tav::test::TempDir dir;
    std::string p = dir.path() + "/ledger.dbf";
    // nullable fields first: both readers then agree on the position of their null bits
    Table::create(p, {{"opt", 'C', 5, 0, true},
                      {"name", 'C', 12},
                      {"amt", 'N', 12, 2},
                      {"rate", 'N', 7, 3},
                      {"dt", 'D', 8},
                      {"ok", 'L', 1},
                      {"cnt", 'I', 4},
                      {"note", 'M', 4}});
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        t.append({{"opt", Value(Value::Null{})}, {"name", "Zo\xEB \x80"}, {"amt", *Decimal::parse("1234567.89")},
                  {"rate", *Decimal::parse("10.5")}, {"dt", Date(2026, 3, 31)}, {"ok", true}, {"cnt", -7},
                  {"note", "line one\r\nline two"}});
        t.append({{"opt", "X"}, {"name", "RAM"}, {"amt", *Decimal::parse("-0.5")}, {"dt", Date(2000, 2, 29)}, {"cnt", 2147483647}});
        uint32_t gone = t.append({{"name", "GONE"}, {"amt", 1}});
        t.remove(gone);
    }
    std::string out = peer("dump", p);
    // dbfread: values, dates, memo, deleted rows
    EXPECT_NE(out.find(R"("deleted": false, "OPT": "", "NAME": "Zo\u00eb \u20ac", "AMT": "1234567.89", "RATE": "10.5", "DT": "20260331", "OK": "T", "CNT": "-7", "NOTE": "line one\r\nline two")"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("deleted": false, "OPT": "X", "NAME": "RAM", "AMT": "-0.5", "RATE": null, "DT": "20000229", "OK": null, "CNT": "2147483647", "NOTE": null)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("deleted": true, "OPT": "", "NAME": "GONE", "AMT": "1")"), std::string::npos) << out;
    // python-dbf: the null
    EXPECT_NE(out.find(R"("nulls": [["OPT"], [], []])"), std::string::npos) << out;
}

TEST(DbfInterop, EngineReadsTablesOfOtherWriters) {
    tav::test::TempDir dir;
    std::string p = dir.path() + "/peer";
    std::string made = peer("make", p);
    ASSERT_EQ(made, "");
    Table t = Table::open(p);
    ASSERT_EQ(t.recCount(), 3u);
    ASSERT_EQ(t.fieldCount(), 8);
    RecordView a = t.record(1);
    EXPECT_TRUE(a.isNull(t.fieldIndex("opt")));
    EXPECT_EQ(a.text("name"), "Ramesh");
    EXPECT_EQ(a.number("amt"), *Decimal::parse("1234567.89"));
    EXPECT_EQ(a.number("rate"), *Decimal::parse("10.5"));
    EXPECT_EQ(a.date("dt"), Date(2026, 3, 31));
    EXPECT_TRUE(a.boolean(t.fieldIndex("ok")));
    EXPECT_EQ(a.number("cnt"), Decimal(-7));
    EXPECT_EQ(a.text("note"), "line one\r\nline two");
    RecordView b = t.record(2);
    EXPECT_FALSE(b.isNull(t.fieldIndex("opt")));
    EXPECT_EQ(b.text("opt"), "X");
    EXPECT_EQ(b.text("name"), "Zo\xEB \x80");
    EXPECT_EQ(b.number("amt"), *Decimal::parse("-0.5"));
    EXPECT_TRUE(b.date("dt").isEmpty());
    EXPECT_EQ(b.number("cnt"), Decimal(int64_t(2147483646)));
    EXPECT_EQ(b.text("note"), "");
    EXPECT_FALSE(t.isDeleted(2));
    EXPECT_TRUE(t.isDeleted(3));
    EXPECT_EQ(t.record(3).date("dt"), Date(2000, 2, 29));
    EXPECT_EQ(t.liveCount(), 2u);
}
