#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QValidator>

#include "fixtures/qtapp.h"
#include "ledger/payment.h"
#include "ledger/payment_form.h"
#include "masters/otmast_fixture.h"

namespace tav::test {
namespace {

using dbf::Value;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void key(QWidget* w, Qt::Key k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    settle();
}

// Letters typed one key at a time, as a user types them.
void type(QLineEdit* box, const char* letters) {
    for (const char* c = letters; *c; ++c) key(box, Qt::Key(QChar(*c).toUpper().unicode()), QString(QChar(*c)));
}

void doubleClick(QListWidget* list, int row) {
    QWidget* vp = list->viewport();
    const QPointF pos = QRectF(list->visualItemRect(list->item(row))).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        QMouseEvent ev(t, pos, vp->mapToGlobal(pos), Qt::LeftButton,
                       t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &ev);
    }
    settle();
}

// Whether the window's close box would close it now.
bool closes(QWidget& w) {
    QCloseEvent e;
    QApplication::sendEvent(&w, &e);
    return e.isAccepted();
}

void showActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    settle();
    ASSERT_TRUE(w.isActiveWindow());
}

QStringList numbers(const QTableWidget* list) {
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) out << list->item(r, 0)->text();
    return out;
}

class PaymentForm : public MastersFolder {
protected:
    void SetUp() override {
        MastersFolder::SetUp();
        addMaster({{"year", Value("2026-27")}, {"section", Value("194C")}, {"ocode", Value("P1")},
                   {"name", Value("Acme Builders")}, {"panno", Value("AAAPA1234A")}, {"tds_r_at", Value(1)},
                   {"trate", Value(2)}});
        // stored as the master window stores it: Windows-1252
        addMaster({{"year", Value("2026-27")}, {"section", Value("194C")}, {"ocode", Value("P4")},
                   {"name", Value("M\xFCller Traders")}, {"panno", Value("AAAPM1234B")}, {"tds_r_at", Value(1)},
                   {"trate", Value(2)}});
    }
    // A new document of the payee found by `search`, up to the amount.
    static void startDocument(ledger::PaymentWindow& w, const char* dno, const QString& search) {
        w.numberBox()->setText(dno);
        w.dateBox()->setText("15/06/2025");
        w.leaveDate();
        w.searchChanged(search);
        w.pickPayee(0);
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
    w.amountBox()->setText("25000");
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

TEST_F(PaymentForm, TabGoesThroughTheTypedBoxesInTheirOrderAndAmountsTakeOnlyDigits) {
    ledger::PaymentWindow w;
    w.show();
    // the boxes the user types in, in the window's order; read-only boxes are passed over
    std::vector<QWidget*> chain;
    QWidget* at = w.numberBox();
    for (int i = 0; i < 40 && chain.size() < 8; ++i, at = at->nextInFocusChain()) {
        if (at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus) &&
            (qobject_cast<QLineEdit*>(at) || qobject_cast<QTableWidget*>(at)))
            chain.push_back(at);
    }
    const std::vector<QWidget*> expected = {w.numberBox(), w.dateBox(),  w.searchBox(), w.narrationBox(),
                                            w.amountBox(), w.rateBox(), w.taxBox(),    w.list()};
    EXPECT_EQ(chain, expected);
    QWidget* after = w.list()->nextInFocusChain();
    while (after && w.list()->isAncestorOf(after)) after = after->nextInFocusChain();
    EXPECT_EQ(after, w.filterBox()) << "the list's search comes after the list";

    int pos = 0;
    QString text = "12.5";
    EXPECT_EQ(w.taxBox()->validator()->validate(text, pos), QValidator::Invalid) << "tax is whole rupees";
    text = "10.125";
    EXPECT_NE(w.rateBox()->validator()->validate(text, pos), QValidator::Invalid);
    text = "100.5";
    EXPECT_EQ(w.rateBox()->validator()->validate(text, pos), QValidator::Invalid) << "rates are 99.999";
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
        if (order == 1) {
            EXPECT_EQ(shown[4][0], "J9");   // after the other rows of 15 June, before the 20th
        }
    }
    EXPECT_TRUE(quiet.texts().empty());
    EXPECT_EQ(w.list()->item(6, 1)->text(), "K5");   // party order: one name, so stored order
}

