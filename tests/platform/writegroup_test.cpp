// Write groups: several tables' changes reach the disk together or not at all, a
// journal left by a crash is finished or dropped before a table is read, and no
// write failure goes unheard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "fixtures/fixtures.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"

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

// A name of the field's full width with letters beyond ASCII (Windows-1252).
const std::string kName = "Jos\xe9 Mu\xf1oz Ca\xf1" "ete Fran\xe7ois Ren\xe9 \xc5ngstr\xf6m";   // 40 bytes

// Two tables of a company folder and one of an employee folder below it, as a month
// save writes them: deductions with a memo and a tag whose filter reads a variable,
// links, and a month row.
struct Company {
    tav::test::TempDir tmp;
    std::string root = tmp.path() + "/C01";
    std::string ded = root + "/194A.dbf", links = root + "/dep_adj.dbf", month = root + "/zarel/FORM2D/E1/msalary.dbf";

    Company() {
        fs::create_directories(root + "/zarel/FORM2D/E1");
        setVariableResolver([](std::string_view name) -> std::optional<Value> {
            if (name == "XYEAR") return Value(std::string("2026-27"));
            return std::nullopt;
        });
        Table::create(ded, {{"year", 'C', 7}, {"dno", 'C', 10}, {"oname", 'C', 40}, {"tax", 'N', 12, 2},
                            {"chq", 'C', 10}, {"note", 'M', 4}});
        Table::create(links, {{"year", 'C', 7}, {"ddno", 'C', 10}, {"challan", 'C', 10}, {"tax", 'N', 12, 2}});
        Table::create(month, {{"year", 'C', 7}, {"eno", 'N', 2}, {"salary", 'N', 12, 2}});
        Table t = Table::open(ded);
        for (int i = 1; i <= 3; ++i)
            t.append({{"year", "2026-27"}, {"dno", "D" + std::to_string(i)}, {"oname", kName}, {"tax", 1000 * i}});
        t.createTag({"dno", "dno", ""});
        t.createTag({"open", "dno", "year = xyear .and. empty(chq)"});
        Table m = Table::open(month);
        for (int e = 1; e <= 12; ++e) m.append({{"year", "2026-27"}, {"eno", e}, {"salary", 50000}});
    }
    ~Company() {
        tav::dbf::testing::setCommitHook({});
        tav::dbf::testing::failWritesTo("", 0);
    }

    // One action: deduction D2 linked to a challan, its link row, the month's pay.
    void link(Table& t, Table& l, Table& m) {
        t.replace(2, {{"chq", "CH0000042"}, {"note", std::string("linked to CH0000042 by ") + kName}});
        l.append({{"year", "2026-27"}, {"ddno", "D2"}, {"challan", "CH0000042"}, {"tax", Decimal(2000)}});
        m.replace(5, "salary", *Decimal::parse("61234.50"));
    }
    void linkInGroup() {
        WriteGroup g(root);
        Table t = Table::open(ded), l = Table::open(links), m = Table::open(month);
        link(t, l, m);
        t.close();
        l.close();
        m.close();
        g.commit();
    }

    // The journal of an action as it stands once written, the action then done; the
    // folder has no journal file before.
    std::string journalOf(const std::function<void()>& action) {
        std::string journal;
        tav::dbf::testing::setCommitHook([&](int step) {
            if (step == 2) journal = readBytes(root + "/" + kJournalName);
        });
        action();
        tav::dbf::testing::setCommitHook({});
        return journal;
    }
    std::string journalOfLink() {
        return journalOf([&] { linkInGroup(); });
    }

