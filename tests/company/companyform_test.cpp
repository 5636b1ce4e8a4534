// The company form: the Save button's checks with their exact lines and the box that
// gets the focus, the checks on entering boxes, what leaving a box does, and the
// window's wiring (modes, lists, password boxes, closing).
#include "company/companyform.h"
#include "platform/paths/paths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>

#include <functional>

#include "company/companyform_fixture.h"
#include "company/companyform_form.h"
#include "company/companysave.h"
#include "fixtures/qtapp.h"
#include "shell/companylock.h"
#include "platform/ui/messagebox.h"
#include "shell/mainmenu.h"
#include "shell/textreport.h"

using namespace tav;
using namespace tav::company;
using tav::ui::ScriptedMessageBoxes;

namespace {

// Forms can't be built without a QApplication, so the environment is registered before gtest
// starts the tests.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// processEvents alone leaves objects handed to deleteLater alive when no event loop is running, so
// deferred deletions are sent explicitly. Without that a closed form would linger and the QPointer
// checks below would fail.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class CompanyFormTest : public test::AppFolderTest {
protected:
    // A company of the code in the open year and the two after it.
    void addCompany(const std::string& code, const std::string& year = "2026-27") {
        // Swallows the boxes of the save, so they neither wait for a user nor mix with those a
        // test collects.
        ScriptedMessageBoxes quiet;
        shell::globals().xyear = year;
        ASSERT_EQ(createCompany(test::validCompany(code), year, ui::boxes()), SaveResult::Saved);
        // Whatever year was asked for, the test goes on in 2026-27 with no company open, just as
        // after SetUp.
        shell::globals().xyear = "2026-27";
        shell::globals().xccode.clear();
    }
};

// One row of the Save table. A focus of nullopt means that the check passes. ownMessages, when
// given, is the complete list of boxes expected; when it is empty, the expected box is built from
// the lines.
struct SaveCase {
    const char* what;
    std::function<void(CompanyFields&)> change;
    std::vector<std::string> lines;   // the collected box's lines
    std::optional<Box> focus;
    std::vector<std::string> ownMessages = {};   // the format tests' own boxes, in order
    int mode = kModeNew;
};

}  // namespace

