/*
 * Exercises the rules for entering tax-deducted payments, from choosing due dates, thresholds and
 * rates to storing documents in per-section tables. The first group of tests feeds tables of cases
 * to functions that take all their input as arguments, while the later group runs on a fixture
 * that seeds payee masters and then reads back what was written. Rates picked for a payee go into
 * the tax calculation, which may put a question through a callback, and the resulting amounts are
 * what a stored document carries. Tests that write rows directly through dbf::Table do so in an
 * inner block, so the table object is gone before ledger functions open the same table.
 */
#include <gtest/gtest.h>

#include "fixtures/qtapp.h"
#include "ledger/ledger.h"
#include "ledger/payment.h"
#include "masters/otmast_fixture.h"

namespace tav::test {
namespace {

using dbf::Date;
using dbf::Value;
using ledger::Payee;
using ledger::Payment;
using ledger::Rates;

// GoogleTest takes ownership of the environment, so it must come from new and must not be deleted
// here. The variable exists to make the registration run during static initialisation, ahead of
// the tests.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Dereferences the parse result unchecked, so the text must be a valid decimal. Going through text
// keeps rates such as 0.075 exact, which a binary double could not.
Decimal dec(const char* s) { return *Decimal::parse(s); }

TEST(PaymentRules, DueDateByMonth) {
    struct Case { Date paid; const char* year; Date due; };
    // A payment is due on the 7th of the following month, except in March, which runs to 30 April.
    // So 15/12/2025 rolls over the year end to 07/01/2026, while both 01/03/2026 and 31/03/2026
    // give 30/04/2026.
    const Case cases[] = {
        {Date(2026, 3, 31), "2026-27", Date(2026, 4, 30)},
        {Date(2026, 3, 1), "2026-27", Date(2026, 4, 30)},
        {Date(2025, 12, 15), "2026-27", Date(2026, 1, 7)},
        {Date(2025, 6, 15), "2026-27", Date(2025, 7, 7)},
        {Date(2025, 4, 1), "2026-27", Date(2025, 5, 7)},
        {Date(2026, 1, 31), "2026-27", Date(2026, 2, 7)},
        {Date(2026, 2, 28), "2026-27", Date(2026, 3, 7)},
        {Date(2021, 3, 10), "2021-22", Date(2021, 4, 30)},
    };
    for (const Case& c : cases) EXPECT_EQ(ledger::dueDate(c.paid, c.year), c.due) << c.paid.dmy();
    // An empty date gives an empty due date rather than an error, so a form with no date yet can
    // still call this.
    EXPECT_TRUE(ledger::dueDate(Date(), "2026-27").isEmpty());
}

// The thresholds as they change with the payment date: the day before and the day of
// each change.
TEST(PaymentRules, ThresholdsAcrossChangeDates) {
    using ledger::Period;
    // Marks a missing threshold in the table. It has to be negative because 0 would read as a real
    // limit of nothing.
    constexpr int no = -1;
    struct Case { const char* sec; Date d; int limit; Period period; int single; int excess; };
    // Section codes are four characters wide, so three-digit ones carry a trailing space. A row
    // can hold a yearly or monthly limit, a limit for a single payment and an excess limit
    // independently: 194C has just 75000 a year on 31/05/2016, but 100000 a year plus 30000 for
    // one payment the next day.
    const Case cases[] = {
        {"193 ", Date(2010, 6, 30), 2500, Period::Year, no, no},
        {"193 ", Date(2010, 7, 1), 5000, Period::Year, no, no},
        {"193 ", Date(2025, 3, 31), 5000, Period::Year, no, no},
        {"193 ", Date(2025, 4, 1), 10000, Period::Year, no, no},
        {"194 ", Date(2025, 3, 31), 5000, Period::Year, no, no},
        {"194 ", Date(2025, 4, 1), 10000, Period::Year, no, no},
        {"194A", Date(2025, 3, 31), 5000, Period::Year, no, no},
        {"194A", Date(2025, 4, 1), 10000, Period::Year, no, no},
        {"194B", Date(2025, 3, 31), no, Period::Year, no, no},
        {"194B", Date(2025, 4, 1), no, Period::Year, 10000, no},
        {"194C", Date(2016, 5, 31), 75000, Period::Year, no, no},
        {"194C", Date(2016, 6, 1), 100000, Period::Year, 30000, no},
        {"194C", Date(2025, 4, 1), 100000, Period::Year, 30000, no},
        {"194D", Date(2025, 3, 31), no, Period::Year, no, no},
        {"194D", Date(2025, 4, 1), 20000, Period::Year, no, no},
        {"194H", Date(2016, 5, 31), 5000, Period::Year, no, no},
        {"194H", Date(2016, 6, 1), 15000, Period::Year, no, no},
        {"194H", Date(2025, 3, 31), 15000, Period::Year, no, no},
        {"194H", Date(2025, 4, 1), 20000, Period::Year, no, no},
        {"194I", Date(2025, 3, 31), no, Period::Year, no, no},
        {"194I", Date(2025, 4, 1), 50000, Period::Month, no, no},
        {"194J", Date(2010, 6, 30), 20000, Period::Year, no, no},
        {"194J", Date(2010, 7, 1), 30000, Period::Year, no, no},
        {"194J", Date(2025, 3, 31), 30000, Period::Year, no, no},
        {"194J", Date(2025, 4, 1), 50000, Period::Year, no, no},
        {"194Q", Date(2024, 6, 1), no, Period::Year, no, 5000000},
        {"194R", Date(2024, 6, 1), 20000, Period::Year, no, no},
        {"194S", Date(2024, 6, 1), 10000, Period::Year, no, no},
        {"194T", Date(2025, 3, 31), no, Period::Year, no, no},
        {"194T", Date(2025, 4, 1), 20000, Period::Year, no, no},
        {"195 ", Date(2025, 5, 1), no, Period::Year, no, no},
        {"4LBA", Date(2025, 5, 1), no, Period::Year, no, no},
    };
    auto opt = [](int v) { return v == no ? std::nullopt : std::optional<int>(v); };
    for (const Case& c : cases) {
        const ledger::Threshold t = ledger::thresholdFor(c.sec, c.d);
        EXPECT_EQ(t.limit, opt(c.limit)) << c.sec << " " << c.d.dmy();
        EXPECT_EQ(t.single, opt(c.single)) << c.sec << " " << c.d.dmy();
        EXPECT_EQ(t.excess, opt(c.excess)) << c.sec << " " << c.d.dmy();
        // The period means something only beside a limit. In rows without one, Period::Year is
        // filler and is not compared.
        if (t.limit) {
            EXPECT_EQ(t.period, c.period) << c.sec << " " << c.d.dmy();
        }
    }
}

// The years payment entry knows, and what it says of the others.
TEST(PaymentRules, KnownYearsAndDates) {
    struct Case { const char* year; bool served; bool after; };
    // Two flags separate three situations: 2020-21 is neither served nor after, so it lies before
    // the known range, and 2027-28 is not served because it lies beyond it.
    const Case cases[] = {{"2020-21", false, false}, {"2021-22", true, false}, {"2026-27", true, false},
                          {"2027-28", false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ledger::isPaymentWindowYear(c.year), c.served) << c.year;
        EXPECT_EQ(ledger::isAfterKnownYears(c.year), c.after) << c.year;
    }
    EXPECT_EQ(ledger::lastKnownPaymentYear(), "2026-27");
    // The refusal depends on which side of the range the year falls. A later year is told the last
    // known one, an earlier year gets the general text.
    EXPECT_EQ(ledger::paymentYearRefusal("2027-28"),
              "No TDS rules are known for the assessment year 2027-28; the last known year is 2026-27");
    EXPECT_EQ(ledger::paymentYearRefusal("2019-20"), "Payment entry for this assessment year is not available");
    // Assessment year 2026-27 covers payments from 01/04/2025 to 31/03/2026, so the known rules
    // stop at the end of that day.
    EXPECT_TRUE(ledger::rulesKnownFor(Date(2026, 3, 31)));
    EXPECT_FALSE(ledger::rulesKnownFor(Date(2026, 4, 1)));
    // a payment past the known rules is not taxed by the last year's figures
    const ledger::TaxOutcome out =
        ledger::taxOnAmount("194J", Date(2026, 4, 1), 45000, Rates{dec("10"), 0, 0}, 0, 0, false, {});
    // The callback passed was an empty std::function, and calling one throws, so the outcome must
    // be settled before any question. The amount is telling: 45000 is under the 50000 limit of
    // 194J, so carrying the last rules forward would have asked.
    EXPECT_TRUE(out.noRules);
    EXPECT_FALSE(out.asked);
    EXPECT_TRUE(out.amounts.total().isZero());
    EXPECT_EQ(ledger::noRulesText(Date(2026, 4, 1)),
              "No TDS rules are known for a payment dated 01/04/2026; the last known year is 2026-27");
}

TEST(PaymentRules, RatesByBasisSectionAndDate) {
    // Surcharge 10 and cess 4 are set on every payee built here, so a zero in the results means
    // the section dropped them, not that they were absent.
    auto payee = [](int basis, const char* trate, const char* lrate = "0") {
        Payee p;
        p.pan = "AAAPA1234A";
        p.basis = basis;
        p.trate = dec(trate);
        p.lrate = dec(lrate);
        p.surcharge = dec("10");
        p.cess = dec("4");
        return p;
    };
    struct Case { const char* sec; const char* year; Payee p; Date d; const char* tax; const char* sur; const char* cess; };
    // Basis 1 takes trate, basis 2 takes lrate and basis 3 gives zero. In year 2021-22 a 194C rate
    // is multiplied by 0.75 from 14/05/2020, so 2 becomes 1.5, while the same day a year later
    // keeps 2. A 194H rate of 5 becomes 2 from 01/10/2024. Section 195 escapes the 0.75 and is the
    // one that keeps surcharge and cess.
    const Case cases[] = {
        {"194C", "2021-22", payee(1, "2"), Date(2020, 5, 13), "2", "0", "0"},
        {"194C", "2021-22", payee(1, "2"), Date(2020, 5, 14), "1.5", "0", "0"},
        {"194C", "2022-23", payee(1, "2"), Date(2021, 5, 14), "2", "0", "0"},
        {"195 ", "2021-22", payee(1, "20"), Date(2020, 5, 14), "20", "10", "4"},
        {"194H", "2025-26", payee(1, "5"), Date(2024, 9, 30), "5", "0", "0"},
        {"194H", "2025-26", payee(1, "5"), Date(2024, 10, 1), "2", "0", "0"},
        {"194C", "2026-27", payee(2, "2", "0.5"), Date(2025, 6, 1), "0.5", "0", "0"},
        {"194C", "2026-27", payee(3, "2", "0"), Date(2025, 6, 1), "0", "0", "0"},
        {"195 ", "2026-27", payee(2, "20", "5"), Date(2025, 6, 1), "5", "0", "0"},
    };
    for (const Case& c : cases) {
        const Rates r = ledger::ratesOnPick(c.sec, c.year, c.p, c.d);
        EXPECT_EQ(r.tax, dec(c.tax)) << c.sec << " " << c.d.dmy();
        EXPECT_EQ(r.surcharge, dec(c.sur)) << c.sec << " " << c.d.dmy();
        EXPECT_EQ(r.cess, dec(c.cess)) << c.sec << " " << c.d.dmy();
    }
    // a new date derives a full-rate payee's rate again; a certificate's stays
    const Rates typed{dec("0.5"), 0, 0};
    // The typed 0.5 differs from every master rate used here, which shows where each result comes
    // from. Basis 1 ignores it and gives 2 times 0.75, or 1.5; basis 2 returns it untouched, not
    // its lrate of 1.
    EXPECT_EQ(ledger::ratesOnDateChange("194C", "2021-22", payee(1, "2"), Date(2020, 5, 20), typed).tax, dec("1.5"));
    EXPECT_EQ(ledger::ratesOnDateChange("194C", "2021-22", payee(2, "2", "1"), Date(2020, 5, 20), typed).tax,
              dec("0.5"));
}

TEST(PaymentRules, RoundingToWholeRupeesHalvesUp) {
    struct Case { int base; const char* rate; int rupees; };
    // The cases sit on both sides of half a rupee: 0.5 % of 100 is 0.5 and becomes 1, 0.5 % of 99
    // is 0.495 and becomes 0. Rounding happens once, on the final product: 333 at 1.5 % is 4.995,
    // which gives 5.
    const Case cases[] = {{333, "1.5", 5}, {100, "0.5", 1}, {99, "0.5", 0}, {1, "50", 1},
                          {110000, "2", 2200}, {12345, "0.075", 9}, {10, "4.999", 0}, {0, "10", 0}};
    for (const Case& c : cases) EXPECT_EQ(ledger::percentOf(Decimal(c.base), dec(c.rate)), Decimal(c.rupees)) << c.base;
}

// Answers the threshold question and records what was asked.
struct Asker {
    bool answer = true;
    // Grows with every call and is not reset, so a test that counts questions needs a new Asker
    // for each case.
    std::vector<std::string> asked;
    std::function<bool(const std::string&)> fn() {
        // The lambda holds a pointer to this object, so the Asker must outlive the function and
        // stay where it is. The answer is read when the question is put, not when fn() is called.
        return [this](const std::string& q) { asked.push_back(q); return answer; };
    }
};

TEST(PaymentRules, ThresholdQuestionAndCatchUp) {
    // The two dates lie on either side of 01/04/2025, when many limits rise, so one amount can be
    // tried under both sets.
    const Date june(2025, 6, 1), march(2025, 3, 31);
    // p0 is the payee's earlier payments that were not taxed and p1 those that were. The split
    // matters because tax may catch up on p0 but must not be taken twice on p1.
    struct Case { const char* sec; Date d; int amount; int p0; int p1; const char* rate; bool answer;
                  bool asked; int tax; const char* question; };
    // Trace 194C with 25000 now and 60000 untaxed: 85000 is within 100000, so it asks, and Yes
    // taxes the lot, 2 % of 85000 being 1700. With 80000 earlier the total is 105000, so 2100 is
    // taken unasked. A 40000 payment passes the single limit and is taxed alone, 800, leaving the
    // earlier 20000 untaxed. 194Q taxes the excess over 5000000: 3000000 after 3000000 leaves
    // 1000000, which at 0.1 % is 1000; reaching 5000000 exactly gives 0.
    const Case cases[] = {
        // 194J: 45000 asks from April 2025 (50000), is taxed at once the day before (30000)
        {"194J", Date(2025, 5, 10), 45000, 0, 0, "10", false, true, 0, "Will the Amount exceed Rs.50000 later ?"},
        {"194J", march, 45000, 0, 0, "10", true, false, 4500, ""},
        // 194C: a single payment above 30000 is taxed by itself without the question
        {"194C", june, 30000, 0, 0, "2", false, true, 0, "Will the Amount exceed Rs.100000 later ?"},
        {"194C", june, 30001, 0, 0, "2", true, false, 600, ""},
        {"194C", june, 40000, 20000, 0, "2", true, false, 800, ""},
        // ... the year's 100000 stays the question; crossing it taxes the untaxed ones too
        {"194C", june, 25000, 60000, 0, "2", true, true, 1700,
         "Total Previous Payments are Rs.60000. Will these exceed Rs.100000later ?"},
        {"194C", june, 25000, 80000, 0, "2", true, false, 2100, ""},
        {"194C", june, 10000, 60000, 50000, "2", true, false, 200, ""},   // already taxed: the amount alone
        // 194A answered Yes: taxed at once; exactly at the limit still asks, one rupee more does not
        {"194A", june, 3000, 0, 0, "10", true, true, 300, "Will the Amount exceed Rs.10000 later ?"},
        {"194A", june, 10000, 0, 0, "10", true, true, 1000, "Will the Amount exceed Rs.10000 later ?"},
        {"194A", june, 10001, 0, 0, "10", true, false, 1000, ""},
        {"194A", march, 5000, 0, 0, "10", true, true, 500, "Will the Amount exceed Rs.5000 later ?"},
        {"194A", march, 5001, 0, 0, "10", true, false, 500, ""},
        {"194A", june, 2000, 1000, 0, "10", true, true, 300,
         "Total Previous Payments are Rs.1000. Will these exceed Rs.10000later ?"},
        // 194Q: only what takes the year's payments above 50 lakh, never a question
        {"194Q", june, 1000000, 2000000, 1000000, "0.1", true, false, 0, ""},
        {"194Q", june, 1000000, 0, 4000000, "0.1", true, false, 0, ""},
        {"194Q", june, 3000000, 0, 3000000, "0.1", true, false, 1000, ""},
        {"194Q", june, 6000000, 0, 0, "0.1", true, false, 1000, ""},
        {"194Q", june, 100000, 0, 6000000, "0.1", true, false, 100, ""},
        // 194B from April 2025: a single payment up to 10000 is not taxed, one above is
        {"194B", march, 5000, 0, 0, "30", true, false, 1500, ""},
        {"194B", june, 10000, 0, 0, "30", true, false, 0, ""},
        {"194B", june, 10001, 0, 0, "30", true, false, 3000, ""},
        // 194I from April 2025 by the month; 194R, 194S by the year
        {"194I", march, 40000, 0, 0, "10", true, false, 4000, ""},
        {"194I", june, 40000, 0, 0, "10", true, true, 4000, "Will the Amount exceed Rs.50000 later ?"},
        {"194R", june, 15000, 0, 0, "10", true, true, 1500, "Will the Amount exceed Rs.20000 later ?"},
        {"194S", june, 5000, 0, 0, "1", true, true, 50, "Will the Amount exceed Rs.10000 later ?"},
        // rate 0: nothing asked, nothing taxed; no threshold in the section
        {"194C", june, 10000, 0, 0, "0", true, false, 0, ""},
        {"4LBA", june, 1000, 0, 0, "10", true, false, 100, ""},
    };
    for (const Case& c : cases) {
        // A new Asker per case keeps the question count to that case. It is a named variable
        // because the function made from it points back to it.
        Asker a{c.answer, {}};
        const ledger::TaxOutcome out = ledger::taxOnAmount(c.sec, c.d, Decimal(c.amount), Rates{dec(c.rate), 0, 0},
                                                           Decimal(c.p0), Decimal(c.p1), false, a.fn());
        const std::string what = std::string(c.sec) + " " + c.d.dmy() + " " + std::to_string(c.amount);
        // Whether a question was put is checked apart from the tax, since both can look alike:
        // 194A at 10000 and at 10001 each give 1000, but just the first asks.
        EXPECT_EQ(out.asked, c.asked) << what;
        EXPECT_EQ(out.amounts.tax, Decimal(c.tax)) << what;
        if (c.asked) {
            // Stops the test before front() is reached on an empty vector, which would be
            // undefined behaviour. Exactly one question is allowed per amount.
            ASSERT_EQ(a.asked.size(), 1u) << what;
            EXPECT_EQ(a.asked.front(), c.question) << what;
        } else {
            EXPECT_TRUE(a.asked.empty()) << what;
        }
    }
}

// A payee without a PAN bears 20 % (5 % in 194Q), or the master's higher rate, in every
// period where the rate of others is reduced.
TEST(PaymentRules, PayeeWithoutPanInEachReducedRatePeriod) {
    // Here the PAN varies and surcharge and cess stay at their defaults, as only the tax rate is
    // compared.
    auto payee = [](const char* pan, int basis, const char* trate, const char* lrate = "0") {
        Payee p;
        p.pan = pan;
        p.basis = basis;
        p.trate = dec(trate);
        p.lrate = dec(lrate);
        return p;
    };
    struct Case { const char* sec; const char* year; Payee p; Date d; const char* rate; };
    // PANNOTAVBL, PANAPPLIED, PANINVALID and an empty PAN all count as having none. The result is
    // then the higher of the master's rate and 20, or 5 in 194Q: 0.1 becomes 5, while 30 in 194B
    // stands. The reductions must not touch it, as 20 times 0.75 would give 15. A certificate rate
    // of 1 or a basis of 3 still ends at 20, and section 195 keeps its 10.
    const Case cases[] = {
        // the 0.75 rule of 2021-22
        {"194C", "2021-22", payee("AAAPA1234A", 1, "2"), Date(2020, 5, 14), "1.5"},
        {"194C", "2021-22", payee("PANNOTAVBL", 1, "20"), Date(2020, 5, 14), "20"},
        {"194C", "2021-22", payee("", 1, "2"), Date(2020, 5, 14), "20"},
        {"194J", "2021-22", payee("PANAPPLIED", 1, "10"), Date(2020, 5, 14), "20"},
        // 194H's 2 % from October 2024
        {"194H", "2025-26", payee("AAAPA1234A", 1, "5"), Date(2024, 10, 1), "2"},
        {"194H", "2025-26", payee("PANINVALID", 1, "20"), Date(2024, 10, 1), "20"},
        {"194H", "2025-26", payee("PANINVALID", 1, "20"), Date(2024, 9, 30), "20"},
        // 5 % in 194Q; the section's own higher rate stands; certificates do not lower it
        {"194Q", "2026-27", payee("PANNOTAVBL", 1, "0.1"), Date(2025, 6, 1), "5"},
        {"194B", "2026-27", payee("PANNOTAVBL", 1, "30"), Date(2025, 6, 1), "30"},
        {"194C", "2026-27", payee("PANNOTAVBL", 2, "0", "1"), Date(2025, 6, 1), "20"},
        {"194A", "2026-27", payee("PANNOTAVBL", 3, "0"), Date(2025, 6, 1), "20"},
        // section 195 keeps the master's rates
        {"195 ", "2026-27", payee("PANNOTAVBL", 1, "10"), Date(2025, 6, 1), "10"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.sec) + " " + c.p.pan + " " + c.d.dmy();
        EXPECT_EQ(ledger::ratesOnPick(c.sec, c.year, c.p, c.d).tax, dec(c.rate)) << what;
        // A change of date derives the rate again for basis 1, so it must agree with the first
        // pick. Passing empty rates proves that nothing typed leaks into the result; for the other
        // bases the typed rates could stand.
        if (c.p.basis == 1) {
            EXPECT_EQ(ledger::ratesOnDateChange(c.sec, c.year, c.p, c.d, {}).tax, dec(c.rate)) << what;
        }
    }
    // 194H's cuts of the total rate on leaving the amount spare a payee without a PAN
    Asker yes;
    // taxOnAmount can itself lower a 194H rate and hands back the rate it used in out.rates. The
    // caller has to say that the PAN is missing, since the function gets no payee: with the flag 5
    // stays 5, without it 5 becomes 2. At 100000 the amount is above the 20000 limit, so no
    // question interferes.
    for (const bool withoutPan : {false, true}) {
        const auto out = ledger::taxOnAmount("194H", Date(2025, 6, 1), 100000, Rates{dec("5"), 0, 0}, 0, 0,
                                             withoutPan, yes.fn());
        EXPECT_EQ(out.rates.tax, withoutPan ? dec("5") : dec("2"));
    }
}

// The money and rate boxes as their fields hold them: at and beyond the width.
TEST(PaymentRules, BoxesReadWhatTheFieldHolds) {
    struct Case { const char* text; std::optional<const char*> rupees; std::optional<const char*> rate; };
    // An empty optional means the text is refused. Rupees must be whole and at most ten digits, so
    // 9999999999 passes and 10000000000 does not; 12.00 passes because its value is whole. Rates
    // stop at 99.999 with three decimals, and trailing zeros do not count, so 7.5000 reads as 7.5
    // but 12.3456 is refused. Blank reads as 0, and signs, exponents and commas are refused in
    // both.
    const Case cases[] = {
        {"", "0", "0"},
        {" 42 ", "42", "42"},
        {"9999999999", "9999999999", std::nullopt},
        {"10000000000", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
        {"12.5", std::nullopt, "12.5"},
        {"12.00", "12", "12"},
        {"99.999", std::nullopt, "99.999"},
        {"100", "100", std::nullopt},
        {"12.3456", std::nullopt, std::nullopt},
        {"7.5000", std::nullopt, "7.5"},
        {"-1", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"12,5", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
    };
    // Comparing as text checks the form as well as the value, so 7.5000 has to come back as 7.5. A
    // refusal becomes a word that no number can match.
    auto show = [](const std::optional<Decimal>& d) { return d ? d->toString() : std::string("refused"); };
    for (const Case& c : cases) {
        EXPECT_EQ(show(ledger::readRupees(c.text)), c.rupees ? *c.rupees : "refused") << '"' << c.text << '"';
        EXPECT_EQ(show(ledger::readRate(c.text)), c.rate ? *c.rate : "refused") << '"' << c.text << '"';
    }
    EXPECT_EQ(ledger::rupeesFault("Tax"), "Tax must be whole rupees of up to 10 digits");
}

TEST(PaymentRules, SurchargeAndCessOnlyIn195And194HCuts) {
    Asker yes;
    const Rates withSur{dec("10"), dec("10"), dec("4")};
    // 4LBA has no threshold, so 1000 is taxed at once and the Asker is not needed. The surcharge
    // and cess rates are passed in on purpose, to show that they are dropped outside section 195.
    const auto other = ledger::taxOnAmount("4LBA", Date(2025, 6, 1), 1000, withSur, 0, 0, false, yes.fn());
    EXPECT_EQ(other.amounts.sur, Decimal(0));
    EXPECT_EQ(other.amounts.cess, Decimal(0));
    EXPECT_EQ(other.amounts.total(), Decimal(100));
    // 195: surcharge and cess on the amount alone, also when tax catches up
    const auto s195 = ledger::taxOnAmount("195 ", Date(2025, 6, 1), 1000, withSur, 500, 0, false, yes.fn());
    // Tax catches up on the earlier untaxed 500, so it is 10 % of 1500. Surcharge and cess are
    // percentages of the payment, not of the tax, and leave the 500 out: 10 % and 4 % of 1000 give
    // 100 and 40, and 290 in all.
    EXPECT_EQ(s195.amounts.tax, Decimal(150));
    EXPECT_EQ(s195.amounts.sur, Decimal(100));
    EXPECT_EQ(s195.amounts.cess, Decimal(40));
    EXPECT_EQ(s195.amounts.total(), Decimal(290));
    // 194H: 10 becomes 5 after May 2016, and 2 after September 2024
    struct Case { Date d; const char* rate; const char* after; };
    // The cut replaces particular rates and is not a ceiling: on 01/10/2024 both 10 and 5 become
    // 2, but 7 stays 7. The amount is above every 194H limit, so the rate alone decides.
    const Case cuts[] = {{Date(2016, 5, 31), "10", "10"}, {Date(2016, 6, 1), "10", "5"},
                         {Date(2024, 9, 30), "10", "5"},  {Date(2024, 10, 1), "10", "2"},
                         {Date(2024, 10, 1), "5", "2"},   {Date(2024, 10, 1), "7", "7"}};
    for (const Case& c : cuts) {
        const auto out = ledger::taxOnAmount("194H", c.d, 100000, Rates{dec(c.rate), 0, 0}, 0, 0, false, yes.fn());
        EXPECT_EQ(out.rates.tax, dec(c.after)) << c.d.dmy() << " " << c.rate;
    }
}

TEST(LedgerRules, QuartersMonthsAndAdjusted) {
    // Months count from April here, so 3 is June, 12 is March, and 0, no month, gives quarter 0.
    EXPECT_EQ(ledger::quarterOfMonth(3), 1);   // June, whatever the deposit date
    EXPECT_EQ(ledger::quarterOfMonth(4), 2);
    EXPECT_EQ(ledger::quarterOfMonth(12), 4);
    EXPECT_EQ(ledger::quarterOfMonth(0), 0);
    EXPECT_EQ(ledger::quarterOfDate(Date(2025, 4, 1)), 1);
    EXPECT_EQ(ledger::quarterOfDate(Date(2025, 6, 30)), 1);
    EXPECT_EQ(ledger::quarterOfDate(Date(2025, 7, 1)), 2);
    EXPECT_EQ(ledger::quarterOfDate(Date(2025, 12, 31)), 3);
    EXPECT_EQ(ledger::quarterOfDate(Date(2026, 1, 1)), 4);
    EXPECT_EQ(ledger::quarterOfDate(Date(2026, 3, 31)), 4);
    // This returns the calendar month, unlike the numbering quarterOfMonth takes. Feeding it the 3
    // of March would give quarter 1 instead of 4; quarterOfDate is the way from a date to its
    // quarter.
    EXPECT_EQ(ledger::monthOfDate(Date(2026, 3, 31)), 3);
    EXPECT_TRUE(ledger::isFullyAdjusted(100, 100));
    // A document with no tax has nothing to adjust and must not count as fully adjusted, or
    // untaxed documents would be locked against change.
    EXPECT_FALSE(ledger::isFullyAdjusted(0, 0));
    EXPECT_FALSE(ledger::isFullyAdjusted(100, 60));
    // Numbers are trimmed and put in capitals, so the same number typed in either case is one
    // document.
    EXPECT_EQ(ledger::documentNumber(" ab1 "), "AB1");
    EXPECT_TRUE(ledger::isImportNumber("e12"));
    EXPECT_FALSE(ledger::isWellFormedNumber("AB-1"));
    // Eleven letters are too many, even though each is permitted; the hyphen above fails on its
    // character instead.
    EXPECT_FALSE(ledger::isWellFormedNumber("ABCDEFGHIJK"));
}

// ---- on a company ----

class PaymentEntry : public MastersFolder {
protected:
    // Runs before every TEST_F, so each starts with the same two masters. The base set-up goes
    // first because the masters are added to what it prepares. P1 belongs to 194C and has a PAN,
    // P2 belongs to 194A and has none, which gives tests a payee from another section.
    void SetUp() override {
        MastersFolder::SetUp();
        addMaster({{"year", Value("2026-27")}, {"section", Value("194C")}, {"ocode", Value("P1")},
                   {"name", Value("Acme Builders")}, {"panno", Value("AAAPA1234A")}, {"tds_r_at", Value(1)},
                   {"trate", Value(2)}});
        addMaster({{"year", Value("2026-27")}, {"section", Value("194A")}, {"ocode", Value("P2")},
                   {"name", Value("Bharat Lenders")}, {"tds_r_at", Value(1)}, {"trate", Value(10)}});
    }
    // Builds a document that passes the entry checks, so a test can spoil one field and see one
    // fault. The default code and name must match the P1 master, because checkPayment compares
    // them. The default 60000 carries tax of 1200.
    static Payment payment(const std::string& dno, int amount = 60000, const std::string& code = "P1",
                           const std::string& name = "Acme Builders") {
        Payment p;
        p.dno = dno;
        p.ocode = code;
        p.oname = name;
        p.date = Date(2025, 6, 15);
        p.dueDate = ledger::dueDate(p.date, "2026-27");
        p.amount = amount;
        p.rates = {2, 0, 0};
        // Uses the amount and rates set just above, so it must come after them. The section is
        // fixed, so documents made for another section are also worked out as 194C.
        p.amounts = ledger::amountsFromRates(p.amount, p.rates, "194C");
        return p;
    }
};

TEST_F(PaymentEntry, AddsAndListsDocuments) {
    ASSERT_TRUE(ledger::addPayment("2026-27", "194C", payment("b2", 1000)).ok());
    ASSERT_TRUE(ledger::addPayment("2026-27", "194C", payment("A1", 2000)).ok());
    // The document was added as b2 and is found as B2, so the number is normalised on its way into
    // the table.
    const auto row = ledger::findPayment("2026-27", "194C", "B2");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->payment.dno, "B2");
    EXPECT_EQ(row->payment.amounts.tax, Decimal(20));
    EXPECT_EQ(row->payment.dueDate, Date(2025, 7, 7));
    // A1 was stored last but sorts before B2, which shows that this follows the order of adding
    // and not the highest number.
    EXPECT_EQ(ledger::lastAdded("2026-27", "194C"), "A1");
    EXPECT_EQ(ledger::previousPayments("2026-27", "194C", "P1"), Decimal(3000));
    const auto list = ledger::paymentList("2026-27", "194C", ledger::SortBy::Number);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].payment.dno, "A1");
    // The document named is left out of its own totals, so editing A1 does not count its 2000
    // twice. B2 carries tax of 20, so its 1000 falls in the second, taxed part of the pair.
    const auto [p0, p1] = ledger::otherPayments("2026-27", "194C", "P1", "A1", Date(2025, 6, 15));
    EXPECT_EQ(p0, Decimal(0));
    EXPECT_EQ(p1, Decimal(1000));
    // With a master in the section and year the payment window opens; without one the user goes to
    // the master window first. 194J has no master here, and 195 has a master window of its own.
    EXPECT_EQ(ledger::windowAfterPick("2026-27", "194C"), "npayment");
    EXPECT_EQ(ledger::windowAfterPick("2026-27", "194J"), "otmast");
    EXPECT_EQ(ledger::windowAfterPick("2026-27", "195 "), "95otmast");
    EXPECT_EQ(ledger::windowAfterPick("2020-21", "194C"), "otmast");   // no master that year
}

// A list with one row taken out gets it back in the place a fresh read gives it.
TEST_F(PaymentEntry, InsertedRowTakesThePlaceOfAFreshRead) {
    struct Doc { const char* dno; int day; const char* name; };
    // Stored out of order and with ties: three documents share the 15th and three names differ at
    // most in case. Ties are where an inserted row could land beside its proper place.
    const Doc docs[] = {{"C3", 20, "Zeta Works"}, {"A1", 1, "acme builders"}, {"B2", 15, "Acme Builders"},
                        {"B1", 15, "Beta Traders"}, {"A0", 15, "Acme Builders"}};
    {
        // Appending directly skips the checks of addPayment, so the rows can hold just the fields
        // that sorting uses.
        dbf::Table t = dbf::Table::open(path("194C"));
        for (const Doc& d : docs)
            t.append({{"year", Value("2026-27")}, {"dno", Value(d.dno)}, {"oname", Value(d.name)},
                      {"date", Value(Date(2025, 6, d.day))}});
    }
    auto numbers = [](const std::vector<ledger::PaymentRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.payment.dno);
        return out;
    };
    for (const ledger::SortBy order : {ledger::SortBy::Number, ledger::SortBy::Date, ledger::SortBy::Party}) {
        const auto full = ledger::paymentList("2026-27", "194C", order);
        ASSERT_EQ(full.size(), std::size(docs));
        // Takes out each row in turn from a copy and puts it back. The returned index must be k
        // itself: by date, the middle of the three on the 15th has to return to index 2, not to
        // the end of its group.
        for (size_t k = 0; k < full.size(); ++k) {
            auto rows = full;
            rows.erase(rows.begin() + long(k));
            EXPECT_EQ(ledger::insertListed(rows, full[k], order), k) << int(order) << " " << full[k].payment.dno;
            EXPECT_EQ(numbers(rows), numbers(full)) << int(order) << " " << full[k].payment.dno;
        }
    }
}

