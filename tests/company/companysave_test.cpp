// Creating, modifying and deleting a company on a temporary data folder: the rows of
// three years, the folder with its templates and salary dates, the sign-ins kept
// protected, the refusal of a code that lives on, the question about data left in a
// folder, and the index set built when the form closes.
#include "company/companysave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <functional>

#include "company/companyform_fixture.h"
#include "fixtures/peer.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"

using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using tav::ui::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace {

// Runs the company saves, the index building and the salary date calculation against real tables,
// then reads those tables back to check what was stored. Most tests create a company first, change
// or delete it through the same calls the form uses, and compare live rows by year. The message
// boxes are scripted: the innermost ScriptedMessageBoxes in scope supplies the answers and records
// the texts. These labels are the years a creation for 2026-27 writes; the salary dates of a label
// run from April of the year before to March of its first year.
const char* const kYears[] = {"2026-27", "2027-28", "2028-29"};

// Holds the steps the tests share. Record numbers from rowsByYear serve as handles into the
// tables, but only until deleteYear packs them; after that they must be looked up again.
class CompanySaveTest : public test::AppFolderTest {
protected:
    // Sets the shared open year and passes the same year as the argument, so the two cannot
    // disagree. The boxes come from whichever script the calling test has in scope.
    SaveResult create(const CompanyFields& f, const std::string& year = "2026-27") {
        shell::globals().xyear = year;
        return createCompany(f, year, ui::boxes());
    }

    // The live rows of an application table, by year.
    std::map<std::string, uint32_t> rowsByYear(const char* table, const std::string& code = "ABC12") {
        // The map has one entry per year, so a second live row of the same year would replace the
        // first. Its size counts years, not rows; tests that need the number of records use
        // recCount.
        std::map<std::string, uint32_t> out;
        const Table t = Table::open(root + table);
        t.forEach([&](const dbf::RecordView& r) {
            if (r.text("ccode") == code) out[r.text("year")] = r.recno();
        });
        return out;
    }

    // Marks the code's rows of a year deleted, as Delete Company does, and packs as
    // the form does when it opens next.
    void deleteYear(const std::string& year, const std::string& code = "ABC12") {
        // Two answers are needed, Yes for the question and Ok for the message that reports the
        // outcome. The script lives only in this helper, so these boxes don't appear in the
        // records of the calling test.
        ScriptedMessageBoxes yes{ui::answer::Yes, ui::answer::Ok};
        // A fatal check leaves only this helper, not the test that called it. The tests that
        // depend on the rows being gone check that themselves afterwards.
        ASSERT_EQ(deleteCompany(code, year, ui::boxes()), SaveResult::Saved);
        prepareCompanyTables(ui::boxes());
    }
};

}  // namespace

