// Master housekeeping: bulk deletions that leave no payment without its master and
// no tax without its employee, and the transfer of last year's masters.
#include "company/masterhousekeeping.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

#include <filesystem>
#include <map>
#include <set>

#include "company/masterhousekeeping_form.h"
#include "fixtures/fixtures.h"
#include "fixtures/writegroups.h"
#include "fixtures/qtapp.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/templates.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::Table;
using schema::Folder;
namespace answer = ui::answer;

namespace {

// Runs during static initialisation, ahead of the tests; GoogleTest owns the object from here on,
// and the constant exists only to make the call happen.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Strips blanks at both ends only; tabs and line ends stay. A text of nothing but blanks becomes
// empty.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// Gives each test its own application folder with company AB123 and working year 2026-27. Tests
// fill the tables through master() and payment(), run the code, then reopen the tables to see what
// was written.
class Housekeeping : public ::testing::Test {
protected:
    // The order matters: the globals are reset before the folder, company and year are put in, so
    // nothing of an earlier test carries over, and setidir() comes once all of these and the
    // company tables are in place. If an assertion fails here, GoogleTest skips the test body but
    // still calls TearDown.
    void SetUp() override {
        app = fs::path(tmp.path()) / "app";
        fs::create_directories(app / "AB123");
        paths::setAppDir(app.string());
        shell::resetGlobals();
        shell::clearOpeners();
        shell::globals().xwdir = app.string() + "/";
        shell::prepareAppFolder();
        auto& g = shell::globals();
        g.xccode = "AB123";
        g.xyear = "2026-27";
        for (const char* t : {"ot_mast", "194C", "194J", "sdep_adj"})
            schema::createTable(schema::table(t, Folder::Company), at({"AB123", t}), true);
        ASSERT_TRUE(shell::setidir());
        tav::test::requireWriteGroupsBelow(at({"AB123"}));
    }
    // The openers and the application folder outlive a single test, so they are cleared while tmp,
    // a member, still exists.
    void TearDown() override {
        shell::clearOpeners();
        paths::setAppDir({});
    }

    // Joins the parts below the application folder; an empty list gives the folder itself. Parts
    // must be relative, because appending an absolute path would replace everything before it.
    std::string at(std::initializer_list<const char*> parts) const {
        fs::path p = app;
        for (const char* part : parts) p /= part;
        return p.string();
    }

    // The table is opened for this one statement and let go at its end, so no handle is left when
    // the code under test opens ot_mast. Fields in more are added after the five that identify the
    // master.
    void master(const char* year, const char* code, const char* section, const char* name, dbf::Assignments more = {}) {
        dbf::Assignments a{{"ccode", "AB123"}, {"year", year}, {"ocode", code}, {"section", section}, {"name", name}};
        a.insert(a.end(), more.begin(), more.end());
        Table::open(at({"AB123", "ot_mast"})).append(a);
    }

    // The section is the name of the table and is not written as a field, so the choice of table
    // alone ties a payment to its section.
    void payment(const char* section, const char* year, const char* code, int amount) {
        Table::open(at({"AB123", section})).append(
            {{"ccode", "AB123"}, {"year", year}, {"dno", "P1"}, {"ocode", code}, {"amount", amount}});
    }

    // Every live master of the working year as "code section".
    std::set<std::string> liveMasters(const std::string& year) {
        // A set makes the comparison independent of row order, but two masters with the same code
        // and section would show as one entry.
        std::set<std::string> out;
        Table t = Table::open(at({"AB123", "ot_mast"}));
        for (uint32_t r : t.rows()) {
            auto v = t.record(r);
            if (trimmed(v.text("year")) == year) out.insert(trimmed(v.text("ocode")) + " " + trimmed(v.text("section")));
        }
        return out;
    }

    // The ticked rows of a list by code (and section, where two rows share a code).
    static void tick(PickList& list, const std::string& code, const std::string& section = {}) {
        // Without a section, each row with the code is ticked. A code that is not in the list
        // ticks nothing and raises no error, so a misspelt one shows up only in later checks.
        for (int i = 0; i < list.size(); ++i)
            if (list.rows()[size_t(i)].code == code && (section.empty() || list.rows()[size_t(i)].section == section))
                list.setTicked(i, true);
    }

