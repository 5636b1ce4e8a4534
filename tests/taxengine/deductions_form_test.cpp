// The deduction windows wired to their logic: an employee's deductions entered as a
// user would (80C items with an NSC, 80D, 80GG), the tax changed through the engine on
// closing, and the window that opened the form enabled again.
#include "taxengine/engine_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QMouseEvent>

#include "fixtures/qtapp.h"
#include "ledger/empayment_form.h"
#include "platform/ui/messagebox.h"
#include "shell/openers.h"
#include "taxengine/ded1_form.h"
#include "taxengine/nrebate_form.h"
#include "taxengine/nsc_form.h"
#include "taxengine/recompute.h"
#include "taxengine/sections_form.h"

using namespace tav;
using namespace tav::test;
using namespace tav::taxengine;

namespace {

// Drives the deduction windows as live widgets against a temporary company. SetUp writes one
// employee, points the session globals at that employee and registers the openers. The tests then
// open the main form, find the windows it raises with topLevel, and type into their controls.
// Figures are checked twice, in the form's boxes and in the assessee row that stored reads back.
// Each window must close before the next step, since it holds its opener disabled until then.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Looks only among visible windows, so a closed form counts as gone even if its object still
// exists. That is how the test can tell that the NSC window has left.
template <class W>
W* topLevel() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = dynamic_cast<W*>(top); w && w->isVisible()) return w;
    return nullptr;
}

class DeductionForms : public ::testing::Test {
protected:
    void SetUp() override {
        c.addEmployee("E1", "2026-27",
                      {{"taxon", 1}, {"t_salary", 1200000}, {"lg2", 1200000}, {"lga2", 50000}, {"inc_nr_rat", 1000000}});
        shell::Globals& g = shell::globals();
        g.xwdir = c.app;
        g.xccode = EngineCompany::kCode;
        g.xyear = "2026-27";
        // The code is padded with blanks while the row was added as plain E1, so the forms must
        // find the employee despite the padding.
        g.xcode = "E1   ";
        shell::clearOpeners();
        registerTaxEngine();
    }
    void TearDown() override {
        // Windows are closed here, while the company folder still exists; the member c is
        // destroyed only after TearDown.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) top->close();
        // The pointer may name a widget local to a test body, so it must not stay set for whatever
        // runs next.
        shell::globals().msalary = nullptr;
        shell::clearOpeners();
    }
    // Opens the table anew on each call, so it sees what the forms have written. The first row is
    // enough because SetUp adds just one.
    Decimal stored(const char* field) {
        dbf::Table a = c.table("assessee");
        return a.record(a.rows().front()).number(field);
    }
    EngineCompany c;
};

