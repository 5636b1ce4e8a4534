// Open Company: globals and caption, the in-place upgrades of an older company
// folder, salary dates, company2, the first-open pass, loan rates, the required
// fields and the menu.
#include "company/opencompany.h"

#include <gtest/gtest.h>

#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "company/companyform.h"
#include "company/dupcheck.h"
#include "company_fixture.h"
#include "fixtures/qtapp.h"
#include "shell/mainmenu.h"
#include "shell/companylock.h"
#include "company/pickers.h"

using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using schema::Folder;
using test::tagNamesOf;

namespace {

// The pointer is there only so that the registration runs during static initialisation, before the
// tests start. googletest takes ownership of the environment, so nothing here deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Every test starts with ABC12 set up for 2026-27 and its first-open flag already true, so open()
// skips the first-open pass unless a test clears that flag.
class OpenCompany : public test::CompanyFixture {
protected:
    void SetUp() override {
        CompanyFixture::SetUp();
        // The trailing blanks in the name are deliberate: the globals and the caption are expected
        // to carry "ABC TRADERS" without them.
        makeCompany("ABC12", "ABC TRADERS   ");
        setL1("ABC12", "2026-27", true);
        // The globals outlast a single test. A code left by an earlier one would break the check
        // that a refused opening leaves xccode empty.
        shell::globals().xccode.clear();
        setDupReportViewer([] {});
    }
    void TearDown() override {
        // A test may install a viewer that captures its own locals by reference, and those are
        // gone by now, so the viewer is dropped before the fixture is taken down.
        setDupReportViewer({});
        CompanyFixture::TearDown();
    }

    // Opens through the recorded message boxes and counts how often the picker is told to close:
    // once for a successful opening, not at all for a refused one.
    OpenReport open(const std::string& code = "ABC12") {
        OpenReport r = openCompany(code, ui::boxes(), [this] { ++pickerClosed; });
        return r;
    }
    // Returns the list by value, so the temporary Table ends with the statement and no handle
    // stays on the file when the next open() wants to change it.
    dbf::FieldList fieldsOf(const std::string& path) { return Table::open(path).fields(); }
    // Compares names without regard to case and gives nullptr when the field is absent. The result
    // points into the list passed in, so a temporary list serves only within the same expression.
    const dbf::FieldDef* field(const dbf::FieldList& fields, const std::string& name) {
        for (const auto& f : fields)
            if (test::upperText(f.name) == test::upperText(name)) return &f;
        return nullptr;
    }
    // Rewrites a table of the company folder with the definition's fields
    // transformed (the older layout).
    void rewrite(const std::string& name, Folder folder, const std::function<void(dbf::FieldList&)>& change) {
        // Starts from the current definition, so a test states only how the older layout differed.
        // Rows already in the table are not carried over, and no tags are passed on.
        dbf::FieldList f = schema::table(name, folder).fields;
        change(f);
        Table::create((folder == Folder::Zarel ? zarel() : companyDir()) + name, f);
    }
    QStringList texts() const { return boxes.texts(); }

