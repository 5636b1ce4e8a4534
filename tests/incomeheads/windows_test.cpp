// The two windows as a user drives them from the salary panel: properties entered,
// modified and deleted; other-source items, race-horse income and the close with the
// tax; what cannot be typed; a code that cannot name a folder opens nothing.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "fixtures/qtapp.h"
#include "incomeheads/houseprop_form.h"
#include "incomeheads/incomeheads_fixture.h"
#include "incomeheads/otsources_form.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/boxes.h"
#include "platform/ui/messagebox.h"
#include "shell/openers.h"

using namespace tav;
using namespace tav::incomeheads;
using tav::dbf::Table;

namespace {

// Registered during static initialisation, so gtest sets it up before the first test; widgets
// cannot be built without a QApplication. gtest takes ownership of the object and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Stands in for the salary panel: it registers the two openers and offers a disabled salary form,
// which a window must enable again when it closes.
class IncomeWindows : public ::testing::Test {
protected:
    void SetUp() override {
        shell::clearOpeners();
        registerHousePropertyOpeners();
        registerOtherSourcesOpeners();
        // the salary form, disabled by the panel's link
        salaryForm.setEnabled(false);
        // The globals hold a plain address of a fixture member, so TearDown has to clear it before
        // the member goes.
        shell::globals().msalary = &salaryForm;
        shell::globals().msalshow = false;
    }
    void TearDown() override {
        // A test that stops early leaves its window open. It is closed while the company, the
        // salary form and the globals are still in place, because closing works with them.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &salaryForm) top->close();
        shell::globals().msalary = nullptr;
        shell::clearOpeners();
        shell::resetGlobals();
    }
    // Enters text the way a user does, so that the box's own filters and the recalculation both
    // run.
    void type(QLineEdit* box, const QString& text) {
        box->setFocus(Qt::OtherFocusReason);
        box->clear();
        // keys for plain text, as typed; other letters as a paste
        bool ascii = true;
        for (QChar ch : text) ascii &= ch.unicode() < 128;
        if (ascii) QTest::keyClicks(box, text);
        else box->insert(text);
        // Clearing and typing do not send editingFinished; Qt sends it on Return or loss of focus.
        // It is sent by hand so that the dependent boxes are worked out without moving the focus.
        emit box->editingFinished();
    }
    void choose(QComboBox* list, int index) {
        list->setCurrentIndex(index);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user.
        emit list->activated(index);
    }
    // Goes through the registered opener, as the panel does. The result is null when no window was
    // opened or it is of another type, so callers check it first.
    HousePropForm* openHouse() {
        shell::runOpener("houseprop");
        return dynamic_cast<HousePropForm*>(shell::globals().houseprop.data());
    }

    // Declared before the salary form, so it is built first and destroyed last.
    test::IncomeCompany c;
    QWidget salaryForm;
};

TEST_F(IncomeWindows, PropertiesEnteredModifiedAndDeleted) {
    ui::ScriptedMessageBoxes boxes;
    HousePropForm* f = openHouse();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "INCOME FROM HOUSE PROPERTIES");
    // Pages 1 and 2, modify and delete, have nothing to work on until a property is stored; the
    // second opening finds page 1 enabled.
    EXPECT_FALSE(f->pages()->isTabEnabled(1));
    EXPECT_FALSE(f->pages()->isTabEnabled(2));
    EXPECT_EQ(f->list("state")->currentText(), "DELHI              ");
    EXPECT_EQ(f->dateBox()->text(), "01/04/2000");
    // a let-out property, first saved without its lender: the checks stop it
    type(f->box("vp_desc1"), "flat 4 g\u00E4rtnerstra\u00DFe");
    EXPECT_EQ(f->box("vp_desc1")->text(), "Flat 4 G\u00E4rtnerstra\u00DFe");
    choose(f->list("voccu"), 1);
    // Occupancy decides which boxes apply: the rent belongs to a let-out property, the date to a
    // self-occupied one.
    EXPECT_TRUE(f->box("vactualrent")->isVisibleTo(f));
    EXPECT_FALSE(f->dateBox()->isVisibleTo(f));
    type(f->box("vactualrent"), "100000");
    type(f->box("vmcd_value"), "120000");
    type(f->box("vu_realrent"), "10000");
    type(f->box("vprop_tax"), "10000");
    type(f->box("vp_interest"), "50000");
    // The municipal value of 120000 is above the rent, so it is the base: 120000 less 10000
    // unrealised rent and 10000 property tax gives 100000. Repairs are 30 percent of that, and
    // 100000 - 30000 - 50000 leaves 20000.
    EXPECT_EQ(f->box("vaval")->text(), "100000");
    EXPECT_EQ(f->box("vp_repair")->text(), "30000");
    EXPECT_EQ(f->box("vtotal")->text(), "20000");
    f->saveButton()->click();
    // Both faults come in one message box, and the window stays open for them to be put right.
    EXPECT_EQ(boxes.texts(), QStringList{"=> Name of lender Can't Be Blank\r\n=> PAN of lender Can't Be Blank"});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(Table::open(c.employeePath(c.code, "housepro")).recCount(), 0u);
    type(f->box("nlender1"), "State Bank");
    type(f->box("plender1"), "AAACS1234F");
    f->saveButton()->click();
    // A successful save closes the window and empties the global, so f is fetched again before
    // each further step.
    EXPECT_FALSE(shell::globals().houseprop);
    EXPECT_TRUE(salaryForm.isEnabled());
    EXPECT_TRUE(shell::globals().msalshow);
    EXPECT_EQ(c.assessee("p_in_house"), Decimal(20000));

