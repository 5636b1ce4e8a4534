// Template copying and the data folders: the application folder's templates, a new
// company's folder made from them, the employee data folder, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "fixtures/fixtures.h"
#include "fixtures/peer.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "shell/templates.h"

using namespace tav;
using namespace tav::shell;
using dbf::OpenMode;
using dbf::Table;
using schema::Folder;
namespace fs = std::filesystem;

namespace {

// Takes its argument by value so the caller's string is untouched. The cast matters: toupper is
// undefined for a negative char, which a byte above 127 can be.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

// Keeps the fields in table order, so comparing two of these lists checks the order of the fields
// as well as their names, while ignoring case.
std::vector<std::string> fieldNames(const dbf::FieldList& fields) {
    std::vector<std::string> out;
    for (const auto& f : fields) out.push_back(upper(f.name));
    return out;
}

// Reads the tags from the table on disk. The result is a set, so two tables match whatever order
// their tags were built in.
std::set<std::string> tagNames(const std::string& path) {
    std::set<std::string> out;
    for (const auto& t : Table::open(path).tags()) out.insert(upper(t.name));
    return out;
}

// The catalogue's side of the comparison: the tags a definition asks for, folded to capitals like
// those read from disk so that the two sets can be compared directly.
std::set<std::string> tagNames(const schema::TableDef& def) {
    std::set<std::string> out;
    for (const auto& t : def.tags) out.insert(upper(t.name));
    return out;
}

// Every file below `dir`, relative to it.
std::set<std::string> filesBelow(const std::string& dir) {
    std::set<std::string> out;
    // The iterator yields folders as well as files, so a comparison of two of these sets also
    // notices a folder that was added or removed.
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.insert(fs::relative(e.path(), dir).string());
    return out;
}

void writeText(const std::string& path, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the next step looks for it. Binary mode keeps \r\n as given on every platform.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files a new company receives from the application folder, as company
// creation names them.
const char* const kNewCompanyFiles[] = {
    "4lba.dbf", "4lbb.dbf", "192.dbf",  "193.dbf",     "194.dbf",  "194a.dbf", "194b.dbf", "194c.dbf",
    "194d.dbf", "194h.dbf", "194i.dbf", "194j.dbf",    "195.dbf",  "dep_adj.dbf", "dp_trans.dbf", "ntinfc.dbf",
    "ot_mast.dbf", "remit.dbf", "sdep_adj.dbf", "94IC.dbf", "193.cdx", "194.cdx", "194b.cdx", "194d.cdx"};

// Gives each test its own temporary application folder and puts the process-wide state back
// afterwards. The message boxes are recorded, so a test can show that a step was silent or count
// the refusals it raised.
class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        // The trailing slash lets the tests append a table or folder name directly; setAppDir
        // below is given the same folder without it.
        root = dir.path() + "/";
        globals().xwdir = root;
        globals().xyear = "2026-27";
        paths::setAppDir(dir.path());
    }
    void TearDown() override {
        // The application folder, the variable resolver and the globals outlive the fixture, so
        // each is cleared here; otherwise the next test would start with a folder that has gone
        // and with this test's codes.
        paths::setAppDir("");
        dbf::setVariableResolver({});
        resetGlobals();
    }

    // What company creation does with the templates, for the code `code`.
    void newCompany(const std::string& code) {
        // The folder is made before the copies that go into it. An ASSERT in this helper returns
        // from the helper alone: the test is marked as failed but carries on in its own body.
        ASSERT_TRUE(paths::makeDirs(root + code));
        for (const char* f : kNewCompanyFiles) ASSERT_TRUE(fcopy(f, code)) << f;
        // fcopy is handed the code, but setidir takes none and works from xccode, so the global
        // must be set before that call.
        globals().xccode = code;
        ASSERT_TRUE(setidir());
    }

    // Worked out afresh from xccode at each call, so the path follows the global: it is of use
    // only after newCompany has set the code, and while that code stands.
    std::string zarel() const { return root + globals().xccode + "/zarel/"; }

    test::TempDir dir;
    std::string root;
    ui::ScriptedMessageBoxes boxes;
};

}  // namespace

