#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "fixtures/qtapp.h"
#include "ledger/payment.h"
#include "ledger/payment_form.h"
#include "masters/otmast_fixture.h"

namespace tav::test {
namespace {

using dbf::Value;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class PaymentForm : public MastersFolder {
protected:
    void SetUp() override {
        MastersFolder::SetUp();
        addMaster({{"year", Value("2026-27")}, {"section", Value("194C")}, {"ocode", Value("P1")},
                   {"name", Value("Acme Builders")}, {"panno", Value("AAAPA1234A")}, {"tds_r_at", Value(1)},
                   {"trate", Value(2)}});
    }
};

TEST_F(PaymentForm, EntersAPaymentThroughTheBoxes) {
    ui::ScriptedMessageBoxes answers{ui::answer::No};
    ledger::PaymentWindow w;
    w.numberBox()->setText("p1");
    EXPECT_TRUE(w.checkNumber());
    w.dateBox()->setText("15/06/2025");
    w.leaveDate();
    w.searchChanged("acme");
    w.pickPayee(0);
    w.amountBox()->setText("60000");
    w.leaveAmount();   // asked whether the payee's payments will exceed the limit: No
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(answers.texts().front().toStdString(), "Will the Amount exceed Rs.100000 later ?");
    EXPECT_EQ(w.taxBox()->text(), "0");
    w.add();
    ASSERT_EQ(w.list()->rowCount(), 1);
    EXPECT_EQ(w.list()->item(0, 0)->text(), "P1");
    const auto row = ledger::findPayment("2026-27", "194C", "P1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->payment.dueDate, dbf::Date(2025, 7, 7));
    EXPECT_TRUE(row->payment.amounts.total().isZero());
    // the same number again is refused before the date
    w.numberBox()->setText("P1");
    EXPECT_FALSE(w.checkNumber());
    EXPECT_EQ(answers.texts().back().toStdString(), "This document already exists in section 194C");
}

TEST_F(PaymentForm, FullyAdjustedRowOpensOnlyToBeRefused) {
    {
        dbf::Table t = dbf::Table::open(path("194C"));
        t.append({{"year", Value("2026-27")}, {"dno", Value("J1")}, {"ocode", Value("P1")},
                  {"oname", Value("Acme Builders")}, {"amount", Value(10000)}, {"tax", Value(200)},
                  {"total_tds", Value(200)}, {"adj_amt", Value(200)}, {"ddno", Value("CH1")}});
    }
    ui::ScriptedMessageBoxes quiet;
    ledger::PaymentWindow w;
    ASSERT_EQ(w.list()->rowCount(), 1);
    w.openRow(0);
    ASSERT_EQ(quiet.texts().size(), 1);
    EXPECT_TRUE(quiet.texts().front().startsWith("Amount adjusted witb Deposit Document no ( CH1 )"));
    EXPECT_TRUE(w.addButton()->isEnabled());
    EXPECT_TRUE(w.numberBox()->text().isEmpty());
}

TEST_F(PaymentForm, PickerWithoutMastersOpensTheMasterForm) {
    int opened = 0;
    shell::registerOpener("otmast", [&] { ++opened; });
    shell::registerOpener("npayment", [] { FAIL() << "no master: the payment window must not open"; });
    ui::ScriptedMessageBoxes quiet;
    auto* picker = new ledger::PaymentSectionPicker;
    int row = -1;
    for (int r = 0; r < picker->grid()->rowCount(); ++r)
        if (picker->grid()->item(r, 0)->text().trimmed() == "194J") row = r;
    ASSERT_GE(row, 0);
    picker->pick(row);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shell::globals().xsec, "194J");
    ASSERT_EQ(quiet.texts().size(), 1);
    EXPECT_EQ(quiet.texts().front().toStdString(), ledger::paymenttext::NoMaster);
}

}  // namespace
}  // namespace tav::test