// The list restricted to one payee: its code as a whole value, the open year only, in
// date order whatever order the rows were stored in.
TEST_F(PaymentEntry, ListOfOnePayeesDocuments) {
    {
        dbf::Table t = dbf::Table::open(path("194C"));
        struct Doc { const char* dno; const char* year; const char* code; int day; };
        // The rows are picked to catch loose matching: P10 begins with P1 but is another payee, A0
        // is P1 in another year, and A3 is stored first but dated last.
        for (const Doc& d : {Doc{"A3", "2026-27", "P1", 20}, Doc{"A1", "2026-27", "P10", 1}, Doc{"A2", "2026-27", "P1", 5},
                             Doc{"A0", "2025-26", "P1", 2}, Doc{"A4", "2026-27", "P1", 5}})
            t.append({{"year", Value(d.year)}, {"dno", Value(d.dno)}, {"ocode", Value(d.code)},
                      {"date", Value(Date(2025, 6, d.day))}});
    }
    std::vector<std::string> shown;
    for (const auto& r : ledger::paymentList("2026-27", "194C", ledger::SortBy::Date, "P1")) shown.push_back(r.payment.dno);
    // A2 and A4 share the 5th and keep A2 first; A3 of the 20th follows.
    EXPECT_EQ(shown, (std::vector<std::string>{"A2", "A4", "A3"}));
    EXPECT_TRUE(ledger::paymentList("2026-27", "194C", ledger::SortBy::Date, "P9").empty());
}

