// Modifying and deleting employees: the list rebuilt from the working year, the
// pick and its `ass2` row, Modify of the working and next year only, and Delete
// refused while tax has been deducted in either year.
#include <gtest/gtest.h>

#include <filesystem>

#include "masters/employee.h"
#include "masters/employee_fixture.h"
#include "masters/employeemodify.h"

using namespace tav;
using namespace tav::masters;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
namespace fs = std::filesystem;

namespace {

// Prepares employees, then runs the functions behind the Modify / Delete window and reads the
// tables to see which years changed. refillEmployeeList copies the working year of assessee into
// otass, pickEmployee turns a code into an entry and notes it in the globals, and modifyEmployee
// and deleteEmployee act on 2026-27 and 2027-28 while 2025-26 stays. The helpers here write tax or
// bare rows directly, to reach states that a normal save does not produce.
class ModifyEmployeeTest : public test::CompanyFolderTest {
protected:
    // The month's tax of the code's empmast row of a year.
    void deduct(const std::string& code, const std::string& year, int month, int amount) {
        Table m = Table::open(zarel("empmast"));
        m.forEach([&](const dbf::RecordView& r) {
            // Code and year together single out one row; the month is joined to the field name, so
            // month 3 writes t_ded3.
            if (r.text("code") == code && r.text("year") == year)
                m.replace(r.recno(), "t_ded" + std::to_string(month), amount);
        });
        // Closed before the functions under test open the same table.
        m.close();
    }

    // Gives one field of otass row by row without choosing a tag, so the order of the rows can be
    // compared too.
    std::vector<std::string> listed(const char* field) {
        std::vector<std::string> out;
        Table o = open("otass");
        o.forEach([&](const dbf::RecordView& r) { out.push_back(r.text(field)); });
        return out;
    }

    // An employee as the salary import makes it: answers 0, no ass2 row.
    void imported(const std::string& code, const std::string& name) {
        // Only assessee is written; empmast gets no rows either.
        Table a = Table::open(zarel("assessee"));
        for (const char* y : {"2025-26", "2026-27", "2027-28"})
            a.append({{"year", y}, {"code", code}, {"name", name}, {"panno", "PANNOTAVBL"}, {"dob", Date(1981, 4, 1)},
                      {"sex", "M"}});
        a.close();
    }
};

}  // namespace

// ANITA has the highest code and VIJAY the lowest, so name order and code order differ and one
// cannot pass for the other.
TEST_F(ModifyEmployeeTest, TheListHoldsTheWorkingYearInNameOrCodeOrder) {
    create(sample("E0003", "ANITA"));
    create(sample("E0001", "VIJAY"));
    create(sample("E0002", "MOHAN"));
    // a deleted row leaves assessee for good when the list is rebuilt
    {
        ui::ScriptedMessageBoxes yes{ui::answer::Yes};
        ASSERT_TRUE(deleteEmployee("E0002", ui::boxes()));
    }
    // recCount includes rows marked as deleted, so this is 9: three employees with three years
    // each. The rebuild drops the two marked rows of E0002 and leaves 7, among them its row of
    // 2025-26.
    const uint32_t before = open("assessee").recCount();

    refillEmployeeList(ListOrder::Name, true);
    EXPECT_EQ(listed("name"), (std::vector<std::string>{"ANITA", "VIJAY"}));
    EXPECT_EQ(listed("year"), (std::vector<std::string>{"2026-27", "2026-27"}));
    EXPECT_TRUE(open("otass").hasTag("name"));
    EXPECT_TRUE(open("otass").hasTag("code"));
    // The list has the same number of fields as assessee, not just the columns that the window
    // shows.
    EXPECT_EQ(open("otass").fieldCount(), open("assessee").fieldCount());
    EXPECT_EQ(open("assessee").recCount(), before - 2);   // packed

    // the read-only list stores its rows in the order asked for, without tags
    refillEmployeeList(ListOrder::Code, false);
    EXPECT_EQ(listed("code"), (std::vector<std::string>{"E0001", "E0003"}));
    EXPECT_FALSE(open("otass").hasTag("name"));
}

TEST_F(ModifyEmployeeTest, TheListIsNotRebuiltWhileAnotherWindowHoldsIt) {
    create(sample());
    refillEmployeeList(ListOrder::Name, true);
    // The rebuild has to replace the table, so it throws when it cannot have it to itself instead
    // of leaving a list half filled under another window.
    Table held = Table::open(zarel("otass"), OpenMode::Exclusive);
    EXPECT_THROW(refillEmployeeList(ListOrder::Name, true), dbf::DbfError);
}