// A payment added to an empty list widens the columns its figures need, as the
// whole list read again would.
TEST_F(PaymentForm, AddedRowIsShownWhole) {
    ui::ScriptedMessageBoxes quiet;
    ledger::PaymentWindow w;
    showActive(w);
    ASSERT_EQ(w.list()->rowCount(), 0);
    startDocument(w, "W1", "acme");
    w.amountBox()->setText("123456789");
    w.taxBox()->setText("2469136");
    w.add();
    ASSERT_EQ(w.list()->rowCount(), 1);
    settle();
    QTableWidget* list = w.list();
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString text = list->item(0, c)->text();
        const int needed = list->fontMetrics().horizontalAdvance(text);
        EXPECT_GE(list->columnWidth(c), needed) << list->horizontalHeaderItem(c)->text().toStdString() << " "
                                                << text.toStdString();
    }
    EXPECT_TRUE(quiet.texts().empty());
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

// Three payees, the first two with documents of the year.
class PaymentSearch : public PaymentForm {
protected:
    void SetUp() override {
        PaymentForm::SetUp();
        for (const auto& [code, name] : {std::pair{"P2", "Beta Traders"}, {"P3", "Zeta Works"}})
            addMaster({{"year", Value("2026-27")}, {"section", Value("194C")}, {"ocode", Value(code)},
                       {"name", Value(name)}, {"tds_r_at", Value(1)}, {"trate", Value(2)}});
        dbf::Table t = dbf::Table::open(path("194C"));
        struct Doc { const char* dno; const char* year; const char* code; const char* name; int day; };
        for (const Doc& d : {Doc{"K2", "2026-27", "P1", "Acme Builders", 15}, Doc{"B1", "2026-27", "P2", "Beta Traders", 10},
                             Doc{"K1", "2026-27", "P1", "Acme Builders", 1}, Doc{"K0", "2025-26", "P1", "Acme Builders", 5}})
            t.append({{"year", Value(d.year)}, {"dno", Value(d.dno)}, {"ocode", Value(d.code)},
                      {"oname", Value(d.name)}, {"date", Value(dbf::Date(2025, 6, d.day))}, {"amount", Value(1000)}});
    }
};

// The list's filter by payee: candidates while its box holds text (the list hidden),
// the payee's documents of the year in date order after a pick, and the whole year
// again after a new order or Clear Search. The window stays open meanwhile.
TEST_F(PaymentSearch, FilterRestrictsTheListUntilClearSearch) {
    ui::ScriptedMessageBoxes boxes;
    ledger::PaymentWindow w;
    showActive(w);
    ASSERT_EQ(numbers(w.list()), QStringList({"K1", "B1", "K2"}));
    EXPECT_TRUE(closes(w));

    type(w.filterBox(), "b");   // Beta Traders, and Acme Builders
    EXPECT_EQ(w.filterCandidates()->count(), 2);
    EXPECT_TRUE(w.list()->isHidden());
    EXPECT_FALSE(closes(w));
    key(w.filterBox(), Qt::Key_Backspace);   // empty: the list is back
    EXPECT_TRUE(w.filterCandidates()->isHidden());
    EXPECT_FALSE(w.list()->isHidden());
    EXPECT_TRUE(closes(w));

    type(w.filterBox(), "ac");
    ASSERT_EQ(w.filterCandidates()->count(), 1);
    EXPECT_EQ(w.filterCandidates()->item(0)->text(), "Acme Builders  P1");
    key(w.filterBox(), Qt::Key_Tab);
    EXPECT_TRUE(w.filterCandidates()->hasFocus());
    EXPECT_EQ(w.filterCandidates()->currentRow(), 0);
    doubleClick(w.filterCandidates(), 0);
    EXPECT_FALSE(w.list()->isHidden());
    EXPECT_EQ(numbers(w.list()), QStringList({"K1", "K2"}));
    EXPECT_EQ(w.clearSearchButton()->styleSheet(), "color: red");
    EXPECT_FALSE(closes(w));

    w.findChild<QComboBox*>()->setCurrentIndex(0);   // a new order: the whole year
    EXPECT_EQ(numbers(w.list()), QStringList({"B1", "K1", "K2"}));
    EXPECT_TRUE(w.clearSearchButton()->styleSheet().isEmpty());
    EXPECT_TRUE(closes(w));

    // a payee without documents, picked by keys: the list stays restricted, and empty
    type(w.filterBox(), "zet");
    key(w.filterBox(), Qt::Key_Return);
    ASSERT_TRUE(w.filterCandidates()->hasFocus());
    key(w.filterCandidates(), Qt::Key_Return);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.texts().back().toStdString(), ledger::paymenttext::NoEntry);
    EXPECT_EQ(boxes.records().back().flags, ui::style::Information);
    EXPECT_EQ(w.list()->rowCount(), 0);
    EXPECT_TRUE(w.filterBox()->text().isEmpty());
    EXPECT_TRUE(w.filterBox()->hasFocus());
    EXPECT_FALSE(closes(w));

    // Clear Search: the year's documents, and the add state as after Cancel
    w.numberBox()->setText("X1");
    w.clearSearchButton()->click();
    EXPECT_EQ(w.findChild<QComboBox*>()->currentIndex(), 1);   // the pick showed date order
    EXPECT_EQ(numbers(w.list()), QStringList({"K1", "B1", "K2"}));
    EXPECT_TRUE(w.clearSearchButton()->styleSheet().isEmpty());
    EXPECT_TRUE(w.numberBox()->text().isEmpty());
    EXPECT_TRUE(w.numberBox()->hasFocus());
    EXPECT_TRUE(closes(w));
}