TEST_F(TemplatesTest, PrepareAppFolderMakesWhatIsMissingAndLeavesTheRest) {
    // a company table that already holds a row, and an import file in sample
    schema::createTable(schema::table("company", Folder::App), root + "company", false);
    {
        // The block ends the exclusive open before prepareAppFolder comes to the same table.
        Table t = Table::open(root + "company", OpenMode::Exclusive);
        t.append({{"ccode", "ABC12"}, {"year", "2026-27"}});
    }
    ASSERT_TRUE(paths::makeDirs(root + "sample"));
    writeText(root + "sample/EXEMPTED.CDX", "MAST^E0001^RAM\r\n");

    prepareAppFolder();
    EXPECT_TRUE(boxes.records().empty());

    EXPECT_EQ(Table::open(root + "company").recCount(), 1u);
    // The table was created above without tags and must still have none: an existing table is left
    // as it is, not brought up to the catalogue. company2, which was missing, does get the
    // catalogue's tags.
    EXPECT_TRUE(tagNames(root + "company").empty());
    EXPECT_EQ(readText(root + "sample/EXEMPTED.CDX"), "MAST^E0001^RAM\r\n");
    EXPECT_EQ(tagNames(root + "company2"), tagNames(schema::table("company2", Folder::App)));
    EXPECT_TRUE(Table::exists(root + "USERS"));
    // Open Company makes it, with a row for every company
    EXPECT_FALSE(Table::exists(root + "int"));
    EXPECT_FALSE(Table::exists(root + "trate"));
    {
        Table m = Table::open(root + "ministry");
        // An ASSERT, because the lines below read record 12 and mean nothing if the table was not
        // filled. Records are numbered from 1, so code 12 stands in the twelfth record.
        ASSERT_EQ(m.recCount(), 55u);
        EXPECT_EQ(m.record(12).text("code"), "12");
        EXPECT_EQ(m.record(12).text("name"), "Central Board of Direct Taxes");
    }

    // company-folder templates: only four come with their tags
    for (const char* name : {"193", "194", "194B", "194D"}) EXPECT_EQ(tagNames(root + name).size(), 15u) << name;
    for (const char* name : {"4LBA", "192", "194A", "194C", "195", "dp_trans", "dep_adj", "sdep_adj", "ot_mast", "extrf",
                             "reqcpc", "tinfc", "ntinfc", "remit", "94IC"}) {
        ASSERT_TRUE(Table::exists(root + name)) << name;
        EXPECT_TRUE(tagNames(root + name).empty()) << name;
    }
    // sample: the zarel tables and every employee template; three bring their tags
    for (const auto* def : schema::tablesIn(Folder::Employee)) EXPECT_TRUE(Table::exists(root + "sample/" + def->name)) << def->name;
    for (const char* name : {"assessee", "empmast", "ass2"}) EXPECT_TRUE(Table::exists(root + "sample/" + name)) << name;
    EXPECT_FALSE(Table::exists(root + "sample/otass"));
    EXPECT_EQ(tagNames(root + "sample/ass2"), std::set<std::string>{"CODE"});
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma between the two names would split the macro's arguments.
    EXPECT_EQ(tagNames(root + "sample/ndeposit"), (std::set<std::string>{"YEAR", "DATE"}));
    EXPECT_EQ(tagNames(root + "sample/tds16a"), std::set<std::string>{"YEAR"});
    EXPECT_TRUE(tagNames(root + "sample/empmast").empty());
    EXPECT_TRUE(tagNames(root + "sample/tds").empty());

    // no import file was made, and a second run keeps what the first made
    int cdx = 0;
    // Names are folded first, so .cdx and .CDX both count. The one match expected is the import
    // file planted at the start; the tagged tables made by prepareAppFolder add none.
    for (const auto& f : filesBelow(dir.path())) cdx += upper(f).ends_with(".CDX");
    EXPECT_EQ(cdx, 1);
    {
        // The added row is a marker: if the second run made the template again, the count would
        // fall back to 0.
        Table t = Table::open(root + "sample/tds", OpenMode::Exclusive);
        t.append({{"year", "2026-27"}});
    }
    prepareAppFolder();
    EXPECT_EQ(Table::open(root + "sample/tds").recCount(), 1u);
}

