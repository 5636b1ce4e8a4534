// The road a user takes: payments, challans and their adjustment entered through the
// ledger, then Report > E Return > Form 26Q through its parameter window.
#include <algorithm>
#include "statement_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "company/menuprocs.h"
#include "fixtures/qtapp.h"
#include "company/bankmast.h"
#include "ledger/adjust.h"
#include "ledger/adjust_form.h"
#include "ledger/deposit.h"
#include "ledger/deposit_form.h"
#include "ledger/payment.h"
#include "statements/fvu.h"
#include "statements/parameters_form.h"
#include "statements/viewer_form.h"

namespace tav::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class EReturnRoad : public StatementFixture {
protected:
    void SetUp() override {
        StatementFixture::SetUp();
        tagAll();
        makeReturnFolder();
        std::ofstream(root + statements::kFvuJar) << "stand-in";
        std::ofstream(root + "tavrolenix.ini") << "[validation]\njava_runtime=/bin/true\n";
        ASSERT_TRUE(paths::makeDirs(root + "CSI"));
        std::ofstream(root + "CSI/MUMA12345B151025.csi") << "csi";
        statements::registerStatementOpeners();
    }
    void pay(const std::string& section, const std::string& dno, const std::string& ocode, dbf::Date date, int amount,
             int tax) {
        ledger::Payment p;
        p.dno = dno;
        p.ocode = ocode;
        p.oname = ocode == "A1" ? "Alpha Traders" : "Beta Works";
        p.date = date;
        p.dueDate = date.addDays(30);
        p.amount = amount;
        p.amounts.tax = tax;
        p.rates.tax = 2;
        const ledger::PaymentRefusal r = ledger::addPayment("2026-27", section, p);
        ASSERT_TRUE(r.ok()) << r.text;
    }
    void deposit(const std::string& section, const std::string& dno, int month, dbf::Date date, int tds) {
        ledger::Challan c;
        c.dno = dno;
        c.month = month;
        c.dpDate = date;
        c.bankName = "State Bank";
        c.bankCode = "0510001";
        c.serial = "00077";
        c.tds = tds;
        const ledger::ChallanRefusal r = ledger::addChallan("2026-27", section, c);
        ASSERT_TRUE(r.ok()) << r.text;
    }
};

TEST_F(EReturnRoad, EnteredLedgerBecomesTheQuarterStatementAndReachesTheUtility) {
    deductee("A1", "Alpha Traders", "AAACB1234C", 2);
    deductee("A2", "Beta Works", "ABCPB1234D", 1);
    deductee("A1", "Alpha Traders", "AAACB1234C", 2, 1, "", "194J");
    pay("194C", "C1", "A1", dbf::Date(2025, 7, 4), 50000, 1000);
    pay("194C", "C2", "A2", dbf::Date(2025, 7, 9), 25000, 250);
    pay("194C", "C3", "A2", dbf::Date(2025, 8, 2), 10000, 0);
    pay("194J", "J1", "A1", dbf::Date(2025, 7, 12), 30000, 3000);
    deposit("194C", "CH1", 4, dbf::Date(2025, 8, 6), 1250);
    deposit("194J", "CH2", 4, dbf::Date(2025, 8, 7), 3000);
    ASSERT_TRUE(ledger::linkDeduction("2026-27", "194C", "CH1", "C1").ok());
    EXPECT_EQ(ledger::autoAdjust("2026-27", "194C", "CH1"), 1);
    EXPECT_EQ(ledger::autoAdjust("2026-27", "194J", "CH2"), 1);

    ui::ScriptedMessageBoxes answers{ui::answer::Yes};
    company::eReturn(company::EReturnForm::Form26Q, ui::boxes());
    auto* w = qobject_cast<statements::ParameterWindow*>(shell::globals().pdatf26q.data());
    ASSERT_NE(w, nullptr) << answers.texts().join(" | ").toStdString();
    EXPECT_EQ(w->quarter(), 2);
    w->receiptBox()->setText("000000000000000");
    w->returnDate()->setText("14/10/2025");
    w->button()->click();

    const auto lines = linesOf(readFile(statementPath(2)));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0][4], "14102025");
    EXPECT_EQ(lines[1][3], "2");
    EXPECT_EQ(lines[1][46], "4250.00");
    EXPECT_EQ(lines[2][4], "2") << "CH1 carries C1 and C2";
    EXPECT_EQ(lines[2][28], "1250.00");
    EXPECT_EQ(lines[5][4], "2") << "CH2, the last challan, carries J1 and the 194C payment without tax";
    EXPECT_EQ(lines[6][32], "4JA") << "a 2 % rate at full rate";
    EXPECT_EQ(lines[7][32], "94C");
    EXPECT_EQ(lines[7][21], "10000.00");

    ASSERT_EQ(launcher.calls.size(), 1u);
    const auto& args = launcher.calls[0].args;
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[2], statementPath(2));
    EXPECT_EQ(args[8], paths::join({root + "CSI", "MUMA12345B151025.csi"}));
    EXPECT_TRUE(std::filesystem::exists(root + "TDS_FVU.bat"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell::globals().pdatf26q.isNull());
}