TEST_F(CompanySaveTest, NewCompanyWritesThreeYearsAndBuildsItsFolder) {
    ScriptedMessageBoxes boxes;
    CompanyFields f = test::validCompany();
    // The blank and the quote must come back unchanged from the protected form. Both sign-ins are
    // also unusual enough to be searched for later in the raw files of the data folder.
    f.password = "Pa ss\"w0rd";
    f.itpassword = "It#Pass 9";
    ASSERT_EQ(create(f), SaveResult::Saved);
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
    // A successful creation also makes the new code the current company in the shared globals.
    EXPECT_EQ(shell::globals().xccode, "ABC12");

    const auto company = rowsByYear("company");
    const auto company2 = rowsByYear("company2");
    ASSERT_EQ(company.size(), 3u);
    ASSERT_EQ(company2.size(), 3u);
    {
        const Table t = Table::open(root + "company");
        // Steps forward with each label, so it relies on the order of kYears: 2026-27 expects 31
        // March 2026, 2027-28 expects 31 March 2027 and 2028-29 expects 31 March 2028.
        int fy = 2026;
        for (const char* y : kYears) {
            SCOPED_TRACE(y);
            const dbf::RecordView r = t.record(company.at(y));
            EXPECT_EQ(r.text("cname"), "ACME TOOLS LIMITED");
            EXPECT_EQ(r.text("cadd1"), "12 Park Street");
            EXPECT_EQ(r.text("ccity"), "New Delhi");
            EXPECT_EQ(r.text("cadd5"), "New Delhi");
            EXPECT_EQ(r.text("cstate"), "DELHI");
            // The state code is compared raw so that its leading blank counts: code 9 has to fill
            // two characters as a blank and a 9.
            EXPECT_EQ(std::string(r.raw(r.index("cstatecode"))), " 9");
            EXPECT_EQ(std::string(r.raw(r.index("c_r_stcode"))), " 9");
            EXPECT_FALSE(r.boolean(r.index("caddchange")));
            EXPECT_EQ(r.number("cat"), Decimal(9));
            EXPECT_EQ(r.text("tan_no"), "DELA12345B");
            EXPECT_EQ(r.text("userid"), "ACMEUSER");
            EXPECT_EQ(r.date("l_date"), Date(fy++, 3, 31));
            EXPECT_FALSE(r.boolean(r.index("pf_fix")));
            EXPECT_EQ(r.number("pf_rate"), Decimal(12));
            EXPECT_EQ(r.number("tax_method"), Decimal(1));
            // The stored text must carry the protection and still give back exactly what was
            // typed. Checking only one of the two would miss either a clear password or an
            // unreadable one.
            EXPECT_TRUE(secrets::isProtected(r.text("password")));
            EXPECT_EQ(secrets::unprotect(r.text("password")), std::optional<std::string>("Pa ss\"w0rd"));
            EXPECT_EQ(secrets::unprotect(r.text("itpassword")), std::optional<std::string>("It#Pass 9"));
        }
        // The second table holds the same values in all three years, so nothing here depends on
        // the year. Category 9 is stored as K in c24, and n1 stays 0 because the category is not a
        // government one.
        const Table t2 = Table::open(root + "company2");
        for (const char* y : kYears) {
            const dbf::RecordView r = t2.record(company2.at(y));
            EXPECT_EQ(r.text("c24"), "K");
            EXPECT_EQ(r.number("n2"), Decimal(1));
            EXPECT_EQ(r.text("c14"), "07AAACA1234B1Z5");
            EXPECT_EQ(r.text("c1"), "accounts@acme.in");
            EXPECT_EQ(r.text("ctele"), "23456789");
            EXPECT_EQ(r.text("c_r_tele"), "9812345678");
            EXPECT_EQ(r.number("n1"), Decimal(0));
            EXPECT_FALSE(r.boolean(r.index("l1")));
        }
    }

    // the folder: templates, salary dates, employee folder, return folders
    const std::string dir = companyDir();
    for (std::string_view file : kNewCompanyTemplates) {
        // Index files in the template list are passed over, since the tags are checked separately
        // once the form has closed.
        if (!file.ends_with(".cdx")) {
            EXPECT_TRUE(paths::findExisting(dir + std::string(file))) << file;
        }
    }
    EXPECT_TRUE(Table::exists(dir + "zarel/empmast"));
    EXPECT_TRUE(fs::is_directory(dir + "zarel/form2d"));
    for (const char* form : {"24", "26", "27"}) EXPECT_TRUE(fs::is_directory(dir + "RETURN/" + form)) << form;
    {
        const Table t = Table::open(dir + "192");
        // One row for each of the three years, in year order: record 1 is 2026-27 and record 3 is
        // 2028-29.
        ASSERT_EQ(t.recCount(), 3u);
        const dbf::RecordView r = t.record(1);
        EXPECT_EQ(r.text("year"), "2026-27");
        EXPECT_EQ(r.date("d_date1"), Date(2025, 4, 30));
        EXPECT_EQ(r.date("d_date11"), Date(2026, 2, 28));
        EXPECT_EQ(r.date("d_date12"), Date(2026, 3, 31));
        // Tax for a month falls due on the 7th of the next one, so April 2025 gives 7 May 2025.
        // March is the exception and runs to 30 April.
        EXPECT_EQ(r.date("due1"), Date(2025, 5, 7));
        EXPECT_EQ(r.date("due11"), Date(2026, 3, 7));
        EXPECT_EQ(r.date("due12"), Date(2026, 4, 30));
        EXPECT_EQ(r.number("t_ded1"), Decimal(0));
        EXPECT_EQ(t.record(3).text("year"), "2028-29");
        // February 2028 has 29 days, so a fixed month length would fail in this row, while the
        // first row expects 28.
        EXPECT_EQ(t.record(3).date("d_date11"), Date(2028, 2, 29));
        EXPECT_EQ(t.record(3).date("due12"), Date(2028, 4, 30));
    }

    // read by a reader that is not ours
    std::string failure;
    const auto seen = test::readByDbfread(root, &failure);
    // The check must be fatal, because at() would throw on an empty map and hide the reader's own
    // failure text.
    ASSERT_FALSE(seen.empty()) << failure;
    EXPECT_EQ(seen.at("company.dbf").second, 3);
    EXPECT_EQ(seen.at("company2.dbf").second, 3);
    EXPECT_EQ(seen.at("ABC12/192.dbf"), std::make_pair(51, 3));
    // Collects the first three characters of each row's password into a set, so a single S1: in
    // the output means that every row carries the same mark. Error output is merged in, so a
    // failing script shows up in the comparison below.
    const std::string stored = test::runCommand(
        "/usr/bin/python3 -c \"import dbfread,sys;print(sorted({(r.get('PASSWORD') or r.get('password'))[:3] for r in "
        "dbfread.DBF(sys.argv[1])}))\" '" + root + "company.dbf' 2>&1");
    EXPECT_EQ(stored, "['S1:']\n");

    // no clear sign-in anywhere in the data folder
    EXPECT_TRUE(test::filesContaining(root, "Pa ss\"w0rd").empty());
    EXPECT_TRUE(test::filesContaining(root, "It#Pass 9").empty());

    // the closing builds the index set
    closeCompanyForm(kModeNew, ui::boxes());
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(test::tagNamesOf(root + "company"), (std::set<std::string>{"ccode", "cname", "year", "ccodey"}));
    EXPECT_EQ(test::tagNamesOf(dir + "dp_trans"),
              (std::set<std::string>{"ccode", "year", "dp_date", "yeardno", "yearsect", "yeardate"}));
    EXPECT_EQ(test::tagNamesOf(dir + "192"), (std::set<std::string>{"ccode", "year"}));
    EXPECT_EQ(test::tagNamesOf(dir + "ot_mast").size(), 6u);
    EXPECT_EQ(test::tagNamesOf(dir + "dep_adj").size(), 7u);
    EXPECT_EQ(test::tagNamesOf(dir + "sdep_adj").size(), 5u);
    EXPECT_EQ(test::tagNamesOf(dir + "194A").size(), 12u);
    EXPECT_TRUE(test::tagNamesOf(dir + "4LBA").empty());
    // 193 came with the catalogue's tags; they stay, the name-and-date order without the code
    EXPECT_EQ(test::tagNamesOf(dir + "193").size(), 15u);
    {
        Table t = Table::open(dir + "194A", OpenMode::Shared);
        t.append({{"ccode", "ABC12"}, {"year", "2026-27"}, {"ocode", "D0001"}, {"oname", "SHARMA"},
                  {"date", Date(2025, 4, 2)}});
        // The name is padded to 50 characters, 6 for SHARMA and 44 blanks, and the date follows as
        // year, month and day. The row has a company code, yet the key must not begin with it.
        EXPECT_EQ(t.keyOf("onamedat", 1), std::string("SHARMA") + std::string(44, ' ') + "20250402");
        Table s = Table::open(dir + "193", OpenMode::Shared);
        s.append({{"ocode", "D0001"}, {"oname", "SHARMA"}, {"date", Date(2025, 4, 2)}});
        EXPECT_EQ(s.keyOf("onamedat", 1), std::string("SHARMA") + std::string(44, ' ') + "20250402");
    }
    {
        // challans in the order of their dates, April before May
        Table t = Table::open(dir + "dp_trans", OpenMode::Shared);
        // The May challan goes in first and becomes record 1, the April one record 2. Only an
        // order by date gives 2 before 1; the order of entry would give 1 before 2.
        t.append({{"ccode", "ABC12"}, {"year", "2026-27"}, {"dno", "C2"}, {"dp_date", Date(2025, 5, 1)}});
        t.append({{"ccode", "ABC12"}, {"year", "2026-27"}, {"dno", "C1"}, {"dp_date", Date(2025, 4, 2)}});
        EXPECT_EQ(t.ordered("yeardate"), (std::vector<uint32_t>{2, 1}));
    }
}

