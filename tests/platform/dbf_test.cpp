// The table engine: records, writes, index tags, whole-table operations, damaged
// files and interrupted rewrites.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>

#include "fixtures/fixtures.h"
#include "platform/dbf/table.h"
#include "platform/dbf/tabledata.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"

using namespace tav::dbf;
using tav::Decimal;
namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

FieldList sectionFields() {
    return {{"ccode", 'C', 5}, {"year", 'C', 7}, {"dno", 'C', 10}, {"ocode", 'C', 16}, {"oname", 'C', 40},
            {"date", 'D', 8},  {"amount", 'N', 10}, {"tax", 'N', 10}, {"trate", 'N', 7, 3}, {"section", 'C', 4}};
}

struct Dir {
    tav::test::TempDir tmp;
    std::string at(const std::string& name) const { return tmp.path() + "/" + name; }
};

}  // namespace

TEST(DbfTable, WritesReachTheFileAndRecordNumbersStayUntilPack) {
    Dir d;
    std::string p = d.at("194A");
    Table::create(p, sectionFields());
    {
        Table t = Table::open(p);
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(t.append({{"year", "2026-27"}, {"dno", "D" + std::to_string(i)}, {"amount", i * 100}}), uint32_t(i));
        t.remove(2);
        t.remove(4);
        t.recall(4);
        t.replace(5, {{"tax", 50}, {"date", Date(2026, 5, 1)}});
    }
    Table::invalidate(p);   // read what is on disk, not the cache
    Table t = Table::open(p, OpenMode::Exclusive);
    ASSERT_EQ(t.recCount(), 5u);
    EXPECT_TRUE(t.isDeleted(2));
    EXPECT_FALSE(t.isDeleted(4));
    EXPECT_EQ(t.record(5).number("tax"), Decimal(50));
    EXPECT_EQ(t.record(5).date("date"), Date(2026, 5, 1));
    EXPECT_EQ(t.record(3).text("dno"), "D3");
    EXPECT_EQ(t.rows(), (std::vector<uint32_t>{1, 3, 4, 5}));
    EXPECT_EQ(t.count(), 4u);
    EXPECT_EQ(t.sum("amount"), Decimal(1300));
    EXPECT_EQ(t.sum("amount", t.where("amount > 250")), Decimal(1200));
    t.pack();
    ASSERT_EQ(t.recCount(), 4u);
    EXPECT_EQ(t.record(2).text("dno"), "D3");
    t.close();
    Table::invalidate(p);
    EXPECT_EQ(Table::open(p).recCount(), 4u);
    // a file ends with the end-of-file mark right after the last record
    std::string bytes = readBytes(p + ".dbf");
    EXPECT_EQ(bytes.back(), '\x1A');
}

TEST(DbfTable, ExclusiveOpeningIsRefusedWhileOpenElsewhere) {
    Dir d;
    std::string p = d.at("dp_trans");
    Table::create(p, sectionFields());
    {
        Table shared = Table::open(p);
        EXPECT_THROW(Table::open(p, OpenMode::Exclusive), DbfError);
        Table again = Table::open(p);   // a second shared handle is fine
        EXPECT_THROW(again.pack(), DbfError);   // rewrites need an exclusive handle
    }
    Table ex = Table::open(p, OpenMode::Exclusive);
    EXPECT_THROW(Table::open(p), DbfError);
    EXPECT_THROW(Table::create(p, sectionFields()), DbfError);
}

TEST(DbfTable, ValuesThatDoNotFitAreRefusedWithoutWriting) {
    Dir d;
    std::string p = d.at("t");
    Table::create(p, {{"amount", 'N', 5}, {"name", 'C', 3}, {"dt", 'D', 8}});
    Table t = Table::open(p);
    EXPECT_THROW(t.append({{"amount", 123456}}), DbfError);
    EXPECT_EQ(t.recCount(), 0u);
    t.append({{"amount", 1}, {"name", "ABCDE"}});
    EXPECT_EQ(t.record(1).text("name"), "ABC");   // text is cut to the width
    EXPECT_THROW(t.replace(1, {{"name", "X"}, {"amount", 999999}}), DbfError);
    EXPECT_EQ(t.record(1).text("name"), "ABC");   // nothing of a refused replace stays
    EXPECT_THROW(t.replace(1, "dt", Value("01/04/2026")), DbfError);
    EXPECT_THROW(t.replace(1, "nosuch", Value(1)), DbfError);
}

TEST(DbfTable, WholeNumbersLongerThanAnAmountStayWhole) {
    Dir d;
    const std::string p = d.at("phones");
    Table::create(p, {{"code", 'C', 5}, {"telephone", 'N', 18}, {"amount", 'N', 12, 2}});
    {
        Table t = Table::open(p);
        t.append({{"code", "A"}, {"telephone", "98765432101234567"}});
        t.append({{"code", "B"}, {"telephone", 2561234}});
        // only whole digits, and only as many as the field holds
        EXPECT_THROW(t.append({{"telephone", "98765432101234x67"}}), DbfError);
        EXPECT_THROW(t.append({{"telephone", "1234567890123456789"}}), DbfError);
        EXPECT_THROW(t.append({{"amount", "98765432101234567"}}), DbfError);
        EXPECT_EQ(t.recCount(), 2u);
        EXPECT_EQ(t.record(1).raw(1), " 98765432101234567");
        EXPECT_EQ(t.record(1).get("telephone"), Value("98765432101234567"));
        EXPECT_EQ(t.record(2).get("telephone"), Value(2561234));
    }
    // copies and a wider column keep the digits
    Table t = Table::open(p);
    t.copyTo(d.at("copy"));
    Table::create(d.at("more"), {{"code", 'C', 5}, {"telephone", 'N', 20}});
    Table more = Table::open(d.at("more"));
    more.appendFrom(p);
    t.close();
    Table::open(p, OpenMode::Exclusive).widenColumn("telephone", 20);
    for (const std::string& path : {p, d.at("copy"), d.at("more")}) {
        const Table c = Table::open(path);
        EXPECT_EQ(c.record(1).get("telephone"), Value("98765432101234567")) << path;
        EXPECT_EQ(c.record(2).get("telephone"), Value(2561234)) << path;
    }
}