// Each case changes a valid company in one respect and checks three things: the lines collected,
// the box that gets the focus and the message boxes shown.
TEST_F(CompanyFormTest, SaveChecksCollectTheirLinesAndSendTheFocusToTheFirstFault) {
    addCompany("OLD01");
    // a code that lives only in another year (its open-year row deleted and packed away)
    addCompany("OTH01", "2027-28");

    const std::string tanFormat = " TAN is not in Proper Format XXXX11111X";
    const std::string panFormat = " PAN is not in Proper Format XXXXX1111X";
    // Some expectations depend on what comes earlier. The telephone and mobile lines end in "No"
    // when they come first and in "no" after another line. A TAN in the wrong format adds no line,
    // but it shows its own box and takes the focus even from a blank name. Existing codes are
    // refused in New, whatever their case, yet accepted in Modify and Delete, where the company's
    // own row is meant.
    const std::vector<SaveCase> cases = {
        {"everything typed", [](CompanyFields&) {}, {}, std::nullopt},
        {"empty code", [](CompanyFields& f) { f.code = ""; }, {"=> Code can't be Blank "}, Box::vccode},
        {"short code", [](CompanyFields& f) { f.code = "AB12"; }, {"=> Code can't be Less than 5 Characters "}, Box::vccode},
        {"code of the year", [](CompanyFields& f) { f.code = "old01"; }, {"=>This code is already entered"}, Box::vccode},
        {"code of another year", [](CompanyFields& f) { f.code = "OTH01"; },
         {"=>This code is already entered for 2027-28"}, Box::vccode},
        {"own code in Modify", [](CompanyFields& f) { f.code = "OLD01"; }, {}, std::nullopt, {}, kModeModify},
        {"own code in Delete", [](CompanyFields& f) { f.code = "OLD01"; }, {}, std::nullopt, {}, kModeDelete},
        {"blank name", [](CompanyFields& f) { f.name = "   "; }, {"=> Name can't be Blank"}, Box::vcname},
        {"no PIN", [](CompanyFields& f) { f.pin = ""; }, {"=> Pin Number can't be Blank"}, Box::vcpin},
        {"short PIN", [](CompanyFields& f) { f.pin = "11000"; }, {"=> Enter proper Pin Number"}, Box::vcpin},
        {"no STD code", [](CompanyFields& f) { f.stdCode = ""; }, {"=> Enter STD Code"}, Box::vcfax},
        {"telephone first", [](CompanyFields& f) { f.telephone = ""; }, {"=> Enter Telephone No"}, Box::vcctele},
        {"telephone after another line", [](CompanyFields& f) { f.stdCode = f.telephone = ""; },
         {"=> Enter STD Code", "=> Enter Telephone no"}, Box::vcfax},
        {"mobile first", [](CompanyFields& f) { f.mobile = ""; }, {"=> Enter Mobile No"}, Box::vc_r_tele},
        {"mobile after another line", [](CompanyFields& f) { f.telephone = f.mobile = ""; },
         {"=> Enter Telephone No", "=> Enter Mobile no"}, Box::vcctele},
        {"no e-mail", [](CompanyFields& f) { f.email = ""; }, {"=> Enter proper Email address"}, Box::Text5},
        {"no TAN", [](CompanyFields& f) { f.tan = ""; }, {"=> TAN Number is Blank"}, Box::vtan_no},
        {"TAN of 9", [](CompanyFields& f) { f.tan = "DELA12345"; }, {"=> Enter proper TAN Number"}, Box::vtan_no},
        {"TAN of 10 in the wrong format", [](CompanyFields& f) { f.tan = "1234567890"; }, {}, Box::vtan_no,
         {tanFormat}},
        {"wrong TAN format wins the focus", [](CompanyFields& f) { f.name = ""; f.tan = "12345ABCDE"; },
         {"=> Name can't be Blank"}, Box::vtan_no, {"=> Name can't be Blank", tanFormat}},
        {"company without PAN", [](CompanyFields& f) { f.pan = ""; }, {"=> PAN Number is Blank"}, Box::vcpan_no},
        {"company with a short PAN", [](CompanyFields& f) { f.pan = "AAACA12"; }, {"=> Enter proper PAN Number"},
         Box::vcpan_no},
        {"firm without PAN", [](CompanyFields& f) { f.category = 16; f.pan = ""; }, {"=> PAN Number is Blank"},
         Box::vcpan_no},
        {"government without PAN", [](CompanyFields& f) { f.category = 1; f.pan = ""; }, {}, std::nullopt},
        {"local authority without PAN", [](CompanyFields& f) { f.category = 8; f.pan = ""; }, {}, std::nullopt},
        {"no responsible PAN", [](CompanyFields& f) { f.personPan = ""; }, {"=> PAN Number is Blank"}, Box::vc_r_pan},
        {"short responsible PAN", [](CompanyFields& f) { f.personPan = "ABCPK12"; }, {"=> Enter proper PAN Number"},
         Box::vc_r_pan},
        {"responsible PAN in the wrong format", [](CompanyFields& f) { f.personPan = "1234567890"; },
         {"=> Enter proper PAN Number"}, Box::vc_r_pan, {panFormat, "=> Enter proper PAN Number"}},
        {"everything empty",
         [](CompanyFields& f) {
             // Also empties the category and the answers that have defaults. The two equal PAN
             // lines are the company's own and the responsible person's.
             f = CompanyFields{};
         },
         {"=> Code can't be Blank ", "=> Name can't be Blank", "=> Pin Number can't be Blank", "=> Enter STD Code",
          "=> Enter Telephone no", "=> Enter Mobile no", "=> Enter proper Email address", "=> TAN Number is Blank",
          "=> PAN Number is Blank", "=> PAN Number is Blank"},
         Box::vccode},
    };

    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so one case's change can't reach the next. NEW01 is a code
        // that no company made above uses.
        CompanyFields f = test::validCompany("NEW01");
        c.change(f);
        ScriptedMessageBoxes boxes;
        const SaveCheck check = checkBeforeSave(f, c.mode, "2026-27", ui::boxes());
        EXPECT_EQ(check.lines, c.lines);
        EXPECT_EQ(check.focus, c.focus);
        // Passing hangs on the focus and not on the lines: the TAN in the wrong format collects no
        // line and still must stop the save.
        EXPECT_EQ(check.passed(), !c.focus.has_value());

        // what was shown: the format tests' own boxes, and the collected lines in one box
        std::vector<std::string> shown;
        for (const auto& r : boxes.records()) shown.push_back(r.text.toStdString());
        // The order of boxes is part of the expectation. The TAN format box follows the collected
        // lines, while the responsible person's PAN format box comes before them. Without own
        // messages the lines are joined: a missing STD code and telephone give "=> Enter STD
        // Code", a line break and "=> Enter Telephone no".
        std::vector<std::string> expected = c.ownMessages;
        if (expected.empty() && !c.lines.empty()) {
            std::string joined;
            for (const auto& l : c.lines) joined += (joined.empty() ? "" : "\n") + l;
            expected.push_back(joined);
        }
        EXPECT_EQ(shown, expected);
        for (const auto& r : boxes.records()) {
            // The arrow marks the collected box. The format tests' boxes have no arrow, and their
            // style isn't checked here.
            if (r.text.startsWith("=>")) {
                EXPECT_EQ(r.flags, ui::style::Exclamation);
            }
        }
    }
}