TEST_F(CompanySaveTest, GovernmentFieldsAreKeptOnlyForGovernmentCategories) {
    ScriptedMessageBoxes boxes;
    // Fills in every government field whatever the category is, so that the save, and not the
    // input, decides what is kept. Categories up to 8 also lose their PAN, which must not stop the
    // save.
    auto typedGovernment = [](const std::string& code, int category) {
        CompanyFields f = test::validCompany(code);
        f.category = category;
        f.pan = category <= 8 ? "" : f.pan;
        f.paoCode = "Pao 7";
        f.ddoCode = "Ddo 9";
        f.ministry = 12;
        f.ministryOther = "Other";
        f.paoReg = "Preg";
        f.ddoReg = "Dreg";
        f.ain = "1234567";
        return f;
    };
    ASSERT_EQ(create(typedGovernment("GOV01", 3)), SaveResult::Saved);
    ASSERT_EQ(create(typedGovernment("TRU01", 12)), SaveResult::Saved);
    const Table t = Table::open(root + "company2");
    const dbf::RecordView gov = t.record(rowsByYear("company2", "GOV01").at("2026-27"));
    EXPECT_EQ(gov.text("c24"), "D");
    EXPECT_EQ(gov.text("c18"), "Pao 7");
    EXPECT_EQ(gov.text("c19"), "Ddo 9");
    EXPECT_EQ(gov.number("n1"), Decimal(12));
    EXPECT_EQ(gov.text("c16"), "Other");
    EXPECT_EQ(gov.text("c20"), "Preg");
    EXPECT_EQ(gov.text("c21"), "Dreg");
    EXPECT_EQ(gov.text("c22"), "1234567");
    // The same values were typed for this company, but category 12 is not a government one, so the
    // text fields must be stored blank and the ministry as 0.
    const dbf::RecordView trust = t.record(rowsByYear("company2", "TRU01").at("2026-27"));
    EXPECT_EQ(trust.text("c24"), "T");
    for (const char* field : {"c18", "c19", "c16", "c20", "c21", "c22"}) EXPECT_EQ(trust.text(field), "") << field;
    EXPECT_EQ(trust.number("n1"), Decimal(0));
    // a government deductor without PAN is a valid company
    EXPECT_EQ(Table::open(root + "company").record(rowsByYear("company", "GOV01").at("2026-27")).text("cpan_no"), "");
}

