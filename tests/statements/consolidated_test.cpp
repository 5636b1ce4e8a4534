#include "statement_fixture.h"

#include <filesystem>

#include "fixtures/qtapp.h"
#include "statements/consolidated.h"
#include "statements/consolidated_form.h"
#include "shell/openers.h"

#include <QComboBox>
#include <QPageLayout>
#include <QPrinter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include "statements/fvu.h"

namespace tav::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using statements::ConsolidatedOutcome;
using statements::writeConsolidated26Q;

const std::string kNoReceipt = "000000000000000";

// The open company LED (with an accented name and its own Form 26Q of quarter 2)
// and three more of the year: Alpha with two challans and rows without tax in 194C
// and 193, Mid with rows without tax but no challan, Zeta with one challan of the
// widest amount.
class ConsolidatedTest : public StatementFixture {
protected:
    void SetUp() override {
        StatementFixture::SetUp();
        setCompany({{"cname", "Soci\xE9t\xE9 G\xE9n\xE9rale Traders"}, {"ccity", "Mumbai"}});
        makeReturnFolder();
        std::ofstream(statementPath(2), std::ios::binary) << "own statement";
        std::ofstream(root + statements::kFvuJar) << "stand-in";
        std::ofstream(root + "tavrolenix.ini") << "[validation]\njava_runtime=/bin/true\n";
    }
    void companies() {
        makeCompany("AAA", "Alpha Co");
        challan("A1", "194C", 4, dbf::Date(2025, 7, 10), 2000, "11111");
        challan("A2", "CONS", 4, dbf::Date(2025, 7, 5), 1500, "22222");
        deduction({"194C", "P1", "J1", dbf::Date(2025, 7, 1), 100000, 2000, "2", "2026-27"});
        deduction({"194A", "P2", "J2", dbf::Date(2025, 7, 2), 15000, 1500, "10", "2026-27"});
        deduction({"194C", "Z9", "J1", dbf::Date(2025, 8, 3), 5000, 0, "0", "2026-27"});
        deduction({"194C", "Z1", "J2", dbf::Date(2025, 8, 4), 6000, 0, "0", "2026-27"});
        deduction({"193", "Z2", "J1", dbf::Date(2025, 9, 5), 7000, 0, "0", "2026-27"});
        link("A1", "194C", "P1", 2000);
        link("A2", "194A", "P2", 1500);
        deductee("J1", "J\xFCrgen & S\xF6hne", "AAAFJ1234K", 1);
        deductee("J2", "Kiran", "PANNOTAVBL", 1);
        makeCompany("MID", "Mid Co");
        deduction({"194C", "Z5", "M1", dbf::Date(2025, 8, 3), 5000, 0, "0", "2026-27"});
        deductee("M1", "Mohan", "ABCPM1234Q", 1);
        makeCompany("ZED", "Zeta Co");
        challan("E1", "194J", 5, dbf::Date(2025, 8, 20), 999999999, "33333");
        deduction({"194J", "P3", "K1", dbf::Date(2025, 8, 1), 999999999, 999999999, "10", "2026-27"});
        link("E1", "194J", "P3", 999999999);
        deductee("K1", "Kumar", "ABCPK1234Q", 1);
        shell::globals().xccode = "LED";
        folderCode = "LED";
    }
    void tick(const std::vector<std::string>& codes) {
        statements::makeCompanyList();
        dbf::Table t = dbf::Table::open(root + "ccomp");
        for (uint32_t r : t.rows())
            for (const std::string& c : codes)
                if (company::kit::trim(t.record(r).text("ccode")) == c) t.replace(r, {{"cstatecode", "X"}});
    }
    std::string consolidatedPath(int q) const {
        return companyDir() + "RETURN/26/C" + std::to_string(q) + "A12345B.txt";
    }
};