TEST_F(TemplatesTest, TheVersionTableNamesThisProgram) {
    // Checks that the program has a real version and date, so that the comparisons below cannot
    // pass by matching two empty values.
    EXPECT_GT(programVersion(), Decimal());
    EXPECT_FALSE(releaseDate().isEmpty());
    prepareAppFolder();
    // Opens the table anew at each call, so it sees what the last prepareAppFolder wrote. The
    // record number comes from rows() rather than being taken as 1. EXPECT is used because ASSERT
    // cannot return from a lambda that yields a value.
    const auto row = [&] {
        const Table t = Table::open(root + "version");
        EXPECT_EQ(t.rows().size(), 1u);
        return std::make_pair(t.record(t.rows().at(0)).number("version"), t.record(t.rows().at(0)).date("date"));
    };
    EXPECT_EQ(row(), std::make_pair(programVersion(), releaseDate()));
    EXPECT_EQ(shell::readVersion(root), shell::versionText(programVersion()));

    // a folder that came with another version, with a stray second row
    {
        Table t = Table::open(root + "version", OpenMode::Exclusive);
        t.replace(t.rows().at(0), {{"version", Decimal::fromRaw(325 * 100)}, {"date", dbf::Date(2020, 1, 31)}});
        t.append({{"version", Decimal::fromRaw(100 * 100)}});
    }
    prepareAppFolder();
    // Unlike the other tables, which are kept once they exist, this one is brought up to date: the
    // changed version and date are put right and the second row is gone, since row() also expects
    // a single row.
    EXPECT_EQ(row(), std::make_pair(programVersion(), releaseDate()));
    EXPECT_TRUE(boxes.records().empty());
}

TEST_F(TemplatesTest, ANewCompanysFolderHoldsEveryTableOfTheCatalogue) {
    prepareAppFolder();
    newCompany("ABC12");
    // Open Company copies these in when they are missing
    for (const char* f : {"4LBA.dbf", "4LBB.dbf", "94IC.dbf", "extrf.dbf", "reqcpc.dbf", "tinfc.dbf", "ntinfc.dbf"})
        ASSERT_TRUE(ifcopy(f)) << f;
    // The results are not checked here because iifcopy returns false for a table that is already
    // there, and setidir has already put tables such as ass2 in the zarel folder. The message
    // boxes below show whether anything was refused.
    for (const char* f : {"nnsc.dbf", "ass2.dbf", "ass2.cdx", "ndeposit.dbf", "ndeposit.cdx", "tds16a.dbf", "tds16a.cdx"})
        iifcopy(f);
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("\n").toStdString();

    const std::string company = root + "ABC12/";
    // a new file keeps the spelling of the call that made it
    EXPECT_TRUE(fs::exists(company + "194a.dbf"));
    EXPECT_TRUE(fs::exists(company + "94IC.dbf"));

    for (const char* name : {"193", "194", "194B", "194D"}) EXPECT_EQ(tagNames(company + name).size(), 15u) << name;
    for (const char* name : {"192", "dp_trans", "194A", "4LBA"}) EXPECT_TRUE(tagNames(company + name).empty()) << name;

    // every company-folder table of a new company, with the catalogue's tags once indexed
    std::vector<std::string> present;
    for (const auto* def : schema::tablesIn(Folder::Company)) {
        std::string path = company + def->name;
        // A table that is absent is passed over without a failure here; the count after the loop
        // is what catches one that should have been made.
        if (!Table::exists(path)) continue;
        present.push_back(def->name);
        EXPECT_EQ(fieldNames(Table::open(path).fields()), fieldNames(def->fields)) << def->name;
        // Most of these copies arrive without tags, so the tags are built from the definition
        // before the two sets are compared.
        schema::buildTags(*def, path);
        EXPECT_EQ(tagNames(path), tagNames(*def)) << def->name;
    }
    // all but the import tables, which the import writes, and the sections Open Company makes
    EXPECT_EQ(present.size(), 29u - 6u);

    // the employee data folder
    EXPECT_TRUE(fs::is_directory(zarel() + "form2d"));
    // The empmast template in sample has no tags, so these four were built by setidir in the
    // company's copy.
    EXPECT_EQ(tagNames(zarel() + "empmast"), (std::set<std::string>{"CODE", "YEAR", "NAME", "YEARCODE"}));
    EXPECT_EQ(tagNames(zarel() + "assessee"), (std::set<std::string>{"CODE", "NAME"}));
    EXPECT_EQ(tagNames(zarel() + "ass2"), std::set<std::string>{"CODE"});
    EXPECT_EQ(tagNames(zarel() + "ndeposit"), (std::set<std::string>{"YEAR", "DATE"}));
    for (const char* name : {"assessee", "empmast", "ass2"})
        EXPECT_EQ(fieldNames(Table::open(zarel() + name).fields()), fieldNames(schema::table(name, Folder::Zarel).fields)) << name;
    for (const auto* def : schema::tablesIn(Folder::Employee))
        EXPECT_EQ(fieldNames(Table::open(zarel() + def->name).fields()), fieldNames(def->fields)) << def->name;

    // another reader reads every table made, as the engine does
    int read = 0;
    // Each entry maps a file, relative to the application folder, to its number of fields and its
    // number of records, as the other reader sees them.
    for (const auto& [file, shape] : tav::test::readByDbfread(dir.path())) {
        ++read;
        Table t = Table::open(root + file);
        EXPECT_EQ(shape.first, t.fieldCount()) << file;
        EXPECT_EQ(shape.second, int(t.recCount())) << file;
    }
    int tables = 0;
    for (const auto& f : filesBelow(dir.path())) tables += upper(f).ends_with(".DBF");
    // Guards the loop above: a reader that skipped a file, or returned nothing, would otherwise
    // pass unnoticed.
    EXPECT_EQ(read, tables);
}

