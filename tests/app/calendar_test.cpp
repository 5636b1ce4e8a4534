// One more year in the calendar is answered by every part of the program that keeps
// rules or lists by year, with the law of the year before; without it the year is
// refused as before.
#include "schema/calendar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "company/menuprocs.h"
#include "company/pickers.h"
#include "company/rollover.h"
#include "ledger/paymentrules.h"
#include "masters/otmast95.h"
#include "portal/request.h"
#include "registers/paper24q.h"
#include "salarysheets/valuation.h"
#include "shell/mainmenu.h"
#include "shell/startup.h"
#include "shell/wpstc_dates.h"
#include "statements/form24q_sd.h"
#include "statements/form27q.h"
#include "statements/records.h"
#include "taxengine/calc.h"
#include "taxengine/ded1.h"
#include "taxengine/sections.h"

namespace {

using namespace tav;
using tav::Decimal;

// Answers become text so that one Probe type can hold yes/no, amounts and codes alike.
std::string yesNo(bool b) { return b ? "yes" : "no"; }
std::string amount(Decimal d) { return std::to_string(d.toInt()); }
// value() throws when the text gives no assessment year, and answer() turns that into a refusal.
taxengine::Ay ayOf(const std::string& year) { return taxengine::ayOf(year).value(); }

// An answer may depend on nothing but the year passed in, since the same expected text is compared
// under both calendars.
struct Probe {
    const char* what;
    std::function<std::string(const std::string& year)> answer;
    const char* lastYears;   // what the calendar's last year, 2026-27, answers
};

const std::vector<Probe>& probes() {
    // Built once and kept in order: the test takes probes()[0], the slab tax, for its exact
    // refusal messages. That tax is 20000 + 40000 + 45000 = 105000, from 5, 10 and 15 per cent on
    // the slabs above 400000.
    static const std::vector<Probe> p = {
        {"new-regime slab tax on 1500000", [](const std::string& y) { return amount(taxengine::ntcalc(ayOf(y), 1500000)); },
         "105000"},
        {"87A rebate, new regime, 1200000",
         [](const std::string& y) { return amount(taxengine::rebate87A(ayOf(y), taxengine::Regime::New, 1200000, 60000)); },
         "60000"},
        {"surcharge, old regime, 6000000",
         [](const std::string& y) {
             const taxengine::Ay ay = ayOf(y);
             // The old-regime tax on 6000000 is 12500 + 100000 + 1500000 = 1612500, and a tenth of
             // it is 161250. Marginal relief does not reduce it: income is 1000000 over the
             // 5000000 threshold, while tax and surcharge together rise by only 461250.
             auto taxOn = [ay](Decimal x) { return taxengine::tcalc(ay, {}, x); };
             return amount(taxengine::surcharge(ay, taxengine::Regime::Old, 6000000, taxOn(6000000), taxOn));
         },
         "161250"},
        {"cess per cent", [](const std::string& y) { return amount(taxengine::cessRate(ayOf(y)) * Decimal(100)); }, "4"},
        {"standard deduction, new regime",
         [](const std::string& y) { return amount(taxengine::standardDeduction(ayOf(y), 900000).newRegime); }, "75000"},
        {"house property loss cap",
         [](const std::string& y) { return amount(taxengine::houseLossSetOffCap(ayOf(y)).value_or(Decimal(-1))); },
         "200000"},
        {"80D on a joint policy of 100000",
         [](const std::string& y) {
             taxengine::SectionEntry e;
             // Far above the limit on purpose, so the answer shows the year's limit and not the
             // amount paid. seniorMember stays false, which gives 25000.
             e.amounts["amtinv2"] = 100000;
             return amount(taxengine::sectionDeduction("80d", ayOf(y), e));
         },
         "25000"},
        {"chapter VI-A list", [](const std::string& y) { return std::to_string(taxengine::ded1Sections(ayOf(y), {}).size()); },
         "19"},
        {"car of up to 1.6 litres", [](const std::string& y) { return amount(*salarysheets::carFixedAmount(y, 2, 1)); },
         "1800"},
        {"gratuity ceiling", [](const std::string& y) { return amount(salarysheets::gratuityCeiling(y)); }, "2000000"},
        {"statement layout", [](const std::string& y) { return yesNo(statements::currentLayout(y)); }, "yes"},
        {"salary detail of Form 24Q", [](const std::string& y) { return statements::salaryDetailYearFault(y); }, ""},
        {"194J split", [](const std::string& y) { return statements::sectionCode("194J", y, Decimal(10), 1); }, "4JB"},
        {"27Q non-resident fields", [](const std::string& y) { return yesNo(statements::carriesNonResidentFields(y)); },
         "yes"},
        {"section 195 under-sections", [](const std::string& y) { return std::to_string(masters::underSections(y).size()); },
         "14"},
        {"payment window", [](const std::string& y) { return yesNo(ledger::isPaymentWindowYear(y)); }, "yes"},
        {"paper Form 24Q standard deduction",
         [](const std::string& y) { return yesNo(registers::standardDeductionHeading(y)); }, "yes"},
        {"NSDL challan status closed",
         [](const std::string& y) {
             // Only the year varies between calls; the other values are fixed, so a different
             // answer can come from the year alone.
             return yesNo(shell::ruleDisables(shell::MenuRule::NsdlCsiClosedYears, {"ADMIN", "ABC12", y, true}));
         },
         "yes"},
        {"year with four-digit halves", [](const std::string& y) { return shell::yconv(y).empty() ? "none" : "some"; },
         "some"},
        {"workbook batch", [](const std::string& y) { return company::yearWorkbookFile(y); }, "RUNFILE25.BAT"},
    };
    return p;
}

// Makes a thrown refusal comparable with an ordinary answer, so one failing probe does not end the
// loop over the others.
std::string answer(const Probe& p, const std::string& year) {
    try {
        return p.answer(year);
    } catch (const std::exception& e) {
        return std::string("refused: ") + e.what();
    }
}

}  // namespace