// While the list shows one payee, a payment added for another payee is stored but not
// listed.
TEST_F(PaymentSearch, RestrictedListTakesOnlyItsPayeesNewPayments) {
    ui::ScriptedMessageBoxes quiet;
    ledger::PaymentWindow w;
    w.filterChanged("acme");
    w.restrictToPayee(0);
    ASSERT_EQ(numbers(w.list()), QStringList({"K1", "K2"}));
    for (const auto& [dno, payee] : {std::pair{"N1", "beta"}, {"N2", "acme"}}) {
        w.numberBox()->setText(dno);
        w.dateBox()->setText("20/06/2025");
        w.leaveDate();
        w.searchChanged(payee);
        w.pickPayee(0);
        w.amountBox()->setText("200000");
        w.taxBox()->setText("4000");
        w.add();
    }
    EXPECT_EQ(numbers(w.list()), QStringList({"K1", "K2", "N2"}));
    EXPECT_TRUE(ledger::findPayment("2026-27", "194C", "N1"));
    EXPECT_TRUE(quiet.texts().empty());
}

// The payee box: Tab or Enter goes into its candidates, leaving it with text builds
// them again, and the boxes that need a payee send the focus back to it.
TEST_F(PaymentSearch, PayeeBoxKeysAndFocus) {
    ui::ScriptedMessageBoxes boxes;
    ledger::PaymentWindow w;
    showActive(w);
    for (QLineEdit* needsPayee : {w.amountBox(), w.narrationBox(), w.rateBox()}) {
        type(w.searchBox(), "a");
        ASSERT_FALSE(w.payeeCandidates()->isHidden());
        EXPECT_FALSE(closes(w));
        needsPayee->setFocus(Qt::MouseFocusReason);
        settle();
        EXPECT_TRUE(w.searchBox()->hasFocus());
        EXPECT_TRUE(w.payeeCandidates()->isHidden());
        w.searchBox()->clear();
    }

    w.searchBox()->setText("bet");   // no key typed: no candidates yet
    ASSERT_TRUE(w.payeeCandidates()->isHidden());
    w.numberBox()->setText("Z1");   // the date box checks it as it is entered
    w.dateBox()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_EQ(w.payeeCandidates()->count(), 1);
    EXPECT_EQ(w.payeeCandidates()->item(0)->text(), "Beta Traders  P2");
    EXPECT_FALSE(w.payeeCandidates()->isHidden());

    // Tab goes into the candidates, Enter there picks
    w.searchBox()->setFocus(Qt::TabFocusReason);
    key(w.searchBox(), Qt::Key_Tab);
    EXPECT_TRUE(w.payeeCandidates()->hasFocus());
    EXPECT_EQ(w.payeeCandidates()->currentRow(), 0);
    key(w.payeeCandidates(), Qt::Key_Return);
    EXPECT_EQ(w.payeeNameBox()->text(), "Beta Traders");
    // Enter in the search box takes the first candidate at once
    w.cancel();
    ASSERT_TRUE(w.payeeNameBox()->text().isEmpty());
    w.searchBox()->setFocus(Qt::TabFocusReason);
    w.searchBox()->setText("bet");
    key(w.searchBox(), Qt::Key_Enter);
    EXPECT_EQ(w.payeeNameBox()->text(), "Beta Traders");
    EXPECT_TRUE(w.amountBox()->hasFocus());   // a payee now: the amount keeps the focus
    EXPECT_TRUE(w.payeeCandidates()->isHidden());
    EXPECT_TRUE(w.searchBox()->text().isEmpty());
    EXPECT_TRUE(closes(w));
    EXPECT_TRUE(boxes.records().empty());
}