    void forgetAll() {
        for (const std::string& p : {ded, links, month}) Table::invalidate(p);
    }
    // What the disk holds: "before", "after", or what is wrong.
    std::string state() {
        forgetAll();
        Table t = Table::open(ded), l = Table::open(links), m = Table::open(month);
        const bool chq = t.record(2).text("chq") == "CH0000042";
        const bool note = t.record(2).text("note") == "linked to CH0000042 by " + kName;
        const bool row = l.recCount() == 1;
        const bool pay = m.record(5).number("salary") == *Decimal::parse("61234.50");
        const auto open = t.seekAll("open", Value(std::string("D")), Match::Prefix);
        const bool tagged = open == std::vector<uint32_t>{1, 3};
        if (chq && note && row && pay && tagged && l.record(1).text("challan") == "CH0000042") return "after";
        const bool untagged = open == std::vector<uint32_t>{1, 2, 3};
        if (!chq && t.record(2).text("note").empty() && l.recCount() == 0 && m.record(5).number("salary") == Decimal(50000) &&
            untagged && t.record(2).text("oname") == kName)
            return "before";
        return "mixed: chq " + std::to_string(chq) + " note " + std::to_string(note) + " row " + std::to_string(row) +
               " pay " + std::to_string(pay) + " tag " + std::to_string(tagged);
    }
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out[e.path().string()] = readBytes(e.path().string());
        return out;
    }
    void restore(const std::map<std::string, std::string>& f) {
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && !f.count(e.path().string())) fs::remove(e.path());
        for (const auto& [p, b] : f)
            if (readBytes(p) != b) writeBytes(p, b);
    }
};

}  // namespace

TEST(WriteGroup, ChangesStayInMemoryUntilTheCommitThenReachEveryTable) {
    Company c;
    const std::string dedBefore = readBytes(c.ded), monthBefore = readBytes(c.month);
    {
        WriteGroup g(c.root);
        {
            Table t = Table::open(c.ded), l = Table::open(c.links), m = Table::open(c.month);
            c.link(t, l, m);
        }
        // handles closed: every reader sees the change, no file holds it yet
        Table t = Table::open(c.ded);
        EXPECT_EQ(t.record(2).text("chq"), "CH0000042");
        EXPECT_EQ(t.seekAll("open", Value(std::string("D")), Match::Prefix), (std::vector<uint32_t>{1, 3}));
        EXPECT_EQ(Table::open(c.links).recCount(), 1u);
        EXPECT_EQ(readBytes(c.ded), dedBefore);
        EXPECT_EQ(readBytes(c.month), monthBefore);
        EXPECT_FALSE(fs::exists(c.root + "/" + kJournalName));
        t.close();
        g.commit();
    }
    EXPECT_FALSE(tav::dbf::testing::journalHeld(c.root));
    EXPECT_EQ(c.state(), "after");
    EXPECT_TRUE(takeUnreportedWriteFaults().empty());
}

TEST(WriteGroup, AGroupLeftWithoutCommitDropsItsChangesAndSaysSo) {
    Company c;
    takeUnreportedWriteFaults();
    {
        Table outer = Table::open(c.ded);   // a handle that outlives the group
        {
            WriteGroup g(c.root);
            Table l = Table::open(c.links), m = Table::open(c.month);
            c.link(outer, l, m);
        }
        EXPECT_EQ(outer.record(2).text("chq"), "");   // read again from its file
        EXPECT_EQ(outer.recCount(), 3u);
    }
    EXPECT_EQ(c.state(), "before");
    const auto faults = takeUnreportedWriteFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("were not stored"), std::string::npos) << faults[0];

    // an exception leaving the action drops the change without a fault of its own
    try {
        WriteGroup g(c.root);
        Table l = Table::open(c.links);
        l.append({{"ddno", "D9"}});
        throw DbfError("the second table failed");
    } catch (const DbfError&) {
    }
    EXPECT_TRUE(takeUnreportedWriteFaults().empty());
    EXPECT_EQ(c.state(), "before");
}