// The pick gathers its entry from all three tables: name and PAN from assessee, the joining and
// leaving dates from empmast, state and email from ass2.
TEST_F(ModifyEmployeeTest, PickingFillsTheBoxesFromTheWorkingYear) {
    EmployeeEntry e = sample();
    e.sex = 'F';
    e.dol = Date(2026, 1, 31);
    create(e);
    // Set to 0 so that the 1 found below can only come from the pick.
    shell::globals().xstatus = 0;

    const EmployeeEntry p = pickEmployee("E0001");
    EXPECT_EQ(shell::globals().xcode, "E0001");
    EXPECT_EQ(shell::globals().xstatus, 1);
    EXPECT_EQ(p.name, "RAMESH KUMAR");
    EXPECT_EQ(p.pan, "ABCDE1234F");
    EXPECT_EQ(p.pf, "PF/123");
    EXPECT_EQ(p.dob, Date(1985, 6, 15));
    EXPECT_EQ(p.sex, 'F');
    EXPECT_EQ(p.add4, "FLAT 4");
    EXPECT_EQ(p.add3, "NAGPUR");
    // Returned as the state's number counted from 1, not as the text in the table.
    EXPECT_EQ(p.state, 19);
    EXPECT_EQ(p.stdCode, Decimal(712));
    EXPECT_EQ(p.pin, Decimal(440001));
    EXPECT_EQ(p.email, "ramesh@example.com");
    EXPECT_EQ(p.doj, Date(2010, 7, 1));
    EXPECT_EQ(p.dol, Date(2026, 1, 31));
    EXPECT_EQ(p.hra, 1);
    EXPECT_EQ(p.da, 2);
    EXPECT_EQ(p.disabled, 1);
    EXPECT_EQ(open("ass2").recCount(), 3u);   // nothing added for an employee who has rows
}

// An answer of 0 means that nothing has been chosen, and it is passed on as 0 instead of being
// turned into Yes or No. The missing ass2 row is added for the working year alone, and the state
// falls back to Delhi.
TEST_F(ModifyEmployeeTest, PickingAnImportedEmployeeAddsAnEmptyAss2RowAndShowsBlankAnswers) {
    imported("E0007", "IMPORTED ONE");
    const EmployeeEntry p = pickEmployee("E0007");
    EXPECT_EQ(p.hra, 0);
    EXPECT_EQ(p.da, 0);
    EXPECT_EQ(p.disabled, 0);
    EXPECT_EQ(p.state, kDelhi);
    EXPECT_EQ(yearsOf("ass2", "E0007"), std::vector<std::string>{"2026-27"});
    // the second pick finds it and adds nothing
    pickEmployee("E0007");
    EXPECT_EQ(yearsOf("ass2", "E0007"), std::vector<std::string>{"2026-27"});
}

TEST_F(ModifyEmployeeTest, ModifyRewritesTheWorkingAndNextYearOnly) {
    create(sample());
    // The list must exist beforehand, because the end of the test checks that Modify rewrites the
    // name there too.
    refillEmployeeList(ListOrder::Name, true);
    EmployeeEntry e = pickEmployee("E0001");
    // typed with small accented letters: stored in capitals as Windows-1252 has them, \xDF (sharp s) as it is
    e.name = "Ramesh K Sh\xE4rma-Zo\xEB \xF8stby Strau\xDF";
    e.pan = "PANNOTAVBL";
    e.add4 = "HOUSE 9";
    e.state = 35;
    e.doj = Date(2011, 1, 1);
    e.dol = Date(2026, 6, 30);   // Modify does not test the dates against the end of the year
    e.hra = 0;                   // a blank list writes 0
    {
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(checkModifyEmployee(e, ui::boxes()), EmployeeBox::None);
        EXPECT_TRUE(boxes.records().empty());
    }
    // In Windows-1252 these capitals lie hex 20 below the small letters: E4 becomes C4, EB becomes
    // CB and F8 becomes D8. DF has no capital and stays.
    const std::string kStored = "RAMESH K SH\xC4RMA-ZO\xCB \xD8STBY STRAU\xDF";
    // Blanked so that the value below must have been set by modifyEmployee.
    shell::globals().xform = "";
    modifyEmployee(e);
    EXPECT_EQ(shell::globals().xform, "FORM2D");

    // Compares the raw field of one year after cutting trailing blanks. Reading it raw lets the
    // same helper check names byte by byte and dates as eight digits, such as 20260630.
    auto check = [&](const char* table, const char* field, const std::string& year, const std::string& want) {
        Table t = open(table);
        bool seen = false;
        t.forEach([&](const dbf::RecordView& r) {
            if (r.text("year") != year) return;
            seen = true;
            std::string stored(r.raw(r.index(field)));
            while (!stored.empty() && stored.back() == ' ') stored.pop_back();
            EXPECT_EQ(stored, want) << table << " " << field << " " << year;
        });
        // Without this a year with no rows would pass, since the comparison inside the loop would
        // not run at all.
        EXPECT_TRUE(seen) << table << " " << year;
    };
    for (const char* y : {"2026-27", "2027-28"}) {
        check("assessee", "name", y, kStored);
        check("assessee", "panno", y, "PANNOTAVBL");
        check("empmast", "name", y, kStored);
        check("empmast", "date_leave", y, "20260630");
        check("ass2", "add4", y, "HOUSE 9");
        check("ass2", "state", y, "JHARKHAND");
    }
    {
        // The HRA answer is 1 in the previous year, as first saved, and 0 in the two years that
        // Modify rewrites.
        Table a = open("assessee");
        for (uint32_t r : a.rows())
            EXPECT_EQ(a.record(r).number("bf5"), Decimal(a.record(r).text("year") == "2025-26" ? 1 : 0));
    }
    // The previous year keeps its old name, joining date and address.
    check("assessee", "name", "2025-26", "RAMESH KUMAR");
    check("empmast", "date_join", "2025-26", "20100701");
    check("ass2", "add4", "2025-26", "FLAT 4");
    EXPECT_EQ(listed("name"), std::vector<std::string>{kStored});
}

