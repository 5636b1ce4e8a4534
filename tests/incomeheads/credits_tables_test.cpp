// The credit windows' logic on a fixture employee: the other employers' serials and
// the opening's clean-up, the other credits' upgrade and rows, the tax deposits'
// summaries, the landlords on the own row, and the road of one employee through the
// three windows to the tax payable.
#include "taxengine/engine_fixture.h"

#include "incomeheads/landlord.h"
#include "incomeheads/ndeposit.h"
#include "incomeheads/othemp.h"
#include "incomeheads/tds16a.h"
#include "platform/ui/messagebox.h"
#include "taxengine/rows.h"

using namespace tav;
using namespace tav::test;
using namespace tav::incomeheads;
using dbf::Date;

namespace {

// The assessment year; the payments and deductions it covers are dated 01/04/2025 to 31/03/2026,
// and the self-assessment payments below come after that.
constexpr const char* kYear = "2026-27";

// An employee of the company with the credit tables of the employee folder.
void addCreditEmployee(EngineCompany& c, const std::string& code, const dbf::Assignments& assessee = {}) {
    // The employee must exist first, because the credit tables are created inside the employee's
    // folder.
    c.addEmployee(code, kYear, assessee);
    // The schema knows the certificate table as "tds16a" while the file is created as "TDS16A", so
    // the tests also exercise finding a table whose name differs in case.
    for (const char* t : {"ndeposit", "tds16a"})
        schema::createTable(schema::table(t, schema::Folder::Employee), c.employeePath(code, t == std::string("tds16a") ? "TDS16A" : t), true);
}

// Opens the table afresh on each call, so it reads what the windows have written to disk and not a
// copy held by the test. The code is compared trimmed, without the blanks that fill up the field.
Decimal assesseeNumber(EngineCompany& c, const std::string& code, const char* field) {
    dbf::Table a = c.table("assessee");
    for (uint32_t r : a.rows())
        if (taxengine::rows::trimmed(a.record(r).text("code")) == code) return a.record(r).number(field);
    // The ASSERT macros of GoogleTest need a function returning void, so a missing row is recorded
    // as a failure here and the helper goes on to return zero.
    ADD_FAILURE() << "no assessee row";
    return {};
}

// The same lookup for a date field; a code without a row gives an empty date.
Date assesseeDate(EngineCompany& c, const std::string& code, const char* field) {
    dbf::Table a = c.table("assessee");
    for (uint32_t r : a.rows())
        if (taxengine::rows::trimmed(a.record(r).text("code")) == code) return a.record(r).date(field);
    return {};
}

// Salary and total get the same figure, so the taxable amount of the row equals the salary passed
// in. No serial is set: the window assigns it when the row is added.
OtherEmployer employer(const char* name, int salary, int tds) {
    OtherEmployer e;
    e.name = name;
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and the "e" of "Rue" is one.
    e.address = "12 R\xFC""e Marine Drive";
    e.town = "Mumbai";
    e.state = "MAHARASHTRA        ";
    e.statePos = 19;
    e.pin = Decimal(400001);
    e.pan = "AAACB1234C";
    e.salary = Decimal(salary);
    e.total = Decimal(salary);
    e.tds = Decimal(tds);
    return e;
}

// Deducted tax and claimed tax are separate arguments so that a test can make them differ and show
// which of the two a total is built from.
Credit credit(int amount, int tds, int claim) {
    Credit c;
    c.tan = "MUMA12345B";
    c.name = "Soci\xE9t\xE9 G\xE9n\xE9rale Bank Ltd";
    c.address = "Nariman Point";
    c.city = "Mumbai";
    c.state = "MAHARASHTRA        ";
    c.statePos = 19;
    c.pin = "400021";
    c.amount = Decimal(amount);
    c.date = Date(2025, 11, 3);
    c.tds = Decimal(tds);
    c.claim = Decimal(claim);
    return c;
}

Deposit deposit(const char* type, Date date, int amount) {
    Deposit d;
    d.type = type;
    // Compared as std::string, because == on two char pointers would compare addresses and not the
    // text. The period text stays "Quarter 1" whatever the date is; the instalment totals go by
    // the date alone.
    d.period = type == std::string(kAdvanceTax) ? "Quarter 1" : "Full Year";
    d.bank = "State Bank Of India Fort";
    d.bsr = "0510308";
    d.date = date;
    d.serial = "12";
    d.amount = Decimal(amount);
    return d;
}

std::vector<int> serials(const OtherEmployers& o) {
    std::vector<int> out;
    for (const EmployerLine& l : o.lines()) out.push_back(l.eno);
    return out;
}

}  // namespace