TEST(WriteGroup, AnInnerGroupJoinsTheOuterAndItsFailureStopsTheCommit) {
    Company c;
    {
        WriteGroup outer(c.root);
        {
            WriteGroup inner(c.root + "/zarel");
            EXPECT_TRUE(inner.joined());
            Table m = Table::open(c.month);
            m.replace(5, "salary", *Decimal::parse("61234.50"));
            inner.commit();   // nothing yet: the outer group stores it
        }
        EXPECT_EQ(readBytes(c.month).find("61234.50"), std::string::npos);
        Table t = Table::open(c.ded), l = Table::open(c.links), m = Table::open(c.month);
        c.link(t, l, m);
        t.close();
        l.close();
        m.close();
        outer.commit();
    }
    EXPECT_EQ(c.state(), "after");

    Company d;
    takeUnreportedWriteFaults();
    WriteGroup outer(d.root);
    {
        Table t = Table::open(d.ded), l = Table::open(d.links), m = Table::open(d.month);
        d.link(t, l, m);
    }
    { WriteGroup refusing(d.root); }   // left without writing: a refusal, nothing to say
    {
        WriteGroup inner(d.root);   // left after writing, without commit
        Table l = Table::open(d.links);
        l.append({{"ddno", "D3"}});
    }
    EXPECT_THROW(outer.commit(), DbfError);
    EXPECT_EQ(d.state(), "before");
    EXPECT_TRUE(takeUnreportedWriteFaults().empty());   // told by the commit
}

TEST(WriteGroup, ARewriteInsideAGroupIsStoredWithTheRest) {
    Company c;
    {
        WriteGroup g(c.root);
        Table t = Table::open(c.ded, OpenMode::Exclusive);
        t.remove(1);
        t.pack();
        t.close();
        Table l = Table::open(c.links);
        l.append({{"ddno", "D2"}, {"challan", "CH0000042"}});
        l.close();
        EXPECT_EQ(Table::open(c.ded).recCount(), 2u);
        g.rollback();
    }
    Table::invalidate(c.ded);
    EXPECT_EQ(Table::open(c.ded).recCount(), 3u);
    {
        WriteGroup g(c.root);
        Table t = Table::open(c.ded, OpenMode::Exclusive);
        t.remove(1);
        t.pack();
        t.close();
        g.commit();
    }
    c.forgetAll();
    Table t = Table::open(c.ded);
    ASSERT_EQ(t.recCount(), 2u);
    EXPECT_EQ(t.record(1).text("dno"), "D2");
    EXPECT_EQ(t.seekAll("open", Value(std::string("D")), Match::Prefix), (std::vector<uint32_t>{1, 2}));
}

// A journal cut at any byte is dropped and leaves every table as before; the whole
// journal is finished; a damaged byte makes it count as cut short.
// The journal file stays between changes, so a journal may also be cut short over what
// is left of a longer one written before it (dropped, its first bytes zeroed).
TEST(WriteGroup, AJournalCutAtEveryByteIsDroppedOrFinishedNeverHalfApplied) {
    Company c;
    const auto before = c.files();
    const std::string longerJournal = c.journalOf([&] {
        WriteGroup g(c.root);
        Table t = Table::open(c.ded), l = Table::open(c.links), m = Table::open(c.month);
        c.link(t, l, m);
        t.replace(1, "note", std::string(3000, 'x'));
        t.close();
        l.close();
        m.close();
        g.commit();
    });
    const std::string longer = readBytes(c.root + "/" + kJournalName);   // as its commit left it
    ASSERT_EQ(longer.size(), longerJournal.size());
    c.restore(before);
    const std::string journal = c.journalOfLink();
    const auto after = c.files();
    ASSERT_GT(journal.size(), 200u);
    ASSERT_GT(longer.size(), journal.size() + 3000);
    int finished = 0, dropped = 0;
    for (size_t cut = 0; cut <= journal.size(); ++cut) {
        for (const bool overLonger : {false, true}) {
            c.restore(before);
            writeBytes(c.root + "/" + kJournalName, journal.substr(0, cut) + (overLonger ? longer.substr(cut) : ""));
            const std::string s = c.state();
            ASSERT_EQ(s, cut == journal.size() ? "after" : "before") << "cut at " << cut << (overLonger ? " over a longer one" : "");
            EXPECT_FALSE(tav::dbf::testing::journalHeld(c.root));
            (s == "after" ? finished : dropped)++;
        }
    }
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(dropped, 2 * int(journal.size()));
    // a complete journal over tables already half written (a crash while writing them)
    for (const char* partly : {"/194A.dbf", "/dep_adj.dbf", "/194A.fpt"}) {
        c.restore(before);
        writeBytes(c.root + partly, after.at(c.root + partly));
        writeBytes(c.root + "/" + kJournalName, journal);
        EXPECT_EQ(c.state(), "after") << partly;
    }
    for (size_t at : {size_t(9), journal.size() / 2, journal.size() - 3}) {
        c.restore(before);
        std::string bad = journal;
        bad[at] = char(bad[at] ^ 0x20);
        writeBytes(c.root + "/" + kJournalName, bad);
        EXPECT_EQ(c.state(), "before") << "byte " << at;
    }
}