TEST_F(CompanySaveTest, ACodeWithLiveRowsInAnyYearIsNeverCreatedAgain) {
    {
        ScriptedMessageBoxes quiet;
        ASSERT_EQ(create(test::validCompany(), "2027-28"), SaveResult::Saved);
    }
    ScriptedMessageBoxes boxes;
    // Two things are tried at once: the code is typed in small letters, and the open year 2026-27
    // has no row of its own. It must still match ABC12, and the message names the year where the
    // live row was found.
    EXPECT_EQ(create(test::validCompany("abc12"), "2026-27"), SaveResult::Refused);
    EXPECT_EQ(boxes.texts(), QStringList{"This code is already entered for 2027-28"});
    EXPECT_EQ(rowsByYear("company").size(), 3u);
    EXPECT_EQ(rowsByYear("company").count("2026-27"), 0u);

    // only the open year deleted: the later years still live, so still refused
    deleteYear("2027-28");
    ScriptedMessageBoxes again;
    EXPECT_EQ(create(test::validCompany(), "2027-28"), SaveResult::Refused);
    EXPECT_EQ(again.texts(), QStringList{"This code is already entered for 2028-29"});

    // a code that is no safe folder name is refused before anything is written
    ScriptedMessageBoxes bad;
    // Joined to the data folder, this code would lead back to the data folder itself instead of to
    // a folder of its own.
    EXPECT_EQ(create(test::validCompany("A/../"), "2026-27"), SaveResult::Refused);
    ASSERT_EQ(bad.records().size(), 1u);
    EXPECT_TRUE(bad.texts()[0].startsWith("The company code"));
}

TEST_F(CompanySaveTest, DataLeftInTheFolderIsKeptOrRebuiltAsTheUserAnswers) {
    {
        ScriptedMessageBoxes quiet;
        ASSERT_EQ(create(test::validCompany()), SaveResult::Saved);
    }
    const std::string dir = companyDir();
    {
        // One row goes into a ledger table and one into an employee table, because the answer Yes
        // treats the two differently. The tables close with this block, before the company is
        // deleted.
        Table m = Table::open(dir + "ot_mast", OpenMode::Shared);
        m.append({{"ccode", "ABC12"}, {"year", "2026-27"}, {"ocode", "D0001"}, {"name", "SHARMA"}});
        Table a = Table::open(dir + "zarel/assessee", OpenMode::Shared);
        a.append({{"year", "2026-27"}, {"code", "E0001"}, {"name", "VERMA"}});
    }
    // All three years have to go, as one live row would refuse the code before the question about
    // the folder is reached. Deleting leaves the folder and its tables in place.
    for (const char* y : kYears) deleteYear(y);
    ASSERT_TRUE(rowsByYear("company").empty());

    const QString question = "Some Data related to this Code was previously entered,which was Deleted later on, "
                             "still exist. Overwrite it ";
    {
        // No: the company is attached to what its folder holds; only the open year's rows
        ScriptedMessageBoxes boxes{ui::answer::No};
        ASSERT_EQ(create(test::validCompany()), SaveResult::Saved);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text, question);
        EXPECT_EQ(boxes.records()[0].flags, ui::style::YesNo + ui::style::Question);
        EXPECT_EQ(rowsByYear("company").size(), 1u);
        EXPECT_EQ(rowsByYear("company2").size(), 1u);
        // Still three rows: attaching to an existing folder must not add the salary dates a second
        // time.
        EXPECT_EQ(Table::open(dir + "192").recCount(), 3u);
        EXPECT_EQ(Table::open(dir + "ot_mast").liveCount(), 1u);
    }
    // The company attached above has a live row again, which must be removed before the code can
    // be created once more.
    deleteYear("2026-27");
    {
        // Yes: the ledger tables start again from the templates; the employees stay
        ScriptedMessageBoxes boxes{ui::answer::Yes};
        ASSERT_EQ(create(test::validCompany()), SaveResult::Saved);
        EXPECT_EQ(boxes.texts(), QStringList{question});
        EXPECT_EQ(rowsByYear("company").size(), 3u);
        EXPECT_EQ(rowsByYear("company2").size(), 3u);
        EXPECT_EQ(Table::open(dir + "192").recCount(), 3u);
        // recCount also counts rows that are only marked deleted, so 0 shows that the ledger table
        // was started afresh and not just cleared by marks.
        EXPECT_EQ(Table::open(dir + "ot_mast").recCount(), 0u);
        EXPECT_EQ(Table::open(dir + "zarel/assessee").liveCount(), 1u);
    }
    // a code without data in a folder is created without the question
    ScriptedMessageBoxes none;
    ASSERT_EQ(create(test::validCompany("NEW01")), SaveResult::Saved);
    EXPECT_TRUE(none.records().empty());
}

