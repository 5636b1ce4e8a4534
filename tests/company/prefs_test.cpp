// Year preferences of the open company: the last date within the financial year,
// the provident-fund setting, the salary dates with their due dates, and the loan
// interest rates; each read back as stored, and a few windows driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "company/prefs.h"
#include "company/prefs_form.h"
#include "fixtures/fixtures.h"
#include "fixtures/writegroups.h"
#include "fixtures/qtapp.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/openers.h"

using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;

namespace {

// Checks that year preferences are stored in the right row and read back, first through the load
// and save functions and then through their windows. The company code and year in shell::globals()
// select the row, so tests switch company or year by changing those two fields before a call. The
// last date and provident-fund setting live in the shared company table, the salary dates in table
// 192 of the company's folder, and the interest rates in table int beside the company table.
// Several tests also look at a neighbouring row to show that a save did not reach it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Builds a temporary application folder with ABC12 open in 2026-27. Extra rows for the next year
// and for a second company reveal a save that matches on only half of the key.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::resetGlobals();
        root = dir.path() + "/";
        shell::globals().xwdir = root;
        shell::globals().xyear = "2026-27";
        shell::globals().xccode = "ABC12";
        // The application folder has to be set before prepareAppFolder, which creates the company
        // table that is opened further down.
        paths::setAppDir(dir.path());
        shell::prepareAppFolder();
        ASSERT_TRUE(paths::makeDirs(root + "ABC12"));
        for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
            schema::createTable(*def, root + "ABC12/" + def->name, true);
        Table c = Table::open(root + "company");
        for (const char* y : {"2026-27", "2027-28"})
            c.append({{"ccode", "ABC12"}, {"year", y}, {"l_date", Date(2026, 3, 31)}, {"pf_fix", false},
                      {"pf_rate", 12}});
        // This company has the fixed setting on and no rate given, the counterpart to ABC12's 12
        // without a fixed setting.
        c.append({{"ccode", "XYZ99"}, {"year", "2026-27"}, {"pf_fix", true}});
        // Closed so that the functions under test do not meet a handle still open from the setup.
        c.close();
        test::requireWriteGroupsBelow(root + "ABC12");
    }
    // Folder, variable resolver and globals belong to the whole process, so they are put back here
    // or the next test would start from this one's values.
    void TearDown() override {
        paths::setAppDir("");
        dbf::setVariableResolver({});
        shell::resetGlobals();
    }

    // Looks through the live rows for the code and year pair. The fatal assertions cannot be used
    // in a function that returns a value, so a miss records a failure and returns record 1 to let
    // the test run on.
    dbf::RecordView companyRow(Table& t, const char* ccode, const char* year) {
        for (uint32_t r : t.rows())
            if (t.record(r).text("ccode") == ccode && t.record(r).text("year") == year) return t.record(r);
        ADD_FAILURE() << "no row " << ccode << " " << year;
        return t.record(1);
    }

    test::TempDir dir;
    std::string root;
    // Catches message boxes for the whole test so that none waits for an answer. A test that
    // checks messages creates its own recorder, which takes over while it exists.
    ui::ScriptedMessageBoxes quiet;
};

}  // namespace

TEST_F(PrefsTest, TheLastDateMustLieInTheFinancialYear) {
    struct Case {
        Date date;
        bool accepted;
        QStringList messages;
    };
    const QString previous = "Previous Year is 2025-26";
    // For 2026-27 the allowed dates run from 1 April 2025 to 31 March 2026, both ends included.
    // The cases sit on each end and one day outside it; an empty date is refused with two
    // messages, the blank one first.
    const std::vector<Case> cases = {
        {Date(2025, 3, 31), false, {previous}},
        {Date(2026, 4, 1), false, {previous}},
        {Date(2025, 4, 1), true, {}},
        {Date(2026, 3, 31), true, {}},
        {Date(), false, {preftext::LastDateBlank, previous}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.dmy());
        // Made anew for every case, so messages from an earlier date cannot be counted again.
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(checkLastDate(c.date, ui::boxes()), c.accepted);
        EXPECT_EQ(boxes.texts(), c.messages);
        for (const auto& r : boxes.records()) EXPECT_EQ(r.flags, ui::style::Information);
    }
}