// A folder is looked into for a journal once while its watch reports none coming: a
// journal another program leaves after the folder's tables were read is still
// finished before the next of them is read.
TEST(WriteGroup, AJournalLeftAfterTheFolderWasLookedIntoIsFinishedOnTheNextOpen) {
    Company c;
    const auto before = c.files();
    const std::string journal = c.journalOfLink();
    ASSERT_GT(journal.size(), 200u);
    // the other program makes the journal file, or writes into the one a change of this
    // process left (its own writes into it are not taken for another's)
    for (const bool fileThere : {false, true}) {
        c.restore(before);
        if (fileThere) {
            {
                WriteGroup g(c.root);
                Table::open(c.month).replace(1, "salary", Decimal(50001));
                Table::open(c.links).append({{"ddno", "D0"}});
                g.commit();
            }
            const std::string jnl = c.root + "/" + kJournalName;
            ASSERT_TRUE(fs::exists(jnl));
            ASSERT_FALSE(tav::dbf::testing::journalHeld(c.root));
            auto kept = before;
            kept[jnl] = readBytes(jnl);
            c.restore(kept);
        }
        EXPECT_EQ(c.state(), "before");   // every folder of the company looked into, none has a journal
        // the journal comes; the tables are opened again without being forgotten first
        writeBytes(c.root + "/" + kJournalName, journal);
        ::usleep(5000);   // longer than the watch's polling interval
        {
            const Table l = Table::open(c.links);
            EXPECT_EQ(l.recCount(), 1u) << fileThere;
            const Table t = Table::open(c.ded);
            EXPECT_EQ(t.record(2).text("chq"), "CH0000042") << fileThere;
        }
        EXPECT_FALSE(tav::dbf::testing::journalHeld(c.root));
        EXPECT_EQ(c.state(), "after");
    }
}

// A journal the program's earlier release left behind (its mark at the file's end) is
// finished, and one cut short is dropped.
TEST(WriteGroup, AJournalOfTheEarlierReleaseIsFinishedOrDropped) {
    tav::test::TempDir tmp;
    const std::string file = tmp.path() + "/c.txt", jnl = tmp.path() + "/" + kJournalName;
    // "write 'after' at 0 of c.txt", complete
    const std::string earlier(
        "\x54\x41\x56\x4a\x52\x4e\x4c\x31\x50\x05\x00\x63\x2e\x74\x78\x74\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x05\x00\x00\x00\x00\x00\x00\x00\x61\x66\x74\x65\x72\x43\x00\x00\x25\x00\x00\x00\x00\x00\x00\x00"
        "\x07\xc0\x95\x28\xbd\x54\x8b\x0d",
        56);
    for (const size_t cut : {earlier.size() - 1, earlier.size()}) {
        writeBytes(file, "ready");
        writeBytes(jnl, earlier.substr(0, cut));
        EXPECT_EQ(recoverFolder(tmp.path()), cut == earlier.size());
        EXPECT_EQ(readBytes(file), cut == earlier.size() ? "after" : "ready");
        EXPECT_FALSE(tav::dbf::testing::journalHeld(tmp.path()));
    }
}