// Accented names stay the same characters from the windows to the tables and reach
// the statement as Windows-1252 bytes; a challan of 3000000000 keeps its amount.
TEST_F(EReturnRoad, AccentedNamesAndATenDigitChallanThroughTheWindows) {
    setCompany({{"cname", "Gr\xFCn Co"}, {"cadd1", "Caf\xE9 Lane"}});
    deductee("A1", "M\xFCller Traders", "AAACM1234C", 2);
    company::addBank({"0510001", "B\xE4nk of Pune", "Fort"});
    ledger::Payment p;
    p.dno = "C1";
    p.ocode = "A1";
    p.oname = "M\xFCller Traders";
    p.date = dbf::Date(2025, 7, 4);
    p.dueDate = dbf::Date(2025, 8, 7);
    p.amount = Decimal(int64_t(9999999999));
    p.amounts.tax = Decimal(int64_t(3000000000));
    p.rates.tax = 30;
    ASSERT_TRUE(ledger::addPayment("2026-27", "194C", p).ok());

    ui::ScriptedMessageBoxes answers{ui::answer::Yes};
    shell::globals().xsec = "194C";
    {
        ledger::DepositWindow w;
        EXPECT_EQ(w.bank()->currentText(), QString::fromUtf8("Bänk of Pune"));
        w.number()->setText("BIG");
        w.month()->setCurrentIndex(3);   // July
        w.box("dp_date")->setText("06/08/2025");
        w.box("challan")->setText("77");
        w.box("tds")->setText("3000000000");
        w.addButton()->click();
        ASSERT_EQ(ledger::challansOf("2026-27", "194C").size(), 1u) << answers.texts().join(" | ").toStdString();
    }
    {
        ledger::AdjustWindow w;
        ASSERT_EQ(w.challans()->count(), 1);
        EXPECT_TRUE(w.challans()->item(0)->text().startsWith("BIG       |06/08/2025|3000000000|3000000000|"));
        w.listDeductions(0);
        ASSERT_EQ(w.deductions()->count(), 1);
        EXPECT_TRUE(w.deductions()->item(0)->text().endsWith(QString::fromUtf8("|Müller Traders")));
        w.linkRow(0);
        EXPECT_EQ(w.challans()->count(), 0) << "fully adjusted";
    }

    company::eReturn(company::EReturnForm::Form26Q, ui::boxes());
    auto* w = qobject_cast<statements::ParameterWindow*>(shell::globals().pdatf26q.data());
    ASSERT_NE(w, nullptr) << answers.texts().join(" | ").toStdString();
    w->personName()->setText(QString::fromUtf8("José Fernández"));
    w->receiptBox()->setText("000000000000000");
    w->button()->click();

    const std::string bytes = readFile(statementPath(2));
    const auto lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 4u) << answers.texts().join(" | ").toStdString();
    // the file is ASCII: accented letters by their base letters
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_EQ(lines[1][18], "GRUN CO");
    EXPECT_EQ(lines[1][20], "Cafe Lane");
    EXPECT_EQ(lines[1][32], "Jose Fernandez");
    EXPECT_EQ(lines[1][46], "3000000000.00");
    for (int f : {22, 27, 29, 30, 33}) EXPECT_EQ(lines[2][size_t(f - 1)], "3000000000.00") << "CD " << f;
    EXPECT_EQ(lines[3][12], "MULLER TRADERS") << "the name form keeps A to Z, digits and blanks, an accented letter as its base letter";
    EXPECT_EQ(lines[3][16], "3000000000.00");
    EXPECT_EQ(lines[3][18], "3000000000.00");
    EXPECT_EQ(lines[3][21], "9999999999.00");
    EXPECT_EQ(bytes.find("\xC3"), std::string::npos) << "no UTF-8 in the file";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Form 27Q the same way, then its statement and the utility's report in the viewer.
