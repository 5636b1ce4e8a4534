// New employee: the checks of Save in their order with the box each leaves the
// focus in, the code unique over all years, and what Save writes: rows for three
// years in three tables and an employee folder that another reader opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "fixtures/peer.h"
#include "masters/employee.h"
#include "masters/employeemodify.h"
#include "masters/employee_fixture.h"
#include "shell/templates.h"

using namespace tav;
using namespace tav::masters;
using dbf::Date;
using dbf::Table;
namespace fs = std::filesystem;

namespace {

// Puts employee entries through the checks and the save of a new employee and compares the box
// returned, the messages shown and the rows and folder left on disk. An entry starts from the
// fixture's sample() and is changed in one or a few fields. The check functions report through a
// ui::Ask, which is either ui::boxes(), caught by the scripted boxes, or a function of the caller.
// EmployeeBox::None means that the entry passed; another value names the box to go back to. The
// globals xyear, xcode and xform carry the working year, the last employee and the form between
// calls.
const QString kPanFormat = " PAN is not in Proper Format XXXXX1111X";

// One row of the table of checks: change is applied to a fresh sample, and then the returned box
// and the messages must match exactly.
struct CheckCase {
    const char* what;
    std::function<void(EmployeeEntry&)> change;
    std::vector<int> answers;      // to the boxes that ask
    EmployeeBox focus;
    // In the order shown; an empty list means that the check must stay silent.
    QStringList messages;
};

// Adds nothing to the company folder fixture; TEST_F needs a class of this name to group the tests
// under it.
class NewEmployeeTest : public test::CompanyFolderTest {};

}  // namespace