    // a self-occupied one
    f = openHouse();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->pages()->isTabEnabled(1));
    type(f->box("vp_desc1"), "House 9");
    // Only digits are typed; the box puts in the slashes, as the reading of 15/06/2005 shows
    // later.
    type(f->dateBox(), "15062005");
    type(f->box("vp_interest"), "250000");
    type(f->box("nlender1"), "Housing Finance");
    type(f->box("plender1"), "AAAHF4321K");
    // Interest on a self-occupied house counts up to 200000, so 50000 of the 250000 is lost.
    EXPECT_EQ(f->box("vtotal")->text(), "-200000");
    f->saveButton()->click();
    // The two properties together: 20000 - 200000. Taxable income is then 1020000, which gives
    // 12500 + 100000 + 6000 of tax.
    EXPECT_EQ(c.assessee("n_in_house"), Decimal(-180000));
    EXPECT_EQ(c.assessee("tot_in_tax"), Decimal(118500));

    // modify the self-occupied one, picked by its amount
    f = openHouse();
    ASSERT_NE(f, nullptr);
    // the focus in the boxes when the page changes: it goes to the grid, not to Save
    QApplication::setActiveWindow(f);
    f->box("vp_desc1")->setFocus(Qt::TabFocusReason);
    f->pages()->setCurrentIndex(1);
    // Still the one message from the first save: leaving the boxes for another page must not run
    // the lender checks.
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), f->grid());
    EXPECT_FALSE(f->panel()->isVisible());
    ASSERT_EQ(f->grid()->rowCount(), 2);
    EXPECT_EQ(f->grid()->item(1, 1)->text(), "-200000");
    // pick takes a grid row, here the second, and loads that property into the boxes.
    f->pick(1);
    EXPECT_EQ(f->box("vp_desc1")->text(), "House 9");
    EXPECT_EQ(f->list("voccu")->currentIndex(), 0);
    EXPECT_EQ(f->dateBox()->text(), "15/06/2005");
    type(f->box("vp_interest"), "120000");
    f->saveButton()->click();
    // 120000 is below the limit and counts in full: 20000 - 120000.
    EXPECT_EQ(c.assessee("n_in_house"), Decimal(-100000));

    // delete the let-out one: no checks, though its lender is taken out of the boxes
    f = openHouse();
    ASSERT_NE(f, nullptr);
    f->pages()->setCurrentIndex(2);
    f->pick(0);
    EXPECT_EQ(f->saveButton()->text(), "Delete");
    f->box("nlender1")->clear();
    f->saveButton()->click();
    Table t = Table::open(c.employeePath(c.code, "housepro"));
    ASSERT_EQ(t.liveCount(), 1u);
    // Read through the list of live rows, as the remaining property need not be record 1.
    EXPECT_EQ(t.record(t.rows().front()).text("p_desc1"), "House 9");
    EXPECT_EQ(c.assessee("n_in_house"), Decimal(-120000));
    // Income of 1200000 - 120000 = 1080000 gives 12500 + 100000 + 24000.
    EXPECT_EQ(c.assessee("tot_in_tax"), Decimal(136500));
    EXPECT_EQ(boxes.texts().size(), 1);
}

