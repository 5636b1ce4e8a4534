/*
 * Enters payments through the boxes of the earlier years' window and checks both what it shows and
 * what it stores. The fixture puts a payee master for 2019-20 and one for 2010-11 on disk. The
 * first test goes from the section picker to the record in table 194C; the second makes the window
 * itself and enters a payment on each side of October 2009. The year is put in shell::globals()
 * before a window is made. The tests set a box's text, then call handlers such as leaveDate or
 * leaveAmount directly, in the order a user would leave the boxes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include "company/tablekit.h"
#include "fixtures/qtapp.h"
#include "ledger/earlierpayment_form.h"
#include "ledger/payment.h"
#include "ledger/payment_form.h"
#include "masters/otmast_fixture.h"

namespace tav::test {
namespace {

using dbf::Date;
using dbf::Value;

// googletest takes ownership of the environment and sets it up before the first test; the constant
// only gives the call a place to run during static initialization.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Showing, activating and focusing work through the event queue, and handling one event can post
// another, so the queue is run more than once.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class EarlierPaymentForm : public MastersFolder {
protected:
    void SetUp() override {
        MastersFolder::SetUp();
        shell::globals().xyear = "2019-20";
        // stored as the master window stores it: Windows-1252
        addMaster({{"year", Value("2019-20")}, {"section", Value("194C")}, {"ocode", Value("P1")},
                   {"name", Value("M\xFCller Bau")}, {"panno", Value("AAAPM1234B")}, {"status", Value(1)},
                   {"s_status", Value(2)}, {"tds_r_at", Value(1)}, {"trate", Value(2)}});
        // This is the only master here with a cess, 3, which payment A1 of the second test has to
        // pick up.
        addMaster({{"year", Value("2010-11")}, {"section", Value("194A")}, {"ocode", Value("J1")},
                   {"name", Value("J\xF6rg Lenders")}, {"panno", Value("AAAPJ1234C")}, {"status", Value(1)},
                   {"s_status", Value(1)}, {"tds_r_at", Value(1)}, {"trate", Value(10)}, {"cess", Value(3)}});
    }
    // The picker makes the window and the test gets no pointer from it, so the window is looked up
    // among the visible top-level widgets by object name and type. Null means that none was
    // opened.
    static ledger::EarlierPaymentWindow* openedWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "payment" && w->isVisible())
                if (auto* p = qobject_cast<ledger::EarlierPaymentWindow*>(w)) return p;
        return nullptr;
    }
    // Trimmed, so that the blanks padding a text field don't count in the comparisons.
    static std::string field(const dbf::RecordView& r, const char* name) {
        return tav::company::kit::trim(r.text(name));
    }
};

// Transaction > Others > Payment in AY 2019-20: the picker opens the earlier years'
// window, and a payment at the amount's full width is stored with the rate of its date.
TEST_F(EarlierPaymentForm, PaymentOf201920EnteredThroughTheMenu) {
    ledger::registerPaymentOpeners();
    ledger::registerEarlierPaymentOpeners();
    ui::ScriptedMessageBoxes boxes;
    auto* picker = new ledger::PaymentSectionPicker;
    // The row is found by its text, so the test doesn't depend on the order of the sections.
    for (int r = 0; r < picker->grid()->rowCount(); ++r)
        if (picker->grid()->item(r, 0)->text().trimmed() == "194C") picker->pick(r);
    settle();
    ledger::EarlierPaymentWindow* w = openedWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().join('|').toStdString();
    // Closed, as 2019-20 began after September 2009 and the section is not 195.
    EXPECT_FALSE(w->surchargeRateBox()->isEnabled());

    // Typed in small letters on purpose: the record must hold M1.
    w->numberBox()->setText("m1");
    EXPECT_TRUE(w->checkNumber());
    w->dateBox()->setText("15/06/2018");
    w->leaveDate();
    // the search takes more than five letters in these years, accented ones too
    w->searchBox()->setText(QString::fromUtf8("Müller B"));
    EXPECT_EQ(w->searchBox()->text(), QString::fromUtf8("Müller B"));
    w->searchChanged(w->searchBox()->text());
    w->pickPayee(0);
    EXPECT_EQ(w->payeeNameBox()->text(), QString::fromUtf8("Müller Bau"));
    EXPECT_EQ(w->rateBox()->text(), "2.000");   // picked: non-corporate, category 2
    w->leaveDate();
    EXPECT_EQ(w->rateBox()->text(), "1.000");   // the date box left afterwards
    // Ten digits, the widest amount tried: 1 % of it is 99999999.99, which is rounded to
    // 100000000.
    w->amountBox()->setText("9999999999");
    w->leaveAmount();
    EXPECT_EQ(w->taxBox()->text(), "100000000");
    w->add();
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().join('|').toStdString();
    ASSERT_EQ(w->list()->rowCount(), 1);
    EXPECT_EQ(w->list()->item(0, 2)->text(), QString::fromUtf8("Müller Bau"));

    // Read from the table itself, so the checks below don't rest on what the window shows.
    const dbf::Table t = dbf::Table::open(path("194C"));
    ASSERT_EQ(t.rows().size(), 1u);
    const dbf::RecordView r = t.record(t.rows().front());
    EXPECT_EQ(field(r, "year"), "2019-20");
    EXPECT_EQ(field(r, "dno"), "M1");
    EXPECT_EQ(field(r, "ocode"), "P1");
    // The record keeps the Windows-1252 byte of the master, while the window's texts above are
    // compared as Unicode.
    EXPECT_EQ(field(r, "oname"), "M\xFCller Bau");
    EXPECT_EQ(r.date("date"), Date(2018, 6, 15));
    // A payment of 15 June falls due on 7 July.
    EXPECT_EQ(r.date("due_date"), Date(2018, 7, 7));
    EXPECT_EQ(r.number("amount"), Decimal(int64_t(9999999999)));
    EXPECT_EQ(r.number("tax"), Decimal(100000000));
    EXPECT_EQ(r.number("sur"), Decimal(0));
    EXPECT_EQ(r.number("cess"), Decimal(0));
    EXPECT_EQ(r.number("total_tds"), Decimal(100000000));
    EXPECT_EQ(r.number("trate"), Decimal(1));
    EXPECT_EQ(r.number("surcharge"), Decimal(0));
    EXPECT_EQ(r.number("cessr"), Decimal(0));
    EXPECT_EQ(r.number("total_rat"), Decimal(1));
    EXPECT_TRUE(field(r, "ddno").empty());
    w->close();
    settle();
}

// AY 2010-11: the surcharge and cess boxes are open, and a payment up to September
// 2009 keeps the cess of the master and the surcharge typed; one of October has
// neither and takes 194A's 10 %. The rate box needs no payee first.
TEST_F(EarlierPaymentForm, SurchargeAndCessOf201011) {
    // Replaces the year the fixture set. There is no picker here to choose the section, so that is
    // set by hand too.
    shell::globals().xyear = "2010-11";
    shell::globals().xsec = "194A";
    ui::ScriptedMessageBoxes boxes;
    ledger::EarlierPaymentWindow w;
    w.show();
    // A widget reports focus only while its window is the active one, so activation comes before
    // setFocus.
    QApplication::setActiveWindow(&w);
    settle();
    w.rateBox()->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_TRUE(w.rateBox()->hasFocus());

    // The expected results for one document: open tells whether the surcharge and cess boxes stay
    // enabled after the date, and sur and cess are amounts in rupees, not rates.
    struct Doc { const char* dno; const char* date; bool open; const char* rate; const char* cessRate; int sur;
                 int cess; };
    for (const Doc& d : {Doc{"A1", "15/09/2009", true, "10.000", "3.000", 2000, 3000},
                         Doc{"A2", "15/10/2009", false, "10.000", "0.000", 0, 0}}) {
        EXPECT_TRUE(w.surchargeRateBox()->isEnabled()) << d.dno;   // as the year opened, or as A1 left it
        w.numberBox()->setText(d.dno);
        w.dateBox()->setText(d.date);
        w.leaveDate();
        EXPECT_EQ(w.surchargeRateBox()->isEnabled(), d.open) << d.dno;
        EXPECT_EQ(w.surchargeBox()->isEnabled(), d.open) << d.dno;
        w.searchChanged(QString::fromUtf8("jö"));
        w.pickPayee(0);
        EXPECT_EQ(w.rateBox()->text(), d.rate) << d.dno;
        EXPECT_EQ(w.cessRateBox()->text(), d.cessRate) << d.dno;
        EXPECT_EQ(w.surchargeRateBox()->text(), "0.000") << d.dno;
        // A surcharge rate can be typed only while its box is open, so A2 goes on with the 0 it
        // was given.
        if (d.open) {
            w.surchargeRateBox()->setText("2");
            w.leaveRate();
        }
        w.amountBox()->setText("100000");
        w.leaveAmount();
        w.add();
        const auto row = ledger::findPayment("2010-11", "194A", d.dno);
        ASSERT_TRUE(row) << d.dno;
        EXPECT_EQ(row->payment.amounts.tax, Decimal(10000)) << d.dno;
        EXPECT_EQ(row->payment.amounts.sur, Decimal(d.sur)) << d.dno;
        EXPECT_EQ(row->payment.amounts.cess, Decimal(d.cess)) << d.dno;
        // One percent of 100000 is 1000, so dividing an amount by 1000 gives back its rate: for A1
        // 10 + 2 + 3 = 15, for A2 just 10.
        EXPECT_EQ(row->payment.rates.total(), Decimal(10 + d.sur / 1000 + d.cess / 1000)) << d.dno;
        // the next document opens the boxes again by its own date
        w.dateBox()->setText("15/09/2009");
        w.leaveDate();
    }
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().join('|').toStdString();
}

}  // namespace
}  // namespace tav::test
