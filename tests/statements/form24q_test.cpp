/*
 * Runs the quarterly salary statement writer against real tables in a scratch folder and reads
 * back the files it leaves. A fixture fills the company's tables with a first or a fourth quarter,
 * the writer is called directly or through its parameter window, and the result is compared field
 * by field, along with the message boxes shown and the recorded launch of the validation program.
 * The helpers share the fixture's folder, so the order matters: tables first, then changes for one
 * case, then a move to another year, then the writer. Refused runs are also checked for what must
 * stay untouched. The last test needs no tables and checks only the arithmetic that shares a
 * month's tax out over a partial link.
 */
#include "statement_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "fixtures/qtapp.h"
#include "statements/form24q.h"
#include "shell/openers.h"
#include "statements/fvu.h"
#include "statements/parameters_form.h"

namespace tav::test {
namespace {

// Initialised before main, so googletest knows the environment before the first test runs.
// Googletest owns the object and deletes it; the pointer is kept only to give the registration a
// place at namespace scope.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using statements::Form24QOutcome;
using statements::writeForm24Q;

// Passed when there is no earlier receipt: the nil quarter shows batch header field 9 empty for
// it, while a real number is printed as given.
const std::string kNoReceipt = "000000000000000";

// A company's first quarter (April to June 2025) of salaries: challan C1 of April
// (deposited 7 May, entered second) with E01's April tax linked in full and a link
// of an employee without rows; challan C2 of May (7 June) with E01's May tax in full
// and half of E02's May tax; months without tax of E01, E03 and E04 (no PAN).
class Form24QTest : public StatementFixture {
protected:
    // The base fixture has to come first, because the folders and tables below are made inside the
    // places it sets up. fresh() calls this again in the middle of a test, so everything here must
    // work on an emptied root.
    void SetUp() override {
        StatementFixture::SetUp();
        // The uncreatable-statement test writes an old file straight into this folder, so it must
        // exist before any writer has run.
        ASSERT_TRUE(paths::makeDirs(companyDir() + "RETURN/24"));
        ASSERT_TRUE(paths::makeDirs(zarel()));
        // Each table of this folder starts out empty, made from its schema. The helpers below only
        // open and append, so a table missing here would break them.
        for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Zarel))
            schema::createTable(*def, zarel() + def->name, false);
        // Both files lie in root, which fresh() empties, so they are written again for each case.
        // The tests judge the validation step by launcher.calls and not by any result of a Java
        // run.
        std::ofstream(root + statements::kFvuJar) << "stand-in";
        std::ofstream(root + "tavrolenix.ini") << "[validation]\njava_runtime=/bin/true\n";
    }