    tav::test::TempDir tmp;
    fs::path app;
};

}  // namespace

// Each master stands for one way of tying it to a payment: by exact code, by section and by year.
// Only A01 in 194C has a payment that meets all three.
TEST_F(Housekeeping, DeducteeMastersNamedByAPaymentOfTheYearStay) {
    master("2026-27", "A01", "194C", "ZED");
    master("2026-27", "A0", "194C", "ALPHA");      // a shorter code than the one with payments
    master("2026-27", "B01", "194C", "BOTH");
    master("2026-27", "B01", "194J", "BOTH");      // the same code in a second section
    master("2026-27", "C01", "194J", "CHARLIE");
    master("2025-26", "A0", "194C", "ALPHA");      // another year
    payment("194C", "2026-27", "A01", 0);          // named, even for no amount
    payment("194J", "2025-26", "C01", 900);        // a payment of another year

    PickList list = buildDeducteeDeletionList();
    std::vector<std::string> shown;
    for (const auto& r : list.rows()) shown.push_back(r.section + " " + r.name);
    // Sorted by section, then by name: ZED was entered first but comes last within 194C.
    EXPECT_EQ(shown, (std::vector<std::string>{"194C ALPHA", "194C BOTH", "194C ZED", "194J BOTH", "194J CHARLIE"}));
    EXPECT_TRUE(Table::exists(at({"AB123", "t_mast"})));

    {
        // Nothing is ticked yet, so the call must report that and leave the list usable for the
        // real deletion below. The braces end this script before the next one is set up.
        ui::ScriptedMessageBoxes boxes{answer::Ok};
        EXPECT_TRUE(deleteDeducteeMasters(list, ui::boxes()).nothingSelected);
        EXPECT_EQ(boxes.texts(), QStringList{"Nothing has been selected"});
        EXPECT_EQ(boxes.records()[0].flags, 64);
    }

    // Four ticks in all: A01, A0 and C01 by code, and B01 only in 194J. B01 in 194C stays unticked
    // to show that a deletion goes by code and section together.
    for (const char* code : {"A01", "A0", "C01"}) tick(list, code);
    tick(list, "B01", "194J");
    Table marks = Table::open(list.path());
    EXPECT_EQ(marks.count([](const dbf::RecordView& r) { return r.text("cert_no") == "X"; }), 4u);
    // Closed before the deletion, so this test holds no handle on the scratch table while the list
    // is being worked through.
    marks.close();

    ui::ScriptedMessageBoxes boxes{answer::Ok};
    const DeletionResult r = deleteDeducteeMasters(list, ui::boxes());
    // Only A01 is refused. A0 goes although A01 begins with the same characters, and C01 goes
    // because its payment is of 2025-26. A refusal does not stop the rows after it.
    EXPECT_EQ(boxes.texts(), QStringList{"Entry exist for Code A01 Name ZED\nUnder Section 194C\nUnable to Delete"});
    EXPECT_EQ(r.refused, std::vector<std::string>{"A01"});
    EXPECT_EQ(liveMasters("2026-27"), (std::set<std::string>{"A01 194C", "B01 194C"}));
    EXPECT_EQ(liveMasters("2025-26"), (std::set<std::string>{"A0 194C"}));

    // no payment of the year is left without its master
    for (const char* section : {"194C", "194J"}) {
        Table t = Table::open(at({"AB123", section}));
        for (uint32_t row : t.rows()) {
            auto v = t.record(row);
            // The 2025-26 payment to C01 has to be passed over, as the C01 master of 2026-27 was
            // rightly deleted and the check would fail on it.
            if (trimmed(v.text("year")) != "2026-27") continue;
            EXPECT_TRUE(liveMasters("2026-27").count(trimmed(v.text("ocode")) + " " + section)) << v.text("ocode");
        }
    }
}