// Entering a box checks the ones that must be filled before it, and a fault sends the focus back
// to the box at fault. It gives one message at a time, where Save collects them.
TEST_F(CompanyFormTest, EnteringABoxChecksWhatMustStandBeforeIt) {
    addCompany("OLD01");
    // message and back go together: both set when entry is refused, both nullopt when it is
    // allowed. The two address cases show that the first line asks for a name and the second
    // doesn't.
    struct Case {
        const char* what;
        Box box;
        std::function<void(CompanyFields&)> change;
        int mode;
        std::optional<std::string> message;
        std::optional<Box> back;
    } cases[] = {
        {"name without code", Box::vcname, [](CompanyFields& f) { f.code = ""; }, kModeNew, "Code can't be blank", Box::vccode},
        {"name after a code of 4", Box::vcname, [](CompanyFields& f) { f.code = "ab12"; }, kModeNew,
         "Code can't be Less than 5 Characters", Box::vccode},
        {"name after a code of the year", Box::vcname, [](CompanyFields& f) { f.code = "old01"; }, kModeNew,
         "This code is already entered", Box::vccode},
        {"name in Modify", Box::vcname, [](CompanyFields& f) { f.code = "OLD01"; }, kModeModify, std::nullopt, std::nullopt},
        {"first address line without a name", Box::vcadd1, [](CompanyFields& f) { f.name = ""; }, kModeNew,
         "Name can't be blank", Box::vcname},
        {"second address line without a name", Box::vcadd2, [](CompanyFields& f) { f.name = ""; }, kModeNew,
         std::nullopt, std::nullopt},
        {"state after a short PIN", Box::vcstate, [](CompanyFields& f) { f.pin = "11000"; }, kModeNew,
         "Enter valid Pin Code", Box::vcpin},
        {"state after a full PIN", Box::vcstate, [](CompanyFields&) {}, kModeNew, std::nullopt, std::nullopt},
        {"responsible state without PIN", Box::vc_r_state, [](CompanyFields& f) { f.personPin = ""; }, kModeNew,
         "Enter valid Pin Code", Box::vc_r_pin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanyFields f = test::validCompany("NEW01");
        c.change(f);
        ScriptedMessageBoxes boxes;
        // The result names the box to return to, not the one being entered: a state list after a
        // PIN of five digits gives back the PIN box.
        EXPECT_EQ(enterBox(c.box, f, c.mode, "2026-27", ui::boxes()), c.back);
        if (c.message) {
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text.toStdString(), *c.message);
            EXPECT_EQ(boxes.records()[0].flags, ui::style::Exclamation);
        } else {
            EXPECT_TRUE(boxes.records().empty());
        }
    }
}

TEST_F(CompanyFormTest, NamesWithTheFieldMarkOrControlCharactersAndUnsafeCodesAreRefusedOnLeaving) {
    // Accented letters are single Windows-1252 bytes here and must pass, while tab, line break and
    // NUL are refused. The NUL case states its length of 4, because a plain literal would end at
    // "Ram".
    struct Case {
        Box box;
        std::string typed;
        std::string told;   // empty: taken
    } cases[] = {
        {Box::vcname, "Gr\xFCn ^ Traders", "The box \"Company Name\" may not hold \"^\", a line break or another control character."},
        {Box::vcname, "Gr\xFCn\r\nTraders", "The box \"Company Name\" may not hold \"^\", a line break or another control character."},
        {Box::vc_r_person, "Jos\xE9\tM\xFCller",
         "The box \"Person responsible for deducting tax Name\" may not hold \"^\", a line break or another control character."},
        {Box::vc_r_son, std::string("Ram\0", 4), "The box \"Father's name\" may not hold \"^\", a line break or another control character."},
        {Box::vccode, "ab/12", paths::refusedCodeMessage("company code", "AB/12")},
        {Box::vccode, "..\\x1", paths::refusedCodeMessage("company code", "..\\X1")},
        {Box::vcname, "Gr\xFCn Traders (P) Ltd.", ""},
        {Box::vc_r_person, "Jos\xE9 M\xFCller", ""},
        {Box::vccode, "abc12", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedMessageBoxes boxes;
        // Only the box being left is filled. The expression below picks the field that belongs to
        // it, with the code as the fallback.
        CompanyFields f;
        *(c.box == Box::vcname ? &f.name : c.box == Box::vc_r_person ? &f.person : c.box == Box::vc_r_son ? &f.fatherName : &f.code) = c.typed;
        // The refused codes are quoted in capitals though typed in lower case, so the change of
        // case comes before the check.
        const std::optional<Box> back = leaveBox(c.box, f, ui::boxes());
        if (c.told.empty()) {
            EXPECT_EQ(back, std::nullopt);
            EXPECT_TRUE(boxes.records().empty());
        } else {
            // Unlike the TAN and PAN format tests, a refused character keeps the focus in the box
            // being left.
            EXPECT_EQ(back, c.box);
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text.toStdString(), c.told);
        }
    }
    // and Save lists them
    ScriptedMessageBoxes quiet;
    CompanyFields f;
    f.name = "A^B";
    // The other fields are empty and bring lines of their own, so the test looks for its line
    // instead of comparing the whole list.
    const SaveCheck check = checkBeforeSave(f, 1, "2026-27", ui::boxes());
    EXPECT_NE(std::find(check.lines.begin(), check.lines.end(),
                        "=> The box \"Company Name\" may not hold \"^\", a line break or another control character."),
              check.lines.end());
}