// The payee is checked against the section's masters of the year with its code; of
// two with one code, the one first in name order is the payee.
TEST_F(PaymentEntry, PayeeCheckedAgainstTheSectionsMasterOfTheCode) {
    // Stored before the other P9 master but later by name, so picking the first stored row would
    // choose the wrong payee.
    addMaster({{"year", Value("2026-27")}, {"section", Value("194C")}, {"ocode", Value("P9")},
               {"name", Value("zeta works")}});
    addMaster({{"year", Value("2026-27")}, {"section", Value("194C")}, {"ocode", Value("P9")},
               {"name", Value("Alpha Works")}});
    addMaster({{"year", Value("2026-27")}, {"section", Value("194A")}, {"ocode", Value("P8")},
               {"name", Value("Other Section")}});
    addMaster({{"year", Value("2025-26")}, {"section", Value("194C")}, {"ocode", Value("P7")},
               {"name", Value("Other Year")}});
    struct Case { const char* code; const char* name; bool ok; };
    // A code counts within its own section and year, so P8 and P7 are refused although masters
    // with those names exist. Case matters in codes, unlike in document numbers: p1 is not P1.
    const Case cases[] = {{"P1", "Acme Builders", true}, {"P9", "Alpha Works", true}, {"P9", "zeta works", false},
                          {"P8", "Other Section", false}, {"P7", "Other Year", false}, {"P6", "Nobody", false},
                          {"p1", "Acme Builders", false}};
    for (const Case& c : cases) {
        const auto f = ledger::checkPayment("2026-27", "194C", payment("N1", 60000, c.code, c.name), true);
        // Looks for this one line rather than for an empty list, so the verdict on the payee does
        // not depend on other faults.
        const bool refused =
            std::find(f.lines.begin(), f.lines.end(), ledger::paymenttext::SelectPayee) != f.lines.end();
        EXPECT_EQ(!refused, c.ok) << c.code << " " << c.name;
    }
}