    int pickerClosed = 0;
};

TEST_F(OpenCompany, SetsTheGlobalsAndTheCaption) {
    {
        // The exclusive handle lives in its own block because it must be released before open()
        // reads and updates the same table. The other tests that prepare a table do the same.
        Table t = Table::open(root + "company", OpenMode::Exclusive);
        t.replace(1, {{"userid", "TRACESUSR"}, {"pf_fix", true}, {"pf_rate", Decimal(10)}, {"cat", 12}});
    }
    const OpenReport r = open();
    ASSERT_EQ(r.outcome, OpenOutcome::Opened);
    const shell::Globals& g = shell::globals();
    EXPECT_EQ(g.xccode, "ABC12");
    EXPECT_EQ(g.xcname, "ABC TRADERS");
    EXPECT_EQ(g.xtanno, "MUMA12345B");
    EXPECT_EQ(g.xpanno, "AAACA1234A");
    EXPECT_EQ(g.xuserid, "TRACESUSR");
    EXPECT_EQ(g.xcat, 12);
    EXPECT_TRUE(g.xpffix);
    EXPECT_EQ(g.xpfrate, Decimal(10));
    // No required field is missing here, so the choice stays 0; the tests with a missing field
    // expect 2.
    EXPECT_EQ(g.xchoice, 0);
    EXPECT_EQ(pickerClosed, 1);
    EXPECT_EQ(window.windowTitle().toStdString(),
              "ABC TRADERS - (ABC12) | MUMA12345B | 2026-27 |   Tavrolenix - Software on Tax Deducted At Source  | "
              "Version  3.10");
    // an empty last date becomes 31 March of the year
    EXPECT_EQ(g.xl_date, Date(2026, 3, 31));
    // The derived date is written to the company row as well as to the globals. The year 2026-27
    // gives March 2026, the month in which its salary dates end.
    EXPECT_EQ(Table::open(root + "company").record(1).date("l_date"), Date(2026, 3, 31));
    EXPECT_TRUE(boxes.records().empty()) << texts().join("\n").toStdString();
}

TEST_F(OpenCompany, EveryCompanyPadIsAvailableAfterwards) {
    shell::globals().xuser = "ADMIN";
    shell::installMainMenu(&window);
    // Strips the '&' shortcut marks before comparing. A pad that is not found counts as disabled.
    auto padEnabled = [&](const QString& text) {
        for (QAction* a : window.menuBar()->actions())
            if (a->text().remove('&') == text) return a->isEnabled();
        return false;
    };
    // Checked before opening, so that the enabled state further down is shown to come from open().
    EXPECT_FALSE(padEnabled("Masters"));
    open();
    for (const char* pad : {"Company", "Masters", "Transaction", "Report", "Download CSI File", "Housekeeping"})
        EXPECT_TRUE(padEnabled(pad)) << pad;
}

TEST_F(OpenCompany, AnEmptyCodeOrOneThatCannotNameAFolderOpensNothing) {
    EXPECT_EQ(open("").outcome, OpenOutcome::NoCompany);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text, "No Company Exists");
    EXPECT_EQ(boxes.records()[0].flags, 48);
    // Joined to the root, this code would name the root folder itself instead of a company folder.
    // It gets its own outcome, Refused, unlike a well-formed code that has no row.
    EXPECT_EQ(open("A/../").outcome, OpenOutcome::Refused);
    // a code the list still had but whose row is gone
    EXPECT_EQ(open("ZZZ99").outcome, OpenOutcome::NoCompany);
    // After three failed openings the globals, the picker and the caption must all be as they
    // were.
    EXPECT_EQ(shell::globals().xccode, "");
    EXPECT_EQ(pickerClosed, 0);
    EXPECT_EQ(window.windowTitle(), "no company");
}