// Reads in binary mode so that the comparison covers the file byte for byte. A file that cannot be
// opened gives an empty string.
std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A save touches three tables and must store all of them or none. One case fails at the journal,
// the other at the last table, after changes to the first two.
TEST_F(IncomeWindows, APropertyNotStoredLeavesEveryTableAsBeforeAndSaysWhy) {
    const std::string house = c.employeePath(c.code, "housepro") + ".dbf";
    const std::string tds = c.employeePath(c.code, "tds") + ".dbf";
    const std::string assessee = c.zarelPath("assessee") + ".dbf";
    struct Case {
        const char* what;
        bool damageTds;   // the last table of the save cannot be read: the others were written by then
        bool journalFails;
        std::vector<std::string> says;
    } cases[] = {
        {"the journal cannot be written", false, true,
         {"No space left on device", "Nothing of this change was stored (housepro.dbf, assessee.dbf, tds.dbf)."}},
        {"the tds table is damaged", true, false, {"tds.dbf"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // New for each case, so the texts looked at below come from this case alone.
        ui::ScriptedMessageBoxes boxes;
        HousePropForm* f = openHouse();
        ASSERT_NE(f, nullptr);
        type(f->box("vp_desc1"), "Flat 4");
        choose(f->list("voccu"), 1);
        type(f->box("vactualrent"), "100000");
        type(f->box("nlender1"), "State Bank");
        type(f->box("plender1"), "AAACS1234F");
        if (k.damageTds) {
            // Done after the window has opened, so that it is the save which meets the damage. The
            // file is not repaired afterwards, so this case has to stay the last one.
            std::string b = bytesOf(tds);
            b[0] = char(0x77);   // not a table version
            std::ofstream(tds, std::ios::binary | std::ios::trunc) << b;
            Table::invalidate(tds);
        }
        // Taken after the damage, so the tds table is expected to keep its damaged first byte.
        const std::string houseBefore = bytesOf(house), tdsBefore = bytesOf(tds), assesseeBefore = bytesOf(assessee);
        if (k.journalFails) dbf::testing::failWritesTo(dbf::kJournalName, ENOSPC);
        f->saveButton()->click();
        // Switched off right after the click, or later writes to the journal would fail as well.
        dbf::testing::failWritesTo("", 0);
        const std::string shown = boxes.texts().join("\n").toStdString();
        for (const std::string& s : k.says) EXPECT_NE(shown.find(s), std::string::npos) << shown;
        // the window stays with what was typed
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->box("vp_desc1")->text(), "Flat 4");
        dbf::testing::forgetIdleTables();
        EXPECT_EQ(bytesOf(house), houseBefore);
        EXPECT_EQ(bytesOf(tds), tdsBefore);
        EXPECT_EQ(bytesOf(assessee), assesseeBefore);
        EXPECT_EQ(Table::open(house).recCount(), 0u);
        // A failed save leaves the window open, so it is closed here before the next case opens
        // its own.
        f->close();
    }
}

TEST_F(IncomeWindows, BusinessUseDisablesTheInterestThatStillCounts) {
    ui::ScriptedMessageBoxes boxes;
    HousePropForm* f = openHouse();
    ASSERT_NE(f, nullptr);
    type(f->box("vp_desc1"), "Office 3");
    // Typed before business use is chosen, because a disabled box takes no keys.
    type(f->box("vp_interest"), "80000");
    type(f->box("nlender1"), "Bank");
    type(f->box("plender1"), "AAACB1234F");
    choose(f->list("vbus_pro"), 0);   // "Yes"
    EXPECT_FALSE(f->box("vp_interest")->isEnabled());
    EXPECT_FALSE(f->dateBox()->isEnabled());
    EXPECT_EQ(f->box("vtotal")->text(), "-80000");   // the disabled interest still counts
    f->saveButton()->click();
    // The disabled date and interest boxes raise no complaint at the save.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    Table t = Table::open(c.employeePath(c.code, "housepro"));
    ASSERT_EQ(t.liveCount(), 1u);
    EXPECT_TRUE(t.record(1).boolean(t.fieldIndex("USE_BUS_PR")));
    EXPECT_EQ(t.record(1).number("p_interest"), Decimal(80000));
    EXPECT_EQ(t.record(1).number("total"), Decimal(-80000));
}

TEST_F(IncomeWindows, WhatCannotBeTypedAndABadCodeOpensNothing) {
    ui::ScriptedMessageBoxes boxes;
    HousePropForm* f = openHouse();
    ASSERT_NE(f, nullptr);
    // Keys go in one at a time and each is filtered: the letters are dropped and the box is full
    // after ten digits. In the same way the PIN stops at six digits, and the PAN loses its hyphen
    // and stops at ten characters.
    QTest::keyClicks(f->box("vp_interest"), "12ab3456789012");
    EXPECT_EQ(f->box("vp_interest")->text(), "1234567890");
    QTest::keyClicks(f->box("vpin"), "11a00019");
    EXPECT_EQ(f->box("vpin")->text(), "110001");
    QTest::keyClicks(f->box("plender1"), "AAA-CS1234F9");
    EXPECT_EQ(f->box("plender1")->text(), "AAACS1234F");
    // an impossible date is refused when the box is left
    QApplication::setActiveWindow(f);
    f->dateBox()->setFocus(Qt::OtherFocusReason);
    // setText passes by the filter on keys, so the bad date gets into the box. The check runs on a
    // real loss of focus, which is why the window was made active and the focus is moved.
    f->dateBox()->setText("31/02/2026");
    f->box("vp_interest")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(boxes.texts(), QStringList{"Please enter a valid date (DD/MM/YYYY)."});
    f->close();
    EXPECT_EQ(Table::open(c.employeePath(c.code, "housepro")).recCount(), 0u);

    // a code that cannot be a folder: a message, no window, nothing written
    shell::globals().xcode = "../E1";
    // Counted first because the date message is already there; each of the two openers must add
    // exactly one more.
    const size_t shown = boxes.records().size();
    shell::runOpener("houseprop");
    shell::runOpener("ot_sources");
    EXPECT_FALSE(shell::globals().houseprop);
    EXPECT_FALSE(shell::globals().ot_sources);
    ASSERT_EQ(boxes.records().size(), shown + 2);
    EXPECT_TRUE(boxes.texts().back().contains("../E1")) << boxes.texts().back().toStdString();
    // Opening the other-sources window would have made a summary row, so an empty table shows that
    // it stopped before that.
    EXPECT_EQ(Table::open(c.employeePath(c.code, "othersou")).recCount(), 0u);
}

TEST_F(IncomeWindows, OtherSourcesItemsRaceHorsesAndTheClose) {
    ui::ScriptedMessageBoxes boxes;
    shell::runOpener("ot_sources");
    auto* f = dynamic_cast<OtSourcesForm*>(shell::globals().ot_sources.data());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "INCOME FROM OTHER SOURCES");
    EXPECT_EQ(f->heading()->text(), "Dividend");
    type(f->box("vcompany"), "infosys ltd");
    type(f->box("vamount"), "5000");
    type(f->box("vall_exp"), "500");
    EXPECT_EQ(f->box("vvnet_income")->text(), "4500");
    f->button("cmdsubmit")->click();
    EXPECT_EQ(f->grid()->rowCount(), 1);
    EXPECT_EQ(f->grid()->item(0, 0)->text(), "Infosys Ltd");
    // The strip shows the total right-aligned in ten characters.
    EXPECT_EQ(f->strip("Dividend")->text(), "      4500");

    f->pages()->setCurrentIndex(1);
    EXPECT_EQ(f->kinds()->currentText(), "09 Deposits with Banking Company/Co-Operative Bank");
    type(f->box("vcompany"), "sbi");
    type(f->box("vamount"), "25000");
    f->button("cmdsubmit")->click();
    EXPECT_EQ(f->box("vinterest")->text(), "25000");
    // an amount of 0 is refused and nothing is stored
    type(f->box("vcompany"), "bank");
    // No amount was typed this time. The refusal also shows that the previous submit emptied the
    // amount box, since a leftover 25000 would have been accepted.
    f->button("cmdsubmit")->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Please Enter Amount "});
    EXPECT_EQ(f->grid()->rowCount(), 1);

    // the family pension's third on the other-income page
    f->pages()->setCurrentIndex(4);
    type(f->box("vcompany"), "pension");
    type(f->box("vamount"), "30000");
    // A third of 30000, below the cap of 15000. The item is never submitted, so it is in none of
    // the totals that follow.
    EXPECT_EQ(f->box("vall_exp")->text(), "10000");

    f->pages()->setCurrentIndex(5);
    EXPECT_FALSE(f->grid()->isVisible());
    type(f->box("vin_race_ho"), "80000");
    type(f->box("vus57_race"), "20000");
    EXPECT_EQ(f->box("vnet_in_rac")->text(), "60000");
    EXPECT_EQ(f->strip("Races")->text(), "     60000");
    // 4500 of dividend, 25000 of interest and 60000 from the races.
    EXPECT_EQ(f->box("vchg_income")->text(), "89500");
    // Closing the window is what stores the deductions and recalculates the tax; there is no
    // separate save.
    f->close();

    EXPECT_TRUE(salaryForm.isEnabled());
    EXPECT_EQ(c.assessee("p_in_other"), Decimal(29500));
    EXPECT_EQ(c.assessee("p_in_races"), Decimal(60000));
    Table d = c.employeeTable(c.code, "ded_us80");
    ASSERT_EQ(d.liveCount(), 1u);
    // The 25000 of bank interest qualifies, held to 10000 for an employee under 60.
    EXPECT_EQ(d.record(d.rows().front()).number("hhea4"), Decimal(10000));
    // 1200000 + 29500 + 60000 - 10000 = 1279500: 12500 + 100000 + 83850
    EXPECT_EQ(c.assessee("tot_in_tax"), Decimal(196350));
}

}  // namespace