TEST_F(ModifyEmployeeTest, ModifyMakesAMissingWorkingYearAss2RowButNoNextYearRows) {
    // carried into the working year alone: no next-year row anywhere, no ass2 row
    {
        Table a = Table::open(zarel("assessee"));
        // With only year, code and name filled, this also shows that a pick copes with an employee
        // whose other fields are blank.
        a.append({{"year", "2026-27"}, {"code", "E0008"}, {"name", "CARRIED"}});
        a.close();
        Table s = Table::open(zarel("ass2"));
        s.append({{"year", "2025-26"}, {"code", "E0008"}});
        s.close();
    }
    EmployeeEntry e = pickEmployee("E0008");
    // The pick looks for an ass2 row of any year, while Modify needs the one of the working year
    // and adds it.
    EXPECT_EQ(yearsOf("ass2", "E0008"), std::vector<std::string>{"2025-26"});   // a row of another year: nothing added
    e.name = "CARRIED";
    e.email = "c@example.com";
    modifyEmployee(e);
    EXPECT_EQ(yearsOf("assessee", "E0008"), std::vector<std::string>{"2026-27"});
    EXPECT_EQ(yearsOf("ass2", "E0008"), (std::vector<std::string>{"2025-26", "2026-27"}));
    // Modify rewrites empmast rows that exist but does not make them.
    EXPECT_TRUE(yearsOf("empmast", "E0008").empty());
}

// Unlike the checks for a new employee, these let a joining date after the end of the year pass,
// and with nothing picked they send the focus to the list, since the code box cannot be typed in.
// In the case with two faults both messages appear and the joining box, the later one, gets the
// focus.
TEST_F(ModifyEmployeeTest, ModifyChecksStopAtTheFirstOfTheFirstFiveAndAccumulateTheLastTwo) {
    struct Case {
        const char* what;
        std::function<void(EmployeeEntry&)> change;
        std::vector<int> answers;
        EmployeeBox focus;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {"nothing picked", [](EmployeeEntry& e) { e = EmployeeEntry{}; }, {}, EmployeeBox::List, {emptext::CodeBlank}},
        {"no name", [](EmployeeEntry& e) { e.name = ""; }, {}, EmployeeBox::Name, {emptext::NameBlank}},
        {"under 18, No", [](EmployeeEntry& e) { e.dob = Date(2010, 1, 1); }, {ui::answer::No}, EmployeeBox::Dob,
         {emptext::Under18}},
        {"no date of birth", [](EmployeeEntry& e) { e.dob = {}; }, {}, EmployeeBox::Dob, {emptext::DobBlank}},
        {"no PAN", [](EmployeeEntry& e) { e.pan = ""; }, {}, EmployeeBox::Pan, {emptext::PanBlank}},
        {"bad PAN and early joining", [](EmployeeEntry& e) { e.pan = "1234567890"; e.doj = Date(1990, 1, 1); }, {},
         EmployeeBox::Doj, {" PAN is not in Proper Format XXXXX1111X", emptext::CheckJoining}},
        {"joining after the year passes", [](EmployeeEntry& e) { e.doj = Date(2027, 1, 1); }, {}, EmployeeBox::None, {}},
    };
    create(sample());
    const EmployeeEntry picked = pickEmployee("E0001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a copy of the picked entry, so a change or a filled value does not
        // reach the next case.
        EmployeeEntry e = picked;
        c.change(e);
        ui::ScriptedMessageBoxes boxes(c.answers);
        EXPECT_EQ(checkModifyEmployee(e, ui::boxes()), c.focus);
        EXPECT_EQ(boxes.texts(), c.messages);
    }
}

