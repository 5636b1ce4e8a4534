/*
 * Tests the listings that need more than the common company: employees' monthly tax, the
 * transporter and summary registers, and the employee and deductee masters, together with the
 * windows that start them. Each test enters rows, calls registers::build, and compares the count
 * it returns with the rows read back from the scratch table. Some go on to exportSheet or render,
 * which work from the table the last build left, so a build has to come directly before them. The
 * window tests drive the same registers through ReportWindow and watch the global settings, the
 * message boxes and a recording output.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>

#include "fixtures/qtapp.h"
#include "fixtures/xlsxread.h"
#include "platform/launch/launch.h"
#include "platform/ui/boxes.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "registers/register_fixture.h"
#include "registers/register_form.h"
#include "registers/register_lists.h"

namespace {

using namespace tav;
using dbf::Date;
using registers::Criteria;
using registers::Register;

// The initialiser runs before main, so the Qt environment is registered before googletest starts
// the tests. Googletest takes ownership of the pointer.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Handling one event may post another, so several passes are made before a test looks at the
// window or at a QPointer to it.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Two answers are checked: whether a PAN belongs in the listing, and whether it is also misshapen.
// Placeholders and PANs under ten characters are listed without being misshapen. Ten characters in
// the wrong pattern are both, such as "ABCDEF234F", which has a letter where the first digit
// belongs.
TEST(WithoutPan, PlaceholdersMissingShortAndMisshapenPans) {
    struct Case {
        const char* pan;
        bool listed;
        bool message;
    } cases[] = {
        {"PANAPPLIED", true, false}, {"PANNOTAVBL", true, false}, {"PANINVALID", true, false},
        {"", true, false},           {"          ", true, false}, {"ABCDE123", true, false},
        {"ABCDE1234", true, false},  {"1BCDE1234F", true, true},  {"ABCDE12345", true, true},
        {"ABCDEF234F", true, true},  {"ABCDE1234F", false, false},
    };
    for (const Case& c : cases) {
        ui::ScriptedMessageBoxes boxes;
        // Reset for each case, so that a true left by one PAN cannot pass for the answer to the
        // next.
        bool misshapen = false;
        EXPECT_EQ(registers::withoutPan(c.pan, &misshapen), c.listed) << "'" << c.pan << "'";
        EXPECT_EQ(misshapen, c.message) << c.pan;
        EXPECT_TRUE(boxes.texts().isEmpty()) << c.pan;   // the listing tells them, once
    }
}

class ListsTest : public test::RegisterTest {
protected:
    // Creates the employee table that the monthly listings read and adds the tags of the two
    // masters. The base SetUp has to come first, since it prepares the folders and tables used
    // here.
    void SetUp() override {
        RegisterTest::SetUp();
        // the month figures with paise, as older tables hold them
        dbf::FieldList f = {{"year", 'C', 7}, {"code", 'C', 5}, {"name", 'C', 58}, {"date_join", 'D', 8},
                            {"date_leave", 'D', 8}};
        // Adds t_ded1 to t_ded12 and t_tobd1 to t_tobd12, one field per month counted from April.
        // Width 12 with 2 decimals just holds 123456789.50, the largest figure used below.
        for (const char* p : {"t_ded", "t_tobd"})
            for (int m = 1; m <= 12; ++m) f.push_back({p + std::to_string(m), 'N', 12, 2});
        dbf::Table::create(zarel() + "empmast", f);
        // Opened exclusively because tags are being added to the table.
        dbf::Table e = dbf::Table::open(zarel() + "empmast", dbf::OpenMode::Exclusive);
        e.createTag({"code", "code", ""});
        e.createTag({"name", "name", ""});
        schema::buildTags(*schema::find("assessee", schema::Folder::Zarel), zarel() + "assessee");
        schema::buildTags(*schema::find("ot_mast", schema::Folder::Company), companyDir() + "ot_mast");
    }
    // Writes the employee's figures and dates, not the PAN; that comes from employee(). Rows of
    // the two tables belong together by year and code.
    void empRow(const std::string& code, const std::string& name, const dbf::Assignments& more,
                const std::string& year = "2026-27") {
        dbf::Table e = dbf::Table::open(zarel() + "empmast");
        dbf::Assignments a = {{"year", year}, {"code", code}, {"name", name}};
        // The caller's fields follow the three fixed ones, so a test names only the months or
        // dates it is about.
        a.insert(a.end(), more.begin(), more.end());
        e.append(a);
    }
    // Fills the assessee table, from which the employee detail takes name, PAN and n1. Its joining
    // and leaving dates come from the empmast row of the same code and year.
    void employee(const std::string& code, const std::string& name, const std::string& pan,
                  const std::string& year = "2026-27") {
        dbf::Table a = dbf::Table::open(zarel() + "assessee");
        a.append({{"year", year}, {"code", code}, {"name", name}, {"panno", pan}, {"n1", "Caissi\xE8re " + code}});
    }
    // Unlike master(), this takes the PAN from the caller and leaves status and rate type unset,
    // which the deductee listing does not need.
    void deductee(const std::string& code, const std::string& name, const std::string& section,
                  const std::string& pan, const std::string& year = "2026-27") {
        dbf::Table m = dbf::Table::open(companyDir() + "ot_mast");
        m.append({{"year", year}, {"ocode", code}, {"name", name}, {"section", section}, {"panno", pan}});
    }
    // Leaves from and to unset, because these listings go by year, month and section and have no
    // period. Month 1 is April.
    registers::Run list(Criteria c, int month = 1, const std::string& section = "") {
        registers::Run r;
        r.ccode = "LED";
        r.year = "2026-27";
        r.criteria = c;
        r.month = month;
        r.section = section;
        return r;
    }
    // the named fields of each live row, joined by "|"
    std::vector<std::string> live(const std::string& path, const std::vector<std::string>& fields) {
        std::vector<std::string> out;
        const dbf::Table t = dbf::Table::open(path);
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            std::string line;
            for (const std::string& f : fields) {
                const dbf::Value x = v.get(f);
                // Numbers keep their own decimals, so 1234.50 reads as "1234.5", and a blank date
                // reads as "  /  /    ". The bar is added once line has text, so the first field
                // named must not be empty; the tests put a code, a section or a name there.
                line += (line.empty() ? "" : "|") +
                        (x.isDate() ? x.date().dmy() : x.isNumber() ? x.number().toString() : company::kit::trim(x.text()));
            }
            out.push_back(line);
        }
        return out;
    }
};

// a name at the field's full width, with letters outside ASCII
const std::string kLongName = "\xC9lodie Fran\xE7oise Ch\xE2telain-Dupr\xE9 de la Roche-Beaumont S\x9Cur";

// An employee is listed when the month's figure is not zero, and the TDS column rounds that figure
// to whole rupees with halves going up: 1234.50 gives 1235 and 99.50 gives 100. E2's 0.40 is
// listed although it rounds to 0.
TEST_F(ListsTest, EmployeesTaxOfAMonthToTheRupee) {
    // 58 is the width of the name field. Were the name longer it would not fit, and the
    // comparisons below would fail for a reason that has nothing to do with the listing.
    ASSERT_EQ(kLongName.size(), 58u);
    empRow("E4", "Bina Rao", {{"t_ded4", *Decimal::parse("1234.50")}, {"t_tobd4", *Decimal::parse("99.50")}});
    empRow("E1", kLongName, {{"t_ded4", *Decimal::parse("123456789.50")}, {"t_ded12", 12}});
    empRow("E2", "Arjun Nair", {{"t_ded4", *Decimal::parse("0.40")}, {"t_tobd4", 300}});
    // Nothing in July and 50 to be deducted in April, so E3 shows up only in the to-be-deducted
    // list of month 1.
    empRow("E3", "Chitra Iyer", {{"t_ded4", 0}, {"t_tobd1", 50}});
    // Has figures for July and April but in another year, so it must stay out of both; the empty
    // result for month 1 depends on that.
    empRow("E5", "Old Year", {{"t_ded4", 500}, {"t_ded1", 9}}, "2025-26");
    const std::string temp = zarel() + "temp";
    struct Case {
        Register reg;
        Criteria criteria;
        int month;
        std::vector<std::string> rows;
    } cases[] = {
        {Register::EmployeeMonth, Criteria::NameWise, 4,
         {"E2|Arjun Nair|0.4|0", "E4|Bina Rao|1234.5|1235", "E1|" + kLongName + "|123456789.5|123456790"}},
        {Register::EmployeeMonth, Criteria::CodeWise, 4,
         {"E1|" + kLongName + "|123456789.5|123456790", "E2|Arjun Nair|0.4|0", "E4|Bina Rao|1234.5|1235"}},
        {Register::EmployeeMonth, Criteria::CodeWise, 12, {"E1|" + kLongName + "|12|12"}},
        {Register::EmployeeMonth, Criteria::CodeWise, 1, {}},
        {Register::ToBeDeducted, Criteria::NameWise, 4, {"E2|Arjun Nair|300|300", "E4|Bina Rao|99.5|100"}},
        {Register::ToBeDeducted, Criteria::CodeWise, 1, {"E3|Chitra Iyer|50|50"}},
    };
    for (const Case& c : cases) {
        // The scratch table keeps the month's own field name, so the column to read changes with
        // the register and the month.
        const std::string field = (c.reg == Register::EmployeeMonth ? "t_ded" : "t_tobd") + std::to_string(c.month);
        EXPECT_EQ(registers::build(c.reg, list(c.criteria, c.month)), c.rows.size()) << field;
        // In name order Élodie comes after the names that begin with plain letters, so E1 is last
        // there although it is first by code.
        EXPECT_EQ(live(temp, {"code", "name", field, "TDS"}), c.rows) << field;
    }
    // the month's column keeps its own name and paise
    registers::build(Register::EmployeeMonth, list(Criteria::NameWise, 4));
    {
        // The block closes temp before exportSheet, which removes rows from it.
        const dbf::Table t = dbf::Table::open(temp);
        // Code, name, the month's figure and the rounded TDS. The month's field keeps width 12 and
        // two decimals, while TDS is ten digits without any.
        ASSERT_EQ(t.fieldCount(), 4);
        EXPECT_EQ(t.fields()[2], (dbf::FieldDef{"T_DED4", 'N', 12, 2, false}));
        EXPECT_EQ(t.fields()[3], (dbf::FieldDef{"TDS", 'N', 10, 0, false}));
    }
    // the copy leaves out the employee whose rupees round to nothing, from temp as well
    ASSERT_TRUE(registers::exportSheet(Register::EmployeeMonth, root).ok);
    // The sheet has code, name and TDS but not the month's column with paise. E2 is gone, so E4
    // stands in row 2 and E1 in row 3.
    const test::Xlsx book = test::readXlsx(root + "tds_emp.xlsx");
    const test::XlsxSheet& s = book.sheet("MyData");
    EXPECT_EQ(s.text("A1"), "code");
    EXPECT_EQ(s.text("B1"), "name");
    EXPECT_EQ(s.text("C1"), "TDS");
    EXPECT_EQ(s.text("A2"), "E4");
    EXPECT_EQ(s.text("C2"), "1235");
    // The cells are UTF-8. The last accented letter is byte 9C in Windows-1252 and becomes C5 93,
    // which a plain Latin-1 conversion would not give.
    EXPECT_EQ(s.text("B3"), "\xC3\x89lodie Fran\xC3\xA7oise Ch\xC3\xA2telain-Dupr\xC3\xA9 de la Roche-Beaumont S\xC5\x93ur");
    EXPECT_EQ(s.text("C3"), "123456790");
    EXPECT_EQ(s.lastRow(), 3);
    // recCount drops from three to two, so the row is taken out of the table itself and not just
    // skipped while copying.
    EXPECT_EQ(dbf::Table::open(temp).recCount(), 2u);
}

// Both ends of the period count. Of the six payments three remain: T3 belongs to another year, T4
// is deleted and J1 lies in another section's table.
TEST_F(ListsTest, TransporterRegisterOfThePeriodByDate) {
    pay("194C", "T5", "P1", {2025, 9, 9}, 500, 5);
    pay("194C", "T2", "P1", {2026, 3, 31}, 200, 2);   // the To day
    pay("194C", "T1", "P1", {2025, 4, 1}, 100, 1);    // the From day
    pay("194C", "T3", "P1", {2025, 6, 1}, 300, 3, "2025-26");
    pay("194C", "T4", "P1", {2025, 6, 2}, 400, 4);
    // Record numbers start at 1, and T4 was the fifth payment entered in this table.
    dbf::Table::open(companyDir() + "194C").remove(5);
    pay("194J", "J1", "P1", {2025, 6, 2}, 400, 4);
    EXPECT_EQ(registers::build(Register::Transporter, year()), 3u);
    const dbf::Table t = dbf::Table::open(companyDir() + "otrans");
    std::string order;
    // The rows were entered as T5, T2, T1, so this order can only come from the date tag.
    for (uint32_t r : t.ordered("date"))
        order += company::kit::trim(t.record(r).text("dno")) + ":" + t.record(r).text("section") + " ";
    EXPECT_EQ(order, "T1:194C T5:194C T2:194C ");
    report::TextDump dump;
    // Heading is filled by position: company, code, year, title, from, to, section, category.
    const registers::Heading h{"Co", "LED", "2026-27", registers::title(Register::Transporter, ""),
                               {2025, 4, 1}, {2026, 3, 31}, "194C", ""};
    EXPECT_EQ(registers::render(Register::Transporter, h, &dump).rows, 3u);
    // The printed rows must follow the dates too, so the positions of the three numbers in the
    // dump are compared.
    const size_t t1 = dump.text.find("'T1'"), t5 = dump.text.find("'T5'"), t2 = dump.text.find("'T2'");
    EXPECT_TRUE(t1 < t5 && t5 < t2) << dump.text;
    EXPECT_NE(dump.text.find("'800' right"), std::string::npos) << dump.text;   // 100 + 500 + 200 paid
}

// Status 1 is non-corporate in 194C but corporate in 195, and status 2 the other way round. A
// payment without a master goes to just one side, unlike in the sectionwise register, where it
// appears under both categories.
TEST_F(ListsTest, SectionSummaryCountsEachDeductionOnce) {
    master("N1", "194C", 1);
    master("K1", "194C", 2);
    master("R1", "195 ", 1);   // a foreign company
    master("R2", "195 ", 2);   // an individual abroad
    pay("194C", "C1", "N1", {2025, 5, 1}, 100, 10);
    pay("194C", "C2", "K1", {2025, 5, 2}, 200, 20);
    pay("194C", "C3", "ZZ", {2025, 5, 3}, 300, 30);   // no master: coded as a company in Form 26Q
    pay("195", "F1", "R1", {2025, 5, 1}, 400, 40);
    pay("195", "F2", "R2", {2025, 5, 2}, 500, 50);
    pay("195", "F3", "YY", {2025, 5, 3}, 600, 60);    // no master: not a company in Form 27Q
    pay("194J", "J1", "N1", {2025, 5, 4}, 1000, 0);   // paid, nothing deducted: no line
    pay("194A", "A1", "N1", {2025, 5, 4}, 1000, 70, "2025-26");
    EXPECT_EQ(registers::build(Register::Summary, year()), 2u);
    const std::string path = root + "SUMMARY";
    // For 194C the corporate side is C2 plus C3: 200 + 300 paid and 20 + 30 deducted. For 195 the
    // non-corporate side is F2 plus F3: 500 + 600 paid and 50 + 60 deducted.
    EXPECT_EQ(live(path, {"section", "amt_ncorp", "tds_ncorp", "amt_corp", "tds_corp"}),
              (std::vector<std::string>{"194C|100|10|500|50", "195|1100|110|400|40"}));
    {
        const dbf::Table t = dbf::Table::open(path);
        EXPECT_EQ(t.recCount(), 2u);
        // raw() gives the stored characters, so a field left blank can be told from one holding a
        // zero.
        EXPECT_EQ(company::kit::trim(std::string(t.record(1).raw(t.fieldIndex("amt1")))), "");   // left empty
        EXPECT_EQ(company::kit::trim(std::string(t.record(1).raw(t.fieldIndex("month1")))), "");
    }
    report::TextDump dump;
    const registers::Heading h{"Co", "LED", "2026-27", registers::title(Register::Summary, ""),
                               {2025, 4, 1}, {2026, 3, 31}, "", ""};
    EXPECT_EQ(registers::render(Register::Summary, h, &dump).rows, 2u);
    // 10 + 50 from 194C and 110 + 40 from 195 make 210.
    EXPECT_NE(dump.text.find("'210' right"), std::string::npos) << dump.text;   // all the tax deducted

    // a period with tax in none of the sections
    EXPECT_EQ(registers::build(Register::Summary, period({2025, 6, 1}, {2025, 6, 30})), 0u);
    // The two rows of the earlier run have to go even when the new run finds nothing.
    EXPECT_EQ(dbf::Table::open(path).recCount(), 0u);
}

// Nine employees are entered, eight of them in the year, and only A7 has a well-formed PAN, which
// leaves seven for the listing without PAN. The empmast rows carry the name "x" to show that names
// come from the assessee table.
TEST_F(ListsTest, EmployeeDetailWithoutPanAndTheDatesByCode) {
    employee("A7", "Gita Good", "ABCDE1234F");
    employee("A6", "Farid Pattern", "1BCDE1234F");
    employee("A9", "J\xF6rg Pattern", "ABCDE12345");
    employee("A5", "Esha Short", "ABCDE123");
    employee("A4", "Dev Empty", "");
    employee("A3", "Chandra Invalid", "PANINVALID");
    employee("A2", "Bala Notavbl", "PANNOTAVBL");
    employee("A1", kLongName, "PANAPPLIED");
    employee("A8", "Other Year", "9BCDE1234F", "2025-26");
    empRow("A1", "x", {{"date_join", Date(2020, 4, 1)}, {"date_leave", Date(2025, 9, 30)}});
    empRow("A2", "x", {});
    // The dates belong to another year, so A4 is listed with blank ones.
    empRow("A4", "x", {{"date_join", Date(2019, 1, 1)}}, "2025-26");
    empRow("A7", "x", {{"date_join", Date(2024, 7, 1)}});
    empRow("Z9", "x", {{"date_join", Date(2024, 7, 1)}});   // no employee: passed over
    const std::string temp = zarel() + "temp";
    const std::vector<std::string> fields = {"code", "panno", "date_join", "date_leave"};
    {
        ui::ScriptedMessageBoxes boxes;
        // This listing runs by name, not by code: Bala, Chandra, Dev, Esha, Farid, Jörg and then
        // Élodie, whose code is A1.
        EXPECT_EQ(registers::build(Register::EmployeeDetail, list(Criteria::WithoutPan)), 7u);
        // the two misshapen PANs in one message, not one box each
        EXPECT_EQ(boxes.texts(), QStringList{ui::fromCp1252(" PAN is not in Proper Format XXXXX1111X:\n"
                                                            "=> A6 Farid Pattern: 1BCDE1234F\n"
                                                            "=> A9 J\xF6rg Pattern: ABCDE12345")});
    }
    EXPECT_EQ(live(temp, fields), (std::vector<std::string>{"A2|PANNOTAVBL|  /  /    |  /  /    ",
                                                            "A3|PANINVALID|  /  /    |  /  /    ",
                                                            "A4||  /  /    |  /  /    ",
                                                            "A5|ABCDE123|  /  /    |  /  /    ",
                                                            "A6|1BCDE1234F|  /  /    |  /  /    ",
                                                            "A9|ABCDE12345|  /  /    |  /  /    ",
                                                            "A1|PANAPPLIED|01/04/2020|30/09/2025"}));
    // A6 and A9 are in this listing too, but their PANs are reported only when the listing without
    // PAN is asked for.
    ui::ScriptedMessageBoxes quiet;
    EXPECT_EQ(registers::build(Register::EmployeeDetail, list(Criteria::CodeWise)), 8u);
    EXPECT_TRUE(quiet.texts().isEmpty());
    EXPECT_EQ(live(temp, {"code"}), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A9"}));
    // Index 6 is A7, the seventh row by code. The row joins name and n1 from one table with the
    // joining date from the other.
    EXPECT_EQ(live(temp, {"name", "n1", "date_join"})[6], "Gita Good|Caissi\xE8re A7|01/07/2024");

    ASSERT_TRUE(registers::exportSheet(Register::EmployeeDetail, root).ok);
    const test::Xlsx book = test::readXlsx(root + "Emp_mast.xlsx");
    const test::XlsxSheet& s = book.sheet("MyData");
    const char* heads[] = {"code", "name", "panno", "n1", "date_join", "date_leave"};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(s.text(workbook::columnName(c + 1) + "1"), heads[c]);
    // The heading row and the eight employees of the last build.
    EXPECT_EQ(s.lastRow(), 9);
    EXPECT_EQ(s.text("B2"), "\xC3\x89lodie Fran\xC3\xA7oise Ch\xC3\xA2telain-Dupr\xC3\xA9 de la Roche-Beaumont S\xC5\x93ur");
    EXPECT_EQ(s.type("E2"), "number");   // a date
    // Row 3 is A2, who has no leaving date; the cell must be empty and not a date made from zero.
    EXPECT_EQ(s.type("F3"), "blank");
}

// Asking for "194" must match the stored "194 " but not 194A or 194C, so trailing blanks are
// ignored and a common beginning is not enough. "ALL" lifts the restriction to a section, though
// not to the year: S5 stays out in each case.
TEST_F(ListsTest, OthersDetailBySectionTakenExactly) {
    deductee("S1", "Soci\xE9t\xE9 194", "194 ", "ABCDE1234F");
    deductee("S2", "Alpha 194A", "194A", "PANNOTAVBL");
    deductee("S3", "Beta 194C", "194C", "AB1DE1234F");
    deductee("S4", "Gamma 195", "195 ", "");
    deductee("S5", "Old 194", "194 ", "", "2025-26");
    struct Case {
        Criteria criteria;
        const char* section;
        std::vector<std::string> rows;
    } cases[] = {
        {Criteria::NameWise, "ALL", {"S2|194A", "S3|194C", "S4|195", "S1|194"}},
        {Criteria::CodeWise, "194", {"S1|194"}},
        {Criteria::CodeWise, "194A", {"S2|194A"}},
        {Criteria::CodeWise, "195", {"S4|195"}},
        {Criteria::CodeWise, "194J", {}},
        {Criteria::WithoutPan, "ALL", {"S2|194A", "S3|194C", "S4|195"}},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case takes up any message about a PAN such as S3's, so that no
        // real box can hold up the test.
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(registers::build(Register::OtherDetail, list(c.criteria, 1, c.section)), c.rows.size()) << c.section;
        EXPECT_EQ(live(companyDir() + "tot_mast", {"ocode", "section"}), c.rows) << c.section;
    }
    // Builds again because the last case above left the listing without PAN in the scratch table,
    // and exportSheet copies what is there.
    registers::build(Register::OtherDetail, list(Criteria::CodeWise, 1, "194"));
    ASSERT_TRUE(registers::exportSheet(Register::OtherDetail, root).ok);
    const test::Xlsx book = test::readXlsx(root + "OTHER_mast.xlsx");
    const test::XlsxSheet& s = book.sheet("MyData");
    EXPECT_EQ(s.text("A1"), "ocode");
    EXPECT_EQ(s.text("D1"), "section");
    EXPECT_EQ(s.text("B2"), "Soci\xC3\xA9t\xC3\xA9 194");
    // The heading and S1 alone, so the choice of section carries through to the copy.
    EXPECT_EQ(s.lastRow(), 2);
}

// One employee and one deductee are enough for each layout to print a single row. Three of the
// four registers share the table temp, so each must be rendered before the next is built.
TEST_F(ListsTest, EveryListingPrintsOverItsScratchTable) {
    empRow("E1", kLongName, {{"t_ded4", *Decimal::parse("1234.50")}, {"t_tobd4", 700}});
    employee("E1", kLongName, "ABCDE1234F");
    deductee("S1", "Soci\xE9t\xE9 194", "194 ", "ABCDE1234F");
    struct Case {
        Register reg;
        std::vector<std::string> texts;
    } cases[] = {
        {Register::EmployeeMonth, {"'Tax Deducted from Employees - July'", "'1235' right", "'E1'"}},
        {Register::ToBeDeducted, {"'Employees\' TDS to be Deducted - July'", "'700' right"}},
        {Register::EmployeeDetail, {"'Employee Detail'", "'Employees: 1'", "'ABCDE1234F'", "'Caissi\xC3\xA8re E1'"}},
        {Register::OtherDetail, {"'Other\'s Detail'", "'Deductees: 1'", "'Soci\xC3\xA9t\xC3\xA9 194'"}},
    };
    for (const Case& c : cases) {
        // Month 4 is July, as the titles expect. "ALL" matters to the deductee listing alone.
        EXPECT_EQ(registers::build(c.reg, list(Criteria::CodeWise, 4, "ALL")), 1u);
        // The two dates stay empty, since these listings have no period to print.
        const registers::Heading h{"Soci\xE9t\xE9", "LED", "2026-27", registers::title(c.reg, "ALL", 4), {}, {},
                                   "", ""};
        report::TextDump dump;
        EXPECT_EQ(registers::render(c.reg, h, &dump).rows, 1u) << registers::layoutName(c.reg);
        for (const std::string& want : c.texts)
            EXPECT_NE(dump.text.find(want), std::string::npos) << want << "\n" << dump.text;
    }
}

// ---- the windows ----

class ListWindowTest : public ListsTest {
protected:
    // Replaces screen and printer output by a list of register and chosen position, so a run can
    // be checked without opening a preview.
    void SetUp() override {
        ListsTest::SetUp();
        registers::setRegisterOutput([this](Register r, int pos) { outputs.push_back({r, pos}); });
    }
    void TearDown() override {
        // The recording function holds this, so it is removed before the fixture goes away.
        registers::setRegisterOutput({});
        ListsTest::TearDown();
    }
    // Callers keep the result in a QPointer, which turns null when the window is deleted; that is
    // how they see that a run has closed it.
    registers::ReportWindow* open(const std::string& name) {
        QPointer<registers::ReportWindow> w = registers::openRegisterWindow(name);
        settle();
        return w;
    }
    static QStringList items(QComboBox* c) {
        QStringList out;
        // A window without this list passes null and gives an empty list, which the cases write as
        // {}.
        for (int i = 0; c && i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    std::vector<std::pair<Register, int>> outputs;
};

// Opening a window also writes global settings, and these must differ from window to window. Dated
// windows set xsec, while the others leave "194 " with its blank. Only the two windows with a
// month list reset xmonth, and only ptbd_dw and platedp empty vcorp.
TEST_F(ListWindowTest, OpeningDefaults) {
    const QStringList two = {"Screen", "Printer"}, three = {"Screen", "Printer", "Excel"};
    struct Case {
        const char* name;
        QStringList outputs;
        int current;
        bool dated;
        const char* xsec;
        QStringList criteria;
        QString captionOfLast;
    } cases[] = {
        {"ptbd_dw", two, 0, true, "194", {}, "Print"},
        {"ptbd_sw", two, 0, true, "192", {}, "Print"},
        {"platedp", three, 0, true, "194", {}, "Excel"},
        {"platedpsw", three, 0, true, "192", {}, "Excel"},
        {"ptds94c", two, 0, true, "194C", {}, "Print"},
        {"summary", two, 0, true, "194", {}, "Print"},
        {"ptdsemp", three, 0, false, "194 ", {"Code wise", "Name wise"}, "Excel"},
        {"ptdsm", two, 0, false, "194 ", {"Code wise", "Name wise"}, "Print"},
        {"psdetail", three, 2, false, "194 ", {"Code wise", "Name wise", "Without PAN"}, "Print"},
        {"podetail", three, 2, false, "194 ", {"Code wise", "Name wise", "Without PAN"}, "Print"},
    };
    for (const Case& c : cases) {
        shell::Globals& g = shell::globals();
        // Set again for each case, because the window opened before may have changed them. The
        // values differ from what a window would write, so a setting left alone can be told from
        // one that was reset.
        g.xsec = "194 ";
        g.vcorp = "Corporate";
        g.xmonth = 7;
        QPointer<registers::ReportWindow> w = open(c.name);
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(w->windowTitle(), "Report Window");
        EXPECT_EQ(items(w->output()), c.outputs) << c.name;
        EXPECT_EQ(w->output()->currentIndex(), c.current) << c.name;
        // The caption starts as "View" even where the list opens on Excel; it changes only once an
        // output is picked.
        EXPECT_EQ(w->button()->text(), "View") << c.name;
        EXPECT_EQ(w->fromBox() != nullptr, c.dated) << c.name;
        if (c.dated) {
            EXPECT_EQ(w->toBox()->text(), "31/03/2026") << c.name;
        }
        EXPECT_EQ(g.xsec, c.xsec) << c.name;
        EXPECT_EQ(items(w->criteria()), c.criteria) << c.name;
        if (w->criteria()) {
            EXPECT_EQ(w->criteria()->currentText(), "Name wise");
        }
        const bool month = std::string(c.name) == "ptdsemp" || std::string(c.name) == "ptdsm";
        EXPECT_EQ(w->month() != nullptr, month) << c.name;
        EXPECT_EQ(g.xmonth, month ? 1 : 7) << c.name;
        const bool clears = std::string(c.name) == "ptbd_dw" || std::string(c.name) == "platedp";
        EXPECT_EQ(g.vcorp, clears ? "" : "Corporate") << c.name;
        const int last = w->output()->count() - 1;
        w->output()->setCurrentIndex(last);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test sends it itself. The last entry of the two detail windows is Excel, yet its caption
        // is "Print".
        emit w->output()->activated(last);
        EXPECT_EQ(w->button()->text(), c.captionOfLast) << c.name;
        w->close();
        settle();
    }
    QPointer<registers::ReportWindow> w = open("podetail");
    EXPECT_EQ(items(w->sections()), (QStringList{"ALL", "193", "194", "194A", "194B", "194C", "194D", "194H", "194I",
                                                 "194J", "195", "4LBA", "4LBB", "94IC", "194Q", "194R", "194T"}));
    EXPECT_EQ(w->sections()->currentText(), "ALL");
    // Counting from ALL at 0, index 10 is 195.
    w->sections()->setCurrentIndex(10);
    emit w->sections()->activated(10);
    EXPECT_EQ(shell::globals().xsec, "195");
    w->close();
    w = open("platedpsw");
    // The window opens on 192, salary, where a category does not apply; choosing another section
    // enables the list.
    EXPECT_FALSE(w->category()->isEnabled());
    w->sections()->setCurrentIndex(5);
    emit w->sections()->activated(5);
    EXPECT_TRUE(w->category()->isEnabled());
    w->close();
}

TEST_F(ListWindowTest, MonthFollowsTheListAndEmptyRunsAsTheirWindowsSay) {
    ui::ScriptedMessageBoxes boxes;
    QPointer<registers::ReportWindow> w = open("ptdsm");
    // No activated signal is sent here, so the window has to follow the change of index itself.
    // Index 11 is the twelfth month, March.
    w->month()->setCurrentIndex(11);
    EXPECT_EQ(shell::globals().xmonth, 12);   // at once, before any run
    w->run();
    settle();
    EXPECT_EQ(boxes.texts(), QStringList{"No entry to display"});
    // After an empty run the window stays, so that another month can be tried without opening it
    // again.
    EXPECT_TRUE(w && w->isVisible());
    empRow("E1", "Asha", {{"t_tobd12", 10}});
    // The same window runs again with month 12 still chosen and now finds the new row.
    w->run();
    settle();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0], (std::pair<Register, int>{Register::ToBeDeducted, 0}));
    // A run that produced output closes the window and deletes it, which empties the QPointer.
    EXPECT_FALSE(w);
    EXPECT_EQ(shell::globals().xmonth, 12);   // stays after the window closed

    // the master listings show an empty listing too
    w = open("podetail");
    // This window opens on Excel, and position 0 sends the listing to the recorder.
    w->output()->setCurrentIndex(0);
    w->run();
    settle();
    // Still the one message from the month window, so the empty master listing went out without a
    // notice.
    EXPECT_EQ(boxes.texts().size(), 1);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].first, Register::OtherDetail);
}

TEST_F(ListWindowTest, CopiesSayWhereTheyAre) {
    // Takes away the recorder set in SetUp, so the run uses the registers' own output.
    registers::setRegisterOutput({});
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    ui::ScriptedMessageBoxes boxes;
    // no employee at all: the heading row alone
    QPointer<registers::ReportWindow> w = open("psdetail");
    // No output is chosen because psdetail already opens on Excel.
    w->run();
    settle();
    EXPECT_EQ(boxes.texts(), QStringList{QString::fromStdString(" Excel file created at " + root + "Emp_mast.xlsx .")});
    EXPECT_FALSE(w);
    EXPECT_EQ(test::readXlsx(root + "Emp_mast.xlsx").sheet("MyData").lastRow(), 1);

    empRow("E1", "Asha", {{"t_ded1", 10}});
    w = open("ptdsemp");
    // ptdsemp opens on Screen, so Excel has to be picked before the run.
    w->output()->setCurrentIndex(2);
    w->run();
    settle();
    EXPECT_EQ(boxes.texts().last(), QString::fromStdString(" Excel file created at " + root + "tds_emp.xlsx ."));
    EXPECT_FALSE(w);
    EXPECT_TRUE(launcher.calls.empty());   // a copy is not opened
    // The launcher is a local object, so the global pointer to it must be cleared before it is
    // destroyed.
    launch::setLauncher(nullptr);
}

}  // namespace
