/*
 * Drives the deposit, adjustment and section picker windows as a user would, by filling boxes,
 * clicking and sending focus events, then checks both the widgets and the stored rows. The section
 * a window works on comes from the shared shell globals, so it is set before the window is built.
 * Challans and deductions are mostly put in through the fixture first, and the windows are
 * expected to show, link or refuse them. Message boxes are recorded by the fixture, which lets a
 * test read the text of a refusal.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "fixtures/qtapp.h"
#include "ledger/adjust_form.h"
#include "ledger/challan_fixture.h"
#include "ledger/deposit_form.h"
#include "shell/openers.h"

namespace {

using namespace tav;
using dbf::Date;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class LedgerFormsTest : public test::ChallanFixture {
protected:
    // The bank is added before a test builds its window, so the window finds it as the first
    // entry. Setting the section here for each test keeps a change such as "195 " from carrying
    // over to the next one.
    void SetUp() override {
        ChallanFixture::SetUp();
        company::addBank({"0510001", "State Bank", "Fort"});
        shell::globals().xsec = "194C";
    }
};

TEST_F(LedgerFormsTest, DepositWindowAddsAChallanWithTheChosenBank) {
    ledger::DepositWindow w;
    EXPECT_EQ(w.box("bsr")->text().toStdString(), "0510001");
    EXPECT_FALSE(w.box("surcharge")->isEnabled());   // not salary, not 195
    // Typed in small letters on purpose: the number is stored as "AB7", and the link below has to
    // use that form.
    w.number()->setText("ab7");
    w.box("challan")->setText("11");
    w.box("tds")->setText("500");
    w.addButton()->click();
    const auto rows = ledger::challansOf("2026-27", "194C");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].challan.dno, "AB7");
    EXPECT_EQ(rows[0].challan.bankName, "State Bank");
    EXPECT_EQ(w.list()->rowCount(), 1);
    EXPECT_TRUE(w.number()->text().isEmpty());   // back in add mode

    // a linked challan opens restricted: no Delete, amounts disabled
    addDeduction("194C", "P1", Date(2025, 4, 3), 500);
    // The link is made behind the window's back, so choose(0) has to notice it when the row is
    // picked.
    ASSERT_TRUE(ledger::linkDeduction("2026-27", "194C", "AB7", "P1").ok());
    w.choose(0);
    EXPECT_FALSE(w.deleteButton()->isEnabled());
    EXPECT_FALSE(w.box("tds")->isEnabled());
    EXPECT_TRUE(w.box("challan")->isEnabled());
    ASSERT_FALSE(boxes.records().empty());
    EXPECT_EQ(boxes.records().back().text.toStdString(), ledger::deposittext::OnlyModify);
}

// One challan of 800 covers both deductions: linking P1 leaves 800 - 500 = 300, and linking P2
// leaves 300 - 300 = 0, at which point the challan drops out of the list.
TEST_F(LedgerFormsTest, AdjustWindowLinksTheDoubleClickedDeduction) {
    addChallan("194C", challan("CH", 1, 800));
    addDeduction("194C", "P1", Date(2025, 4, 3), 500);
    addDeduction("194C", "P2", Date(2025, 4, 4), 300);
    ledger::AdjustWindow w;
    ASSERT_TRUE(w.hasDeposits());
    // Until a challan is picked the list is filled with blank lines, so row 0 exists but stands
    // for no deduction.
    EXPECT_EQ(w.deductions()->count(), ledger::kEmptyLines);
    w.linkRow(0);   // no current challan, an empty line: nothing
    EXPECT_EQ(linkRows(), 0);
    w.listDeductions(0);
    ASSERT_EQ(w.deductions()->count(), 2);
    w.linkRow(0);
    EXPECT_EQ(linkOf("194C", "P1").first, "CH");
    ASSERT_EQ(w.deductions()->count(), 1);   // rebuilt with the new balance
    // P1 has left the list, so row 0 is now P2.
    w.linkRow(0);
    EXPECT_EQ(w.challans()->count(), 0);   // fully adjusted: gone
    EXPECT_EQ(linkRows(), 2);
}

TEST_F(LedgerFormsTest, AdjustWindowStaysClosedWithoutDeposits) {
    ledger::openAdjustWindow();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text.toStdString(), ledger::adjusttext::NoDeposits);
}

// Table text is Windows-1252 in the table and proper characters in the window.
TEST_F(LedgerFormsTest, DepositWindowKeepsAccentedBankAndATenDigitChallan) {
    company::addBank({"0510002", "B\xE4nk of P\xFCne", "Caf\xE9 Road"});
    ledger::DepositWindow w;
    w.bank()->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it by hand to have the bank's details filled in.
    emit w.bank()->activated(1);
    EXPECT_EQ(w.bank()->currentText(), QString::fromUtf8("Bänk of Püne"));
    EXPECT_EQ(w.box("vbadd1")->text(), QString::fromUtf8("Café Road"));
    w.number()->setText("BIG1");
    w.box("challan")->setText("77");
    // Ten digits and above 2147483647, so a signed 32-bit integer anywhere between the box, the
    // table and the list would spoil the amount.
    w.box("tds")->setText("3000000000");
    w.addButton()->click();
    // On failure this prints the recorded messages, which tell why the challan was refused.
    ASSERT_TRUE(boxes.records().empty()) << boxes.texts().join(" | ").toStdString();
    const auto rows = ledger::challansOf("2026-27", "194C");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].challan.bankName, "B\xE4nk of P\xFCne");
    EXPECT_EQ(rows[0].challan.bankAdd1, "Caf\xE9 Road");
    EXPECT_EQ(rows[0].challan.tds, Decimal(int64_t(3000000000)));
    EXPECT_EQ(rows[0].amount, Decimal(int64_t(3000000000)));
    EXPECT_EQ(w.list()->item(0, 5)->text(), "3000000000");
    EXPECT_EQ(w.list()->item(0, 8)->text(), "3000000000");

    w.choose(0);   // the stored bank is found again by its name
    EXPECT_EQ(w.bank()->currentIndex(), 1);
    EXPECT_EQ(w.box("tds")->text(), "3000000000");
}

TEST_F(LedgerFormsTest, LeavingTheBankBoxFillsBsrAndAddress) {
    company::addBank({"0510002", "Union Bank", "Nariman Point"});
    ledger::DepositWindow w;
    EXPECT_EQ(w.box("vbadd1")->text(), "Fort");
    w.box("bsr")->setText("1234567");   // typed over, then replaced
    // A change of index from code does not touch the BSR box; the typed 1234567 must survive until
    // the focus really leaves.
    w.bank()->setCurrentIndex(1);
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);   // its own list opening
    QCoreApplication::sendEvent(w.bank(), &popup);
    EXPECT_EQ(w.box("bsr")->text(), "1234567");
    // sendEvent delivers before it returns and does not take ownership, so a stack event is fine
    // and the boxes can be checked at once.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.bank(), &leave);
    EXPECT_EQ(w.box("bsr")->text(), "0510002");
    EXPECT_EQ(w.box("vbadd1")->text(), "Nariman Point");
}

TEST_F(LedgerFormsTest, MoneyBoxBeyondItsFieldIsRefusedByName) {
    // The section is four characters wide, blank included, and the lookup at the end of the loop
    // passes the same padded form.
    shell::globals().xsec = "195 ";
    const struct {
        const char* box;
        const char* text;
        const char* message;
    } cases[] = {
        {"tds", "10000000000", "=> TDS can't be more than 9999999999"},
        {"cess", "10000000000", "=> Cess can't be more than 9999999999"},
        {"fee", "99999999999", "=> Fee-u/s 234E can't be more than 9999999999"},
        {"others", "1.5", "=> Others takes whole rupees only"},
        {"interest", "9999999999", "=> Total Deposit can't be more than 9999999999"},   // with TDS 1
    };
    // TDS is set to 1 first and then overwritten when it is the box under test. For interest it
    // stays, so 9999999999 + 1 = 10000000000 passes the total limit though each box alone is
    // within its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        ledger::DepositWindow w;
        w.number()->setText("W1");
        w.box("challan")->setText("77");
        w.box("tds")->setText("1");
        w.box(c.box)->setText(c.text);
        // Eleven digits may be cut to ten as they are set. No message can be expected then, so the
        // case ends here; otherwise Add must refuse the full text.
        if (w.box(c.box)->text() != c.text) {
            // the box itself takes no more digits than its field holds
            EXPECT_EQ(w.box(c.box)->text().size(), 10);
            continue;
        }
        // The boxes recorded by earlier cases are still there, so only the increase is checked.
        const size_t before = boxes.records().size();
        w.addButton()->click();
        ASSERT_EQ(boxes.records().size(), before + 1);
        EXPECT_EQ(boxes.records().back().text.toStdString(), c.message);
        EXPECT_TRUE(ledger::challansOf("2026-27", "195 ").empty());
    }
}

TEST_F(LedgerFormsTest, SectionPickerIsTwoColumnsPickedByAClick) {
    int opened = 0;
    shell::registerOpener("pickernext", [&] { ++opened; });
    {
        // With WA_DeleteOnClose the picker deletes itself on closing, so it must live on the heap
        // and not on the stack.
        auto* p = new ledger::LedgerSectionPicker("Select Section for Deposit entry", "pickernext");
        p->setAttribute(Qt::WA_DeleteOnClose);
        QTableWidget* g = p->grid();
        ASSERT_EQ(g->columnCount(), 2);
        EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "Section");
        EXPECT_EQ(g->horizontalHeaderItem(1)->text(), "Description");
        // The row is looked up by its text, so the test does not depend on the order of sections;
        // -1 means not found.
        int row = -1;
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, 0)->text() == "194A") row = r;
        ASSERT_GE(row, 0);
        EXPECT_FALSE(g->item(row, 1)->text().isEmpty());
        emit g->cellClicked(row, 1);   // a click on the description picks too
        EXPECT_EQ(shell::globals().xsec, "194A");
        EXPECT_EQ(opened, 1);
    }
    auto* p = new ledger::LedgerSectionPicker("Select Section for Adjustment entry", "pickernext");
    p->setAttribute(Qt::WA_DeleteOnClose);
    // Row positions and the viewport height are real only after the window is shown and its layout
    // events are processed.
    p->show();
    QCoreApplication::processEvents();
    // a dozen rows in sight, not a handful to scroll through
    QTableWidget* g = p->grid();
    ASSERT_GE(g->rowCount(), 12);
    // Row 11 is the twelfth; its top plus its height is its lower edge, which must lie within the
    // viewport.
    EXPECT_LE(g->rowViewportPosition(11) + g->rowHeight(11), g->viewport()->height());
    p->close();   // closed without a pick: nothing opens
    EXPECT_EQ(opened, 1);
}

TEST_F(LedgerFormsTest, AdjustWindowHeadingsAndAnAccentedParty) {
    addChallan("194C", challan("CH", 1, 800));
    addDeduction("194C", "P1", Date(2025, 4, 3), 500);
    {
        // The inner block closes the table before the window reads it. The name is written as a
        // raw Windows-1252 byte, FC for ü.
        dbf::Table t = dbf::Table::open(companyDir() + "194C");
        t.replace(t.rows().front(), {{"oname", "M\xFCller Traders"}});
    }
    ledger::AdjustWindow w;
    // Collects the label texts under the named widget in child order, so the comparison covers the
    // order of the headings and their padding blanks too.
    auto headings = [&](const char* name) {
        QStringList out;
        for (const QLabel* l : w.findChild<QWidget*>(name)->findChildren<QLabel*>()) out << l->text();
        return out;
    };
    EXPECT_EQ(headings("challanHeadings"),
              QStringList({"Document         No", "Deposit     Date", "Deposit Amount",
                           "Unadjusted      Deposit\n(Pending for Adjustment)", "Interest", "Month (F.Y.)"}));
    EXPECT_EQ(headings("deductionHeadings"),
              QStringList({"  Date of Deduction", "Amount", "Document         No", "Party Name"}));

    w.listDeductions(0);
    ASSERT_EQ(w.deductions()->count(), 1);
    // The party name is the last part of the line, after a bar, and must arrive as proper
    // characters.
    EXPECT_TRUE(w.deductions()->item(0)->text().endsWith(QString::fromUtf8("|Müller Traders")));
    w.linkRow(0);
    EXPECT_EQ(linkOf("194C", "P1").first, "CH");
}

}  // namespace