// ------------------------------------------------------------- index tags
TEST(DbfTags, SeekIsExactUnlessAPrefixIsAsked) {
    Dir d;
    std::string p = d.at("ot_mast");
    Table::create(p, sectionFields());
    Table t = Table::open(p);
    const char* names[] = {"RAMESH", "RAM", "RAMA", "194A", "194", "AB  CD"};
    for (const char* n : names) t.append({{"oname", n}, {"section", std::string(n).substr(0, 4)}});
    t.createTag({"oname", "oname", ""});
    t.createTag({"sect", "section", ""});
    struct Case { const char* tag; const char* key; Match m; std::optional<uint32_t> want; };
    const Case cases[] = {
        {"oname", "RAM", Match::Exact, 2},
        {"oname", "RAM   ", Match::Exact, 2},        // trailing blanks do not count
        {"oname", "RAMES", Match::Exact, std::nullopt},
        {"oname", "RAMES", Match::Prefix, 1},
        {"oname", "RAM", Match::Prefix, 2},          // the first in key order
        {"oname", "ram", Match::Exact, std::nullopt}, // case matters unless the key is UPPER()
        {"oname", "AB  CD", Match::Exact, 6},        // inner blanks do count
        {"oname", "AB CD", Match::Exact, std::nullopt},
        {"sect", "194 ", Match::Exact, 5},           // a section with its trailing blank
        {"sect", "194", Match::Exact, 5},
        {"sect", "194 ", Match::Prefix, 5},          // "194 " is no prefix of "194A"
        {"sect", "194A", Match::Exact, 4},
        {"sect", "19", Match::Exact, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(t.seek(c.tag, Value(c.key), c.m), c.want) << c.tag << " " << c.key;
    EXPECT_EQ(t.seekAll("sect", Value("194 "), Match::Prefix), (std::vector<uint32_t>{5}));
    EXPECT_EQ(t.seekAll("oname", Value("RAM"), Match::Prefix), (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_THROW(t.seek("nosuch", Value("X")), DbfError);
}

TEST(DbfTags, KeysOrderDatesChronologicallyAndEqualKeysByRecord) {
    Dir d;
    std::string p = d.at("dp_trans");
    Table::create(p, sectionFields());
    Table t = Table::open(p);
    t.append({{"year", "2026-27"}, {"dno", "C3"}, {"date", Date(2025, 5, 1)}});
    t.append({{"year", "2026-27"}, {"dno", "C1"}, {"date", Date(2025, 4, 2)}});
    t.append({{"year", "2025-26"}, {"dno", "C9"}, {"date", Date(2025, 1, 9)}});
    t.append({{"year", "2026-27"}, {"dno", "C2"}, {"date", Date(2025, 4, 2)}});
    t.append({{"year", "2026-27"}, {"dno", "C0"}});   // empty date sorts first
    t.createTag({"yeardate", "year+DTOS(date)", ""});
    t.createTag({"dnodat", "DTOC(date)+dno", ""});
    t.createTag({"date", "date", ""});
    t.createTag({"amt", "STR(amount,10)", ""});
    t.createTag({"amount", "amount", ""});
    EXPECT_EQ(t.ordered("yeardate"), (std::vector<uint32_t>{3, 5, 2, 4, 1}));
    // day text orders by the day of the month first: 01/05 before 02/04
    EXPECT_EQ(t.ordered("dnodat"), (std::vector<uint32_t>{5, 1, 2, 4, 3}));
    EXPECT_EQ(t.ordered("date"), (std::vector<uint32_t>{5, 3, 2, 4, 1}));
    EXPECT_EQ(t.seek("date", Value(Date(2025, 4, 2))), 2u);
    EXPECT_EQ(t.seekAll("yeardate", Value("2026-2720250402")), (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(t.seekAll("yeardate", Value("2026-27"), Match::Prefix), (std::vector<uint32_t>{5, 2, 4, 1}));
    // a number alone orders by value, negatives first; STR() keys order as text
    t.replace(1, "amount", Value(-5));
    t.replace(2, "amount", Value(100));
    t.replace(3, "amount", Value(20));
    EXPECT_EQ(t.ordered("amount"), (std::vector<uint32_t>{1, 4, 5, 3, 2}));
    EXPECT_EQ(t.ordered("amt"), (std::vector<uint32_t>{4, 5, 1, 3, 2}));
    EXPECT_EQ(t.seek("amt", Value("       100")), 2u);
}

TEST(DbfTags, TagsFollowEveryWriteAndHideDeletedRows) {
    Dir d;
    std::string p = d.at("194C");
    Table::create(p, sectionFields());
    Table t = Table::open(p);
    t.createTag({"yeardno", "year+dno", ""});
    t.createTag({"up", "UPPER(ALLTRIM(oname))", ""});
    for (int i = 0; i < 3000; ++i)   // enough to merge the tag's runs several times
        t.append({{"year", i % 2 ? "2026-27" : "2025-26"}, {"dno", "P" + std::to_string(i)}, {"oname", " name" + std::to_string(i)}});
    EXPECT_EQ(t.seek("yeardno", Value("2026-27P2999")), 3000u);
    EXPECT_EQ(t.seek("yeardno", Value("2025-26P2999")), std::nullopt);
    EXPECT_EQ(t.seek("up", Value("NAME17")), 18u);
    for (uint32_t r = 1; r <= 3000; r += 7) t.replace(r, "dno", Value("Q" + std::to_string(r)));
    EXPECT_EQ(t.seek("yeardno", Value("2025-26P0")), std::nullopt);
    EXPECT_EQ(t.seek("yeardno", Value("2025-26Q1")), 1u);
    EXPECT_EQ(t.seek("yeardno", Value("2026-27Q2")), std::nullopt);   // row 2 was not renumbered
    t.remove(8);
    EXPECT_EQ(t.seek("yeardno", Value("2026-27Q8")), std::nullopt);
    t.recall(8);
    EXPECT_EQ(t.seek("yeardno", Value("2026-27Q8")), 8u);
    // two rows with one key: the first visible one in record order
    t.replace(10, "dno", Value("SAME"));
    t.replace(12, "dno", Value("SAME"));
    EXPECT_EQ(t.seekAll("yeardno", Value("2026-27SAME")), (std::vector<uint32_t>{10, 12}));
    t.remove(10);
    EXPECT_EQ(t.seek("yeardno", Value("2026-27SAME")), 12u);
    auto order = t.ordered("yeardno");
    EXPECT_EQ(order.size(), 2999u);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LE(t.keyOf("yeardno", order[i - 1]), t.keyOf("yeardno", order[i]));
}

TEST(DbfTags, TagDefinitionsLastAndFiltersKeepTheirMembers) {
    Dir d;
    std::string p = d.at("empmast");
    Table::create(p, {{"code", 'C', 5}, {"year", 'C', 7}, {"name", 'C', 20}});
    std::string xyear = "2025-26";
    setVariableResolver([&](std::string_view n) -> std::optional<Value> {
        if (n == "XYEAR") return Value(xyear);
        return std::nullopt;
    });
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        t.append({{"code", "E0001"}, {"year", "2025-26"}});
        t.append({{"code", "E0001"}, {"year", "2026-27"}});
        t.append({{"code", "E0002"}, {"year", "2025-26"}});
        t.createTag({"tyl", "code", "year = xyear"});
        t.createTag({"yearcode", "year+code", ""});
        t.createTag({"cur", "code", "year = '2026-27'"});
    }
    // another year is opened: rows of that year join the tag only as they are written
    xyear = "2026-27";
    Table::invalidate(p);
    {
        Table t = Table::open(p);
        EXPECT_EQ(t.tags().size(), 3u);
        EXPECT_EQ(t.seek("tyl", Value("E0001")), 1u);
        EXPECT_EQ(t.seek("tyl", Value("E0002")), 3u);
        EXPECT_EQ(t.seek("cur", Value("E0001")), 2u);
        t.append({{"code", "E0003"}, {"year", "2026-27"}});
        t.replace(3, "name", Value("REWRITTEN"));   // written again: judged by the open year
        EXPECT_EQ(t.seek("tyl", Value("E0003")), 4u);
        EXPECT_EQ(t.seek("tyl", Value("E0002")), std::nullopt);
    }
    Table::invalidate(p);
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        EXPECT_EQ(t.ordered("tyl"), (std::vector<uint32_t>{1, 4}));
        t.remove(1);
        t.pack();
        EXPECT_EQ(t.ordered("tyl"), (std::vector<uint32_t>{3}));
        t.reindex();   // a rebuild judges every row by the open year
        EXPECT_EQ(t.ordered("tyl"), (std::vector<uint32_t>{1, 3}));
    }
    setVariableResolver(nullptr);
    Table t = Table::open(p);
    EXPECT_THROW(t.createTag({"bad", "code+", ""}), DbfError);
    EXPECT_THROW(t.createTag({"bad2", "nosuchfn(code)", ""}), DbfError);
}

// ----------------------------------------------------- whole-table operations
TEST(DbfOps, CopyAppendSelectAndColumnChanges) {
    Dir d;
    std::string p = d.at("src");
    Table::create(p, sectionFields());
    {
        Table t = Table::open(p);
        t.append({{"year", "2026-27"}, {"dno", "B"}, {"amount", 10}, {"oname", "ZED"}});
        t.append({{"year", "2025-26"}, {"dno", "A"}, {"amount", 20}, {"oname", "AMY"}});
        t.append({{"year", "2026-27"}, {"dno", "C"}, {"amount", 30}, {"oname", "BOB"}});
        t.remove(t.append({{"year", "2026-27"}, {"dno", "DEL"}}));
        t.createTag({"oname", "oname", ""});
        t.copyStructure(d.at("empty"));
        EXPECT_EQ(t.copyTo(d.at("part"), {"dno", "amount"}, t.where("year = '2026-27'")), 2u);
        EXPECT_EQ(t.selectInto(d.at("sel"), {"oname"}, {}, "oname"), 3u);
    }
    Table e = Table::open(d.at("empty"));
    EXPECT_EQ(e.recCount(), 0u);
    EXPECT_EQ(e.fields(), Table::open(p).fields());
    EXPECT_TRUE(e.tags().empty());
    Table part = Table::open(d.at("part"));
    ASSERT_EQ(part.fieldCount(), 2);
    EXPECT_EQ(part.record(2).text("dno"), "C");
    EXPECT_EQ(part.record(2).number("amount"), Decimal(30));
    Table sel = Table::open(d.at("sel"));
    EXPECT_EQ(sel.record(1).text("oname"), "AMY");
    EXPECT_EQ(sel.record(3).text("oname"), "ZED");
    e.appendFrom(p, [](const RecordView& r) { return r.number("amount") > Decimal(15); });
    EXPECT_EQ(e.recCount(), 2u);
    e.close();
    part.close();
    sel.close();

    Table t = Table::open(p, OpenMode::Exclusive);
    t.addColumn({"CHQ", 'N', 10});
    t.widenColumn("dno", 12);
    EXPECT_EQ(t.fieldCount(), 11);
    EXPECT_TRUE(t.hasField("chq"));   // the new column is found by name at once
    t.replace(1, "chq", Value(123456));
    EXPECT_EQ(t.record(1).number("CHQ"), Decimal(123456));
    EXPECT_EQ(t.fields()[2].width, 12);
    EXPECT_EQ(t.record(1).text("dno"), "B");
    EXPECT_EQ(t.record(3).number("amount"), Decimal(30));
    EXPECT_TRUE(t.isDeleted(4));
    EXPECT_EQ(t.seek("oname", Value("BOB")), 3u);   // tags still serve after the rewrite
    t.replace(1, "ocode", Value("01/04/2026"));
    t.replace(2, "ocode", Value("31/13/2026"));
    t.changeColumn("ocode", {"ocode", 'D', 8});
    EXPECT_EQ(t.record(1).date("ocode"), Date(2026, 4, 1));
    EXPECT_TRUE(t.record(2).date("ocode").isEmpty());
    EXPECT_THROW(t.addColumn({"dno", 'C', 3}), DbfError);
    EXPECT_THROW(t.changeColumn("amount", {"amount", 'N', 1}), DbfError);   // 30 does not fit
    EXPECT_EQ(t.record(3).number("amount"), Decimal(30));
    t.zap();
    EXPECT_EQ(t.recCount(), 0u);
    EXPECT_EQ(t.seek("oname", Value("BOB")), std::nullopt);
}

TEST(DbfOps, AppendFromCopiesEachSharedColumnWhateverItsForm) {
    Dir d;
    const std::string from = d.at("from"), to = d.at("to");
    Table::create(from, {{"code", 'C', 6}, {"name", 'C', 30}, {"amount", 'N', 12, 2}, {"paid", 'D', 8},
                         {"rate", 'N', 6, 2}, {"spare", 'N', 5}, {"note", 'M', 4}, {"chq", 'C', 8, 0, true}});
    {
        Table f = Table::open(from);
        f.append({{"code", "A1"}, {"name", "Ren\xe9" "e D\xfcrr Fran\xe7ois M\xfcller-S\xe6"}, {"amount", Decimal::parseOrZero("123456789.50")},
                  {"paid", Date(2026, 3, 31)}, {"rate", Decimal::parseOrZero("10.25")}, {"note", "first line\r\nsecond"},
                  {"chq", Value()}});
        f.append({{"code", "GONE"}});
        f.remove(2);
        f.append({{"code", "B2"}, {"name", "\xdcnal"}, {"amount", Decimal(-5)}, {"chq", "004512"}});
    }
    // same bytes (code, name, amount, paid), another width or type (rate, code2),
    // a memo, a nullable column, and a tag kept on the target
    Table::create(to, {{"code", 'C', 6}, {"name", 'C', 30}, {"amount", 'N', 12, 2}, {"paid", 'D', 8},
                       {"rate", 'N', 8, 3}, {"note", 'M', 4}, {"chq", 'C', 8, 0, true}, {"extra", 'C', 3}});
    Table t = Table::open(to, OpenMode::Exclusive);
    t.createTag({"code", "code", ""});
    t.append({{"code", "Z9"}});
    EXPECT_EQ(t.appendFrom(from), 2u);
    t.close();
    const Table r = Table::open(to);
    ASSERT_EQ(r.recCount(), 3u);
    EXPECT_EQ(r.record(2).text("name"), "Ren\xe9" "e D\xfcrr Fran\xe7ois M\xfcller-S\xe6");
    EXPECT_EQ(r.record(2).number("amount"), Decimal::parseOrZero("123456789.50"));
    EXPECT_EQ(r.record(2).date("paid"), Date(2026, 3, 31));
    EXPECT_EQ(r.record(2).number("rate"), Decimal::parseOrZero("10.25"));
    EXPECT_EQ(r.record(2).raw(4), "  10.250");
    EXPECT_EQ(r.record(2).text("note"), "first line\r\nsecond");
    EXPECT_TRUE(r.record(2).isNull(r.fieldIndex("chq")));
    EXPECT_EQ(r.record(3).text("chq"), "004512");
    EXPECT_FALSE(r.record(3).isNull(r.fieldIndex("chq")));
    EXPECT_EQ(r.record(3).number("amount"), Decimal(-5));
    EXPECT_TRUE(r.record(3).date("paid").isEmpty());
    EXPECT_EQ(r.record(3).text("extra"), "");
    // the deleted row is not carried; the tag knows the new rows
    EXPECT_EQ(r.seek("code", Value("B2")), std::optional<uint32_t>(3));
    EXPECT_EQ(r.seek("code", Value("GONE")), std::nullopt);
}

TEST(DbfOps, AppendFromWithARowFillCompletesEachRowAsItIsWritten) {
    Dir d;
    const std::string from = d.at("from"), to = d.at("to");
    Table::create(from, {{"code", 'C', 16}, {"name", 'C', 30}, {"amount", 'N', 12, 2}, {"rate", 'N', 6, 2}});
    {
        Table f = Table::open(from);
        f.append({{"code", "  KÉ" "1"}, {"name", "Société Générale des Entreprises Ltd"},
                  {"amount", Decimal::parseOrZero("999999999.99")}, {"rate", Decimal::parseOrZero("10.25")}});
        f.append({{"code", "GONE"}});
        f.remove(2);
        f.append({{"code", "NONE"}, {"name", "Ünal"}, {"amount", Decimal(-5)}});
    }
    Table::create(to, {{"code", 'C', 16}, {"name", 'C', 30}, {"amount", 'N', 12, 2}, {"rate", 'N', 8, 3},
                       {"section", 'C', 4}, {"panno", 'C', 10}, {"seen", 'N', 3}, {"chq", 'C', 6, 0, true}});
    Table t = Table::open(to, OpenMode::Exclusive);
    const int code = t.fieldIndex("code"), section = t.fieldIndex("section"), pan = t.fieldIndex("panno"),
              seen = t.fieldIndex("seen"), chq = t.fieldIndex("chq");
    std::vector<uint32_t> sources;
    // the row as copied so far reads back inside the fill; a text too long is cut
    EXPECT_EQ(t.appendFrom(from, {}, [&](const RecordView& source, RowWriter& w) {
        sources.push_back(source.recno());
        if (w.row().text(code) != "  KÉ" "1") return;
        w.text(section, "194A");
        w.text(pan, "ABCDE1234FZZ");
        w.set(seen, Decimal(w.row().number(t.fieldIndex("rate")).toInt()));
        w.text(chq, "004512");
    }), 2u);
    t.close();
    EXPECT_EQ(sources, (std::vector<uint32_t>{1, 3}));
    const Table r = Table::open(to);
    ASSERT_EQ(r.recCount(), 2u);
    EXPECT_EQ(r.record(1).raw(section), "194A");
    EXPECT_EQ(r.record(1).raw(pan), "ABCDE1234F");
    EXPECT_EQ(r.record(1).number(seen), Decimal(10));
    EXPECT_EQ(r.record(1).text(chq), "004512");
    EXPECT_FALSE(r.record(1).isNull(chq));
    EXPECT_EQ(r.record(1).number("amount"), Decimal::parseOrZero("999999999.99"));
    EXPECT_EQ(r.record(1).raw(r.fieldIndex("rate")), "  10.250");
    // a row the fill leaves alone keeps blanks
    EXPECT_EQ(r.record(2).raw(section), "    ");
    EXPECT_EQ(r.record(2).raw(pan), "          ");
    EXPECT_EQ(r.record(2).text("name"), "Ünal");
    // a fill that fails refuses its row, and nothing of that row stays
    Table again = Table::open(to);
    EXPECT_THROW(again.appendFrom(from, {}, [&](const RecordView& source, RowWriter& w) {
        w.text(section, "195");
        if (source.recno() == 3) w.set(seen, Value("not a number"));
    }), DbfError);
    EXPECT_EQ(again.recCount(), 3u);
    EXPECT_EQ(again.record(3).text("section"), "195");
}

TEST(DbfOps, AppendFromWithAheadSeesEachRowCopiedBeforeItsFill) {
    Dir d;
    const std::string from = d.at("from");
    Table::create(from, {{"code", 'C', 16}, {"name", 'C', 30}});
    {
        Table f = Table::open(from);
        for (int i = 1; i <= 20; ++i)
            f.append({{"code", "KÉ" + std::to_string(i)}, {"name", "Société Générale n° " + std::to_string(i)}});
        f.remove(4);
    }
    // without tags, and with a tag (each row then filled as it is copied)
    for (const bool tagged : {false, true}) {
        SCOPED_TRACE(tagged);
        const std::string to = d.at(tagged ? "tagged" : "plain");
        Table::create(to, {{"code", 'C', 16}, {"name", 'C', 30}, {"seen", 'C', 20}});
        Table t = Table::open(to, OpenMode::Exclusive);
        if (tagged) t.createTag({"code", "code", ""});
        const int code = t.fieldIndex("code"), seen = t.fieldIndex("seen");
        std::vector<std::string> events;
        const RowFill ahead = [&](const RecordView& source, RowWriter& w) {
            events.push_back("ahead " + std::string(w.row().text(code)) + " " + std::to_string(source.recno()));
        };
        const RowFill fill = [&](const RecordView& source, RowWriter& w) {
            events.push_back("fill " + std::string(w.row().text(code)) + " " + std::to_string(source.recno()));
            if (source.recno() == 15) throw DbfError("no master");
            w.text(seen, "Zoë " + std::string(w.row().text(code)));
        };
        EXPECT_THROW(t.appendFrom(from, [](const RecordView& v) { return v.recno() != 2; }, fill, ahead), DbfError);
        // rows 1, 3 and 5 to 14 are kept, filled; 15 and what came after it are not
        ASSERT_EQ(t.recCount(), 12u);
        EXPECT_EQ(t.record(1).text(seen), "Zoë KÉ1");
        EXPECT_EQ(t.record(2).text(code), "KÉ3");
        EXPECT_EQ(t.record(12).text(seen), "Zoë KÉ14");
        EXPECT_EQ(t.record(12).text("name"), "Société Générale n° 14");
        // each row is seen ahead before it is filled, and filled in order
        std::vector<std::string> fills;
        for (const std::string& e : events) {
            if (e.rfind("fill ", 0) != 0) continue;
            fills.push_back(e.substr(5));
            const auto a = std::find(events.begin(), events.end(), "ahead " + e.substr(5));
            EXPECT_LT(a - events.begin(), std::find(events.begin(), events.end(), e) - events.begin()) << e;
        }
        ASSERT_EQ(fills.size(), 13u);
        EXPECT_EQ(fills.front(), "KÉ1 1");
        EXPECT_EQ(fills.back(), "KÉ15 15");
        // the table takes further rows as usual
        EXPECT_EQ(t.appendFrom(from, [](const RecordView& v) { return v.recno() == 20; }, {}, ahead), 1u);
        t.close();
        const Table r = Table::open(to);
        ASSERT_EQ(r.recCount(), 13u);
        EXPECT_EQ(r.record(13).text("code"), "KÉ20");
        EXPECT_EQ(r.record(13).raw(seen), std::string(20, ' '));
        if (tagged) {
            EXPECT_EQ(r.ordered("code").size(), 13u);
        }
    }
}

TEST(DbfOps, RowsOfManyMegabytesKeepTheirBytesAsTheTableGrows) {
    Dir d;
    const std::string from = d.at("from"), to = d.at("to");
    Table::create(from, {{"code", 'C', 16}, {"name", 'C', 250}, {"amount", 'N', 12, 2}});
    {
        Table f = Table::open(from, OpenMode::Exclusive);
        for (int i = 1; i <= 12000; ++i)
            f.append({{"code", "KÉ" + std::to_string(i)}, {"name", "Société Générale n° " + std::to_string(i)},
                      {"amount", Decimal(i)}});
    }
    Table::create(to, {{"code", 'C', 16}, {"name", 'C', 250}, {"amount", 'N', 12, 2}, {"panno", 'C', 10}});
    {
        // three appends of some 3 MB each, then single rows: the rows move to larger room
        Table t = Table::open(to, OpenMode::Exclusive);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(t.appendFrom(from), 12000u);
        for (int i = 0; i < 100; ++i) t.append({{"code", "ZOË" + std::to_string(i)}, {"panno", "ABCDE1234F"}});
        ASSERT_EQ(t.recCount(), 36100u);
        EXPECT_EQ(t.record(1).text("name"), "Société Générale n° 1");
        EXPECT_EQ(t.record(12001).text("code"), "KÉ1");
        EXPECT_EQ(t.record(36000).number("amount"), Decimal(12000));
        EXPECT_EQ(t.record(36100).text("code"), "ZOË99");
    }
    const Table r = Table::open(to);
    ASSERT_EQ(r.recCount(), 36100u);
    EXPECT_EQ(r.record(24000).text("name"), "Société Générale n° 12000");
    EXPECT_EQ(r.record(36001).text("panno"), "ABCDE1234F");
}

TEST(DbfCache, AScratchTableKeepsItsRowsInMemoryAndWritesNone) {
    Dir d;
    const std::string p = d.at("work");
    Table::createScratch(p, sectionFields());
    const std::string made = readBytes(p + ".dbf");
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        for (int i = 1; i <= 3; ++i)
            t.append({{"dno", "D" + std::to_string(i)}, {"oname", "Maître François"}, {"amount", Decimal(i)}});
        t.remove(2);
        t.close();
    }
    // every later opening reads the rows, the file still holds none
    EXPECT_EQ(readBytes(p + ".dbf"), made);
    {
        const Table t = Table::open(p);
        EXPECT_EQ(t.recCount(), 3u);
        EXPECT_EQ(t.liveCount(), 2u);
        EXPECT_EQ(t.record(3).text("oname"), "Maître François");
    }
    // the cache keeps it while it drops idle tables; a write group leaves it alone
    Table::create(d.at("other"), {{"code", 'C', 5}});
    tav::dbf::testing::setCacheLimits(0, 0);
    Table::open(d.at("other"));
    tav::dbf::testing::setCacheLimits(size_t(1) << 30, 100000);
    {
        WriteGroup g(d.tmp.path());
        Table t = Table::open(p);
        t.append({{"dno", "D4"}});
        g.rollback();
    }
    EXPECT_EQ(Table::open(p).recCount(), 4u);
    EXPECT_EQ(readBytes(p + ".dbf"), made);
    // made anew it is empty; forgotten, it is what its file holds
    Table::createScratch(p, sectionFields());
    EXPECT_EQ(Table::open(p).recCount(), 0u);
    Table::open(p, OpenMode::Exclusive).append({{"dno", "D5"}});
    Table::invalidate(p);
    EXPECT_EQ(Table::open(p).recCount(), 0u);
}

TEST(DbfOps, AppendFromDelimitedText) {
    Dir d;
    std::string p = d.at("extrf");
    Table::create(p, {{"a", 'C', 4}, {"b", 'C', 6}, {"n", 'N', 8, 2}, {"dt", 'D', 8}, {"c", 'C', 3}});
    writeBytes(d.at("in.CDX"),
               "AB^\"Q^UOTED\"^12.5^20260401^x\r\n"   // a quoted value keeps its ^
               "TOOLONG^second^ \r\n"                 // cut to width; missing values empty
               "\r\n"                                  // blank lines add nothing
               "1^2^3^^5^^^\n"                         // empty values past the last field dropped
               "mac^ends^-7\r"                          // a line ended by CR alone
               "last^no-newline");
    Table t = Table::open(p);
    EXPECT_EQ(t.appendDelimited(d.at("in.CDX")), 5u);
    RecordView a = t.record(1);
    EXPECT_EQ(a.text("a"), "AB");
    EXPECT_EQ(a.text("b"), "Q^UOTE");
    EXPECT_EQ(a.number("n"), *Decimal::parse("12.5"));
    EXPECT_EQ(a.date("dt"), Date(2026, 4, 1));
    EXPECT_EQ(a.text("c"), "x");
    RecordView b = t.record(2);
    EXPECT_EQ(b.text("a"), "TOOL");
    EXPECT_EQ(b.text("b"), "second");
    EXPECT_EQ(b.number("n"), Decimal(0));
    EXPECT_TRUE(b.date("dt").isEmpty());
    EXPECT_EQ(b.text("c"), "");
    EXPECT_EQ(t.record(3).text("c"), "5");
    EXPECT_EQ(t.record(4).number("n"), Decimal(-7));
    EXPECT_EQ(t.record(5).text("b"), "no-new");
    EXPECT_THROW(t.appendDelimited(d.at("missing.txt")), DbfError);
}

TEST(DbfOps, DelimitedTextInOtherEncodingsIsConvertedOrRefused) {
    Dir d;
    std::string p = d.at("extrf");
    Table::create(p, {{"a", 'C', 4}, {"b", 'C', 40}});
    struct Case { const char* name; std::string bytes; const char* stored; const char* refusal; };
    const Case cases[] = {
        {"windows-1252", "MAST^Ren\xe9" "e \x80 D\xfcrr\r\n", "Ren\xe9" "e \x80 D\xfc" "rr", nullptr},
        {"utf-8", "MAST^Ren\xc3\xa9" "e \xe2\x82\xac D\xc3\xbc" "rr\r\n", "Ren\xe9" "e \x80 D\xfc" "rr", nullptr},
        {"utf-8 mark", "\xef\xbb\xbfMAST^Ren\xc3\xa9" "e\r\n", "Ren\xe9" "e", nullptr},
        {"utf-16", std::string("\xff\xfeM\0^\0R\0\xe9\0\xac\x20\r\0\n\0", 16), "R\xe9\x80", nullptr},
        {"cut utf-8 width", "MAST^" + std::string(39, 'x') + "\xc3\xa9z\r\n", nullptr, nullptr},
        {"devanagari", "MAST^ok\r\nMAST^\xe0\xa4\x95\r\n", nullptr, "line 2: the character U+0915 has no Windows-1252 form"},
        {"broken utf-16", std::string("\xff\xfeM\0\x00\xd8", 6), nullptr, "is not sound UTF-16 text"},
    };
    for (const Case& c : cases) {
        Table::create(p, {{"a", 'C', 4}, {"b", 'C', 40}});
        writeBytes(d.at("in.txt"), c.bytes);
        Table t = Table::open(p);
        try {
            EXPECT_EQ(t.appendDelimited(d.at("in.txt")), 1u) << c.name;
            EXPECT_EQ(c.refusal, nullptr) << c.name << ": taken";
            if (c.stored) EXPECT_EQ(t.record(1).text("b"), c.stored) << c.name;
            else EXPECT_EQ(t.record(1).text("b"), std::string(39, 'x') + "\xe9") << c.name;   // cut after whole characters
        } catch (const DbfError& e) {
            ASSERT_NE(c.refusal, nullptr) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << c.name << ": " << e.what();
            EXPECT_EQ(t.recCount(), 0u) << c.name;
        }
    }
}

TEST(DbfOps, DelimitedTextWithBadLinesIsRefusedWhole) {
    Dir d;
    std::string p = d.at("reqcpc");
    Table::create(p, {{"finyr", 'C', 7}, {"amount", 'N', 20, 2}, {"count", 'I', 4}, {"rate", 'N', 6, 3}});
    struct Case { std::string line; const char* expect; };
    const Case cases[] = {
        {"2026-27^1,234.50", "\"1,234.50\" is not a number for field AMOUNT"},
        {"2026-27^1e5", "\"1e5\" is not a number for field AMOUNT"},
        {"2026-27^12abc", "\"12abc\" is not a number for field AMOUNT"},
        {"2026-27^^2147483648", "2147483648 is beyond the range of integer field COUNT"},
        {"2026-27^^-2147483649", "-2147483649 is beyond the range of integer field COUNT"},
        {"2026-27^^1.5", "\"1.5\" is not a whole number for integer field COUNT"},
        {"2026-27^^^123.4567", "123.4567 does not fit field RATE (6 wide, 3 decimals)"},
        {"2026-27^99999999999999999999", "99999999999999999999 is larger than field AMOUNT can hold"},
        {"2026-27^1^2^3^surplus", "5 values for a table of 4 fields"},
    };
    for (const Case& c : cases) {
        // sound lines around the bad one: nothing of the file is taken
        writeBytes(d.at("request.txt"), "2025-26^100.00^1^9.5\r\n\r\n" + c.line + "\r\n2026-27^5^2^0\r\n");
        Table t = Table::open(p, OpenMode::Exclusive);
        t.append({{"finyr", "2024-25"}});
        try {
            t.appendDelimited(d.at("request.txt"));
            ADD_FAILURE() << c.line << ": taken";
        } catch (const DbfError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find("line 3: " + std::string(c.expect)), std::string::npos) << msg;
            EXPECT_NE(msg.find(d.at("request.txt")), std::string::npos) << msg;
        }
        EXPECT_EQ(t.recCount(), 1u) << c.line;
        t.zap();
    }
    // the widest amounts and integers are taken exactly
    writeBytes(d.at("request.txt"), "2026-27^ 922337203685477.58^2147483647^-9.999\r\n2026-27^-1234567890123.45^-2147483648^99.999\r\n");
    Table t = Table::open(p);
    EXPECT_EQ(t.appendDelimited(d.at("request.txt")), 2u);
    EXPECT_EQ(t.record(1).number("amount"), Decimal::fromRaw(9223372036854775800));
    EXPECT_EQ(t.record(1).number("count"), Decimal(int64_t(2147483647)));
    EXPECT_EQ(t.record(2).number("amount"), *Decimal::parse("-1234567890123.45"));
    EXPECT_EQ(t.record(2).number("count"), Decimal(int64_t(-2147483648LL)));
    EXPECT_EQ(t.record(2).number("rate"), *Decimal::parse("99.999"));
}

// Numbers and texts read alike whether their field opens the record or lies deep in it.
TEST(DbfTable, StoredFormsReadAlikeWhereverTheFieldLies) {
    Dir d;
    std::string p = d.at("forms");
    Table::create(p, {{"c1", 'C', 3}, {"a", 'N', 8, 2}, {"name", 'C', 20}, {"b", 'N', 8, 2}, {"c2", 'C', 3}});
    {
        Table t = Table::open(p);
        t.append({{"name", "Zo\xeb D'Souza"}});
    }
    std::string base = readBytes(p + ".dbf");
    const size_t rec = (uint8_t(base[8]) | uint8_t(base[9]) << 8) + 1;
    struct Number { std::string stored; int64_t raw; };
    const Number numbers[] = {
        {"  123.45", 1234500},  {" -123.45", -1234500}, {"-0000.01", -100},    {"    0.00", 0},
        {"        ", 0},        {"99999.99", 999999900}, {"-9999.99", -99999900}, {"  123.4 ", 1234000},
        {"  +12.50", 125000},   {" 12.5   ", 125000},   {"   12345", 123450000}, {"    .50 ", 5000},
        {"   -    ", 0},
    };
    struct Text { std::string stored, read; };
    const Text texts[] = {{"AB ", "AB"}, {"   ", ""}, {"A B", "A B"}, {"\xe9  ", "\xe9"}, {"xyz", "xyz"}};
    for (size_t i = 0; i < std::size(numbers); ++i) {
        const Number& n = numbers[i];
        const Text& x = texts[i % std::size(texts)];
        std::string bytes = base;
        bytes.replace(rec, 3, x.stored);
        bytes.replace(rec + 3, 8, n.stored);
        bytes.replace(rec + 31, 8, n.stored);
        bytes.replace(rec + 39, 3, x.stored);
        writeBytes(p + ".dbf", bytes);
        Table::invalidate(p);
        Table t = Table::open(p);
        RecordView r = t.record(1);
        for (const char* f : {"a", "b"}) {
            EXPECT_EQ(r.number(f), Decimal::fromRaw(n.raw)) << f << " '" << n.stored << "'";
            EXPECT_EQ(r.get(f), Value(Decimal::fromRaw(n.raw))) << f << " '" << n.stored << "'";
        }
        EXPECT_EQ(r.text("c1"), x.read);
        EXPECT_EQ(r.text("c2"), x.read);
        EXPECT_EQ(r.text("name"), "Zo\xeb D'Souza");
    }
}

// Every field of a record read typed, wherever it lies: numbers beside the digits of
// the field before them, texts of one window and of several, a record's last field.
TEST(DbfTable, TypedReadsGiveTheStoredValuesAtEveryWidth) {
    Dir d;
    std::string p = d.at("widths");
    const FieldList fields = {{"t3", 'C', 3},   {"n6", 'N', 6},   {"n14", 'N', 14}, {"n12", 'N', 12, 4},
                              {"t16", 'C', 16}, {"t17", 'C', 17}, {"t40", 'C', 40}, {"n15", 'N', 15},
                              {"dt", 'D', 8},   {"ok", 'L', 1},   {"n8", 'N', 8, 1}, {"t5", 'C', 5}};
    Table::create(p, fields);
    {
        Table t = Table::open(p);
        t.append();
    }
    const std::string base = readBytes(p + ".dbf");
    const size_t rec = uint8_t(base[8]) | uint8_t(base[9]) << 8;
    // the stored bytes of each field (padded with blanks to its width), then what the
    // numbers, the date and the logical read as; texts read as stored, less trailing blanks
    struct Row {
        std::vector<std::string> stored;
        int64_t n14, n12, n15, n8;
        Date dt;
        bool ok;
    };
    const std::string name40 = "Fran\xe7ois M\xfcller, Flat 12, Sector 9, Pune";
    const Row rows[] = {
        {{"Zo\xeb", "999999", "99999999999999", "9999999.9999", "\xc9LISE D'SOUZA", "A  B", name40, "922337203685477", "20240229",
          "T", "-99999.9", "abcde"},
         999999999999990000, 99999999999, 9223372036854770000, -999999000, Date(2024, 2, 29), true},
        {{"   ", "     1", "             0", "      0.0001", "", std::string(17, ' '), std::string(39, ' ') + "x", "              7",
          "20251231", "y", "     0.5", "    a"},
         0, 1, 70000, 5000, Date(2025, 12, 31), true},
        {{"a b", "123456", "  -12345678901", "  -1234.5678", "x", std::string(16, ' ') + "z", "", "", "20250229", "F", "  12.34",
          ""},
         -123456789010000, -12345678, 0, 123400, Date(), false},
        {{"\xff\xff\xff", "000001", "00000000000012", "0000012.3400", "0123456789ABCDEF", "0123456789ABCDEFG",
          std::string(40, 'W'), "       12345.67", "20251301", "?", "00001.0", "Z\xe9"},
         120000, 123400, 123456700, 10000, Date(), false},
        {{"x", "", "", "", "", "", "", "", "", " ", "", ""}, 0, 0, 0, 0, Date(), false},
        {{"", "99  99", "          +123", "   12.345678", "", "", "", "  -0", "2025 101", "t", " 1234567", "9"},
         1230000, 123457, 0, 12345670000, Date(), true},
        {{"", "", "", "", "", "", "", "", "00000101", "N", "", ""}, 0, 0, 0, 0, Date(), false},
    };
    for (const Row& r : rows) {
        std::string bytes = base;
        size_t at = rec + 1;
        for (size_t i = 0; i < fields.size(); at += size_t(fields[i].width), ++i) {
            std::string v = r.stored[i];
            v.resize(size_t(fields[i].width), ' ');
            bytes.replace(at, v.size(), v);
        }
        writeBytes(p + ".dbf", bytes);
        Table::invalidate(p);
        Table t = Table::open(p);
        RecordView v = t.record(1);
        const std::string what = "row with n14 '" + r.stored[2] + "'";
        for (int i : {0, 4, 5, 6, 11}) {
            std::string text = r.stored[size_t(i)];
            while (!text.empty() && text.back() == ' ') text.pop_back();
            EXPECT_EQ(v.text(i), text) << what << ", field " << i;
        }
        EXPECT_EQ(v.number(2), Decimal::fromRaw(r.n14)) << what;
        EXPECT_EQ(v.number(3), Decimal::fromRaw(r.n12)) << what;
        EXPECT_EQ(v.number(7), Decimal::fromRaw(r.n15)) << what;
        EXPECT_EQ(v.number(10), Decimal::fromRaw(r.n8)) << what;
        EXPECT_EQ(v.date(8), r.dt) << what;
        EXPECT_EQ(v.boolean(9), r.ok) << what;
        // the general reading of the same fields agrees
        for (int i : {2, 3, 10}) EXPECT_EQ(v.field(i), Value(v.number(i))) << what << ", field " << i;
        EXPECT_EQ(v.field(8), Value(r.dt)) << what;
        EXPECT_EQ(v.field(9), Value(r.ok)) << what;
    }
}

// A view kept while its table grows (and its records move) reads the record anew.
TEST(DbfTable, AViewKeptWhileTheTableGrowsReadsItsRecord) {
    Dir d;
    std::string p = d.at("grow");
    Table::create(p, {{"name", 'C', 30}, {"amount", 'N', 12, 2}});
    Table t = Table::open(p);
    t.append({{"name", "Ren\xe9" "e"}, {"amount", Decimal::fromRaw(12345678900)}});
    const RecordView first = t.record(1);
    for (int i = 0; i < 20000; ++i) t.append({{"name", std::string(30, 'z')}});
    EXPECT_EQ(first.text(0), "Ren\xe9" "e");
    EXPECT_EQ(first.number(1), Decimal::fromRaw(12345678900));
}

TEST(DbfTable, NumbersTooLargeToHoldAreRefusedNotMisread) {
    Dir d;
    std::string p = d.at("salary");
    Table::create(p, {{"name", 'C', 20}, {"gross", 'N', 20, 4}});
    {
        Table t = Table::open(p);
        t.append({{"name", "Zo\xeb D'Souza"}, {"gross", Decimal(1)}});
    }
    std::string base = readBytes(p + ".dbf");
    const size_t headerLen = uint8_t(base[8]) | uint8_t(base[9]) << 8;
    const size_t at = headerLen + 1 + 20;   // the number's bytes in record 1
    struct Case { std::string stored; std::optional<Decimal> value; };
    const Case cases[] = {
        {"922337203685477.5807", Decimal::fromRaw(INT64_MAX)},
        {"-922337203685477.580", Decimal::fromRaw(-9223372036854775800)},
        {"    12345678901234.5", Decimal::fromRaw(123456789012345000)},
        {"    1234567890123456", std::nullopt},   // 16 digits
        {"12345678901234567890", std::nullopt},
        {"922337203685477.5808", std::nullopt},
        {"-99999999999999999.9", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string bytes = base;
        bytes.replace(at, 20, c.stored);
        writeBytes(p + ".dbf", bytes);
        Table::invalidate(p);
        Table t = Table::open(p);
        RecordView r = t.record(1);
        if (c.value) {
            EXPECT_EQ(r.number("gross"), *c.value) << c.stored;
            EXPECT_EQ(r.get("gross"), Value(*c.value)) << c.stored;
            continue;
        }
        for (auto read : {std::function<void()>([&] { r.number("gross"); }), std::function<void()>([&] { r.get("gross"); }),
                          std::function<void()>([&] { t.sum("gross"); })}) {
            try {
                read();
                ADD_FAILURE() << c.stored << ": read";
            } catch (const DbfError& e) {
                std::string msg = e.what();
                EXPECT_NE(msg.find("field GROSS of record 1 holds"), std::string::npos) << msg;
                EXPECT_NE(msg.find("larger than this program can hold"), std::string::npos) << msg;
            }
        }
    }
}

TEST(DbfTags, AKeyThatCannotBeMadeRefusesTheTagOrTheRow) {
    Dir d;
    std::string p = d.at("194C");
    Table::create(p, sectionFields());
    Table t = Table::open(p);
    t.append({{"dno", "D1"}, {"date", Date(2026, 4, 1)}, {"amount", 5}});
    try {
        t.createTag({"far", "DTOS(date - 2147483648)", ""});
        ADD_FAILURE() << "tag made";
    } catch (const DbfError& e) {
        EXPECT_NE(std::string(e.what()).find("is not a date between the years 1 and 9999"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(t.hasTag("far"));
    t.createTag({"ahead", "DTOS(date + amount)", ""});
    t.createTag({"dno", "dno", ""});
    // a row whose key cannot be made is not taken, nor is a change to such a row
    EXPECT_THROW(t.append({{"dno", "D2"}, {"date", Date(2026, 4, 1)}, {"amount", Decimal(int64_t(9000000))}}), DbfError);
    EXPECT_EQ(t.recCount(), 1u);
    EXPECT_EQ(t.seek("dno", Value("D2")), std::nullopt);
    EXPECT_THROW(t.replace(1, {{"dno", "D9"}, {"amount", Decimal(int64_t(9000000))}}), DbfError);
    EXPECT_EQ(t.record(1).text("dno"), "D1");
    EXPECT_EQ(t.seek("dno", Value("D1")), 1u);
    EXPECT_EQ(t.seek("ahead", Value("20260406")), 1u);
}

TEST(DbfBadFiles, ClearErrorAndNoWrite) {
    Dir d;
    std::string good = d.at("good.dbf");
    Table::create(good, {{"name", 'C', 10}, {"amt", 'N', 10}});
    {
        Table t = Table::open(good);
        for (int i = 0; i < 3; ++i) t.append({{"name", "ROW"}, {"amt", i}});
    }
    const std::string base = readBytes(good);
    auto with = [&](size_t at, std::string bytes) {
        std::string s = base;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case { const char* name; std::string bytes; const char* expect; };
    const Case cases[] = {
        {"empty", "", "too short"},
        {"short", base.substr(0, 40), "too short"},
        {"truncated", base.substr(0, base.size() - 15), "holds only 2"},
        {"count", with(4, std::string("\xff\xff\xff\x0f", 4)), "header counts"},
        {"headerlen", with(8, std::string("\xff\xff", 2)), "header length"},
        {"reclen", with(10, std::string("\x05\x00", 2)), "record length"},
        {"version", with(0, "\x07"), "version"},
        {"type", with(32 + 11, "Q"), "type 'Q'"},
        {"width", with(32 + 16, std::string("\x00", 1)), "width"},
        {"decimals", with(64 + 17, "\x0b"), "decimals"},
        {"name", with(32, std::string("\x00", 1)), "no name"},
        {"noterminator", with(32 + 64, "X"), "field 3"},
        {"flag", with(base.size() - 1 - 21, "!"), "deletion flag"},
    };
    for (const Case& c : cases) {
        std::string p = d.at(std::string(c.name) + ".dbf");
        writeBytes(p, c.bytes);
        try {
            Table::open(p);
            ADD_FAILURE() << c.name << " opened";
        } catch (const DbfError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(p), std::string::npos) << c.name << ": " << msg;
            EXPECT_NE(msg.find(c.expect), std::string::npos) << c.name << ": " << msg;
        }
        EXPECT_EQ(readBytes(p), c.bytes) << c.name;
    }
    try {
        Table::open(d.at("nothere"));
        ADD_FAILURE();
    } catch (const DbfError& e) {
        EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos);
    }
    // a memo table whose memo file is gone
    std::string m = d.at("memo");
    Table::create(m, {{"note", 'M', 4}});
    fs::remove(m + ".fpt");
    EXPECT_THROW(Table::open(m), DbfError);
}

TEST(DbfBadFiles, NamesAreFoundWhateverTheirCase) {
    Dir d;
    Table::create(d.at("ASS2.DBF"), {{"code", 'C', 5}, {"note", 'M', 4}});
    {
        Table t = Table::open(d.at("ASS2.DBF"));
        t.append({{"code", "E1"}, {"note", "memo"}});
        t.createTag({"code", "code", ""});
    }
    // the memo and tag files beside it with the extension in capitals, then in any case
    std::string memo = "ASS2.fpt", tags = "ASS2.tvx";
    for (const auto& [m, g] : {std::pair{"ASS2.FPT", "ASS2.TVX"}, std::pair{"ass2.FPT", "Ass2.tvx"}}) {
        fs::rename(d.at(memo), d.at(m));
        fs::rename(d.at(tags), d.at(g));
        memo = m;
        tags = g;
        Table::invalidate(d.at("ass2"));
        Table t = Table::open(d.at("ass2"));
        EXPECT_EQ(t.record(1).text("note"), "memo") << m;
        EXPECT_EQ(t.seek("code", Value("E1")), 1u) << g;
    }
}

TEST(DbfBadFiles, ADamagedMemoPointerRefusesMemoWritesAndWritesNothing) {
    Dir d;
    std::string p = d.at("deductee");
    Table::create(p, {{"code", 'C', 5}, {"note", 'M', 4}});
    {
        Table t = Table::open(p);
        t.append({{"code", "E1"}, {"note", "Shr\xee Ganesh Traders"}});   // Windows-1252
        t.append({{"code", "E2"}, {"note", std::string(100, 'x')}});
    }
    const std::string fpt = readBytes(p + ".fpt"), dbf = readBytes(p + ".dbf");
    ASSERT_EQ(fpt.size() % 64, 0u);
    const uint32_t end = uint32_t(fpt.size() / 64);
    struct Case { const char* name; uint32_t next; const char* expect; };
    const Case cases[] = {
        {"far past the end", 0x01000000, "past the end"},
        {"one block past the end", end + 1, "past the end"},
        {"at the first memo", 8, "inside the memos"},
        {"at the second memo", end - 2, "inside the memos"},
        {"at 0", 0, "inside the memos"},
    };
    for (const Case& c : cases) {
        std::string bad = fpt;
        for (int i = 0; i < 4; ++i) bad[size_t(i)] = char(c.next >> (24 - 8 * i));
        writeBytes(p + ".fpt", bad);
        writeBytes(p + ".dbf", dbf);
        Table::invalidate(p);
        {
            Table t = Table::open(p);
            EXPECT_EQ(t.record(1).text("note"), "Shr\xee Ganesh Traders") << c.name;   // reading still works
            for (auto write : {std::function<void()>([&] { t.append({{"code", "E3"}, {"note", "new"}}); }),
                               std::function<void()>([&] { t.replace(1, "note", Value("changed")); })}) {
                try {
                    write();
                    ADD_FAILURE() << c.name << ": written";
                } catch (const DbfError& e) {
                    std::string msg = e.what();
                    EXPECT_NE(msg.find(p + ".fpt"), std::string::npos) << c.name << ": " << msg;
                    EXPECT_NE(msg.find(c.expect), std::string::npos) << c.name << ": " << msg;
                }
            }
            EXPECT_EQ(t.recCount(), 2u);
            t.append({{"code", "E4"}});   // a row without memo text is still taken
        }
        EXPECT_EQ(readBytes(p + ".fpt"), bad) << c.name;
    }
    // a sound pointer just past the last memo keeps working
    writeBytes(p + ".fpt", fpt);
    writeBytes(p + ".dbf", dbf);
    Table::invalidate(p);
    Table t = Table::open(p);
    t.append({{"code", "E3"}, {"note", "new"}});
    EXPECT_EQ(t.record(3).text("note"), "new");
    EXPECT_EQ(t.record(2).text("note"), std::string(100, 'x'));
}

// ------------------------------------------------------- interrupted rewrites
namespace {

// Runs `work` in a child process that is killed when a rewrite reaches `stage`
// (1: the new bytes are in the temporary file, 2: it replaced the old file).
void killedAt(int stage, const std::function<void()>& work) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        tav::dbf::testing::setRewriteHook([stage](int s) {
            if (s == stage) ::raise(SIGKILL);
        });
        try {
            work();
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

void packKilledAt(const std::string& p, int stage) {
    killedAt(stage, [&] {
        Table t = Table::open(p, OpenMode::Exclusive);
        t.pack();
    });
}

}  // namespace

TEST(DbfRewrite, AKilledPackLeavesAWholeTable) {
    Dir d;
    std::string p = d.at("194J");
    Table::create(p, sectionFields());
    {
        Table t = Table::open(p);
        for (int i = 0; i < 2000; ++i) t.append({{"dno", "N" + std::to_string(i)}, {"amount", i}});
        for (uint32_t r = 1; r <= 2000; r += 10) t.remove(r);
        t.createTag({"dno", "dno", ""});
    }
    packKilledAt(p, 1);   // before the new file replaced the old one
    Table::invalidate(p);
    {
        Table t = Table::open(p);
        EXPECT_EQ(t.recCount(), 2000u);
        EXPECT_EQ(t.liveCount(), 1800u);
        EXPECT_EQ(t.seek("dno", Value("N1999")), 2000u);
    }
    packKilledAt(p, 2);   // right after
    Table::invalidate(p);
    Table t = Table::open(p);
    EXPECT_EQ(t.recCount(), 1800u);
    EXPECT_EQ(t.liveCount(), 1800u);
    EXPECT_EQ(t.record(1800).text("dno"), "N1999");
    EXPECT_EQ(t.seek("dno", Value("N1999")), 1800u);
}

TEST(DbfCache, ATableCopiedOverByThisProgramIsReadAfresh) {
    Dir d;
    Table::create(d.at("a"), {{"code", 'C', 5}});
    Table::create(d.at("b"), {{"code", 'C', 5}});
    {
        Table a = Table::open(d.at("a"));
        a.append({{"code", "AAA"}});
        Table b = Table::open(d.at("b"));
        b.append({{"code", "B1"}});
        b.append({{"code", "B2"}});
    }
    EXPECT_EQ(Table::open(d.at("a")).recCount(), 1u);   // now cached
    ASSERT_TRUE(tav::paths::copyFile(d.at("b.dbf"), d.at("a.dbf"), true));
    Table a = Table::open(d.at("a"));   // at once, not only after the kernel's events arrive
    EXPECT_EQ(a.recCount(), 2u);
    EXPECT_EQ(a.record(2).text("code"), "B2");
}

TEST(DbfRewrite, ATagFileLeftBehindByACrashIsRebuilt) {
    Dir d;
    std::string p = d.at("empmast");
    Table::create(p, {{"code", 'C', 5}, {"year", 'C', 7}, {"name", 'C', 20}});
    setVariableResolver([](std::string_view n) -> std::optional<Value> {
        if (n == "XYEAR") return Value("2026-27");
        return std::nullopt;
    });
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        for (int i = 0; i < 6; ++i)
            t.append({{"code", "E000" + std::to_string(i)}, {"year", i % 2 ? "2026-27" : "2025-26"}, {"name", "B\xe9" "n\xe9" "dicte"}});
        t.createTag({"tyl", "code", "year = xyear"});
    }
    EXPECT_EQ(Table::open(p).ordered("tyl"), (std::vector<uint32_t>{2, 4, 6}));
    // killed after the rows reached the table, while its tag file was rewritten
    killedAt(1, [&] {
        Table t = Table::open(p);
        t.append({{"code", "E0006"}, {"year", "2026-27"}});
        t.append({{"code", "E0007"}, {"year", "2026-27"}});
    });
    Table::invalidate(p);
    {
        Table t = Table::open(p);
        ASSERT_EQ(t.recCount(), 8u);
        EXPECT_EQ(t.ordered("tyl"), (std::vector<uint32_t>{2, 4, 6, 7, 8}));
        EXPECT_EQ(t.seek("tyl", Value("E0007")), 8u);
    }
    // killed after a pack replaced the table, before its tag file followed
    {
        Table t = Table::open(p);
        t.remove(1);
        t.remove(4);
    }
    packKilledAt(p, 2);
    Table::invalidate(p);
    {
        Table t = Table::open(p);
        ASSERT_EQ(t.recCount(), 6u);
        std::vector<std::string> codes;
        for (uint32_t r : t.ordered("tyl")) codes.push_back(t.record(r).text("code"));
        EXPECT_EQ(codes, (std::vector<std::string>{"E0001", "E0005", "E0006", "E0007"}));
    }
    // the rebuilt list was saved with a fresh stamp: a later year keeps it
    setVariableResolver([](std::string_view n) -> std::optional<Value> {
        if (n == "XYEAR") return Value("2027-28");
        return std::nullopt;
    });
    Table::invalidate(p);
    EXPECT_EQ(Table::open(p).ordered("tyl").size(), 4u);
    setVariableResolver(nullptr);
}

namespace {

void openYear(const char* year) {
    setVariableResolver([year](std::string_view n) -> std::optional<Value> {
        if (n == "XYEAR") return Value(year);
        return std::nullopt;
    });
}

// A company's employees, the odd ones of the open year, under a tag of that year.
std::string yearTable(const Dir& d) {
    std::string p = d.at("empmast");
    Table::create(p, {{"code", 'C', 5}, {"year", 'C', 7}, {"name", 'C', 20}});
    openYear("2026-27");
    Table t = Table::open(p, OpenMode::Exclusive);
    for (int i = 0; i < 6; ++i)
        t.append({{"code", "E000" + std::to_string(i)}, {"year", i % 2 ? "2026-27" : "2025-26"}, {"name", "Zo\xeb Fran\xe7oise Ren\xe9"}});
    t.createTag({"tyl", "code", "year = xyear"});
    return p;
}

}  // namespace

TEST(DbfTags, AMemberListIsRebuiltWhenItsTableChangedBehindIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string& p)> change;
    };
    const Case cases[] = {
        {"one record's year changed in place, same size and count",
         [](const std::string& p) {
             std::string b = readBytes(p + ".dbf");
             const size_t headerLen = uint8_t(b[8]) | uint8_t(b[9]) << 8, recLen = uint8_t(b[10]) | uint8_t(b[11]) << 8;
             const size_t at = headerLen + 2 * recLen + 1 + 5;   // record 3's year
             ASSERT_EQ(b.substr(at, 7), "2025-26");
             b.replace(at, 7, "2026-27");
             writeBytes(p + ".dbf", b);
         }},
        {"two records trading places",
         [](const std::string& p) {
             std::string b = readBytes(p + ".dbf");
             const size_t headerLen = uint8_t(b[8]) | uint8_t(b[9]) << 8, recLen = uint8_t(b[10]) | uint8_t(b[11]) << 8;
             std::string third = b.substr(headerLen + 2 * recLen, recLen);
             b.replace(headerLen + 2 * recLen, recLen, b.substr(headerLen + 3 * recLen, recLen));
             b.replace(headerLen + 3 * recLen, recLen, third);
             writeBytes(p + ".dbf", b);
         }},
        {"a tag file stamped the earlier way",
         [](const std::string& p) {
             std::string tags = readBytes(p + ".tvx");
             const size_t at = tags.find("\tr2-");
             ASSERT_NE(at, std::string::npos);
             tags.replace(at, 4, "\t");
             writeBytes(p + ".tvx", tags);
             // a list that the rows do not bear out
             std::string b = readBytes(p + ".dbf");
             const size_t headerLen = uint8_t(b[8]) | uint8_t(b[9]) << 8, recLen = uint8_t(b[10]) | uint8_t(b[11]) << 8;
             b.replace(headerLen + 4 * recLen + 1 + 5, 7, "2026-27");   // record 5's year
             writeBytes(p + ".dbf", b);
         }},
    };
    const std::vector<uint32_t> expected[] = {{2, 3, 4, 6}, {2, 3, 6}, {2, 4, 5, 6}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        Dir d;
        std::string p = yearTable(d);
        EXPECT_EQ(Table::open(p).ordered("tyl"), (std::vector<uint32_t>{2, 4, 6}));
        cases[i].change(p);
        Table::invalidate(p);
        EXPECT_EQ(Table::open(p).ordered("tyl"), expected[i]);
    }
    setVariableResolver(nullptr);
}

TEST(DbfTags, AMemberListWrittenAfterItsTableKeepsMatchingItAcrossWrites) {
    Dir d;
    std::string p = yearTable(d);
    {
        Table t = Table::open(p);
        EXPECT_EQ(t.ordered("tyl"), (std::vector<uint32_t>{2, 4, 6}));
        t.replace(2, "year", Value("2025-26"));   // leaves the year
        t.flush();
        t.replace(3, "year", Value("2026-27"));   // joins it
        t.replace(5, "name", Value("J\xfcrgen M\xfcller Sch\xf6n"));
        t.flush();
        t.append({{"code", "E0006"}, {"year", "2026-27"}});
        t.remove(4);
        t.flush();
        t.recall(4);
        t.replace(1, "name", Value("Andr\xe9"));
    }
    // the stored list is kept (not worked out again) under another year
    openYear("2027-28");
    Table::invalidate(p);
    EXPECT_EQ(Table::open(p).ordered("tyl"), (std::vector<uint32_t>{3, 4, 6, 7}));
    setVariableResolver(nullptr);
}

namespace {

ino_t inodeOf(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// Each step is flushed, or committed through a write group; the tag kept in step must
// equal a full rebuild and the list read back from its file, and a step that changes
// no member rewrites the stamp in place.
TEST(DbfTags, AMemberListKeptInStepEqualsARebuildAndItsFile) {
  for (bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "through a write group" : "flushed");
    Dir d;
    std::string p = d.at("empmast");
    Table::create(p, {{"code", 'C', 5}, {"year", 'C', 7}, {"name", 'C', 20}});
    openYear("2026-27");
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        for (int i = 1; i <= 8; ++i)
            t.append({{"code", "E000" + std::to_string(i)}, {"year", i % 2 ? "2025-26" : "2026-27"},
                      {"name", "Zo\xeb Fran\xe7oise Ren\xe9 Ma\xeftre"}});
        t.createTag({"tyl", "code", "year = xyear"});
    }
    struct Step {
        const char* what;
        std::function<void(Table&)> write;
        bool membersChange;
        std::vector<uint32_t> ordered;
    };
    const Step steps[] = {
        {"a name changed", [](Table& t) { t.replace(3, "name", Value("J\xfcrgen M\xfcller Sch\xf6n")); }, false,
         {2, 4, 6, 8}},
        {"a row leaves the year", [](Table& t) { t.replace(4, "year", Value("2025-26")); }, true, {2, 6, 8}},
        {"a row joins it", [](Table& t) { t.replace(1, "year", Value("2026-27")); }, true, {1, 2, 6, 8}},
        {"a row of another year appended", [](Table& t) { t.append({{"code", "E0009"}, {"year", "2025-26"}}); },
         false, {1, 2, 6, 8}},
        {"a row of the year appended", [](Table& t) { t.append({{"code", "E0000"}, {"year", "2026-27"}}); }, true,
         {10, 1, 2, 6, 8}},
        {"a member deleted", [](Table& t) { t.remove(2); }, false, {10, 1, 6, 8}},
        {"and recalled", [](Table& t) { t.recall(2); }, false, {10, 1, 2, 6, 8}},
        {"a member's key changed", [](Table& t) { t.replace(6, "code", Value("E0099")); }, false, {10, 1, 2, 8, 6}},
        {"one leaves and one joins",
         [](Table& t) {
             t.replace(8, "year", Value("2025-26"));
             t.replace(5, {{"year", "2026-27"}, {"name", "\xc9lodie"}});
         },
         true, {10, 1, 2, 5, 6}},
    };
    std::string copy = d.at("copy");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const ino_t before = inodeOf(p + ".tvx");
        {
            std::optional<WriteGroup> group;
            if (grouped) group.emplace(d.tmp.path());
            Table t = Table::open(p);
            s.write(t);
            t.flush();
            EXPECT_EQ(t.ordered("tyl"), s.ordered);
            for (uint32_t r : s.ordered) EXPECT_EQ(t.seek("tyl", Value(t.record(r).text("code"))), r);
            t.close();
            if (group) group->commit();
        }
        if (!s.membersChange) {
            EXPECT_EQ(inodeOf(p + ".tvx"), before);
        }
        // the list as its file holds it: read back under another year, so that a stale
        // stamp would show as a list worked out afresh
        copyTableFiles(p, copy);
        Table::invalidate(copy);
        openYear("2027-28");
        EXPECT_EQ(Table::open(copy).ordered("tyl"), s.ordered);
        openYear("2026-27");
        Table c = Table::open(copy);
        c.reindex();
        EXPECT_EQ(c.ordered("tyl"), s.ordered);
        c.close();
        Table::invalidate(copy);
    }
    openYear("2027-28");
    Table::invalidate(p);
    EXPECT_EQ(Table::open(p).ordered("tyl"), (std::vector<uint32_t>{10, 1, 2, 5, 6}));
    setVariableResolver(nullptr);
  }
}

TEST(DbfCache, TheLeastRecentlyUsedTablesGoFirst) {
    Dir d;
    const char* names[] = {"t1", "t2", "t3", "t4", "t5"};
    for (const char* n : names) Table::create(d.at(n), {{"code", 'C', 5}});
    for (const char* n : names) Table::invalidate(d.at(n));
    auto cached = [&](const char* n) { return cache().byPath.count(d.at(std::string(n) + ".dbf")) > 0; };
    tav::dbf::testing::setCacheLimits(0, 0);
    Table::open(d.at("t1"));   // every other idle table goes
    tav::dbf::testing::setCacheLimits(size_t(1) << 30, 4);
    for (const char* n : {"t2", "t3", "t4", "t1"}) Table::open(d.at(n));
    Table::open(d.at("t5"));   // one table too many: down to half, the oldest first
    tav::dbf::testing::setCacheLimits(size_t(1) << 30, 100000);
    EXPECT_TRUE(cached("t1"));
    EXPECT_TRUE(cached("t5"));
    EXPECT_FALSE(cached("t2"));
    EXPECT_FALSE(cached("t3"));
    EXPECT_FALSE(cached("t4"));
}

TEST(DbfTags, AMemberListNamingRowsOverAndOverReadsEachRowOnce) {
    Dir d;
    std::string p = d.at("empmast");
    Table::create(p, {{"code", 'C', 5}, {"year", 'C', 7}});
    setVariableResolver([](std::string_view n) -> std::optional<Value> {
        if (n == "XYEAR") return Value("2026-27");
        return std::nullopt;
    });
    {
        Table t = Table::open(p);
        for (int i = 0; i < 3; ++i) t.append({{"code", "E" + std::to_string(i)}, {"year", "2026-27"}});
        t.createTag({"tyl", "code", "year = xyear"});
    }
    std::string tags = readBytes(p + ".tvx");
    auto at = tags.find("MEMBERS\tTYL\t");
    ASSERT_NE(at, std::string::npos);
    std::string list;
    while (list.size() < 8000) list += "1-4000000000,3,2,";
    tags = tags.substr(0, at) + "MEMBERS\tTYL\t" + list + "\n";
    writeBytes(p + ".tvx", tags);
    Table::invalidate(p);
    EXPECT_EQ(Table::open(p).ordered("tyl"), (std::vector<uint32_t>{1, 2, 3}));
    setVariableResolver(nullptr);
}

TEST(DbfRewrite, AppendedRecordsReachTheDiskBeforeTheHeaderCountsThem) {
    Dir d;
    std::string p = d.at("challan");
    Table::create(p, sectionFields());
    auto appendRows = [&](int n) {
        Table t = Table::open(p);
        for (int i = 0; i < n; ++i) t.append({{"oname", "Ch\xe2teau Exports"}, {"amount", Decimal(999999999)}});
    };
    appendRows(3);
    std::string seen;
    tav::dbf::testing::setRewriteHook([&](int stage) {
        if (stage == 3) seen = readBytes(p + ".dbf");
    });
    appendRows(2);
    tav::dbf::testing::setRewriteHook(nullptr);
    std::string now = readBytes(p + ".dbf");
    auto count = [](const std::string& b) { return uint8_t(b[4]) | uint8_t(b[5]) << 8 | uint8_t(b[6]) << 16 | uint8_t(b[7]) << 24; };
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.size(), now.size());   // every record written...
    EXPECT_EQ(count(seen), 3);            // ...and forced to the disk before the header counts them
    EXPECT_EQ(count(now), 5);
}

TEST(DbfRewrite, TemporariesOfDeadProcessesGoWhenTheTableIsOpened) {
    Dir d;
    Table::create(d.at("form16"), {{"code", 'C', 5}, {"note", 'M', 4}});
    Table::create(d.at("other"), {{"code", 'C', 5}});
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
    struct Case { std::string name; bool removed; };
    const Case cases[] = {
        {"form16.dbf.tmp" + dead, true},  {"FORM16.FPT.tmp" + dead, true},  {"form16.tvx.tmp" + dead, true},
        {"form16.dbf.tmp" + alive, false},   // a rewrite of a process still running
        {"form16.txt.tmp" + dead, false},  {"form16x.dbf.tmp" + dead, false}, {"other.dbf.tmp" + dead, false},
        {"form16.dbf.tmpold", false},      {"form16.dbf", false},
    };
    for (const Case& c : cases)
        if (!fs::exists(d.at(c.name))) writeBytes(d.at(c.name), "partial");
    Table::invalidate(d.at("form16"));
    Table::open(d.at("form16"));
    for (const Case& c : cases) EXPECT_EQ(fs::exists(d.at(c.name)), !c.removed) << c.name;
}

TEST(DbfTable, ALargeTableTakesWritesGrowthAndPackAfterItIsOpened) {
    // records of more than a megabyte are read in place from the file
    Dir d;
    std::string p = d.at("192");
    Table::create(p, {{"name", 'C', 200}, {"pan", 'C', 10}, {"gross", 'N', 20, 2}});
    auto name = [](uint32_t i) { return "Fran\xe7ois " + std::to_string(i) + std::string(180, 'x'); };
    auto check = [&](Table& t, uint32_t n) {
        ASSERT_EQ(t.recCount(), n);
        for (uint32_t r : {1u, n / 2, n}) EXPECT_EQ(t.record(r).text("name"), name(r)) << r;
    };
    {
        Table t = Table::open(p);
        for (uint32_t i = 1; i <= 6000; ++i) t.append({{"name", name(i)}, {"gross", Decimal::fromRaw(int64_t(i) * 999999900)}});
    }
    Table::invalidate(p);
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        check(t, 6000);
        t.replace(2, "pan", Value("ABCDE1234F"));
        for (uint32_t i = 6001; i <= 16000; ++i) t.append({{"name", name(i)}});   // past the room kept for growth
        check(t, 16000);
        EXPECT_EQ(t.record(2).text("pan"), "ABCDE1234F");
        EXPECT_EQ(t.record(5999).number("gross"), Decimal::fromRaw(int64_t(5999) * 999999900));
        t.remove(1);
        t.pack();
        ASSERT_EQ(t.recCount(), 15999u);
        EXPECT_EQ(t.record(1).text("pan"), "ABCDE1234F");
    }
    Table::invalidate(p);
    Table t = Table::open(p);
    ASSERT_EQ(t.recCount(), 15999u);
    EXPECT_EQ(t.record(15999).text("name"), name(16000));
    EXPECT_EQ(t.record(1).text("pan"), "ABCDE1234F");
}