TEST_F(ConsolidatedTest, OneStatementOverTheTickedCompaniesFieldByField) {
    companies();
    tick({"ZED", "MID", "AAA"});
    EXPECT_EQ(statements::tickedCompanies(), (std::vector<std::string>{"AAA", "MID", "ZED"})) << "name order";
    ui::ScriptedMessageBoxes boxes;
    ASSERT_EQ(writeConsolidated26Q(2, kNoReceipt, ui::boxes()), ConsolidatedOutcome::Written);
    EXPECT_EQ(shell::globals().xccode, "LED");

    const std::string bytes = readFile(consolidatedPath(2));
    EXPECT_EQ(readFile(companyDir() + "RETURN/26_26_Q2.txt"), bytes);
    EXPECT_EQ(readFile(statementPath(2)), "own statement") << "the company's own Form 26Q stays";
    const auto lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0][7], "MUMA12345B");
    const auto& bh = lines[1];
    ASSERT_EQ(bh.size(), 71u);
    EXPECT_EQ(bh[3], "5") << "three challans and two nil challans";
    EXPECT_EQ(bh[4], "26Q");
    EXPECT_EQ(bh[18], "SOCIETE GENERALE TRADERS") << "the open company's name, its accents by their base letters";
    EXPECT_EQ(bh[46], "1000003499.00");
    EXPECT_EQ(bh[67], "");

    auto cd = [](std::map<int, std::string> m) {
        std::map<int, std::string> base = {{2, "CD"}, {3, "1"}, {6, "N"}, {16, "0510001"}, {37, "N"}, {40, "200"}};
        for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 39}) base[f] = "0.00";
        for (const auto& [k, v] : m) base[k] = v;
        return expected(40, base);
    };
    auto nilCd = [](std::map<int, std::string> m) {
        std::map<int, std::string> base = {{2, "CD"}, {3, "1"}, {6, "Y"}, {18, "30092025"}};
        for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 39}) base[f] = "0.00";
        for (const auto& [k, v] : m) base[k] = v;
        return expected(40, base);
    };
    auto dd = [](std::map<int, std::string> m) {
        std::map<int, std::string> base = {{2, "DD"}, {3, "1"}, {6, "O"}, {15, "0.00"}, {16, "0.00"}};
        for (const auto& [k, v] : m) base[k] = v;
        return expected(53, base);
    };
    EXPECT_EQ(lines[2], cd({{1, "3"}, {4, "1"}, {5, "1"}, {12, "22222"}, {18, "05072025"}, {22, "1500.00"},
                            {27, "1500.00"}, {29, "1500.00"}, {30, "1500.00"}, {33, "1500.00"}}));
    EXPECT_EQ(lines[3], dd({{1, "4"}, {4, "1"}, {5, "1"}, {8, "2"}, {10, "PANNOTAVBL"}, {12, "00000000J2"},
                            {13, "KIRAN"}, {14, "1500.00"}, {17, "1500.00"}, {19, "1500.00"}, {22, "15000.00"},
                            {23, "02072025"}, {24, "02072025"}, {26, "10.0000"}, {30, "C"}, {33, "94A"}}));
    EXPECT_EQ(lines[4][3], "2");
    EXPECT_EQ(lines[5][3], "2");
    EXPECT_EQ(lines[5][12], "JURGEN  SOHNE");
    EXPECT_EQ(lines[6], nilCd({{1, "7"}, {4, "3"}, {5, "2"}})) << "the 194C rows without tax";
    EXPECT_EQ(lines[7], dd({{1, "8"}, {4, "3"}, {5, "1"}, {8, "2"}, {10, "PANNOTAVBL"}, {12, "00000000J2"},
                            {13, "KIRAN"}, {14, "0.00"}, {17, "0.00"}, {19, "0.00"}, {22, "6000.00"},
                            {23, "04082025"}, {26, "0.0000"}, {30, "T"}, {33, "94C"}}))
        << "in document-number order: Z1 before Z9";
    EXPECT_EQ(lines[8][12], "JURGEN  SOHNE");
    EXPECT_EQ(lines[9], nilCd({{1, "10"}, {4, "4"}, {5, "1"}, {21, "193"}}));
    EXPECT_EQ(lines[10][29], "B");
    EXPECT_EQ(lines[10][27], "N");
    EXPECT_EQ(lines[10][32], "");
    EXPECT_EQ(lines[11][3], "5");
    EXPECT_EQ(lines[11][21], "999999999.00");
    EXPECT_EQ(lines[12], dd({{1, "13"}, {4, "5"}, {5, "1"}, {8, "2"}, {10, "ABCPK1234Q"}, {13, "KUMAR"},
                             {14, "999999999.00"}, {17, "999999999.00"}, {19, "999999999.00"}, {22, "999999999.00"},
                             {23, "01082025"}, {24, "01082025"}, {26, "10.0000"}, {33, "4JB"}}))
        << "Mid, without a deposit, gives nothing";

    const QStringList texts = boxes.texts();
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts[0], "Computer Media Return Created in Folder " + QString::fromStdString(consolidatedPath(2)));
    EXPECT_EQ(texts[1], "Please validate the  file with the NSDL file utility provided ");
    EXPECT_EQ(boxes.records()[2].title, "How to validate the File");
    const QStringList help = texts[2].split("\r\n");
    ASSERT_EQ(help.size(), 22);
    EXPECT_EQ(help[3], QString::fromStdString(consolidatedPath(2)));
    EXPECT_EQ(help[6], QString::fromStdString(companyDir() + "RETURN/26/"));
    EXPECT_TRUE(texts.contains(QString::fromStdString("For validation run file " + root + "tds_fvu_standalone.jar")));
    EXPECT_EQ(help[11], QString::fromStdString(companyDir() + "RETURN/26/C2A12345Berr.html"));
    EXPECT_EQ(texts.last(), "If the validation file not run , Please download /install run time JAVA application or "
                            "collect JAVA CD from our office");

    // the batch is the user's way to start the utility; it touches no registry or folder
    EXPECT_EQ(readFile(root + statements::kFvuBatch), statements::consolidatedBatchText());
    EXPECT_EQ(statements::consolidatedBatchText(),
              "set path=c:\\Program Files\\Java\\jre1.6.0_02\\bin\r\n\r\n"
              "set CLASSPATH=%CLASSPATH%;.;./TDS_FVU_STANDALONE.jar\r\n\r\n"
              "start javaw -jar TDS_FVU_STANDALONE.jar\r\n\r\n");
    ASSERT_GE(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, "/bin/true");
    EXPECT_EQ(launcher.calls[0].args, (std::vector<std::string>{"-jar", root + statements::kFvuJar}));

    // Form 27A: the control totals of the file
    const std::string form27a = readFile(root + "report.rpt");
    EXPECT_NE(form27a.find("FORM NO. 27A"), std::string::npos);
    EXPECT_NE(form27a.find("  1.           6 1000132999 1000003499 1000003499"), std::string::npos) << form27a;
    for (size_t at = 0, end; (end = form27a.find("\r\n", at)) != std::string::npos; at = end + 2)
        EXPECT_LE(end - at, 90u) << form27a.substr(at, end - at);
}