TEST_F(CompanySaveTest, ACodeAnotherCopyMadeMeanwhileIsRefusedUnderTheLock) {
    {
        ScriptedMessageBoxes quiet;
        ASSERT_EQ(create(test::validCompany()), SaveResult::Saved);
    }
    for (const char* y : kYears) deleteYear(y);
    ASSERT_TRUE(rowsByYear("company").empty());
    // Both answers are tried because each leads to a different way of creating the company, and
    // either one must look for live rows again after the question.
    for (const int answer : {ui::answer::No, ui::answer::Yes}) {
        // while this copy asks about the folder's data, another copy makes the code
        std::vector<std::string> shown;
        // Stands in for the message boxes and uses the moment of the question. The first look for
        // live rows has passed by then, so only a second look can find the row added here.
        const ui::Ask ask = [&](const std::string& text, int) {
            shown.push_back(text);
            // Matches the start of the question only. Without this test the refusal message that
            // follows would add a second row.
            if (text.rfind("Some Data related", 0) == 0) {
                Table c = Table::open(root + "company");
                // The name holds single bytes above the ASCII range. The letters r and h after the
                // escapes are not hex digits, so each escape ends where it should.
                c.append({{"ccode", "ABC12"}, {"year", "2027-28"}, {"cname", "Other desk's J\xFCrgen & S\xF6hne"}});
            }
            return answer;
        };
        // Set here directly because the test calls createCompany with its own ask function and
        // does not go through create.
        shell::globals().xyear = "2026-27";
        EXPECT_EQ(createCompany(test::validCompany(), "2026-27", ask), SaveResult::Refused) << answer;
        ASSERT_EQ(shown.size(), 2u) << answer;
        EXPECT_EQ(shown[1], "This code is already entered for 2027-28") << answer;
        // the other copy's row alone; nothing of this copy's written
        EXPECT_EQ(rowsByYear("company"), (std::map<std::string, uint32_t>{{"2027-28", rowsByYear("company")["2027-28"]}}));
        EXPECT_TRUE(rowsByYear("company2").empty()) << answer;
        // Clears the other copy's row so that the second answer starts from the same state. The
        // delete must succeed although company2 has no row for that year.
        deleteYear("2027-28");
    }
}