    // Months count from April: 1 is April, 7 is October, 10 is January. The amount is always tax
    // plus interest, so a challan made here agrees with itself; serial is the bank's challan
    // number, while dno is the key that salaryLink refers to.
    void challan24(const std::string& dno, int month, dbf::Date date, int64_t tds, int64_t interest,
                   const std::string& serial) {
        dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"section", "192"}, {"dno", dno}, {"month", month},
                  {"dp_date", date}, {"bankcode", "0510001"}, {"challan", serial}, {"tds", tds},
                  {"interest", interest}, {"amount", tds + interest}});
    }
    // One month of an employee, m counted from April. The callers keep tds equal to tax + sur +
    // cess, as in 1144 = 1001 + 101 + 42. A salary of 0 means that no msalary row is written.
    struct Month {
        int m;
        int64_t tds, tax, sur, cess, salary;
    };
    // Spreads one person over three tables: the yearly figures in assessee, the monthly tax in a
    // single empmast row, and the monthly salary in msalary of the employee's own folder. The
    // position of the assessee row matters, since its record number appears in the deductee
    // records.
    void employee(const std::string& code, const std::string& name, const std::string& pan,
                  const std::vector<Month>& months, const dbf::Assignments& assessee,
                  const dbf::Assignments& empmast = {}) {
        {
            dbf::Table a = dbf::Table::open(zarel() + "assessee");
            dbf::Assignments row = {{"year", "2026-27"}, {"code", code}, {"name", name}, {"panno", pan}};
            for (const auto& v : assessee) row.push_back(v);
            a.append(row);
        }
        dbf::Assignments e = {{"year", "2026-27"}, {"code", code}};
        for (const auto& v : empmast) e.push_back(v);
        // The folder must be there before msalary is opened from it on the next line; folderRow
        // relies on it later as well.
        makeEmployeeFolder(code);
        dbf::Table ms = dbf::Table::open(zarel() + "form2d/" + code + "/msalary");
        for (const Month& x : months) {
            // The month number is part of the field name, so month 2 fills t_ded2, tax2, sur2 and
            // cess2. The salary parts cancel out to the wanted figure: for 50000 they are 48000 +
            // 3000 - 1500 + 500 = 50000.
            const std::string n = std::to_string(x.m);
            e.push_back({"t_ded" + n, x.tds});
            e.push_back({"tax" + n, x.tax});
            e.push_back({"sur" + n, x.sur});
            e.push_back({"cess" + n, x.cess});
            // the month salary is n_taxable + allow_exm - perk_tax + emp_tax
            if (x.salary)
                ms.append({{"year", "2026-27"}, {"eno", x.m}, {"n_taxable", x.salary - 2000}, {"allow_exm", 3000},
                           {"perk_tax", 1500}, {"emp_tax", 500}});
        }
        // Appended only after the loop, because the one row carries the tax fields of all the
        // months given.
        dbf::Table::open(zarel() + "empmast").append(e);
    }
    // Ties part or all of a month's deduction to a challan: dno must be the key given to
    // challan24, and the callers repeat that challan's deposit date. An amount below the month's
    // deduction makes a partial link.
    void salaryLink(const std::string& dno, const std::string& code, int month, int64_t amount, dbf::Date date) {
        dbf::Table t = dbf::Table::open(companyDir() + "sdep_adj");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"ddno", dno}, {"ecode", code}, {"month", month},
                  {"adj_amt", amount}, {"dp_date", date}});
    }

    void quarterOne() {
        // an earlier year's row first: the record number counts every row of the table
        dbf::Table::open(zarel() + "assessee").append({{"year", "2025-26"}, {"code", "E01"}});
        // June has salary but no tax, so E01 also yields a nil record. The heads give 600000 in
        // the check file.
        employee("E01", "Jos\xE9 M\xFCller", "AAAPM1234C",
                 {{1, 1000, 900, 60, 40, 50000}, {2, 1000, 900, 60, 40, 50000}, {3, 0, 0, 0, 0, 50000}},
                 {{"t_salary", 600000}, {"f1", 600000}});
        // The name is split after \xF1 because a hex escape swallows every hex digit that follows;
        // unsplit, the e of "ez" would become part of the escape. Only 572 of May's 1144 gets
        // linked below, and the 100 of April and of June not at all, which leaves 772 outside the
        // statement.
        employee("E02", "Zo\xEB N\xFA\xF1""ez", "AAACN1234D",
                 {{1, 100, 100, 0, 0, 80000}, {2, 1144, 1001, 101, 42, 80000}, {3, 100, 100, 0, 0, 80000}},
                 {{"t_salary", 960000}, {"taxon", 2}, {"lg4", 900000}});
        {
            // The new regime's check figure adds this amount back to lg4: 900000 + 50000 = 950000.
            dbf::Table d = dbf::Table::open(zarel() + "form2d/E02/ded_us80");
            d.append({{"year", "2026-27"}, {"a80hhe", 50000}});
        }
        // No row for May, so E03 must appear in April and June only. The check file adds both
        // heads: 240000 + 1000 = 241000.
        employee("E03", "Ravi Iyer", "ABCPR1111K", {{1, 0, 0, 0, 0, 20000}, {3, 0, 0, 0, 0, 20000}},
                 {{"t_salary", 240000}, {"f1", 240000}, {"f2", 1000}});
        employee("E04", "Meera Rao", "PANNOTAVBL", {{1, 0, 0, 0, 0, 20000}}, {});
        // Appended before C1 but deposited a month later, so the test can tell order of deposit
        // from order of entry. Its 1572 is covered exactly by the links of 1000 and 572.
        challan24("C2", 2, dbf::Date(2025, 6, 7), 1572, 0, "00124");
        // The interest is chosen so that tax and interest come to 9999999999. That is beyond 32
        // bits, hence the int64_t parameters, and it shows that large sums are printed without
        // loss.
        challan24("C1", 1, dbf::Date(2025, 5, 7), 1000, 9999998999LL, "00123");
        // Deposited on 28 June, inside the first quarter, yet its month is October. It must stay
        // out of the statement, which proves that the month and not the deposit date picks the
        // quarter.
        challan24("C3", 7, dbf::Date(2025, 6, 28), 500, 0, "00125");   // of the third quarter
        {
            // The salary payment dates of the three months. They return in deductee fields 23 and
            // 24, so a record that took the wrong month would show the wrong date.
            dbf::Table t = dbf::Table::open(companyDir() + "192");
            t.append({{"year", "2026-27"}, {"d_date1", dbf::Date(2025, 4, 30)}, {"d_date2", dbf::Date(2025, 5, 31)},
                      {"d_date3", dbf::Date(2025, 6, 30)}});
        }
        salaryLink("C1", "E01", 1, 1000, dbf::Date(2025, 5, 7));
        // E99 has no employee row. The link must be reported and left out of the sums: field 29 of
        // the challan stays 1000.00, not 1300.00.
        salaryLink("C1", "E99", 1, 300, dbf::Date(2025, 5, 7));
        salaryLink("C2", "E01", 2, 1000, dbf::Date(2025, 6, 7));
        salaryLink("C2", "E02", 2, 572, dbf::Date(2025, 6, 7));
        deletedChallan();
    }
    // a removed challan, which only a written statement packs away
    void deletedChallan() {
        // Dated before C1 and of the same quarter, so if a removed row were read it would become
        // the first challan and shift the serials.
        challan24("CX", 1, dbf::Date(2025, 4, 9), 5, 0, "00999");
        // Record numbers start at 1, so recCount() is the number of the row just appended.
        // Removing only marks the row; it still counts until the table is packed, and the tests
        // use that to see whether packing took place.
        dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
        t.remove(t.recCount());
    }
    // The values are taken by copy so that the year can be added without touching the caller's
    // list. The employee must exist already, because employee() makes the folder.
    void folderRow(const std::string& code, const char* table, dbf::Assignments values) {
        values.push_back({"year", "2026-27"});
        dbf::Table::open(zarel() + "form2d/" + code + "/" + table).append(values);
    }

    // The fourth quarter (January to March 2026): challan C4 of January (7 February)
    // with the January tax of E01 and E02 linked in full.
    // E01, old regime: salary with rent above the limit (one complete landlord, a name
    // without PAN in slot 2), a house loss with its lender, an earlier employer, profits
    // in lieu, other credits and five chapter VI-A rows. E02, new regime, a woman of 60:
    // the standard deduction and 80CCD(2) only. E03, old regime without tax, born on
    // an unknown date, employed July to 15 December, whose heads and header figure
    // differ. E04 without salary in the year.
    void quarterFour() {
        // The figures hang together: the heads are 897500 - 150000 + 20000 = 767500, the tax 80000
        // + 3200 = 83200, and tds 5700 is the earlier employer's 5000 plus the other credit of
        // 700. The months add 3000, so a change here must be carried through to the expected
        // record.
        employee("E01", "Jos\xE9 M\xFCller", "AAAPM1234C",
                 {{10, 1000, 962, 0, 38, 75000}, {11, 1000, 962, 0, 38, 75000}, {12, 1000, 962, 0, 38, 75000}},
                 {{"sex", "M"}, {"dob", dbf::Date(1970, 5, 5)}, {"taxon", 1}, {"t_salary", 897500},
                  {"f1", 897500}, {"f2", -150000}, {"f6", 20000}, {"st_ded", 50000}, {"n_in_house", -150000},
                  {"p_in_other", 20000}, {"t_ded_us80", 192000}, {"tot_rebate", 150000}, {"t_qlfy_amt", 170000},
                  {"tot_in_tax", 80000}, {"bf2", 3200}, {"tot10", 83200}, {"tds", 5700}},
                 {{"date_join", dbf::Date(2019, 6, 1)}});
        // Rent a43 of 240000 is above the limit of 100000, so a complete landlord is required;
        // slot 1 has PAN and name. Slot 2 has only a name, which is printed but not counted.
        folderRow("E01", "salary",
                  {{"salary", 900000}, {"allow_amt", 120000}, {"a42", 120000}, {"a44", 40000}, {"a43", 240000},
                   {"a7", 5000}, {"allow_exm", 90000}, {"perk_tax", 10000}, {"emp_tax", 2500},
                   {"plandlord1", "ABCPL1234K"}, {"nlandlord1", "Ren\xE9 Lal"}, {"nlandlord2", "Kiran Rao"}});
        // A second row in the same table stands for the earlier employer: its 100000 goes to field
        // 35 and its tax of 5000 to field 37. It must come after the own salary row, since the
        // refusal test changes row 1.
        folderRow("E01", "salary",
                  {{"name", "Vorg\xE4nger Traders"}, {"n_taxable", 100000}, {"tds", 5000}});
        // Profits in lieu get a field of their own and come off the perquisites: 10000 - 3000
        // leaves 7000 in field 68, with 3000 in field 69.
        folderRow("E01", "mperks", {{"eno", 12}, {"p_in_lieu", 3000}});
        folderRow("E01", "tds16a", {{"tds", 700}});
        // Together with the 150000 of tot_rebate these make up t_ded_us80: 10000 + 150000 + 25000
        // + 2000 + 5000 = 192000. The two amtinv figures add up to 27000, more than the 25000
        // allowed, so gross and deduction differ.
        folderRow("E01", "ded_us80",
                  {{"a80u", 10000}, {"a80d", 25000}, {"amtinv1", 15000}, {"amtinv2", 12000}, {"a80g", 2000},
                   {"hhea3", 5000}, {"hhea4", 5000}});
        // A negative total is a house loss, which calls for a lender with both PAN and name; the
        // refusal test blanks the name to show it.
        folderRow("E01", "housepro",
                  {{"self_occ", true}, {"total", -150000}, {"plender1", "AAACH1234B"},
                   {"nlender1", "Housing Bank of P\xFCne"}});

        // Born on 1 April 1966, E02 turns 60 exactly on 1 April 2026, the last birth date that
        // still gives category S. The income is 915000 - 50000 = 865000, as lg4 says.
        employee("E02", "Zo\xEB N\xFA\xF1""ez", "AAACN1234D",
                 {{10, 1000, 962, 0, 38, 80000}, {11, 1000, 962, 0, 38, 80000}, {12, 1000, 962, 0, 38, 80000}},
                 {{"sex", "F"}, {"dob", dbf::Date(1966, 4, 1)}, {"taxon", 2}, {"t_salary", 915000},
                  {"st_ded", 75000}, {"lg4", 865000}, {"tot_in_tax", 41500}, {"bf2", 1660}, {"tot10", 43160}});
        // Only the leave encashment exemption counts here. Gross is 900000 + 60000 + 50000 =
        // 1010000; less 20000 exempt and the standard deduction of 75000 it gives the 915000 of
        // t_salary.
        folderRow("E02", "salary",
                  {{"salary", 900000}, {"allow_amt", 60000}, {"a42", 60000}, {"a44", 60000}, {"leav_encas", 50000},
                   {"leav_exm", 20000}});
        // The a80d amount is there to be ignored: the new regime must give one chapter VI-A row of
        // 50000 and no 80D row.
        folderRow("E02", "ded_us80", {{"a80hhe", 50000}, {"a80d", 25000}});

        // t_salary is 240000 but f1 says 250000, a difference that brings up the salary message
        // without stopping the statement. The single salary month is July, outside the quarter, so
        // E03 has a salary detail and no deductee record.
        employee("E03", "Ravi Iyer", "ABCPR1111K", {{4, 0, 0, 0, 0, 40000}},
                 {{"sex", "M"}, {"t_salary", 240000}, {"f1", 250000}, {"st_ded", 50000}},
                 {{"date_join", dbf::Date(2025, 7, 1)}, {"date_leave", dbf::Date(2025, 12, 15)}});
        folderRow("E03", "salary", {{"salary", 240000}});
        // Has a January salary but no yearly salary figure, so it must be absent from the salary
        // detail; without a PAN and without tax it gives no deductee record either.
        employee("E04", "Meera Rao", "PANNOTAVBL", {{10, 0, 0, 0, 0, 20000}}, {});

        // The 2000 equals the two January links. The tax of February and March stays unlinked and
        // so adds no deductee records, though it still counts in the salary detail.
        challan24("C4", 10, dbf::Date(2026, 2, 7), 2000, 0, "00126");
        {
            dbf::Table t = dbf::Table::open(companyDir() + "192");
            t.append({{"year", "2026-27"}, {"d_date10", dbf::Date(2026, 1, 31)}});
        }
        salaryLink("C4", "E01", 10, 1000, dbf::Date(2026, 2, 7));
        salaryLink("C4", "E02", 10, 1000, dbf::Date(2026, 2, 7));
        deletedChallan();
    }
    // Counts removed rows too, so a fall by one after a run means that the table was packed.
    uint32_t challanRows() { return dbf::Table::open(companyDir() + "dp_trans").recCount(); }
    // The fixture made again in an empty folder, for the next case of a table.
    void fresh() {
        // The order matters: the fixture lets go of its state before the files are deleted, and
        // the recorded launches are cleared so that each case counts its own. Googletest's closing
        // TearDown then pairs with the SetUp made here.
        TearDown();
        for (const auto& e : std::filesystem::directory_iterator(root)) std::filesystem::remove_all(e.path());
        launcher.calls.clear();
        SetUp();
    }
    // Every row of the company's year moved into `year`, which becomes the open one.
    void moveToYear(const std::string& year) {
        // Changes only rows of the open year that belong to LED or carry no company code. E01's
        // row of 2025-26 therefore keeps its year, and tables without a year field are left as
        // they are. Dates are not moved, only the year text.
        auto move = [&](const std::string& path) {
            dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
            if (!t.hasField("year")) return;
            for (uint32_t r : t.rows())
                if (t.record(r).text("year") == "2026-27" && (!t.hasField("ccode") || t.record(r).text("ccode") == "LED" ||
                                                               t.record(r).text("ccode").empty()))
                    t.replace(r, "year", year);
        };
        move(root + "company");
        move(root + "company2");
        // Walks the subfolders as well, so the tables inside the employees' own folders move with
        // the rest; files with another extension are passed over.
        for (const auto& e : std::filesystem::recursive_directory_iterator(companyDir()))
            if (e.path().extension() == ".dbf") move(e.path().string());
        // writeForm24Q takes no year argument, so the open year has to change together with the
        // rows.
        shell::globals().xyear = year;
    }
    // The name is the quarter digit and the last seven characters of the deduction account number
    // MUMA12345B, giving 1A12345B.txt for the first quarter.
    std::string path24(int q) const { return companyDir() + "RETURN/24/" + std::to_string(q) + "A12345B.txt"; }
};