// What the cache counts of an idle table is what the table holds: a long field list
// or built tags weigh as much as records do, so a budget holds however the weight lies.
TEST(DbfCache, TheBudgetCountsFieldListsAndTagsAsWellAsRecords) {
    Dir d;
    FieldList wide;
    for (int i = 1; i <= 150; ++i) wide.push_back({"a" + std::to_string(i), 'N', 12, 2});
    std::vector<std::string> wideTables;
    for (int k = 0; k < 10; ++k) {
        wideTables.push_back(d.at("wide" + std::to_string(k)));
        Table::create(wideTables.back(), wide);
        Table::open(wideTables.back()).append({{"a1", 1}});
        Table::invalidate(wideTables.back());
    }
    const std::string tagged = d.at("tagged");
    Table::create(tagged, {{"name", 'C', 40}, {"n", 'N', 6}});
    {
        Table t = Table::open(tagged);
        for (int i = 0; i < 2000; ++i) t.append({{"name", "Employee name of some length " + std::to_string(i)}, {"n", i}});
        t.createTag({"name", "name", ""});
    }
    Table::invalidate(tagged);
    auto cached = [](const std::string& p) { return cache().byPath.count(p + ".dbf") > 0; };

    // ten tables of one row each: their records and headers come to some 60 KB, their
    // field lists to several times that
    tav::dbf::testing::setCacheLimits(64 << 10, 100000);
    for (const std::string& p : wideTables) Table::open(p);
    int kept = 0;
    for (const std::string& p : wideTables) kept += cached(p) ? 1 : 0;
    EXPECT_LE(kept, 2);
    EXPECT_TRUE(cached(wideTables.back()));

    // 2,000 rows of 47 bytes, and a tag whose keys hold more than the records
    tav::dbf::testing::setCacheLimits(150 << 10, 100000);
    {
        const Table t = Table::open(tagged);
        EXPECT_TRUE(t.seek("name", Value(std::string("Employee name of some length 7"))).has_value());
    }
    EXPECT_FALSE(cached(tagged));
    tav::dbf::testing::setCacheLimits(size_t(1) << 30, 100000);
    size_t sum = 0;
    for (TableData* t : cache().lru) sum += t->counted;
    EXPECT_EQ(cache().bytes, sum);
}

