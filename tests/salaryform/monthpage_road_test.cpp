// One road through the month page: enter April, save and copy, change June, save,
// and read back every stored row of the year; and the widget forwarding the events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "fixtures/qtapp.h"
#include "salaryform/monthpage_fixture.h"
#include "salaryform/monthpage_form.h"

using namespace tav;
using namespace tav::test;
using tav::salaryform::MonthPageController;

namespace {

// Takes the month page from typed figures to stored rows and back. The first test works on
// controllers alone: April is saved and copied forward, June is changed and saved by itself, and
// then the whole year is read from the tables. The second goes through the widget, where focus and
// key events must reach the controller and the results must return to the boxes. In both, the
// rules run on entering or leaving a box, so the order of those events decides the figures.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Keeps the order a user causes: entering may compute a box, typing then overrides that, and
// leaving runs the rules that depend on it.
void typeAndLeave(MonthPageController& p, std::initializer_list<std::pair<const char*, int>> values) {
    for (const auto& [box, v] : values) {
        p.enter(box);
        p.type(box, v);
        p.leave(box);
    }
}

// What the roll-up leaves as a month's taxable salary.
Decimal rolledUp(const dbf::RecordView& v) {
    Decimal t;
    for (const char* f : {"salary", "allow1_tax", "allow1_rcd", "comm_amt", "bonus", "advance", "arrears", "annuity",
                          "allow_tax", "perk_tax", "leav_tax", "grat_tax", "uncom_tax", "comu_tax", "vrs_tax", "excess"})
        t += v.number(f);
    // deduct holds the 200 of emp_tax in this test, so April comes to 30000 + 6000 + 5000 - 200 =
    // 40800.
    return t - v.number("deduct");
}

TEST(MonthPageRoad, EnterAprilCopyItForwardChangeJuneAndReadBackTheYear) {
    PageCompany c;
    c.addFormEmployee("E1");
    // With the fixture's rate of 99 the wage ceiling would hold the fund at 1800; 12 lets it
    // follow the full wage.
    shell::globals().xpfrate = Decimal(12);
    ui::ScriptedMessageBoxes boxes;

    MonthPageController april(1, c.host);
    april.prepare();
    april.tabLoad();
    typeAndLeave(april, {{"salary", 30000}, {"allow3_rcd", 20}, {"bonus", 5000}, {"emp_tax", 200}});
    april.enter("allow1_rcd");   // DA 20 % of 30000
    april.leave("allow1_rcd");
    april.choosePfType(2);
    april.leave("pf_type");   // 12 % of 36000
    typeAndLeave(april, {{"tax", 2000}, {"cess", 80}});
    // Carries April's regular figures to the later months but not the bonus or the tax, which is
    // why June opens with no bonus.
    april.saveCopy();

    MonthPageController june(3, c.host);
    june.prepare();
    june.tabLoad();
    EXPECT_EQ(june.value("salary"), Decimal(30000));
    EXPECT_EQ(june.value("bonus"), Decimal(0));
    EXPECT_EQ(june.pfType(), 2);
    typeAndLeave(june, {{"salary", 35000}});
    // A new salary does not change DA or the fund by itself. Entering DA first gives 20 % of 35000
    // = 7000, and the fund then takes 12 % of 42000 = 5040; the other way round it would use the
    // old DA.
    june.enter("allow1_rcd");
    june.leave("allow1_rcd");
    june.enter("pf_empe");
    june.leave("pf_empe");
    typeAndLeave(june, {{"tax", 500}});
    // Saves June alone, so July onwards keeps the figures copied from April.
    june.save();

    // One message for each save; the copied months add none.
    ASSERT_EQ(boxes.records().size(), 2u) << boxes.texts().join("|").toStdString();
    for (const auto& r : boxes.records()) EXPECT_TRUE(r.text.startsWith(QStringLiteral("Salary Updated for ")));

    // Indexed by month number, so entry 0 is unused. tds12 is expected as salary, DA and bonus
    // before the 200 is taken off: 41000 for April.
    struct Month { int salary, da, bonus, pf, tds12; } want[13];
    for (int m = 1; m <= 12; ++m) want[m] = {30000, 6000, 0, 4320, 36000};
    want[1] = {30000, 6000, 5000, 4320, 41000};
    want[3] = {35000, 7000, 0, 5040, 42000};
    dbf::Table t = c.employeeTable("E1", "msalary");
    int seen = 0;
    for (uint32_t r : taxengine::rows::ofYear(t, c.year)) {
        const auto v = t.record(r);
        const int m = int(v.number("eno").toInt());
        ++seen;
        const Month& w = want[m];
        EXPECT_EQ(v.number("salary"), Decimal(w.salary)) << m;
        EXPECT_EQ(v.number("allow3_rcd"), Decimal(20)) << m;
        EXPECT_EQ(v.number("allow1_rcd"), Decimal(w.da)) << m;
        EXPECT_EQ(v.number("bonus"), Decimal(w.bonus)) << m;
        EXPECT_EQ(v.number("pf_empe"), Decimal(w.pf)) << m;
        EXPECT_EQ(v.number("pf_type"), Decimal(2)) << m;
        EXPECT_EQ(v.number("emp_tax"), Decimal(200)) << m;
        EXPECT_EQ(v.number("deduct"), Decimal(200)) << m;
        EXPECT_EQ(v.number("tds12"), Decimal(w.tds12)) << m;
        EXPECT_EQ(v.number("n_taxable"), rolledUp(v)) << m;
        EXPECT_EQ(v.number("n_taxable"), Decimal(w.salary + w.da + w.bonus - 200)) << m;
        EXPECT_EQ(v.text("name"), taxengine::rows::trimmed(shell::mntconv(m))) << m;
    }
    // The checks above run only for rows that exist, so the count makes sure no month is absent.
    EXPECT_EQ(seen, 12);
    EXPECT_EQ(c.empmast("E1", "t_ded1"), Decimal(2080));
    EXPECT_EQ(c.empmast("E1", "t_ded3"), Decimal(500));
    for (int m : {2, 4, 12}) EXPECT_TRUE(c.empmast("E1", "t_ded" + std::to_string(m)).isZero()) << m;
    // the own annual row holds the year
    dbf::Table s = c.employeeTable("E1", "salary");
    // Ten months of 36000 with April's 41000 and June's 42000 make 443000.
    Decimal gross;
    for (int m = 1; m <= 12; ++m) gross += Decimal(want[m].tds12);
    bool own = false;
    // The employee's own annual row is the one with an empty name.
    for (uint32_t r : s.rows())
        if (s.record(r).text("name").empty()) {
            own = true;
            EXPECT_EQ(s.record(r).number("tds12"), gross);
        }
    EXPECT_TRUE(own);
}

TEST(MonthPageRoad, TheWidgetShowsTheBoxesAndForwardsItsEvents) {
    PageCompany c;
    // A linked part beside the deducted tax locks the month, so the tax box must come up disabled.
    c.addFormEmployee("E1", {{"t_ded2", 700}, {"adj2", 700}});
    c.setMonth("E1", "msalary", 2, {{"salary", 25000}, {"pf_type", 3}});
    MonthPageController may(2, c.host);
    may.prepare();
    auto* w = static_cast<salaryform::MonthPageWidget*>(may.widget());
    may.tabLoad();
    EXPECT_EQ(w->box("salary")->text(), QStringLiteral("25000"));
    EXPECT_FALSE(w->box("tax")->isEnabled());
    EXPECT_FALSE(w->box("tds")->isEnabled());
    // isHidden is asked because the widget itself is not shown here, and isVisible would then be
    // false for all its children.
    EXPECT_FALSE(w->findChild<QLabel*>(QStringLiteral("Label14"))->isHidden());
    ASSERT_NE(w->box("grat_rcd"), nullptr);
    EXPECT_TRUE(w->box("grat_rcd")->isHidden());
    EXPECT_EQ(w->pfList()->currentText(), QStringLiteral("Unrecognised"));

    QLineEdit* bonus = w->box("bonus");
    // Focus events are sent by hand, since a widget that is not on screen gets none from the
    // window system.
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(bonus, &in);
    // Selecting the old text first makes the digits replace it instead of joining it.
    bonus->selectAll();
    for (QChar ch : QStringLiteral("4000")) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(bonus, &key);
    }
    QApplication::sendEvent(bonus, &out);
    EXPECT_EQ(may.value("bonus"), Decimal(4000));
    // Leaving the box runs the totals: 25000 + 4000.
    EXPECT_EQ(w->box("gross")->text(), QStringLiteral("29000"));
}

}  // namespace
