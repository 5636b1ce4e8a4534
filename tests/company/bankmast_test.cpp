// The bank master: the faults of Addition, Modify and Delete collected in one box,
// branches added, rewritten and deleted by BSR code in one list for every company,
// and the window's picking and list states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "company/bankmast.h"
#include "company/bankmast_form.h"
#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "shell/appfolder.h"
#include "shell/globals.h"

using namespace tav;
using namespace tav::company;
using dbf::Table;

namespace {

// The window test needs a running QApplication, so the environment is registered before the first
// test starts.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Handling one event may post another, such as a focus change, so the queue is drained several
// times. The fixed count keeps the loop finite.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Each test gets an application folder of its own, prepared after the globals and the application
// directory point at it. TearDown resets them because they outlive the fixture.
class BankMasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::resetGlobals();
        root = dir.path() + "/";
        shell::globals().xwdir = root;
        shell::globals().xyear = "2026-27";
        paths::setAppDir(dir.path());
        shell::prepareAppFolder();
    }
    void TearDown() override {
        paths::setAppDir("");
        dbf::setVariableResolver({});
        shell::resetGlobals();
    }

    test::TempDir dir;
    std::string root;
    // Takes the message boxes for the length of a test; a test that checks box texts makes another
    // one for the step in question.
    ui::ScriptedMessageBoxes quiet;
};

}  // namespace

// Runs the addition checks over a table of inputs and compares the whole list of lines, so a
// missing, extra or reordered line fails. The focus must go to the box of the first fault: with
// both boxes empty that is the code.
TEST_F(BankMasterTest, AdditionCollectsItsFaultsInOrder) {
    // This row is what makes 0510001 a taken code in the cases below. The code 051000 has six
    // digits and is refused for its length, while 0510002 is free and long enough.
    addBank({"0510001", "State Bank Of India Main", "Parliament Street"});
    struct Case {
        const char* code;
        const char* name;
        QStringList lines;
        BankBox focus;
    };
    const std::vector<Case> cases = {
        {"", "", {banktext::CodeBlank, banktext::NameBlank}, BankBox::Code},
        {"051000", "Some Bank", {banktext::CodeShort}, BankBox::Code},
        {"0510001", "Some Bank", {banktext::CodeTaken}, BankBox::Code},
        {"0510002", " ", {banktext::NameBlank}, BankBox::Name},
        {"0510002", "Some Bank", {}, BankBox::None},
        {"0510002", "Some^Bank", {"=> The box \"Bank Name\" may not hold \"^\", a line break or another control character."},
         BankBox::Name},
        {"0510002", "Some\nBank", {"=> The box \"Bank Name\" may not hold \"^\", a line break or another control character."},
         BankBox::Name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const BankFaults f = checkBankAddition(c.code, c.name);
        EXPECT_EQ(f.lines, c.lines);
        EXPECT_EQ(f.focus, c.focus);
    }
    EXPECT_EQ(checkBankName("").lines, QStringList{banktext::NameBlank});
    EXPECT_TRUE(checkBankName("Bank").ok());
    EXPECT_EQ(checkBankName("Bank\r").focus, BankBox::Name);

    ui::ScriptedMessageBoxes boxes;
    // False means that faults were shown. The two lines share one box, joined by a carriage return
    // and line feed.
    EXPECT_FALSE(showBankFaults(checkBankAddition("", "")));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text, "=> Bank Code can't be Blank \r\n=> Name of Bank can't be Blank");
    EXPECT_EQ(boxes.records()[0].flags, ui::style::Exclamation);
    EXPECT_EQ(boxes.records()[0].title, ui::productName());
}

TEST_F(BankMasterTest, BranchesAreAddedRewrittenAndDeletedByCode) {
    ASSERT_TRUE(Table::exists(root + "bankmast"));
    EXPECT_TRUE(Table::open(root + "bankmast").hasTag("bankcode"));
    addBank({"0510001", "Sbi Main", "Delhi"});
    addBank({"6390002", "Canara Bank", "Mumbai"});
    EXPECT_EQ(bankCount(), 2);

    EXPECT_TRUE(modifyBank({"0510001", "Sbi Parliament Street", "New Delhi"}));
    // An unknown code returns false and adds no row: the list read next still has two entries.
    EXPECT_FALSE(modifyBank({"9999999", "Nobody", ""}));
    std::vector<Bank> all = banks();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].code, "0510001");
    EXPECT_EQ(all[0].name, "Sbi Parliament Street");
    EXPECT_EQ(all[0].address, "New Delhi");

    // Delete takes every row of the code; the rows stay hidden in the file
    addBank({"6390002", "Canara Bank Second", "Pune"});
    // The code now stands in two rows, the Canara branch from the start and the one just added,
    // and the result counts both.
    EXPECT_EQ(deleteBank("6390002"), 2);
    EXPECT_EQ(bankCount(), 1);
    // recCount includes rows marked deleted: three were appended and two deleted, so the file
    // keeps three while bankCount gives one.
    EXPECT_EQ(Table::open(root + "bankmast").recCount(), 3u);
    EXPECT_FALSE(bankExists("6390002"));
    EXPECT_TRUE(checkBankAddition("6390002", "Canara Bank").ok());   // a deleted code may be added again

    // one list for every company
    shell::globals().xccode = "OTHER";
    EXPECT_EQ(banks().size(), 1u);
}