TEST_F(DeductionForms, AnEmployeesDeductionsEnteredAndTheTaxFollows) {
    // The answers follow the order of the boxes: provident fund refusal, not in hundreds, amount
    // refused, the NSC hand-over, months refused, then Yes to the severity question. A new step
    // that raises a box shifts the answers after it.
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok, ui::answer::Ok, ui::answer::Ok, ui::answer::Ok, ui::answer::Ok, ui::answer::Yes};
    QWidget opener;   // a window that disables itself before opening the form
    opener.setEnabled(false);
    Ded1Form* f = openDed1(&opener);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Deduction u/s 80");
    EXPECT_EQ(f->list()->count(), 19);
    EXPECT_EQ(f->description()->text(), kDed1FirstDescription);
    // Stores a tax figure without deductions first, as the baseline for the comparison after
    // closing.
    f->recompute();
    const Decimal taxBefore = stored("tax_nr_rt");

    // 80C: two items, then the accrued NSC interest
    f->choose(1);
    RebateForm* r = topLevel<RebateForm>();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(f->isEnabled());
    EXPECT_EQ(r->kinds()->currentIndex(), 1);
    // Lets pending layout work finish before the column widths are measured.
    QCoreApplication::processEvents();
    for (int col = 0; col < r->grid()->columnCount(); ++col)   // every heading whole
        EXPECT_GE(r->grid()->columnWidth(col), r->grid()->horizontalHeader()->sectionSizeHint(col)) << col;
    r->nature()->setText(QString::fromUtf8("LIC Zoë"));
    r->amount()->setText("100000");
    r->add();
    r->chooseKind(5);   // PPF
    r->amount()->setText("30000");
    r->add();
    EXPECT_EQ(r->totalBox()->text(), "130000");
    EXPECT_EQ(r->grid()->item(0, 0)->text(), QString::fromUtf8("LIC Zoë"));
    // The refusal adds no row: the grid later holds three items, LIC, PPF and NSC.
    r->chooseKind(4);   // provident fund
    EXPECT_EQ(boxes.texts().back(), kCantAddProvident);

    r->chooseKind(9);   // accrued NSC interest
    NscForm* n = topLevel<NscForm>();
    ASSERT_NE(n, nullptr);
    ASSERT_GT(n->grid()->rowCount(), 0);
    EXPECT_FALSE(n->enterAmount(0, "250"));
    EXPECT_EQ(boxes.records().back().text, kNotHundreds);
    EXPECT_EQ(boxes.records().back().title, kNscMessageTitle);
    EXPECT_FALSE(n->enterAmount(0, "1x0"));
    EXPECT_EQ(boxes.records().back().text, kAmountRefused);
    // Both refused entries, 250 and 1x0, leave the cell at its former value.
    EXPECT_EQ(n->grid()->item(0, 2)->text(), "0");
    EXPECT_TRUE(n->enterAmount(n->grid()->rowCount() - 1, "10000"));
    EXPECT_EQ(n->totalAmount()->text(), "10000");
    // Read before exit, because the hand-over message and the 80C amount are compared with it once
    // the window has gone.
    const QString interest = n->totalInterest()->text();
    n->exit();
    EXPECT_EQ(topLevel<NscForm>(), nullptr);
    EXPECT_EQ(boxes.texts().back(), "Please make a new entry in Income from Other Sources/ Intrest for Rs." + interest);
    EXPECT_EQ(r->nature()->text(), kNscNature);
    // The whole interest can pass to 80C only if the certificate is not in its fifth year, whose
    // interest is left out of the 80C part.
    EXPECT_EQ(r->amount()->text(), interest);
    r->add();
    EXPECT_EQ(r->grid()->rowCount(), 3);
    r->close();
    EXPECT_TRUE(f->isEnabled());
    f->recompute();
    // The two items leave 20000 under the 150000 cap, so the interest on 10000 counts in full.
    EXPECT_EQ(f->box("tot_rebate")->text(), QString::number(130000 + interest.toLongLong()));

    // 80D: other than cash, no senior member
    f->choose(5);
    SectionDialogForm* d = topLevel<SectionDialogForm>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "80 D");
    EXPECT_EQ(static_cast<QComboBox*>(d->control("chqh"))->currentText(), "Cash");
    static_cast<QComboBox*>(d->control("chqh"))->setCurrentText("Other");
    static_cast<QLineEdit*>(d->control("amtinv2"))->setText("30000");
    static_cast<QLineEdit*>(d->control("amtinv1"))->setText("60000");
    d->close();   // no close box: only OK leaves
    EXPECT_TRUE(d->isVisible());
    d->ok();
    EXPECT_TRUE(f->isEnabled());
    f->recompute();
    // The two amounts add up to 90000; 75000 shows that limits were applied to them.
    EXPECT_EQ(f->box("a80d")->text(), "75000");

    // 80GG: thirteen months refused, then twelve
    f->choose(10);
    d = topLevel<SectionDialogForm>();
    ASSERT_NE(d, nullptr);
    static_cast<QComboBox*>(d->control("afull80gg"))->setCurrentText("Yes");
    static_cast<QLineEdit*>(d->control("rentm"))->setText("13");
    static_cast<QLineEdit*>(d->control("trent"))->setText("300000");
    d->ok();
    EXPECT_EQ(boxes.texts().back(), kMonthsRefused);
    EXPECT_TRUE(d->isVisible());
    // The refused dialog kept its other entries, so correcting the months is enough.
    static_cast<QLineEdit*>(d->control("rentm"))->setText("12");
    d->ok();
    f->recompute();
    // Twelve months at 5000 each, far below the rent of 300000.
    EXPECT_EQ(f->box("a80gg")->text(), "60000");

    // 80U: the severity is asked on "OK"
    f->choose(13);
    d = topLevel<SectionDialogForm>();
    ASSERT_NE(d, nullptr);
    static_cast<QComboBox*>(d->control("if80u"))->setCurrentText("Yes");
    d->ok();
    EXPECT_EQ(boxes.texts().back(), kSevereQuestion);
    f->recompute();
    // The higher amount follows from the scripted Yes to the severity question.
    EXPECT_EQ(f->box("a80u")->text(), "125000");

    // an inline box: 80G
    f->choose(9);
    EXPECT_TRUE(f->box("a80g")->isEnabled());
    // Qt delivers focus changes only within the active window; without this the box would never
    // lose focus and store its value.
    QApplication::setActiveWindow(f);
    f->box("a80g")->setFocus();
    f->box("a80g")->setText("5000");
    f->list()->setFocus();   // leaving the box stores it; the list's focus recomputes
    EXPECT_FALSE(f->box("a80g")->isEnabled());
    EXPECT_EQ(f->box("a80g")->text(), "5000");

    // Taken before closing, to be compared with the total found in the assessee row afterwards.
    const QString total = f->box("total")->text();
    f->close();
    EXPECT_TRUE(opener.isEnabled());
    EXPECT_LT(stored("tax_nr_rt"), taxBefore);
    EXPECT_EQ(QString::number(qlonglong(stored("t_ded_us80").toInt())), total);
}