TEST_F(Form24QTest, QuarterWithFullAndPartialLinksFieldByField) {
    quarterOne();
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm24Q(1, "123456789012345", ui::boxes()), Form24QOutcome::Written);
    // E02's tax of April (100) and June (100) and the part of May not linked (1144 less 572)
    EXPECT_TRUE(boxes.texts().contains("3 deductions of this quarter with tax 772.00 not linked to a challan are not "
                                       "in the statement. Link the tax to its challan through Adjustment and write "
                                       "the statement again."))
        << boxes.texts().join(" | ").toStdString();

    const std::string bytes = readFile(path24(1));
    // The statement is kept a second time under a name made of year, form and quarter, and both
    // must agree byte for byte.
    EXPECT_EQ(readFile(companyDir() + "RETURN/26_24_Q1.txt"), bytes) << "the year copy";
    EXPECT_EQ(readFile(companyDir() + "RETURN/24/1chk.txt"), "600000.00^\r\n950000.00^\r\n241000.00^\r\n")
        << "E01 and E03 by their heads, E02 of the new regime by lg4 and 80CCD(2)";
    const auto lines = linesOf(bytes);
    // File header, batch header, C1 with one deductee record, then C2 with five: its two links and
    // the three months without tax.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], expected(17, {{1, "1"}, {2, "FH"}, {3, "SL1"}, {4, "R"}, {5, "10102025"}, {6, "1"},
                                      {7, "D"}, {8, "MUMA12345B"}, {9, "1"}, {10, "Tavrolenix"}}));
    // Plain indexing counts from 0 while expected() numbers fields from 1, so bh[46] is field 47.
    // Keep this in mind when moving a check from one form to the other.
    const auto& bh = lines[1];
    ASSERT_EQ(bh.size(), 71u);
    EXPECT_EQ(bh[3], "2");
    EXPECT_EQ(bh[4], "24Q");
    EXPECT_EQ(bh[8], "123456789012345");
    EXPECT_EQ(bh[17], "Q1");
    // The total of both challans: 9999999999 + 1572.
    EXPECT_EQ(bh[46], "10000001571.00");
    EXPECT_EQ(bh[48], "0");
    EXPECT_EQ(bh[49], "");
    EXPECT_EQ(bh[51], "Y");
    EXPECT_EQ(bh[69], "");
    EXPECT_EQ(bh[70], "");

    // C1, deposited earlier though entered later, is serial 1; E99 has no rows
    EXPECT_EQ(lines[2], expected(40, {{1, "3"}, {2, "CD"}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "N"}, {12, "00123"},
                                      {16, "0510001"}, {18, "07052025"}, {22, "1000.00"}, {23, "0.00"},
                                      {24, "0.00"}, {25, "9999998999.00"}, {26, "0.00"}, {27, "9999999999.00"},
                                      {29, "1000.00"}, {30, "900.00"}, {31, "60.00"}, {32, "40.00"},
                                      {33, "1000.00"}, {34, "9999998999.00"}, {35, "0.00"}, {37, "N"},
                                      {39, "0.00"}, {40, "200"}}));
    // Field 7 is 2 although E01 is the first employee of the year, because the row of 2025-26
    // takes record number 1. The name is printed in capitals with accents reduced to base letters.
    EXPECT_EQ(lines[3], expected(53, {{1, "4"}, {2, "DD"}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "O"}, {7, "2"},
                                      {10, "AAAPM1234C"}, {13, "JOSE MULLER"}, {14, "900.00"}, {15, "60.00"},
                                      {16, "40.00"}, {17, "1000.00"}, {19, "1000.00"}, {22, "50000.00"},
                                      {23, "30042025"}, {24, "30042025"}, {25, "07052025"}, {33, "92B"}}));
    // Field 5 counts five records because the months without tax are hung on the last challan. The
    // sums are those of the two links: 900 + 500 = 1400 tax, 60 + 51 = 111 surcharge and 40 + 21 =
    // 61 cess.
    EXPECT_EQ(lines[4], expected(40, {{1, "5"}, {2, "CD"}, {3, "1"}, {4, "2"}, {5, "5"}, {6, "N"}, {12, "00124"},
                                      {16, "0510001"}, {18, "07062025"}, {22, "1572.00"}, {23, "0.00"},
                                      {24, "0.00"}, {25, "0.00"}, {26, "0.00"}, {27, "1572.00"},
                                      {29, "1572.00"}, {30, "1400.00"}, {31, "111.00"}, {32, "61.00"},
                                      {33, "1572.00"}, {34, "0.00"}, {35, "0.00"}, {37, "N"}, {39, "0.00"},
                                      {40, "200"}}));
    EXPECT_EQ(lines[5][6], "2");
    EXPECT_EQ(lines[5][22], "31052025") << "the May payment date for the May link";
    // half of 1001, 101 and 42 is 501 + 51 + 21 = 573 against 572 deducted: the tax part gives way
    EXPECT_EQ(lines[6], expected(53, {{1, "7"}, {2, "DD"}, {3, "1"}, {4, "2"}, {5, "2"}, {6, "O"}, {7, "3"},
                                      {10, "AAACN1234D"}, {13, "ZOE NUNEZ"}, {14, "500.00"}, {15, "51.00"},
                                      {16, "21.00"}, {17, "572.00"}, {19, "572.00"}, {22, "40000.00"},
                                      {23, "31052025"}, {24, "31052025"}, {25, "07062025"}, {30, "C"},
                                      {33, "92B"}}));
    // A month without tax, as attached to the second challan: the amounts are zero and field 25 is
    // that challan's deposit date, even for April. Only the salary and the payment date follow the
    // month itself.
    auto nil = [](int line, int no, const char* rec, const char* pan, const char* name, const char* salary,
                  const char* paid) {
        return expected(53, {{1, std::to_string(line)}, {2, "DD"}, {3, "1"}, {4, "2"}, {5, std::to_string(no)},
                             {6, "O"}, {7, rec}, {10, pan}, {13, name}, {14, "0.00"}, {15, "0.00"}, {16, "0.00"},
                             {17, "0.00"}, {19, "0.00"}, {22, salary}, {23, paid}, {24, paid}, {25, "07062025"},
                             {33, "92B"}});
    };
    // month by month: E03 in April, nothing in May, E01 and E03 in June; never E04 without PAN
    EXPECT_EQ(lines[7], nil(8, 3, "4", "ABCPR1111K", "RAVI IYER", "20000.00", "30042025"));
    // June lists E01 before E03, in stored order, although E03 has already appeared for April: the
    // outer order is the month, the inner one the employee.
    EXPECT_EQ(lines[8], nil(9, 4, "2", "AAAPM1234C", "JOSE MULLER", "50000.00", "30062025"));
    EXPECT_EQ(lines[9], nil(10, 5, "4", "ABCPR1111K", "RAVI IYER", "20000.00", "30062025"));

    const QStringList texts = boxes.texts();
    // Stops the test before texts[0] is read if too few boxes were shown.
    ASSERT_GE(texts.size(), 5);
    // The salary total follows the records and not the employees: 50000 + 50000 + 40000 for the
    // links, with E02's May halved, and 20000 + 50000 + 20000 for the months without tax, 230000
    // in all.
    EXPECT_EQ(texts[0].toStdString(),
              "Total No. of Deductee Records     6\r\r"
              "Total Salary Paid                              230000\r\r"
              "Total Tax Deducted / Adjusted       2572\r\r"
              "Total Number of Challan                    2\r\r"
              "Total Tax Deposited                   10000001571");
    // The excess is 10000001571 - 2572 = 9999998999. It already has ten digits, so the padding
    // adds nothing here.
    EXPECT_TRUE(texts.contains("Please note Tax Deposited is more than Tax Deducted " +
                               QString("9999998999").rightJustified(10)));
    bool listed = false;
    for (const QString& t : texts) listed = listed || t.contains("=> 00123 E99");
    EXPECT_TRUE(listed) << "the link without an employee is told";
    EXPECT_TRUE(texts.contains("E Return Created in Folder \r" + QString::fromStdString(path24(1))));
    EXPECT_EQ(challanRows(), 3u) << "the removed challan is packed away after the statement";

    // Validation is started once. Of the ten arguments the third is the statement and the ninth
    // the challan status file, whose name ends in 15 October 2025, whereas the file header carries
    // 10 October: two different dates are in play.
    ASSERT_EQ(launcher.calls.size(), 1u);
    const auto& args = launcher.calls[0].args;
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[2], path24(1));
    EXPECT_EQ(args[8], root + "CSI/MUMA12345B151025.csi");
}

