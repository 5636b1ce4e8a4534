/*
 * Exercises the quarterly import from a caret-separated text file: a file is written into the
 * sample folder, stageOtherImport reads and splits it, and writeOtherImport turns the stage into
 * payments, challans and payee masters. A stage either carries a stop text, after which nothing is
 * written, or notices for the user to answer before the write. The tests compare the stored
 * tables, the refusals by line, the numbering and the due dates, and drive the same path through
 * the launcher window. The last test kills child processes in the middle of a write and compares
 * row counts with those before and after an undisturbed import.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "fixtures/qtapp.h"
#include "ledger/challan_fixture.h"
#include "ledger/importlauncher_form.h"
#include "ledger/nxl.h"
#include "platform/dbf/writegroup.h"

namespace {

using namespace tav;
using ledger::OtherResult;
using ledger::OtherStage;
namespace importkit = ledger::importkit;

// Registration happens while statics are initialised because gtest wants its environments before
// RUN_ALL_TESTS. The pointer is kept only to have something to initialise; gtest owns the
// environment and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// The lines of a first-quarter file (Windows-1252), good and bad; an empty line and a
// heading stand among them as the workbook leaves them.
const std::vector<std::string> kQuarter1 = {
    "SNO^TYPE^CODE^PAN^NAME^DATE^AMOUNT^RATE^TAX^",                                    // 1 heading
    "1^MAST^D001^AAACB1234C^ACME BUILDERS LTD^194C^2^^^",                              // 2 exists
    "2^MAST^D002^ABCPJ1234K^JOS\xC9 \xD1U\xD1" "EZ^194A^10",                           // 3 missing columns
    "3^MAST^ABCDEFGHIJKLMNOPQRST^ABCPK1234L^Too Long^194A^10",                          // 4 code too long
    "4^TRAN^^AAFCT9999Q^ROAD CARRIERS^15/05/2025^50000^^0",                            // 5 new transporter
    "5^TRAN^^AAFCT9999Q^ROAD CARRIERS^20/05/2025^30000^^0",                            // 6 found by PAN
    "6^TRAN^^AAFCT8888Q^OLD CARRIERS^15/03/2025^1000^^0",                              // 7 before the year
    "7^DEPS^194C^JUNE 2025^07/07/2025^State Bank^Fort^0510001^00012^4500",             // 8 challan
    "",                                                                               // 9
    "8^DEPS^194A^JULLY^07/07/2025^State Bank^Fort^0510001^00013^100",                  // 10 bad month
    "9^194A^D002^ABCPJ1234K^\"Jose ^ Co\"^15/06/2025^60000^10^6000",                   // 11 quoted name
    "10^194A^D002^ABCPJ1234K^JOS\xC9^16/06/2025^1000^0^100",                          // 12 rate derived
    "11^194 ^^AAAPZ1111Z^ZED INVEST^30/06/2025^2000^10^200",                           // 13 no code
    "12^19Z^X1^AAAPZ1111Z^BAD SECTION^10/06/2025^100^10^10",                           // 14 bad section
    "13^..\\..^X2^AAAPZ1111Z^PATH^10/06/2025^100^10^10",                               // 15 path-like
    "14^194J^D009^BADPAN^short pan^01/04/2025^5000^10^500",                            // 16 short PAN
    "15^194A^D010^ABC1J1234K^bad shape^02/04/2025^100^10^10",                          // 17 PAN shape
    "16^194A^D011^AAAPA1111A^Huge^02/04/2025^123456789012^10^10",                      // 18 too wide
};

// One section row copied out of its table, so it can be compared after the table is closed. The
// rate is kept as text with three decimals, which makes "3.333" an exact comparison.
struct Payment {
    std::string dno, ocode, oname;
    dbf::Date date, due;
    int64_t amount, tax;
    std::string rate;
};

class NxlTest : public test::ChallanFixture {
protected:
    // Every test starts with one master, D001, already stored for the year. The MAST line for D001
    // in kQuarter1 therefore meets an existing code, and a table of masters left alone still
    // counts one row.
    void SetUp() override {
        ChallanFixture::SetUp();
        // An ofstream does not create folders, so writeFile depends on this one being there.
        std::filesystem::create_directories(root + "sample");
        dbf::Table m = dbf::Table::open(companyDir() + "ot_mast");
        m.append({{"year", "2026-27"}, {"ocode", "D001"}, {"name", "Acme Old Name"}, {"panno", "AAACB1234C"},
                  {"section", "194C"}, {"status", 2}});
    }
    // Replaces the whole file if it exists. Binary mode keeps the CRLF endings and the
    // Windows-1252 bytes exactly as given. The default name is the one the first quarter is read
    // from; the fourth quarter test passes its own.
    void writeFile(const std::vector<std::string>& lines, const std::string& name = "salshe.CDX") {
        std::ofstream f(root + "sample/" + name, std::ios::binary);
        for (const std::string& l : lines) f << l << "\r\n";
    }
    // Returns the rows in stored order and without regard to year, so an index in a test is the
    // order in which the import wrote them.
    std::vector<Payment> payments(const std::string& section) {
        std::vector<Payment> out;
        dbf::Table t = dbf::Table::open(companyDir() + section);
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            out.push_back({v.text("dno"), v.text("ocode"), v.text("oname"), v.date("date"), v.date("due_date"),
                           v.number("amount").toInt(), v.number("tax").toInt(), v.number("trate").toString(3)});
        }
        return out;
    }
    // Finds a master by code within 2026-27 only. The caller passes in the table and keeps it open
    // while it reads the record that comes back. An absent code gives nullopt, which the tests use
    // to show that no master was made.
    std::optional<dbf::RecordView> master(dbf::Table& t, const std::string& code) {
        for (uint32_t r : t.rows())
            if (t.record(r).text("ocode") == code && t.record(r).text("year") == "2026-27") return t.record(r);
        return std::nullopt;
    }
    static std::vector<std::string> texts(const std::vector<importkit::Refusal>& refused) {
        std::vector<std::string> out;
        for (const auto& r : refused) out.push_back(r.text());
        return out;
    }
    // Box texts of the last launcher run. The run lambda must return void because it uses ASSERT
    // macros, so it leaves its result here.
    QStringList texts_;
};

TEST_F(NxlTest, FirstImportWritesGroupsInOrderAndRefusesBadRowsByLine) {
    writeFile(kQuarter1);
    const OtherStage st = ledger::stageOtherImport(1);
    ASSERT_FALSE(st.stop);
    ASSERT_EQ(st.notices.size(), 2u);
    EXPECT_EQ(st.notices[0].text, "STARTING DATE      01/04/2025\r\nENDING DATE         30/06/2025\r\n");
    EXPECT_EQ(st.notices[1].text,
              "Data to Import from EXCEL\r\nSection     Tax\r\n\r\n"
              "194          200\r\n194A        6120\r\n194J         500\r\n");

    // the splits: the masters, and the dated section rows with a date column
    dbf::Table ex94 = dbf::Table::open(companyDir() + "EX94");
    EXPECT_EQ(ex94.liveCount(), 8u);
    EXPECT_EQ(ex94.fields()[size_t(ex94.fieldIndex("f"))].type, 'D');
    EXPECT_EQ(ex94.record(1).date("f"), dbf::Date(2025, 6, 15));
    ex94.close();
    EXPECT_EQ(dbf::Table::open(companyDir() + "EXmast").liveCount(), 3u);

    const OtherResult r = ledger::writeOtherImport(st);
    EXPECT_EQ(texts(r.refused), (std::vector<std::string>{
                                    "Line 4: the deductee code \"ABCDEFGHIJKLMNOPQRST\" is longer than 16 characters",
                                    "Line 7: the date 15/03/2025 is not within the financial year",
                                    "Line 10: the month \"JULLY\" is not one of APRIL to MARCH",
                                    "Line 14: The section \"19Z\" is not one of the known sections.",
                                    "Line 15: The section \"..\\.\" is not one of the known sections.",
                                    "Line 18: the amount or tax is too large for the section table",
                                }));
    EXPECT_EQ(r.panMessages, std::vector<std::string>{"Line 17: PAN is not in Proper Format XXXXX1111X"});
    EXPECT_EQ(r.message.substr(0, 26), "DATA import successfully !");
    EXPECT_NE(r.message.find("These lines were not imported:\r\nLine 4: "), std::string::npos);
    // A finished import removes its source file, so a test that imports twice has to write the
    // file again.
    EXPECT_FALSE(std::filesystem::exists(root + "sample/salshe.CDX"));
    EXPECT_EQ(r.transports, 2);
    // Three rows in 194A, one in 194 and one in 194J; transporters are counted apart although they
    // are stored in 194C.
    EXPECT_EQ(r.payments, 5);
    EXPECT_EQ(r.challans, 1);

    // transporters in 194C first, numbered from 1; due dates of payment entry
    const auto c = payments("194C");
    ASSERT_EQ(c.size(), 2u);
    // A number is E, the last character of the section and a running count, hence EC1 here, EA1
    // for 194A and E41 for 194.
    EXPECT_EQ(c[0].dno, "EC1");
    EXPECT_EQ(c[1].dno, "EC2");
    // Without a code in the file, the payee gets the last character of the section, an underscore
    // and the PAN. Both transporter rows carry the same PAN and so share one master.
    EXPECT_EQ(c[0].ocode, "C_AAFCT9999Q");
    EXPECT_EQ(c[1].ocode, "C_AAFCT9999Q");
    // Tax on a payment of 15 May is due on the 7th of the following month.
    EXPECT_EQ(c[0].due, dbf::Date(2025, 6, 7));

    const auto a = payments("194A");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].dno, "EA1");
    EXPECT_EQ(a[0].oname, "Jose ^ Co");   // the quotes are not part of the value
    EXPECT_EQ(a[0].amount, 60000);
    EXPECT_EQ(a[0].tax, 6000);
    EXPECT_EQ(a[0].due, dbf::Date(2025, 7, 7));
    EXPECT_EQ(a[1].dno, "EA2");
    EXPECT_EQ(a[1].rate, "10.000");   // derived from tax and amount
    EXPECT_EQ(a[1].oname, "JOS\xC9");
    EXPECT_EQ(a[2].ocode, "D010");

    const auto s194 = payments("194");
    ASSERT_EQ(s194.size(), 1u);
    EXPECT_EQ(s194[0].dno, "E41");
    EXPECT_EQ(s194[0].ocode, "4_AAAPZ1111Z");
    EXPECT_EQ(payments("194J").at(0).dno, "EJ1");

    dbf::Table dp = dbf::Table::open(companyDir() + "dp_trans");
    ASSERT_EQ(dp.liveCount(), 1u);
    const dbf::RecordView ch = dp.record(dp.rows().at(0));
    EXPECT_EQ(ch.text("dno"), "EC1");
    // Months are numbered from April, so JUNE is 3.
    EXPECT_EQ(ch.number("month").toInt(), 3);
    EXPECT_EQ(ch.number("tds").toInt(), 4500);
    EXPECT_EQ(ch.text("challan"), "00012");

    dbf::Table m = dbf::Table::open(companyDir() + "ot_mast");
    EXPECT_EQ(master(m, "D001")->text("name"), "Acme Old Name");   // never changed
    const auto d2 = master(m, "D002");
    ASSERT_TRUE(d2);
    // The literal is split before "ez" because e is a hexadecimal digit and would otherwise be
    // read as part of the \xF1 escape.
    EXPECT_EQ(d2->text("name"), "Jos\xE9 \xD1u\xF1" "ez");   // capitalised, accented letters too
    EXPECT_EQ(d2->text("remark"), "N.R.");
    EXPECT_EQ(d2->number("trate").toInt(), 10);
    EXPECT_FALSE(master(m, "ABCDEFGHIJKLMNOP"));
    const auto t = master(m, "C_AAFCT9999Q");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->number("tds_r_at").toInt(), 3);
    EXPECT_EQ(t->number("status").toInt(), 2);   // fourth PAN letter C
    // Both a short PAN and one of the wrong shape are replaced by this placeholder in the master.
    EXPECT_EQ(master(m, "D009")->text("panno"), "PANNOTAVBL");
    EXPECT_EQ(master(m, "D010")->text("panno"), "PANNOTAVBL");
    EXPECT_FALSE(master(m, "X1"));
    EXPECT_FALSE(master(m, "D011"));   // its only row was refused before the master was needed
}

TEST_F(NxlTest, SecondImportWarnsAndContinuesTheNumbersWithoutNewMasters) {
    writeFile(kQuarter1);
    ledger::writeOtherImport(ledger::stageOtherImport(1));
    const uint32_t masters = dbf::Table::open(companyDir() + "ot_mast").liveCount();

    writeFile(kQuarter1);
    const OtherStage st = ledger::stageOtherImport(1);
    ASSERT_EQ(st.notices.size(), 3u);
    EXPECT_EQ(st.notices[1].text,
              "Data EXITS for the Period in Software\r\n194         200\r\n194A        6110\r\n194J         500\r\n");
    EXPECT_EQ(st.notices[1].icon, ui::style::Stop);
    const OtherResult r = ledger::writeOtherImport(st);
    EXPECT_EQ(r.masters, 0);
    EXPECT_EQ(dbf::Table::open(companyDir() + "ot_mast").liveCount(), masters);
    const auto a = payments("194A");
    ASSERT_EQ(a.size(), 6u);
    // The first import ended at EA3. Importing the same file again adds its rows a second time
    // under new numbers; the user is warned but the write does not drop duplicates.
    EXPECT_EQ(a[3].dno, "EA4");
    EXPECT_EQ(payments("194C").back().dno, "EC4");
    dbf::Table dp = dbf::Table::open(companyDir() + "dp_trans");
    EXPECT_EQ(dp.record(dp.rows().back()).text("dno"), "EC2");
}

TEST_F(NxlTest, NumbersTheYearHoldsAreNeverTakenTheRateIsExactAndExtraValuesAreDropped) {
    writeFile(kQuarter1);
    ledger::writeOtherImport(ledger::stageOtherImport(1));   // challan EC1
    {
        // a challan entered by hand as E9
        dbf::Table dp = dbf::Table::open(companyDir() + "dp_trans");
        // E9 lies outside the EC series, so the next imported challan must follow EC1 and become
        // EC2 whatever this row holds.
        dp.append({{"year", "2026-27"}, {"section", "194C"}, {"dno", "E9"}, {"month", 3}, {"tds", 100}, {"amount", 100}});
    }
    writeFile({
        "1^DEPS^194C^JUNE 2025^07/07/2025^State Bank^Fort^0510001^00014^4500",
        "2^194A^D002^ABCPJ1234K^JOS\xC9^16/06/2025^3000^0^100",
        "3^194A^D002^ABCPJ1234K^JOS\xC9^17/06/2025^1000^0^100^^EXTRA",   // eleven values
        "4^194A^D002^ABCPJ1234K^JOS\xC9^18/06/2025^7000^^233",
    });
    const OtherStage st = ledger::stageOtherImport(1);
    ASSERT_FALSE(st.stop);
    // Only the row with eleven values is counted. It is still imported with its first ten, as its
    // amount of 1000 below shows.
    EXPECT_EQ(st.linesCut, 1);
    const OtherResult r = ledger::writeOtherImport(st);
    EXPECT_EQ(r.challans, 1);
    EXPECT_EQ(r.payments, 3);
    EXPECT_NE(r.message.find("1 line had values beyond the last column; those values were not imported"),
              std::string::npos)
        << r.message;

    dbf::Table dp = dbf::Table::open(companyDir() + "dp_trans");
    std::vector<std::string> dnos;
    for (uint32_t k : dp.rows()) dnos.push_back(dp.record(k).text("dno"));
    EXPECT_EQ(dnos, (std::vector<std::string>{"EC1", "E9", "EC2"}));

    const auto a = payments("194A");
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[3].dno, "EA4");
    EXPECT_EQ(a[3].rate, "3.333");   // 100 x 100 / 3000
    EXPECT_EQ(a[4].rate, "10.000");
    EXPECT_EQ(a[4].amount, 1000);
    EXPECT_EQ(a[5].rate, "3.329");   // 3.32857...
}

TEST(ImportKit, PercentOfRoundsTheExactQuotient) {
    struct Case {
        const char* part;
        const char* whole;
        int places;
        const char* percent;
    } cases[] = {
        {"100", "3000", 3, "3.333"},   {"200", "3000", 3, "6.667"},     {"233", "7000", 3, "3.329"},
        {"1", "8", 1, "12.5"},         {"1", "16", 1, "6.3"},           // 6.25: half away from zero
        {"-1", "16", 1, "-6.3"},       {"12345", "0", 3, "0"},          {"0.1", "3", 4, "3.3333"},
        {"1", "2000000", 3, "0"},      {"1", "200000", 3, "0.001"},     // 0.0005 up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + "/" + c.whole);
        EXPECT_EQ(importkit::percentOf(*Decimal::parse(c.part), *Decimal::parse(c.whole), c.places),
                  *Decimal::parse(c.percent));
    }
}

// A dated section row outside 01/04/2025 to 31/03/2026 stops the entire import, even with a good
// row beside it, whereas a transporter outside the year costs only its own line. A file without
// any dated section row stops with the same text and an empty refusal list.
TEST_F(NxlTest, SectionRowOutsideTheYearStopsBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> refused;
    };
    const std::vector<Case> cases = {
        {{"1^194A^D1^ABCPJ1234K^A^31/03/2025^100^10^10", "2^194A^D1^ABCPJ1234K^A^15/04/2025^100^10^10"},
         {"Line 1: the date 31/03/2025 is not within the financial year"}},
        {{"1^194A^D1^ABCPJ1234K^A^01/04/2026^100^10^10"},
         {"Line 1: the date 01/04/2026 is not within the financial year"}},
        // only masters, transporters and challans: no dated section row
        {{"1^MAST^D5^ABCPJ1234K^A^194A^10", "2^TRAN^^AAFCT9999Q^R^15/05/2025^500^^0"}, {}},
    };
    for (const Case& c : cases) {
        writeFile(c.lines);
        const OtherStage st = ledger::stageOtherImport(1);
        ASSERT_TRUE(st.stop);
        EXPECT_EQ(*st.stop, "Date is not within Financial Year, Cant'Proceed ");
        EXPECT_EQ(texts(st.refused), c.refused);
        // After a stop the file stays in place and the tables are untouched; the one master is the
        // D001 of SetUp.
        EXPECT_TRUE(std::filesystem::exists(root + "sample/salshe.CDX"));
        EXPECT_EQ(dbf::Table::open(companyDir() + "194A").liveCount(), 0u);
        EXPECT_EQ(dbf::Table::open(companyDir() + "ot_mast").liveCount(), 1u);
    }
}

TEST_F(NxlTest, DueDatesAndLaunchersQuarter) {
    writeFile({"1^194A^D1^ABCPJ1234K^A^15/03/2026^100^10^10", "2^194A^D1^ABCPJ1234K^A^31/03/2026^100^10^10",
               "3^TRAN^^AAFCT9999Q^R^15/03/2026^500^^0", "4^194A^D1^ABCPJ1234K^A^10/12/2025^100^10^10"},
              "winnings.CDX");
    // Quarter 4 is read from winnings.CDX, the name given to writeFile above.
    ledger::writeOtherImport(ledger::stageOtherImport(4));
    const auto a = payments("194A");
    ASSERT_EQ(a.size(), 3u);
    // Payments of March are due on 30 April, whichever day of March they fall on. The December
    // payment below keeps the usual rule and falls due on 7 January of the next year.
    EXPECT_EQ(a[0].due, dbf::Date(2026, 4, 30));
    EXPECT_EQ(a[1].due, dbf::Date(2026, 4, 30));
    EXPECT_EQ(a[2].due, dbf::Date(2026, 1, 7));
    EXPECT_EQ(payments("194C").at(0).due, dbf::Date(2026, 4, 30));

    // The boundary days: quarter 1 is still offered on 15 July, nothing on 1 August, and quarter 2
    // from 2 August. Zero means no quarter is preselected. For the last quarter the offer still
    // stands on 1 June 2026.
    const std::vector<std::pair<dbf::Date, int>> days = {
        {{2025, 7, 15}, 1}, {{2025, 8, 1}, 0}, {{2025, 8, 2}, 2}, {{2025, 11, 1}, 0},
        {{2025, 11, 2}, 3}, {{2026, 2, 1}, 0}, {{2026, 2, 20}, 4}, {{2026, 6, 1}, 4}};
    for (const auto& [day, q] : days) EXPECT_EQ(ledger::preselectedQuarter(day, "2026-27"), q) << day.dmy();
}

TEST_F(NxlTest, LauncherTellsTheUserEachStepAndAnswerNoWritesNothing) {
    ledger::registerOtherImportOpeners();
    writeFile({"1^194A^D1^ABCPJ1234K^A^15/06/2025^100^10^10"});
    // Opens the launcher, answers its message boxes from the list in order and records what they
    // said. A failed ASSERT leaves only this lambda, not the test around it.
    auto run = [&](std::initializer_list<int> answers) {
        ui::ScriptedMessageBoxes script(answers);
        ASSERT_TRUE(shell::runOpener("nxl"));
        // A QPointer turns null if the window is deleted during proceed(), which is why it is
        // tested again before close().
        QPointer<ledger::ImportLauncher> w;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* l = dynamic_cast<ledger::ImportLauncher*>(top); l && l->isVisible()) w = l;
        ASSERT_TRUE(w);
        // the caption whole beside the title bar's icon and three buttons
        EXPECT_GT(w->width(), w->fontMetrics().horizontalAdvance(w->windowTitle()) + 4 * 20);
        EXPECT_EQ(w->list()->currentText(), "APR - JUN");   // 15 June
        w->proceed();
        QStringList got = script.texts();
        // Thirty characters are enough to tell the boxes apart; the shorter success text of 26
        // survives whole, so its comparison below also shows that no refusals were appended.
        for (QString& s : got) s = s.left(30);
        texts_ = got;
        if (w) w->close();
    };
    // The last answer, No, declines the import after the notices. The file must survive it,
    // because the second run imports the same file without writing it again.
    run({ui::answer::Yes, ui::answer::Ok, ui::answer::Ok, ui::answer::No});
    EXPECT_EQ(texts_, (QStringList{"Quarter selected to Import APR", "STARTING DATE      15/06/2025\r",
                                   "Data to Import from EXCEL\r\nSec", " Continue Data Import in Softw"}));
    EXPECT_EQ(dbf::Table::open(companyDir() + "194A").liveCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(root + "sample/salshe.CDX"));

    run({ui::answer::Yes, ui::answer::Ok, ui::answer::Ok, ui::answer::Yes, ui::answer::Ok});
    EXPECT_EQ(texts_.back(), "DATA import successfully !");
    EXPECT_EQ(dbf::Table::open(companyDir() + "194A").liveCount(), 1u);
}

}  // namespace

// An import killed at each write step and at random moments stores the file whole or
// not at all: the rows of every table it writes are all as before or all as after.
TEST_F(NxlTest, AnImportKilledAnywhereIsStoredWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    const std::string company = companyDir().substr(0, companyDir().size() - 1);
    // Reads the bytes of every regular file under the company folder, keyed by path.
    auto files = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(company))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                out[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return out;
    };
    // Puts the folder back to a snapshot: files that appeared since are removed, and files whose
    // bytes differ are rewritten. Idle tables are dropped at the end because the files changed
    // beneath them.
    auto restore = [&](const std::map<std::string, std::string>& f) {
        for (const auto& e : fs::recursive_directory_iterator(company))
            if (e.is_regular_file() && !f.count(e.path().string())) fs::remove(e.path());
        for (const auto& [p, b] : f) {
            std::ifstream in(p, std::ios::binary);
            if (std::string(std::istreambuf_iterator<char>(in), {}) != b) std::ofstream(p, std::ios::binary | std::ios::trunc) << b;
        }
        dbf::testing::forgetIdleTables();
    };
    // Joins the live row counts of the tables an import writes into one string. An import stored
    // in part, say with 194C at 2 but 194A still at 0, matches neither the string from before nor
    // the one from after.
    auto counts = [&] {
        dbf::testing::forgetIdleTables();
        std::string out;
        for (const char* t : {"ot_mast", "194C", "194A", "194", "194J", "dp_trans"})
            out += std::string(t) + ":" + std::to_string(dbf::Table::open(companyDir() + t).liveCount()) + " ";
        return out;
    };
    writeFile(kQuarter1);
    const OtherStage st = ledger::stageOtherImport(1);
    ASSERT_FALSE(st.stop);
    dbf::testing::forgetIdleTables();
    // Taken after staging, so that restoring keeps the split tables the stage left in the company
    // folder.
    const auto before = files();
    const std::string none = counts();
    // One undisturbed import serves twice: its duration sets the range of the random delays, and
    // its counts are the state a whole import must reach.
    const auto t0 = std::chrono::steady_clock::now();
    ledger::writeOtherImport(st);
    const long span = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    const std::string all = counts();
    // If the two states were equal, the loop below could not tell a stored import from a missing
    // one.
    ASSERT_NE(none, all);
    const char* env = std::getenv("TAV_CRASH_KILLS");
    // A value that is not a number reads as 0 and is raised to 1, so at least one run takes place.
    const int n = env ? std::max(1, std::atoi(env)) : 16;
    std::mt19937 rng(3);
    int killed = 0, bad = 0, whole = 0;
    std::string first;
    for (int k = 0; k < n; ++k) {
        restore(before);
        const bool atStep = k % 2 == 0;
        // Even runs kill at a step, odd runs at a random moment. Run 0 stops at step 1, run 2 at
        // step 2 and run 14 at step 8, so the default 16 runs reach step 8 and it takes 19 to
        // reach step 10.
        const int stopAt = 1 + (k / 2) % 10;
        const pid_t pid = ::fork();
        // The child works on its copy of the stage made before the fork. SIGKILL cannot be caught,
        // so no destructor tidies up; a child that gets through leaves by _exit, which skips the
        // test's own teardown and exit handlers.
        if (pid == 0) {
            if (atStep)
                dbf::testing::setCommitHook([&](int step) {
                    if (step == stopAt) ::raise(SIGKILL);
                });
            ledger::writeOtherImport(st);
            ::_exit(0);
        }
        if (!atStep) {
            // Delays run up to one and a half times the measured duration, so some children finish
            // first; those are not counted as killed. The delay is in microseconds: 1250000
            // becomes 1 second and 250000000 nanoseconds.
            const long delay = long(rng() % uint32_t(std::max(1L, span * 3 / 2)));
            timespec ts{delay / 1000000, (delay % 1000000) * 1000};
            ::nanosleep(&ts, nullptr);
            ::kill(pid, SIGKILL);
        }
        // The child must be gone before its files are counted or restored for the next run.
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++killed;
        const std::string now = counts();
        // Both outcomes are right, all rows or none. Anything else is half an import, and only the
        // first such run is kept for the failure message, since bad is still 0 just that once.
        if (now == all) ++whole;
        else if (now != none && !bad++) first = "kill " + std::to_string(k) + ": " + now;
    }
    std::printf("imports: %d runs, %d killed, %d stored whole, %d half\n", n, killed, whole, bad);
    EXPECT_EQ(bad, 0) << first << " (before " << none << ", after " << all << ")";
    // Guards against a pass that proves nothing: with 16 runs, at least 5 children must really
    // have died by a signal.
    EXPECT_GT(killed, n / 4);
}