// Ages are taken at 31 March 2026: someone born on 31/03/2008 is 18 that day and passes, one born
// a day later brings the question. Joining goes by calendar years: born in May 1990, December 2004
// counts as 14 and is refused, January 2005 counts as 15 and passes before the birthday.
TEST_F(NewEmployeeTest, ChecksRunInTheirOrderAndLeaveTheFocusInTheFaultyBox) {
    const QString under18 = emptext::Under18;
    // Several cases carry a second fault further on, such as an empty PAN beside an empty name, to
    // prove that the earlier check stops the rest. The cases with a birth date in 2008 that should
    // pass clear the joining date, since the sample's 2010 would be joining at the age of 2.
    const std::vector<CheckCase> cases = {
        {"valid entry", [](EmployeeEntry&) {}, {}, EmployeeBox::None, {}},
        {"no code", [](EmployeeEntry& e) { e.code = "  "; }, {}, EmployeeBox::Code, {emptext::CodeBlank}},
        {"four characters", [](EmployeeEntry& e) { e.code = "E001"; }, {}, EmployeeBox::Code, {emptext::CodeShort}},
        {"code not letters and digits", [](EmployeeEntry& e) { e.code = "E/../"; }, {}, EmployeeBox::Code,
         {QString::fromStdString(paths::refusedCodeMessage("employee code", "E/../"))}},
        {"code stops the rest", [](EmployeeEntry& e) { e.code = ""; e.name = ""; e.dob = {}; }, {}, EmployeeBox::Code,
         {emptext::CodeBlank}},
        {"no name", [](EmployeeEntry& e) { e.name = " "; e.pan = ""; }, {}, EmployeeBox::Name, {emptext::NameBlank}},
        {"a name with the field mark", [](EmployeeEntry& e) { e.name = "Zo\xEB ^ K\xE9ra"; }, {}, EmployeeBox::Name,
         {"The box \"Name\" may not hold \"^\", a line break or another control character."}},
        {"a name with a line feed", [](EmployeeEntry& e) { e.name = "Zo\xEB\nK\xE9ra"; }, {}, EmployeeBox::Name,
         {"The box \"Name\" may not hold \"^\", a line break or another control character."}},
        {"under 18, No", [](EmployeeEntry& e) { e.dob = Date(2008, 4, 1); }, {ui::answer::No}, EmployeeBox::Dob,
         {under18}},
        {"under 18, Yes", [](EmployeeEntry& e) { e.dob = Date(2008, 4, 1); e.doj = {}; }, {ui::answer::Yes},
         EmployeeBox::None, {under18}},
        {"18 on the last day", [](EmployeeEntry& e) { e.dob = Date(2008, 3, 31); e.doj = {}; }, {}, EmployeeBox::None,
         {}},
        {"born after the year, Yes: refused silently", [](EmployeeEntry& e) { e.dob = Date(2026, 4, 1); },
         {ui::answer::Yes}, EmployeeBox::Dob, {under18}},
        {"no date of birth", [](EmployeeEntry& e) { e.dob = {}; e.pan = ""; }, {}, EmployeeBox::Dob,
         {emptext::DobBlank}},
        {"no PAN", [](EmployeeEntry& e) { e.pan = ""; e.doj = Date(1990, 1, 1); }, {}, EmployeeBox::Pan,
         {emptext::PanBlank}},
        {"PANNOTAVBL passes", [](EmployeeEntry& e) { e.pan = "pannotavbl"; }, {}, EmployeeBox::None, {}},
        {"PANAPPLIED fails the format", [](EmployeeEntry& e) { e.pan = "PANAPPLIED"; }, {}, EmployeeBox::Pan,
         {kPanFormat}},
        {"joined at 14", [](EmployeeEntry& e) { e.dob = Date(1990, 5, 1); e.doj = Date(2004, 12, 1); }, {},
         EmployeeBox::Doj, {emptext::CheckJoining}},
        {"joined at 15", [](EmployeeEntry& e) { e.dob = Date(1990, 5, 1); e.doj = Date(2005, 1, 1); }, {},
         EmployeeBox::None, {}},
        {"joined after the year", [](EmployeeEntry& e) { e.doj = Date(2026, 4, 1); }, {}, EmployeeBox::Doj,
         {emptext::CheckJoining}},
        {"left on the last day", [](EmployeeEntry& e) { e.dol = Date(2026, 3, 31); }, {}, EmployeeBox::None, {}},
        {"left after the year", [](EmployeeEntry& e) { e.dol = Date(2026, 4, 1); }, {}, EmployeeBox::Dol,
         {emptext::CheckLeaving}},
        {"the last four accumulate; the focus ends at the last",
         [](EmployeeEntry& e) {
             // Digits stand where the format wants letters, so this fails without stopping the two
             // date checks after it.
             e.pan = "12345ABCDE";
             e.dob = Date(1990, 5, 1);
             // Both this date and the leaving date lie after 31 March 2026, so each adds its own
             // message and the later box wins the focus.
             e.doj = Date(2026, 5, 1);
             e.dol = Date(2026, 6, 1);
         },
         {}, EmployeeBox::Dol, {kPanFormat, emptext::CheckJoining, emptext::CheckLeaving}},
        {"a bad PAN alone keeps the focus in the PAN box",
         [](EmployeeEntry& e) { e.pan = "12345ABCDE"; }, {}, EmployeeBox::Pan, {kPanFormat}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A check can change the entry it is given, by filling a date or PAN or raising the code
        // to capitals, so no case may reuse the entry of another.
        EmployeeEntry e = sample();
        c.change(e);
        ui::ScriptedMessageBoxes boxes(c.answers);
        EXPECT_EQ(checkNewEmployee(e, ui::boxes()), c.focus);
        EXPECT_EQ(boxes.texts(), c.messages);
        // An answer left over would mean that a question expected by the case was not asked.
        EXPECT_EQ(boxes.remaining(), 0u);
        for (const auto& r : boxes.records()) EXPECT_EQ(r.title, ui::productName());
    }
}

// checkTypedSoFar looks only at the boxes already left behind. On arrival at the name only the
// code is tested, so "A^B" passes there; on arrival further on both are tested.
TEST_F(NewEmployeeTest, ACodeOrNameThatCannotBeStoredIsRefusedAsTheFocusMovesOn) {
    const std::string nameRefused = "The box \"Name\" may not hold \"^\", a line break or another control character.";
    struct Case {
        const char* what;
        std::string code, name;
        // arriving is the box the focus is moving to, with None standing for one beyond the name;
        // back is where it must return, with None letting it go on.
        EmployeeBox arriving, back;
        // Empty when no message may appear.
        std::string told;
    } cases[] = {
        {"a path for a code, on to the name", "E/../", "", EmployeeBox::Name, EmployeeBox::Code,
         paths::refusedCodeMessage("employee code", "E/../")},
        {"a code with a NUL", std::string("E0\0" "01", 5), "", EmployeeBox::Name, EmployeeBox::Code,
         paths::refusedCodeMessage("employee code", std::string("E0\0" "01", 5))},
        {"a carriage return in the name, on to the PAN", "E0001", "Zo\xEB\rK\xE9ra", EmployeeBox::None,
         EmployeeBox::Name, nameRefused},
        {"the name box itself is not left yet", "E0001", "A^B", EmployeeBox::Name, EmployeeBox::None, ""},
        {"a good code and name", "E0001", "Zo\xEB K\xE9ra & Sons", EmployeeBox::None, EmployeeBox::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ScriptedMessageBoxes boxes;
        // Everything except code and name stays blank, which shows that the check does not
        // complain about boxes the user has yet to reach.
        EmployeeEntry e;
        e.code = c.code;
        e.name = c.name;
        EXPECT_EQ(checkTypedSoFar(e, c.arriving, ui::boxes()), c.back);
        if (c.told.empty()) {
            EXPECT_TRUE(boxes.records().empty());
        } else {
            // Stops the case before the first record is read from an empty list.
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text.toStdString(), c.told);
        }
    }
}

// With an Ask of the caller's own, messages and questions go to it and no message box opens. This
// lets a window show them in its own way.
TEST_F(NewEmployeeTest, ChecksPutTheirMessagesAndQuestionsToTheWindow) {
    EmployeeEntry e = sample();
    e.name = "";
    e.dob = Date(2020, 5, 1);   // under 18
    std::vector<std::string> told;
    // The second argument, the style of the box, is ignored. No is returned for plain messages
    // too, where the answer makes no difference.
    const ui::Ask window = [&](const std::string& text, int) {
        told.push_back(text);
        return ui::answer::No;
    };
    ui::ScriptedMessageBoxes boxes;
    // The blank name ends the check before the age question, so told holds only one text at this
    // point.
    EXPECT_EQ(checkNewEmployee(e, window), EmployeeBox::Name);
    e.name = "ASHA";
    EXPECT_EQ(checkNewEmployee(e, window), EmployeeBox::Dob);   // the question answered No
    EXPECT_EQ(told, (std::vector<std::string>{emptext::NameBlank, emptext::Under18}));
    EXPECT_TRUE(boxes.records().empty());
}

// The entry is passed by reference and repaired step by step. Each refusal fills one missing
// value, so three calls are needed: date refused, PAN refused, then passed.
TEST_F(NewEmployeeTest, ChecksFillAMissingDateOfBirthAndPanSoTheNextSavePasses) {
    EmployeeEntry e = sample("e0002");
    e.dob = {};
    e.pan = "";
    {
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(checkNewEmployee(e, ui::boxes()), EmployeeBox::Dob);
        EXPECT_EQ(e.dob, Date(1981, 1, 1));
        EXPECT_EQ(e.code, "E0002");   // upper-cased as the box does on leaving
        // The date filled by the call before passes now, and the check gets as far as the PAN.
        EXPECT_EQ(checkNewEmployee(e, ui::boxes()), EmployeeBox::Pan);
        EXPECT_EQ(e.pan, "PANNOTAVBL");
        EXPECT_EQ(checkNewEmployee(e, ui::boxes()), EmployeeBox::None);
        EXPECT_EQ(boxes.texts(), (QStringList{emptext::DobBlank, emptext::PanBlank}));
        for (const auto& r : boxes.records()) EXPECT_EQ(r.flags, ui::style::Exclamation);
    }
}

// Leaving the box is more lenient than saving: PANAPPLIED is accepted here, while the full check
// refuses it for its format. A PAN that starts with a digit is refused in both places.
TEST_F(NewEmployeeTest, LeavingThePanBoxAcceptsThePlaceholders) {
    ui::ScriptedMessageBoxes boxes;
    for (const char* pan : {"PANNOTAVBL", "PANAPPLIED", "PANINVALID", "ABCDE1234F"}) EXPECT_TRUE(panAcceptedOnLeaving(pan)) << pan;
    EXPECT_FALSE(panAcceptedOnLeaving("1BCDE1234F"));
    EXPECT_EQ(boxes.texts(), QStringList{kPanFormat});
}

// Follows one entry into all the places that a save writes to. The working year is 2026-27, and
// the year before and the year after get the same details.
TEST_F(NewEmployeeTest, SaveWritesThreeYearsInThreeTablesAndTheEmployeeFolder) {
    EmployeeEntry e = sample();
    e.name = "Ramesh Kumar";   // stored in upper case; v_name as typed
    e.sex = 'F';
    create(e);

    const std::vector<std::string> years = {"2025-26", "2026-27", "2027-28"};
    for (const char* table : {"assessee", "empmast", "ass2"}) EXPECT_EQ(yearsOf(table, "E0001"), years) << table;
    // Writing three years must leave the working year as it was.
    EXPECT_EQ(shell::globals().xyear, "2026-27");
    EXPECT_EQ(shell::globals().xform, "FORM2D");

    {
        Table a = open("assessee");
        // The loop covers all three years, so a value written only to the working year would fail.
        for (uint32_t r : a.rows()) {
            const dbf::RecordView v = a.record(r);
            SCOPED_TRACE(v.text("year"));
            EXPECT_EQ(v.text("form_no"), "FORM2D");
            EXPECT_EQ(v.text("name"), "RAMESH KUMAR");
            EXPECT_EQ(v.text("v_name"), "Ramesh Kumar");
            EXPECT_EQ(v.text("panno"), "ABCDE1234F");
            // The entry's PF number is kept in girno.
            EXPECT_EQ(v.text("girno"), "PF/123");
            EXPECT_EQ(v.text("wcr"), "WARD 1");
            EXPECT_EQ(v.date("dob"), Date(1985, 6, 15));
            EXPECT_EQ(v.text("sex"), "F");
            EXPECT_EQ(v.text("fathername"), "SURESH KUMAR");
            EXPECT_EQ(v.text("v_fname"), "SURESH KUMAR");
            EXPECT_EQ(v.text("n1"), "CLERK");
            EXPECT_EQ(v.text("add1"), "MG ROAD");
            EXPECT_EQ(v.text("add3"), "NAGPUR");
            EXPECT_EQ(v.number("pinno"), Decimal(440001));
            EXPECT_EQ(v.number("telephone"), Decimal(int64_t(2561234)));
            EXPECT_EQ(v.number("status"), Decimal(1));
            EXPECT_EQ(v.number("resi_india"), Decimal(1));
            EXPECT_EQ(v.text("v_capacity"), "INDIVIDUAL");
            EXPECT_TRUE(v.boolean(v.index("autosetoff")));
            // Answers are stored by their place in the list, counted from 1: HRA Yes is 1 here,
            // and the second DA answer is 2 in the field below.
            EXPECT_EQ(v.number("bf5"), Decimal(1));
            EXPECT_EQ(v.number("da_ret"), Decimal(2));
            EXPECT_EQ(v.number("bf4"), Decimal(1));
            EXPECT_EQ(v.number("taxon"), Decimal(0));   // the regime waits for the salary form
        }
    }
    {
        Table m = open("empmast");
        for (uint32_t r : m.rows()) {
            EXPECT_EQ(m.record(r).text("name"), "RAMESH KUMAR");
            EXPECT_EQ(m.record(r).date("date_join"), Date(2010, 7, 1));
            EXPECT_TRUE(m.record(r).date("date_leave").isEmpty());
        }
    }
    {
        Table s = open("ass2");
        for (uint32_t r : s.rows()) {
            const dbf::RecordView v = s.record(r);
            // The raw field is compared to prove the padding: 11 letters and 8 blanks make the 19
            // characters of a state.
            EXPECT_EQ(std::string(v.raw(v.index("state"))), "MAHARASHTRA        ");
            EXPECT_EQ(v.number("scode"), Decimal(19));
            EXPECT_EQ(v.number("std"), Decimal(712));
            EXPECT_EQ(v.text("email"), "ramesh@example.com");
            EXPECT_EQ(v.text("add5"), "SUNRISE APARTMENTS");
        }
    }

    // the folder holds the 25 templates, all but nsc with the tag year
    const std::string folder = zarel("form2d/E0001/");
    // A set makes the comparison independent of the order in which the directory is read.
    std::set<std::string> tables;
    for (const auto& f : fs::directory_iterator(folder))
        if (f.path().extension() == ".dbf") tables.insert(f.path().stem().string());
    std::set<std::string> expected;
    for (std::string_view t : shell::employeeTemplatesWithYearTag) expected.insert(std::string(t));
    expected.insert("nsc");
    // Equality catches a table too many as well as one missing.
    EXPECT_EQ(tables, expected);
    for (std::string_view t : shell::employeeTemplatesWithYearTag) {
        Table copy = Table::open(folder + std::string(t));
        EXPECT_TRUE(copy.hasTag("year")) << t;
    }
    EXPECT_FALSE(Table::open(folder + "nsc").hasTag("year"));

    // another reader opens the rows and the folder's tables
    std::string failure;
    const auto zarelTables = test::readByDbfread(zarel(), &failure);
    // The lookups below throw for a table that is not there, so a failed reading has to end the
    // test here with its reason.
    ASSERT_FALSE(zarelTables.empty()) << failure;
    EXPECT_EQ(zarelTables.at("assessee.dbf").second, 3);
    EXPECT_EQ(zarelTables.at("empmast.dbf").second, 3);
    EXPECT_EQ(zarelTables.at("ass2.dbf").second, 3);
    int seen = 0;
    // rfind with position 0 is a test for the beginning of the path; each table in the employee's
    // folder adds one.
    for (const auto& [path, shape] : zarelTables) seen += path.rfind("form2d/E0001/", 0) == 0;
    EXPECT_EQ(seen, 25);
}

// Deleting removes the working and the next year only. The row of 2025-26 still holds the code,
// and giving it to someone else would join two people under one code.
TEST_F(NewEmployeeTest, ACodeIsUniqueOverAllYearsEvenAfterItsWorkingYearIsDeleted) {
    create(sample("E0001", "FIRST HOLDER"));
    {
        ui::ScriptedMessageBoxes boxes{ui::answer::Yes};
        ASSERT_TRUE(deleteEmployee("E0001", ui::boxes()));
    }
    ASSERT_EQ(yearsOf("assessee", "E0001"), std::vector<std::string>{"2025-26"});

    ui::ScriptedMessageBoxes boxes;
    // Typed in small letters, the code is still found taken, because it is raised to capitals
    // before the lookup.
    EmployeeEntry again = sample("e0001", "SECOND");
    EXPECT_EQ(saveNewEmployee(again, ui::boxes()), EmployeeBox::Code);
    EXPECT_EQ(boxes.texts(), QStringList{"This code is already existing in the name of FIRST HOLDER"});
    EXPECT_EQ(yearsOf("assessee", "E0001"), std::vector<std::string>{"2025-26"});
    EXPECT_EQ(codeHolder("E0001"), "FIRST HOLDER");
    // A free code gives nullopt, which is different from a holder whose name is empty.
    EXPECT_EQ(codeHolder("E0009"), std::nullopt);
}

TEST_F(NewEmployeeTest, SaveRefusesACodeThatCannotNameAFolder) {
    ui::ScriptedMessageBoxes boxes;
    // Two dots, a backslash and two letters are five characters, so the length is right and the
    // refusal comes from the characters themselves.
    EmployeeEntry e = sample("..\\AB");
    EXPECT_EQ(saveNewEmployee(e, ui::boxes()), EmployeeBox::Code);
    EXPECT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(open("assessee").recCount(), 0u);
    // The refusal comes before anything is written, so there is neither a row nor a folder.
    EXPECT_TRUE(fs::is_empty(zarel("form2d")));
}

// Two employees with different HRA answers show that the preset follows xcode: E0001 gives 1 and
// E0002 gives 2. With no last employee it is 2.
TEST_F(NewEmployeeTest, OpeningMakesTheListAndPresetsTheHraAnswerFromTheLastEmployee) {
    create(sample("E0001"));
    EmployeeEntry other = sample("E0002", "SECOND");
    other.hra = 2;
    create(other);
    // With the old list gone, the one found below must have been made by the opening.
    fs::remove(zarel("otass.dbf"));

    shell::globals().xcode = "E0001";
    EXPECT_EQ(openNewEmployee(), 1);
    // assessee holds six rows by now, three for each employee, but the list takes one for each.
    EXPECT_EQ(open("otass").recCount(), 2u);   // the working year's rows
    EXPECT_TRUE(open("assessee").hasTag("yearcode"));
    shell::globals().xcode = "E0002";
    EXPECT_EQ(openNewEmployee(), 2);
    shell::globals().xcode = "";
    EXPECT_EQ(openNewEmployee(), 2);
}

// Starts without the data folder. Opening makes the tables again, and a full save then proves that
// they can be written to.
TEST_F(NewEmployeeTest, OpeningPreparesAMissingEmployeeDataFolder) {
    fs::remove_all(zarel());
    EXPECT_EQ(openNewEmployee(), 2);
    EXPECT_TRUE(Table::exists(zarel("assessee")));
    create(sample());
    EXPECT_EQ(yearsOf("empmast", "E0001").size(), 3u);
}

TEST_F(NewEmployeeTest, AMissingTemplateIsReportedAndTheRowsStay) {
    fs::remove(root + "sample/tds16a.dbf");
    ui::ScriptedMessageBoxes boxes;
    EmployeeEntry e = sample();
    // A template that cannot be copied does not undo the save: the result is None, as for a
    // success, and the message names the missing table.
    EXPECT_EQ(saveNewEmployee(e, ui::boxes()), EmployeeBox::None);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].contains("tds16a")) << boxes.texts()[0].toStdString();
    EXPECT_EQ(yearsOf("assessee", "E0001").size(), 3u);
    // The copying goes on with the other templates after the failure.
    EXPECT_TRUE(Table::exists(zarel("form2d/E0001/nsc")));
}