// Checks the calendar as it stands first, then lengthens it by one year and puts the same
// questions again. The expected texts are not changed in between, which is what shows that the new
// year follows the law of the last one.
TEST(CalendarConsumers, OneMoreRowIsAnsweredEverywhereWithThePreviousYearsLaw) {
    for (const Probe& p : probes()) {
        EXPECT_EQ(answer(p, "2026-27"), p.lastYears) << p.what;
        // Asks only for a different answer, because a probe may refuse by "no", "none" or a fault
        // text as well as by throwing. The salary detail probe answers with empty text when the
        // year is accepted, so here it must give some text.
        EXPECT_NE(answer(p, "2027-28"), p.lastYears) << p.what << ": 2027-28 is outside the calendar";
    }
    EXPECT_EQ(answer(probes()[0], "2027-28"), "refused: No tax rules for assessment year 2027-28");
    EXPECT_EQ(company::pickerYears(company::PickerKind::Open).front(), "2026-27");
    // With the shorter calendar the default stays at its last year, although the same date gives
    // 2027-28 further down.
    EXPECT_EQ(shell::defaultYear(dbf::Date(2026, 6, 1)), "2026-27");

    // A named object, so the longer calendar holds until the test ends; checks of the shorter one
    // have to stand above it.
    const calendar::ScopedCalendar longer(calendar::withNextYear());
    for (const Probe& p : probes()) EXPECT_EQ(answer(p, "2027-28"), p.lastYears) << p.what;

    // the year lists and the years of start-up, the roll-over and the portal
    const std::vector<std::string> open = company::pickerYears(company::PickerKind::Open);
    // ASSERT and not EXPECT, so front() is never called on an empty list.
    ASSERT_EQ(open.size(), 18u);
    EXPECT_EQ(open.front(), "2027-28");
    // This list runs the other way: its newest year is at the back, while the Open list has it at
    // the front.
    EXPECT_EQ(company::pickerYears(company::PickerKind::Modify).back(), "2027-28");
    EXPECT_EQ(ledger::lastKnownPaymentYear(), "2027-28");
    // The default year changes between 31 May and 1 June, so both sides of the boundary are
    // checked.
    EXPECT_EQ(shell::defaultYear(dbf::Date(2026, 5, 31)), "2026-27");
    EXPECT_EQ(shell::defaultYear(dbf::Date(2026, 6, 1)), "2027-28");
    // The source is the year before the calendar's last, and the targets start at that last year
    // and run two years past it.
    EXPECT_EQ(company::rolloverSource(), "2026-27");
    EXPECT_EQ(company::rolloverYears(), (std::vector<std::string>{"2027-28", "2028-29", "2029-30"}));
    // The portal stays one year behind: 2027-28 is in the calendar, yet the first year offered is
    // still 2026-27.
    EXPECT_EQ(portal::requestYears().front(), "2026-27");
    EXPECT_EQ(portal::preselectedRequestYear(dbf::Date(2026, 7, 31)), "2026-27");
    // Only one year was added, so 2028-29 has no tax rules even though the roll-over offers it as
    // a target.
    EXPECT_EQ(answer(probes()[0], "2028-29"), "refused: No tax rules for assessment year 2028-29");
}