TEST_F(OpenCompany, PortalSignInsStayProtectedInTheGlobals) {
    const std::string stored = secrets::protect("Traces#1");
    {
        // The two columns cover both cases: password is already protected and must pass through
        // unchanged, itpassword is in clear and must be protected on opening.
        Table t = Table::open(root + "company", OpenMode::Exclusive);
        // an older table may still hold the income-tax password in clear
        t.replace(1, {{"password", stored}, {"itpassword", "Clear#2"}});
    }
    open();
    const shell::Globals& g = shell::globals();
    // Equality with the stored text shows that a protected value is not protected a second time.
    EXPECT_EQ(g.xpassword, stored);
    ASSERT_TRUE(secrets::isProtected(g.xitpassword));
    EXPECT_EQ(secrets::unprotect(g.xitpassword), "Clear#2");
    // and in the file, where the clear value is found nowhere
    const std::string onDisk = Table::open(root + "company").record(1).text("itpassword");
    EXPECT_EQ(secrets::unprotect(onDisk), "Clear#2");
    EXPECT_EQ(Table::open(root + "company").record(1).text("password"), stored);
    // Reads the raw bytes of the file instead of going through Table, so a clear value left
    // anywhere in it would be found, not just one in the current field.
    std::ifstream in(Table::resolve(root + "company"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.find("Clear#2"), std::string::npos);
}

// Older company folders are brought to the current layout in place, by field count.
TEST_F(OpenCompany, OlderTablesAreUpgradedByTheirFieldCount) {
    struct Case {
        const char* table;
        int fieldsBefore;
        int fieldsAfter;
    };
    // An ot_mast of 25 fields gains four and a dp_trans of 18 gains one. The other counts must
    // come out unchanged, so an upgrade cannot be applied twice.
    const Case cases[] = {
        {"ot_mast", 25, 29}, {"ot_mast", 29, 29}, {"ot_mast", 33, 33},
        {"dp_trans", 18, 19}, {"dp_trans", 19, 19},
    };
    for (const Case& c : cases) {
        // Cutting the definition from its end keeps the leading fields in order, which gives a
        // table with the field count the upgrade looks for.
        rewrite(c.table, Folder::Company, [&](dbf::FieldList& f) { f.resize(size_t(c.fieldsBefore)); });
        {
            Table t = Table::open(companyDir() + c.table, OpenMode::Exclusive);
            t.append({{"year", "2026-27"}, {"ccode", "ABC12"}});
        }
        open();
        const dbf::FieldList after = fieldsOf(companyDir() + c.table);
        EXPECT_EQ(int(after.size()), c.fieldsAfter) << c.table << " of " << c.fieldsBefore;
        // The rewrite left the table empty, so a count of one means that the row appended above
        // survived the upgrade.
        EXPECT_EQ(Table::open(companyDir() + c.table).count(), 1u) << c.table;
        // Only an ot_mast case starts with 25 fields and only a dp_trans case with 18, so the
        // count also picks the table whose new fields are checked.
        if (c.fieldsBefore == 25) {
            ASSERT_NE(field(after, "ussecl"), nullptr);
            EXPECT_EQ(field(after, "country")->width, 3);
            EXPECT_EQ(field(after, "ussec")->type, 'C');
            EXPECT_EQ(field(after, "ussecl")->width, 1);
        }
        if (c.fieldsBefore == 18) {
            ASSERT_NE(field(after, "fee"), nullptr);
            EXPECT_EQ(field(after, "fee")->width, 10);
        }
    }
}

TEST_F(OpenCompany, DeducteeCodesAreWidenedOnceWhenExtrfIsMissing) {
    for (const char* name : {"194A", "ot_mast"})
        rewrite(name, Folder::Company, [](dbf::FieldList& f) {
            for (auto& x : f)
                if (x.name == "ocode") x.width = 10;
        });
    {
        // The code fills all ten characters of the narrow field, so a widening that shifted or cut
        // the value would show.
        Table t = Table::open(companyDir() + "194A", OpenMode::Exclusive);
        t.append({{"ocode", "D123456789"}, {"year", "2026-27"}});
    }
    // The absence of extrf is what triggers the widening. Opening creates the table, and from then
    // on its presence marks the work as done.
    std::filesystem::remove(companyDir() + "extrf.dbf");
    open();
    EXPECT_TRUE(Table::exists(companyDir() + "extrf"));
    EXPECT_EQ(field(fieldsOf(companyDir() + "194A"), "ocode")->width, 16);
    EXPECT_EQ(field(fieldsOf(companyDir() + "ot_mast"), "ocode")->width, 16);
    EXPECT_EQ(Table::open(companyDir() + "194A").record(1).text("ocode"), "D123456789");

    // with extrf present a narrower code stays as it is
    rewrite("194B", Folder::Company, [](dbf::FieldList& f) {
        for (auto& x : f)
            if (x.name == "ocode") x.width = 10;
    });
    open();
    EXPECT_EQ(field(fieldsOf(companyDir() + "194B"), "ocode")->width, 10);
}

TEST_F(OpenCompany, ANarrowStatusIsWidenedAndFilledForSection195) {
    // One digit cannot hold the status 10 expected for one of the rows, so the field must be
    // widened before it is filled.
    rewrite("ot_mast", Folder::Company, [](dbf::FieldList& f) {
        for (auto& x : f)
            if (x.name == "status") x.width = 1;
    });
    struct Row {
        const char* section;
        const char* pan;
        int status;
        int expected;
    };
    // The fourth character of the PAN decides the status: H gives 3, A gives 10, P gives 2, C
    // gives 1 and F gives 7. The sixth row already has 4 and keeps it; the last is not section 195
    // and stays at 0.
    const Row rows[] = {
        {"195 ", "AAAHX1234K", 0, 3}, {"195 ", "AAAAX1234K", 0, 10}, {"195 ", "AAAPX1234K", 0, 2},
        {"195 ", "AAACX1234K", 0, 1}, {"195 ", "AAAFX1234K", 0, 7},  {"195 ", "AAAHX1234K", 4, 4},
        {"194C", "AAAHX1234K", 0, 0},
    };
    {
        Table t = Table::open(companyDir() + "ot_mast", OpenMode::Exclusive);
        for (const Row& r : rows) t.append({{"section", r.section}, {"panno", r.pan}, {"status", r.status}, {"year", "2026-27"}});
    }
    open();
    Table t = Table::open(companyDir() + "ot_mast");
    EXPECT_EQ(field(t.fields(), "status")->width, 2);
    // Record numbers start at 1, the array at 0.
    for (uint32_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(t.record(i + 1).number("status"), Decimal(rows[i].expected)) << rows[i].section << rows[i].pan;
}

TEST_F(OpenCompany, MissingTablesAreMadeAndLaterSectionsFollow194C) {
    // The index file goes with its table, so that neither is left to stand in for the other.
    // Removing a file that does not exist just returns false, so a table without a .tvx does no
    // harm here.
    for (const char* name : {"4LBA", "94IC", "194Q", "194S", "reqcpc"})
        for (const char* ext : {".dbf", ".tvx"}) std::filesystem::remove(companyDir() + name + ext);
    std::filesystem::remove(zarel() + "nnsc.dbf");
    // 194C with a column an upgrade added
    rewrite("194C", Folder::Company, [](dbf::FieldList& f) { f.push_back({"extra", 'C', 8}); });
    open();
    // The tags of the new tables are compared with the definition, while the fields of 194Q are
    // compared with 194C.
    for (const char* name : {"4LBA", "94IC", "194Q", "194S"})
        EXPECT_EQ(tagNamesOf(companyDir() + name), tagNamesOf(schema::table(name, Folder::Company))) << name;
    // The extra column proves the source of the layout: 194Q matches the 194C found in the folder,
    // not the definition, which lacks that column.
    EXPECT_EQ(fieldsOf(companyDir() + "194Q"), fieldsOf(companyDir() + "194C"));
    EXPECT_TRUE(Table::exists(companyDir() + "reqcpc"));
    EXPECT_TRUE(Table::exists(zarel() + "nnsc"));
    EXPECT_TRUE(boxes.records().empty()) << texts().join("\n").toStdString();
}

TEST_F(OpenCompany, TelephoneBecomesANumberOfTwentyDigitsKeepingItsValues) {
    struct Case {
        dbf::FieldDef before;
        const char* value;
        char typeAfter;
        int widthAfter;
        const char* valueAfter;
    };
    // A numeric width of 10 grows to 20. Text made only of digits becomes a number and loses its
    // leading zero, so 02212345678 reads 2212345678. Text with a dash stays text, and a field
    // already at 20 is left alone.
    const Case cases[] = {
        {{"telephone", 'N', 10, 0}, "9876543210", 'N', 20, "9876543210"},
        {{"telephone", 'C', 15, 0}, "02212345678", 'N', 20, "2212345678"},
        {{"telephone", 'C', 15, 0}, "022-1234567", 'C', 15, "022-1234567"},   // a number would lose the dash
        {{"telephone", 'N', 20, 0}, "9876543210", 'N', 20, "9876543210"},
    };
    for (const Case& c : cases) {
        rewrite("assessee", Folder::Zarel, [&](dbf::FieldList& f) {
            for (auto& x : f)
                if (x.name == "telephone") x = c.before;
        });
        {
            Table t = Table::open(zarel() + "assessee", OpenMode::Exclusive);
            // The value has to suit the older field type: a Decimal for a numeric column, text for
            // a character one.
            t.append({{"code", "E0001"}, {"year", "2025-26"},
                      {"telephone", c.before.type == 'N' ? dbf::Value(Decimal::parseOrZero(c.value)) : dbf::Value(c.value)}});
        }
        open();
        Table t = Table::open(zarel() + "assessee");
        const dbf::FieldDef* f = field(t.fields(), "telephone");
        EXPECT_EQ(f->type, c.typeAfter) << c.value;
        EXPECT_EQ(f->width, c.widthAfter) << c.value;
        const dbf::RecordView r = t.record(1);
        // The column may still be text after opening, so the value is read according to the type
        // found.
        EXPECT_EQ(f->type == 'N' ? r.number("telephone").toString() : r.text("telephone"), c.valueAfter);
    }
}

TEST_F(OpenCompany, SalaryDatesAreFilledAndMarchIsDueOn30April) {
    {
        Table t = Table::open(companyDir() + "192", OpenMode::Exclusive);
        // Three rows are made: one of the open year without dates, one of the open year with all
        // dates set, and one of another year without dates.
        t.append({{"ccode", "ABC12"}, {"year", "2026-27"}});
        dbf::Assignments set = {{"ccode", "ABC12"}, {"year", "2026-27"}};
        // Every month gets the same unlikely dates, so a date that opening refilled would stand
        // out.
        for (int m = 1; m <= 12; ++m) {
            set.emplace_back("d_date" + std::to_string(m), Date(2025, 6, 1));
            set.emplace_back("due" + std::to_string(m), Date(2025, 6, 9));
        }
        t.append(set);
        t.append({{"ccode", "ABC12"}, {"year", "2025-26"}});
    }
    open();
    Table t = Table::open(companyDir() + "192");
    const dbf::RecordView first = t.record(1);
    // Month 1 is April 2025 and month 12 is March 2026. Each checked date is the last day of its
    // month, due on the 7th of the next: month 11 gives 28 February 2026, due 7 March. March is
    // the exception, due 30 April.
    EXPECT_EQ(first.date("d_date1"), Date(2025, 4, 30));
    EXPECT_EQ(first.date("due1"), Date(2025, 5, 7));
    EXPECT_EQ(first.date("d_date11"), Date(2026, 2, 28));
    EXPECT_EQ(first.date("due11"), Date(2026, 3, 7));
    EXPECT_EQ(first.date("d_date12"), Date(2026, 3, 31));
    EXPECT_EQ(first.date("due12"), Date(2026, 4, 30));
    // a row whose dates are set changes only in its March due date
    EXPECT_EQ(t.record(2).date("d_date12"), Date(2025, 6, 1));
    EXPECT_EQ(t.record(2).date("due11"), Date(2025, 6, 9));
    // The March due date is replaced even when set: 9 June 2025 becomes 30 April 2026.
    EXPECT_EQ(t.record(2).date("due12"), Date(2026, 4, 30));
    // This row belongs to 2025-26, not the year being opened, so it gets no dates.
    EXPECT_TRUE(t.record(3).date("d_date1").isEmpty());
}

TEST_F(OpenCompany, TheFirstOpenRunsOnceAndAgainAfterAFailedPass) {
    setL1("ABC12", "2026-27", false);
    {
        // An open handle on one table, even without Exclusive, is enough to make the first-open
        // pass fail. It is released at the end of the block, so the next opening can succeed.
        Table held = Table::open(companyDir() + "dp_trans");
        const OpenReport r = open();
        EXPECT_TRUE(r.firstOpenRan);
        EXPECT_FALSE(r.firstOpen.ok());
    }
    // The flag is set only by a pass without faults; staying false is what makes the next opening
    // run it again.
    EXPECT_EQ(l1Of("ABC12", "2026-27"), false);

    const OpenReport second = open();
    EXPECT_TRUE(second.firstOpenRan);
    EXPECT_TRUE(second.firstOpen.ok());
    EXPECT_EQ(l1Of("ABC12", "2026-27"), true);
    EXPECT_EQ(tagNamesOf(companyDir() + "4LBB"), tagNamesOf(schema::table("4LBB", Folder::Company)));
    EXPECT_TRUE(boxes.texts().contains("Indexing Done !"));

    EXPECT_FALSE(open().firstOpenRan);
}

TEST_F(OpenCompany, AYearWithoutCompany2RowGetsOneAndAskForTheMissingFields) {
    makeCompany("XYZ34", "XYZ LTD", "2026-27", /*withCompany2=*/false);
    int formOpened = 0;
    // The opener runs during open() and checks that the choice is already 2 when the form comes
    // up.
    shell::registerOpener("ncomp", [&] {
        ++formOpened;
        EXPECT_EQ(shell::globals().xchoice, 2);
    });
    const OpenReport r = open("XYZ34");
    EXPECT_EQ(l1Of("XYZ34", "2026-27"), true);   // the new row ran the first open
    EXPECT_TRUE(r.firstOpenRan);
    // The vector is compared as a whole, so the order of the messages counts too.
    const std::vector<std::string> expected = {opentext::Category, opentext::Gstn, opentext::Email};
    EXPECT_EQ(r.requiredMessages, expected);
    for (const std::string& m : expected) EXPECT_TRUE(boxes.texts().contains(QString::fromStdString(m))) << m;
    // Three messages still lead to a single opening of the form.
    EXPECT_EQ(formOpened, 1);
}

TEST_F(OpenCompany, OnlyTheMissingEmailIsAskedFor) {
    {
        Table t = Table::open(root + "company2", OpenMode::Exclusive);
        t.replace(1, "c1", dbf::Value(""));
    }
    int formOpened = 0;
    shell::registerOpener("ncomp", [&] { ++formOpened; });
    const OpenReport r = open();
    EXPECT_EQ(r.requiredMessages, std::vector<std::string>{opentext::Email});
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].flags, 64);
    EXPECT_EQ(formOpened, 1);
    EXPECT_EQ(shell::globals().xchoice, 2);
}