TEST_F(TemplatesTest, SetidirOnAFolderThatHoldsEmpmastCopiesOnlyWhatIsMissing) {
    prepareAppFolder();
    newCompany("ABC12");
    // Two things are taken away to tell the cases apart. With empmast present, setidir does not
    // make the form2d folder again, but it does copy back the missing nnsc table.
    fs::remove_all(zarel() + "form2d");
    fs::remove(zarel() + "nnsc.dbf");
    {
        Table t = Table::open(zarel() + "assessee", OpenMode::Exclusive);
        t.append({{"year", "2026-27"}, {"code", "E0001"}, {"name", "KUMAR"}});
        // Dropping the tags while keeping the row shows that setidir rebuilds the tags on the
        // existing table instead of copying the template over it.
        t.deleteAllTags();
        Table e = Table::open(zarel() + "empmast", OpenMode::Exclusive);
        e.append({{"year", "2026-27"}, {"code", "E0001"}});
        e.deleteAllTags();
    }

    ASSERT_TRUE(setidir());
    EXPECT_TRUE(boxes.records().empty());
    EXPECT_FALSE(fs::exists(zarel() + "form2d"));
    EXPECT_TRUE(Table::exists(zarel() + "nnsc"));
    EXPECT_EQ(Table::open(zarel() + "assessee").recCount(), 1u);
    EXPECT_EQ(Table::open(zarel() + "empmast").recCount(), 1u);
    EXPECT_EQ(tagNames(zarel() + "empmast"), (std::set<std::string>{"CODE", "YEAR", "NAME", "YEARCODE"}));
    EXPECT_EQ(tagNames(zarel() + "assessee"), (std::set<std::string>{"CODE", "NAME"}));
    // The yearcode key is the year followed directly by the code: 2026-27 and E0001 give
    // 2026-27E0001. Finding record 1 shows that the rebuilt tag covers the row that was already
    // there.
    EXPECT_EQ(Table::open(zarel() + "empmast").seek("yearcode", dbf::Value("2026-27E0001")), std::optional<uint32_t>(1));
}