// Five masters of 2025-26 each try one rule of the transfer: P01 takes the new rate, Q01 keeps its
// own, R01 finds none, S01 loses its foreign details and T01 meets a code already in use. Z01 is a
// year too old to be offered.
TEST_F(Housekeeping, LastYearsMastersComeOverWithTheWorkingYearsRates) {
    // The rate table lies in the application folder, not the company's, and SetUp does not create
    // it.
    schema::createTable(schema::table("trate", Folder::App), at({"trate"}), true);
    Table::open(at({"trate"})).append({{"year", "2026-27"}, {"section", "194C"}, {"no", 1}, {"sno", 1},
                                       {"trate", Decimal(1)}, {"cess", Decimal(0)}, {"total_rat", Decimal(1)}});
    // This 194J row is of 2025-26 only. If the transfer took rates from the old year, R01 could
    // come over with 10 where 0 is expected.
    Table::open(at({"trate"})).append({{"year", "2025-26"}, {"section", "194J"}, {"no", 2}, {"sno", 1},
                                       {"trate", Decimal(10)}, {"total_rat", Decimal(10)}});
    master("2025-26", "p01 ", "194C", "RAMESH KUMAR",
           {{"tds_r_at", 1}, {"status", 1}, {"s_status", 1}, {"trate", Decimal(2)}, {"surcharge", Decimal(5)},
            {"cert_no", "OLD"}, {"panno", "ABCPR1234K"}, {"add1", "Main Road"}});
    master("2025-26", "Q01", "194J", "LOW RATE", {{"tds_r_at", 2}, {"trate", Decimal::parseOrZero("0.5")}, {"lrate", Decimal::parseOrZero("0.5")},
                                                  {"cert_no", "CERT9"}, {"cdate", Date(2025, 5, 1)}});
    master("2025-26", "R01", "194J", "NO RATE ROW", {{"tds_r_at", 1}, {"status", 2}, {"s_status", 1}});
    master("2025-26", "S01", "195", "ABROAD", {{"tds_r_at", 2}, {"country", 5}, {"nature", 3}, {"ussec", "90"}});
    master("2025-26", "T01", "194C", "TAKEN");
    master("2026-27", "T01", "194J", "Already Here", {{"panno", "KEEPME123K"}});
    master("2024-25", "Z01", "194C", "OLDER");

    PickList list = buildTransferList();
    ASSERT_EQ(list.size(), 5);
    {
        ui::ScriptedMessageBoxes boxes{answer::Ok};
        EXPECT_FALSE(checkTransferSelection(list, ui::boxes()));
        EXPECT_EQ(boxes.texts(), QStringList{"Nothing has been Selected !"});
        EXPECT_EQ(boxes.records()[0].flags, 32);
    }
    // Ticks all five, T01 included, so that the skip is decided by the transfer and not by the
    // selection.
    list.setAll(true);
    ui::ScriptedMessageBoxes boxes{answer::Ok};
    const TransferResult r = transferMasters(list, ui::boxes());
    EXPECT_EQ(boxes.texts(), QStringList{"Data Transfered"});
    // T01 is skipped although the master already there is under 194J and the incoming one under
    // 194C: a code taken in the working year blocks the transfer whatever the section.
    EXPECT_EQ(r.skipped, std::vector<std::string>{"T01"});

    // Keyed by the code as text() returns it, untrimmed, so rows.at("P01") throws if the code kept
    // its lower case. A second row with the same code would replace the first here and not raise
    // the count.
    std::map<std::string, uint32_t> rows;
    Table m = Table::open(at({"AB123", "ot_mast"}));
    for (uint32_t row : m.rows())
        if (trimmed(m.record(row).text("year")) == "2026-27") rows[m.record(row).text("ocode")] = row;
    // Four transferred masters plus the T01 that was there before.
    ASSERT_EQ(rows.size(), 5u);

    auto p = m.record(rows.at("P01"));   // upper case, without blanks
    EXPECT_EQ(p.text("name"), "Ramesh Kumar");
    EXPECT_EQ(p.text("panno"), "ABCPR1234K");
    EXPECT_EQ(p.text("add1"), "Main Road");
    // The old rate of 2 and surcharge of 5 give way to the 2026-27 row for 194C: rate 1, total 1
    // and no surcharge.
    EXPECT_EQ(p.number("trate"), Decimal(1));
    EXPECT_EQ(p.number("surcharge"), Decimal(0));
    EXPECT_EQ(p.number("total_rat"), Decimal(1));
    EXPECT_EQ(p.text("cert_no"), "");
    auto q = m.record(rows.at("Q01"));   // its own rate, without its certificate
    EXPECT_EQ(q.number("trate"), Decimal::parseOrZero("0.5"));
    EXPECT_EQ(q.number("lrate"), Decimal::parseOrZero("0.5"));
    EXPECT_EQ(q.text("cert_no"), "");
    EXPECT_TRUE(q.date("cdate").isEmpty());
    auto n = m.record(rows.at("R01"));   // no rate of its kind in the working year
    EXPECT_EQ(n.number("trate"), Decimal(0));
    EXPECT_EQ(n.number("total_rat"), Decimal(0));
    auto s = m.record(rows.at("S01"));
    // Country 5 and "90" were set in the old year; neither may follow the master into the new one.
    EXPECT_EQ(s.number("country"), Decimal(0));
    EXPECT_EQ(s.text("ussec"), "");
    EXPECT_EQ(m.record(rows.at("T01")).text("panno"), "KEEPME123K");

    // the list offers the year before the working year
    shell::globals().xyear = "2025-26";
    // With 2025-26 as the working year the list moves back to 2024-25, where Z01 is the only
    // master. The changed year does not reach other tests, since SetUp sets it again.
    PickList older = buildTransferList();
    ASSERT_EQ(older.size(), 1);
    EXPECT_EQ(older.rows()[0].code, "Z01");
}