// Only a letter at the start or after a space becomes a capital and the rest become lower case, so
// "m.g." turns into "M.g." and not "M.G.". Double spaces are kept.
TEST(BankProperCase, EveryWordStartsWithACapital) {
    EXPECT_EQ(properCase("STATE BANK OF INDIA"), "State Bank Of India");
    EXPECT_EQ(properCase("punjab national  bank"), "Punjab National  Bank");
    EXPECT_EQ(properCase("m.g. road-2"), "M.g. Road-2");
    EXPECT_EQ(properCase(""), "");
}

// Follows one branch through the window: refused, added, listed, picked, rewritten, picked again
// and deleted. Each stage relies on the state the one before left, so the order matters.
TEST_F(BankMasterTest, TheWindowAddsPicksAndRewrites) {
    BankMasterWindow w;
    ASSERT_TRUE(w.load());
    w.show();
    QApplication::setActiveWindow(&w);
    settle();
    EXPECT_FALSE(w.grid()->isVisible());
    EXPECT_FALSE(w.modifyButton()->isEnabled());
    EXPECT_FALSE(w.deleteButton()->isEnabled());

    // a six-digit code is refused; the code box takes digits only
    w.codeBox()->setText("05100");
    // insert goes through the box's input check, as typing does. The letter is dropped and the
    // digit taken, so "05100" becomes "051001", still one digit short.
    w.codeBox()->insert("x");
    w.codeBox()->insert("1");
    EXPECT_EQ(w.codeBox()->text(), "051001");
    w.nameBox()->setText("Sbi Main");
    {
        ui::ScriptedMessageBoxes boxes;
        w.addButton()->click();
        settle();
        EXPECT_EQ(boxes.texts(), QStringList{banktext::CodeShort});
        EXPECT_TRUE(w.codeBox()->hasFocus());
    }
    EXPECT_EQ(bankCount(), 0);

    w.codeBox()->setText("0510001");
    // The name box must hold the focus before its text is set, because the proper case is applied
    // when the focus leaves it.
    w.nameBox()->setFocus();
    w.nameBox()->setText("state bank of india");
    w.addressBox()->setFocus();   // leaving the name box gives it proper case
    settle();
    EXPECT_EQ(w.nameBox()->text(), "State Bank Of India");
    w.addButton()->click();
    settle();
    ASSERT_EQ(bankCount(), 1);
    EXPECT_EQ(banks()[0].name, "State Bank Of India");
    EXPECT_TRUE(w.codeBox()->text().isEmpty());
    EXPECT_FALSE(w.grid()->isVisible());

    // F1 - List of Banks: shown, not to be picked
    w.listButton()->click();
    settle();
    EXPECT_TRUE(w.grid()->isVisible());
    // Shown from the list button the grid is disabled, and the focus stays in the code box so that
    // typing can go on.
    EXPECT_FALSE(w.grid()->isEnabled());
    EXPECT_TRUE(w.codeBox()->hasFocus());

    // Modify / Delete: Enter on a code cell picks the branch and hides the list
    w.modifyDeleteButton()->click();
    settle();
    ASSERT_TRUE(w.grid()->isEnabled());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once and doesn't take ownership, so an event on the stack will
    // do. settle then handles what the pick has posted.
    QApplication::sendEvent(w.grid(), &enter);
    settle();
    EXPECT_EQ(w.codeBox()->text(), "0510001");
    // The code identifies the rows that Modify rewrites, so it is locked while a picked branch is
    // open. Adding is closed for the same time.
    EXPECT_FALSE(w.codeBox()->isEnabled());
    EXPECT_FALSE(w.addButton()->isEnabled());
    EXPECT_TRUE(w.modifyButton()->isEnabled());
    EXPECT_FALSE(w.grid()->isVisible());
    EXPECT_TRUE(w.nameBox()->hasFocus());

    w.nameBox()->clear();
    {
        ui::ScriptedMessageBoxes boxes;
        w.modifyButton()->click();
        settle();
        // A blank name is refused here as well, and the branch stays picked, so the corrected name
        // below can be saved with another click.
        EXPECT_EQ(boxes.texts(), QStringList{banktext::NameBlank});
    }
    w.nameBox()->setText("Sbi Parliament Street");
    w.addressBox()->setText("New Delhi");
    w.modifyButton()->click();
    settle();
    EXPECT_EQ(banks()[0].name, "Sbi Parliament Street");
    EXPECT_TRUE(w.grid()->isVisible());   // shown after Modify
    EXPECT_TRUE(w.codeBox()->isEnabled());
    EXPECT_FALSE(w.deleteButton()->isEnabled());
    // Column 1 of the first row holds the name. Reading it through the model shows that the list
    // was refreshed and not just the table.
    EXPECT_EQ(w.grid()->model()->index(0, 1).data().toString(), "Sbi Parliament Street");

    // a click on a code cell picks and leaves the list shown; Delete asks nothing
    w.pickRow(0, false);
    EXPECT_TRUE(w.grid()->isVisible());
    // Its empty record list afterwards shows that Delete raised no box, neither a question nor a
    // notice.
    ui::ScriptedMessageBoxes none;
    w.deleteButton()->click();
    settle();
    EXPECT_TRUE(none.records().empty());
    EXPECT_EQ(bankCount(), 0);
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);
    EXPECT_TRUE(w.grid()->isVisible());   // left as it was
}
