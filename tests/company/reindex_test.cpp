// The re-index passes: Housekeeping > Indexing and the first open of a company-year.
#include "company/reindex.h"
#include "company/reindex_form.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "company_fixture.h"
#include "fixtures/qtapp.h"

using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using schema::Folder;
using test::tagNamesOf;

namespace {

// Runs the two maintenance passes, housekeepingPass and firstOpenPass, against company files on
// disk and inspects what they leave behind. Both drop deleted rows, extend older table layouts and
// rebuild tags, but each has its own list of tables, so several tests run the same cases through
// both. Only housekeeping is shown carrying last year's employees forward; only the first open
// sets the company's mark when it succeeds. Results come back in a PassResult holding faults,
// refused codes and counts. Tables must be closed before a pass starts, because a handle held
// elsewhere turns into a fault.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Every test starts with one company, ABC12, open in 2026-27. The helpers below open a table, do
// one thing and close it again, so that no handle is left when a pass starts.
class Reindex : public test::CompanyFixture {
protected:
    void SetUp() override {
        CompanyFixture::SetUp();
        makeCompany("ABC12", "ABC TRADERS");
    }

    // Returns the number of the new record. The exclusive handle is released on return.
    uint32_t append(const std::string& path, const dbf::Assignments& values) {
        Table t = Table::open(path, OpenMode::Exclusive);
        return t.append(values);
    }
    // Only marks the record as deleted. It stays in the file and in recCount() until a pass packs
    // the table, and that is how the tests tell marked rows from removed ones. Record numbers
    // start at 1.
    void remove(const std::string& path, uint32_t recno) {
        Table t = Table::open(path, OpenMode::Exclusive);
        t.remove(recno);
    }
    // Rewrites a table in an older layout: its definition without the named fields.
    void olderLayout(const std::string& name, const std::vector<std::string>& without) {
        // Builds the field list from the catalogue, in its order, leaving out the named fields.
        // The table is then created anew, so rows it held are not kept.
        dbf::FieldList fields;
        for (const auto& f : schema::table(name, Folder::Company).fields)
            if (std::find(without.begin(), without.end(), f.name) == without.end()) fields.push_back(f);
        Table::create(companyDir() + name, fields);
    }
    int fieldCount(const std::string& path) { return Table::open(path).fieldCount(); }