TEST_F(PaymentEntry, DocumentNumbersWithinAndAcrossSections) {
    ASSERT_TRUE(ledger::addPayment("2026-27", "194A", payment("AB123", 6000, "P2", "Bharat Lenders")).ok());
    // another year's number is free
    {
        dbf::Table t = dbf::Table::open(path("194C"));
        t.append({{"year", Value("2025-26")}, {"dno", Value("X9")}});
    }
    // a row in a table searched only by its own window
    {
        dbf::Table t = dbf::Table::open(path("4LBA"));
        t.append({{"year", Value("2026-27")}, {"dno", Value("L1")}});
    }
    struct Case { const char* dno; std::vector<std::string> faults; };
    // The whole number is compared, so AB1 is free beside AB123, while ab123 is the same document.
    // L1 is taken in 4LBA, yet a payment in 194C may use it.
    const Case cases[] = {
        {"AB123", {"=> This document already exists in section 194A"}},
        {"ab123", {"=> This document already exists in section 194A"}},
        {"AB1", {}},
        {"X9", {}},
        {"L1", {}},
        {"", {"=> Document no can't be blank"}},
        {"E100", {"Document no starting with \"E\" is reserved for EXCEL Import"}},
    };
    for (const Case& c : cases) {
        bool reserved = false;
        // The last argument reports a number reserved for import separately from the fault text,
        // so a caller can react to it without comparing strings. It stays false for the other
        // faults.
        const ledger::PaymentFaults f = ledger::checkPayment("2026-27", "194C", payment(c.dno), true, &reserved);
        EXPECT_EQ(f.lines, c.faults) << c.dno;
        EXPECT_EQ(reserved, std::string(c.dno) == "E100");
        if (!c.faults.empty()) {
            // Names the box of the first fault, so the form knows where to put the cursor.
            EXPECT_EQ(f.first, ledger::PaymentBox::Number);
        }
    }
    // own section: a duplicate within 194C and in 4LBA when that is the window's own
    ASSERT_TRUE(ledger::addPayment("2026-27", "194C", payment("C1")).ok());
    // addPayment makes the duplicate check itself, so a caller that skipped checkPayment still
    // cannot store a number twice.
    EXPECT_EQ(ledger::addPayment("2026-27", "194C", payment("C1")).text,
              "=> This document already exists in section 194C");
    // The same L1 that 194C ignored is found once 4LBA is the section being entered.
    EXPECT_EQ(ledger::sectionsHoldingNumber("2026-27", "4LBA", "L1"), std::vector<std::string>{"4LBA"});
    // The notice has the same wording as the fault but without the arrow prefix that lines in the
    // collected list carry.
    EXPECT_EQ(ledger::numberNotice("2026-27", "194C", "AB123").texts,
              std::vector<std::string>{"This document already exists in section 194A"});
    EXPECT_EQ(ledger::numberNotice("2026-27", "194C", "e5").icon, 64);
    // Counts C1 alone: the refused second C1 left no row, and X9 belongs to another year.
    EXPECT_EQ(ledger::paymentList("2026-27", "194C", ledger::SortBy::Date).size(), 1u);
}