// A name with an accent shows as it is, is found with caps lock on, passes the payee
// check and goes back into the table in the bytes it came in.
TEST_F(PaymentForm, AccentedPayeeGoesThroughTheWindow) {
    ui::ScriptedMessageBoxes boxes;
    ledger::PaymentWindow w;
    w.numberBox()->setText("U1");
    w.dateBox()->setText("15/06/2025");
    w.leaveDate();
    w.searchChanged(QString::fromUtf8("MÜL"));
    ASSERT_EQ(w.payeeCandidates()->count(), 1);
    EXPECT_EQ(w.payeeCandidates()->item(0)->text(), QString::fromUtf8("Müller Traders  P4"));
    w.pickPayee(0);
    EXPECT_EQ(w.payeeNameBox()->text(), QString::fromUtf8("Müller Traders"));
    w.narrationBox()->setText(QString::fromUtf8("Gebühr für Mai"));
    w.amountBox()->setText("40000");
    w.leaveAmount();   // one payment above 30000: taxed without a question
    EXPECT_EQ(w.taxBox()->text(), "800");
    w.add();
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().join("|").toStdString();
    const auto row = ledger::findPayment("2026-27", "194C", "U1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->payment.oname, "M\xFCller Traders");
    EXPECT_EQ(row->payment.narr, "Geb\xFChr f\xFCr Mai");
    ASSERT_EQ(w.list()->rowCount(), 1);
    EXPECT_EQ(w.list()->item(0, 2)->text(), QString::fromUtf8("Müller Traders"));
    // the list's filter finds the payee too, and the opened document keeps its name
    w.filterChanged(QString::fromUtf8("müller"));
    w.restrictToPayee(0);
    ASSERT_EQ(numbers(w.list()), QStringList({"U1"}));
    w.openRow(0);
    EXPECT_EQ(w.payeeNameBox()->text(), QString::fromUtf8("Müller Traders"));
    EXPECT_EQ(w.narrationBox()->text(), QString::fromUtf8("Gebühr für Mai"));
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().join("|").toStdString();
}

// The money and rate boxes take what their fields hold; anything else is refused with
// a message naming the box, and nothing is stored. What is stored adds up.
TEST_F(PaymentForm, MoneyBoxesHoldWhatTheirFieldsHold) {
    struct Case { const char* amount; const char* rate; const char* tax; const char* cess; const char* refusal; };
    const Case cases[] = {
        {"9999999999", "2.000", "199999999", "0", ""},
        {"25000", "2.000", "500", "0", ""},
        {"25000", "2.000", "12.5", "12.5",
         "=> Tax must be whole rupees of up to 10 digits\r\n=> Cess must be whole rupees of up to 10 digits"},
        {"12.5", "2.000", "0", "0", "=> Amount must be whole rupees of up to 10 digits"},
        {"-5", "2.000", "0", "0", "=> Amount must be whole rupees of up to 10 digits"},
        {"25000", "1.2345", "500", "0", "=> Tax Rate must be a rate of up to 99.999 with at most 3 decimals"},
        {"25000", "100", "500", "0", "=> Tax Rate must be a rate of up to 99.999 with at most 3 decimals"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ui::ScriptedMessageBoxes boxes;
        ledger::PaymentWindow w;
        const std::string dno = "M" + std::to_string(++n);
        startDocument(w, dno.c_str(), "acme");
        w.amountBox()->setText(c.amount);
        w.rateBox()->setText(c.rate);
        w.taxBox()->setText(c.tax);
        w.cessBox()->setText(c.cess);
        w.add();
        const auto row = ledger::findPayment("2026-27", "194C", dno);
        if (!*c.refusal) {
            EXPECT_TRUE(boxes.texts().empty()) << c.amount << " " << boxes.texts().join("|").toStdString();
            ASSERT_TRUE(row) << c.amount;
            EXPECT_EQ(row->payment.amount, *Decimal::parse(c.amount));
            EXPECT_EQ(row->payment.amounts.tax, *Decimal::parse(c.tax));
            EXPECT_EQ(row->payment.amounts.total(), row->payment.amounts.tax);
        } else {
            EXPECT_FALSE(row) << c.amount << " " << c.tax;
            ASSERT_EQ(boxes.texts().size(), 1) << c.amount << " " << c.tax;
            EXPECT_EQ(boxes.texts().front().toStdString(), c.refusal);
        }
    }
    // leaving the box says it at once, with the box's name
    ui::ScriptedMessageBoxes boxes;
    ledger::PaymentWindow w;
    startDocument(w, "L1", "acme");
    w.amountBox()->setText("12.5");
    w.leaveAmount();
    EXPECT_EQ(boxes.texts(), QStringList({"Amount must be whole rupees of up to 10 digits"}));
}

// The number is checked as the date box is entered; the tax box is entered only with
// an amount.
TEST_F(PaymentForm, DateAndTaxBoxesCheckOnEntering) {
    ui::ScriptedMessageBoxes boxes{ui::answer::Yes};
    ledger::PaymentWindow w;
    showActive(w);
    struct Case { const char* dno; const char* message; };
    const Case cases[] = {{"", ledger::paymenttext::Blank}, {"E5", ledger::paymenttext::Reserved},
                          {"Q1", nullptr}};
    for (const Case& c : cases) {
        const int before = boxes.texts().size();
        w.numberBox()->setFocus(Qt::TabFocusReason);
        w.numberBox()->setText(c.dno);
        w.dateBox()->setFocus(Qt::TabFocusReason);
        settle();
        if (c.message) {
            ASSERT_EQ(boxes.texts().size(), before + 1) << c.dno;
            EXPECT_EQ(boxes.texts().back().toStdString(), c.message);
            EXPECT_TRUE(w.numberBox()->hasFocus()) << c.dno;
        } else {
            EXPECT_EQ(boxes.texts().size(), before) << c.dno;
            EXPECT_TRUE(w.dateBox()->hasFocus());
        }
    }
    w.searchChanged("acme");
    w.pickPayee(0);
    for (const char* amount : {"", "0", "1000"}) {
        w.amountBox()->setText(amount);
        w.taxBox()->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(w.taxBox()->hasFocus(), std::string(amount) == "1000") << '"' << amount << '"';
        EXPECT_EQ(w.amountBox()->hasFocus(), std::string(amount) != "1000") << '"' << amount << '"';
    }
}

// A window taken down while a box holds the focus runs none of its handlers: the box
// losing the focus then belongs to a window that is no longer whole.
TEST_F(PaymentForm, DestroyedWithTheFocusInABox) {
    for (const bool inAmount : {false, true}) {
        ui::ScriptedMessageBoxes boxes{ui::answer::Yes};
        auto* w = new ledger::PaymentWindow;
        showActive(*w);
        bool changed = false;
        if (inAmount) {
            startDocument(*w, "Q2", "acme");
            w->amountBox()->setFocus(Qt::TabFocusReason);
            type(w->amountBox(), "25000");   // leaving it would ask the threshold question
        } else {
            w->numberBox()->setFocus(Qt::TabFocusReason);
            type(w->numberBox(), "p1");      // leaving it would turn it to upper case
        }
        QObject::connect(w->numberBox(), &QLineEdit::textChanged, [&] { changed = true; });
        ASSERT_TRUE((inAmount ? w->amountBox() : w->numberBox())->hasFocus());
        delete w;
        EXPECT_FALSE(changed);
        EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().join("|").toStdString();
    }
}

// A year past the known rules opens no payment window and says why; a 194J payment of
// 45000 in May 2025 asks the question of the year's 50000.
TEST_F(PaymentForm, YearsAndThresholdsOfTheRules) {
    shell::registerOpener("npayment", [] { FAIL() << "no rules for the year: the window must not open"; });
    shell::globals().xyear = "2027-28";
    addMaster({{"year", Value("2027-28")}, {"section", Value("194C")}, {"ocode", Value("P1")},
               {"name", Value("Acme Builders")}});
    {
        ui::ScriptedMessageBoxes boxes;
        auto* picker = new ledger::PaymentSectionPicker;
        for (int r = 0; r < picker->grid()->rowCount(); ++r)
            if (picker->grid()->item(r, 0)->text().trimmed() == "194C") picker->pick(r);
        EXPECT_EQ(boxes.texts(), QStringList({"No TDS rules are known for the assessment year 2027-28; the last "
                                              "known year is 2026-27"}));
    }
    shell::globals().xyear = "2026-27";
    shell::globals().xsec = "194J";
    addMaster({{"year", Value("2026-27")}, {"section", Value("194J")}, {"ocode", Value("J1")},
               {"name", Value("J\xF6rg Consultants")}, {"panno", Value("AAAPJ1234C")}, {"tds_r_at", Value(1)},
               {"trate", Value(10)}});
    ui::ScriptedMessageBoxes boxes{ui::answer::Yes};
    ledger::PaymentWindow w;
    w.numberBox()->setText("J1");
    w.dateBox()->setText("10/05/2025");
    w.leaveDate();
    w.searchChanged(QString::fromUtf8("jÖrg"));
    w.pickPayee(0);
    w.amountBox()->setText("45000");
    w.leaveAmount();
    EXPECT_EQ(boxes.texts(), QStringList({"Will the Amount exceed Rs.50000 later ?"}));
    EXPECT_EQ(w.taxBox()->text(), "4500");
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
