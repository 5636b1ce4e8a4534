#include <gtest/gtest.h>

#include <QComboBox>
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

// The list takes an added payment in its place without being read again: what it
// shows equals a fresh read, in each order.
TEST_F(PaymentForm, AddedPaymentTakesItsPlaceInTheList) {
    {
        dbf::Table t = dbf::Table::open(path("194C"));
        for (const auto& [dno, day] : {std::pair{"K3", 20}, {"K1", 1}, {"K2", 15}, {"K4", 15}})
            t.append({{"year", Value("2026-27")}, {"dno", Value(dno)}, {"ocode", Value("P1")},
                      {"oname", Value("Acme Builders")}, {"date", Value(dbf::Date(2025, 6, day))},
                      {"amount", Value(200000)}, {"tax", Value(4000)}, {"total_tds", Value(4000)}});
    }
    auto cells = [](const QTableWidget* list) {
        std::vector<QStringList> out;
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < list->columnCount(); ++c) row << list->item(r, c)->text();
            out.push_back(row);
        }
        return out;
    };
    ui::ScriptedMessageBoxes quiet;
    ledger::PaymentWindow w;
    const char* const numbers[] = {"K0", "J9", "K5"};
    for (int order = 0; order < 3; ++order) {   // number, date, party
        w.findChild<QComboBox*>()->setCurrentIndex(order);
        w.numberBox()->setText(numbers[order]);
        w.dateBox()->setText("15/06/2025");   // among rows of the same date: after them
        w.leaveDate();
        w.searchChanged("acme");
        w.pickPayee(0);
        w.amountBox()->setText("100000");
        w.taxBox()->setText("2000");
        w.add();
        ASSERT_EQ(w.list()->rowCount(), 5 + order) << order;
        const auto shown = cells(w.list());
        w.refreshList();
        EXPECT_EQ(shown, cells(w.list())) << order;
        if (order == 1) EXPECT_EQ(shown[4][0], "J9");   // after the other rows of 15 June, before the 20th
    }
    EXPECT_TRUE(quiet.texts().empty());
    EXPECT_EQ(w.list()->item(6, 1)->text(), "K5");   // party order: one name, so stored order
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

// Add, Modify and Delete check the entry before they act; a press with a fault
// shows it once and writes nothing.
TEST_F(PaymentForm, ButtonsCheckBeforeTheyAct) {
    {
        dbf::Table t = dbf::Table::open(path("194C"));
        t.append({{"year", Value("2026-27")}, {"dno", Value("M1")}, {"ocode", Value("P1")},
                  {"oname", Value("Acme Builders")}, {"date", Value(dbf::Date(2025, 6, 1))},
                  {"amount", Value(10000)}, {"tax", Value(200)}, {"total_tds", Value(200)}});
    }
    auto adjustBehindTheWindow = [&] {
        dbf::Table t = dbf::Table::open(path("194C"));
        t.replace(1, {{"adj_amt", Value(200)}, {"ddno", Value("CH1")}});
    };
    ui::ScriptedMessageBoxes quiet;
    ledger::PaymentWindow w;
    w.numberBox()->setText("N1");
    w.addButton()->click();   // no payee, no amount
    ASSERT_EQ(quiet.texts().size(), 1);
    EXPECT_EQ(quiet.texts().back().toStdString(),
              std::string(ledger::paymenttext::NameBlank) + "\r\n" + ledger::paymenttext::CodeBlank + "\r\n" +
                  ledger::paymenttext::AmountBlank);
    EXPECT_FALSE(ledger::findPayment("2026-27", "194C", "N1"));

    struct Case { QPushButton* button; const char* refusal; };
    for (const Case& c : {Case{w.modifyButton(), ledger::paymenttext::NoModify},
                          Case{w.deleteButton(), ledger::paymenttext::NoDelete}}) {
        SCOPED_TRACE(c.refusal);
        {
            dbf::Table t = dbf::Table::open(path("194C"));
            t.replace(1, {{"adj_amt", Value(0)}, {"ddno", Value("")}});
        }
        w.openRow(0);
        ASSERT_TRUE(c.button->isEnabled());
        w.amountBox()->setText("0");
        const size_t shown = quiet.texts().size();
        if (c.button == w.modifyButton()) {   // an open entry's own faults
            c.button->click();
            ASSERT_EQ(quiet.texts().size(), shown + 1);
            EXPECT_EQ(quiet.texts().back().toStdString(), ledger::paymenttext::AmountBlank);
            EXPECT_EQ(ledger::findPayment("2026-27", "194C", "M1")->payment.amount, Decimal(10000));
        }
        adjustBehindTheWindow();
        c.button->click();
        EXPECT_EQ(quiet.texts().back().toStdString(), c.refusal);
        EXPECT_TRUE(w.addButton()->isEnabled());
        EXPECT_FALSE(c.button->isEnabled());
        const auto row = ledger::findPayment("2026-27", "194C", "M1");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->payment.amount, Decimal(10000));
    }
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