TEST_F(Form24QTest, FourthQuarterCarriesTheSalaryDetailFieldByField) {
    quarterFour();
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm24Q(4, kNoReceipt, ui::boxes()), Form24QOutcome::Written);
    const auto lines = linesOf(readFile(path24(4)));
    ASSERT_EQ(lines.size(), 18u);
    const auto& bh = lines[1];
    EXPECT_EQ(bh[17], "Q4");
    EXPECT_EQ(bh[48], "3") << "E01, E02, E03: everyone with salary in the year";
    EXPECT_EQ(bh[49], "1932500.00") << "767500 + 865000 + 50000 + 250000";
    EXPECT_EQ(bh[69], "0");
    EXPECT_EQ(bh[70], "0.00");
    // The check figures differ from the records on purpose: E02 has 865000 + 50000 = 915000, and
    // E03 has the header's 250000 where the salary detail below says 240000.
    EXPECT_EQ(readFile(companyDir() + "RETURN/24/4chk.txt"), "767500.00^\r\n915000.00^\r\n250000.00^\r\n");
    EXPECT_EQ(lines[2][1], "CD");
    EXPECT_EQ(lines[2][4], "2");
    EXPECT_EQ(lines[3][1], "DD");
    EXPECT_EQ(lines[4][1], "DD");

    // The main sums can be followed by hand. Field 67 is 900000 + 120000 = 1020000; with 7000 and
    // 3000 it becomes 1030000 in field 34, and the earlier employer's 100000 makes 1130000 in
    // field 13. Tax credited in field 29 is 3000 + 5000 + 700 = 8700, leaving 83200 - 8700 =
    // 74500. Income after deductions is 767500 - 192000 = 575500.
    EXPECT_EQ(lines[5],
              expected(87, {{1, "6"},           {2, "SD"},           {3, "1"},           {4, "1"},
                            {5, "A"},           {7, "AAAPM1234C"},   {9, "JOSE MULLER"},   {10, "G"},
                            {11, "01042025"},   {12, "31032026"},    {13, "1130000.00"}, {15, "2"},
                            {16, "52500.00"},   {17, "897500.00"},   {18, "-150000.00"}, {19, "767500.00"},
                            {21, "5"},          {22, "192000.00"},   {23, "575500.00"},  {24, "80000.00"},
                            {25, "0.00"},       {26, "3200.00"},     {27, "0.00"},       {28, "83200.00"},
                            {29, "8700.00"},    {30, "74500.00"},    {31, "150000.00"},  {34, "1030000.00"},
                            {35, "100000.00"},  {36, "3000.00"},     {37, "5000.00"},    {38, "N"},
                            {39, "Y"},          {40, "1"},           {41, "ABCPL1234K"}, {42, "Rene Lal"},
                            {44, "Kiran Rao"},  {49, "Y"},           {50, "1"},          {51, "AAACH1234B"},
                            {52, "Housing Bank of Pune"},         {59, "N"},          {67, "1020000.00"},
                            {68, "7000.00"},    {69, "3000.00"},     {70, "5000.00"},    {71, "0.00"},
                            {72, "0.00"},       {73, "0.00"},        {74, "80000.00"},   {75, "5000.00"},
                            {76, "90000.00"},   {77, "20000.00"},    {78, "0.00"},       {79, "Y"},
                            {80, "0.00"},       {81, "700.00"}}));
    // The two section 16 rows must add up to field 16 of the record above, 2500 + 50000 = 52500,
    // and their number must match its field 15.
    EXPECT_EQ(lines[6], expected(7, {{1, "7"}, {2, "S16"}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "16(iii)"}, {7, "2500.00"}}));
    EXPECT_EQ(lines[7], expected(7, {{1, "8"}, {2, "S16"}, {3, "1"}, {4, "1"}, {5, "2"}, {6, "16(ia)"}, {7, "50000.00"}}));
    // The last argument is field 9, which repeats the deduction for OTHERS, 80G and 80TTA and is
    // empty for the other sections. The deductions add up to field 22, and the number of rows is
    // field 21.
    auto c6a = [](int line, int no, const char* id, const char* deduction, const char* gross, const char* again) {
        return expected(9, {{1, std::to_string(line)}, {2, "C6A"}, {3, "1"}, {4, "1"}, {5, std::to_string(no)},
                            {6, id}, {7, deduction}, {8, gross}, {9, again}});
    };
    EXPECT_EQ(lines[8], c6a(9, 1, "OTHERS", "10000.00", "10000.00", "10000.00"));
    // Here gross exceeds the deduction: 170000 was put in and 150000 is allowed. The 80D row does
    // the same with 27000 and 25000.
    EXPECT_EQ(lines[9], c6a(10, 2, "80C", "150000.00", "170000.00", ""));
    EXPECT_EQ(lines[10], c6a(11, 3, "80D", "25000.00", "27000.00", ""));
    EXPECT_EQ(lines[11], c6a(12, 4, "80G", "2000.00", "2000.00", "2000.00"));
    EXPECT_EQ(lines[12], c6a(13, 5, "80TTA", "5000.00", "5000.00", "5000.00"));

    // the new regime: retirement exemptions and the standard deduction off the salary,
    // no HRA, only 80CCD(2)
    EXPECT_EQ(lines[13],
              expected(87, {{1, "14"},          {2, "SD"},           {3, "1"},           {4, "2"},
                            {5, "A"},           {7, "AAACN1234D"},   {9, "ZOE NUNEZ"},      {10, "S"},
                            {11, "01042025"},   {12, "31032026"},    {13, "1010000.00"}, {15, "1"},
                            {16, "75000.00"},   {17, "915000.00"},   {18, "0.00"},       {19, "915000.00"},
                            {21, "1"},          {22, "50000.00"},    {23, "865000.00"},  {24, "41500.00"},
                            {25, "0.00"},       {26, "1660.00"},     {27, "0.00"},       {28, "43160.00"},
                            {29, "3000.00"},    {30, "40160.00"},    {31, "0.00"},       {34, "1010000.00"},
                            {35, "0.00"},       {36, "3000.00"},     {37, "0.00"},       {38, "Y"},
                            {39, "N"},          {40, "0"},           {49, "N"},          {50, "0"},
                            {59, "N"},          {67, "1010000.00"},  {68, "0.00"},       {69, "0.00"},
                            {71, "0.00"},       {72, "0.00"},        {73, "20000.00"},   {75, "0.00"},
                            {76, "20000.00"},   {77, "0.00"},        {78, "0.00"},       {79, "N"},
                            {80, "0.00"},       {81, "0.00"}}));
    // A single row, since E02 has no professional tax; field 15 of the record says 1 to match.
    EXPECT_EQ(lines[14], expected(7, {{1, "15"}, {2, "S16"}, {3, "1"}, {4, "2"}, {5, "1"}, {6, "16(ia)"}, {7, "75000.00"}}));
    EXPECT_EQ(lines[15], expected(9, {{1, "16"}, {2, "C6A"}, {3, "1"}, {4, "2"}, {5, "1"}, {6, "80CCD(2)"},
                                      {7, "50000.00"}, {8, "50000.00"}}));

    // no tax at all, an unknown birth date (under 60), employed part of the year
    const auto& e3 = lines[16];
    ASSERT_EQ(e3.size(), 87u);
    EXPECT_EQ(e3[3], "3");
    EXPECT_EQ(e3[9], "G");
    // The employment dates replace 1 April and 31 March because they fall inside the year. E01
    // joined in 2019 and so gets the full year.
    EXPECT_EQ(e3[10], "01072025");
    EXPECT_EQ(e3[11], "15122025");
    // The figure from the salary itself, not the 250000 of the header that the message is about.
    EXPECT_EQ(e3[18], "240000.00");
    EXPECT_EQ(e3[28], "0.00");
    EXPECT_EQ(e3[35], "0.00");
    EXPECT_EQ(lines[17][1], "S16");

    const QStringList texts = boxes.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts[0].toStdString(), "Employee Ravi Iyer (E03 )\r Please Check Salary ")
        << "the heads and the header differ: told, and written with its own figure";
    // The box is matched only by its start and end, so the sums in between are not checked here;
    // the count of three salary records stands last.
    bool totals = false;
    for (const QString& t : texts)
        totals = totals || (t.startsWith("Total No. of Deductee Records     2") &&
                            t.endsWith("\r\r\r\rTotal Number of Salary Record          3"));
    EXPECT_TRUE(totals) << texts.join(" | ").toStdString();
    EXPECT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(challanRows(), 1u) << "the removed challan packed once the statement stands";
}