    // Adds one assessee row with a mix of values: some that the carry takes along, such as fname,
    // panno and dob, and some that it must leave empty, such as add1, t_salary and taxon.
    void employee(const std::string& code, const std::string& year, const std::string& name) {
        append(zarel() + "assessee", {{"code", code}, {"year", year}, {"name", name}, {"fname", "F" + code},
                                      {"panno", "ABCPE1234F"}, {"i_salary", 500000}, {"t_salary", 480000},
                                      {"add1", "Street " + code}, {"taxon", 2}, {"dob", Date(1980, 5, 1)}});
    }
};

TEST_F(Reindex, HousekeepingCarriesThePreviousYearsEmployeesIntoAnEmptyYear) {
    // Three employees exist only in 2025-26, in both tables. The leaving date and tax amounts are
    // there to show that they do not travel into the new year.
    for (const char* code : {"E0001", "E0002", "E0003"}) {
        employee(code, "2025-26", std::string("Emp ") + code);
        append(zarel() + "empmast", {{"code", code}, {"year", "2025-26"}, {"name", std::string("Emp ") + code},
                                     {"date_join", Date(2020, 4, 1)}, {"date_leave", Date(2025, 12, 31)},
                                     {"tax4", 900}, {"t_ded4", 900}});
    }
    // rows of the open year already in empmast: one holding deducted tax and a
    // challan link (kept, and its employee is not carried again), one empty
    append(zarel() + "empmast", {{"code", "E0001"}, {"year", "2026-27"}, {"name", "Emp E0001"}, {"t_ded5", 700},
                                 {"adj5", 700}});
    // This code has no assessee row and holds no tax, so the pass is expected to delete it.
    append(zarel() + "empmast", {{"code", "E0009"}, {"year", "2026-27"}, {"name", "Gone"}});

    PassResult r = housekeepingPass();
    ASSERT_TRUE(r.ok()) << r.faults.front();
    // Counts the employees added to assessee. E0001 is included even though its empmast row for
    // 2026-27 already existed and is not added a second time.
    EXPECT_EQ(r.carried, 3);

    {
        Table a = Table::open(zarel() + "assessee");
        std::vector<uint32_t> open;
        // Collected in record order, so the first entry is E0001, the first one carried.
        for (uint32_t rec : a.rows())
            if (a.record(rec).text("year") == "2026-27") open.push_back(rec);
        ASSERT_EQ(open.size(), 3u);
        const dbf::RecordView first = a.record(open[0]);
        EXPECT_EQ(first.text("code"), "E0001");
        EXPECT_EQ(first.text("fname"), "FE0001");
        EXPECT_EQ(first.text("panno"), "ABCPE1234F");
        EXPECT_EQ(first.number("i_salary"), Decimal(500000));
        EXPECT_EQ(first.date("dob"), Date(1980, 5, 1));
        // The source row never set this field; the carry itself turns it on.
        EXPECT_TRUE(first.get("autosetoff").boolean());
        // fields outside the carried set start empty
        EXPECT_TRUE(first.number("t_salary").isZero());
        EXPECT_TRUE(first.number("taxon").isZero());
        EXPECT_EQ(first.text("add1"), "");
    }
    {
        Table m = Table::open(zarel() + "empmast");
        std::map<std::string, std::vector<uint32_t>> open;
        for (uint32_t rec : m.rows())
            if (m.record(rec).text("year") == "2026-27") open[m.record(rec).text("code")].push_back(rec);
        // Three codes remain: E0001 with its kept row, and E0002 and E0003 carried over.
        ASSERT_EQ(open.size(), 3u);
        // Asked with count(), because looking the code up with [] would insert an empty entry.
        EXPECT_FALSE(open.count("E0009"));
        ASSERT_EQ(open["E0001"].size(), 1u);
        EXPECT_EQ(m.record(open["E0001"][0]).number("t_ded5"), Decimal(700));
        EXPECT_EQ(m.record(open["E0001"][0]).number("adj5"), Decimal(700));
        // at(0) throws if E0002 has no row, where [0] on an empty vector would be undefined.
        const dbf::RecordView carried = m.record(open["E0002"].at(0));
        EXPECT_EQ(carried.text("name"), "Emp E0002");
        EXPECT_EQ(carried.date("date_join"), Date(2020, 4, 1));
        EXPECT_TRUE(carried.date("date_leave").isEmpty());
        EXPECT_TRUE(carried.number("t_ded4").isZero());
        // the removed row is gone for good (empmast is packed)
        EXPECT_EQ(m.recCount(), m.liveCount());
        // E0002 now has a row in each year, yet the tag finds one: it holds only rows of the open
        // year.
        EXPECT_EQ(m.seekAll("tyl", dbf::Value("E0002")).size(), 1u);
    }
    EXPECT_EQ(Table::open(zarel() + "ass2").count(), 0u);

    // a second run carries nothing: the open year has employees now
    r = housekeepingPass();
    EXPECT_EQ(r.carried, 0);
    // Three rows of the previous year and three carried ones, unchanged by the second run.
    EXPECT_EQ(Table::open(zarel() + "assessee").count(), 6u);
}

TEST_F(Reindex, AYearWithEmployeesCarriesNothing) {
    employee("E0001", "2025-26", "One");
    employee("E0002", "2025-26", "Two");
    employee("E0001", "2026-27", "One");
    // One employee in the open year is enough to stop the carry. E0002 exists only in 2025-26 and
    // is not filled in, so the table keeps its 3 rows.
    EXPECT_EQ(housekeepingPass().carried, 0);
    EXPECT_EQ(Table::open(zarel() + "assessee").count(), 3u);
}

// Which rows each pass removes for good.
struct RemovalCase {
    const char* table;
    // Tells whether the table lies in the employee folder or directly in the company folder.
    bool zarelTable;
    bool housekeepingRemoves;
    bool firstOpenRemoves;
};

TEST_F(Reindex, EachPassRemovesTheDeletedRowsOfItsOwnTables) {
    // The combinations are all present: packed by both passes (4LBA), by housekeeping alone
    // (94IC), by the first open alone (192) and by neither (194Q).
    const RemovalCase cases[] = {
        {"192", false, false, true},      {"194A", false, false, true},     {"195", false, false, true},
        {"4LBA", false, true, true},      {"94IC", false, true, false},     {"194Q", false, false, false},
        {"dp_trans", false, false, true}, {"sdep_adj", false, false, true}, {"ot_mast", false, false, true},
        {"dep_adj", false, true, true},   {"empmast", true, true, true},    {"ass2", true, true, true},
        {"assessee", true, false, true},
    };
    for (bool firstOpen : {false, true}) {
        for (const RemovalCase& c : cases) {
            const std::string path = (c.zarelTable ? zarel() : companyDir()) + c.table;
            // The field list is read first, through a handle that closes at once, because the next
            // line creates the table over the old one. This gives each pass empty tables, whatever
            // the previous round left.
            const dbf::FieldList fields = Table::open(path).fields();
            Table::create(path, fields);
            Table t = Table::open(path, OpenMode::Exclusive);
            for (const char* code : {"E0001", "E0002"}) {
                dbf::Assignments row = {{"year", "2026-27"}};
                for (const char* f : {"code", "pdno"})
                    if (t.hasField(f)) row.emplace_back(f, code);
                t.append(row);
            }
            // Marks the second of the two rows, leaving one live and one deleted.
            t.remove(2);
        }
        const PassResult r = firstOpen ? firstOpenPass() : housekeepingPass();
        ASSERT_TRUE(r.ok()) << r.faults.front();
        for (const RemovalCase& c : cases) {
            const bool removes = firstOpen ? c.firstOpenRemoves : c.housekeepingRemoves;
            Table t = Table::open((c.zarelTable ? zarel() : companyDir()) + c.table);
            // A packed table is down to 1 record, an unpacked one still has 2. The live count is 1
            // either way, so packing must not cost the live row.
            EXPECT_EQ(t.recCount(), removes ? 1u : 2u) << c.table << (firstOpen ? " first open" : " housekeeping");
            EXPECT_EQ(t.liveCount(), 1u) << c.table;
        }
    }
}

TEST_F(Reindex, AnAdjustmentWithoutAPaymentSurvivesOnlyTheFirstOpen) {
    const std::string path = companyDir() + "dep_adj";
    append(path, {{"year", "2026-27"}, {"ddno", "C1"}, {"pdno", "P1"}});
    append(path, {{"year", "2026-27"}, {"ddno", "C1"}, {"pdno", ""}});
    // The first open runs before housekeeping because it must leave both rows; housekeeping then
    // removes the one with the blank pdno, and packs the table too.
    ASSERT_TRUE(firstOpenPass().ok());
    EXPECT_EQ(Table::open(path).count(), 2u);
    ASSERT_TRUE(housekeepingPass().ok());
    Table t = Table::open(path);
    ASSERT_EQ(t.recCount(), 1u);
    EXPECT_EQ(t.record(1).text("pdno"), "P1");
}

// Older section tables gain CHQ by their exact field count; each pass has its list.
TEST_F(Reindex, OlderSectionTablesGainChqByTheirFieldCount) {
    struct Case {
        const char* table;
        bool dropChq;            // the older layout (its count), else one field more
        int afterHousekeeping;   // field counts after each pass
        int afterFirstOpen;
    };
    // The counts follow from the catalogue. 194A has 29 fields, so without CHQ it has 28 and both
    // passes bring it back to 29. 194Q without CHQ has 30; housekeeping makes it 31, while the
    // first open leaves it at 30. The last case starts at 30 fields, a count that does not match
    // the older layout, and stays there.
    const Case cases[] = {
        {"194A", true, 29, 29}, {"195", true, 30, 30}, {"193", true, 32, 32}, {"194Q", true, 31, 30},
        {"194R", true, 31, 30}, {"194A", false, 30, 30},
    };
    // Both rounds rebuild every table before the pass, so the order of the passes does not
    // influence the counts.
    for (bool firstOpen : {true, false}) {
        for (const Case& c : cases) {
            if (c.dropChq) {
                olderLayout(c.table, {"CHQ"});
            } else {
                dbf::FieldList f = schema::table(c.table, Folder::Company).fields;
                // One field more than the catalogue knows, to show that a table of unexpected size
                // is left as it is.
                f.push_back({"extra", 'C', 5});
                Table::create(companyDir() + c.table, f);
            }
            const PassResult r = firstOpen ? firstOpenPass() : housekeepingPass();
            ASSERT_TRUE(r.ok()) << r.faults.front();
            EXPECT_EQ(fieldCount(companyDir() + c.table), firstOpen ? c.afterFirstOpen : c.afterHousekeeping)
                << c.table << (firstOpen ? " first open" : " housekeeping");
        }
    }
}

TEST_F(Reindex, TagsOfTheCatalogueAreBuiltAndSomeTablesAreLeftAlone) {
    // 194S keeps whatever it has; 94IC and 194Q are not visited by the first open
    {
        Table t = Table::open(companyDir() + "194S", OpenMode::Exclusive);
        // A tag that the catalogue does not have: its name, its key expression and an empty
        // filter. Tag names are read back in capitals, hence OWN below.
        t.createTag({"own", "dno", ""});
    }
    ASSERT_TRUE(firstOpenPass().ok());
    EXPECT_EQ(tagNamesOf(companyDir() + "4LBA"), tagNamesOf(schema::table("4LBA", Folder::Company)));
    // No tags at all, since the first open passes these two by; after housekeeping they have the
    // full catalogue set.
    EXPECT_TRUE(tagNamesOf(companyDir() + "94IC").empty());
    EXPECT_TRUE(tagNamesOf(companyDir() + "194Q").empty());
    EXPECT_EQ(tagNamesOf(companyDir() + "194S"), std::set<std::string>{"OWN"});

    ASSERT_TRUE(housekeepingPass().ok());
    for (const char* name : {"194A", "94IC", "194Q", "194R", "195", "dp_trans", "dep_adj", "sdep_adj", "ot_mast", "192"})
        EXPECT_EQ(tagNamesOf(companyDir() + name), tagNamesOf(schema::table(name, Folder::Company))) << name;
    EXPECT_EQ(tagNamesOf(companyDir() + "194S"), std::set<std::string>{"OWN"});
    // 194T gets nothing from either pass.
    EXPECT_TRUE(tagNamesOf(companyDir() + "194T").empty());
    EXPECT_EQ(tagNamesOf(root + "trate"), std::set<std::string>{"YNS"});
    EXPECT_EQ(tagNamesOf(root + "company"), (std::set<std::string>{"CNAME", "YEAR", "CCODEY", "CCODE"}));
    EXPECT_EQ(tagNamesOf(zarel() + "assessee"), (std::set<std::string>{"CODE", "YEAR", "YEARCODE", "NAME"}));
}

TEST_F(Reindex, DateKeysSortChronologicallyAndTheYearTagHoldsTheOpenYear) {
    const std::string challans = companyDir() + "dp_trans";
    // Stored with the later date first. Sorted as day-first text, 01/05/2025 would come before
    // 02/04/2025 and C2 would lead; a chronological key puts C1 first.
    append(challans, {{"year", "2026-27"}, {"dno", "C2"}, {"dp_date", Date(2025, 5, 1)}});
    append(challans, {{"year", "2026-27"}, {"dno", "C1"}, {"dp_date", Date(2025, 4, 2)}});
    // The same employee in three years, so the tag limited to the open year must hold exactly one
    // of the three rows.
    for (const char* y : {"2025-26", "2026-27", "2027-28"})
        append(zarel() + "empmast", {{"code", "E0001"}, {"year", y}});
    // the full-name tag of the employee folder's making is replaced by the name alone
    employee("E0001", "2026-27", "Zed");
    ASSERT_TRUE(housekeepingPass().ok());

    Table t = Table::open(challans);
    const std::vector<uint32_t> order = t.ordered("yeardate");
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(t.record(order[0]).text("dno"), "C1");
    Table m = Table::open(zarel() + "empmast");
    const std::vector<uint32_t> tyl = m.ordered("tyl");
    ASSERT_EQ(tyl.size(), 1u);
    EXPECT_EQ(m.record(tyl[0]).text("year"), "2026-27");
    Table a = Table::open(zarel() + "assessee");
    EXPECT_EQ(a.seekAll("name", dbf::Value("Zed")).size(), 1u);
}

TEST_F(Reindex, EmployeeFoldersOfTheOpenYearGetTheirYearTags) {
    employee("E0001", "2026-27", "One");
    // The same code twice in the open year: its folder must still be indexed only once.
    employee("E0001", "2026-27", "One again");
    employee("E0002", "2026-27", "Two");
    employee("E0003", "2025-26", "Earlier only");
    makeEmployeeFolder("E0001");
    // A folder made without deposits must not make the pass fail.
    makeEmployeeFolder("E0002", /*withDeposits=*/false);
    // E0003 has a folder but no row in the open year, so its tables must stay untagged.
    makeEmployeeFolder("E0003");

    std::vector<std::string> targets;
    std::vector<std::pair<int, int>> howFar;
    // The first callback gets the source and target of each tag being built, the second the number
    // of steps done and the total.
    const PassResult r = housekeepingPass([&](const std::string&, const std::string& target) { targets.push_back(target); },
                                          [&](int done, int total) { howFar.emplace_back(done, total); });
    ASSERT_TRUE(r.ok()) << r.faults.front();
    const std::string e1 = zarel() + "form2d/E0001/";
    for (const char* name : {"tds", "salary", "msalary", "o_all", "rel_89", "tds16a"})
        EXPECT_EQ(tagNamesOf(e1 + name), std::set<std::string>{"YEAR"}) << name;
    EXPECT_EQ(tagNamesOf(e1 + "ndeposit"), (std::set<std::string>{"YEAR", "DATE"}));
    EXPECT_EQ(tagNamesOf(e1 + "mperks"), (std::set<std::string>{"YEAR", "ENO"}));
    // tables the pass does not name keep no tag
    EXPECT_TRUE(tagNamesOf(e1 + "rentals").empty());
    EXPECT_EQ(tagNamesOf(zarel() + "form2d/E0002/tds"), std::set<std::string>{"YEAR"});
    EXPECT_TRUE(tagNamesOf(zarel() + "form2d/E0003/tds").empty());

    // each code once, and the progress lines name the table and the tag in capitals
    const std::string tdsOfOne = root + "ABC12/ZAREL/FORM2D/E0001/TDS/YEAR";
    // A count of exactly 1 proves that the two rows of E0001 did not lead to two visits.
    EXPECT_EQ(std::count(targets.begin(), targets.end(), tdsOfOne), 1);
    EXPECT_NE(std::find(targets.begin(), targets.end(), root + "ABC12/194A/YEARDNO"), targets.end());

    // how far: one step a table or employee folder, counted up to the whole
    ASSERT_FALSE(howFar.empty());
    EXPECT_EQ(howFar.front(), std::make_pair(1, 41));
    EXPECT_EQ(howFar.back(), std::make_pair(41, 41));
    // Each call advances by one, from 1 to 41, so no step is skipped or reported twice, including
    // those where a folder has less to index.
    for (size_t k = 1; k < howFar.size(); ++k) EXPECT_EQ(howFar[k].first, howFar[k - 1].first + 1) << k;
}

TEST_F(Reindex, ProgressLinesShowTheTableAndTheTag) {
    // The backslash becomes a forward slash and the table part turns to capitals, while the root
    // in front keeps its own spelling. The target line adds the tag name, also in capitals.
    EXPECT_EQ(sourceLine("ABC12\\194a"), root + "ABC12/194A");
    EXPECT_EQ(targetLine("ABC12\\194a", "yeardno"), root + "ABC12/194A/YEARDNO");
}

TEST_F(Reindex, AnEmployeeCodeThatCannotNameAFolderIsRefused) {
    // The code contains path separators and would lead out of its own folder. It goes into refused
    // and not into faults, so ok() stays true and the next employee is still indexed.
    employee("E/../", "2026-27", "Bad");
    employee("E0001", "2026-27", "Good");
    makeEmployeeFolder("E0001");
    const PassResult r = housekeepingPass();
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_NE(r.refused[0].find("E/../"), std::string::npos);
    EXPECT_EQ(tagNamesOf(zarel() + "form2d/E0001/tds"), std::set<std::string>{"YEAR"});
}

TEST_F(Reindex, TheFirstOpenIsMarkedOnlyWhenItFinished) {
    // Clears the mark that tells whether the first open has been done, which makes the pass due.
    setL1("ABC12", "2026-27", false);
    ASSERT_TRUE(firstOpenDue());
    {
        // a window holding a table makes the pass fail on it; the others are done
        Table held = Table::open(companyDir() + "194C");
        const PassResult r = firstOpenPass();
        ASSERT_FALSE(r.ok());
        // Only the held table may be reported. One fault leaves the company unmarked, so the pass
        // remains due, yet the other tables keep what was done for them.
        for (const std::string& f : r.faults) EXPECT_NE(f.find("194C"), std::string::npos) << f;
        EXPECT_FALSE(r.marked);
    }
    EXPECT_EQ(l1Of("ABC12", "2026-27"), false);
    EXPECT_TRUE(firstOpenDue());
    // A table other than the held one already has its tags after the failed pass.
    EXPECT_FALSE(tagNamesOf(companyDir() + "194J").empty());

    const PassResult again = firstOpenPass();
    EXPECT_TRUE(again.ok());
    EXPECT_TRUE(again.marked);
    EXPECT_EQ(l1Of("ABC12", "2026-27"), true);
    EXPECT_FALSE(firstOpenDue());
}

TEST_F(Reindex, TheEndMessagesOfThePasses) {
    struct Case {
        bool firstOpen;
        bool noEmployees;
        int timeout;
    };
    // With employees present both passes close with a timeout of 4096; a first open that found no
    // employee uses 0 instead.
    for (const Case& c : {Case{false, false, 4096}, Case{true, false, 4096}, Case{true, true, 0}}) {
        PassResult r;
        r.noEmployees = c.noEmployees;
        ui::ScriptedMessageBoxes shown{ui::answer::Ok};
        showPassEnd(r, c.firstOpen);
        ASSERT_EQ(shown.records().size(), 1u);
        EXPECT_EQ(shown.records()[0].text, "Indexing Done !");
        EXPECT_EQ(shown.records()[0].flags, 64);
        EXPECT_EQ(shown.records()[0].timeoutMs, c.timeout);
        EXPECT_EQ(shown.records()[0].title, "Tavrolenix");
    }
    // a first open that found no employee at all says so without visiting a folder
    EXPECT_TRUE(firstOpenPass().noEmployees);
    employee("E0001", "2025-26", "Earlier");
    EXPECT_FALSE(firstOpenPass().noEmployees);

    PassResult failed;
    // With a fault in the result, the message lists it behind an arrow and leaves out the text
    // that says indexing is done.
    failed.faults = {"194C: held"};
    ui::ScriptedMessageBoxes shown{ui::answer::Ok};
    showPassEnd(failed, true);
    ASSERT_EQ(shown.records().size(), 1u);
    EXPECT_TRUE(shown.records()[0].text.contains("=> 194C: held"));
    EXPECT_FALSE(shown.records()[0].text.contains("Indexing Done"));
}

TEST_F(Reindex, TheLibraryBuildersShowTheirProgressAndFilterTheYear) {
    const std::string path = companyDir() + "192";
    // Together with the row added below, four rows are stored, two of them in the open year
    // 2026-27.
    for (const char* y : {"2025-26", "2026-27", "2027-28"}) append(path, {{"ccode", "ABC12"}, {"year", y}});
    append(path, {{"ccode", "ABC12"}, {"year", "2026-27"}, {"d_date1", Date(2025, 4, 30)}});
    std::vector<std::string> seen;
    // The callback refers to a local vector, so it has to be taken out again before the test ends.
    setRunningProgress([&](const std::string& s, const std::string& t) { seen.push_back(s + "|" + t); });
    // The three builders differ in what they take: ticrind keeps only rows of the open year under
    // the given tag name, crind names the tag after its key, and icrind takes key and name
    // separately. Each reports one progress line.
    ticrind("ABC12\\192", "ccode", "thisyear");
    crind("ABC12\\192", "ccode");
    icrind("ABC12\\192", "year+ccode", "yc");
    setRunningProgress({});
    Table t = Table::open(path);
    // Two rows of the open year against all four in the unfiltered tag.
    EXPECT_EQ(t.ordered("thisyear").size(), 2u);
    EXPECT_EQ(t.ordered("ccode").size(), 4u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], root + "ABC12/192|" + root + "ABC12/192/THISYEAR");
}

}  // namespace

