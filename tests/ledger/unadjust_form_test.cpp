/*
 * Drives the windows for cancelling tax adjustments the way a user would, by choosing rows,
 * picking sections and answering boxes, then checks both what the lists show and what the
 * deductions hold afterwards. UnadjustWindow and the section-wide cancellation take their section
 * from xsec in shell::globals(), so it is set before they run. Message boxes are scripted: the
 * fixture's recorder collects the texts that lastText() reads, and a recorder with a fixed answer
 * takes over inside a block where a confirmation is expected.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "fixtures/qtapp.h"
#include "ledger/consadjust_form.h"
#include "ledger/link_fixture.h"
#include "ledger/unadjust_form.h"
#include "platform/ui/text.h"
#include "shell/openers.h"

namespace {

using namespace tav;
using dbf::Date;

// Registered during static initialisation, so gtest runs the environment's SetUp before the first
// test. gtest takes ownership of the pointer, so it must not be deleted here.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class UnadjustFormTest : public test::LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        company::addBank({"0510001", "State Bank", "Fort"});
        // UnadjustWindow opens on this section; a test that needs another one overwrites it first.
        shell::globals().xsec = "194C";
    }
    // Gives an empty string when no box has appeared yet. The text is turned from Unicode into
    // code page 1252 so that it compares with the ledger's message constants.
    std::string lastText() { return boxes.records().empty() ? "" : ui::toCp1252(boxes.records().back().text); }
    static bool enabled(const QListWidget* l, int row) { return l->item(row)->flags() & Qt::ItemIsEnabled; }
    // The visible top-level window of the kind, if any.
    template <class W>
    static W* shown() {
        // A closed window can still exist as a top-level widget, so visibility is tested as well
        // as type.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) return found;
        return nullptr;
    }
    // Column 0 holds the section code, possibly padded, hence the trim. The result is -1 when the
    // code is not in the grid.
    static int rowOf(const QTableWidget* grid, const char* code) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text().trimmed() == code) return r;
        return -1;
    }
};

TEST_F(UnadjustFormTest, EveryWindowOfTheMenuIsRegistered) {
    ledger::registerCancelOpeners();
    ledger::registerConsolidatedOpeners();
    for (const char* name : {"secselccadj", "unadjust", "secselccmadj", "secselccalladj", "consdeposit", "consadjust",
                             "consunadjust"})
        EXPECT_TRUE(shell::hasOpener(name)) << name;
    // each bar's window, the entry-wise one through its picker
    ASSERT_TRUE(shell::runOpener("secselccadj"));
    ledger::LedgerSectionPicker* entry = shown<ledger::LedgerSectionPicker>();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->windowTitle().toStdString(), "Select Section for Cancel Adjustment entry");
    // The pick itself opens the entry-wise window for 194C, whose own challans are C1, C2 and C3.
    entry->pick(rowOf(entry->grid(), "194C"));
    ASSERT_TRUE(shown<ledger::UnadjustWindow>());
    EXPECT_EQ(shown<ledger::UnadjustWindow>()->challans()->count(), 3);
    for (const char* name : {"secselccmadj", "consdeposit", "consadjust", "consunadjust"})
        ASSERT_TRUE(shell::runOpener(name)) << name;
    EXPECT_TRUE(shown<ledger::MonthUnadjustWindow>());
    EXPECT_TRUE(shown<ledger::ConsDepositWindow>());
    EXPECT_TRUE(shown<ledger::ConsAdjustWindow>());
    EXPECT_TRUE(shown<ledger::ConsUnadjustWindow>());
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join(" | ").toStdString();
    // Clears the screen so that later shown() calls cannot find a window left from this round.
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();

    // a section without challans: said, and no window stays
    shell::globals().xsec = "194J";
    // 194J has a linked deduction, J1, but it hangs on the single challan K1. With no challan of
    // its own the section gives only the message.
    ASSERT_TRUE(shell::runOpener("unadjust"));
    EXPECT_EQ(lastText(), ledger::adjusttext::NoDeposits);

    // the whole section's cancellation runs when its picker closes after a pick
    ASSERT_TRUE(shell::runOpener("secselccalladj"));
    ledger::LedgerSectionPicker* picker = shown<ledger::LedgerSectionPicker>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowTitle().toStdString(), "Select Section for Cancel All Adjustment entry");
    {
        // Takes over from the fixture's recorder for this block and answers Yes, so the
        // confirmation is counted here.
        ui::ScriptedMessageBoxes yes{ui::answer::Yes};
        picker->pick(rowOf(picker->grid(), "194C"));
        ASSERT_EQ(yes.records().size(), 1u);
        EXPECT_EQ(yes.records()[0].text.toStdString(), ledger::unadjusttext::AskSection);
    }
    EXPECT_EQ(shell::globals().xsec, "194C");
    // P5 is linked to the single challan K1 and not to a 194C challan, yet it is cleared too,
    // because the cancellation goes by the deduction's section.
    for (const char* d : {"P1", "P2", "P3", "P4", "P5"}) EXPECT_EQ(fields("194C", d).ddno, "") << d;
    EXPECT_EQ(fields("194A", "Q1").ddno, "A1");
    expectLinksAgree();
}

TEST_F(UnadjustFormTest, EntryWiseWindowCancelsTheDoubleClickedDeduction) {
    {
        // The zero-amount link belongs to another year and section, to show that the purge is not
        // limited to what the window displays. The block closes the table before the window opens,
        // because the purge does nothing while dep_adj is held elsewhere.
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        adj.append({{"year", "2020-21"}, {"section", "192"}, {"ddno", "S"}, {"pdno", "3"}, {"adj_amt", 0}});
    }
    ledger::UnadjustWindow w;
    EXPECT_EQ(linkRows(), 9);   // purged on opening
    EXPECT_EQ(w.windowTitle().toStdString(), "Unadjustment of Tax Deducted with Deposits - sec(194C)");
    ASSERT_EQ(w.challans()->count(), 3);
    ASSERT_EQ(w.deductions()->count(), 1);
    w.cancelRow(0);   // no challan yet, an empty line
    EXPECT_EQ(linkRows(), 9);
    EXPECT_TRUE(boxes.records().empty());

    w.listDeductions(0);
    ASSERT_EQ(w.deductions()->count(), 2);
    EXPECT_EQ(w.deductions()->item(0)->text(), QString::fromUtf8("P2        |11/04/2025|       200|René Çelik"));
    // Row 0 is P2 because deductions are listed by name. The list is rebuilt after the
    // cancellation, so row 0 then means P1.
    w.cancelRow(0);
    EXPECT_EQ(fields("194C", "P2").ddno, "");
    ASSERT_EQ(w.deductions()->count(), 1);   // listed again
    const size_t shown = boxes.records().size();
    // P1 is the last link of C1. The rebuilt list finds nothing, so the window says NoTds once and
    // shows a single blank line.
    w.cancelRow(0);
    EXPECT_EQ(fields("194C", "P1").ddno, "");
    ASSERT_EQ(boxes.records().size(), shown + 1);
    EXPECT_EQ(lastText(), ledger::unadjusttext::NoTds);
    EXPECT_EQ(w.deductions()->count(), 1);
    EXPECT_TRUE(w.deductions()->item(0)->text().isEmpty());
    // its empty line: nothing cancelled, the lists made again with the same message
    w.cancelRow(0);
    ASSERT_EQ(boxes.records().size(), shown + 2);
    EXPECT_EQ(lastText(), ledger::unadjusttext::NoTds);
    // the challan has nothing linked now: shown, not to be chosen
    EXPECT_FALSE(enabled(w.challans(), 0));
    // Choosing the disabled row returns without a message, so the count stays at shown + 2.
    w.listDeductions(0);
    EXPECT_EQ(boxes.records().size(), shown + 2);
    EXPECT_EQ(fields("194C", "P3").ddno, "C2");
    expectLinksAgree();
}

TEST_F(UnadjustFormTest, MonthWindowAsksForMonthSectionAndConfirmation) {
    ledger::MonthUnadjustWindow w;
    EXPECT_EQ(w.month()->count(), 12);
    EXPECT_EQ(w.month()->currentIndex(), -1);
    // The checks run in order: month, section, then the confirmation. A missing choice stops the
    // call with its own message.
    w.unadjust();
    EXPECT_EQ(lastText(), ledger::unadjusttext::SelectMonth);
    // The box counts from 0 with April first, so index 3 is the month that the ledger functions
    // number 4.
    w.month()->setCurrentIndex(3);   // July
    w.unadjust();
    EXPECT_EQ(lastText(), ledger::unadjusttext::SelectSection);
    w.pick(rowOf(w.grid(), "194C"));
    {
        ui::ScriptedMessageBoxes no{ui::answer::No};
        w.unadjust();
        ASSERT_EQ(no.records().size(), 1u);
        EXPECT_EQ(no.records()[0].text.toStdString(),
                  "This will CANCEL ALL Adjustment for all Deposit against Section '194C' for the month of 'July' , "
                  "Are you Sure");
    }
    EXPECT_EQ(fields("194C", "P4").ddno, "C3");
    ledger::MonthUnadjustWindow again;
    again.month()->setCurrentIndex(3);
    again.pick(rowOf(again.grid(), "194C"));
    {
        ui::ScriptedMessageBoxes yes{ui::answer::Yes};
        again.unadjust();
        EXPECT_EQ(yes.records().size(), 1u);   // no message after
    }
    EXPECT_EQ(fields("194C", "P4").ddno, "");
    // Month-wise cancellation blanks the challan serial as well as the challan number.
    EXPECT_EQ(fields("194C", "P4").challan, "");
    // Month 12 is March, as the year starts in April. The section goes into the text as given, so
    // the blank in '195 ' stays inside the quotes.
    EXPECT_EQ(ledger::unadjusttext::askMonth("195 ", 12),
              "This will CANCEL ALL Adjustment for all Deposit against Section '195 ' for the month of 'March' , Are "
              "you Sure");
    expectLinksAgree();
}

TEST_F(UnadjustFormTest, SectionCancellationOnlyOnYes) {
    shell::globals().xsec = "194A";
    {
        ui::ScriptedMessageBoxes no{ui::answer::No};
        ledger::cancelSectionAsked();
        ASSERT_EQ(no.records().size(), 1u);
        EXPECT_EQ(no.records()[0].text.toStdString(), ledger::unadjusttext::AskSection);
    }
    EXPECT_EQ(fields("194A", "Q1").ddno, "A1");
    {
        ui::ScriptedMessageBoxes yes{ui::answer::Yes};
        ledger::cancelSectionAsked();
    }
    EXPECT_EQ(fields("194A", "Q1").ddno, "");
    // Q2 hangs on the single challan K1 and is cleared with its section, while P5, also on K1,
    // stays linked because it belongs to 194C.
    EXPECT_EQ(fields("194A", "Q2").ddno, "");
    EXPECT_EQ(fields("194C", "P5").ddno, "K1");
    expectLinksAgree();
}

TEST_F(UnadjustFormTest, ConsolidatedWindowsLinkBySectionAndCancelAtOnce) {
    ledger::ConsAdjustWindow w;
    EXPECT_EQ(shell::globals().xsec, "CONS");
    ASSERT_EQ(w.challans()->count(), 1);
    // isVisibleTo is used because w is never shown; isVisible() would be false before and after
    // the choice.
    EXPECT_FALSE(w.sectionBox()->isVisibleTo(&w));
    EXPECT_EQ(w.deductions()->count(), ledger::kEmptyLines);
    w.chooseChallan(0);
    EXPECT_TRUE(w.sectionBox()->isVisibleTo(&w));
    EXPECT_EQ(w.sectionBox()->currentIndex(), -1);
    EXPECT_EQ(w.sectionBox()->itemText(7), "194");
    // findText matches the whole text by default, so 194C is not confused with the entry 194.
    w.chooseSection(w.sectionBox()->findText("194C"));
    EXPECT_EQ(shell::globals().xxsec, "194C");
    ASSERT_EQ(w.deductions()->count(), 1);   // P6, the one pending of the quarter
    w.linkRow(0);
    EXPECT_EQ(fields("194C", "P6").ddno, "K1");
    EXPECT_EQ(lastText(), ledger::adjusttext::NoTds);   // nothing more of 194C fits
    EXPECT_EQ(w.deductions()->count(), ledger::kEmptyLines);

    ledger::ConsUnadjustWindow u;
    ASSERT_EQ(u.challans()->count(), 1);
    // 750 was linked before and P6 added 50, which gives the 800 in the last column.
    EXPECT_EQ(u.challans()->item(0)->text().toStdString(), "K1        |01/06/2025|      1000|       800");
    // One call on the challan frees its deductions in three sections.
    u.cancelRow(0);
    for (auto [s, d] : {std::pair{"194C", "P5"}, {"194C", "P6"}, {"194A", "Q2"}, {"194J", "J1"}})
        EXPECT_EQ(fields(s, d).ddno, "") << d;
    EXPECT_FALSE(enabled(u.challans(), 0));
    expectLinksAgree();
}

TEST_F(UnadjustFormTest, LinkedSingleChallanOpensNeitherForChangeNorDelete) {
    ledger::ConsDepositWindow w;
    EXPECT_EQ(w.windowTitle().toStdString(), "Challan deposit consolidated - Single Challan against all Section");
    EXPECT_FALSE(w.box("surcharge")->isEnabled());
    ASSERT_EQ(w.list()->rowCount(), 1);
    // A linked challan is not loaded: the message appears, the number stays blank and the form
    // remains ready for a new entry.
    w.choose(0);
    EXPECT_EQ(lastText(), ledger::deposittext::Adjusted);
    EXPECT_TRUE(w.addButton()->isEnabled());
    EXPECT_FALSE(w.modifyButton()->isEnabled());
    EXPECT_TRUE(w.number()->isEnabled());
    EXPECT_TRUE(w.number()->text().isEmpty());
    // Cancelling directly in the ledger, behind the open window, shows that choose() does not rely
    // on the link state it found earlier.
    ASSERT_TRUE(ledger::cancelConsolidated(kYear, "K1").ok());
    w.choose(0);
    EXPECT_TRUE(w.modifyButton()->isEnabled());
    EXPECT_TRUE(w.deleteButton()->isEnabled());
    EXPECT_EQ(w.number()->text().toStdString(), "K1");
    w.close();
    // Closing leaves one blank in xsec, not an empty string.
    EXPECT_EQ(shell::globals().xsec, " ");
}

}  // namespace