TEST_F(TemplatesTest, TheNameTagOfTheZarelFolderIsTheFullName) {
    prepareAppFolder();
    newCompany("ABC12");
    struct Case {
        const char* fname;
        const char* mname;
        const char* name;
        const char* key;
    };
    // Covers each mix of empty and filled first and middle names. An empty part must leave no
    // stray blank: with no first name, LAL and KUMAR give "LAL KUMAR" with nothing before it.
    const Case cases[] = {
        {"RAM", "", "KUMAR", "RAM KUMAR"},
        {"RAM", "LAL", "KUMAR", "RAM LAL KUMAR"},
        {"", "", "KUMAR", "KUMAR"},
        {"", "LAL", "KUMAR", "LAL KUMAR"},
    };
    {
        Table t = Table::open(zarel() + "assessee", OpenMode::Exclusive);
        for (const Case& c : cases) t.append({{"year", "2026-27"}, {"fname", c.fname}, {"mname", c.mname}, {"name", c.name}});
        // Record numbers start at 1 and the array at 0, hence r - 1.
        for (uint32_t r = 1; r <= 4; ++r) EXPECT_EQ(t.keyOf("name", r), cases[r - 1].key) << r;
        // lists in name order follow the full name
        EXPECT_EQ(t.ordered("name"), (std::vector<uint32_t>{3, 4, 1, 2}));
    }
}

TEST_F(TemplatesTest, EmployeeFolderCopiesReplaceAndTag) {
    prepareAppFolder();
    newCompany("ABC12");
    // the form2d folder made by setidir serves as FORM2D
    ASSERT_TRUE(paths::makeDirs(zarel() + "FORM2D/E0001"));
    // The two lists go with two copiers: efcopy leaves its copy with a year tag, while eifcopy
    // makes a copy without tags, as the checks on tds and nsc show.
    for (auto name : employeeTemplatesWithYearTag) ASSERT_TRUE(efcopy(std::string(name) + ".dbf", "E0001")) << name;
    for (auto name : employeeTemplatesWithoutTag) ASSERT_TRUE(eifcopy(std::string(name) + ".dbf", "E0001")) << name;
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("\n").toStdString();

    const std::string folder = zarel() + "form2d/E0001/";
    EXPECT_EQ(tagNames(folder + "tds"), std::set<std::string>{"YEAR"});
    EXPECT_EQ(tagNames(folder + "ndeposit"), (std::set<std::string>{"YEAR", "DATE"}));
    EXPECT_TRUE(tagNames(folder + "nsc").empty());

    {
        Table t = Table::open(folder + "tds", OpenMode::Exclusive);
        t.append({{"year", "2026-27"}, {"tds_194i_h", 500}});
        t.append({{"year", "2025-26"}});
    }
    // A second efcopy replaces the employee's table: the two rows just added are gone, and the
    // year tag is there again on the empty copy.
    ASSERT_TRUE(efcopy("tds.dbf", "E0001"));
    Table t = Table::open(folder + "tds");
    EXPECT_EQ(t.recCount(), 0u);
    EXPECT_EQ(tagNames(folder + "tds"), std::set<std::string>{"YEAR"});
    t.close();

    // the employee selection's copies from the zarel folder
    globals().xcode = "E0001";
    fs::remove(folder + "nnsc.dbf");
    EXPECT_TRUE(xfcopy("nnsc.dbf"));
    EXPECT_TRUE(Table::exists(folder + "nnsc"));
}

TEST_F(TemplatesTest, ImportFilesInSampleStayThere) {
    prepareAppFolder();
    // These are text files that merely share the extension of an index. They are written after
    // prepareAppFolder has made sample and before the company is created, so setidir meets them
    // when it copies the templates.
    for (const char* f : {"EXEMPTED.CDX", "TDS.CDX", "winnings.cdx", "SALSHE.CDX"}) writeText(root + "sample/" + f, "TRAN^1^2\r\n");
    newCompany("ABC12");
    // The zarel tables already have their tags at this point, so the check also shows that
    // building tags leaves no .CDX file behind.
    for (const auto& f : filesBelow(zarel())) EXPECT_FALSE(upper(f).ends_with(".CDX")) << f;
    EXPECT_TRUE(Table::exists(zarel() + "exempted"));
    EXPECT_TRUE(Table::exists(zarel() + "tds"));
    // an index-file name copies nothing: the tags come with the table
    fs::remove(zarel() + "ass2.dbf");
    EXPECT_TRUE(iifcopy("ass2.cdx"));
    EXPECT_TRUE(iifcopy("TDS.CDX"));
    EXPECT_FALSE(Table::exists(zarel() + "ass2"));
    for (const auto& f : filesBelow(zarel())) EXPECT_FALSE(upper(f).ends_with(".CDX")) << f;
    EXPECT_TRUE(iifcopy("ass2.dbf"));
    EXPECT_EQ(tagNames(zarel() + "ass2"), std::set<std::string>{"CODE"});
    EXPECT_TRUE(boxes.records().empty());
}