// The tag files a first open leaves, byte for byte: the tags in the catalogue's
// order, the member lists of the open year's filtered tag and the stamp of the
// records they were taken from (after the deleted rows went).
TEST_F(Reindex, TheFirstOpenWritesTheTagFilesItAlwaysHas) {
    // Gives six empmast rows, with E0002 before E0001 in each year, so record order and code order
    // differ.
    for (const char* y : {"2025-26", "2026-27", "2027-28"})
        for (const char* code : {"E0002", "E0001"}) {
            employee(code, y, std::string("Emp ") + code);
            append(zarel() + "empmast", {{"code", code}, {"year", y}, {"name", std::string("Emp ") + code},
                                         {"date_join", Date(2020, 4, 1)}});
        }
    // Record 2 is E0001 of 2025-26. Once it is packed away the rows move up: record 2 is now E0002
    // and record 3 E0001, both of 2026-27, which is why the expected member list reads 2-3.
    remove(zarel() + "empmast", 2);
    const std::string payments = companyDir() + "194A";
    // Odd numbers fall in the open year, even ones in the year before. Record 3 is then deleted,
    // so this table has something to pack too.
    for (int i = 1; i <= 4; ++i)
        append(payments, {{"year", i % 2 ? "2026-27" : "2025-26"}, {"dno", "P" + std::to_string(i)},
                          {"ocode", "D0001"}, {"date", Date(2025, 4, i)}});
    remove(payments, 3);
    append(companyDir() + "dep_adj", {{"year", "2026-27"}, {"ddno", "C1"}, {"pdno", "P1"}, {"section", "194A"}});
    makeEmployeeFolder("E0001");
    const std::string folder = zarel() + "form2d/E0001/";
    for (const char* y : {"2025-26", "2026-27"}) {
        append(folder + "mperks", {{"year", y}, {"eno", 1}});
        append(folder + "ndeposit", {{"year", y}, {"date", Date(2025, 6, 1)}});
    }
    ASSERT_TRUE(firstOpenPass().ok());

    // Each line holds the tag name, its key expression and its filter, separated by tabs. The tab
    // at the end stays even when there is no filter, because the comparison is exact.
    const std::string kSection =
        "TAVTAGS 1\n"
        "TAG\tCCODE\tccode\t\nTAG\tOCODE\tocode\t\nTAG\tOCODEDAT\tocode+DTOS(date)\t\nTAG\tDNODAT\tDTOC(date)+dno\t\n"
        "TAG\tYEAR\tyear\t\nTAG\tDNO\tdno\t\nTAG\tYEARDNO\tyear+dno\t\nTAG\tDATE\tdate\t\nTAG\tONAME\toname\t\n"
        "TAG\tONAMEDAT\toname+ocode+DTOS(date)\t\nTAG\tYEARDDNO\tyear+ddno\t\nTAG\tDUE_DATE\tdue_date\t\n"
        "TAG\tYEARDUE\tyear+DTOS(due_date)\t\nTAG\tYEAROCOD\tyear+ocode\t\nTAG\tBANKADD\tbank_name+bank_add1+bank_add2\t\n";
    // Only empmast has a filtered tag, and only its file carries a stamp and a member list; the
    // other files name their tags and nothing more.
    const std::pair<std::string, std::string> expected[] = {
        {root + "company.tvx",
         "TAVTAGS 1\nTAG\tCNAME\tcname\t\nTAG\tYEAR\tyear\t\nTAG\tCCODEY\tccode+year\t\nTAG\tCCODE\tccode\t\n"},
        {zarel() + "empmast.tvx",
         "TAVTAGS 1\nSTAMP\t5\t927\tr2-622c86a88f2878c4\n"
         "TAG\tCODE\tcode\t\nTAG\tYEAR\tyear\t\nTAG\tNAME\tname\t\nTAG\tYEARCODE\tyear+code\t\n"
         "TAG\tDATE_LEAVE\tdate_leave\t\nTAG\tTYL\tcode\tyear = xyear\nMEMBERS\tTYL\t2-3\n"},
        {zarel() + "assessee.tvx",
         "TAVTAGS 1\nTAG\tCODE\tcode\t\nTAG\tNAME\tname\t\nTAG\tYEAR\tyear\t\nTAG\tYEARCODE\tyear+code\t\n"},
        {payments + ".tvx", kSection},
        {companyDir() + "dep_adj.tvx",
         "TAVTAGS 1\nTAG\tCCODE\tccode\t\nTAG\tYEAR\tyear\t\nTAG\tDDNO\tddno\t\nTAG\tYEARDDNO\tyear+ddno\t\n"
         "TAG\tYEARPDNO\tyear+pdno\t\nTAG\tYEARSECT\tyear+section\t\nTAG\tYEARSECP\tyear+section+pdno\t\n"
         "TAG\tBANKADD\tbank_name+bank_add1+bank_add2\t\n"},
        {folder + "mperks.tvx", "TAVTAGS 1\nTAG\tYEAR\tyear\t\nTAG\tENO\teno\t\n"},
        {folder + "ndeposit.tvx", "TAVTAGS 1\nTAG\tYEAR\tyear\t\nTAG\tDATE\tdate\t\n"},
        {folder + "tds.tvx", "TAVTAGS 1\nTAG\tYEAR\tyear\t\n"},
    };
    for (const auto& [path, text] : expected) {
        // Binary mode keeps line ends from being translated. A file that is missing reads as empty
        // text and fails the comparison with its path shown.
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), text) << path;
    }
    // and the keys they hold: the open year's members, in code order
    Table m = Table::open(zarel() + "empmast");
    // The file lists members by record number, but reading through the tag sorts by code, so
    // record 3 (E0001) comes before record 2 (E0002).
    const std::vector<uint32_t> tyl = m.ordered("tyl");
    ASSERT_EQ(tyl.size(), 2u);
    EXPECT_EQ(m.record(tyl[0]).text("code"), "E0001");
    EXPECT_EQ(m.record(tyl[1]).text("code"), "E0002");
}