// E1, E2, E3 and E5 differ in where their tax or challan link lies, E4 has a salary and E6 has
// nothing against a deletion. E6 is declined by the user instead.
TEST_F(Housekeeping, EmployeesWithTaxOfTheYearOrTheNextAreKept) {
    struct Employee {
        const char* code;
        const char* name;
        int salary;
    };
    const Employee people[] = {{"E1", "ANAND", 0},  {"E2", "BALA", 0},  {"E3", "CHITRA", 0},
                               {"E4", "DEVI", 500000}, {"E5", "ESWAR", 0}, {"E6", "FARAH", 0}};
    {
        Table a = Table::open(at({"AB123", "zarel", "assessee"}));
        Table e = Table::open(at({"AB123", "zarel", "empmast"}));
        for (const auto& p : people)
            for (const char* year : {"2025-26", "2026-27", "2027-28"}) {
                // Each employee gets a row for last year, this year and the next in both tables,
                // so the checks can tell which years a deletion touches.
                a.append({{"year", year}, {"code", p.code}, {"name", p.name}, {"t_salary", p.salary}});
                e.append({{"year", year}, {"code", p.code}, {"name", p.name}});
            }
        // E1 had tax last year only; E2 this year; E3 next year
        for (uint32_t r : e.rows()) {
            auto v = e.record(r);
            const std::string code = trimmed(v.text("code")), year = trimmed(v.text("year"));
            // Tax of last year does not protect an employee, tax of the working year does: E1 can
            // be deleted, E2 cannot.
            if ((code == "E1" && year == "2025-26") || (code == "E2" && year == "2026-27")) e.replace(r, "tax4", 1200);
            // The next year counts too, and through another field, t_ded1 where the others use
            // tax4.
            if (code == "E3" && year == "2027-28") e.replace(r, "t_ded1", 300);
        }
        // E5: a challan link of the year
        Table::open(at({"AB123", "sdep_adj"})).append({{"year", "2026-27"}, {"ecode", "E5"}, {"month", 3}});
        // A row for E1 in a third table, which the deletion is expected to leave in place.
        Table::open(at({"AB123", "zarel", "ass2"})).append({{"year", "2026-27"}, {"code", "E1"}});
    }

    PickList list = buildEmployeeDeletionList();
    std::vector<std::string> codes;
    for (const auto& r : list.rows()) codes.push_back(r.code);
    // DEVI is missing because of her salary of 500000; the others have 0.
    EXPECT_EQ(codes, (std::vector<std::string>{"E1", "E2", "E3", "E5", "E6"}));   // by name, no salary only
    {
        ui::ScriptedMessageBoxes boxes{answer::Ok};
        EXPECT_TRUE(deleteEmployees(list, ui::boxes()).nothingSelected);
        EXPECT_EQ(boxes.records()[0].text, "Nothing has been Selected !");
    }
    for (const char* c : {"E1", "E2", "E3", "E5", "E6"}) tick(list, c);

    // One answer for each box, in list order: Yes confirms E1, three Ok close the refusals of E2,
    // E3 and E5, and No declines E6. A refused employee is therefore not asked about first; a
    // further question would shift the later answers.
    ui::ScriptedMessageBoxes boxes{answer::Yes, answer::Ok, answer::Ok, answer::Ok, answer::No};
    const DeletionResult r = deleteEmployees(list, ui::boxes());
    EXPECT_TRUE(boxes.notes().isEmpty()) << boxes.notes().join("|").toStdString();
    EXPECT_EQ(boxes.texts()[0], "Are you Sure to delete E1");
    EXPECT_EQ(boxes.texts()[1], "Tax has been deducted from Employee E2 BALA in 2026-27\nUnable to Delete");
    EXPECT_EQ(r.deleted, std::vector<std::string>{"E1"});
    // E6 is in neither list: declining the question is not a refusal by the check.
    EXPECT_EQ(r.refused, (std::vector<std::string>{"E2", "E3", "E5"}));
    // The global is left on the last employee dealt with, even though that deletion was declined.
    EXPECT_EQ(shell::globals().xcode, "E6");

    for (const char* table : {"assessee", "empmast"}) {
        Table t = Table::open(at({"AB123", "zarel", table}));
        // Equal counts mean no row marked as deleted is still in the file.
        EXPECT_EQ(t.recCount(), t.liveCount()) << table << " is packed";
        std::set<std::string> left;
        for (uint32_t row : t.rows())
            left.insert(trimmed(t.record(row).text("code")) + " " + trimmed(t.record(row).text("year")));
        EXPECT_EQ(left.count("E1 2025-26"), 1u) << table;
        // Deleting E1 removes the working year and the year after it; the row of 2025-26 stays as
        // the record of a past year.
        EXPECT_EQ(left.count("E1 2026-27") + left.count("E1 2027-28"), 0u) << table;
        for (const char* kept : {"E2", "E3", "E5", "E6"})
            for (const char* year : {"2026-27", "2027-28"})
                EXPECT_EQ(left.count(std::string(kept) + " " + year), 1u) << table << " " << kept << " " << year;
    }
    EXPECT_EQ(Table::open(at({"AB123", "zarel", "ass2"})).liveCount(), 1u);
}