TEST_F(TemplatesTest, CopiersReplaceOrKeepAsEachDoes) {
    prepareAppFolder();
    newCompany("ABC12");
    // Adds one row as a marker: a copier that replaces the table leaves 0 records, one that keeps
    // it leaves 1.
    auto fill = [](const std::string& path) {
        Table t = Table::open(path, OpenMode::Exclusive);
        t.append({{"year", "2026-27"}});
    };
    ASSERT_TRUE(ifcopy("tinfc.dbf"));
    fill(root + "ABC12/tinfc");
    EXPECT_TRUE(ifcopy("tinfc.dbf"));
    EXPECT_EQ(Table::open(root + "ABC12/tinfc").recCount(), 0u);

    fill(zarel() + "ass2");
    // iifcopy keeps an existing table and returns false without a message, so false alone does not
    // mean that something went wrong.
    EXPECT_FALSE(iifcopy("ass2.dbf"));
    EXPECT_EQ(Table::open(zarel() + "ass2").recCount(), 1u);

    EXPECT_TRUE(xifcopy("dp_trans.dbf"));
    EXPECT_TRUE(Table::exists(zarel() + "dp_trans"));

    // The return folder has to exist beforehand. No folder is made for fcopy27, which is why that
    // call fails further down.
    ASSERT_TRUE(paths::makeDirs(root + "RETURN/26"));
    EXPECT_TRUE(fcopy26("remit.dbf"));
    EXPECT_TRUE(Table::exists(root + "RETURN/26/remit"));
    EXPECT_TRUE(boxes.records().empty());

    // a missing template is reported and nothing is made
    EXPECT_FALSE(ifcopy("nosuch.dbf"));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains("nosuch.dbf"));
    EXPECT_FALSE(Table::exists(root + "ABC12/nosuch"));
    // so is a target folder that is not there
    EXPECT_FALSE(fcopy27("remit.dbf"));
    // The count runs on from the check above: one box for the missing template and one for the
    // missing folder.
    EXPECT_EQ(boxes.records().size(), 2u);
}