// A batch reads each employee's tables once: read in a ReadOnce scope, they stay only
// among the last few read and go when it ends (one still open goes when it closes);
// what the cache held before, and tables outside the folder, stay.
TEST(DbfCache, TablesReadOnceGoAndWhatWasCachedBeforeStays) {
    Dir d;
    const std::string form = d.at("form2d");
    std::vector<std::string> tables;
    for (int e = 0; e < 80; ++e) {
        fs::create_directories(form + "/E" + std::to_string(e));
        tables.push_back(form + "/E" + std::to_string(e) + "/salary");
        Table::create(tables.back(), {{"code", 'C', 5}});
    }
    const std::string outside = d.at("assessee");
    Table::create(outside, {{"code", 'C', 5}});
    for (const std::string& p : tables) Table::invalidate(p);
    Table::invalidate(outside);
    auto cached = [](const std::string& p) { return cache().byPath.count(p + ".dbf") > 0; };

    Table::open(tables[0]);   // cached before the batch
    std::optional<Table> held;
    {
        const ReadOnce once(form);
        for (size_t e = 1; e < tables.size(); ++e) {
            Table t = Table::open(tables[e]);
            Table::open(outside);
            if (e == 70) held = std::move(t);
        }
        EXPECT_FALSE(cached(tables[1]));   // read long ago in the batch
        EXPECT_TRUE(cached(tables[79]));   // read last
    }
    EXPECT_TRUE(cached(tables[0]));
    EXPECT_TRUE(cached(outside));
    for (size_t e = 1; e < tables.size(); ++e)
        if (e != 70) {
            EXPECT_FALSE(cached(tables[e])) << e;
        }
    EXPECT_TRUE(cached(tables[70]));
    held->close();
    EXPECT_FALSE(cached(tables[70]));
    // read again afterwards, it is kept as any table is
    Table::open(tables[5]);
    EXPECT_TRUE(cached(tables[5]));
}