// A fourth quarter without a challan: the NIL challan, then the salary detail of
// everyone in the stored order of the assessee rows; the check file stays empty.
TEST_F(Form24QTest, NilFourthQuarterStillCarriesTheSalaryDetail) {
    // Built as usual and then emptied of challans, so the salary detail must come from the
    // employee tables alone.
    quarterFour();
    {
        dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
        for (uint32_t r : t.rows()) t.remove(r);
        dbf::Table a = dbf::Table::open(zarel() + "assessee");
        // A00 sorts before E01 by code but is stored last, and is expected as serial 4, which
        // separates stored order from code order. It has no employee folder and no empmast row,
        // yet still gets its record.
        a.append({{"year", "2026-27"}, {"code", "A00"}, {"name", "Anita Rao"}, {"panno", "AAAPR1234Q"},
                  {"t_salary", 100000}, {"f1", 100000}});
    }
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm24Q(4, kNoReceipt, ui::boxes()), Form24QOutcome::Written);
    const auto lines = linesOf(readFile(path24(4)));
    std::vector<std::string> sd;
    for (const auto& l : lines)
        if (l[1] == "SD") sd.push_back(l[3] + " " + l[6]);
    EXPECT_EQ(sd, (std::vector<std::string>{"1 AAAPM1234C", "2 AAACN1234D", "3 ABCPR1111K", "4 AAAPR1234Q"}));
    // The nil challan counts as one challan in the batch header.
    EXPECT_EQ(lines[1][3], "1");
    EXPECT_EQ(lines[1][48], "4");
    EXPECT_EQ(lines[2][5], "Y");
    EXPECT_EQ(readFile(companyDir() + "RETURN/24/4chk.txt"), "");
}