TEST_F(CompanySaveTest, ModifyRewritesTheOpenYearAndTheSignInsOfEveryYear) {
    ScriptedMessageBoxes boxes;
    CompanyFields f = test::validCompany();
    f.password = "First Pw";
    f.itpassword = "First It";
    ASSERT_EQ(create(f), SaveResult::Saved);
    const auto rows = rowsByYear("company");
    {
        Table t = Table::open(root + "company", OpenMode::Shared);
        // Puts in values that differ from those of a new company, 31 March and 12, so that a
        // modify that rewrote these fields would be noticed.
        t.replace(rows.at("2026-27"), {{"l_date", Date(2026, 3, 30)}, {"pf_rate", Decimal(10)}});
    }

    LoadedCompany loaded = loadCompany("ABC12", "2026-27");
    ASSERT_TRUE(loaded.found);
    ASSERT_TRUE(loaded.hasCompany2);
    // Loading hands the sign-ins back blank. A blank one must therefore mean "keep what is stored"
    // when the fields are saved, or each modify would wipe the passwords.
    EXPECT_TRUE(loaded.fields.password.empty());
    EXPECT_TRUE(loaded.fields.itpassword.empty());
    EXPECT_EQ(loaded.fields.tanCircle, "Ward 1(1)");
    EXPECT_EQ(loaded.fields.email, "accounts@acme.in");
    CompanyFields m = loaded.fields;
    m.address[0] = "1 Mall Road";
    m.email = "tax@acme.in";
    // The user id belongs to the sign-ins and must reach all three years, while the address, email
    // and category changed around it must stay within 2026-27.
    m.userid = "NEWUSER";
    m.category = 10;
    ASSERT_EQ(modifyCompany(m, "2026-27", ui::boxes()), SaveResult::Saved);

    const Table t = Table::open(root + "company");
    // The record numbers taken before the modify are still good, because it rewrites rows in place
    // and nothing has been packed.
    EXPECT_EQ(t.record(rows.at("2026-27")).text("cadd1"), "1 Mall Road");
    EXPECT_EQ(t.record(rows.at("2026-27")).number("cat"), Decimal(10));
    EXPECT_EQ(t.record(rows.at("2027-28")).text("cadd1"), "12 Park Street");
    EXPECT_EQ(t.record(rows.at("2027-28")).number("cat"), Decimal(9));
    // the Last Date and PF settings belong to their own windows
    EXPECT_EQ(t.record(rows.at("2026-27")).date("l_date"), Date(2026, 3, 30));
    EXPECT_EQ(t.record(rows.at("2026-27")).number("pf_rate"), Decimal(10));
    for (const char* y : kYears) {
        const dbf::RecordView r = t.record(rows.at(y));
        EXPECT_EQ(r.text("userid"), "NEWUSER") << y;
        EXPECT_EQ(secrets::unprotect(r.text("password")), std::optional<std::string>("First Pw")) << y;
        EXPECT_EQ(secrets::unprotect(r.text("itpassword")), std::optional<std::string>("First It")) << y;
    }
    const auto rows2 = rowsByYear("company2");
    const Table t2 = Table::open(root + "company2");
    EXPECT_EQ(t2.record(rows2.at("2026-27")).text("c1"), "tax@acme.in");
    // The letter follows the category: 9 was stored as K, and the change to 10 must turn it into M
    // in the open year.
    EXPECT_EQ(t2.record(rows2.at("2026-27")).text("c24"), "M");
    EXPECT_EQ(t2.record(rows2.at("2027-28")).text("c1"), "accounts@acme.in");

    // a typed password reaches every year; the other one stays
    m.password = "Second Pw";
    // Only the password is filled in this time. The other sign-in is still blank from the load, so
    // its first value has to survive in every year.
    ASSERT_EQ(modifyCompany(m, "2026-27", ui::boxes()), SaveResult::Saved);
    const Table again = Table::open(root + "company");
    for (const char* y : kYears) {
        EXPECT_EQ(secrets::unprotect(again.record(rows.at(y)).text("password")), std::optional<std::string>("Second Pw"));
        EXPECT_EQ(secrets::unprotect(again.record(rows.at(y)).text("itpassword")), std::optional<std::string>("First It"));
    }
    EXPECT_TRUE(test::filesContaining(root, "Second Pw").empty());
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
}

TEST_F(CompanySaveTest, ModifyOfAYearWithoutStatementFieldsMakesTheirRow) {
    ScriptedMessageBoxes boxes;
    ASSERT_EQ(create(test::validCompany()), SaveResult::Saved);
    {
        Table t = Table::open(root + "company2", OpenMode::Shared);
        // Leaves the company row of 2027-28 without its partner, so loading still finds the
        // company but reports the second half as absent.
        t.remove(rowsByYear("company2").at("2027-28"));
    }
    LoadedCompany loaded = loadCompany("ABC12", "2027-28");
    ASSERT_TRUE(loaded.found);
    EXPECT_FALSE(loaded.hasCompany2);
    CompanyFields m = loaded.fields;
    m.email = "tax@acme.in";
    m.telephone = "5551234";
    m.gst = kGstNo;
    ASSERT_EQ(modifyCompany(m, "2027-28", ui::boxes()), SaveResult::Saved);
    const auto rows2 = rowsByYear("company2");
    ASSERT_EQ(rows2.size(), 3u);
    const dbf::RecordView r = Table::open(root + "company2").record(rows2.at("2027-28"));
    EXPECT_EQ(r.text("c1"), "tax@acme.in");
    EXPECT_EQ(r.text("ctele"), "5551234");
    // With kGstNo the field holds 2, where a company with a GST number holds 1. The K below comes
    // from the category, which the company row still had.
    EXPECT_EQ(r.number("n2"), Decimal(2));
    EXPECT_EQ(r.text("c24"), "K");
    EXPECT_FALSE(r.boolean(r.index("l1")));
}