// A folder is listed once for the tables read from it; what changes in it afterwards,
// by this program or another, is seen at once: a memo file in capitals, a table made
// outside the engine under another case, a table removed.
TEST(DbfCache, AListedFolderFollowsItsChanges) {
    Dir d;
    Table::create(d.at("first"), {{"code", 'C', 5}});
    Table::invalidate(d.at("first"));
    Table::open(d.at("first"));   // the folder is listed
    EXPECT_FALSE(Table::exists(d.at("later")));
    EXPECT_FALSE(Table::openIfExists(d.at("later")).has_value());

    Table::create(d.at("notes"), {{"code", 'C', 5}, {"text", 'M', 4}});
    {
        Table t = Table::open(d.at("notes"));
        t.append({{"code", "A"}, {"text", "kept"}});
    }
    Table::invalidate(d.at("notes"));
    fs::rename(d.at("notes.fpt"), d.at("notes.FPT"));
    EXPECT_EQ(Table::open(d.at("notes")).record(1).text("text"), "kept");

    fs::copy_file(d.at("first.dbf"), d.at("Later.DBF"));
    EXPECT_TRUE(Table::exists(d.at("later")));
    EXPECT_EQ(Table::resolve(d.at("later")), d.at("Later.DBF"));
    EXPECT_EQ(Table::open(d.at("later")).fieldCount(), 1);
    EXPECT_EQ(Table::openIfExists(d.at("LATER"), OpenMode::Exclusive)->path(), d.at("Later.DBF"));
    Table::invalidate(d.at("later"));
    fs::remove(d.at("Later.DBF"));
    EXPECT_FALSE(Table::exists(d.at("later")));
}