// The tax deducted of one person under two codes is merged only under a real PAN
// and the same name.
TEST_F(Form24QTest, PersonsTaxIsMergedOnlyUnderARealPanAndName) {
    quarterFour();
    // Pairs of people who share a PAN, a name or both. Each expected figure is the February tax
    // alone, except where another code belongs to the same person.
    struct Person {
        const char* code;
        const char* name;
        const char* pan;
        int64_t tds;   // deducted in February
        const char* want;   // SD field 36
    };
    const Person people[] = {
        {"E05", "Jos\xE9 M\xFCller", "AAAPM1234C", 400, "3400.00"},   // E01 again under a second code
        {"E06", "Asha Das", "PANNOTAVBL", 100, "100.00"},
        {"E07", "Asha Das", "PANNOTAVBL", 200, "200.00"},
        {"E08", "Asha Dey", "ABCPD1234E", 300, "300.00"},
        {"E09", "Asha Das", "ABCPD1234E", 500, "500.00"},   // same PAN, another name
        {"E10", "Asha Das", "ABCPD123", 600, "600.00"},       // not a PAN
        {"E11", "Asha Das", "ABCPD123", 700, "700.00"},
    };
    // Month 11 is February. The yearly salary figure brings each of them into the salary detail,
    // even those whose PAN is not a real one.
    for (const Person& p : people)
        employee(p.code, p.name, p.pan, {{11, p.tds, p.tds, 0, 0, 9000}}, {{"t_salary", 90000}, {"f1", 90000}});
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm24Q(4, kNoReceipt, ui::boxes()), Form24QOutcome::Written);
    std::vector<std::string> merged;
    for (const auto& l : linesOf(readFile(path24(4))))
        if (l[1] == "SD") merged.push_back(l[3] + ":" + l[35]);
    // Merging adds up the tax but not the records: E01 and E05 keep separate serials 1 and 4, and
    // both show 3000 + 400 = 3400.
    std::vector<std::string> want = {"1:3400.00", "2:3000.00", "3:0.00"};
    for (size_t i = 0; i < std::size(people); ++i) want.push_back(std::to_string(i + 4) + ":" + people[i].want);
    EXPECT_EQ(merged, want);
}

TEST_F(Form24QTest, NilQuarterIsOneNilChallanWithAnEmptyCheckFile) {
    // The same data has no challan and no salary in July to September, so quarter 2 is empty
    // without any further change.
    quarterOne();
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeForm24Q(2, kNoReceipt, ui::boxes()), Form24QOutcome::Written);
    const auto lines = linesOf(readFile(path24(2)));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1][3], "1");
    EXPECT_EQ(lines[1][8], "");
    EXPECT_EQ(lines[1][17], "Q2");
    EXPECT_EQ(lines[1][46], "0.00");
    EXPECT_EQ(lines[1][51], "N");
    // With no deposit to date it, the nil challan carries the last day of the quarter in field 18.
    // Field 5 is 0: employees of other months must not produce deductee records.
    std::map<int, std::string> nil = {{1, "3"}, {2, "CD"}, {3, "1"}, {4, "1"}, {5, "0"}, {6, "Y"}, {18, "30092025"}};
    for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 39}) nil[f] = "0.00";
    EXPECT_EQ(lines[2], expected(40, nil));
    EXPECT_EQ(readFile(companyDir() + "RETURN/24/2chk.txt"), "");
    EXPECT_TRUE(boxes.texts().contains("Please note you are preparing \"NIL\" Tax Deducted Return"));
    EXPECT_EQ(launcher.calls.size(), 1u);
}