TEST_F(ConsolidatedTest, NothingTickedGivesOneNilChallanAndAnUnwritableFileKeepsTheOld) {
    companies();
    tick({"MID"});
    {
        ui::ScriptedMessageBoxes boxes;
        ASSERT_EQ(writeConsolidated26Q(3, kNoReceipt, ui::boxes()), ConsolidatedOutcome::Written);
    }
    const auto lines = linesOf(readFile(consolidatedPath(3)));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1][3], "1");
    EXPECT_EQ(lines[1][46], "0.00");
    std::map<int, std::string> nil = {{1, "3"}, {2, "CD"}, {3, "1"}, {4, "1"}, {5, "0"}, {6, "Y"}, {18, "31122025"},
                                      {21, "193"}};
    for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 39}) nil[f] = "0.00";
    EXPECT_EQ(lines[2], expected(40, nil));
    EXPECT_NE(readFile(root + "report.rpt").find("  1.           0          0          0          0"),
              std::string::npos);

    // a year copy that cannot be written is told; the statement stands
    const std::string copy = companyDir() + "RETURN/26_26_Q3.txt";
    ASSERT_TRUE(paths::makeDirs(copy + ".tmp"));
    {
        ui::ScriptedMessageBoxes told;
        ASSERT_EQ(writeConsolidated26Q(3, kNoReceipt, ui::boxes()), ConsolidatedOutcome::Written);
        EXPECT_TRUE(told.texts().contains(QString::fromStdString("The copy " + copy + " could not be written")))
            << told.texts().join("|").toStdString();
    }
    std::filesystem::remove_all(copy + ".tmp");

    // a statement that cannot be created: the message, the old file whole, nothing started
    const std::string before = readFile(consolidatedPath(3));
    ASSERT_TRUE(paths::makeDirs(consolidatedPath(3) + ".tmp"));
    launcher.calls.clear();
    ui::ScriptedMessageBoxes boxes;
    tick({"AAA"});
    const ConsolidatedOutcome outcome = writeConsolidated26Q(3, kNoReceipt, ui::boxes());
    EXPECT_EQ(outcome, ConsolidatedOutcome::NotWritten);
    EXPECT_EQ(boxes.texts(), QStringList{"Not Able To Create Computer Media File"});
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(readFile(consolidatedPath(3)), before);
}