// One set of fields goes through the boxes in turn, so later steps see what earlier ones left.
// That is how the copies to the responsible person are shown to happen once and not again.
TEST_F(CompanyFormTest, LeavingBoxesAppliesTheirCaseAndCopies) {
    ScriptedMessageBoxes boxes;
    CompanyFields f;
    f.code = "abc12";
    leaveBox(Box::vccode, f, ui::boxes());
    EXPECT_EQ(f.code, "ABC12");
    // The literals are split because a hex escape swallows any hex digits that follow, such as the
    // c of "ckerei". The bytes show that upper case isn't a fixed offset: 0xE4 becomes 0xC4, but
    // 0x9A becomes 0x8A, 0xFF becomes 0x9F, and the division sign 0xF7 has to stay as it is.
    f.name = "b\xE4" "ckerei m\xFCller \x9A" "a\xFF \xF7 pvt ltd";   // stored Windows-1252
    leaveBox(Box::vcname, f, ui::boxes());
    EXPECT_EQ(f.name, "B\xC4" "CKEREI M\xDCLLER \x8A" "A\x9F \xF7 PVT LTD");

    f.address[0] = "12, m.g. ROAD";
    leaveBox(Box::vcadd1, f, ui::boxes());
    // Words are split at spaces, so "m.g." becomes "M.g." and ROAD becomes Road. The responsible
    // person's first line was empty and receives the finished text, not the typed one.
    EXPECT_EQ(f.address[0], "12, M.g. Road");
    EXPECT_EQ(f.personAddress[0], "12, M.g. Road");
    // a responsible person's line already there is never overwritten
    f.address[0] = "new house";
    leaveBox(Box::vcadd1, f, ui::boxes());
    EXPECT_EQ(f.address[0], "New House");
    EXPECT_EQ(f.personAddress[0], "12, M.g. Road");
    f.address[3] = "sector 4";
    leaveBox(Box::vcadd4, f, ui::boxes());
    // The fourth line of that address is still empty although the first is filled: each line is
    // copied on its own.
    EXPECT_EQ(f.personAddress[3], "Sector 4");

    f.pin = "110001";
    leaveBox(Box::vcpin, f, ui::boxes());
    EXPECT_EQ(f.personPin, "110001");
    f.pin = "400001";
    leaveBox(Box::vcpin, f, ui::boxes());
    // The second PIN doesn't replace the first, because the responsible person's PIN was no longer
    // empty.
    EXPECT_EQ(f.personPin, "110001");

    f.email = "Accounts@ACME.in";
    leaveBox(Box::Text5, f, ui::boxes());
    EXPECT_EQ(f.email, "accounts@acme.in");
    f.person = "RAVI kumar";
    leaveBox(Box::vc_r_person, f, ui::boxes());
    EXPECT_EQ(f.person, "Ravi Kumar");
    f.personPan = "abcpk1234e";
    leaveBox(Box::vc_r_pan, f, ui::boxes());
    EXPECT_EQ(f.personPan, "ABCPK1234E");
    EXPECT_TRUE(boxes.records().empty());

    // the TAN's and PAN's format tests speak for themselves and keep the focus where it went
    f.tan = "dela1234xb";
    // Ten characters, but the ninth is a letter where the format wants a digit. The message
    // appears and the result is still nullopt, so the focus moves on; Save stops it later.
    EXPECT_EQ(leaveBox(Box::vtan_no, f, ui::boxes()), std::nullopt);
    EXPECT_EQ(f.tan, "DELA1234XB");
    f.pan = "aaaca1234b";
    EXPECT_EQ(leaveBox(Box::vcpan_no, f, ui::boxes()), std::nullopt);
    EXPECT_EQ(f.pan, "AAACA1234B");
    // One text in total: the wrong TAN spoke and the good PAN kept silent.
    EXPECT_EQ(boxes.texts(), QStringList{" TAN is not in Proper Format XXXX11111X"});
}

// Covers the GSTN's length check on leaving, and the GST answer that opens or empties the box.
TEST_F(CompanyFormTest, TheGstAnswerRulesTheGstnBox) {
    CompanyFields f;
    f.gstn = "07aaaca1234b1z";
    {
        ScriptedMessageBoxes boxes;
        // 14 characters send the focus back to the GST list, each time
        EXPECT_EQ(leaveBox(Box::gstn, f, ui::boxes()), Box::gst);
        EXPECT_EQ(leaveBox(Box::gstn, f, ui::boxes()), Box::gst);
        // The text is put in capitals even though its length is refused.
        EXPECT_EQ(f.gstn, "07AAACA1234B1Z");
        ASSERT_EQ(boxes.records().size(), 2u);
        EXPECT_EQ(boxes.records()[0].text, "Please enter proper GSTN No.");
        EXPECT_EQ(boxes.records()[0].flags, ui::style::Information);
    }
    {
        ScriptedMessageBoxes boxes;
        // The fifteenth character makes the number long enough, and leaving the box is then
        // silent.
        f.gstn = "07AAACA1234B1Z5";
        EXPECT_EQ(leaveBox(Box::gstn, f, ui::boxes()), std::nullopt);
        EXPECT_TRUE(boxes.records().empty());
    }
    EXPECT_TRUE(gstnEnabled(kGstYes));
    // Choosing No throws the number away instead of merely closing the box, so a later save can't
    // store it.
    chooseGst(kGstNo, f);
    EXPECT_TRUE(f.gstn.empty());
    EXPECT_FALSE(gstnEnabled(kGstNo));
    // Zero, which is neither answer, keeps the box closed as well.
    EXPECT_FALSE(gstnEnabled(0));
}

// Walks the positions 1 to 16. The first eight open the government boxes and send the focus to the
// PAO code; from 9 on the boxes stay closed and the focus isn't moved.
TEST_F(CompanyFormTest, OnlyGovernmentCategoriesOpenTheirBoxes) {
    for (int position = 1; position <= 16; ++position) {
        CompanyFields f;
        const std::optional<Box> next = chooseCategory(position, f);
        EXPECT_EQ(f.category, position);
        EXPECT_EQ(governmentBoxesEnabled(position), position <= 8) << position;
        EXPECT_EQ(next, position <= 8 ? std::optional<Box>(Box::paocode) : std::nullopt) << position;
    }
    // Position 0, no category chosen, counts as closed although it is below 8.
    EXPECT_FALSE(governmentBoxesEnabled(0));
}