// A missing ass2 is made from its template. When the template is gone too, the save throws, and
// the empty assessee proves that ass2 is seen to before the first row is written; otherwise an
// employee would be left half stored.
TEST_F(NewEmployeeTest, ACompanyFolderWithoutAss2GetsItFromTheTemplatesBeforeAnyRowIsWritten) {
    fs::remove(zarel("ass2.dbf"));
    // The companion file goes with the table, so nothing of the old ass2 is there to meet the new
    // one.
    fs::remove(zarel("ass2.tvx"));
    create(sample());
    EXPECT_EQ(yearsOf("ass2", "E0001").size(), 3u);

    fs::remove(zarel("ass2.dbf"));
    fs::remove(root + "sample/ass2.dbf");
    ui::ScriptedMessageBoxes boxes;
    EXPECT_THROW(saveNewEmployee(sample("E0002"), ui::boxes()), dbf::DbfError);
    EXPECT_TRUE(yearsOf("assessee", "E0002").empty());
}

// Needs no company folder, so it is a plain TEST. State numbers count from 1 while the list counts
// from 0, hence kDelhi - 1 for the index, and stateText(33) is the entry at index 32.
TEST(EmployeeStates, TheListHoldsThirtyFiveStatesPaddedToNineteen) {
    ASSERT_EQ(states().size(), 35u);
    EXPECT_EQ(states()[0], "ANDMAN AND NICOBAR");
    EXPECT_EQ(states()[kDelhi - 1], "DELHI");
    EXPECT_EQ(states()[34], "JHARKHAND");
    EXPECT_EQ(stateText(33), "CHHATISHGARH       ");
    // 0 stands for no state chosen and gives Delhi, the choice a new form starts with.
    EXPECT_EQ(stateText(0), "DELHI              ");
    for (int i = 1; i <= 35; ++i) EXPECT_EQ(stateText(i).size(), 19u);
}