TEST_F(OpenCompany, LoanRatesBelongToTheOpenCompanyOnly) {
    makeCompany("XYZ34", "XYZ LTD");
    setL1("XYZ34", "2026-27", true);
    ASSERT_FALSE(Table::exists(root + "int"));
    open("ABC12");
    // made with a row for every company, at zero
    {
        // The opening of ABC12 alone creates the table, yet XYZ34 has its row as well, hence the
        // count of 2.
        Table t = Table::open(root + "int");
        EXPECT_EQ(t.count(), 2u);
        EXPECT_TRUE(t.hasTag("ccodey"));
    }
    // A reference, so the checks below see what each later opening puts in the globals.
    const shell::Globals& g = shell::globals();
    EXPECT_TRUE(g.int_hou.isZero());
    EXPECT_TRUE(g.int_veh.isZero());
    {
        Table t = Table::open(root + "int", OpenMode::Exclusive);
        // Three different rates show which column feeds which global: hra_rate goes to int_hou,
        // pf_rate to int_oth and vh_rate to int_veh.
        t.replace(1, {{"hra_rate", Decimal(8)}, {"pf_rate", Decimal(9)}, {"vh_rate", Decimal(7)}});
        // Takes out the row of XYZ34, so its opening below finds none. A missing row gives 12,
        // whereas a row holding zero gives zero, as the first opening showed.
        t.remove(2);
    }
    open("ABC12");
    EXPECT_EQ(g.int_hou, Decimal(8));
    EXPECT_EQ(g.int_oth, Decimal(9));
    EXPECT_EQ(g.int_veh, Decimal(7));
    // a company without a row works with the defaults, not with the rates of the last one
    open("XYZ34");
    EXPECT_EQ(g.int_hou, Decimal(12));
    EXPECT_EQ(g.int_oth, Decimal(12));
    EXPECT_EQ(g.int_veh, Decimal(12));
}