// What stops the writer: one message, nothing written or started, no challan packed.
TEST_F(Form24QTest, StopsWriteNothingAndStartNothing) {
    // Empty company and company2 lists leave the fixture's values in place, so each case has one
    // reason to stop.
    struct Case {
        const char* name;
        int quarter;
        dbf::Assignments company, company2;
        int64_t aprilSalary;
        Form24QOutcome outcome;
        const char* text;
    };
    const Case cases[] = {
        {"short mobile", 1, {}, {{"c_r_tele", "98200 "}}, 50000, Form24QOutcome::NoMobile,
         "It is now mandatory to mention, Responsible person mobile no, Please correct it"},
        {"no PIN", 1, {{"c_r_pin", "000000"}}, {}, 50000, Form24QOutcome::NoPin,
         "Pin Code of The Person Responsible for Deduction of Tax not Valid,Please Check"},
        {"salary below the tax", 1, {}, {}, 900, Form24QOutcome::Refused,
         "Salary for Employee Jos\u00E9 M\u00FCller (E01 )\rEntered Rs.        900\rTax Deducted Rs.       1000"
         "\r Please Rectify "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        quarterOne();
        if (!c.company.empty()) setCompany(c.company);
        if (!c.company2.empty()) setCompany2(c.company2);
        {
            // Row 1 is April, the first month that employee() stored. A wanted salary of 900 is
            // entered as 900 - 2000 = -1100, which the other parts raise to 900 again, below the
            // 1000 of tax; 50000 merely restores the stored value.
            dbf::Table t = dbf::Table::open(zarel() + "form2d/E01/msalary");
            t.replace(1, "n_taxable", c.aprilSalary - 2000);
        }
        // Taken before the run, with the removed challan included, so an early pack would show up
        // as a smaller count.
        const uint32_t rows = challanRows();
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(writeForm24Q(c.quarter, kNoReceipt, ui::boxes()), c.outcome);
        EXPECT_FALSE(std::filesystem::exists(path24(c.quarter)));
        EXPECT_FALSE(std::filesystem::exists(companyDir() + "RETURN/24/" + std::to_string(c.quarter) + "chk.txt"));
        EXPECT_TRUE(launcher.calls.empty());
        EXPECT_FALSE(std::filesystem::exists(root + statements::kFvuBatch));
        EXPECT_EQ(challanRows(), rows) << "no table changed";
        ASSERT_FALSE(boxes.texts().isEmpty());
        // The reason must be the first message shown; matching its start leaves room for text
        // after it.
        EXPECT_TRUE(boxes.texts()[0].startsWith(QString::fromStdString(c.text)));
    }
}

// The salary detail's stops: nothing written, nothing started, no challan packed.
TEST_F(Form24QTest, FourthQuarterStopsWithoutLandlordOrLender) {
    struct Case {
        const char* name;
        const char* table;
        dbf::Assignments change;
        const char* text;
    };
    const Case cases[] = {
        {"rent above the limit, no landlord with PAN and name", "salary", {{"plandlord1", ""}},
         "Employee Jos\u00E9 M\u00FCller (E01 ) Rent paid is more than 1 LAC\rLANDLORD Name or PAN Number missing\r"
         " Please Rectify "},
        {"house loss, no lender with PAN and name", "housepro", {{"nlender1", ""}},
         "Employee Jos\u00E9 M\u00FCller (E01 )\rHousing Loan Provider Name or PAN Number missing\r Please Rectify "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        quarterFour();
        // Row 1 of E01's table is the own employer or the house. Without plandlord1 no slot has
        // both PAN and name, since slot 2 never had a PAN; without nlender1 the lender's PAN alone
        // is not enough.
        dbf::Table::open(zarel() + "form2d/E01/" + c.table).replace(1, c.change);
        const uint32_t rows = challanRows();
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(writeForm24Q(4, kNoReceipt, ui::boxes()), Form24QOutcome::Refused);
        // The statement, the check file and the year copy must all be missing, so the salary
        // detail has to be judged before any of them is put in place.
        EXPECT_FALSE(std::filesystem::exists(path24(4)));
        EXPECT_FALSE(std::filesystem::exists(companyDir() + "RETURN/24/4chk.txt"));
        EXPECT_FALSE(std::filesystem::exists(companyDir() + "RETURN/26_24_Q4.txt"));
        EXPECT_TRUE(launcher.calls.empty());
        EXPECT_FALSE(std::filesystem::exists(root + statements::kFvuBatch));
        EXPECT_EQ(challanRows(), rows) << "no table changed";
        EXPECT_TRUE(boxes.texts().contains(QString::fromStdString(c.text))) << boxes.texts().join(" | ").toStdString();
    }
}

// The years before AY 2014-15 and a deductor without PAN change a few challan and
// deductee fields (C1 with a BSR code and a cheque, C2, the last, without a BSR code).
TEST_F(Form24QTest, OlderYearsAndGovernmentDeductorsChangeTheChallanFields) {
    // The two maps list only the fields that matter for the case, numbered from 1. The four cases
    // cross an old and a current year with a company and a government deductor, so an effect of
    // one can be told from an effect of the other.
    struct Case {
        const char* year;
        bool government;
        std::map<int, std::string> cd1, cd2;
        const char* linked33;   // DD field 33 of a linked record
        const char* nil33;      // and of a month without tax
        const char* pan;        // BH field 15
    };
    // For a government deductor the challan number moves from field 12 to field 14 and field 37
    // turns to Y, in both years. The cheque number reaches field 36 only in the old year, and 200
    // stands in field 40 only for the company in the current one.
    const Case cases[] = {
        {"2026-27", false, {{12, "00123"}, {14, ""}, {21, ""}, {36, ""}, {37, "N"}, {40, "200"}},
         {{12, "00124"}, {16, ""}, {21, ""}, {36, ""}, {40, "200"}}, "92B", "92B", "AAACA1234A"},
        {"2026-27", true, {{12, ""}, {14, "00123"}, {37, "Y"}, {40, ""}}, {{12, ""}, {14, "00124"}, {40, ""}}, "92B",
         "92B", "PANNOTREQD"},
        {"2013-14", false, {{12, "00123"}, {21, "92B"}, {36, "123456"}, {37, "N"}, {40, ""}},
         {{21, ""}, {36, ""}, {40, ""}}, "", "92B", "AAACA1234A"},
        {"2013-14", true, {{12, ""}, {14, "00123"}, {21, "92A"}, {36, "123456"}, {37, "Y"}, {40, ""}},
         {{21, ""}, {36, ""}}, "", "92B", "PANNOTREQD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + (c.government ? " government" : ""));
        fresh();
        quarterOne();
        {
            // C1 gains a cheque and C2 loses its bank code in all four cases, so a difference
            // between cases comes from the year or the deductor and not from the challans.
            dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
            for (uint32_t r : t.rows()) {
                if (t.record(r).text("dno") == "C1") t.replace(r, "cheque", 123456);
                if (t.record(r).text("dno") == "C2") t.replace(r, "bankcode", "");
            }
        }
        if (c.government) setCompany({{"cpan_no", ""}});
        // Must come after all other table changes: the helpers write rows of 2026-27, and a row
        // added later would be left behind in that year.
        moveToYear(c.year);
        ui::ScriptedMessageBoxes boxes;
        ASSERT_EQ(writeForm24Q(1, kNoReceipt, ui::boxes()), Form24QOutcome::Written) << boxes.texts().join(" | ").toStdString();
        const auto lines = linesOf(readFile(path24(1)));
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[1][14], c.pan);
        EXPECT_EQ(lines[1][15], statements::yearDigits(c.year));
        // The maps count fields from 1 and the line is indexed from 0, hence f - 1.
        for (const auto& [f, v] : c.cd1) EXPECT_EQ(lines[2][size_t(f - 1)], v) << "CD 1 field " << f;
        for (const auto& [f, v] : c.cd2) EXPECT_EQ(lines[4][size_t(f - 1)], v) << "CD 2 field " << f;
        EXPECT_EQ(lines[3][32], c.linked33);
        EXPECT_EQ(lines[7][32], c.nil33);
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].args[8].empty(), c.government) << "the challan status file only with a PAN";
    }
}