TEST_F(PaymentEntry, EntryFaultsCollectedInOrder) {
    Payment p = payment("N1", 0, "", "");
    p.date = Date();
    ledger::PaymentFaults f = ledger::checkPayment("2026-27", "194C", p, true);
    // All empty boxes are reported in one pass, so the user sees them together. An empty name and
    // code give their own faults and not the one about selecting a payee as well.
    EXPECT_EQ(f.lines, (std::vector<std::string>{ledger::paymenttext::NameBlank, ledger::paymenttext::CodeBlank,
                                                 ledger::paymenttext::DateBlank, ledger::paymenttext::AmountBlank}));
    EXPECT_EQ(f.first, ledger::PaymentBox::Name);
    p = payment("N1", 100, "P1", "Someone Else");
    // One day before the year's first date; 01/04/2026 further down is one day after its last.
    // Both edges of the range from 01/04/2025 to 31/03/2026 are thus covered.
    p.date = Date(2025, 3, 31);
    f = ledger::checkPayment("2026-27", "194C", p, true);
    EXPECT_EQ(f.lines, (std::vector<std::string>{ledger::paymenttext::SelectPayee, ledger::paymenttext::DateBefore}));
    p = payment("N1");
    p.date = Date(2026, 4, 1);
    f = ledger::checkPayment("2026-27", "194C", p, true);
    EXPECT_EQ(f.lines, std::vector<std::string>{ledger::paymenttext::DateAfter});
    // Checking does not store anything, whatever it finds.
    EXPECT_TRUE(ledger::paymentList("2026-27", "194C", ledger::SortBy::Date).empty());
}