// A process killed at each step of the commit leaves the tables before or after.
TEST(WriteGroup, AProcessKilledAtEachStepLeavesTheTablesBeforeOrAfter) {
    Company c;
    const auto before = c.files();
    std::vector<std::string> seen;
    for (int stop = 1; stop <= 16; ++stop) {
        c.restore(before);
        c.forgetAll();
        const pid_t pid = ::fork();
        if (pid == 0) {
            tav::dbf::testing::setCommitHook([&](int step) {
                if (step == stop) ::_exit(3);
            });
            c.linkInGroup();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const std::string s = c.state();
        seen.push_back(s);
        EXPECT_TRUE(s == "before" || s == "after") << "stopped at step " << stop << ": " << s;
        if (WEXITSTATUS(status) == 0) break;   // past the last step
    }
    // the journal is whole from the first step on: a killed process loses nothing of it
    ASSERT_GE(seen.size(), 8u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "after"), long(seen.size()));
}

TEST(WriteGroup, AFailedWriteIsReportedAndSaysWhatWasStored) {
    Company c;
    // the journal cannot be written: nothing is stored
    tav::dbf::testing::failWritesTo(kJournalName, ENOSPC);
    try {
        c.linkInGroup();
        ADD_FAILURE() << "the commit did not fail";
    } catch (const DbfError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("=> Cannot write " + c.root + "/" + kJournalName + ": No space left on device"), std::string::npos) << m;
        EXPECT_NE(m.find("Nothing of this change was stored (194A.dbf, dep_adj.dbf, msalary.dbf)."), std::string::npos) << m;
    }
    tav::dbf::testing::failWritesTo("", 0);
    EXPECT_EQ(c.state(), "before");

    // a table cannot be written once the journal holds the change: it is finished later
    tav::dbf::testing::failWritesTo("dep_adj.dbf", EFBIG);
    try {
        c.linkInGroup();
        ADD_FAILURE() << "the commit did not fail";
    } catch (const DbfError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("dep_adj.dbf: File too large"), std::string::npos) << m;
        EXPECT_NE(m.find("is kept in " + c.root + "/" + kJournalName + " and is finished when these tables are next opened"),
                  std::string::npos)
            << m;
    }
    tav::dbf::testing::failWritesTo("", 0);
    EXPECT_TRUE(tav::dbf::testing::journalHeld(c.root));
    EXPECT_EQ(c.state(), "after");

    // outside a group, a handle whose writes fail when it is destroyed leaves a fault
    takeUnreportedWriteFaults();
    tav::dbf::testing::failWritesTo("msalary.dbf", EIO);
    {
        Table m = Table::open(c.month);
        m.replace(1, "salary", Decimal(1));
    }
    tav::dbf::testing::failWritesTo("", 0);
    const auto faults = takeUnreportedWriteFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "Cannot write " + c.month + ": Input/output error");
}