TEST_F(OpenCompany, AnOlderRateTableGainsTheVehicleRate) {
    // An older layout without vh_rate; the rates it does hold must survive the added column.
    Table::create(root + "int", {{"ccode", 'C', 5}, {"year", 'C', 7}, {"hra_rate", 'N', 5, 2}, {"pf_rate", 'N', 5, 2}});
    {
        Table t = Table::open(root + "int", OpenMode::Exclusive);
        t.append({{"ccode", "ABC12"}, {"year", "2026-27"}, {"hra_rate", Decimal(8)}, {"pf_rate", Decimal(9)}});
    }
    open();
    const shell::Globals& g = shell::globals();
    EXPECT_EQ(g.int_hou, Decimal(8));
    // On the opening that adds the column, the vehicle rate falls back to 12 while the stored 8 is
    // still used for int_hou.
    EXPECT_EQ(g.int_veh, Decimal(12));
    EXPECT_TRUE(Table::open(root + "int").hasField("vh_rate"));
    {
        Table t = Table::open(root + "int", OpenMode::Exclusive);
        // Once the column exists, a stored rate is read like the others: 6 replaces the 12.
        t.replace(1, "vh_rate", Decimal(6));
    }
    open();
    EXPECT_EQ(g.int_veh, Decimal(6));
    EXPECT_TRUE(boxes.records().empty()) << texts().join("\n").toStdString();

    // any other failure to read the rates is reported
    {
        // The exclusive handle stays open across open(), so the rates cannot be read and the
        // failure must reach the user.
        Table held = Table::open(root + "int", OpenMode::Exclusive);
        open();
    }
    ASSERT_FALSE(boxes.records().empty());
    EXPECT_TRUE(boxes.records().back().text.startsWith("The loan interest rates could not be read"));
}