// Closes the form's session three ways and looks at the globals and at the tags of one table,
// which tell whether the index set was built.
TEST_F(CompanyFormTest, ClosingLeavesNoCompanyOpen) {
    addCompany("OLD01");
    shell::Globals& g = shell::globals();
    // Company > New while OLD01 was open, closed without saving: OLD01 is indexed
    g.xccode = "OLD01";
    g.xcname = "ACME TOOLS LIMITED";
    g.xchoice = kModeNew;
    g.xpassword = "S1:secret";
    const std::string dp = companyDir("OLD01") + "dp_trans";
    {
        dbf::Table t = dbf::Table::open(dp, dbf::OpenMode::Exclusive);
        // The tags are removed first, so the six found after closing must come from the closing
        // itself. The block ends before the call, so the exclusive handle on the table is gone by
        // then.
        t.deleteAllTags();
    }
    closeCompanyForm(kModeNew, ui::boxes());
    EXPECT_EQ(g.xchoice, 0);
    EXPECT_TRUE(g.xccode.empty());
    EXPECT_TRUE(g.xcname.empty());
    EXPECT_TRUE(g.xpassword.empty());
    EXPECT_EQ(test::tagNamesOf(dp).size(), 6u);

    // no index set after Delete, nor without a company
    {
        dbf::Table t = dbf::Table::open(dp, dbf::OpenMode::Exclusive);
        t.deleteAllTags();
    }
    // The first closing emptied the code, so it is set again; otherwise the Delete case would pass
    // merely because no company was open.
    g.xccode = "OLD01";
    closeCompanyForm(kModeDelete, ui::boxes());
    EXPECT_TRUE(test::tagNamesOf(dp).empty());
    // No code is set again before this call, as it stands for closing with no company open.
    closeCompanyForm(kModeModify, ui::boxes());
    EXPECT_TRUE(test::tagNamesOf(dp).empty());
    EXPECT_EQ(noCompanyCaption("2026-27"), " | 2026-27 |   Tavrolenix - Software on Tax Deducted At Source");
}

// ---------------------------------------------------------------- the window

namespace {

// The focus comes first, so the previous box is left and applies its rules. This box's own rules
// run when the focus next moves on.
void typeInto(QLineEdit* e, const std::string& text) {
    e->setFocus(Qt::OtherFocusReason);
    e->setText(QString::fromStdString(text));
}

// Both halves of the keystroke are sent, as a real keyboard would. sendEvent doesn't take
// ownership, so the events can live on the stack.
void key(QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    settle();
}

// Save, its checks run as the button takes the focus: every one passes.
void saveWithoutAMessage(CompanyForm* form) {
    ScriptedMessageBoxes boxes;
    // click alone doesn't move the focus, and the checks hang on the button receiving it, so the
    // focus is set first.
    form->saveButton()->setFocus(Qt::TabFocusReason);
    settle();
    form->saveButton()->click();
    settle();
    // The click may have destroyed the form, so nothing after it touches the pointer. Callers
    // watch the form through a QPointer.
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
}

}  // namespace

