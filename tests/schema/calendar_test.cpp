// The calendar of assessment years and the lookup of rule rows.
#include "schema/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tav;

struct Row {
    calendar::Ay from;
    const char* value;
    const char* source;
};
const Row kRows[] = {{2010, "first", "s. 1"}, {2019, "second", "s. 2"}, {2024, "third", "s. 3"}};

std::string lookup(calendar::Ay ay) {
    const Row* r = calendar::ruleFor(kRows, ay);
    return r ? r->value : "refused";
}

}  // namespace

TEST(Calendar, ARuleRowHoldsFromItsFirstYearUntilTheNextUpToTheLastYear) {
    const struct {
        calendar::Ay ay;
        const char* rule;
    } cases[] = {
        {2010, "first"},     // the calendar's first year
        {2018, "first"},     // the year before the next row
        {2019, "second"},    // a row's own first year
        {2023, "second"},
        {2026, "third"},     // the calendar's last year
        {2027, "refused"},   // past the calendar
        {2009, "refused"},   // before it
    };
    for (const auto& c : cases) EXPECT_EQ(lookup(c.ay), c.rule) << c.ay;

    // a rule that begins after the calendar's first year has nothing before it
    const calendar::Rule<int> late[] = {{2021, 5, "s. 115BAC"}};
    EXPECT_EQ(calendar::ruleFor(late, 2020), nullptr);
    ASSERT_NE(calendar::ruleFor(late, 2026), nullptr);
    EXPECT_EQ(calendar::ruleFor(late, 2026)->value, 5);

    // by label, blanks around it ignored; a label of no known year is refused
    ASSERT_NE(calendar::ruleFor(kRows, " 2020-21 "), nullptr);
    EXPECT_STREQ(calendar::ruleFor(kRows, " 2020-21 ")->value, "second");
    EXPECT_EQ(calendar::ruleFor(kRows, "2027-28"), nullptr);
    EXPECT_EQ(calendar::ruleFor(kRows, "2020-22"), nullptr);
    EXPECT_EQ(calendar::ruleFor(kRows, "20-21"), nullptr);
}

TEST(Calendar, TheYearsAndTheirFacts) {
    const std::vector<std::string> labels = calendar::labels();
    ASSERT_EQ(labels.size(), 17u);
    EXPECT_EQ(labels.front(), "2010-11");
    EXPECT_EQ(labels.back(), "2026-27");

    const calendar::Year* y = calendar::find("2026-27");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->fyLabel(), "2025-26");
    EXPECT_EQ(y->fyStart(), dbf::Date(2025, 4, 1));
    EXPECT_EQ(y->fyEnd(), dbf::Date(2026, 3, 31));
    EXPECT_STREQ(y->validationUtility, "9.2");
    EXPECT_STREQ(y->excelBatch, "RUNFILE25.BAT");

    EXPECT_EQ(calendar::find(2013)->statementLayout, calendar::StatementLayout::Older);
    EXPECT_EQ(calendar::find(2014)->statementLayout, calendar::StatementLayout::Current);
    EXPECT_STREQ(calendar::find(2017)->excelBatch, "");
    EXPECT_STREQ(calendar::find(2018)->excelBatch, "RUNFILE.BAT");

    EXPECT_EQ(calendar::parse("2099-00"), 2099);   // across a century
    EXPECT_EQ(calendar::labelOf(2099), "2099-00");
    EXPECT_FALSE(calendar::known("2027-28"));
    EXPECT_FALSE(calendar::known(2009));
}

TEST(Calendar, AScopedCalendarWithOneMoreYearAnswersItWithTheLastYearsRules) {
    {
        const calendar::ScopedCalendar longer(calendar::withNextYear());
        EXPECT_EQ(calendar::last().label(), "2027-28");
        EXPECT_EQ(calendar::find(2027)->fyStart(), dbf::Date(2026, 4, 1));
        EXPECT_EQ(lookup(2027), "third");
        EXPECT_EQ(lookup(2028), "refused");
    }
    EXPECT_EQ(calendar::last().label(), "2026-27");
    EXPECT_EQ(lookup(2027), "refused");
}