// Printer mode: a landscape printer stops the writer before anything is written;
// a portrait one gets Form 27A and no report file.
TEST_F(ConsolidatedTest, LandscapePrinterStopsAndPortraitPrints) {
    companies();
    tick({"AAA"});
    std::ofstream(consolidatedPath(2), std::ios::binary) << "earlier";
    shell::globals().xprints = true;
    struct Case {
        QPageLayout::Orientation orientation;
        ConsolidatedOutcome outcome;
    };
    for (const Case c : {Case{QPageLayout::Landscape, ConsolidatedOutcome::Landscape},
                         Case{QPageLayout::Portrait, ConsolidatedOutcome::Written}}) {
        statements::setPrinterChooser([&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(root + "form27a.pdf"));
            p.setPageOrientation(c.orientation);
            return true;
        });
        launcher.calls.clear();
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(writeConsolidated26Q(2, kNoReceipt, ui::boxes()), c.outcome);
        if (c.outcome == ConsolidatedOutcome::Landscape) {
            EXPECT_EQ(boxes.texts(), QStringList{"Set orientation as PORTRAIT"});
            EXPECT_EQ(readFile(consolidatedPath(2)), "earlier");
            EXPECT_TRUE(launcher.calls.empty());
        } else {
            EXPECT_EQ(linesOf(readFile(consolidatedPath(2))).size(), 11u);
            EXPECT_TRUE(std::filesystem::exists(root + "form27a.pdf"));
            EXPECT_FALSE(std::filesystem::exists(root + "report.rpt"));
        }
    }
    statements::setPrinterChooser({});
}

// A government deductor without PAN: PANNOTREQD in the header, challans of the
// ordinary kind, and the open company's TAN although it is not ticked.
TEST_F(ConsolidatedTest, DeductorWithoutPanKeepsOrdinaryChallans) {
    companies();
    setCompany({{"cpan_no", ""}});
    const statements::BuiltStatement s = statements::buildConsolidated26Q(2, kNoReceipt, {"ZED"});
    const auto lines = linesOf(s.lines.bytes());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0][7], "MUMA12345B");
    EXPECT_EQ(lines[1][14], "PANNOTREQD");
    EXPECT_EQ(lines[2][11], "33333");
    EXPECT_EQ(lines[2][13], "");
    EXPECT_EQ(lines[2][36], "N");
    EXPECT_EQ(lines[2][39], "200");
}