TEST_F(CompanySaveTest, DeleteMarksOnlyTheOpenYearsRows) {
    {
        ScriptedMessageBoxes quiet;
        ASSERT_EQ(create(test::validCompany()), SaveResult::Saved);
    }
    {
        // the question and its outcome go to the window that asks
        std::vector<std::string> told;
        ScriptedMessageBoxes none;
        // Passes its own ask function while a script is also in scope. Both the question and the
        // outcome must reach the function, and the script must stay empty.
        EXPECT_EQ(deleteCompany("ABC12", "2026-27",
                                [&](const std::string& text, int) {
                                    told.push_back(text);
                                    return ui::answer::No;
                                }),
                  SaveResult::Kept);
        EXPECT_EQ(told, (std::vector<std::string>{"Are you Sure ", "Record Not Deleted"}));
        EXPECT_TRUE(none.records().empty());
    }
    {
        ScriptedMessageBoxes boxes{ui::answer::No, ui::answer::Ok};
        EXPECT_EQ(deleteCompany("ABC12", "2026-27", ui::boxes()), SaveResult::Kept);
        EXPECT_EQ(boxes.texts(), (QStringList{"Are you Sure ", "Record Not Deleted"}));
        EXPECT_EQ(boxes.records()[1].flags, ui::style::Exclamation);
        EXPECT_EQ(rowsByYear("company").size(), 3u);
    }
    ScriptedMessageBoxes boxes{ui::answer::Yes, ui::answer::Ok};
    EXPECT_EQ(deleteCompany("ABC12", "2026-27", ui::boxes()), SaveResult::Saved);
    EXPECT_EQ(boxes.texts(), (QStringList{"Are you Sure ", "Record Deleted"}));
    EXPECT_EQ(boxes.records()[0].flags, ui::style::YesNo + ui::style::Question);
    EXPECT_EQ(boxes.records()[1].flags, ui::style::Exclamation);
    for (const char* table : {"company", "company2"}) {
        const auto rows = rowsByYear(table);
        EXPECT_EQ(rows.count("2026-27"), 0u) << table;
        EXPECT_EQ(rows.size(), 2u) << table;
        EXPECT_EQ(Table::open(root + table).recCount(), 3u) << table;   // marked, not removed
    }
    EXPECT_TRUE(Table::exists(companyDir() + "ot_mast"));
    EXPECT_TRUE(Table::exists(companyDir() + "zarel/empmast"));
}