// Takes a new company from the menu's opener to the stored row. Lists, keys and enabling are tried
// on the empty form first, then a save with nothing typed, then one that succeeds.
TEST_F(CompanyFormTest, NewCompanyThroughTheWindow) {
    QMainWindow main;
    shell::setMainWindow(&main);
    // SetUp cleared the openers, so they must be registered before one can be run by name.
    registerCompanyFormOpeners();
    shell::globals().xchoice = kModeNew;
    ASSERT_TRUE(shell::runOpener("ncomp"));
    settle();
    // The opener doesn't hand back the form, and the active window may be absent or another one.
    // The loop below then searches the top-level windows.
    auto* form = QApplication::activeWindow() ? qobject_cast<CompanyForm*>(QApplication::activeWindow()) : nullptr;
    if (!form)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CompanyForm*>(w)) form = c;
    ASSERT_NE(form, nullptr);
    // Becomes null when the form is destroyed, which is how the test tells a closed form from one
    // still open.
    QPointer<CompanyForm> alive(form);
    QApplication::setActiveWindow(form);
    settle();

    EXPECT_EQ(form->windowTitle(), "New Company");
    EXPECT_TRUE(form->lineEdit(Box::vccode)->isEnabled());
    EXPECT_TRUE(form->cancelButton()->isVisible());
    EXPECT_EQ(form->saveButton()->text(), "Save");
    EXPECT_EQ(form->lineEdit(Box::password)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->lineEdit(Box::itpassword)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->lineEdit(Box::vccode)->maxLength(), 5);
    // The defaults of a new company: list index 8 is the ninth category, a company, so the
    // government boxes start closed.
    EXPECT_EQ(form->list(Box::vcat)->currentText(), "K - Company");
    EXPECT_EQ(form->list(Box::vcstate)->currentIndex(), 8);
    EXPECT_EQ(form->list(Box::gst)->currentText(), "Y - Yes");
    EXPECT_EQ(form->list(Box::vcaddchange)->currentText(), "N - No");
    EXPECT_FALSE(form->widget(Box::paocode)->isEnabled());
    EXPECT_FALSE(form->companyList()->isVisible());
    EXPECT_EQ(form->statusLine()->text(), "Enter Code Minimum 5 Characters, Press F1 for existing code");

    // F1 in the code box shows the company list; Esc hides it again
    key(form->lineEdit(Box::vccode), Qt::Key_F1);
    EXPECT_TRUE(form->companyList()->isVisible());
    // Escape goes to the form, not to the code box, and hides the list without closing the window.
    key(form, Qt::Key_Escape);
    EXPECT_FALSE(form->companyList()->isVisible());

    // a government category opens its boxes and goes to "PAO Code"
    form->list(Box::vcat)->setCurrentIndex(0);
    settle();
    EXPECT_TRUE(form->widget(Box::paocode)->isEnabled());
    EXPECT_TRUE(form->widget(Box::min)->isEnabled());
    EXPECT_TRUE(form->widget(Box::paocode)->hasFocus());
    // List indexes count from zero and categories from one: index 0 above was category 1, a
    // government one, and index 8 is category 9.
    form->list(Box::vcat)->setCurrentIndex(8);
    settle();
    EXPECT_FALSE(form->widget(Box::ainreg)->isEnabled());

    // "N - No" empties and closes the GSTN box
    form->lineEdit(Box::gstn)->setText("07AAACA1234B1Z5");
    form->list(Box::gst)->setCurrentIndex(1);
    settle();
    EXPECT_FALSE(form->widget(Box::gstn)->isEnabled());
    EXPECT_TRUE(form->lineEdit(Box::gstn)->text().isEmpty());
    form->list(Box::gst)->setCurrentIndex(0);
    settle();
    EXPECT_TRUE(form->widget(Box::gstn)->isEnabled());

    // Save with nothing typed: one box of lines, the focus on the code box, nothing saved
    {
        ScriptedMessageBoxes boxes;
        // Giving the button the focus is enough to run the checks, before any click.
        form->saveButton()->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_FALSE(boxes.records().empty());
        EXPECT_TRUE(boxes.records()[0].text.startsWith("=> Code can't be Blank "));
        EXPECT_TRUE(form->lineEdit(Box::vccode)->hasFocus());
        form->saveButton()->click();
        settle();
        // The click after a failed check must leave the form open, with what was typed still in
        // it.
        EXPECT_TRUE(alive);
    }

    // typed as a user types: lower case where upper case is stored
    {
        ScriptedMessageBoxes boxes;
        CompanyFields typed = test::validCompany("abc12");
        typed.name = "acme tools limited";
        typed.password = "Cpc Pass1";
        // Fills the boxes in one go, which doesn't pass through them one by one. The three lines
        // that follow enter text with the focus, so the rules for leaving a box run on them.
        form->setFields(typed);
        typeInto(form->lineEdit(Box::vccode), "abc12");
        typeInto(form->lineEdit(Box::vcname), "acme tools limited");
        typeInto(form->lineEdit(Box::vcadd1), "12 park street");
        form->saveButton()->setFocus(Qt::TabFocusReason);
        settle();
        // Nothing may have been shown by now: moving to the button both left the last box and ran
        // the Save checks.
        EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(form->lineEdit(Box::vccode)->text(), "ABC12");
        EXPECT_EQ(form->lineEdit(Box::vcname)->text(), "ACME TOOLS LIMITED");
        EXPECT_EQ(form->lineEdit(Box::vcadd1)->text(), "12 Park Street");
        form->saveButton()->click();
        settle();
        EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
    }
    // A successful save closes and destroys the form, and the globals go back to having no
    // company.
    EXPECT_FALSE(alive);
    EXPECT_EQ(shell::globals().xchoice, 0);
    EXPECT_TRUE(shell::globals().xccode.empty());
    EXPECT_EQ(main.windowTitle().toStdString(), noCompanyCaption("2026-27"));

    const dbf::Table company = dbf::Table::open(root + "company");
    // Saving a company in 2026-27 makes rows for that year and the two after it, hence three.
    // Record numbers start at 1.
    EXPECT_EQ(company.liveCount(), 3u);
    EXPECT_EQ(company.record(1).text("cname"), "ACME TOOLS LIMITED");
    EXPECT_EQ(company.record(1).text("cadd1"), "12 Park Street");
    // The stored password has to be in protected form, not the text that was typed.
    EXPECT_TRUE(secrets::isProtected(company.record(1).text("password")));
    // the closing built the new company's index set
    EXPECT_EQ(test::tagNamesOf(companyDir() + "dp_trans").size(), 6u);
    // The main window is a local of this test, so the global pointer is cleared before it goes out
    // of scope.
    shell::setMainWindow(nullptr);
}

