/*
 * Checks three value types against literal expectations: a calendar date, a decimal kept as a
 * count of ten-thousandths in an int64, and a value that holds one of several kinds. The larger
 * groups of cases run from tables, with the input streamed into the failure message. Text that
 * cannot be read must give no value and impossible date parts the empty date, while a whole number
 * too large for the decimal throws. Many decimal expectations are built from text through dec, so
 * they rest on Decimal::parse, which is itself checked against raw integers.
 */
#include <gtest/gtest.h>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

using tav::Decimal;
using tav::dbf::Date;
using tav::dbf::Value;

namespace {

// Text that does not parse fails the running test but yields zero, so the remaining checks still
// run. ASSERT is no choice here, since it needs a function returning void.
Decimal dec(const char* text) {
    auto d = Decimal::parse(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

// ---- Date ----

TEST(Date, WalksEveryDayOfTwoCenturiesWithoutGapOrRepeat) {
    // The walk ends with 2100, so it crosses 1900 and 2100, which have no 29 February, and 2000,
    // which has one.
    Date d(1899, 12, 1);
    ASSERT_FALSE(d.isEmpty());
    // A second calendar stepped by hand beside d; it shares only daysInMonth with the class.
    int y = 1899, m = 12, day = 1;
    while (y < 2101) {
        ASSERT_EQ(d.year(), y);
        ASSERT_EQ(d.month(), m);
        ASSERT_EQ(d.day(), day);
        // Building from parts must agree with reading the parts. ASSERT stops at the first wrong
        // day, which would otherwise repeat for the rest of some 73,000 days.
        ASSERT_EQ(Date(y, m, day), d);
        Date next = d.addDays(1);
        ASSERT_EQ(next.julian(), d.julian() + 1);
        // After 31 December 1899 day becomes 32, over 31, so it returns to 1; m becomes 13 and
        // turns into January 1900.
        if (++day > Date::daysInMonth(y, m)) {
            day = 1;
            if (++m > 12) { m = 1; ++y; }
        }
        d = next;
    }
}

TEST(Date, LeapYearRules) {
    struct Case { int year; int febDays; };
    // Years divisible by 100 are leap only when 400 divides them too: 2000 and 2400, but not 1900
    // or 2100.
    for (Case c : {Case{2024, 29}, Case{2023, 28}, Case{2000, 29}, Case{1900, 28}, Case{2100, 28}, Case{2400, 29}}) {
        EXPECT_EQ(Date::daysInMonth(c.year, 2), c.febDays) << c.year;
        EXPECT_EQ(Date::isValid(c.year, 2, 29), c.febDays == 29) << c.year;
        EXPECT_EQ(Date(c.year, 2, 29).isEmpty(), c.febDays == 28) << c.year;
    }
    EXPECT_EQ(Date(2024, 2, 28).addDays(1), Date(2024, 2, 29));
    EXPECT_EQ(Date(1900, 2, 28).addDays(1), Date(1900, 3, 1));
    EXPECT_EQ(Date(2000, 2, 28).addDays(2), Date(2000, 3, 1));
    EXPECT_EQ(Date(2024, 3, 1) .julian() - Date(2024, 2, 1).julian(), 29);
}

TEST(Date, InvalidPartsGiveTheEmptyDate) {
    struct Case { int y, m, d; };
    // Each case has one part out of range; the year must lie between 1 and 9999, and the day must
    // exist in its month.
    for (Case c : {Case{2025, 0, 1}, Case{2025, 13, 1}, Case{2025, 4, 0}, Case{2025, 4, 31}, Case{2025, 1, 32},
                   Case{0, 1, 1}, Case{10000, 1, 1}, Case{-5, 3, 3}}) {
        EXPECT_TRUE(Date(c.y, c.m, c.d).isEmpty()) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_FALSE(Date::isValid(c.y, c.m, c.d));
    }
    EXPECT_FALSE(Date(1, 1, 1).isEmpty());
    EXPECT_FALSE(Date(9999, 12, 31).isEmpty());
    // Stepping past the last date held gives the empty date, not the year 10000.
    EXPECT_TRUE(Date(9999, 12, 31).addDays(1).isEmpty());
}

TEST(Date, KnownDaysAndWeekdays) {
    // Fixes the day count to the standard Julian day number; the walk above checks only
    // differences of one.
    EXPECT_EQ(Date(2000, 1, 1).julian(), 2451545);
    EXPECT_EQ(Date::fromJulian(2451545), Date(2000, 1, 1));
    EXPECT_EQ(Date(2000, 1, 1).dayOfWeek(), 7);   // Saturday
    EXPECT_EQ(Date(2024, 4, 1).dayOfWeek(), 2);   // Monday
    EXPECT_EQ(Date(2026, 1, 4).dayOfWeek(), 1);   // Sunday
    EXPECT_EQ(Date(1900, 1, 1).dayOfWeek(), 2);   // Monday
    EXPECT_EQ(Date(2025, 3, 31).addDays(1), Date(2025, 4, 1));
    EXPECT_EQ(Date(2026, 1, 1).addDays(-1), Date(2025, 12, 31));
    // 29 February 2024 lies before this span, so 365 days make exactly one year.
    EXPECT_EQ(Date(2025, 4, 15).addDays(-365), Date(2024, 4, 15));
}

TEST(Date, EmptyDate) {
    Date empty;
    EXPECT_TRUE(empty.isEmpty());
    // The blank forms keep the full width of eight and ten characters.
    EXPECT_EQ(empty.dtos(), "        ");
    EXPECT_EQ(empty.dmy(), "  /  /    ");
    EXPECT_EQ(empty.year(), 0);
    EXPECT_EQ(empty.month(), 0);
    EXPECT_EQ(empty.day(), 0);
    // An empty date stays empty under arithmetic instead of counting on from day zero.
    EXPECT_TRUE(empty.addDays(10).isEmpty());
    EXPECT_LT(empty, Date(1, 1, 1));
    EXPECT_TRUE(Date::fromJulian(0).isEmpty());
}

TEST(Date, TextForms) {
    EXPECT_EQ(Date(2026, 1, 5).dtos(), "20260105");
    EXPECT_EQ(Date(2026, 1, 5).dmy(), "05/01/2026");
    EXPECT_EQ(Date(987, 11, 30).dtos(), "09871130");
    EXPECT_EQ(Date(987, 11, 30).dmy(), "30/11/0987");
}

TEST(Date, FromDtos) {
    EXPECT_EQ(Date::fromDtos("20240229"), Date(2024, 2, 29));
    EXPECT_EQ(Date::fromDtos("00010101"), Date(1, 1, 1));
    // Blank text is read successfully as the empty date; the bad texts below give no value at all.
    EXPECT_EQ(Date::fromDtos("        "), Date());
    EXPECT_EQ(Date::fromDtos(""), Date());
    // Several of these are eight characters long with a blank, sign or dash inside: the length
    // alone is not enough, every character must be a digit.
    for (const char* bad : {"20230229", "19000229", "20241301", "20240400", "00000000", "2024022", "202402290",
                            "2024-2-1", "abcdefgh", "2024 229", " 2024022", "+2024022"})
        EXPECT_FALSE(Date::fromDtos(bad).has_value()) << bad;
    for (Date d : {Date(1999, 12, 31), Date(2025, 4, 1), Date(2400, 2, 29)})
        EXPECT_EQ(Date::fromDtos(d.dtos()), d);
}

TEST(Date, FromDmy) {
    EXPECT_EQ(Date::fromDmy("29/02/2024"), Date(2024, 2, 29));
    // Day and month may be padded with a blank instead of a zero.
    EXPECT_EQ(Date::fromDmy(" 1/ 7/2025"), Date(2025, 7, 1));
    EXPECT_EQ(Date::fromDmy("  /  /    "), Date());
    EXPECT_EQ(Date::fromDmy(""), Date());
    // Blanks are accepted only when the whole date is blank, so a missing month alone is refused.
    for (const char* bad : {"29/02/2023", "31/04/2025", "01/13/2025", "00/01/2025", "01/01/25", "01/01/20255",
                            "01-01-2025", "01/01", "01/01/2025/", "1a/01/2025", "15/  /2025"})
        EXPECT_FALSE(Date::fromDmy(bad).has_value()) << bad;
    for (Date d : {Date(1999, 12, 31), Date(2025, 4, 1), Date(2400, 2, 29)}) EXPECT_EQ(Date::fromDmy(d.dmy()), d);
}

// ---- Value ----

TEST(Value, LenientAccessorsAndKinds) {
    // Asking for a kind the value does not hold gives that kind's empty or zero default.
    Value n(Decimal(5));
    EXPECT_TRUE(n.isNumber());
    EXPECT_EQ(n.text(), "");
    EXPECT_TRUE(n.date().isEmpty());
    EXPECT_FALSE(n.boolean());
    Value null{Value::Null{}};
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.text(), "");
    EXPECT_EQ(null.number(), Decimal());
    Value t("abc  ");
    EXPECT_EQ(t.text(), "abc  ");
    EXPECT_EQ(t.number(), Decimal());
    EXPECT_EQ(Value(true).boolean(), true);
    EXPECT_EQ(Value(Date(2025, 4, 1)).date(), Date(2025, 4, 1));
    // Equality compares the kind as well: the text 1 is not the number 1.
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_NE(Value(), Value(""));
}

// ---- Decimal ----

TEST(Decimal, ParsesNumbers) {
    struct Case { const char* text; int64_t raw; };
    // The raw number is the value times 10000. A fifth decimal rounds half away from zero: 1.23455
    // is 12345.5 ten-thousandths and becomes 12346.
    for (Case c : {Case{"-12", -120000}, Case{"12.5", 125000}, Case{" 12.3456 ", 123456}, Case{"+.5", 5000},
                   Case{"0", 0}, Case{"-0.0001", -1}, Case{"7.", 70000},
                   Case{"1.23455", 12346}, Case{"-1.23455", -12346}, Case{"1.23454", 12345},
                   Case{"0.99995", 10000}, Case{"922337203685477.5807", INT64_MAX}}) {
        auto d = Decimal::parse(c.text);
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->raw(), c.raw) << c.text;
    }
}

TEST(Decimal, RefusesBadText) {
    // The last two are well formed but too large; the first of them is one ten-thousandth past the
    // maximum.
    for (const char* bad : {"", "   ", "abc", "1.2.3", "1,5", "-", ".", "+", "12a", "1e5", "- 5", "--1", "0x10",
                            "922337203685477.5808", "99999999999999999999"})
        EXPECT_FALSE(Decimal::parse(bad).has_value()) << bad;
    EXPECT_EQ(Decimal::parseOrZero("   "), Decimal());
    EXPECT_EQ(Decimal::parseOrZero("x1"), Decimal());
    EXPECT_EQ(Decimal::parseOrZero(" 42 "), Decimal(42));
}

TEST(Decimal, RoundsHalfAwayFromZero) {
    struct Case { const char* value; int places; const char* expected; };
    // For 2.345 to two places, raw 23450 is 234.5 hundredths, which becomes 235, or 2.35.
    for (Case c : {Case{"2.5", 0, "3"}, Case{"-2.5", 0, "-3"}, Case{"2.4999", 0, "2"}, Case{"-2.4999", 0, "-2"},
                   Case{"2.345", 2, "2.35"}, Case{"-2.345", 2, "-2.35"}, Case{"2.344", 2, "2.34"},
                   Case{"0.05", 1, "0.1"}, Case{"-0.05", 1, "-0.1"}, Case{"1.23456", 3, "1.235"},
                   Case{"99.5", 0, "100"}, Case{"1.2345", 4, "1.2345"}}) {
        EXPECT_EQ(dec(c.value).rounded(c.places), dec(c.expected)) << c.value << " to " << c.places;
    }
    // toInt rounds, whereas wholePart and truncated cut towards zero.
    EXPECT_EQ(dec("-2.5").toInt(), -3);
    EXPECT_EQ(dec("2.5").toInt(), 3);
    EXPECT_EQ(dec("-2.9").wholePart(), -2);
    EXPECT_EQ(dec("-2.59").truncated(1), dec("-2.5"));
    EXPECT_EQ(dec("2.59").truncated(0), Decimal(2));
}

TEST(Decimal, ToString) {
    EXPECT_EQ(dec("12.5").toString(2), "12.50");
    EXPECT_EQ(dec("-12.5").toString(0), "-13");
    EXPECT_EQ(dec("2.345").toString(2), "2.35");
    EXPECT_EQ(dec("-0.004").toString(2), "0.00");   // no "-0.00"
    EXPECT_EQ(dec("-0.4").toString(0), "0");
    EXPECT_EQ(dec("-0.005").toString(2), "-0.01");
    EXPECT_EQ(dec("0.0001").toString(4), "0.0001");
    // Without a count of places, trailing zeros go, and the point with them.
    EXPECT_EQ(dec("12.5000").toString(), "12.5");
    EXPECT_EQ(dec("12.000").toString(), "12");
    EXPECT_EQ(dec("-0.0001").toString(), "-0.0001");
    EXPECT_EQ(Decimal().toString(), "0");
    // The lowest raw value has no positive counterpart in an int64, so the digits cannot come from
    // simply negating it.
    EXPECT_EQ(Decimal::fromRaw(INT64_MIN).toString(), "-922337203685477.5808");
}

TEST(Decimal, MultipliesAndDividesToFourPlaces) {
    EXPECT_EQ(dec("1.5") * dec("1.5"), dec("2.25"));
    EXPECT_EQ(dec("0.0001") * dec("0.5"), dec("0.0001"));     // 0.00005 rounds away from zero
    EXPECT_EQ(dec("-0.0001") * dec("0.5"), dec("-0.0001"));
    EXPECT_EQ(dec("0.0001") * dec("0.4"), Decimal());
    EXPECT_EQ(dec("123456.78") * dec("0.1"), dec("12345.678"));
    EXPECT_EQ(dec("-3") * dec("-4"), Decimal(12));
    EXPECT_EQ(Decimal(10) / Decimal(3), dec("3.3333"));
    EXPECT_EQ(Decimal(2) / Decimal(3), dec("0.6667"));
    EXPECT_EQ(Decimal(-2) / Decimal(3), dec("-0.6667"));
    EXPECT_EQ(Decimal(2) / Decimal(-3), dec("-0.6667"));
    // Division by zero gives zero and does not throw.
    EXPECT_EQ(Decimal(7) / Decimal(), Decimal());
    EXPECT_EQ(dec("100000") * dec("100000"), dec("10000000000"));   // no overflow in the product
}

}  // namespace

// The constructor scales by 10000, and the result must fit an int64: 922337203685478 would become
// 9223372036854780000, above the maximum of 9223372036854775807.
TEST(Decimal, AWholeNumberItCannotHoldIsRefused) {
    struct Case {
        int64_t whole;
        bool held;
    } cases[] = {
        {922337203685477, true},      // the largest whole number with four decimals
        {-922337203685477, true},
        {922337203685478, false},
        {-922337203685478, false},
        {INT64_MAX, false},
        {INT64_MIN, false},
        {9999999999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole);
        if (c.held) {
            EXPECT_EQ(tav::Decimal(c.whole).wholePart(), c.whole);
        } else {
            EXPECT_THROW((void)tav::Decimal(c.whole), std::overflow_error);
        }
    }
}