TEST_F(ModifyEmployeeTest, DeleteIsRefusedWhileTaxWasDeductedInTheWorkingOrTheNextYear) {
    create(sample("E0001", "WORKING YEAR TAX"));
    create(sample("E0002", "NEXT YEAR TAX"));
    // One employee has tax in the working year and the other in the next, so each year is shown to
    // block a deletion by itself.
    deduct("E0001", "2026-27", 3, 1500);
    deduct("E0002", "2027-28", 12, 40);
    // The amount itself is returned; anything but zero refuses the deletion.
    EXPECT_EQ(taxDeducted("E0001"), Decimal(1500));
    EXPECT_EQ(taxDeducted("E0002"), Decimal(40));
    for (const char* code : {"E0001", "E0002"}) {
        SCOPED_TRACE(code);
        // The two Ok are for the two refusals. The Yes is there so that a question asked by
        // mistake would be agreed to, and the missing rows would show it.
        ui::ScriptedMessageBoxes boxes{ui::answer::Ok, ui::answer::Ok, ui::answer::Yes};
        EXPECT_EQ(checkDeleteEmployee(code, ui::boxes()), EmployeeBox::List);
        // deleteEmployee makes the check again by itself, so it refuses even when the caller has
        // not asked first.
        EXPECT_FALSE(deleteEmployee(code, ui::boxes()));
        // the click refuses as the check does; "Are you Sure" is never asked
        ASSERT_EQ(boxes.texts(), (QStringList{emptext::TaxDeducted, emptext::TaxDeducted}));
        EXPECT_EQ(boxes.records()[0].flags, ui::style::Stop);
        for (const char* table : {"assessee", "empmast", "ass2"}) EXPECT_EQ(yearsOf(table, code).size(), 3u);
    }
}

// Only the years that a deletion would remove count. The 900 of 2025-26 stays in its row, so it is
// no reason to refuse.
TEST_F(ModifyEmployeeTest, PreviousYearTaxDoesNotBlockDelete) {
    create(sample());
    deduct("E0001", "2025-26", 12, 900);
    EXPECT_TRUE(taxDeducted("E0001").isZero());
    ui::ScriptedMessageBoxes boxes{ui::answer::Yes};
    EXPECT_TRUE(deleteEmployee("E0001", ui::boxes()));
}

TEST_F(ModifyEmployeeTest, DeleteRemovesTheWorkingAndNextYearAndKeepsThePreviousYearAndTheFolder) {
    create(sample("E0001", "ONE"));
    create(sample("E0002", "TWO"));
    refillEmployeeList(ListOrder::Name, true);
    {
        ui::ScriptedMessageBoxes no{ui::answer::No};
        // A No gives false, as a refusal does, and all rows stay.
        EXPECT_FALSE(deleteEmployee("E0001", ui::boxes()));
        EXPECT_EQ(no.texts(), QStringList{emptext::AreYouSure});
        EXPECT_EQ(no.records()[0].flags, ui::style::YesNo + ui::style::Question);
    }
    EXPECT_EQ(yearsOf("assessee", "E0001").size(), 3u);

    ui::ScriptedMessageBoxes yes{ui::answer::Yes};
    EXPECT_TRUE(deleteEmployee("E0001", ui::boxes()));
    for (const char* table : {"assessee", "empmast", "ass2"})
        EXPECT_EQ(yearsOf(table, "E0001"), std::vector<std::string>{"2025-26"}) << table;
    EXPECT_EQ(yearsOf("assessee", "E0002").size(), 3u);
    // The list is brought up to date by the deletion itself, without another call to
    // refillEmployeeList.
    EXPECT_EQ(listed("code"), std::vector<std::string>{"E0002"});
    EXPECT_EQ(open("otass").recCount(), 1u);   // packed
    // The employee's own tables are kept along with the row of the previous year.
    EXPECT_TRUE(Table::exists(zarel("form2d/E0001/salary")));
    // deleted rows stay in the file until a pack
    EXPECT_EQ(open("empmast").recCount(), 6u);
    // nothing picked: nothing deleted, nothing asked
    EXPECT_FALSE(deleteEmployee("", ui::boxes()));
    // An empty code must not match anything, so the other employee still has all three years.
    EXPECT_EQ(yearsOf("assessee", "E0002").size(), 3u);
}
