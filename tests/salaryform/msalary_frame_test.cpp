// The salary form's frame: the months of service, the twelve month rows, the Tax
// Method list by year, the salary table's upgrade and the calls into the month pages.
#include "salaryform/msalary_frame_fixture.h"

#include "fixtures/qtapp.h"
#include "platform/ui/text.h"
#include "salaryform/msalary_frame.h"
#include "schema/schema.h"
#include "shell/wpstc_dates.h"
#include "taxengine/rows.h"

using namespace tav;
using namespace tav::test;
using salaryform::SalaryFrame;

namespace {

// Registered during static initialisation, because googletest sets up only the environments added
// before RUN_ALL_TESTS. It takes ownership of the object, so nothing here deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// The function from ask() holds a pointer to this object, so a Told has to outlive the frame it is
// given to. The tests declare it before the frame for that reason. It answers Ok to whatever it is
// told.
struct Told {
    std::vector<std::string> texts;
    ui::Ask ask() {
        return [this](const std::string& t, int) {
            texts.push_back(t);
            return ui::answer::Ok;
        };
    }
};

// Each case opens the form for 2026-27, whose month 1 is April 2025 and month 12 March 2026.
// Joining on 15 June 2025 therefore gives month 3, and leaving on 10 January 2026 gives month 10.
// The months of joining and leaving count whole, whatever the day.
TEST(SalaryFrame, MonthsOfServiceFromJoiningAndLeaving) {
    const dbf::Date none;
    const struct {
        const char* what;
        dbf::Date joined, left;
        // With 0 and -1 the loops from first to last below run no pass, and the test m >= first &&
        // m <= last is false for months 1 to 12, so these cases need no branch of their own there.
        int first, last;   // 0, -1: no month of service
    } cases[] = {
        {"joined 15 June, not left", {2025, 6, 15}, none, 3, 12},
        {"joined earlier, left 10 January", {2020, 5, 1}, {2026, 1, 10}, 1, 10},
        {"joined 1 April, left 31 March", {2025, 4, 1}, {2026, 3, 31}, 1, 12},
        {"no dates", none, none, 1, 12},
        {"joined after the year", {2026, 4, 2}, none, 0, -1},
        {"left before the year", none, {2025, 3, 31}, 0, -1},
        {"left before joining", {2025, 9, 1}, {2025, 7, 1}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the frame, so the factory is in place when the form opens and is
        // withdrawn only after the frame is gone. Its constructor also empties the call log
        // between cases.
        FakePages pages;
        ModeCompany co;
        co.addEmployee("E0001", "2026-27", {}, {{"date_join", c.joined}, {"date_leave", c.left}});
        co.choose("E0001", "2026-27");
        Told told;
        SalaryFrame f(told.ask());
        ASSERT_TRUE(f.open());
        for (int m = 1; m <= 12; ++m) EXPECT_EQ(f.pageEnabled(m), m >= c.first && m <= c.last) << m;
        std::vector<std::string> expected;
        // The twelve pages are prepared even for months out of service. Only then are the months
        // in service opened, and last comes the tab of the first one. Joining in June gives 12
        // prepares, opens 3 to 12 and "tab 3", 23 calls in this order.
        for (int m = 1; m <= 12; ++m) expected.push_back("prepare " + std::to_string(m));
        for (int m = c.first; m <= c.last; ++m) expected.push_back("open " + std::to_string(m));
        if (c.first > 0) expected.push_back("tab " + std::to_string(c.first));
        EXPECT_EQ(pageCalls(), expected);
        const std::string name = "Zo\xEB K\xE9ra E0001";
        if (c.first > 0) {
            EXPECT_EQ(f.activeMonth(), c.first);
            EXPECT_EQ(shell::globals().xmnth, c.first);
            EXPECT_EQ(f.caption(), ui::fromCp1252("Salary data of   -    " + name + "  -  for the month  -  ") +
                                       QString::fromLatin1(salaryform::monthCaption(c.first)));
            EXPECT_EQ(salaryform::activeMonth(), f.page(c.first));
        } else {
            EXPECT_EQ(f.activeMonth(), 0);
            EXPECT_EQ(f.caption(), ui::fromCp1252("Salary    -    " + name + "  Click on month for ENTRY / SELECT "));
            EXPECT_EQ(salaryform::activeMonth(), nullptr);
        }
        EXPECT_TRUE(told.texts.empty());
        // a disabled month's tab loads nothing; an enabled one loads its month
        for (int m = 1; m <= 12; ++m) {
            // Emptied before each click, so the comparison sees that click alone and not the calls
            // of the opening.
            pageCalls().clear();
            f.tabClicked(m);
            const bool enabled = m >= c.first && m <= c.last;
            EXPECT_EQ(pageCalls(), enabled ? std::vector<std::string>{"tab " + std::to_string(m)}
                                           : std::vector<std::string>{})
                << m;
        }
        // The frame still exists after this call, so it is closed() and not the destructor that
        // has to withdraw the active month and reset the globals.
        f.closed();
        EXPECT_EQ(salaryform::activeMonth(), nullptr);
        EXPECT_TRUE(shell::globals().emp);
        EXPECT_FALSE(shell::globals().msalshow);
    }
}

// E0001 has a month row of another year only, so the opening must make twelve for 2026-27. E0002
// already has one row of the year, and that is enough to keep the opening from adding more. The
// second round opens both again, when a repeated creation would give E0001 24 rows.
TEST(SalaryFrame, TwelveMonthRowsAreMadeOnceAndOnlyForAnEmptyYear) {
    FakePages pages;
    ModeCompany co;
    co.addEmployee("E0001", "2026-27");
    co.addEmployee("E0002", "2026-27");
    // The amount is too large for 32 bits. Reading it back exactly at the end shows that the
    // opening left this row alone.
    co.appendTo("E0002", "msalary", {{"year", "2026-27"}, {"eno", 5}, {"code", "E0002"}, {"salary", 9999999999}});
    co.appendTo("E0001", "msalary", {{"year", "2025-26"}, {"eno", 1}, {"code", "E0001"}});
    for (int round = 0; round < 2; ++round) {
        for (const char* code : {"E0001", "E0002"}) {
            co.choose(code, "2026-27");
            SalaryFrame f(nullptr);
            ASSERT_TRUE(f.open());
        }
    }
    dbf::Table one = co.employeeTable("E0001", "msalary");
    const auto rows = taxengine::rows::ofYear(one, "2026-27");
    ASSERT_EQ(rows.size(), 12u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto r = one.record(rows[i]);
        EXPECT_EQ(r.number("eno"), Decimal(int(i) + 1));
        // Compared without trimming, unlike the code and form number below, so the stored field
        // must match the whole result of mntconv.
        EXPECT_EQ(std::string(r.raw(r.index("name"))), shell::mntconv(int(i) + 1));
        EXPECT_EQ(taxengine::rows::trimmed(r.text("code")), "E0001");
        EXPECT_EQ(taxengine::rows::trimmed(r.text("form_no")), "FORM2D");
        EXPECT_TRUE(r.number("salary").isZero());
    }
    dbf::Table two = co.employeeTable("E0002", "msalary");
    const auto some = taxengine::rows::ofYear(two, "2026-27");
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(two.record(some[0]).number("salary"), Decimal(int64_t(9999999999)));
}

// The choice can be changed from 2021-22 to 2026-27 in these cases. Outside them regime 1 is shown
// and the list is disabled, even where 2 was stored. A stored 0, meaning no choice yet, also shows
// as 1.
TEST(SalaryFrame, TaxMethodListByYear) {
    const struct {
        const char* year;
        int taxOn;
        int shown;
        bool enabled;
        bool refused;   // no tax rules for the year
    } cases[] = {
        {"2020-21", 2, 1, false, false},
        {"2021-22", 0, 1, true, false},
        {"2024-25", 2, 2, true, false},
        {"2026-27", 1, 1, true, false},
        {"2027-28", 2, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        FakePages pages;
        ModeCompany co;
        co.addEmployee("E0001", c.year, {{"taxon", c.taxOn}});
        co.choose("E0001", c.year, c.taxOn);
        Told told;
        SalaryFrame f(told.ask());
        ASSERT_TRUE(f.open());
        EXPECT_EQ(f.regime(), c.shown);
        EXPECT_EQ(f.regimeEnabled(), c.enabled);
        EXPECT_EQ(f.newRegimeShown(), c.enabled);
        // Two refreshes after the opening. For the refused year they bring the messages to three,
        // and tax_on must end as the regime shown: 2020-21 starts with 2 and ends with 1.
        f.activated();
        f.activated();
        EXPECT_EQ(shell::globals().tax_on, c.shown);
        // the form opens with its pages whatever the year; a year without rules says so
        // once at the opening and once more at each refresh that fails again
        for (int m = 1; m <= 12; ++m) EXPECT_TRUE(f.pageEnabled(m));
        if (c.refused) EXPECT_EQ(told.texts, std::vector<std::string>(3, std::string("No tax rules for assessment year ") + c.year));
        else EXPECT_TRUE(told.texts.empty()) << (told.texts.empty() ? "" : told.texts[0]);
    }
}

TEST(SalaryFrame, SalaryTableOfTheOlderLayoutGetsTheLandlordColumnsOnce) {
    FakePages pages;
    ModeCompany co;
    co.addEmployee("E0001", "2026-27");
    // the older layout of 230 fields: no landlord columns, and columns this program never reads
    const std::string path = co.employeePath("E0001", "salary");
    {
        schema::TableDef old = schema::table("salary", schema::Folder::Employee);
        // The last eight fields of the schema are the landlord columns. Filler columns then bring
        // the count to exactly 230, so the position of the added columns is known below.
        old.fields.resize(old.fields.size() - 8);
        for (int i = 0; old.fields.size() < 230; ++i)
            old.fields.push_back({"old" + std::to_string(i), 'N', 10, 0, false});
        dbf::Table::invalidate(path);
        schema::createTable(old, path, true);
    }
    co.choose("E0001", "2026-27");
    // The first opening takes the table from 230 to 238 fields. The second must find the columns
    // present, as adding them again would give 246.
    for (int round = 0; round < 2; ++round) {
        SalaryFrame f(nullptr);
        ASSERT_TRUE(f.open());
        f.closed();
        const dbf::Table t = dbf::Table::open(path);
        ASSERT_EQ(t.fieldCount(), 238);
        const char* names[] = {"nlandlord1", "plandlord1", "nlandlord2", "plandlord2",
                               "nlandlord3", "plandlord3", "nlandlord4", "plandlord4"};
        for (int i = 0; i < 8; ++i) {
            // Field positions count from 0, so the eight new columns are 230 to 237. Even steps
            // are the n columns of width 75, odd steps the p columns of width 10.
            const dbf::FieldDef& fd = t.fields()[size_t(230 + i)];
            EXPECT_EQ(QString::fromStdString(fd.name).toLower().toStdString(), names[i]);
            EXPECT_EQ(fd.width, i % 2 == 0 ? 75 : 10);
        }
    }
}

TEST(SalaryFrame, WithoutMonthPagesTheFormStillOpens) {
    // Set here explicitly, so the test does not depend on what ran before it.
    salaryform::setMonthPageFactory({});
    ModeCompany co;
    co.addEmployee("E0001", "2026-27");
    co.choose("E0001", "2026-27");
    Told told;
    SalaryFrame f(told.ask());
    ASSERT_TRUE(f.open());
    EXPECT_FALSE(f.hasPages());
    EXPECT_EQ(f.page(1), nullptr);
    f.tabClicked(2);
    EXPECT_EQ(f.activeMonth(), 2);
    EXPECT_TRUE(told.texts.empty());
}

TEST(SalaryFrame, AnEmployeeCodeThatCannotNameAFolderIsRefused) {
    FakePages pages;
    ModeCompany co;
    // The code would lead out of the company's folder as a path. The opening must fail with a
    // single message, before any page is prepared.
    co.choose("..\\x", "2026-27");
    Told told;
    SalaryFrame f(told.ask());
    EXPECT_FALSE(f.open());
    ASSERT_EQ(told.texts.size(), 1u);
    EXPECT_TRUE(pageCalls().empty());
}

}  // namespace