// Saves a company, opens it in Modify, changes the city alone and checks that the password, which
// the form never shows, survives the save.
TEST_F(CompanyFormTest, ModifyShowsTheRowsButNeverAPassword) {
    {
        ScriptedMessageBoxes quiet;
        // The values differ from a new company's defaults, so a box left at its default would be
        // noticed. Numbers in the fields are one higher than list indexes: ministry 12 is index
        // 11, state 27 is index 26 and the person's state 19 is index 18.
        CompanyFields f = test::validCompany("ABC12");
        f.category = 1;
        f.paoCode = "Pao 7";
        f.ministry = 12;
        f.state = 27;
        f.personState = 19;
        f.addressChanged = true;
        f.password = "Stored Pw";
        ASSERT_EQ(createCompany(f, "2026-27", ui::boxes()), SaveResult::Saved);
    }
    registerCompanyFormOpeners();
    shell::Globals& g = shell::globals();
    // Mode and code are set before the window is made, because it takes both from the globals.
    g.xchoice = kModeModify;
    g.xccode = "ABC12";
    CompanyForm* form = showCompanyFormWindow();
    QPointer<CompanyForm> alive(form);
    QApplication::setActiveWindow(form);
    settle();

    EXPECT_EQ(form->windowTitle(), "Modify Company");
    EXPECT_FALSE(form->lineEdit(Box::vccode)->isEnabled());
    EXPECT_EQ(form->lineEdit(Box::vccode)->text(), "ABC12");
    EXPECT_FALSE(form->cancelButton()->isVisible());
    // The code can't be changed in Modify, so the focus starts in the name box.
    EXPECT_TRUE(form->lineEdit(Box::vcname)->hasFocus());
    EXPECT_EQ(form->lineEdit(Box::vcname)->text(), "ACME TOOLS LIMITED");
    EXPECT_EQ(form->list(Box::vcat)->currentIndex(), 0);
    EXPECT_TRUE(form->widget(Box::paocode)->isEnabled());
    EXPECT_EQ(form->lineEdit(Box::paocode)->text(), "Pao 7");
    EXPECT_EQ(form->list(Box::min)->currentIndex(), 11);
    EXPECT_EQ(form->list(Box::vcstate)->currentIndex(), 26);
    EXPECT_EQ(form->list(Box::vc_r_state)->currentIndex(), 18);
    EXPECT_EQ(form->list(Box::vcaddchange)->currentText(), "Y - Yes");
    EXPECT_EQ(form->lineEdit(Box::userid)->text(), "ACMEUSER");
    // The password box is empty although a password is stored.
    EXPECT_TRUE(form->lineEdit(Box::password)->text().isEmpty());
    EXPECT_TRUE(form->lineEdit(Box::itpassword)->text().isEmpty());
    EXPECT_EQ(form->lineEdit(Box::Text5)->text(), "accounts@acme.in");

    form->lineEdit(Box::vccity)->setText("Gurgaon");
    saveWithoutAMessage(form);
    EXPECT_FALSE(alive);
    const dbf::Table company = dbf::Table::open(root + "company");
    EXPECT_EQ(company.record(1).text("ccity"), "Gurgaon");
    // The box was empty at the save, and the old password can still be read back: an empty box
    // means unchanged, not erased.
    EXPECT_EQ(secrets::unprotect(company.record(1).text("password")), std::optional<std::string>("Stored Pw"));
}