TEST_F(DeductionForms, TheSalaryFormIsHandedBackOnlyWhenItGaveItselfUp) {
    QWidget salaryForm;
    shell::Globals& g = shell::globals();
    g.msalary = &salaryForm;
    struct Case {
        bool msalshow;
        bool disabled;
    };
    // In the first case the salary form is disabled and its flag down, so closing must restore
    // both. In the second it was never given up and must stay as it was.
    for (const Case& k : std::vector<Case>{{false, true}, {true, false}}) {
        g.msalshow = k.msalshow;
        salaryForm.setEnabled(!k.disabled);
        Ded1Form* f = openDed1(&salaryForm);
        ASSERT_NE(f, nullptr);
        f->close();
        EXPECT_TRUE(salaryForm.isEnabled());
        EXPECT_TRUE(g.msalshow);
    }
    // a year without rules opens nothing and leaves no window disabled
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok};
    g.xyear = "2027-28";
    QWidget other;
    other.setEnabled(false);
    EXPECT_EQ(openDed1(&other), nullptr);
    EXPECT_EQ(boxes.texts(), QStringList{"No tax rules for assessment year 2027-28"});
    EXPECT_TRUE(other.isEnabled());
    for (const char* name : {"ded1", "nrebate", "nsc", "80ccc", "80eeb", "80ccd1b"}) EXPECT_TRUE(shell::hasOpener(name)) << name;
}

TEST_F(DeductionForms, TheSalarySummaryOpensTheFormFromItsChapterVIABox) {
    // The fixture creates no otass table, so the test makes one and adds E1 before the summary
    // window opens.
    schema::createTable(schema::table("otass", schema::Folder::Zarel), c.zarelPath("otass"), true);
    c.table("otass").append({{"code", "E1"}, {"year", "2026-27"}, {"name", "Zo\xEB"}});
    // The only deduction stored, so the chapter total must also come to 4000.
    c.appendTo("E1", "ded_us80", {{"year", "2026-27"}, {"a80gga", 4000}});
    ledger::SummaryWindow w;
    w.show();
    w.choose(0);
    QLineEdit* box = w.panelBox("Deduction u/s 80C to 80U");
    ASSERT_NE(box, nullptr);
    QApplication::setActiveWindow(&w);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), box->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press at once, so the form is already open when the next line looks
    // for it.
    QApplication::sendEvent(box, &press);
    Ded1Form* f = topLevel<Ded1Form>();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(w.isEnabled());
    EXPECT_FALSE(shell::globals().msalshow);
    EXPECT_EQ(f->box("a80gga")->text(), "4000");
    QApplication::setActiveWindow(f);
    f->close();
    EXPECT_TRUE(w.isEnabled());
    // This test sets no msalary, so closing re-enables the summary as the opener but leaves the
    // flag down.
    EXPECT_FALSE(shell::globals().msalshow);
    EXPECT_EQ(stored("t_ded_us80"), Decimal(4000));
    QApplication::setActiveWindow(&w);
    // The box is read only after the summary is active again and its pending events have run.
    QApplication::processEvents();
    EXPECT_EQ(box->text(), "4000");
}

}  // namespace
