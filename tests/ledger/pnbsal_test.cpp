/*
 * Tests the import of a caret-separated salary file into the employee, month and tax tables. Each
 * import has two stages: staging reads the file into master rows, salary rows, totals and
 * refusals, and writing applies that staged result to a chosen month, and on request to the months
 * after it. The fixture puts the input file in place, swaps the employee recompute for a recorder,
 * and reads the tables back from disk to check them. One test drives the same path through the
 * launcher window with scripted answers, and the last checks the code helpers alone.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>

#include <filesystem>
#include <fstream>

#include "fixtures/qtapp.h"
#include "ledger/importlauncher_form.h"
#include "ledger/pnbsal.h"
#include "ledger/salary_fixture.h"

namespace {

using namespace tav;
using ledger::SalaryResult;
using ledger::SalaryStage;

// Registered while globals are initialised, so it is in place before the tests start. GoogleTest
// owns the environment from then on and it must not be deleted here.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Columns: a b c d e f(basic) g(DA) h(HRA) i(TA) j(other 1) k(its name) l(gross) m(PF) n(tax)
// o(bonus) p(commission) q(uniform) r(arrears) s(grade pay) t(CEA) u(rent) v(add. PF) w(tax on
// employment) x .. ae (other allowances 2 to 5 and names) af(leave encashment).
const std::vector<std::string> kJuly = {
    "SNO^TYPE^CODE^PAN^NAME^BASIC^DA^HRA^TA^OA1^OA1D^GROSS^PF^TDS",                      // 1
    "1^MAST^EMP001^abcpk1234l^Ravi K\xe9shav^F^12/08/1990^^01/06/2020^PF123^^ravi@x.in^Line1^Line4^Line2^"
    "Line3^400001^9876543210",                                                           // 2
    "2^MAST^../x^ABCDE1234F^Path Name",                                                   // 3 path-like code
    "3^MAST^7^^Existing Changed",                                                         // 4 exists
    "4^192^EMP001^^^20000^2000^5000^1600^300^Washing^28900^2400^1500^1000^0^500^0^0^500^8000^0^200^100^"
    "Books^^^^^^^700",                                                                    // 5
    "5^192^7^^^10000^^^^^^10000^^100",                                                    // 6 tax below linked
    "",                                                                                   // 7
    "6^192^EMP002^abcde1234f^New \xd1" "ame^9000^^^^^^9000^^50",                          // 8 new from salary
    "7^192^AB12^^^5000^^^^^^^^70",                                                        // 9 no gross
    "8^192^a/b^^^1000^^^^^^1000",                                                         // 10 path-like
    "9^192^ABCDEFGHIJKLMNOPQRSTUVWXYZ^^^1000^^^^^^1000",                                  // 11 too long
    "10^192^\"8\"^^^1000^^^^^^1150^^^^^^^^150",                                           // 12 quoted code
};

// Starts each test with one known employee, 00007, and an empty list of recomputed codes. Months
// are numbered from April, so 4 is July and 12 is March.
class PnbsalTest : public test::SalaryFixture {
protected:
    // The base SetUp has to run first, since the folder and the employee added here build on what
    // it prepares.
    void SetUp() override {
        SalaryFixture::SetUp();
        std::filesystem::create_directories(root + "sample");
        addEmployee("00007", "Seven", {{4, 600}});
        // 00007 enters July with a tax of 600 and an adj4 of 500. The file's tax of 100 is below
        // both and must leave the month alone, while the 700 used in a later test is above both
        // and must be written.
        setEmpmast("00007", {{"adj4", 500}});
        ledger::setEmployeeRecompute([this](const ledger::RecomputeRequest& q) -> std::optional<std::string> {
            // Notes xsex as it stands at the moment of the call, which shows whether the globals
            // had been switched to that employee before the recompute began.
            recomputed.push_back(q.ecode + "/" + shell::globals().xsex);
            return std::nullopt;
        });
    }
    // Binary mode keeps the line ends at exactly CR LF and the accented bytes as given. The stream
    // closes on return, so the whole file is on disk before staging reads it.
    void writeFile(const std::vector<std::string>& lines) {
        std::ofstream f(root + "sample/EXEMPTED.CDX", std::ios::binary);
        for (const std::string& l : lines) f << l << "\r\n";
    }
    SalaryResult run(int month, bool later) {
        const SalaryStage st = ledger::stageSalaryImport();
        return ledger::writeSalaryImport(st, month, later);
    }
    // (field -> value) of the employee's month row.
    Decimal month(const std::string& code, int eno, const std::string& field) {
        // Opened anew on each call, so the value is what the import left on disk. The first
        // matching row wins, which means a doubled month would not show up here.
        const dbf::Table t = dbf::Table::open(zarel() + "form2d/" + code + "/msalary");
        for (uint32_t r : t.rows())
            if (t.record(r).text("year") == "2026-27" && t.record(r).number("eno").toInt() == eno)
                return t.record(r).number(field);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // only recorded. The -1 is an amount no test expects, so the caller's comparison fails
        // too.
        ADD_FAILURE() << code << " month " << eno;
        return Decimal(-1);
    }
    // Years come back in table order, unsorted, so the expected lists also pin down the order in
    // which rows were added.
    std::vector<std::string> assesseeRows(const std::string& code) {
        std::vector<std::string> out;
        const dbf::Table t = dbf::Table::open(zarel() + "assessee");
        for (uint32_t r : t.rows())
            if (t.record(r).text("code") == code) out.push_back(t.record(r).text("year"));
        return out;
    }
    // Works on the caller's table, which therefore outlives the record handed back. month() can
    // open its own because it returns a plain number.
    std::optional<dbf::RecordView> assessee(dbf::Table& t, const std::string& code) {
        for (uint32_t r : t.rows())
            if (t.record(r).text("code") == code && t.record(r).text("year") == "2026-27") return t.record(r);
        return std::nullopt;
    }
    std::vector<std::string> recomputed;
};

TEST_F(PnbsalTest, TotalsAndRefusalsBeforeTheQuestion) {
    writeFile(kJuly);
    const SalaryStage st = ledger::stageSalaryImport();
    EXPECT_EQ(st.totals, "Total Master          3\r\n\r\nTotal PAN              2\r\n\r\n"
                         "Total SALARY        51050\r\n\r\n" + std::string("Total TDS         ") + "      1720");
    std::vector<std::string> refused;
    for (const auto& r : st.refused) refused.push_back(r.text());
    EXPECT_EQ(refused, (std::vector<std::string>{
                           "Line 3: The employee code \"../x\" is not valid: only letters and digits are allowed.",
                           "Line 10: The employee code \"a/b\" is not valid: only letters and digits are allowed.",
                           "Line 11: the employee number \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" is longer than 20 characters",
                       }));
    EXPECT_EQ(st.masters.size(), 2u);
    // EMP001, 7, EMP002 and the quoted 8 remain. AB12 is dropped for having no gross, yet it is
    // not among the refusals.
    EXPECT_EQ(st.salaries.size(), 4u);
    // nothing of the employees' data yet, and the file is still there
    EXPECT_EQ(assesseeRows("Z0001").size(), 0u);
    EXPECT_TRUE(std::filesystem::exists(root + "sample/EXEMPTED.CDX"));
}

TEST_F(PnbsalTest, JulyWithLaterMonthsWritesHeadsTaxAndRecomputesEveryone) {
    writeFile(kJuly);
    const SalaryResult r = run(4, true);
    // EMP001 and EMP002 do not fit in five characters, and cutting them would turn both into
    // EMP00. They get Z codes, with the employer's number kept in n2, while the quoted 8 is simply
    // padded to 00008.
    EXPECT_EQ(r.created, 3);   // Z0001 (EMP001), Z0002 (EMP002), 00008
    EXPECT_EQ(r.written, 4);
    EXPECT_FALSE(std::filesystem::exists(root + "sample/EXEMPTED.CDX"));

    // the employer's number gets the next Z code; three years of rows
    EXPECT_EQ(assesseeRows("Z0001"), (std::vector<std::string>{"2025-26", "2026-27", "2027-28"}));
    dbf::Table a = dbf::Table::open(zarel() + "assessee");
    const auto z1 = assessee(a, "Z0001");
    ASSERT_TRUE(z1);
    EXPECT_EQ(z1->text("n2"), "EMP001");
    EXPECT_EQ(z1->text("name"), "RAVI K\xC9SHAV");
    EXPECT_EQ(z1->text("v_name"), "Ravi K\xe9shav");
    EXPECT_EQ(z1->text("panno"), "ABCPK1234L");
    EXPECT_EQ(z1->text("sex"), "F");
    EXPECT_EQ(z1->date("dob"), dbf::Date(1990, 8, 12));
    EXPECT_EQ(z1->number("pinno").toInt(), 400001);
    const auto z2 = assessee(a, "Z0002");
    ASSERT_TRUE(z2);
    EXPECT_EQ(z2->text("panno"), "abcde1234f");   // from a salary row: as written
    // A salary row carries neither birth date nor sex, so an employee first met there gets these
    // defaults.
    EXPECT_EQ(z2->date("dob"), dbf::Date(1981, 4, 1));
    EXPECT_EQ(z2->text("sex"), "M");
    EXPECT_EQ(assessee(a, "00007")->text("name"), "Seven");   // a master row changes no one
    EXPECT_TRUE(assessee(a, "00008"));
    EXPECT_FALSE(assessee(a, "0AB12"));

    // the chosen month: tax as one amount; heads into every later month, bonus only in July
    EXPECT_EQ(empmastField("Z0001", "tax4"), Decimal(1500));
    EXPECT_EQ(empmastField("Z0001", "t_ded4"), Decimal(1500));
    EXPECT_EQ(empmastField("Z0001", "tax5"), Decimal(0));
    EXPECT_EQ(month("Z0001", 3, "salary"), Decimal(0));
    // First, middle and last of the months from July to March; June, checked above, must stay at
    // zero.
    for (int m : {4, 7, 12}) {
        EXPECT_EQ(month("Z0001", m, "salary"), Decimal(20000)) << m;
        EXPECT_EQ(month("Z0001", m, "a53"), Decimal(400)) << m;   // 300 + 100
        EXPECT_EQ(month("Z0001", m, "a14"), Decimal(300)) << m;   // 500 less 200
        EXPECT_EQ(month("Z0001", m, "leav_encas"), Decimal(700)) << m;
    }
    EXPECT_EQ(month("Z0001", 4, "bonus"), Decimal(1000));
    EXPECT_EQ(month("Z0001", 5, "bonus"), Decimal(0));
    // allow_tax = HRA 5000 + TA 1600 + others 400 + uniform 500 + CEA 300
    EXPECT_EQ(month("Z0001", 4, "allow_tax"), Decimal(7800));
    EXPECT_EQ(month("Z0001", 4, "allow_exm"), Decimal(200));
    // basic, DA, bonus, taxable allowances, leave encashment, less tax on employment
    EXPECT_EQ(month("Z0001", 4, "n_taxable"), Decimal(20000 + 2000 + 1000 + 7800 + 700 - 200));
    // Counts the allowances before the 200 exemption and does not take off the 200 tax on
    // employment: 31700 against an n_taxable of 31300.
    EXPECT_EQ(month("Z0001", 4, "tds12"), Decimal(20000 + 2000 + 1000 + 8000 + 700));
    EXPECT_EQ(month("Z0001", 5, "n_taxable"), Decimal(20000 + 2000 + 7800 + 700 - 200));
    // The exemption stops at the amount paid: 150 less 200 gives 0, not -50.
    EXPECT_EQ(month("00008", 4, "a14"), Decimal(0));   // 150 of children's allowance

    // a tax below what is linked is left and listed; everyone of the year recomputed
    EXPECT_EQ(empmastField("00007", "tax4"), Decimal(600));
    ASSERT_EQ(r.keptMonths.size(), 1u);
    EXPECT_NE(r.message.find("Months whose tax was left unchanged:\r\n00007 July"), std::string::npos);
    EXPECT_NE(r.message.find("Line 3: The employee code"), std::string::npos);
    EXPECT_EQ(r.message.substr(0, 22), "DATA Import succesfull");
    // The order is that of the assessee rows, not of the file, where EMP001 comes before 7. All
    // four have salary rows here, so this list says nothing about employees absent from the file;
    // the part-year test covers that with 00010.
    EXPECT_EQ(recomputed, (std::vector<std::string>{"00007/M", "Z0001/F", "Z0002/M", "00008/M"}));
    EXPECT_EQ(shell::globals().xsex, "M");
    EXPECT_TRUE(shell::globals().xcode.empty());
}

TEST_F(PnbsalTest, SecondRunGivesTheSameResultAndClearsSurchargeAndCess) {
    writeFile(kJuly);
    run(4, false);
    EXPECT_EQ(month("Z0001", 5, "salary"), Decimal(0));   // No: the chosen month only
    // Stands for a month that already had surcharge and cess: 1500 + 7 + 3 = 1510. The second
    // import must bring the total back to the file's 1500 and not merely replace the tax.
    setEmpmast("Z0001", {{"sur4", 7}, {"cess4", 3}, {"t_ded4", 1510}});
    const uint32_t rows = dbf::Table::open(zarel() + "assessee").liveCount();
    // A completed import removes the file, so it has to be written again.
    writeFile(kJuly);
    const SalaryResult r = run(4, false);
    // EMP001 and EMP002 must be matched to the Z codes of the first run; otherwise each repeat
    // would add new employees.
    EXPECT_EQ(r.created, 0);
    EXPECT_EQ(dbf::Table::open(zarel() + "assessee").liveCount(), rows);
    EXPECT_EQ(empmastField("Z0001", "tax4"), Decimal(1500));
    EXPECT_EQ(empmastField("Z0001", "sur4"), Decimal(0));
    EXPECT_EQ(empmastField("Z0001", "cess4"), Decimal(0));
    EXPECT_EQ(empmastField("Z0001", "t_ded4"), Decimal(1500));
    EXPECT_EQ(month("Z0001", 4, "salary"), Decimal(20000));
}

TEST_F(PnbsalTest, LauncherAsksInOrderAndStaysOpen) {
    ledger::registerSalaryImportOpeners();
    writeFile(kJuly);
    // Answers are used in the order the boxes appear: month, totals, continue, later months, final
    // message. An added or moved question shifts every answer after it.
    ui::ScriptedMessageBoxes script({ui::answer::Yes, ui::answer::Ok, ui::answer::Yes, ui::answer::No, ui::answer::Ok});
    ASSERT_TRUE(shell::runOpener("pnbsal"));
    QPointer<ledger::ImportLauncher> w = dynamic_cast<ledger::ImportLauncher*>(shell::globals().pnbsal.data());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->list()->currentText(), "APRIL");
    // The list counts from 0 and the months from 1, so index 3 is July and xmnth ends up as 4.
    w->list()->setCurrentIndex(3);
    w->proceed();
    QStringList got = script.texts();
    // Only the opening of each text is compared, enough to tell the questions apart without
    // repeating the totals and the final report.
    for (QString& t : got) t = t.left(20);
    EXPECT_EQ(got, (QStringList{"Month selected to Im", "Total Master        ", " Continue Data Impor",
                                " Copy data to conseq", "DATA Import succesfu"}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowTitle().startsWith("Data Processing  00008"));
    EXPECT_EQ(month("Z0001", 5, "salary"), Decimal(0));   // No to the later months
    EXPECT_EQ(shell::globals().xmnth, 4);
    w->close();
}

TEST_F(PnbsalTest, OlderStagingTableGetsItsColumnsAndRowsOfOtherYearsAreNotDoubled) {
    // the staging table as the template ships it: columns a to w
    dbf::FieldList old;
    for (char c = 'a'; c <= 'w'; ++c) old.push_back({std::string(1, c), 'C', 25, 0, false});
    dbf::Table::create(zarel() + "EXSTRF", old);
    // an employee known only in the next year
    {
        dbf::Table t = dbf::Table::open(zarel() + "assessee");
        t.append({{"year", "2027-28"}, {"code", "00009"}, {"name", "NEXT YEAR"}});
    }
    writeFile({"1^192^9^^Nine^1000^^^^^^1000^^^^^^^^^^^^^^^^^^^^777"});
    const SalaryStage st = ledger::stageSalaryImport();
    // The 23 columns a to w must grow to 32: a to z are 26, and aa to af add 6. Without them the
    // 777 in af would have nowhere to go.
    EXPECT_EQ(dbf::Table::open(zarel() + "EXSTRF").fieldCount(), 32);
    ledger::writeSalaryImport(st, 1, false);
    // The existing 2027-28 row stays first and is not repeated; only the two missing years are
    // added after it.
    EXPECT_EQ(assesseeRows("00009"), (std::vector<std::string>{"2027-28", "2025-26", "2026-27"}));
    EXPECT_EQ(month("00009", 1, "leav_encas"), Decimal(777));   // column af
}

TEST_F(PnbsalTest, PartYearMonthRowsAreCompletedAndOnlyTheEmployeesWrittenAreRecomputed) {
    // 00007 has other allowances and salary for April to June only; 00010 is not in the file
    {
        dbf::Table oall = dbf::Table::open(zarel() + "form2d/00007/o_all");
        dbf::Table ms = dbf::Table::open(zarel() + "form2d/00007/msalary");
        // Only months 1 to 3 exist beforehand, so an import that merely updated rows would find
        // nothing to change from July on.
        for (int m = 1; m <= 3; ++m) {
            oall.append({{"year", "2026-27"}, {"code", "00007"}, {"form_no", "FORM2D"}, {"month", m}});
            ms.append({{"year", "2026-27"}, {"code", "00007"}, {"form_no", "FORM2D"}, {"eno", m}, {"salary", 4321}});
        }
    }
    addEmployee("00010", "Ten");
    writeFile({"1^192^7^^^10000^^^^^^10000^^700", "2^192^8^^Eight^2000^^^^^^2000^^20^^^^^^^^^^^^^^^^^^^EXTRA"});
    const SalaryStage st = ledger::stageSalaryImport();
    EXPECT_EQ(st.linesCut, 1);
    std::vector<std::pair<int, int>> howFar;
    const SalaryResult r =
        ledger::writeSalaryImport(st, 4, true, {}, [&](int done, int total) { howFar.emplace_back(done, total); });
    // the months of the two rows, then the two employees recomputed, each counted up
    EXPECT_EQ(howFar, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(r.written, 2);
    for (int m = 4; m <= 12; ++m) EXPECT_EQ(month("00007", m, "salary"), Decimal(10000)) << m;
    EXPECT_EQ(month("00007", 2, "salary"), Decimal(4321));
    EXPECT_EQ(month("00008", 12, "salary"), Decimal(2000));
    const dbf::Table oall = dbf::Table::open(zarel() + "form2d/00007/o_all");
    // Three rows were there and July to March adds nine. A count above 12 would mean doubled
    // months.
    EXPECT_EQ(oall.liveCount(), 12u);
    EXPECT_EQ(empmastField("00007", "tax4"), Decimal(700));
    EXPECT_EQ(recomputed, (std::vector<std::string>{"00007/M", "00008/M"}));
    EXPECT_NE(r.message.find("1 line had values beyond the last column; those values were not imported"),
              std::string::npos)
        << r.message;
}

TEST_F(PnbsalTest, CodesAndZNumbers) {
    // Trims blanks, pads with zeros on the left and cuts what exceeds the width.
    EXPECT_EQ(ledger::retsnum(" 7 ", 5), "00007");
    EXPECT_EQ(ledger::retsnum("AB12", 5), "0AB12");
    EXPECT_EQ(ledger::retsnum("ABCDEFG", 5), "ABCDE");
    EXPECT_EQ(ledger::nextZCode(""), "Z0001");
    EXPECT_EQ(ledger::nextZCode("Z0041"), "Z0042");
    // Z10000 would need six characters, so the series ends with no code instead of wrapping round
    // to one already used.
    EXPECT_EQ(ledger::nextZCode("Z9999"), std::nullopt);
}

}  // namespace
