// The credit windows wired to their logic, opened by name as the salary panel opens
// them: the collected box of the other credits under its own title, the claim taking
// the tax, Enter on a payment loading it, the other employers' tabs, the landlord
// window refusing to close on a name without PAN, and the salary form enabled again
// when a window that disabled it closes.
#include "taxengine/engine_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "fixtures/qtapp.h"
#include "incomeheads/landlord_form.h"
#include "incomeheads/ndeposit_form.h"
#include "incomeheads/othemp_form.h"
#include "incomeheads/othemp_openers.h"
#include "incomeheads/tds16a_form.h"
#include "platform/ui/messagebox.h"
#include "taxengine/rows.h"
#include "shell/openers.h"

using namespace tav;
using namespace tav::test;
using namespace tav::incomeheads;
using dbf::Date;

namespace {

// The initializer runs before main, so the Qt environment is registered before the tests start;
// googletest then owns the object and deletes it, and the pointer here must not be.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Finds an open window by its type. Hidden windows are skipped, so a null result also serves as
// the check that a window has closed.
template <class W>
W* topLevel() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = dynamic_cast<W*>(top); w && w->isVisible()) return w;
    return nullptr;
}

class CreditForms : public ::testing::Test {
protected:
    void SetUp() override {
        c.addEmployee("E1", "2026-27", {{"taxon", 1}});
        for (const char* t : {"ndeposit", "tds16a"})
            schema::createTable(schema::table(t, schema::Folder::Employee), c.employeePath("E1", t), true);
        shell::Globals& g = shell::globals();
        g.xwdir = c.app;
        g.xccode = EngineCompany::kCode;
        g.xyear = "2026-27";
        // The code is padded to five characters here, while the paths and table helpers take it as
        // plain "E1".
        g.xcode = "E1   ";
        g.xcat = 9;
        // the salary form, disabled by the panel's link
        g.msalary = &salaryForm;
        salaryForm.setEnabled(false);
        // Together with the disabled form this is the starting state that a closing window must
        // reverse; the tests check both afterwards.
        g.msalshow = false;
        // The registry outlives a test, so it is emptied before the credit openers are registered
        // and again in TearDown.
        shell::clearOpeners();
        registerCreditOpeners();
    }
    void TearDown() override {
        // A failed ASSERT leaves its window open, so leftovers are closed here while msalary still
        // points to a live form. The form itself is a member of the fixture and is left alone.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &salaryForm) top->close();
        // The globals outlive the fixture, so the pointer is cleared before salaryForm is
        // destroyed.
        shell::globals().msalary = nullptr;
        shell::clearOpeners();
    }
    // Opens assessee afresh on each call and reads its first row, so it sees what a window has
    // stored by then. The table must have a row, since front() is called without a check.
    Decimal stored(const char* field) {
        dbf::Table a = c.table("assessee");
        return a.record(a.rows().front()).number(field);
    }
    EngineCompany c;
    QWidget salaryForm;
};

TEST_F(CreditForms, OtherCreditsCollectedBoxIsTitledZarelAndTheClaimFollowsTheTax) {
    shell::runOpener("tds16a");
    auto* w = topLevel<Tds16aForm>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "TDS / TCS - Other ( Form 16A  / Form 27D)");
    EXPECT_FALSE(w->modifyButton()->isEnabled());
    EXPECT_EQ(w->state()->currentText(), "DELHI              ");
    w->box("tds")->setText("2000");
    // setText does not emit editingFinished, so the test emits it to run what leaving the box
    // would run.
    emit w->box("tds")->editingFinished();
    EXPECT_EQ(w->box("claim")->text(), "2000");
    {
        // Two answers for two boxes, in order: the empty date is reported by itself first, then
        // the remaining complaints in one box.
        ui::ScriptedMessageBoxes boxes{ui::answer::Ok, ui::answer::Ok};
        w->addButton()->click();
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_EQ(boxes.records()[0].text, "Previous Year is 2025-26");   // the empty date
        EXPECT_EQ(boxes.records()[1].title, "Zarel");
        EXPECT_EQ(boxes.records()[1].flags, 48);
        EXPECT_EQ(boxes.records()[1].text,
                  "=> Deductor name can't be blank \n=> Deductor City can't be blank \n=> Check Deductor Pin Code \n"
                  "=> Amount can't be less than or equal to Zero \n=> Check Date of payment ");
    }
    EXPECT_EQ(w->list()->rowCount(), 0);
    w->box("name")->setText("Caf\xC3\xA9 Nova Ltd");
    w->box("city")->setText("New Delhi");
    w->box("pin")->setText("110001");
    w->box("amount")->setText("20000");
    w->box("date")->setText("03/11/2025");
    w->box("claim")->setText("1000");
    {
        ui::ScriptedMessageBoxes boxes;
        w->addButton()->click();
        EXPECT_TRUE(boxes.records().empty());
    }
    ASSERT_EQ(w->list()->rowCount(), 1);
    EXPECT_EQ(w->box("amount")->text(), "0");
    EXPECT_EQ(w->box("name")->text(), "Caf\xC3\xA9 Nova Ltd");   // kept for the next certificate
    w->close();
    // The stored figure is the tax of 2000, not the claim lowered to 1000 nor the amount of 20000.
    EXPECT_EQ(stored("tds"), Decimal(2000));
    EXPECT_TRUE(salaryForm.isEnabled());
    EXPECT_TRUE(shell::globals().msalshow);
}