// Serial 1 belongs to the employee's own row, so the other employers start at 2. A new serial is
// the last one plus one: removing 4 frees it for the next employer, while removing 2 leaves a gap
// that is not filled and the next serial is 5.
TEST(OtherEmployers, SerialsFollowTheLastRowInEntryOrder) {
    EngineCompany c;
    addCreditEmployee(c, "E1");
    {
        OtherEmployers o(c.run("E1", kYear));
        ASSERT_EQ(o.open(), std::nullopt);
        EXPECT_FALSE(o.hasRows());
        EXPECT_EQ(o.newSerial(), 2);
    }
    // Each employer is added through a new window object, so the serial must come from the rows
    // already stored and not from a counter kept in memory.
    for (const char* name : {"Alpha Pvt Ltd", "B\xEAta Ltd", "Gamma Ltd"}) {
        OtherEmployers o(c.run("E1", kYear));
        ASSERT_EQ(o.open(), std::nullopt);
        o.add(employer(name, 100000, 0));
    }
    OtherEmployers o(c.run("E1", kYear));
    ASSERT_EQ(o.open(), std::nullopt);
    EXPECT_EQ(serials(o), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(o.newSerial(), 5);
    o.remove(4);
    ASSERT_EQ(o.open(), std::nullopt);
    EXPECT_EQ(o.newSerial(), 4);   // deleting the last gives its serial again
    o.add(employer("Delta Ltd", 50000, 0));
    ASSERT_EQ(o.open(), std::nullopt);
    EXPECT_EQ(serials(o), (std::vector<int>{2, 3, 4}));
    o.remove(2);
    ASSERT_EQ(o.open(), std::nullopt);
    EXPECT_EQ(serials(o), (std::vector<int>{3, 4}));
    EXPECT_EQ(o.newSerial(), 5);
    // a serial without a named row deletes nothing
    o.remove(9);
    EXPECT_EQ(serials(o), (std::vector<int>{3, 4}));
}

// Of the six rows two go: serial 2, which has neither name nor figures, and serial 3, which has a
// name but no figures. The own row with serial 1 stays though it has no figures, a deducted tax
// alone is enough to keep a row, and an empty row of another year is left alone.
TEST(OtherEmployers, OpeningRemovesOnlyTheYearsEmptyRows) {
    EngineCompany c;
    addCreditEmployee(c, "E1");
    std::string landlord = "Sm\xEEta R\xE3o";
    // Fills the field to its full width of 75, so a character lost while the table is packed would
    // show in the comparison below.
    landlord.resize(75, 'y');
    c.appendTo("E1", "salary", {{"year", kYear}, {"eno", 1}, {"nlandlord1", landlord}, {"plandlord1", "ABCPR1234F"}});
    c.appendTo("E1", "salary", {{"year", kYear}, {"eno", 2}});   // a leftover of an earlier opening
    c.appendTo("E1", "salary", {{"year", kYear}, {"eno", 3}, {"name", "Empty Ltd"}});
    c.appendTo("E1", "salary", {{"year", kYear}, {"eno", 4}, {"name", "Tax Only Ltd"}, {"tds", 500}});
    c.appendTo("E1", "salary", {{"year", "2025-26"}, {"eno", 2}, {"name", "Old Ltd"}});
    c.appendTo("E1", "salary", {{"year", kYear}, {"eno", 5}, {"name", "Paid Ltd"}, {"n_taxable", 90000}, {"salary", 90000}});

    OtherEmployers o(c.run("E1", kYear));
    ASSERT_EQ(o.open(), std::nullopt);
    dbf::Table s = c.employeeTable("E1", "salary");
    ASSERT_EQ(s.recCount(), 4u);   // packed
    // Collects year, name and serial of what is left, in record order, to show that packing keeps
    // both the order and the old serials.
    std::vector<std::pair<std::string, int>> left;
    for (uint32_t r : s.rows()) left.push_back({s.record(r).text("year") + "/" + taxengine::rows::trimmed(s.record(r).text("name")),
                                                int(s.record(r).number("eno").toInt())});
    EXPECT_EQ(left, (std::vector<std::pair<std::string, int>>{
                        {"2026-27/", 1}, {"2026-27/Tax Only Ltd", 4}, {"2025-26/Old Ltd", 2}, {"2026-27/Paid Ltd", 5}}));
    EXPECT_EQ(s.record(1).text("nlandlord1"), landlord);
    // The last row of the year has serial 5, so the next is 6; the serials freed by the clean-up
    // are not used again.
    EXPECT_EQ(o.newSerial(), 6);
}

TEST(TaxDeductedByOthers, EitherWindowWritesBothTables) {
    EngineCompany c;
    // The 123 must be replaced by the new total and not added to it.
    addCreditEmployee(c, "E1", {{"tds", 123}});
    {
        OtherEmployers o(c.run("E1", kYear));
        ASSERT_EQ(o.open(), std::nullopt);
        o.add(employer("Earlier \xC9mployer Ltd", 300000, 8000));
    }
    c.appendTo("E1", "TDS16A", {{"year", "2025-26"}, {"tds", 700}});   // another year's certificate
    OtherCredits credits(c.run("E1", kYear));
    ASSERT_EQ(credits.open(), std::nullopt);
    // Tax deducted is 2000 and tax claimed 1000, and the total takes the deducted one: 8000 from
    // the other employer + 2000 = 10000. The 700 of the other year stays out.
    credits.add(credit(20000, 2000, 1000));
    EXPECT_EQ(credits.close(), Decimal(10000));
    EXPECT_EQ(assesseeNumber(c, "E1", "tds"), Decimal(10000));

    // Wiped so that the value checked next can only come from the other window's closing; record 1
    // is the row of E1, the only employee.
    c.table("assessee").replace(1, "tds", Decimal(0));
    OtherEmployers o(c.run("E1", kYear));
    ASSERT_EQ(o.open(), std::nullopt);
    ui::ScriptedMessageBoxes boxes;
    o.close();
    EXPECT_EQ(assesseeNumber(c, "E1", "tds"), Decimal(10000));
    // the roll-up counted the other employer's salary: 300000 less 50000
    EXPECT_EQ(assesseeNumber(c, "E1", "t_salary"), Decimal(250000));
}

TEST(OtherCredits, UpgradeOfTheEightFieldTableFoundWhateverItsCase) {
    EngineCompany c;
    // Added without the credit tables, so that the first opening finds no TDS16A and must refuse
    // with a message instead of creating one.
    c.addEmployee("E1", kYear);
    {
        OtherCredits none(c.run("E1", kYear));
        EXPECT_EQ(none.open(), std::string("The table TDS16A of employee E1 is missing."));
    }
    dbf::FieldList eight = schema::table("tds16a", schema::Folder::Employee).fields;
    // The older layout is the first eight fields of today's table; the upgrade has to append the
    // last four, from CITY to PIN.
    eight.resize(8);
    const std::string lower = c.employeePath("E1", "tds16a");
    dbf::Table::create(lower, eight);
    dbf::testing::arranged(dbf::Table::open(lower)).append({{"year", kYear}, {"tan", "DELA12345B"}, {"tds", 900}});
    OtherCredits o(c.run("E1", kYear));
    ASSERT_EQ(o.open(), std::nullopt);
    dbf::Table t = dbf::Table::open(lower);
    // The old row keeps its figures, and the fields added behind them are blank. The file was
    // written under a lower-case name, and the upgrade must change that same file.
    ASSERT_EQ(t.fieldCount(), 12);
    EXPECT_EQ(t.fields()[8].name, "CITY");
    EXPECT_EQ(t.fields()[11].name, "PIN");
    EXPECT_EQ(t.record(1).number("tds"), Decimal(900));
    EXPECT_TRUE(taxengine::rows::trimmed(t.record(1).text("city")).empty());
    // Releases the test's own hold on the file before the window opens it again.
    t.close();
    // a second opening changes nothing
    ASSERT_EQ(o.open(), std::nullopt);
    EXPECT_EQ(dbf::Table::open(lower).fieldCount(), 12);
}

TEST(OtherCredits, RowsAsStoredAndDeletePacksAtOnce) {
    EngineCompany c;
    addCreditEmployee(c, "E1");
    OtherCredits o(c.run("E1", kYear));
    ASSERT_EQ(o.open(), std::nullopt);
    Credit typed = credit(50000, 5000, 4000);
    // The city field holds 30 characters, so the stored text ends at "Cantonment-" and "East" is
    // cut off.
    typed.city = "Thiruvananthapuram Cantonment-East";   // 34 characters
    typed.state = "Telang\xE3na";
    // A state typed by hand that is not in the list has position 0; it is stored under the code "
    // 0" and its text is kept, so loading gives back both as they were entered.
    typed.statePos = 0;
    o.add(typed);
    o.add(credit(20000, 2000, 2000));
    ASSERT_EQ(o.rows().size(), 2u);
    {
        dbf::Table t = dbf::Table::open(o.path());
        const auto r = t.record(1);
        EXPECT_EQ(r.text("year"), kYear);
        EXPECT_EQ(r.text("tan"), "MUMA12345B");
        EXPECT_EQ(r.text("city"), "Thiruvananthapuram Cantonment-");
        EXPECT_EQ(taxengine::rows::trimmed(r.text("state")), "Telang\xE3na");
        EXPECT_EQ(r.text("scode"), " 0");
        EXPECT_EQ(r.text("pin"), "400021");
        EXPECT_EQ(r.number("amount"), Decimal(50000));
        EXPECT_EQ(r.date("date"), Date(2025, 11, 3));
        EXPECT_EQ(r.number("tds"), Decimal(5000));
        EXPECT_EQ(r.number("tds_claim"), Decimal(4000));
        EXPECT_EQ(t.record(2).text("scode"), "19");
    }
    const Credit loaded = o.load(1);
    EXPECT_EQ(loaded.statePos, 0);
    EXPECT_EQ(loaded.state, "Telang\xE3na");
    // Deleting packs the table at once, so the second credit moves up to record 1. Record numbers
    // taken before a delete are therefore no longer valid and the rows must be read again.
    o.remove(o.rows().front());
    dbf::Table t = dbf::Table::open(o.path());
    EXPECT_EQ(t.recCount(), 1u);
    EXPECT_EQ(t.record(1).number("tds"), Decimal(2000));
}

// The advance-tax fields of the assessee row are rewritten after each add, modify or remove, the
// self-assessment fields only by close(). Code that reads slf_amt1 to slf_amt4 while the window is
// still open sees the old values.
TEST(TaxDeposits, BucketsAfterEveryChangeAndSlotsOnlyOnClosing) {
    EngineCompany c;
    addCreditEmployee(c, "E1");
    TaxDeposits d(c.run("E1", kYear), 1);
    ASSERT_EQ(d.open(), std::nullopt);
    d.add(deposit(kAdvanceTax, Date(2025, 9, 15), 10000));
    d.add(deposit(kAdvanceTax, Date(2025, 9, 16), 15000));
    EXPECT_EQ(assesseeNumber(c, "E1", "adv_amt1"), Decimal(10000));
    EXPECT_EQ(assesseeNumber(c, "E1", "adv_amt2"), Decimal(15000));
    EXPECT_EQ(assesseeNumber(c, "E1", "tot_ad_tax"), Decimal(25000));
    for (int i = 1; i <= 5; ++i) d.add(deposit(kSelfAssessment, Date(2026, 4, i), 1000 * i));
    EXPECT_EQ(assesseeNumber(c, "E1", "slf_amt1"), Decimal(0));   // not before closing

    // Taken once and used for two changes: the record numbers stay valid because removing a
    // deposit only marks its row and moves no other.
    const std::vector<DepositLine> lines = d.lines();
    ASSERT_EQ(lines.size(), 7u);
    // The 15000 of period 2 becomes 12000 dated 16/03/2026 and so moves to period 4, and the 10000
    // of period 1 is removed. Both old periods must be emptied, date included, which leaves a
    // total of 12000.
    d.modify(lines[1].recno, deposit(kAdvanceTax, Date(2026, 3, 16), 12000));
    d.remove(lines[0].recno);
    EXPECT_EQ(assesseeNumber(c, "E1", "adv_amt1"), Decimal(0));
    EXPECT_TRUE(assesseeDate(c, "E1", "adv_dat1").isEmpty());
    EXPECT_EQ(assesseeNumber(c, "E1", "adv_amt4"), Decimal(12000));
    EXPECT_EQ(assesseeDate(c, "E1", "adv_dat4"), Date(2026, 3, 16));
    EXPECT_EQ(assesseeNumber(c, "E1", "tot_ad_tax"), Decimal(12000));
    // the bank list holds every payment ever made, the deleted one too until it goes
    EXPECT_EQ(d.banks().size(), 7u);
    EXPECT_EQ(d.latestBank().bsr, "0510308");

    d.close();
    // Payments of 1000 to 5000 on 1 to 5 April: the fifth joins the fourth slot, 4000 + 5000 =
    // 9000, which then shows 05/04/2026.
    const std::array<int, 4> expected = {1000, 2000, 3000, 9000};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(assesseeNumber(c, "E1", ("slf_amt" + std::to_string(k + 1)).c_str()), Decimal(expected[size_t(k)])) << k;
    EXPECT_EQ(assesseeDate(c, "E1", "slf_dat4"), Date(2026, 4, 5));
    dbf::Table t = dbf::Table::open(c.employeePath("E1", "ndeposit"));
    EXPECT_EQ(t.recCount(), 7u);   // deleted, not packed
    EXPECT_EQ(t.liveCount(), 6u);
}

// The landlords are kept on the employee's own salary row, the one with serial 1. Without such a
// row reading gives nullopt and storing returns false; no row is created for them.
TEST(Landlords, StoredOnTheFirstOwnRowOnly) {
    EngineCompany c;
    addCreditEmployee(c, "E1");
    EXPECT_EQ(readLandlords(c.run("E1", kYear)), std::nullopt);   // no own row yet
    Landlords l;
    l.name[0] = "Sm\xEEta R\xE3o";
    l.pan[0] = "ABCPR1234F";
    EXPECT_FALSE(storeLandlords(c.run("E1", kYear), l));
    // The other employer's row comes first on purpose: the own row must be found by its serial,
    // not by being record 1.
    c.appendTo("E1", "salary", {{"year", kYear}, {"eno", 2}, {"name", "Other Ltd"}, {"n_taxable", 10}});
    c.appendTo("E1", "salary", {{"year", kYear}, {"eno", 1}});
    c.appendTo("E1", "salary", {{"year", kYear}, {"eno", 1}});   // a second own row: never used
    EXPECT_TRUE(storeLandlords(c.run("E1", kYear), l));
    dbf::Table s = c.employeeTable("E1", "salary");
    EXPECT_TRUE(taxengine::rows::trimmed(s.record(1).text("nlandlord1")).empty());
    EXPECT_EQ(taxengine::rows::trimmed(s.record(2).text("nlandlord1")), "Sm\xEEta R\xE3o");
    EXPECT_EQ(s.record(2).text("plandlord1"), "ABCPR1234F");
    EXPECT_TRUE(taxengine::rows::trimmed(s.record(3).text("plandlord1")).empty());
    s.close();
    const auto back = readLandlords(c.run("E1", kYear));
    // The pointer access below needs a value, so the test stops here if nothing was read back.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name[0], "Sm\xEEta R\xE3o");
    EXPECT_TRUE(back->complete(0));
    EXPECT_FALSE(back->complete(1));
}

// The three windows run one after the other on one employee, each closed before the next opens,
// and the tax payable must hold the results of all three.
TEST(CreditsRoad, EarlierEmployerCreditsAndPaymentsReachTheTaxPayable) {
    EngineCompany c;
    addCreditEmployee(c, "E1", {{"taxon", 1}});
    dbf::Table m = c.employeeTable("E1", "msalary");
    // Twelve monthly rows of 25000 make the own salary of 300000.
    for (int eno = 1; eno <= 12; ++eno)
        m.append({{"code", "E1"}, {"year", kYear}, {"eno", eno}, {"salary", 25000}, {"tds12", 25000}});
    m.close();
    // Records the boxes shown during the whole road; the check after the last window expects none.
    ui::ScriptedMessageBoxes boxes;

    OtherEmployers o(c.run("E1", kYear));
    ASSERT_EQ(o.open(), std::nullopt);
    o.add(employer("Earlier \xC9mployer Ltd", 600000, 8000));
    o.close();

    OtherCredits credits(c.run("E1", kYear));
    ASSERT_EQ(credits.open(), std::nullopt);
    credits.add(credit(20000, 2000, 1000));
    credits.add(credit(15000, 1500, 1500));
    credits.close();

    TaxDeposits d(c.run("E1", kYear), 1);
    ASSERT_EQ(d.open(), std::nullopt);
    d.add(deposit(kAdvanceTax, Date(2025, 9, 10), 10000));
    d.add(deposit(kAdvanceTax, Date(2025, 12, 10), 15000));
    d.add(deposit(kAdvanceTax, Date(2026, 3, 10), 20000));
    d.add(deposit(kSelfAssessment, Date(2026, 6, 10), 5000));
    d.close();
    EXPECT_TRUE(boxes.records().empty());

    // salary 300000 + 600000 less 50000: tax 12500 + 70000, cess 3300
    EXPECT_EQ(assesseeNumber(c, "E1", "t_salary"), Decimal(850000));
    // Tax 82500 plus a cess of 4 percent, 3300, makes 85800.
    EXPECT_EQ(assesseeNumber(c, "E1", "tot10"), Decimal(85800));
    // The other employer's 8000 plus the deducted tax of both credits, 2000 + 1500. The claimed
    // amount of the first credit, 1000, is not the one counted.
    EXPECT_EQ(assesseeNumber(c, "E1", "tds"), Decimal(11500));
    // September, December and March fall into periods 1, 2 and 3. Index 0, the June period of
    // statuses 12 and 13, and index 4, after 15/03, stay at zero.
    const std::array<int, 5> buckets = {0, 10000, 15000, 20000, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(assesseeNumber(c, "E1", ("adv_amt" + std::to_string(k)).c_str()), Decimal(buckets[size_t(k)])) << k;
    EXPECT_EQ(assesseeDate(c, "E1", "adv_dat3"), Date(2026, 3, 10));
    EXPECT_EQ(assesseeNumber(c, "E1", "tot_ad_tax"), Decimal(45000));
    EXPECT_EQ(assesseeNumber(c, "E1", "slf_amt1"), Decimal(5000));
    EXPECT_EQ(assesseeDate(c, "E1", "slf_dat1"), Date(2026, 6, 10));
    // 85800 less 11500 and 45000, less 5000
    EXPECT_EQ(assesseeNumber(c, "E1", "tot14"), Decimal(29300));
    EXPECT_EQ(assesseeNumber(c, "E1", "tot17"), Decimal(24300));

    dbf::Table s = c.employeeTable("E1", "salary");
    int named = 0;
    for (uint32_t r : s.rows()) {
        const auto rec = s.record(r);
        // The own row is the one without a name. It holds the full 300000: the 50000 is taken off
        // once, from the sum of both salaries, and not on the row.
        if (taxengine::rows::trimmed(rec.text("name")).empty()) {
            EXPECT_EQ(rec.number("n_taxable"), Decimal(300000));
            continue;
        }
        // Counted because the checks below would be skipped in silence if the other employer's row
        // were missing.
        ++named;
        EXPECT_EQ(rec.number("eno"), Decimal(2));
        EXPECT_EQ(rec.text("code"), "E1");
        EXPECT_EQ(rec.text("form_no"), "FORM2D");
        EXPECT_EQ(rec.number("n_taxable"), Decimal(600000));
        EXPECT_EQ(rec.number("tds"), Decimal(8000));
        // The row stores the other employer's state position in allow2_rcd and the PIN code in
        // allow1_rcd; code that totals these fields as money would be wrong.
        EXPECT_EQ(rec.number("allow2_rcd"), Decimal(19));
        EXPECT_EQ(rec.number("allow1_rcd"), Decimal(400001));
        EXPECT_EQ(rec.number("category"), Decimal(3));
    }
    EXPECT_EQ(named, 1);
    EXPECT_EQ(dbf::Table::open(c.employeePath("E1", "TDS16A")).recCount(), 2u);
    EXPECT_EQ(dbf::Table::open(c.employeePath("E1", "ndeposit")).recCount(), 4u);
}