TEST_F(OpenCompany, EndsWithTheDuplicateCheck) {
    {
        Table t = Table::open(companyDir() + "ot_mast", OpenMode::Exclusive);
        // The two rows agree in year, code, name and section and differ only in the PAN, which is
        // enough to count as duplicates.
        for (const char* pan : {"AAAPB1111C", "AAAPB2222C"})
            t.append({{"year", "2026-27"}, {"ocode", "D1"}, {"name", "Same"}, {"panno", pan}, {"section", "194C"}});
    }
    int reports = 0;
    // Takes the place of the empty viewer from SetUp, so the report can be counted.
    setDupReportViewer([&] { ++reports; });
    EXPECT_TRUE(open().duplicates);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(boxes.texts().last(), kDuplicateMessage);
}

}  // namespace

namespace {

// Records what each box said and which company the globals named while it was up.
class GlobalsAtEachBox : public ui::MessageBoxHandler {
public:
    // The handler in use is saved in the initialiser list, before the body installs this object.
    // Until it is destroyed, boxes shown come here and not to the fixture's recorder.
    explicit GlobalsAtEachBox(std::vector<int> answers) : answers_(std::move(answers)), previous_(ui::messageBoxHandler()) {
        ui::setMessageBoxHandler(this);
    }
    // Putting the earlier handler back matters because the installed pointer would otherwise refer
    // to a destroyed object.
    ~GlobalsAtEachBox() override { ui::setMessageBoxHandler(previous_); }
    int show(const ui::MessageRecord& box) override {
        texts.push_back(box.text);
        companies.push_back(shell::globals().xccode);
        // Answers are handed out in order; once they are used up, each further box gets Ok.
        return next_ < answers_.size() ? answers_[next_++] : ui::answer::Ok;
    }
    std::vector<QString> texts;
    std::vector<std::string> companies;

private:
    std::vector<int> answers_;
    size_t next_ = 0;
    // Kept only to be put back, not owned.
    ui::MessageBoxHandler* previous_;
};

TEST_F(OpenCompany, ACompanyHeldElsewhereOpensReadOnlySayingWhoHoldsIt) {
    // Another company is opened first, so there is a code for the globals to show while the boxes
    // for ABC12 are up.
    makeCompany("OWN01", "OWN TRADERS");
    setL1("OWN01", "2026-27", true);
    ASSERT_EQ(open("OWN01").outcome, OpenOutcome::Opened);
    const std::string abc = root + "ABC12/";
    const std::string lockFile = abc + "tavopen.lck";
    // The lock file holds UTF-8, so Ö and ä take two bytes each. The boxes must show them as the
    // proper letters.
    const std::string held = "host=DESK-\xC3\x96STLICH-07\nuser=kavit\xC3\xA4\npid=4242\nsince=27/12/2026 18:05:41\n";
    // The temporary stream closes at the end of the statement, so the lock is complete on disk
    // before ABC12 is opened.
    std::ofstream(lockFile) << held;
    {
        // Two boxes are expected: No answers the question whether the other copy has ended, and Ok
        // closes the read-only notice.
        GlobalsAtEachBox seen({ui::answer::No, ui::answer::Ok});   // that copy has not ended
        const OpenReport r = open();
        EXPECT_EQ(r.outcome, OpenOutcome::Opened);
        EXPECT_TRUE(r.readOnly);
        // An ASSERT, because the next check indexes the second text.
        ASSERT_EQ(seen.texts.size(), 2u);
        EXPECT_TRUE(seen.texts[1].startsWith(QString::fromUtf8("The company ABC12 is open in another copy of the program:\nuser kavitä on "
                                                               "computer DESK-ÖSTLICH-07 (process 4242), since 27/12/2026 18:05:41.\n"
                                                               "It is opened here read-only")))
            << seen.texts[1].toStdString();
        // while the lock is asked about, the pads show the company open before
        EXPECT_EQ(seen.companies, (std::vector<std::string>{"OWN01", "OWN01"}));
    }
    EXPECT_EQ(shell::globals().xccode, "ABC12");
    EXPECT_TRUE(shell::companyReadOnly());
    EXPECT_TRUE(window.windowTitle().contains("READ-ONLY")) << window.windowTitle().toStdString();
    EXPECT_EQ(shell::lockedCompany(), "");   // OWN01 is closed here, and no lock is kept for ABC12
    // no write reaches its tables, and Company > Modify is refused
    const uint32_t before = Table::open(abc + "dp_trans").recCount();
    try {
        // Opening the table still works, as the counts before and after show; it is the append
        // that must throw. ADD_FAILURE is reached only if it does not.
        Table t = Table::open(abc + "dp_trans");
        t.append({{"year", "2026-27"}, {"dno", "X1"}});
        ADD_FAILURE() << "a write went through";
    } catch (const dbf::DbfError& e) {
        EXPECT_NE(std::string(e.what()).find("read-only in this copy"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Table::open(abc + "dp_trans").recCount(), before);
    std::vector<std::string> told;
    const ui::Ask ask = [&](const std::string& t, int) { told.push_back(t); return ui::answer::Ok; };
    EXPECT_FALSE(handToCompanyForm(kModeModify, "ABC12", ask));
    ASSERT_EQ(told.size(), 1u);
    // The form's message comes as single-byte text, so ä is the one byte E4 here, not the two
    // bytes of the lock file.
    EXPECT_NE(told[0].find("kavit\xE4"), std::string::npos) << told[0];
    // The same request for OWN01 goes through, so the refusal concerns the held company and not
    // Modify in general.
    EXPECT_TRUE(handToCompanyForm(kModeModify, "OWN01", ask));
    // the holder's lock is as it was
    std::ifstream in(lockFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), held);
    in.close();
    // once that copy let go, the company opens for writing again
    std::filesystem::remove(lockFile);
    ASSERT_EQ(open().outcome, OpenOutcome::Opened);
    EXPECT_FALSE(shell::companyReadOnly());
    // An append that was still refused would throw out of the test and fail it, so no further
    // check is needed.
    Table(Table::open(abc + "dp_trans")).append({{"year", "2026-27"}, {"dno", "X1"}});
}

TEST_F(OpenCompany, OpeningTakesTheLockAndClosingTheCompanyRemovesIt) {
    const std::string lockFile = companyDir() + "tavopen.lck";
    ASSERT_EQ(open().outcome, OpenOutcome::Opened);
    std::ifstream in(lockFile);
    std::string first;
    // The lines are read in the order in which the lock is written: host, user, pid.
    std::getline(in, first);
    // rfind with position 0 matches only at the start, so this tests for the prefix.
    EXPECT_EQ(first.rfind("host=", 0), 0u);
    std::string user, pid;
    std::getline(in, user);
    std::getline(in, pid);
    // The lock must name this very process, since the tests run the opening themselves.
    EXPECT_EQ(pid, "pid=" + std::to_string(getpid()));
    in.close();
    // Closing the company form in delete mode lets go of the open company, and its lock file has
    // to go with it.
    closeCompanyForm(kModeDelete, ui::boxes());
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST_F(OpenCompany, HousekeepingIsRefusedWhenAnotherCopyTookTheCompanyOver) {
    const std::string lockFile = companyDir() + "tavopen.lck";
    ASSERT_EQ(open().outcome, OpenOutcome::Opened);
    // Overwrites the lock this process has just taken. The pass must therefore look at the file
    // again and not rely on the earlier opening.
    std::ofstream(lockFile) << "host=DESK-ÖSTLICH-07\nuser=kavitä\npid=4242\nsince=27/12/2026 18:05:41\n";
    const PassResult r = housekeepingPass();
    ASSERT_EQ(r.faults.size(), 1u);
    // The fault names the holder in single-byte text, Ö as D6 and ä as E4, and ends with the
    // reason this work is refused instead of the read-only notice.
    EXPECT_EQ(r.faults[0], "The company ABC12 is open in another copy of the program:\nuser kavit\xE4 on computer "
                           "DESK-\xD6STLICH-07 (process 4242), since 27/12/2026 18:05:41.\nThis work runs only in the "
                           "copy that holds the company.");
    // with the company back, it runs
    std::filesystem::remove(lockFile);
    // Removing the other copy's lock is enough: the pass runs without the company being opened
    // again.
    EXPECT_TRUE(housekeepingPass().ok());
}

}  // namespace