namespace {

ino_t inodeOf(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The tag file a full re-index of the table's present rows writes.
std::string reindexedTagFile(const std::string& table, const std::string& scratch) {
    fs::create_directories(scratch);
    const std::string copy = scratch + "/empmast.dbf";
    fs::copy_file(table + ".dbf", copy, fs::copy_options::overwrite_existing);
    fs::copy_file(table + ".tvx", scratch + "/empmast.tvx", fs::copy_options::overwrite_existing);
    Table::invalidate(copy);
    {
        Table c = Table::open(copy);
        c.reindex();
    }
    Table::invalidate(copy);
    return readBytes(scratch + "/empmast.tvx");
}

}  // namespace

// A grouped write leaves the tag file as a full re-index writes it, whether a member
// list changes or not, and so does its journal finished over the tables as they were.
// The file is changed in place: a write that changes no member rewrites its stamp.
TEST(WriteGroup, ATagFileAfterACommitAndAfterItsReplayEqualsAFullReindex) {
    tav::test::TempDir tmp;
    const std::string root = tmp.path() + "/C02", p = root + "/empmast", tvx = p + ".tvx";
    fs::create_directories(root);
    setVariableResolver([](std::string_view name) -> std::optional<Value> {
        if (name == "XYEAR") return Value(std::string("2026-27"));
        return std::nullopt;
    });
    Table::create(p, {{"code", 'C', 5}, {"year", 'C', 7}, {"name", 'C', 40}});
    {
        Table t = Table::open(p, OpenMode::Exclusive);
        for (int i = 1; i <= 9; ++i)
            t.append({{"code", "E" + std::to_string(1000 + i)}, {"year", i % 2 ? "2025-26" : "2026-27"}, {"name", kName}});
        t.createTag({"code", "code", ""});
        t.createTag({"tyl", "code", "year = xyear"});
    }
    Table::invalidate(p);   // the first commit works from the tag file as read
    struct Step {
        const char* what;
        std::function<void(Table&)> write;
        std::vector<uint32_t> members;
    };
    const Step steps[] = {
        {"names changed", [](Table& t) {
             t.replace(3, "name", Value("J\xfcrgen M\xfcller Sch\xf6n"));
             t.replace(4, "name", Value("\xc9lodie Fran\xe7oise Ren\xe9 Ma\xeftre"));
         }, {2, 4, 6, 8}},
        // the tenth row: the stamp grows by a digit
        {"a member deleted and a row of another year appended", [](Table& t) {
             t.remove(6);
             t.append({{"code", "E1010"}, {"year", "2025-26"}, {"name", kName}});
         }, {2, 4, 8}},
        {"a row leaves the year", [](Table& t) { t.replace(4, "year", Value("2025-26")); }, {2, 8}},
        {"a row joins it", [](Table& t) { t.replace(1, "year", Value("2026-27")); }, {1, 2, 8}},
        {"a row of the year appended", [](Table& t) {
             t.append({{"code", "E0999"}, {"year", "2026-27"}, {"name", kName}});
         }, {11, 1, 2, 8}},
        {"the deleted member recalled and a name changed", [](Table& t) {
             t.recall(6);
             t.replace(2, "name", Value("Zo\xeb"));
         }, {11, 1, 2, 6, 8}},
    };
    int k = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string dbfBefore = readBytes(p + ".dbf"), tvxBefore = readBytes(tvx);
        const ino_t inode = inodeOf(tvx);
        std::string journal;
        tav::dbf::testing::setCommitHook([&](int step) {
            if (step == 2) journal = readBytes(root + "/" + kJournalName);
        });
        {
            WriteGroup g(root);
            Table t = Table::open(p);
            s.write(t);
            t.close();
            g.commit();
        }
        tav::dbf::testing::setCommitHook({});
        const std::string after = readBytes(tvx);
        EXPECT_EQ(after, reindexedTagFile(p, tmp.path() + "/ref" + std::to_string(k)));
        EXPECT_EQ(inodeOf(tvx), inode);
        EXPECT_EQ(Table::open(p).ordered("tyl"), s.members);

        // the journal finished over the files as they were before the commit
        const std::string again = tmp.path() + "/replay" + std::to_string(k++) + "/C02";
        fs::create_directories(again);
        writeBytes(again + "/empmast.dbf", dbfBefore);
        writeBytes(again + "/empmast.tvx", tvxBefore);
        ASSERT_FALSE(journal.empty());
        writeBytes(again + "/" + kJournalName, journal);
        ASSERT_TRUE(recoverFolder(again));
        EXPECT_EQ(readBytes(again + "/empmast.tvx"), after);
        EXPECT_EQ(readBytes(again + "/empmast.dbf"), readBytes(p + ".dbf"));
        EXPECT_EQ(Table::open(again + "/empmast").ordered("tyl"), s.members);
    }
    setVariableResolver(nullptr);
}