TEST_F(CreditForms, EnterOnAPaymentLoadsItAsADoubleClickDoes) {
    // The payment must be in the table before the opener runs, because the window is expected to
    // list it and take its bank as it opens.
    c.appendTo("E1", "ndeposit", {{"year", "2026-27"}, {"code", "E1"}, {"type", "Self Assessment"}, {"name", "Sbi Fort"},
                                  {"bsr", "0510308"}, {"period", "Full Year"}, {"date", Date(2026, 6, 10)},
                                  {"serial", 77}, {"amount", 5000}});
    shell::runOpener("ndeposit");
    auto* w = topLevel<NdepositForm>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->box("bank")->text(), "Sbi Fort");   // the latest payment's bank
    ASSERT_EQ(w->list()->rowCount(), 1);
    w->list()->setFocus();
    w->list()->setCurrentCell(0, 0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and leaves ownership with the caller, so the event can live on
    // the stack; postEvent would need one from the heap.
    QApplication::sendEvent(w->list(), &enter);
    EXPECT_EQ(w->type()->currentText(), "Self Assessment");
    EXPECT_EQ(w->period()->currentText(), "Full Year");
    EXPECT_EQ(w->box("serial")->text(), "77");
    EXPECT_EQ(w->box("amount")->text(), "5000");
    // With a payment loaded only Modify is open, so the same payment cannot be added a second
    // time.
    EXPECT_FALSE(w->button("Add")->isEnabled());
    EXPECT_TRUE(w->button("Modify")->isEnabled());
    ui::ScriptedMessageBoxes boxes;
    w->close();
    EXPECT_EQ(stored("slf_amt1"), Decimal(5000));
    EXPECT_TRUE(salaryForm.isEnabled());
}

TEST_F(CreditForms, OtherEmployersAddTabShutAndTheNameChecked) {
    shell::runOpener("othemp");
    auto* w = topLevel<OthempForm>();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->tab(1)->isEnabled());
    EXPECT_FALSE(w->tab(2)->isEnabled());
    EXPECT_FALSE(w->tab(3)->isEnabled());
    EXPECT_EQ(w->category()->currentText(), "Private Sector");
    {
        ui::ScriptedMessageBoxes boxes{ui::answer::Ok};
        w->button()->click();
        ASSERT_EQ(boxes.texts(), QStringList{"=> Check Employer name "});
        EXPECT_TRUE(w->isVisible());
    }
    w->box("name")->setText("earlier employer ltd");
    emit w->box("name")->editingFinished();
    EXPECT_EQ(w->box("name")->text(), "Earlier Employer Ltd");
    w->box("salary")->setText("600000");
    w->box("tds")->setText("8000");
    emit w->box("tds")->editingFinished();
    // The total is the salary alone: 600000, with the tax of 8000 neither added nor taken off.
    EXPECT_EQ(w->box("total")->text(), "600000");
    ui::ScriptedMessageBoxes boxes;
    w->button()->click();   // saves and closes
    EXPECT_FALSE(topLevel<OthempForm>());
    EXPECT_EQ(stored("tds"), Decimal(8000));
    EXPECT_EQ(shell::globals().xslno, 2);
    EXPECT_TRUE(salaryForm.isEnabled());
}

TEST_F(CreditForms, LandlordWindowStaysOpenOnANameWithoutPan) {
    c.appendTo("E1", "salary", {{"year", "2026-27"}, {"eno", 1}});
    shell::globals().hrlacamt = Decimal(180000);
    // Turns round the state made by SetUp: this window disables the form itself, which shows only
    // if the form starts enabled.
    salaryForm.setEnabled(true);
    shell::globals().msalshow = true;
    shell::runOpener("landlord");
    auto* w = topLevel<LandlordForm>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "LANDLOARD DETAILS - TOTAL RENT PAID Rs.     180000");
    EXPECT_FALSE(salaryForm.isEnabled());
    EXPECT_FALSE(shell::globals().msalshow);
    EXPECT_FALSE(w->nameBox(1)->isEnabled());
    w->nameBox(0)->setText("Sm\xC3\xAEta R\xC3\xA3o");
    // The close is refused while the first name has no PAN, so the window is still visible
    // afterwards.
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->closable());
    QTest::keyClick(w, Qt::Key_Escape);   // Escape runs the close box's checks
    EXPECT_TRUE(w->isVisible());
    w->panBox(0)->setText("ABCPR1234F");
    w->panBox(0)->setFocus();
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(topLevel<LandlordForm>());
    dbf::Table s = c.employeeTable("E1", "salary");
    // The box takes UTF-8 but the table holds one byte a character: C3 AE is stored as EE and C3
    // A3 as E3. The field's padding is trimmed before comparing.
    EXPECT_EQ(taxengine::rows::trimmed(s.record(1).text("nlandlord1")), "Sm\xEEta R\xE3o");
    EXPECT_EQ(taxengine::rows::trimmed(s.record(1).text("plandlord1")), "ABCPR1234F");
    EXPECT_TRUE(salaryForm.isEnabled());
    EXPECT_TRUE(shell::globals().msalshow);
}

}  // namespace