TEST_F(PrefsTest, TheLastDateIsStoredInTheRowOfTheCompanyAndYear) {
    // Set to the stored date, so that after saving 30 March the unchanged global can be told from
    // the changed row.
    shell::globals().xl_date = Date(2026, 3, 31);
    EXPECT_EQ(loadLastDate(), Date(2026, 3, 31));
    ASSERT_TRUE(saveLastDate(Date(2026, 3, 30)));
    EXPECT_EQ(loadLastDate(), Date(2026, 3, 30));
    EXPECT_EQ(shell::globals().xl_date, Date(2026, 3, 31));   // until the company is opened again
    Table t = Table::open(root + "company");
    // The same company's row for the next year must keep its date, which shows that the year takes
    // part in the search.
    EXPECT_EQ(companyRow(t, "ABC12", "2027-28").date("l_date"), Date(2026, 3, 31));

    shell::globals().xyear = "2024-25";   // no row: nothing stored
    EXPECT_EQ(loadLastDate(), std::nullopt);
    EXPECT_FALSE(saveLastDate(Date(2024, 3, 31)));
}

TEST_F(PrefsTest, PfSettingShowsAFixedSettingAsZeroAndStoresWhatIsChosen) {
    shell::globals().xccode = "XYZ99";
    PfSetting s = loadPfSetting();
    EXPECT_TRUE(s.fixed);
    EXPECT_EQ(s.rate, Decimal(0));

    ASSERT_TRUE(savePfSetting({false, Decimal(99)}));
    // Unlike the last date, this setting reaches the globals as soon as it is saved.
    EXPECT_FALSE(shell::globals().xpffix);
    EXPECT_EQ(shell::globals().xpfrate, Decimal(99));
    s = loadPfSetting();
    EXPECT_FALSE(s.fixed);
    EXPECT_EQ(s.rate, Decimal(99));
    Table t = Table::open(root + "company");
    EXPECT_EQ(companyRow(t, "ABC12", "2026-27").number("pf_rate"), Decimal(12));

    // A company without a row reads as not fixed with rate 12. Saving then reports false and
    // leaves the globals alone: xpffix stays false although true was passed.
    shell::globals().xccode = "NONE1";
    s = loadPfSetting();
    EXPECT_FALSE(s.fixed);
    EXPECT_EQ(s.rate, Decimal(12));
    EXPECT_FALSE(savePfSetting({true, Decimal(0)}));
    EXPECT_FALSE(shell::globals().xpffix);
}

TEST_F(PrefsTest, SalaryDatesOfAMissingRowShowMonthEndsAndSaveWithDueDates) {
    // Loading adds the missing row itself. rowFound tells whether the row was there before the
    // call, so it is false now and true on the next load.
    SalaryDates s = loadSalaryDates();
    EXPECT_FALSE(s.rowFound);
    {
        // made on opening, its dates still empty
        const Table t = Table::open(root + "ABC12/192");
        ASSERT_EQ(t.recCount(), 1u);
        EXPECT_EQ(t.record(1).text("year"), "2026-27");
        EXPECT_TRUE(t.record(1).date("d_date1").isEmpty());
    }
    EXPECT_TRUE(loadSalaryDates().rowFound);
    // Index 0 is April of the first calendar year and index 11 is March of the next. Empty dates
    // are shown as month ends, so index 10 gives 28 February 2026.
    EXPECT_EQ(s.dates[0], Date(2025, 4, 30));
    EXPECT_EQ(s.dates[10], Date(2026, 2, 28));
    EXPECT_EQ(s.dates[11], Date(2026, 3, 31));

    std::array<Date, 12> dates = s.dates;
    dates[2] = Date(2025, 6, 15);
    saveSalaryDates(dates);
    Table t = Table::open(root + "ABC12/192");
    // Still one record: the save filled in the row made on loading instead of appending another.
    ASSERT_EQ(t.recCount(), 1u);
    const dbf::RecordView r = t.record(1);
    EXPECT_EQ(r.text("year"), "2026-27");
    EXPECT_EQ(r.date("d_date3"), Date(2025, 6, 15));
    // A due date is seven days after the salary date: 15 June gives 22 June, 30 April gives 7 May
    // and 28 February gives 7 March. The twelfth is the exception, 30 April instead of 7 April.
    EXPECT_EQ(r.date("due3"), Date(2025, 6, 22));
    EXPECT_EQ(r.date("due1"), Date(2025, 5, 7));
    EXPECT_EQ(r.date("due11"), Date(2026, 3, 7));
    EXPECT_EQ(r.date("due12"), Date(2026, 4, 30));
    EXPECT_TRUE(t.hasTag("year"));
}