TEST_F(EReturnRoad, PaymentToANonResidentBecomesTheForm27QAndItsFilesShowInTheViewer) {
    ASSERT_TRUE(paths::makeDirs(companyDir() + "RETURN/27"));
    {
        dbf::Table t = dbf::Table::open(root + "country");
        t.append({{"code", "12"}, {"name", "Country Twelve"}});
    }
    {
        dbf::Table t = dbf::Table::open(companyDir() + "ot_mast");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"ocode", "N1"}, {"name", "Ana L\xF3pez"},
                  {"panno", "ABCPL1234Q"}, {"section", "195"}, {"status", 2}, {"tds_r_at", 4},
                  {"ussec", "195"}, {"nature", 6}, {"country", 12}});
    }
    ledger::Payment p;
    p.dno = "R1";
    p.ocode = "N1";
    p.oname = "Ana L\xF3pez";
    p.narr = "ACK-15CA-0001";
    p.date = dbf::Date(2025, 7, 4);
    p.dueDate = dbf::Date(2025, 8, 7);
    p.amount = 100000;
    p.amounts.tax = 10000;
    p.rates.tax = 10;
    ASSERT_TRUE(ledger::addPayment("2026-27", "195", p).ok());
    deposit("195", "NR1", 4, dbf::Date(2025, 8, 6), 10000);
    EXPECT_EQ(ledger::autoAdjust("2026-27", "195", "NR1"), 1);

    ui::ScriptedMessageBoxes answers{ui::answer::Yes};
    company::eReturn(company::EReturnForm::Form27Q, ui::boxes());
    auto* w = qobject_cast<statements::ParameterWindow*>(shell::globals().pdatf27q.data());
    ASSERT_NE(w, nullptr) << answers.texts().join(" | ").toStdString();
    emit w->period()->activated(1);
    w->receiptBox()->setText("000000000000000");
    w->returnDate()->setText("14/10/2025");
    w->button()->click();

    const std::string path = companyDir() + "RETURN/27/2A12345B.txt";
    const auto lines = linesOf(readFile(path));
    ASSERT_EQ(lines.size(), 4u) << answers.texts().join(" | ").toStdString();
    EXPECT_EQ(lines[1][4], "27Q");
    EXPECT_EQ(lines[3][12], "ANA LOPEZ");
    EXPECT_EQ(lines[3][18], "10000.00");
    EXPECT_EQ(lines[3][34], "B") << "the treaty rate";
    EXPECT_EQ(lines[3][35], "49");
    EXPECT_EQ(lines[3][36], "ACK-15CA-000");
    EXPECT_EQ(lines[3][37], "12");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].args[2], path);

    // the utility found it valid: its report beside the statement
    std::ofstream(companyDir() + "RETURN/27/2A12345B.html") << "<html/>";
    statements::ResultViewer viewer;
    viewer.returns()->setCurrentIndex(2);
    emit viewer.returns()->activated(2);
    EXPECT_EQ(viewer.quarter(), 2);
    EXPECT_TRUE(viewer.inputButton()->isEnabled());
    EXPECT_FALSE(viewer.errorButton()->isEnabled());
    EXPECT_TRUE(viewer.reportButton()->isEnabled());
    viewer.reportButton()->click();
    ASSERT_EQ(launcher.calls.size(), 2u);
    EXPECT_EQ(launcher.calls[1].path, companyDir() + "RETURN/27/2A12345B.html");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tav::test
