// The sheets as windows, opened by name as the month page opens them: a dialog opened
// from a head disables its sheet until its Ok, leaving a box stores it, Submit hands
// the totals back; the perquisite sheet's close box opens the settlement in the last
// month of service, and the settlement's close box gives the salary form back.
#include "salarysheets/sheets_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "salarysheets/openers.h"
#include "salarysheets/sheetwindow.h"

using namespace tav;
using namespace tav::test;
using namespace tav::salarysheets;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class SheetWindows : public SheetsTest {
protected:
    void SetUp() override {
        shell::clearOpeners();
        registerSheetOpeners();
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (dynamic_cast<SheetWindow*>(top)) delete top;
        SheetsTest::TearDown();
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static void typeInto(SheetWindow* w, const std::string& box, const QString& text, const std::string& next) {
        QApplication::setActiveWindow(w);
        w->control(box)->setFocus(Qt::TabFocusReason);
        static_cast<QLineEdit*>(w->control(box))->setText(text);
        w->control(next)->setFocus(Qt::TabFocusReason);
    }
    static SheetWindow* window(const QString& title) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = dynamic_cast<SheetWindow*>(top); w && w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }
};

TEST_F(SheetWindows, AllowancesFromAHeadsDialogToThePage) {
    employee({}, 6);
    ASSERT_TRUE(shell::runOpener("allowances"));
    auto* sheet = dynamic_cast<SheetWindow*>(shell::globals().allowances.data());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), "Allowances");
    QApplication::setActiveWindow(sheet);
    sheet->control("a20")->setFocus(Qt::TabFocusReason);   // "TRANSPORT" opens its dialog when entered
    SheetWindow* transport = sheet->child();
    ASSERT_TRUE(transport);
    EXPECT_FALSE(sheet->isEnabled());
    EXPECT_FALSE(transport->control("a20")->isEnabled());   // computed, shown only
    typeInto(transport, "a19", "5000", "Ok");
    static_cast<QPushButton*>(transport->control("Ok"))->click();
    settle();
    EXPECT_FALSE(sheet->child());
    EXPECT_TRUE(sheet->isEnabled());
    EXPECT_EQ(static_cast<QLineEdit*>(sheet->control("a20"))->text(), "5000");
    EXPECT_EQ(static_cast<QLineEdit*>(sheet->control("Total Taxable"))->text(), "5000");
    static_cast<QPushButton*>(sheet->control("Submit"))->click();
    settle();
    EXPECT_FALSE(shell::globals().allowances);
    EXPECT_EQ(page->boxes["allow_amt"], Decimal(5000));
    EXPECT_EQ(page->boxes["allow_tax"], Decimal(5000));
    EXPECT_EQ(page->focused, "perk_tax");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(boxes.records().empty());
}

TEST_F(SheetWindows, PerquisitesInTheLeavingMonthOpenTheSettlement) {
    employee({}, 6);
    dates(dbf::Date(2015, 6, 1), dbf::Date(2025, 9, 20));
    ASSERT_TRUE(shell::runOpener("perquisite"));
    auto* sheet = dynamic_cast<SheetWindow*>(shell::globals().perquisite.data());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->control("amt_tax5")->isEnabled());
    typeInto(sheet, "amt_tax3", "1500", "p_in_lieu");
    EXPECT_EQ(static_cast<QLineEdit*>(sheet->control("tot_tax"))->text(), "1500");
    // a dialog has no close box: its window stays open until Ok
    sheet->control("amt_tax4")->setFocus(Qt::TabFocusReason);
    sheet->sheet().press("amt_tax4");
    ASSERT_TRUE(sheet->child());
    EXPECT_FALSE(sheet->child()->close());
    static_cast<QPushButton*>(sheet->child()->control("Ok"))->click();
    settle();
    EXPECT_TRUE(sheet->close());
    settle();
    EXPECT_EQ(page->boxes["perk_tax"], Decimal(1500));
    EXPECT_FALSE(form->isEnabled());
    SheetWindow* settlement = window("Full & Final");
    ASSERT_TRUE(settlement);
    typeInto(settlement, "leav_encas", "1000", "grat_rcd");
    EXPECT_TRUE(settlement->close());
    settle();
    EXPECT_EQ(page->boxes["leav_encas"], Decimal(1000));
    EXPECT_EQ(page->focused, "emp_tax");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(boxes.records().empty());
}

}  // namespace