TEST_F(Form24QTest, AnUncreatableStatementLeavesTheOldFileAndStartsNothing) {
    quarterOne();
    std::ofstream(path24(1), std::ios::binary) << "old statement";
    // A folder of that name cannot be opened as a file, so the temporary output fails. That the
    // old statement survives shows that the writer replaces it only after the new text is
    // complete.
    ASSERT_TRUE(paths::makeDirs(path24(1) + ".tmp"));   // nothing can be written beside it
    ui::ScriptedMessageBoxes boxes;
    EXPECT_EQ(writeForm24Q(1, kNoReceipt, ui::boxes()), Form24QOutcome::NotWritten);
    // The whole list is compared: neither the totals nor the notice about unlinked tax may appear
    // when the file could not be made.
    EXPECT_EQ(boxes.texts(), QStringList{"Not Able To Create Computer Media File"});
    EXPECT_EQ(readFile(path24(1)), "old statement");
    EXPECT_TRUE(launcher.calls.empty());
    // Four rows means that the removed challan is still there; packing is left to a successful
    // run.
    EXPECT_EQ(challanRows(), 4u);
}

TEST_F(Form24QTest, TheParameterWindowWritesTheQuarterAndStartsValidation) {
    struct Case {
        int quarter;
        size_t lines;
        const char* returned;   // the date of return, after the quarter
        dbf::Date today;
    };
    const Case cases[] = {{1, 10, "10/10/2025", dbf::Date(2025, 10, 15)}, {4, 18, "10/05/2026", dbf::Date(2026, 5, 15)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarter);
        fresh();
        if (c.quarter == 4) quarterFour();
        else quarterOne();
        // The date is fixed before the window is opened, and lies after both the quarter and the
        // date of return.
        clock::setFixedDate(c.today);
        statements::registerStatementOpeners();
        ASSERT_TRUE(shell::runOpener("pdatf24q"));
        auto* w = qobject_cast<statements::ParameterWindow*>(shell::globals().pdatf24q.data());
        // qobject_cast gives null for a missing window as well as for one of another class, so
        // this covers both before w is used.
        ASSERT_NE(w, nullptr);
        w->period()->setCurrentIndex(c.quarter - 1);
        // Qt sends activated only when a user picks an entry; setCurrentIndex alone does not. It
        // is therefore emitted by hand so that the window reacts as it would to a real choice.
        emit w->period()->activated(c.quarter - 1);
        w->receiptBox()->setText(QString::fromStdString(kNoReceipt));
        w->returnDate()->setText(c.returned);
        // Must exist before the click, because the window asks its questions through the shared
        // message boxes and not through an argument.
        ui::ScriptedMessageBoxes boxes;
        w->button()->click();
        const auto lines = linesOf(readFile(path24(c.quarter)));
        ASSERT_EQ(lines.size(), c.lines) << boxes.texts().join(" | ").toStdString();
        EXPECT_EQ(lines[1][17], "Q" + std::to_string(c.quarter));
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].args[2], path24(c.quarter));
    }
}

TEST(Form24QLinkParts, FullLinksKeepTheMonthPartialOnesShareItOut) {
    using statements::linkParts;
    // The first two numbers are the amount linked and the month's whole deduction; their ratio is
    // applied to the tax, surcharge, cess and salary that follow.
    struct Case {
        const char* name;
        int a, t, tax, sur, cess, salary;
        int wantTax, wantSur, wantCess, wantDeducted, wantSalary;
    };
    // In the half case 500.5, 50.5 and 21 round to 501, 51 and 21, one more than the 572 linked,
    // so the tax drops to 500. In the third case 300 of 900 gives 290, 0 and 10. A month without
    // deduction has no ratio to divide by: the whole amount becomes tax and the salary stays
    // complete.
    const Case cases[] = {
        {"full", 1144, 1144, 1001, 101, 42, 80000, 1001, 101, 42, 1144, 80000},
        {"half, rounding reconciled into the tax", 572, 1144, 1001, 101, 42, 80000, 500, 51, 21, 572, 40000},
        {"a third", 300, 900, 870, 0, 30, 30000, 290, 0, 10, 300, 10000},
        {"no deduction in the month", 300, 0, 0, 0, 0, 30000, 300, 0, 0, 300, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = linkParts(c.a, c.t, c.tax, c.sur, c.cess, c.salary);
        // Whatever the rounding, the three parts must add up to the linked amount, as in 500 + 51
        // + 21 = 572; the deductee records depend on that sum.
        EXPECT_EQ(p.tax, Decimal(c.wantTax));
        EXPECT_EQ(p.surcharge, Decimal(c.wantSur));
        EXPECT_EQ(p.cess, Decimal(c.wantCess));
        EXPECT_EQ(p.deducted, Decimal(c.wantDeducted));
        EXPECT_EQ(p.salary, Decimal(c.wantSalary));
    }
}

}  // namespace
}  // namespace tav::test