// The same form, opened from a portal window, must hand the company back: code, lock and caption
// stay, whether it is saved or just closed.
TEST_F(CompanyFormTest, TheSignInFormOfAPortalWindowLeavesTheCompanyOpen) {
    addCompany("ABC12");
    registerCompanyFormOpeners();
    QMainWindow main;
    shell::setMainWindow(&main);
    shell::Globals& g = shell::globals();
    g.xccode = "ABC12";
    g.xcname = "ACME TOOLS LIMITED";
    // Emptied so that the id found after the save can only have come from the form.
    g.xuserid.clear();
    // The lock is taken and then kept, as for a company that is open, so that the test can see
    // whether the form gives it up.
    ASSERT_TRUE(shell::takeCompanyLock("ABC12", ui::boxes()));
    shell::keepCompanyLock("ABC12");
    ASSERT_TRUE(shell::runOpener("ncomp_signin"));
    QPointer<CompanyForm> form;
    // The opener returns only success, so the form is looked up among the top-level windows, and
    // the visibility test passes over hidden ones.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CompanyForm*>(w); c && c->isVisible()) form = c;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Modify Company");
    EXPECT_EQ(form->lineEdit(Box::vccode)->text(), "ABC12");
    // the user id typed and saved reaches the open company's globals
    form->lineEdit(Box::userid)->setText("NEWTRACES");
    saveWithoutAMessage(form);
    EXPECT_FALSE(form);
    // Here the code survives the save, while an ordinary Modify or New leaves it empty. The mode
    // still goes back to 0.
    EXPECT_EQ(g.xccode, "ABC12");
    EXPECT_EQ(g.xuserid, "NEWTRACES");
    EXPECT_EQ(g.xchoice, 0);
    EXPECT_EQ(shell::lockedCompany(), "ABC12");
    EXPECT_TRUE(main.windowTitle().contains("(ABC12)")) << main.windowTitle().toStdString();

    // closed without a save by its close box: still open
    ASSERT_TRUE(shell::runOpener("ncomp_signin"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CompanyForm*>(w); c && c->isVisible()) form = c;
    ASSERT_TRUE(form);
    {
        ScriptedMessageBoxes boxes;
        form->close();
        settle();
    }
    EXPECT_EQ(g.xccode, "ABC12");
    EXPECT_EQ(shell::lockedCompany(), "ABC12");
    // The lock is process-wide and the form rightly left it alone, so the test has to release it
    // itself.
    shell::releaseCompanyLock();
    shell::setMainWindow(nullptr);
}

// Two cases: a Delete answered with No, and a Modify for a code that has no row.
TEST_F(CompanyFormTest, DeleteAsksAndAModeWithoutARowSaysSo) {
    addCompany("ABC12");
    shell::Globals& g = shell::globals();
    g.xchoice = kModeDelete;
    g.xccode = "ABC12";
    {
        CompanyForm* form = showCompanyFormWindow();
        QPointer<CompanyForm> alive(form);
        QApplication::setActiveWindow(form);
        settle();
        EXPECT_EQ(form->windowTitle(), "Delete Company");
        EXPECT_EQ(form->saveButton()->text(), "Delete");
        // The script answers No to the question and Ok to the notice that follows, in the order
        // the boxes appear.
        ScriptedMessageBoxes boxes{ui::answer::No, ui::answer::Ok};
        form->saveButton()->setFocus(Qt::TabFocusReason);
        settle();
        form->saveButton()->click();
        settle();
        EXPECT_EQ(boxes.texts(), (QStringList{"Are you Sure ", "Record Not Deleted"}));
        // The form closes after a refused deletion too, and the three yearly rows are still live.
        EXPECT_FALSE(alive);
        EXPECT_EQ(dbf::Table::open(root + "company").liveCount(), 3u);
    }

    g.xchoice = kModeModify;
    g.xccode = "ZZZ99";
    // This message waits for a key instead of a button, so the Return must be scripted before the
    // window opens.
    shell::ScriptedTextKeys keys{{Qt::Key_Return, QString()}};
    CompanyForm* form = showCompanyFormWindow();
    settle();
    EXPECT_EQ(keys.texts(), QStringList{"This code does not exist !"});
    // The missing row doesn't keep the form from opening: the code asked for is shown and the name
    // stays empty.
    EXPECT_EQ(form->lineEdit(Box::vccode)->text(), "ZZZ99");
    EXPECT_TRUE(form->lineEdit(Box::vcname)->text().isEmpty());
    // In place before closing, so a box raised on the way out doesn't wait for a user.
    ScriptedMessageBoxes boxes;
    form->close();
    settle();
}

// Compares the window's tab chain with the intended order, then walks the first part of it as a
// user would and expects silence.
TEST_F(CompanyFormTest, TabGoesThroughTheBoxesSoThatAnOrdinaryPassRaisesNoCheck) {
    QMainWindow main;
    shell::setMainWindow(&main);
    shell::globals().xchoice = kModeNew;
    auto* form = new CompanyForm;
    QPointer<CompanyForm> alive(form);
    form->show();
    QApplication::setActiveWindow(form);
    settle();

    // the PIN stands before each state list, whose check asks for it
    const std::vector<Box> order = {
        Box::vccode,    Box::vcname,    Box::vcadd1,      Box::vcadd2,     Box::vcadd3,      Box::vcadd4,
        Box::vccity,    Box::vcpin,     Box::vcstate,     Box::vcfax,      Box::vcctele,     Box::Text5,
        Box::vcaddchange, Box::vtan_no, Box::vtds_circle, Box::vcpan_no,   Box::vccircle,    Box::vaocode,
        Box::vcat,      Box::paocode,   Box::ddocode,     Box::min,        Box::min_oth,     Box::paoreg,
        Box::ddoreg,    Box::ainreg,    Box::gst,         Box::gstn,       Box::userid,      Box::password,
        Box::itpassword, Box::vc_r_person, Box::vc_r_son, Box::vc_r_design, Box::vc_r_ad11,  Box::vc_r_ad12,
        Box::vc_r_ad13, Box::vc_r_ad14, Box::vc_r_pin,    Box::vc_r_state, Box::vc_r_fax,    Box::vc_r_tele,
        Box::vc_r_pan,  Box::vc_r_adchan};
    std::vector<QWidget*> expected;
    // The test names boxes and the chain holds widgets, so the order is first translated into
    // pointers.
    for (Box b : order) expected.push_back(form->widget(b));
    std::vector<QWidget*> chain;
    // Qt's focus chain is a ring that also holds disabled widgets and ones that aren't boxes.
    // Those not in the list are skipped, and the walk ends when the listed ones are found or the
    // ring returns to the code box.
    for (QWidget* w = form->widget(Box::vccode); chain.size() < 200; w = w->nextInFocusChain()) {
        if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
        if (chain.size() == expected.size() || w->nextInFocusChain() == form->widget(Box::vccode)) break;
    }
    // Equality covers both order and completeness. The government boxes, closed for a new company,
    // still count, since being disabled doesn't take a widget out of the chain.
    EXPECT_EQ(chain, expected);

    // typing the address block and its PIN, then Tab on to the state list: no message
    ScriptedMessageBoxes boxes;
    const CompanyFields f = test::validCompany("NEW01");
    form->lineEdit(Box::vccode)->setFocus(Qt::OtherFocusReason);
    form->lineEdit(Box::vccode)->setText(QString::fromStdString(f.code));
    form->lineEdit(Box::vcname)->setText("MÜLLER TRADERS");
    form->lineEdit(Box::vcadd1)->setText("Fort");
    form->lineEdit(Box::vccity)->setText("Mumbai");
    form->lineEdit(Box::vcpin)->setText("400001");
    // The texts were set beforehand; moving the focus is what runs the rules. Each step leaves one
    // box and enters the next, so the PIN is already complete when the state list asks for it.
    for (Box b : {Box::vcname, Box::vcadd1, Box::vcadd2, Box::vcadd3, Box::vcadd4, Box::vccity, Box::vcpin,
                  Box::vcstate}) {
        form->widget(b)->setFocus(Qt::TabFocusReason);
        settle();
    }
    // Had the state list refused entry, the focus would be back on the PIN box.
    EXPECT_EQ(QApplication::focusWidget(), form->widget(Box::vcstate));
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join(" | ").toStdString();
    // The form is closed while the main window still exists, and settle then carries out the
    // deferred deletion.
    if (alive) alive->close();
    settle();
    shell::setMainWindow(nullptr);
}
