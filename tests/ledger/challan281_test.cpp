/*
 * Covers the payment challan form from its entry to its printed page. An entry is checked, written
 * to the one-row challan table with its amount split into words, and rendered from that table. The
 * tests do this both by direct calls and through the window, whose view step runs check, write and
 * preview in that order and stops at the first fault. The viewer callback and the shell globals
 * are shared state, set here to steer the window.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>

#include "company/company_fixture.h"
#include "company/tablekit.h"
#include "fixtures/qtapp.h"
#include "ledger/challan281.h"
#include "ledger/challan281_form.h"

namespace {

using namespace tav;
using ledger::Challan281Box;
using ledger::Challan281Entry;
using ledger::PaymentMode;

// Held in a constant so that the Qt environment is registered during static initialisation, ahead
// of the first window.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Removes padding, so that the expected texts can be written without it.
std::string t(const std::string& s) { return company::kit::trim(s); }

class Challan281Test : public test::CompanyFixture {
protected:
    void SetUp() override {
        CompanyFixture::SetUp();
        makeCompany("LED", "Ledger Co");
        // The name is held in a single-byte encoding, where E9 is an accented letter. The rendered
        // page is expected to carry the same letter as UTF-8, C3 A9.
        shell::globals().xcname = "Ledger Soci\xE9t\xE9";
        shell::globals().xcat = 9;
        // The folder must exist first, since copy_file does not create parent folders.
        std::filesystem::create_directories(root + "layouts");
        std::filesystem::copy_file(std::string(TAV_SOURCE_DIR) + "/data/layouts/tcs.json", root + "layouts/tcs.json");
    }
    // An entry that passes the checks when the tax is positive. Tests start from it and spoil one
    // thing at a time.
    static Challan281Entry cash(int64_t tax) {
        Challan281Entry e;
        e.date = dbf::Date(2025, 6, 15);
        e.tax = Decimal(tax);
        e.mode = PaymentMode::Cash;
        return e;
    }
    uint32_t rows() { return dbf::Table::open(root + "challan").liveCount(); }
};

// The amount is split by Indian units: 12345678 is 1 crore, 23 lac, 45 thousand, 6 hundred, 7 tens
// and 8. The ten and units boxes hold single digits, so 19 reads One and Nine there, but is one
// word in the full line. The crore box holds 999 crore (9999999999), while 2500 crore leaves the
// boxes blank; both give dots for the line. Spellings are compared exactly and differ between the
// boxes and the line.
TEST_F(Challan281Test, AmountInWordsBoxByBox) {
    struct Case {
        int64_t total;
        const char *crore, *lac, *thousand, *hundred, *ten, *units, *words;
    };
    const Case cases[] = {
        {12345678, "One", "Twenty Three", "Forty Five", "Six", "Seven", "Eight",
         "One Crore Twenty Three Lacs Fourty Five Thousand Six Hundred Seventy Eight"},
        {10000, "", "", "Ten", "", "", "", "Ten Thousand"},
        {19, "", "", "", "", "One", "Nine", "Ninteen"},
        {100000, "", "One", "", "", "", "", "One Lakh"},
        {9999999999, "Nine hundred Ninty Nine", "Ninty Nine", "Ninty Nine", "Nine", "Nine", "Nine", ".........."},
        {25000000000, "", "", "", "", "", "", ".........."},   // more than the boxes hold
    };
    for (const Case& c : cases) {
        const ledger::AmountInWords w = ledger::amountInWords(Decimal(c.total));
        EXPECT_EQ(t(w.crore), c.crore) << c.total;
        EXPECT_EQ(t(w.lac), c.lac) << c.total;
        EXPECT_EQ(t(w.thousand), c.thousand) << c.total;
        EXPECT_EQ(t(w.hundred), c.hundred) << c.total;
        EXPECT_EQ(t(w.ten), c.ten) << c.total;
        EXPECT_EQ(t(w.units), c.units) << c.total;
        EXPECT_EQ(t(w.words), c.words) << c.total;
    }
}

// Just the first fault is returned, with the box to focus. The first case lacks both date and
// amount and must report the date; the cheque cases show the cheque date being asked for before
// its number.
TEST_F(Challan281Test, ChecksInTheirOrder) {
    auto with = [](auto change) {
        Challan281Entry e = cash(100);
        change(e);
        return ledger::checkChallan281(e);
    };
    struct Case {
        std::optional<ledger::Challan281Fault> got;
        const char* text;
        Challan281Box focus;
    };
    const Case cases[] = {
        {with([](Challan281Entry& e) { e.date = {}; e.tax = Decimal(); }), "Please Enter Date ", Challan281Box::Date},
        {with([](Challan281Entry& e) { e.tax = Decimal(); }), "Please Enter Amount ", Challan281Box::Tax},
        {with([](Challan281Entry& e) { e.mode = PaymentMode::Cheque; }), "Please Enter Date ", Challan281Box::ChequeDate},
        {with([](Challan281Entry& e) { e.mode = PaymentMode::Cheque; e.chequeDate = dbf::Date(2025, 6, 1); }),
         "Please Enter Cheque No. ", Challan281Box::Number},
        {with([](Challan281Entry& e) { e.mode = PaymentMode::Debit; }), "Please Enter Account No.", Challan281Box::Number},
    };
    for (const Case& c : cases) {
        // Stops before the optional is read, as reading an empty one is undefined.
        ASSERT_TRUE(c.got) << c.text;
        EXPECT_EQ(c.got->text, c.text);
        EXPECT_EQ(c.got->focus, c.focus);
    }
    EXPECT_FALSE(with([](Challan281Entry& e) { e.interest = Decimal(5); }));   // cash: the date and a total
}

TEST_F(Challan281Test, ViewWritesTheCompanyRowAndPreviewsIt) {
    ledger::registerChallan281Openers();
    bool previewed = false;
    // The lambda refers to a local flag, so the viewer is reset at the end of the test.
    ledger::setChallan281Viewer([&] { previewed = true; });
    // One scripted answer, for the one message this test brings up: the missing amount.
    ui::ScriptedMessageBoxes script({ui::answer::Ok});
    ASSERT_TRUE(shell::runOpener("detail"));
    ledger::Challan281Window* w = nullptr;
    // The opener reports success only, so the window is looked for among the visible top-level
    // widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = dynamic_cast<ledger::Challan281Window*>(top); c && c->isVisible()) w = c;
    ASSERT_TRUE(w);
    EXPECT_EQ(rows(), 0u);
    EXPECT_EQ(w->deducteeType()->currentText(), "Company");   // the company category
    EXPECT_EQ(w->paymentCode()->currentText(), "92A");
    // The payment code and the section line follow the picked row of the section list.
    w->pickSection(33);
    EXPECT_EQ(w->paymentCode()->currentText(), "94R");
    EXPECT_EQ(w->sectionLine()->text(), "Section-194R  Benifits / Perquisites");
    w->pickSection(1);
    EXPECT_EQ(w->paymentCode()->currentText(), "92B");

    // nothing to pay: told, nothing written
    EXPECT_FALSE(w->view());
    EXPECT_EQ(script.texts(), QStringList{"Please Enter Amount "});
    EXPECT_EQ(script.records().at(0).title, "Challan");
    EXPECT_EQ(rows(), 0u);

    w->pickMode(0);
    EXPECT_FALSE(w->number()->isVisible());
    // Two amount boxes are filled to show that the total is their sum: 12345000 + 678 = 12345678.
    w->amount(0)->setText("12345000");
    w->amount(3)->setText("678");
    EXPECT_TRUE(w->view());
    EXPECT_TRUE(previewed);
    dbf::Table c = dbf::Table::open(root + "challan");
    ASSERT_EQ(c.liveCount(), 1u);
    const dbf::RecordView r = c.record(1);
    EXPECT_EQ(r.text("tan_no"), "MUMA12345B");
    EXPECT_EQ(r.text("cpan_no"), "AAACA1234A");
    EXPECT_EQ(r.text("cname"), "Ledger Soci\xE9t\xE9");
    EXPECT_EQ(r.text("py_code"), "92B");
    EXPECT_TRUE(r.get("co_deducte").boolean());
    EXPECT_TRUE(r.get("type_py").boolean());
    EXPECT_EQ(r.number("total"), Decimal(12345678));
    // Mode and number are stored apart: 1 in the cash column marks payment in cash, and the cheque
    // column stays 0.
    EXPECT_EQ(r.number("cash").toInt(), 1);
    EXPECT_EQ(r.number("cheque").toInt(), 0);
    EXPECT_EQ(r.text("lac"), "Twenty Three");
    EXPECT_EQ(t(r.text("words")), "One Crore Twenty Three Lacs Fourty Five Thousand Six Hundred Seventy Eight");
    c.close();

    report::TextDump dump;
    // Rendering takes no entry, so the page comes from the row written above.
    ledger::renderChallan281(&dump);
    for (const char* want : {"'MUMA12345B'", "'92B'", "'12345678' right", "'Forty Five'", "'Cash'",
                             "'(0020) Company Deductees'", "'Ledger Soci\xC3\xA9t\xC3\xA9'"})
        EXPECT_NE(dump.text.find(want), std::string::npos) << want << "\n" << dump.text;
    ledger::setChallan281Viewer({});
}

// The number is stored as a numeric value, so "004512 " becomes 4512 and loses its zeros and
// blank. A cheque is marked by 3 in the cash column.
TEST_F(Challan281Test, ChequeNumberAndCancel) {
    Challan281Entry e = cash(500);
    e.mode = PaymentMode::Cheque;
    e.number = "004512 ";
    e.drawn = "Bank of Baroda";
    e.chequeDate = dbf::Date(2025, 6, 14);
    ASSERT_FALSE(ledger::checkChallan281(e));
    ledger::writeChallan281(e);
    {
        dbf::Table c = dbf::Table::open(root + "challan");
        EXPECT_EQ(c.record(1).number("cheque").toInt(), 4512);
        EXPECT_EQ(c.record(1).number("cash").toInt(), 3);
        EXPECT_EQ(c.record(1).text("drawn"), "Bank of Baroda");
    }
    EXPECT_EQ(rows(), 1u);
    // a second challan replaces the first; Cancel of the next window leaves the table empty
    ledger::writeChallan281(cash(10));
    EXPECT_EQ(rows(), 1u);
    ledger::emptyChallan281();
    EXPECT_EQ(rows(), 0u);
}

}  // namespace