TEST_F(TemplatesTest, UnsafeCodesAndFileNamesAreRefusedAndNothingIsCopied) {
    prepareAppFolder();
    newCompany("ABC12");
    // Made before the snapshot, so that it is not taken for a change, and so that the employee
    // cases have a real folder and fail on the bad value alone.
    ASSERT_TRUE(paths::makeDirs(zarel() + "form2d/E0001"));
    const std::set<std::string> before = filesBelow(dir.path());

    struct Case {
        const char* what;
        std::function<bool()> call;
        std::string message;   // empty: a file-name refusal
    };
    // Wraps a call so that it runs under a bad company code and then puts ABC12 back; the
    // file-name cases later in the list need a good code to reach their own refusal. Both
    // arguments are captured by value because the returned function outlives this call.
    auto withCompany = [](std::string code, std::function<bool()> f) {
        return [code, f] {
            globals().xccode = code;
            bool ok = f();
            globals().xccode = "ABC12";
            return ok;
        };
    };
    const Case cases[] = {
        {"fcopy ../X", [] { return fcopy("193.dbf", "../X"); }, paths::refusedCodeMessage("company code", "../X")},
        {"fcopy empty", [] { return fcopy("193.dbf", ""); }, paths::refusedCodeMessage("company code", "")},
        {"ifcopy", withCompany("AB/..", [] { return ifcopy("193.dbf"); }), paths::refusedCodeMessage("company code", "AB/..")},
        {"iifcopy", withCompany("A B", [] { return iifcopy("ass2.dbf"); }), paths::refusedCodeMessage("company code", "A B")},
        {"xifcopy", withCompany("..", [] { return xifcopy("193.dbf"); }), paths::refusedCodeMessage("company code", "..")},
        {"setidir", withCompany("../..", [] { return setidir(); }), paths::refusedCodeMessage("company code", "../..")},
        {"efcopy", [] { return efcopy("tds.dbf", "E1/.."); }, paths::refusedCodeMessage("employee code", "E1/..")},
        {"eifcopy", [] { return eifcopy("nsc.dbf", ""); }, paths::refusedCodeMessage("employee code", "")},
        {"xfcopy", [] {
             // This value is not put back: the cases that follow do not go through xfcopy, and
             // efcopy is given its employee code directly.
             globals().xcode = "E 1";
             return xfcopy("nnsc.dbf");
         },
         paths::refusedCodeMessage("employee code", "E 1")},
        {"xform", [] {
             // The file and the employee code are both good here, so the folder name held in xform
             // is the one thing left to refuse. It is restored before returning because it is
             // shared by the whole process.
             globals().xform = "FORM2D/..";
             bool ok = efcopy("tds.dbf", "E0001");
             globals().xform = "FORM2D";
             return ok;
         },
         paths::refusedCodeMessage("employee folder name", "FORM2D/..")},
        {"file ../", [] { return fcopy("../company.dbf", "ABC12"); }, ""},
        {"file folder", [] { return ifcopy("sample/tds.dbf"); }, ""},
        {"file backslash", [] { return iifcopy("..\\tds.dbf"); }, ""},
        {"file dots", [] { return fcopy24(".."); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted before each call, since the boxes pile up over the loop. Each refusal must add
        // exactly one.
        size_t shown = boxes.records().size();
        EXPECT_FALSE(c.call());
        ASSERT_EQ(boxes.records().size(), shown + 1);
        QString text = boxes.records().back().text;
        // A refused code must give the exact message; for a file name only the opening words are
        // compared.
        if (!c.message.empty()) EXPECT_EQ(text.toStdString(), c.message);
        else EXPECT_TRUE(text.startsWith("The file name \"")) << text.toStdString();
    }
    EXPECT_EQ(filesBelow(dir.path()), before);
}

// Needs no fixture: the paths are passed as plain strings and need not exist.
TEST(Chkdir, TellsAFolderBelowZarelFromOthers) {
    struct Case {
        const char* folder;
        bool zarel;
    };
    // True only when the first part of the path is zarel as a whole word, in any case. /tmp/zarel
    // has it in second place and /zarelx merely begins with it, so both are false.
    const Case cases[] = {{"/zarel", true},   {"/ZaReL/ABC12/form2d", true}, {"/tmp/zarel", false},
                          {"/zarelx", false}, {"/", false}};
    for (const Case& c : cases) EXPECT_EQ(chkdir(c.folder), c.zarel) << c.folder;
}

TEST_F(TemplatesTest, TagFiltersReadTheGlobals) {
    prepareAppFolder();
    newCompany("ABC12");
    {
        Table t = Table::open(zarel() + "empmast", OpenMode::Exclusive);
        t.append({{"year", "2025-26"}, {"code", "E0001"}});
        t.append({{"year", "2026-27"}, {"code", "E0001"}});
    }
    // Set before the tag is built, because the filter of tyl takes the year from this global. Of
    // the two rows, record 1 is the one for 2025-26, so it alone enters the tag.
    globals().xyear = "2025-26";
    schema::buildTags(schema::table("empmast", Folder::Zarel), zarel() + "empmast", {"tyl"});
    Table t = Table::open(zarel() + "empmast");
    EXPECT_EQ(t.ordered("tyl"), std::vector<uint32_t>{1});
    // Set while the table is already open, so the condition must pick up the current value. Both
    // rows have code E0001; the year is what brings the count down to 1.
    globals().xcode = "E0001";
    EXPECT_EQ(t.count(t.where("code = xcode AND year = xyear")), 1u);
}
