#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "fixtures/qtapp.h"
#include "ledger/adjust_form.h"
#include "ledger/challan_fixture.h"
#include "ledger/deposit_form.h"

namespace {

using namespace tav;
using dbf::Date;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class LedgerFormsTest : public test::ChallanFixture {
protected:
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
    ASSERT_TRUE(ledger::linkDeduction("2026-27", "194C", "AB7", "P1").ok());
    w.choose(0);
    EXPECT_FALSE(w.deleteButton()->isEnabled());
    EXPECT_FALSE(w.box("tds")->isEnabled());
    EXPECT_TRUE(w.box("challan")->isEnabled());
    ASSERT_FALSE(boxes.records().empty());
    EXPECT_EQ(boxes.records().back().text.toStdString(), ledger::deposittext::OnlyModify);
}

TEST_F(LedgerFormsTest, AdjustWindowLinksTheDoubleClickedDeduction) {
    addChallan("194C", challan("CH", 1, 800));
    addDeduction("194C", "P1", Date(2025, 4, 3), 500);
    addDeduction("194C", "P2", Date(2025, 4, 4), 300);
    ledger::AdjustWindow w;
    ASSERT_TRUE(w.hasDeposits());
    EXPECT_EQ(w.deductions()->count(), ledger::kEmptyLines);
    w.linkRow(0);   // no current challan, an empty line: nothing
    EXPECT_EQ(linkRows(), 0);
    w.listDeductions(0);
    ASSERT_EQ(w.deductions()->count(), 2);
    w.linkRow(0);
    EXPECT_EQ(linkOf("194C", "P1").first, "CH");
    ASSERT_EQ(w.deductions()->count(), 1);   // rebuilt with the new balance
    w.linkRow(0);
    EXPECT_EQ(w.challans()->count(), 0);   // fully adjusted: gone
    EXPECT_EQ(linkRows(), 2);
}

TEST_F(LedgerFormsTest, AdjustWindowStaysClosedWithoutDeposits) {
    ledger::openAdjustWindow();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text.toStdString(), ledger::adjusttext::NoDeposits);
}

}  // namespace