TEST_F(PrefsTest, SalaryDatesShowTheTaxOfTheYearAndRewriteItsRow) {
    {
        Table t = Table::open(root + "ABC12/192");
        // The earlier year is stored first, so the open year's row is record 2 and code that
        // simply took the first record would fail.
        t.append({{"year", "2025-26"}, {"d_date1", Date(2024, 4, 10)}});
        t.append({{"year", "2026-27"}, {"t_ded4", 2500}, {"d_date4", Date(2025, 7, 5)}});
        t.close();
    }
    SalaryDates s = loadSalaryDates();
    EXPECT_TRUE(s.rowFound);
    // The arrays count from 0 and the columns from 1, so index 3 matches t_ded4 and d_date4.
    EXPECT_EQ(s.taxDeducted[3], Decimal(2500));
    EXPECT_EQ(s.dates[3], Date(2025, 7, 5));
    EXPECT_EQ(s.dates[4], Date(2025, 8, 31));   // empty: the month's end

    saveSalaryDates(s.dates);
    Table t = Table::open(root + "ABC12/192");
    ASSERT_EQ(t.recCount(), 2u);
    EXPECT_EQ(t.record(2).date("due4"), Date(2025, 7, 12));
    // Saving dates must leave the deducted tax in the row as it was.
    EXPECT_EQ(t.record(2).number("t_ded4"), Decimal(2500));
    EXPECT_EQ(t.record(1).date("d_date1"), Date(2024, 4, 10));
    // The other year's row gets no due date, even though it has a salary date one could be worked
    // out from.
    EXPECT_TRUE(t.record(1).date("due1").isEmpty());
}

TEST_F(PrefsTest, InterestRatesAddTheTableAndTheRowAndSetTheGlobals) {
    ASSERT_FALSE(Table::exists(root + "int"));
    InterestRates r = loadInterestRates();
    EXPECT_EQ(r.housing, Decimal(0));
    EXPECT_EQ(r.vehicle, Decimal(0));

    // The members are given in the order housing, other, vehicle, as the three checks on the
    // globals show.
    saveInterestRates({Decimal::parseOrZero("8.5"), Decimal(10), Decimal::parseOrZero("9.25")});
    EXPECT_EQ(shell::globals().int_hou, Decimal::parseOrZero("8.5"));
    EXPECT_EQ(shell::globals().int_oth, Decimal(10));
    EXPECT_EQ(shell::globals().int_veh, Decimal::parseOrZero("9.25"));
    // A second save for the same company and year changes the row in place, so one record is
    // expected below.
    saveInterestRates({Decimal(7), Decimal(10), Decimal::parseOrZero("9.25")});
    Table t = Table::open(root + "int");
    ASSERT_EQ(t.recCount(), 1u);
    EXPECT_EQ(t.record(1).text("ccode"), "ABC12");
    EXPECT_EQ(t.record(1).text("year"), "2026-27");
    t.close();
    r = loadInterestRates();
    EXPECT_EQ(r.housing, Decimal(7));
    EXPECT_EQ(r.other, Decimal(10));
    EXPECT_EQ(r.vehicle, Decimal::parseOrZero("9.25"));
}

TEST_F(PrefsTest, InterestRatesOfAnOlderTableWithoutTheVehicleColumn) {
    // An older layout without vh_rate. Loading has to read the missing column as 0, and saving has
    // to add it without losing the existing row or its pf_rate.
    Table::create(root + "int", {{"ccode", 'C', 5}, {"year", 'C', 7}, {"hra_rate", 'N', 5, 2}, {"pf_rate", 'N', 5, 2}});
    {
        Table t = Table::open(root + "int");
        t.append({{"ccode", "ABC12"}, {"year", "2026-27"}, {"hra_rate", 8}, {"pf_rate", 9}});
    }
    InterestRates r = loadInterestRates();
    EXPECT_EQ(r.housing, Decimal(8));
    EXPECT_EQ(r.vehicle, Decimal(0));
    r.vehicle = Decimal(11);
    saveInterestRates(r);
    Table t = Table::open(root + "int");
    ASSERT_EQ(t.recCount(), 1u);
    EXPECT_EQ(t.record(1).number("vh_rate"), Decimal(11));
    EXPECT_EQ(t.record(1).number("pf_rate"), Decimal(9));
}