// A tag defined to be built when first used holds what one built at once holds, and
// its file is the same; a filter reading variables is judged when it is defined.
TEST(DbfTags, ADefinedTagIsBuiltWhenFirstUsedAsABuiltOneIs) {
    Dir d;
    std::string year = "2026-27";
    setVariableResolver([&](std::string_view n) -> std::optional<Value> {
        if (n == "XYEAR") return Value(year);
        return std::nullopt;
    });
    for (const char* name : {"built", "defined"}) {
        Table::create(d.at(name), {{"code", 'C', 5}, {"year", 'C', 7}});
        Table t = Table::open(d.at(name), OpenMode::Exclusive);
        for (const char* y : {"2025-26", "2026-27", "2026-27", "2027-28"})
            t.append({{"code", std::string("E") + y[3]}, {"year", y}});
        t.append({{"code", "A0"}, {"year", "2026-27"}});
        t.remove(2);
    }
    const TagDef tags[] = {{"tyl", "code", "year = xyear"}, {"code", "code", ""}};
    for (const TagDef& tag : tags) {
        Table::open(d.at("built"), OpenMode::Exclusive).createTag(tag);
        Table::open(d.at("defined"), OpenMode::Exclusive).defineTag(tag);
    }
    EXPECT_EQ(readBytes(d.at("defined.tvx")), readBytes(d.at("built.tvx")));
    year = "2025-26";   // the members stay those of the year they were judged in
    for (bool readAgain : {false, true})
        for (const char* name : {"built", "defined"}) {
            if (readAgain) Table::invalidate(d.at(name));
            const Table t = Table::open(d.at(name));
            EXPECT_EQ(t.ordered("tyl"), (std::vector<uint32_t>{5, 3})) << name << readAgain;
            EXPECT_EQ(t.ordered("code"), (std::vector<uint32_t>{5, 1, 3, 4})) << name << readAgain;
        }
    setVariableResolver(nullptr);
}