// Drives the window through its grid and button. ALPHA is row 0 and gets ticked, BETA is row 1 and
// must survive.
TEST_F(Housekeeping, TheDeletionWindowTicksWritesAndCloses) {
    master("2026-27", "A0", "194C", "ALPHA");
    master("2026-27", "B0", "194C", "BETA");
    registerMasterHousekeepingOpeners();
    ASSERT_TRUE(shell::hasOpener("bdoth") && shell::hasOpener("ytrans") && shell::hasOpener("bdsal"));

    BulkDeleteOtherWindow w(buildDeducteeDeletionList());
    w.show();
    QTableView* grid = w.grid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), "Name of the Payee");

    {
        // With nothing ticked the button only shows the message; the window has to stay open so
        // that the user can still choose.
        ui::ScriptedMessageBoxes boxes{answer::Ok};
        w.deleteButton()->click();
        EXPECT_EQ(boxes.texts(), QStringList{"Nothing has been selected"});
        EXPECT_TRUE(w.isVisible());
    }
    // a click on the mark toggles it; X typed on the current row sets it
    emit grid->clicked(grid->model()->index(1, 0));
    // The second click takes back the first, which leaves BETA unticked for the deletion below.
    emit grid->clicked(grid->model()->index(1, 0));
    EXPECT_FALSE(w.list().ticked(1));
    grid->setCurrentIndex(grid->model()->index(0, 2));   // a name cell hands the focus back to the mark
    EXPECT_EQ(grid->currentIndex().column(), 0);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "X");
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effect can be checked on the next line.
    QCoreApplication::sendEvent(grid, &x);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "X");
    // The mark is already in t_mast before the button is pressed: ticking writes through to the
    // table and does not wait for the deletion.
    EXPECT_EQ(Table::open(at({"AB123", "t_mast"})).count([](const dbf::RecordView& r) { return r.text("cert_no") == "X"; }),
              1u);

    // No answer is scripted, because ALPHA has no payment and so no refusal has to be
    // acknowledged. The window closes by itself after the deletion.
    ui::ScriptedMessageBoxes boxes;
    w.deleteButton()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(liveMasters("2026-27"), std::set<std::string>{"B0 194C"});
}