// The consolidated records keep the current layout in an earlier year; the section
// codes still follow the year.
TEST(ConsolidatedRecords, CurrentLayoutWhateverTheYear) {
    statements::ChallanValues cv;
    cv.form = statements::Form::Consolidated26Q;
    cv.assessmentYear = "2013-14";
    cv.listedLayout = true;
    cv.cheque = 42;
    cv.lastSectionCode = "94J";
    const statements::Record cd = statements::challanDetail(cv);
    EXPECT_EQ(cd.field(21), "");
    EXPECT_EQ(cd.field(36), "");
    EXPECT_EQ(cd.field(40), "200");
    statements::DeducteeValues dv;
    dv.assessmentYear = "2013-14";
    dv.listedLayout = true;
    dv.sectionTable = "194J";
    dv.totalRate = Decimal(2);
    const statements::Record dd = statements::deducteeDetail(dv);
    EXPECT_EQ(dd.field(28), "");
    EXPECT_EQ(dd.field(33), "94J");
    cv.listedLayout = false;
    EXPECT_EQ(statements::challanDetail(cv).field(36), "42") << "the other writers keep the year's layout";
}

// The window: the companies of the year to tick (stored in the scratch list), quarter
// 1 and the stored date, no receipt until the quarter list is used, no PAN checks;
// its button runs the writer over the ticked companies and the window closes.
TEST_F(ConsolidatedTest, WindowTicksCompaniesAndRunsTheWriter) {
    companies();
    setCompany({{"c_r_date", dbf::Date(2025, 10, 10)}, {"c_r_pan", "ABCDE"}});
    shell::clearOpeners();
    statements::registerConsolidatedOpeners();
    ASSERT_TRUE(shell::runOpener("cpdatf26q"));
    auto* w = qobject_cast<statements::ConsolidatedWindow*>(shell::globals().cpdatf26q.data());
    ASSERT_NE(w, nullptr);
    QPointer<QWidget> guard(w);
    QTableWidget* grid = w->companies();
    ASSERT_EQ(grid->rowCount(), 4);
    QStringList names;
    for (int r = 0; r < 4; ++r) names << grid->item(r, 2)->text();
    EXPECT_EQ(names, (QStringList{"Alpha Co", "Mid Co", QString::fromUtf8("Soci\u00e9t\u00e9 G\u00e9n\u00e9rale Traders"),
                                  "Zeta Co"}));
    EXPECT_EQ(w->quarter(), 1);
    EXPECT_EQ(w->returnDate()->text(), "10/10/2025");
    EXPECT_EQ(w->receipt(), "");
    EXPECT_TRUE(w->output()->isEnabled());

    grid->setCurrentCell(1, 2);
    EXPECT_EQ(grid->currentColumn(), 0) << "the focus stays in the tick column";
    emit grid->cellClicked(0, 0);
    emit grid->cellClicked(3, 0);
    emit grid->cellClicked(1, 0);
    grid->setCurrentCell(1, 0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &enter);
    EXPECT_EQ(grid->item(1, 0)->text(), "");
    EXPECT_EQ(statements::tickedCompanies(), (std::vector<std::string>{"AAA", "ZED"}));

    w->period()->setCurrentIndex(1);
    emit w->period()->activated(1);
    w->receiptBox()->setText(QString::fromStdString(kNoReceipt));
    ui::ScriptedMessageBoxes boxes;
    w->button()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the window closes when the writer returns";
    const auto lines = linesOf(readFile(consolidatedPath(2)));
    ASSERT_EQ(lines.size(), 13u) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(lines[1][3], "5");
}

}  // namespace
}  // namespace tav::test