TEST_F(PaymentEntry, ModifyAndDeleteUntilFullyAdjusted) {
    ASSERT_TRUE(ledger::addPayment("2026-27", "194C", payment("D1", 10000)).ok());
    ASSERT_TRUE(ledger::addPayment("2026-27", "194C", payment("D2", 20000)).ok());
    Payment p = payment("D1", 15000);
    p.amounts = {};   // untaxed documents can be changed
    ASSERT_TRUE(ledger::modifyPayment("2026-27", "194C", p).ok());
    EXPECT_EQ(ledger::findPayment("2026-27", "194C", "D1")->payment.amount, Decimal(15000));

    // link D2 fully and D1 (now taxed) in part, as the adjustment does
    ASSERT_TRUE(ledger::modifyPayment("2026-27", "194C", payment("D1", 15000)).ok());
    {
        dbf::Table t = dbf::Table::open(path("194C"));
        // The tax of D2 is 2 % of 20000, so an adjustment of 400 covers it in full. D1 now carries
        // 300, so 100 is a part and leaves it open.
        for (uint32_t r : t.rows()) {
            const std::string dno = t.record(r).text("dno");
            // The stored text is normalised before comparing, so padding in the field cannot hide
            // the match.
            if (ledger::documentNumber(dno) == "D2")
                t.replace(r, {{"ddno", Value("CH7")}, {"adj_amt", Value(400)}, {"dp_date", Value(Date(2025, 7, 5))}});
            else
                t.replace(r, {{"ddno", Value("CH7")}, {"adj_amt", Value(100)}});
        }
    }
    const auto d2 = ledger::findPayment("2026-27", "194C", "D2");
    ASSERT_TRUE(d2 && d2->fullyAdjusted());
    EXPECT_EQ(ledger::openRefusal(*d2),
              "Amount adjusted witb Deposit Document no ( CH7 )\r\nDated 05/07/2025 , document cannot modify/delete,"
              "\r\nTo modify/delete please RUN Cancel Adjustment ");
    // The lock is enforced in modifyPayment and deletePayment too, not just by the message shown
    // on opening. Reading back 20000 afterwards proves that the refused change to 1 wrote nothing.
    EXPECT_EQ(ledger::modifyPayment("2026-27", "194C", payment("D2", 1)).text, ledger::paymenttext::NoModify);
    EXPECT_EQ(ledger::deletePayment("2026-27", "194C", "D2").text, ledger::paymenttext::NoDelete);
    EXPECT_EQ(ledger::findPayment("2026-27", "194C", "D2")->payment.amount, Decimal(20000));

    // in part adjusted: still open to change and deletion
    const auto d1 = ledger::findPayment("2026-27", "194C", "D1");
    EXPECT_TRUE(ledger::openRefusal(*d1).empty());
    ASSERT_TRUE(ledger::deletePayment("2026-27", "194C", "D1").ok());
    EXPECT_FALSE(ledger::findPayment("2026-27", "194C", "D1"));
    // A second deletion reports that the document is not found rather than passing silently.
    EXPECT_EQ(ledger::deletePayment("2026-27", "194C", "D1").text, ledger::paymenttext::NotFound);
}