TEST_F(PrefsTest, PfSettingWindowSwitchesTheRateBoxAndSaves) {
    shell::globals().xccode = "XYZ99";
    PfSettingWindow w;
    ASSERT_TRUE(w.load());
    EXPECT_EQ(w.fixedList()->currentText(), "Yes");
    EXPECT_EQ(w.rateBox()->text(), "0.00");
    EXPECT_FALSE(w.rateBox()->isEnabled());
    w.fixedList()->setCurrentIndex(1);
    // Changing the index in code does not emit activated, so the test emits it; the rate box
    // reacts to that signal.
    emit w.fixedList()->activated(1);
    EXPECT_TRUE(w.rateBox()->isEnabled());
    w.rateBox()->setText("99");
    w.saveButton()->click();
    EXPECT_EQ(loadPfSetting().rate, Decimal(99));
    EXPECT_FALSE(loadPfSetting().fixed);
    w.fixedList()->setCurrentIndex(0);
    emit w.fixedList()->activated(0);
    // Going back to a fixed setting discards the typed 99 and locks the box again.
    EXPECT_EQ(w.rateBox()->text(), "0.00");
    EXPECT_FALSE(w.rateBox()->isEnabled());
}

TEST_F(PrefsTest, LastDateWindowRefusesADateOutsideTheYear) {
    LastDateWindow w;
    ASSERT_TRUE(w.load());
    EXPECT_EQ(w.dateBox()->text(), "31/03/2026");
    w.dateBox()->setText("01/04/2026");
    {
        ui::ScriptedMessageBoxes boxes;
        w.saveButton()->click();
        EXPECT_EQ(boxes.texts(), QStringList{"Previous Year is 2025-26"});
    }
    // The refusal left the stored date untouched, so the date typed next is the first one to reach
    // the table.
    EXPECT_EQ(loadLastDate(), Date(2026, 3, 31));
    w.dateBox()->setText("28/02/2026");
    w.saveButton()->click();
    EXPECT_EQ(loadLastDate(), Date(2026, 2, 28));
}

TEST_F(PrefsTest, SalaryDatesWindowShowsMonthEndsAndDisabledTaxBoxes) {
    SalaryDatesWindow w;
    ASSERT_TRUE(w.load());
    // The window numbers its boxes from 1, so box 1 is April and box 12 March, one more than the
    // index in SalaryDates.
    EXPECT_EQ(w.dateBox(1)->text(), "30/04/2025");
    EXPECT_EQ(w.dateBox(12)->text(), "31/03/2026");
    EXPECT_FALSE(w.taxBox(1)->isEnabled());
    // With no tax deducted the box stays blank instead of showing a zero.
    EXPECT_TRUE(w.taxBox(1)->text().isEmpty());
    w.dateBox(3)->setText("15/06/2025");
    w.saveButton()->click();
    Table t = Table::open(root + "ABC12/192");
    ASSERT_EQ(t.recCount(), 1u);
    EXPECT_EQ(t.record(1).date("due3"), Date(2025, 6, 22));
}

TEST_F(PrefsTest, ThePreferenceWindowsNeedAnOpenCompany) {
    // Emptying the registry first makes sure that the names found below come from this
    // registration and not from an earlier test.
    shell::clearOpeners();
    registerPreferenceOpeners();
    for (const char* name : {"bankmaster", "lastdate", "pfsetting", "sdates", "intrate"})
        EXPECT_TRUE(shell::hasOpener(name)) << name;
    shell::globals().xccode = "";
    ui::ScriptedMessageBoxes boxes;
    shell::runOpener("intrate");
    EXPECT_EQ(boxes.texts(), QStringList{preftext::NoCompany});
    // The refusal comes before any table work: the rates table has not been created.
    EXPECT_FALSE(Table::exists(root + "int"));
    shell::clearOpeners();
}