// With writes to company2 failing, each save is refused with its message, and once
// the tables are opened again (which finishes a change its journal kept) the two
// tables show the change whole or not at all.
TEST_F(CompanySaveTest, ASaveWhoseSecondTableFailsIsStoredWholeOrNotAtAll) {
    // Idle tables are dropped first so that the next open is a real one; that open is what
    // finishes a change kept in the journal. Without it the counts could come from the state
    // before that.
    auto years = [&](const char* table, const std::string& code) {
        dbf::testing::forgetIdleTables();
        return rowsByYear(table, code).size();
    };
    auto text = [&](const char* table, const char* field) {
        dbf::testing::forgetIdleTables();
        return Table::open(root + table).record(rowsByYear(table).at("2026-27")).text(field);
    };
    {
        ScriptedMessageBoxes quiet;
        ASSERT_EQ(create(test::validCompany()), SaveResult::Saved);
    }
    CompanyFields other = test::validCompany();
    other.code = "XYZ34";
    other.name = "Façade Trading Pvt Ltd";
    // Loaded while writes still work, so the failure set later hits the save alone.
    LoadedCompany loaded = loadCompany("ABC12", "2026-27");
    ASSERT_TRUE(loaded.found);
    CompanyFields changed = loaded.fields;
    changed.address[0] = "1 Mall Road";
    changed.email = "tax@acme.in";

    // One save with the message it must end in and a way to judge the result. The save is kept as
    // a function so that it runs only after the write failure has been switched on.
    struct Case {
        const char* what;
        std::function<SaveResult()> save;
        const char* told;
        // true: stored, false: not stored; nothing when the two tables disagree
        std::function<std::optional<bool>()> stored;
    };
    // The delete has to come last, because the modify check looks up the 2026-27 row and at()
    // would throw once that row is gone.
    const Case cases[] = {
        {"new", [&] { return create(other); }, "The company could not be saved: ",
         [&]() -> std::optional<bool> {
             const size_t a = years("company", "XYZ34"), b = years("company2", "XYZ34");
             if (a == 3 && b == 3) return true;
             if (a == 0 && b == 0) return false;
             return std::nullopt;
         }},
        {"modify", [&] { return modifyCompany(changed, "2026-27", ui::boxes()); }, "The company could not be saved: ",
         [&]() -> std::optional<bool> {
             const bool a = text("company", "cadd1") == "1 Mall Road", b = text("company2", "c1") == "tax@acme.in";
             if (a != b) return std::nullopt;
             return a;
         }},
        {"delete", [&] { return deleteCompany("ABC12", "2026-27", ui::boxes()); }, "The company could not be deleted: ",
         [&]() -> std::optional<bool> {
             const size_t a = years("company", "ABC12"), b = years("company2", "ABC12");
             // Deleting one of three years leaves 2 in both tables if it was stored and 3 in both
             // if it was not. A 2 against a 3 means only one table was changed.
             if (a == 2 && b == 2) return true;
             if (a == 3 && b == 3) return false;
             return std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        ScriptedMessageBoxes boxes{ui::answer::Yes, ui::answer::Ok};
        dbf::testing::failWritesTo("company2.dbf", EIO);
        const SaveResult r = c.save();
        // Writes must work again before stored() runs, since finishing a change from the journal
        // writes to company2 as well.
        dbf::testing::failWritesTo("", 0);
        EXPECT_EQ(r, SaveResult::Refused) << c.what;
        ASSERT_FALSE(boxes.texts().isEmpty()) << c.what;
        // Looks at the last box, because the delete shows its question first. Only the start is
        // compared; the rest of the text is left open.
        EXPECT_TRUE(boxes.texts().last().startsWith(QString::fromUtf8(c.told))) << c.what << ": " << boxes.texts().join("|").toStdString();
        const std::optional<bool> stored = c.stored();
        ASSERT_TRUE(stored.has_value()) << c.what << ": company and company2 disagree";
        // Either outcome is accepted, but rows that do exist must have their folder. The name is
        // turned into a string because comparing two char pointers would compare addresses.
        if (*stored && std::string(c.what) == "new") {
            EXPECT_TRUE(Table::exists(root + "XYZ34/ot_mast")) << "rows finished from the journal find their folder";
        }
    }
}

TEST_F(CompanySaveTest, TheIndexSetKeepsWhatATableHoldsAndReportsWhatItCannotBuild) {
    ScriptedMessageBoxes boxes;
    ASSERT_EQ(create(test::validCompany()), SaveResult::Saved);
    const std::string dir = companyDir();
    // a section table indexed by the full catalogue before (Housekeeping)
    schema::buildTags(schema::table("194C", schema::Folder::Company), dir + "194c");
    ASSERT_EQ(test::tagNamesOf(dir + "194c").size(), 15u);
    ncindex(ui::boxes());
    const std::set<std::string> tags = test::tagNamesOf(dir + "194c");
    // Still 15, so the run neither dropped the tags it doesn't build itself nor added a second
    // copy of those it does.
    EXPECT_EQ(tags.size(), 15u);
    for (const char* kept : {"yearocod", "dnodat", "bankadd"}) EXPECT_TRUE(tags.count(kept)) << kept;
    const std::vector<dbf::TagDef> held = Table::open(dir + "194c").tags();
    // Names are compared in small letters, so the case in which the index stores them doesn't
    // matter.
    const auto nameDate = std::find_if(held.begin(), held.end(), [](const dbf::TagDef& t) { return test::lower(t.name) == "onamedat"; });
    ASSERT_NE(nameDate, held.end());
    EXPECT_EQ(nameDate->key, "oname+DTOS(date)");
    EXPECT_TRUE(boxes.records().empty());

    // a table held open elsewhere is reported once, and the others are still built
    {
        // The exclusive hold lasts to the end of this block, which is why ncindex is called inside
        // it and cannot get at dep_adj.
        Table held = Table::open(dir + "dep_adj", OpenMode::Exclusive);
        Table d = Table::open(dir + "dp_trans", OpenMode::Exclusive);
        // Removes the tags of a table that is free to be indexed, so that finding six of them
        // later proves this run built them. The close that follows matters, as an open exclusive
        // table would block its own rebuild.
        d.deleteAllTags();
        d.close();
        ncindex(ui::boxes());
    }
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Some tables could not be indexed:\n=> "));
    EXPECT_TRUE(boxes.texts()[0].contains("dep_adj"));
    EXPECT_EQ(test::tagNamesOf(dir + "dp_trans").size(), 6u);
}

TEST(SalaryDates, FollowTheFinancialYear) {
    // Index 0 is April and 11 is March. This label covers April 2027 to March 2028, so it takes in
    // both a 29 February and the step from December to a due date in January of the next year.
    const SalaryDates d = salaryDates("2028-29");
    EXPECT_EQ(d.monthEnd[0], Date(2027, 4, 30));
    EXPECT_EQ(d.monthEnd[8], Date(2027, 12, 31));
    EXPECT_EQ(d.monthEnd[10], Date(2028, 2, 29));
    EXPECT_EQ(d.due[8], Date(2028, 1, 7));
    EXPECT_EQ(d.due[10], Date(2028, 3, 7));
    EXPECT_EQ(d.due[11], Date(2028, 4, 30));
}