// Nothing is rounded on its way into the table: what a field cannot hold is refused.
TEST_F(PaymentEntry, StoredAmountsFitTheirFields) {
    // Spoils one field of an otherwise valid payment, so the refusal text can be traced to that
    // field.
    auto with = [](auto change) {
        Payment p = payment("W1");
        change(p);
        return p;
    };
    struct Case { Payment p; std::string fault; };
    // The parts and their sum are checked separately: 9999999999 of tax and 1 of surcharge each
    // fit, but the total of 10000000000 needs eleven digits. A rate of 100 is just past the widest
    // value a rate field holds.
    const Case cases[] = {
        {with([](Payment& p) { p.amounts.tax = dec("12.5"); }), "=> Tax must be whole rupees of up to 10 digits"},
        {with([](Payment& p) { p.amounts.cess = dec("12.5"); }), "=> Cess must be whole rupees of up to 10 digits"},
        {with([](Payment& p) { p.amount = Decimal(int64_t(10000000000)); }),
         "=> Amount must be whole rupees of up to 10 digits"},
        {with([](Payment& p) { p.amounts = {Decimal(int64_t(9999999999)), 1, 0}; }),
         "=> Total TDS must be whole rupees of up to 10 digits"},
        {with([](Payment& p) { p.rates.tax = 100; }), "=> Tax Rate must be a rate of up to 99.999 with at most 3 decimals"},
    };
    for (const Case& c : cases) {
        const ledger::PaymentRefusal r = ledger::addPayment("2026-27", "194C", c.p);
        EXPECT_EQ(r.text, c.fault);
    }
    // One lookup after the loop covers all five cases, since they share the number W1.
    EXPECT_FALSE(ledger::findPayment("2026-27", "194C", "W1"));
    // the full width goes in and comes back whole
    Payment wide = payment("W2");
    wide.amount = Decimal(int64_t(9999999999));
    // This is not 99.999 % of the amount, and it is stored as given: addPayment keeps the tax it
    // receives instead of working it out again from the rates.
    wide.amounts = {Decimal(int64_t(9999999998)), 0, 0};
    wide.rates = {dec("99.999"), 0, 0};
    ASSERT_TRUE(ledger::addPayment("2026-27", "194C", wide).ok());
    const auto row = ledger::findPayment("2026-27", "194C", "W2");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->payment.amount, wide.amount);
    EXPECT_EQ(row->payment.amounts.total(), wide.amounts.tax);
    EXPECT_EQ(row->payment.rates.tax, dec("99.999"));
}

