// Years, dates and months: year labels and bounds, date checks with their messages,
// age tests at their boundary days, month numbers and names, month arithmetic.
#include "shell/wpstc_dates.h"

#include <gtest/gtest.h>

#include "platform/ui/messagebox.h"
#include "shell/globals.h"

using tav::dbf::Date;
using tav::ui::ScriptedMessageBoxes;
using namespace tav::shell;

namespace {

class WpstcDates : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        globals().xyear = "2026-27";
    }
    void TearDown() override { resetGlobals(); }
};

}  // namespace

TEST_F(WpstcDates, YearLabelsAndBoundsOfTheFinancialYear) {
    struct Case {
        const char* year;
        const char* next;
        const char* previous;
        Date first, last, aysFirst, aysLast;
    };
    const Case cases[] = {
        {"2026-27", "2027-28", "2025-26", {2025, 4, 1}, {2026, 3, 31}, {2026, 4, 1}, {2027, 3, 31}},
        {"2010-11", "2011-12", "2009-10", {2009, 4, 1}, {2010, 3, 31}, {2010, 4, 1}, {2011, 3, 31}},
        // across a century the second half becomes 00
        {"2098-99", "2099-00", "2097-98", {2097, 4, 1}, {2098, 3, 31}, {2098, 4, 1}, {2099, 3, 31}},
        {"2000-01", "2001-02", "1999-00", {1999, 4, 1}, {2000, 3, 31}, {2000, 4, 1}, {2001, 3, 31}},
        {"1999-00", "2000-01", "1998-99", {1998, 4, 1}, {1999, 3, 31}, {1999, 4, 1}, {2000, 3, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(nyear(c.year), c.next);
        EXPECT_EQ(prev(c.year), c.previous);
        EXPECT_EQ(fydate(c.year), c.first);
        EXPECT_EQ(fbdate(c.year), c.first);
        EXPECT_EQ(fcdate(c.year), c.last);
        EXPECT_EQ(aysdate(c.year), c.aysFirst);
        EXPECT_EQ(ayedate(c.year), c.aysLast);
    }
}

TEST_F(WpstcDates, ProceduresWithoutAYearReadXyear) {
    EXPECT_EQ(nyear(), "2027-28");
    EXPECT_EQ(prev(), "2025-26");
    EXPECT_EQ(fydate(), Date(2025, 4, 1));
    EXPECT_EQ(fbdate(), Date(2025, 4, 1));
    EXPECT_EQ(fcdate(), Date(2026, 3, 31));
    EXPECT_EQ(aysdate(), Date(2026, 4, 1));
    EXPECT_EQ(ayedate(), Date(2027, 3, 31));
    EXPECT_EQ(yconv(), "2026-2027");

    globals().xyear = "2024-25";
    EXPECT_EQ(prev(), "2023-24");
    EXPECT_EQ(fcdate(), Date(2024, 3, 31));
    EXPECT_TRUE(ssenior(Date(1964, 4, 1)));
    EXPECT_FALSE(ssenior(Date(1964, 4, 2)));
}

TEST_F(WpstcDates, NxyearFollowsTheGivenLabelAndYconvKnowsItsSeventeenYears) {
    EXPECT_EQ(nxyear("2025-26"), "2026-27");
    EXPECT_EQ(nxyear("2099-00"), "2100-01");
    EXPECT_EQ(yconv("2010-11"), "2010-2011");
    EXPECT_EQ(yconv("2026-27"), "2026-2027");
    EXPECT_EQ(yconv("2009-10"), "");
    EXPECT_EQ(yconv("2027-28"), "");
}

TEST_F(WpstcDates, PdatesPassesOnlyDatesInsideTheFinancialYear) {
    struct Case { Date d; bool ok; };
    const Case cases[] = {
        {{2025, 3, 31}, false}, {{2025, 4, 1}, true}, {{2025, 10, 15}, true},
        {{2026, 3, 31}, true},  {{2026, 4, 1}, false}, {Date(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d.dmy());
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(pdates(c.d), c.ok);
        if (c.ok) {
            EXPECT_TRUE(boxes.records().empty());
        } else {
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text, "Previous Year is 2025-26");
            EXPECT_EQ(boxes.records()[0].flags, 64);
            EXPECT_EQ(boxes.records()[0].title, "Tavrolenix");
        }
    }
    // another year through the explicit argument; xyear is untouched
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(pdates(Date(2025, 4, 1), "2025-26"));
    EXPECT_EQ(boxes.texts(), QStringList{"Previous Year is 2024-25"});
    EXPECT_EQ(globals().xyear, "2026-27");
}

TEST_F(WpstcDates, OtherDateChecksAndTheirMessages) {
    struct Case {
        const char* name;
        bool (*check)(const Date&);
        Date d;
        bool ok;
        const char* message;   // nullptr: refused without a box
    };
    const Case cases[] = {
        {"ucdates", ucdates, {2026, 3, 31}, false, "This Date should be after 31/03/2026"},
        {"ucdates", ucdates, {2026, 4, 1}, true, nullptr},
        {"cdates", cdates, {2026, 4, 1}, false, "This Date should be before 01/04/2026"},
        {"cdates", cdates, {2026, 3, 31}, true, nullptr},
        {"cdates", cdates, Date(), true, nullptr},
        {"zdates", zdates, {2025, 4, 1}, true, nullptr},
        {"zdates", zdates, {2025, 4, 2}, false, nullptr},
        {"betdat", betdat, {2025, 3, 31}, true, nullptr},
        {"betdat", betdat, {2025, 4, 1}, false, nullptr},
        {"cent", cent, {1899, 12, 31}, false, "Please check Century !"},
        {"cent", cent, {1900, 1, 1}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.d.dmy());
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(c.check(c.d), c.ok);
        if (c.message) {
            ASSERT_EQ(boxes.records().size(), 1u);
            EXPECT_EQ(boxes.records()[0].text, c.message);
            EXPECT_EQ(boxes.records()[0].flags, 64);
            EXPECT_EQ(boxes.records()[0].title, "Tavrolenix");
        } else {
            EXPECT_TRUE(boxes.records().empty());
        }
    }
}

TEST_F(WpstcDates, AgeTestsTurnOnTheFirstOfApril) {
    struct Case { const char* name; bool (*test)(const Date&); int years; };
    const Case cases[] = {{"ssenior", ssenior, 60}, {"susenior", susenior, 80}, {"seniorty", seniorty, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.test(Date(2026 - c.years - 1, 12, 31)));
        EXPECT_TRUE(c.test(Date(2026 - c.years, 4, 1)));
        EXPECT_FALSE(c.test(Date(2026 - c.years, 4, 2)));
        EXPECT_FALSE(c.test(Date(2000, 1, 1)));
        EXPECT_TRUE(c.test(Date()));   // an empty date of birth counts as early
    }
    EXPECT_TRUE(ssenior(Date(1965, 4, 1), "2025-26"));
    EXPECT_FALSE(ssenior(Date(1965, 4, 2), "2025-26"));
}

TEST_F(WpstcDates, MonthNumbersAndPaddedNames) {
    const char* names[] = {"January   ", "February  ", "March     ", "April     ", "May       ", "June      ",
                           "July      ", "August    ", "September ", "October   ", "November  ", "December  "};
    const int fyOfCalendar[] = {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(amn(m), fyOfCalendar[m - 1]);
        EXPECT_EQ(cmn(amn(m)), m);
        EXPECT_EQ(mconv(m), names[m - 1]);
        EXPECT_EQ(mntconv(amn(m)), names[m - 1]);
        EXPECT_EQ(mtconv(amn(m)), names[m - 1]);
        EXPECT_EQ(mconv(m).size(), 10u);
    }
    EXPECT_EQ(mntconv(1), "April     ");
    EXPECT_EQ(mntconv(9), "December  ");
    EXPECT_EQ(mntconv(12), "March     ");
    EXPECT_EQ(mtconv(13), "Full Year ");
    for (int bad : {0, 13, -1}) {
        EXPECT_EQ(amn(bad), 0);
        EXPECT_EQ(cmn(bad), 0);
        EXPECT_EQ(mconv(bad), "");
        EXPECT_EQ(mntconv(bad), "");
    }
    EXPECT_EQ(mtconv(14), "");
}

TEST_F(WpstcDates, MonthsGivesTheLastDayOfTheSpan) {
    struct Case { Date start; int n; Date end; };
    const Case cases[] = {
        {{2025, 4, 1}, 1, {2025, 4, 30}},   {{2025, 4, 1}, 11, {2026, 2, 28}},
        {{2025, 4, 1}, 12, {2026, 3, 31}},  {{2024, 1, 29}, 1, {2024, 2, 28}},
        {{2024, 1, 30}, 1, {2024, 2, 29}},  {{2025, 1, 31}, 1, {2025, 2, 28}},
        {{2027, 4, 1}, 11, {2028, 2, 29}},  {{2025, 8, 31}, 1, {2025, 9, 30}},
        {{2025, 12, 31}, 2, {2026, 2, 28}}, {{2024, 2, 29}, 12, {2025, 2, 28}},
        {{2025, 6, 15}, 25, {2027, 7, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.dmy() + " + " + std::to_string(c.n));
        EXPECT_EQ(months(c.start, c.n), c.end);
    }
    // the twelve salary dates of 2026-27
    const Date salary[] = {{2025, 4, 30}, {2025, 5, 31}, {2025, 6, 30},  {2025, 7, 31},
                           {2025, 8, 31}, {2025, 9, 30}, {2025, 10, 31}, {2025, 11, 30},
                           {2025, 12, 31}, {2026, 1, 31}, {2026, 2, 28}, {2026, 3, 31}};
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(months(fydate(), k), salary[k - 1]) << k;
    EXPECT_TRUE(months(Date(), 1).isEmpty());
}

TEST_F(WpstcDates, DmonthsGivesTheFirstDayOfTheSpan) {
    struct Case { Date end; int n; Date start; };
    const Case cases[] = {
        {{2026, 3, 31}, 12, {2025, 4, 1}},
        {{2025, 5, 31}, 3, {2025, 3, 1}},
        {{2025, 5, 30}, 3, {2025, 2, 28}},
        {{2025, 6, 15}, 1, {2025, 5, 16}},
        {{2026, 1, 31}, 10, {2025, 4, 1}},   // ten months of leave salary
        {{2026, 1, 15}, 1, {2025, 12, 16}},  // back over a year end
        // the day must exist in every month passed through, not only the last
        {{2026, 4, 30}, 3, {2026, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.dmy() + " - " + std::to_string(c.n));
        EXPECT_EQ(dmonths(c.end, c.n), c.start);
    }
}

TEST_F(WpstcDates, MdifdateAndLatedpmoCountMonths) {
    EXPECT_EQ(mdifdate(Date(2025, 1, 15), Date(2025, 1, 15)), 1);
    EXPECT_EQ(mdifdate(Date(2025, 1, 31), Date(2025, 2, 1)), 2);
    EXPECT_EQ(mdifdate(Date(2025, 4, 1), Date(2026, 3, 31)), 12);
    EXPECT_EQ(mdifdate(Date(2024, 12, 7), Date(2026, 2, 10)), 15);
    EXPECT_EQ(mdifdate(Date(2025, 5, 1), Date(2025, 4, 30)), 1);

    struct Case { Date due, deposit; int months; };
    const Case cases[] = {
        {{2025, 5, 7}, {2025, 5, 30}, 2},
        {{2025, 5, 7}, {2025, 6, 1}, 3},
        {{2025, 12, 7}, {2026, 1, 2}, 3},
        {{2024, 12, 7}, {2026, 2, 10}, 16},   // over two year ends
        {{2025, 5, 7}, {2025, 4, 30}, 2},     // an earlier month charges no more than the base
    };
    for (const Case& c : cases) EXPECT_EQ(latedpmo(c.due, c.deposit), c.months) << c.due.dmy() << " " << c.deposit.dmy();
}

TEST_F(WpstcDates, DateTexts) {
    EXPECT_EQ(mondate(Date(2026, 1, 5)), "05-Jan-2026");
    EXPECT_EQ(mondate(Date(1999, 12, 31)), "31-Dec-1999");
    EXPECT_EQ(DTOSS(Date(2026, 1, 5)), "05012026");
    EXPECT_EQ(mondate(Date()), std::string(11, ' '));
    EXPECT_EQ(DTOSS(Date()), std::string(8, ' '));
}