// Where the threshold is monthly the payee's other payments of the month count with
// a payment, elsewhere those of the year.
TEST_F(PaymentEntry, OtherPaymentsOfTheThresholdsPeriod) {
    // The same four rows go into both tables, so any difference in the totals comes from the
    // section's period and not from the data.
    for (const char* sec : {"194I", "194C"}) {
        dbf::Table t = dbf::Table::open(path(sec));
        struct Doc { const char* dno; Date d; int amount; int tds; };
        for (const Doc& d : {Doc{"M1", Date(2025, 5, 20), 30000, 0}, Doc{"M2", Date(2025, 6, 2), 20000, 0},
                             Doc{"M3", Date(2025, 6, 10), 60000, 6000}, Doc{"M4", Date(2025, 6, 12), 1000, 0}})
            t.append({{"year", Value("2026-27")}, {"dno", Value(d.dno)}, {"ocode", Value("P3")},
                      {"date", Value(d.d)}, {"amount", Value(d.amount)}, {"total_tds", Value(d.tds)}});
    }
    using P = std::pair<Decimal, Decimal>;
    // For 194I in June, M2 is untaxed with 20000 and M3 taxed with 60000. M1 is of May and stays
    // out, and M4 is the document being entered.
    EXPECT_EQ(ledger::otherPayments("2026-27", "194I", "P3", "M4", Date(2025, 6, 15)), P(20000, 60000));
    // The whole month counts, not just the days up to the payment: M1 of 20/05/2025 is included
    // for a date of 01/05/2025.
    EXPECT_EQ(ledger::otherPayments("2026-27", "194I", "P3", "M4", Date(2025, 5, 1)), P(30000, 0));
    // By the year, May joins June, so the untaxed part is 30000 plus 20000.
    EXPECT_EQ(ledger::otherPayments("2026-27", "194C", "P3", "M4", Date(2025, 6, 15)), P(50000, 60000));
}

TEST_F(PaymentEntry, PayeeSearchAndSectionPathRefusal) {
    const auto payees = ledger::payeesOf("2026-27", "194C");
    ASSERT_EQ(payees.size(), 1u);
    EXPECT_EQ(payees[0].pan, "AAAPA1234A");
    // The search matches inside a name and ignores case. Lend would match P2, but that payee is in
    // 194A and so not in this list, and an empty search finds nobody rather than everybody.
    EXPECT_EQ(ledger::searchPayees(payees, "buil").size(), 1u);
    EXPECT_TRUE(ledger::searchPayees(payees, "lend").empty());
    EXPECT_TRUE(ledger::searchPayees(payees, "").empty());
    // A section code becomes part of a file path, so text that is not a known section throws
    // before any table is opened. Callers must expect an exception here, not an empty result.
    EXPECT_THROW(ledger::sectionTablePath("../x"), dbf::DbfError);
    EXPECT_THROW(ledger::paymentList("2026-27", "ZZZ", ledger::SortBy::Date), dbf::DbfError);
}

}  // namespace
}  // namespace tav::test
