// The rules of the credit windows as plain functions: the advance-tax instalment
// periods, the self-assessment slots, the collected checks of the tax-deposit and
// other-credits windows in their first- and later-line wordings, the state codes and
// the landlord window's caption and chaining.
#include <gtest/gtest.h>

#include "incomeheads/landlord.h"
#include "incomeheads/ndeposit.h"
#include "incomeheads/tds16a.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"

using namespace tav;
using namespace tav::incomeheads;
using dbf::Date;

namespace {

// Keeps the wording and drops the box name, so a case can compare the whole ordered list at once;
// a missing or extra trailing blank in any line then fails the case.
std::vector<std::string> linesOf(const std::vector<Fault>& faults) {
    std::vector<std::string> out;
    for (const Fault& f : faults) out.push_back(f.line);
    return out;
}

}  // namespace

// With status 1 the June period at index 0 stays empty, and a payment up to 15/09 falls into
// period 1. The payments are not given in date order, so the sums must come from each date and not
// from the position in the list: period 1 is 1000 + 700 = 1700, period 2 is 2000 + 500 = 2500.
TEST(AdvanceBuckets, PeriodsOfAssessmentYear2026_27) {
    // 15/09 and 16/09, 15/03 and 16/03 on either side of a bound; two in period 2
    const AdvanceBuckets b = advanceBuckets({{Date(2025, 9, 15), Decimal(1000)},
                                             {Date(2025, 9, 16), Decimal(2000)},
                                             {Date(2025, 12, 1), Decimal(500)},
                                             {Date(2026, 3, 15), Decimal(3000)},
                                             {Date(2026, 3, 16), Decimal(4000)},
                                             {Date(2025, 4, 10), Decimal(700)}},
                                            "2026-27", 1);
    const std::array<int, 5> amounts = {0, 1700, 2500, 3000, 4000};
    // A period with several payments shows its latest date, not the one listed last: period 1
    // keeps 15/09/2025 although the payment of 10/04/2025 closes the list. A period without
    // payments has an empty date.
    const std::array<Date, 5> dates = {Date(), Date(2025, 9, 15), Date(2025, 12, 1), Date(2026, 3, 15),
                                       Date(2026, 3, 16)};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(b.amount[k], Decimal(amounts[k])) << k;
        EXPECT_EQ(b.date[k], dates[k]) << k;
    }
    // The total covers all five periods: 0 + 1700 + 2500 + 3000 + 4000 = 11200.
    EXPECT_EQ(b.total, Decimal(11200));

    // payments only in periods 1 to 3: nothing and no date in period 4
    const AdvanceBuckets three = advanceBuckets(
        {{Date(2025, 6, 1), Decimal(100)}, {Date(2025, 10, 1), Decimal(200)}, {Date(2026, 1, 5), Decimal(300)}},
        "2026-27", 1);
    EXPECT_EQ(three.amount[4], Decimal(0));
    EXPECT_TRUE(three.date[4].isEmpty());
    EXPECT_EQ(three.amount[1], Decimal(100));
    EXPECT_EQ(three.total, Decimal(600));
}

// For statuses 12 and 13 index 0 takes payments up to and including 15/06, and 16/06 already
// belongs to index 1. With status 1, in the test above, a payment of 01/06/2025 went to index 1
// instead.
TEST(AdvanceBuckets, StatusTwelveHasAJunePeriod) {
    for (int status : {12, 13}) {
        const AdvanceBuckets b =
            advanceBuckets({{Date(2025, 6, 15), Decimal(100)}, {Date(2025, 6, 16), Decimal(200)}}, "2026-27", status);
        EXPECT_EQ(b.amount[0], Decimal(100));
        EXPECT_EQ(b.date[0], Date(2025, 6, 15));
        EXPECT_EQ(b.amount[1], Decimal(200));
        EXPECT_EQ(b.date[1], Date(2025, 6, 16));
    }
}

// There are four slots, so whatever comes after the fourth payment is added to the last slot
// instead of being dropped: 400 + 500 = 900. The slot shows the later of its two dates,
// 01/07/2026, not the 15/06/2026 of the payment listed last.
TEST(SelfSlots, FifthPaymentJoinsTheFourthSlot) {
    const SelfSlots s = selfSlots({{Date(2026, 4, 10), Decimal(100)},
                                   {Date(2026, 5, 20), Decimal(200)},
                                   {Date(2026, 6, 5), Decimal(300)},
                                   {Date(2026, 7, 1), Decimal(400)},
                                   {Date(2026, 6, 15), Decimal(500)}});
    const std::array<int, 4> amounts = {100, 200, 300, 900};
    const std::array<Date, 4> dates = {Date(2026, 4, 10), Date(2026, 5, 20), Date(2026, 6, 5), Date(2026, 7, 1)};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(s.amount[k], Decimal(amounts[k])) << k;
        EXPECT_EQ(s.date[k], dates[k]) << k;
    }
    // No payments at all must still give four usable slots, each with a zero amount and an empty
    // date.
    const SelfSlots none = selfSlots({});
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(none.amount[k], Decimal(0));
        EXPECT_TRUE(none.date[k].isEmpty());
    }
}

TEST(DepositChecks, FirstAndLaterWordings) {
    // The day is handed to the check instead of being read from the clock, so the upper bound for
    // self-assessment payments stays put whenever the test runs.
    const Date today(2026, 12, 28);
    auto deposit = [](const char* type, const char* bank, const char* bsr, Date date, const char* serial, int amount) {
        Deposit d;
        d.type = type;
        d.bank = bank;
        d.bsr = bsr;
        d.date = date;
        d.serial = serial;
        d.amount = Decimal(amount);
        return d;
    };
    struct Case {
        Deposit d;
        std::vector<std::string> lines;
    };
    // Advance tax for 2026-27 must be dated 01/04/2025 to 31/03/2026, self-assessment tax
    // 01/04/2026 up to today, all four bounds included. A BSR code of five or six digits fails,
    // one of seven passes. The blanks matter: as first line the BSR text has two blanks before
    // "or" and none at the end, as later line one blank and a trailing one. The self-assessment
    // date line differs by cause: a date too early or empty ends in a blank even when it is the
    // first line, a date after today does not even when it is the second.
    const std::vector<Case> cases = {
        {deposit(kAdvanceTax, "", "", Date(), "", 0),
         {"=> Name of Bank Empty ", "=> BSR code of Bank Empty or not proper ", "=> Check Date of Tax Deposit ",
          "=> Bank Challan no can't be Blank ", "=> Amount can't be less than or equal to Zero "}},
        {deposit(kAdvanceTax, "Sbi Fort", "012345", Date(2025, 9, 1), "11", 5000),
         {"=> BSR code of Bank Empty  or not proper"}},
        {deposit(kAdvanceTax, "Sbi Fort", "0123456", Date(2026, 4, 1), "11", 5000), {"=> Check Date of Tax Deposit"}},
        {deposit(kAdvanceTax, "Sbi Fort", "0123456", Date(2025, 3, 31), "11", 5000), {"=> Check Date of Tax Deposit"}},
        {deposit(kAdvanceTax, "Sbi Fort", "0123456", Date(2025, 4, 1), "11", 5000), {}},
        {deposit(kAdvanceTax, "Sbi Fort", "0123456", Date(2026, 3, 31), "11", 5000), {}},
        {deposit(kSelfAssessment, "Sbi Fort", "0123456", Date(2026, 3, 31), "11", 5000),
         {"=> Check Date of Tax Deposit "}},
        {deposit(kSelfAssessment, "Sbi Fort", "01234", Date(2026, 12, 29), "11", 5000),
         {"=> BSR code of Bank Empty  or not proper", "=> Check Date of Tax Deposit"}},
        {deposit(kSelfAssessment, "Sbi Fort", "0123456", Date(), "", -5),
         {"=> Check Date of Tax Deposit ", "=> Bank Challan no can't be Blank ",
          "=> Amount can't be less than or equal to Zero "}},
        {deposit(kSelfAssessment, "Sbi Fort", "0123456", Date(2026, 4, 1), "11", 5000), {}},
        {deposit(kSelfAssessment, "Sbi Fort", "0123456", today, "11", 5000), {}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(linesOf(depositFaults(cases[i].d, "2026-27", today)), cases[i].lines) << "case " << i;
    // A fault also names the box it belongs to; the first fault of the blank entry is the bank
    // name, hence "bank".
    EXPECT_EQ(depositFaults(cases[0].d, "2026-27", today).front().box, "bank");
}

// creditFaults reports in two ways: some faults raise a message box of their own while the check
// runs, and the collected lines come back as the result. A wrong TAN or a date outside the year
// shows up in both, a short PIN code or a zero amount in the lines alone.
TEST(CreditChecks, OwnBoxesFirstThenTheCollectedLines) {
    // Clears the shell's global state first, so that nothing an earlier test left there takes part
    // in these checks.
    shell::resetGlobals();
    // The values not passed in are valid ones, so a case fails only on the argument it spoils. The
    // PIN code defaults to six digits; the case with "11000" checks that five are refused.
    auto credit = [](const char* tan, Date date, int amount, int tds, const char* pin = "110001") {
        Credit c;
        c.tan = tan;
        c.name = "Caf\xE9 Nova Ltd";
        c.city = "New Delhi";
        c.state = "DELHI";
        c.statePos = 9;
        c.pin = pin;
        c.amount = Decimal(amount);
        c.date = date;
        c.tds = Decimal(tds);
        return c;
    };
    struct Case {
        Credit c;
        QStringList boxes;   // the procedures' own boxes, shown first
        std::vector<std::string> lines;
    };
    Credit blank;
    // The date must lie within 01/04/2025 to 31/03/2026, the year before the assessment year. Its
    // line has two wordings: as first line "=>  Check Date of payment  " with doubled blanks,
    // after another line "=> Check Date of payment " with single ones. The TAN pattern is four
    // letters, five digits and a letter, so "1234ABCDE1" fails although it has ten characters.
    const std::vector<Case> cases = {
        // a blank TAN passes its format check
        {blank,
         {"Previous Year is 2025-26"},
         {"=> Deductor name can't be blank ", "=> Deductor City can't be blank ", "=> Check Deductor State ",
          "=> Check Deductor Pin Code ", "=> Amount can't be less than or equal to Zero ", "=> Check Date of payment ",
          "=> Tax can't be less than or equal to Zero "}},
        {credit("1234ABCDE1", Date(2025, 8, 1), 20000, 2000),
         {" TAN is not in Proper Format XXXX11111X"},
         {"=> Please check TAN No."}},
        {credit("DELA12345B", Date(2025, 3, 31), 20000, 2000), {"Previous Year is 2025-26"}, {"=>  Check Date of payment  "}},
        {credit("DELA12345B", Date(2026, 4, 1), 20000, 2000), {"Previous Year is 2025-26"}, {"=>  Check Date of payment  "}},
        {credit("DELA12345B", Date(2025, 4, 1), 20000, 2000, "11000"), {}, {"=> Check Deductor Pin Code "}},
        {credit("DELA12345B", Date(2026, 3, 31), 20000, 2000), {}, {}},
        {credit("DELA12345B", Date(2025, 4, 1), 0, 0), {},
         {"=> Amount can't be less than or equal to Zero ", "=> Tax can't be less than or equal to Zero "}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Created anew for each case and before creditFaults runs, so that it holds the boxes of
        // this case only.
        ui::ScriptedMessageBoxes boxes;
        EXPECT_EQ(linesOf(creditFaults(cases[i].c, "2026-27")), cases[i].lines) << "case " << i;
        EXPECT_EQ(boxes.texts(), cases[i].boxes) << "case " << i;
        for (const auto& r : boxes.records()) EXPECT_EQ(r.title, ui::productName());
    }
}

// The code is the position in the state list, padded on the left to two characters. Reading it
// back accepts the padded form, and both "36", one past the last position 35, and an empty text
// become 0, the same value as no state chosen.
TEST(StateCodes, TwoCharactersRightAligned) {
    EXPECT_EQ(stateCode(9), " 9");
    EXPECT_EQ(stateCode(35), "35");
    EXPECT_EQ(stateCode(0), " 0");
    EXPECT_EQ(statePosition(" 9"), 9);
    EXPECT_EQ(statePosition("35"), 35);
    EXPECT_EQ(statePosition(" 0"), 0);
    EXPECT_EQ(statePosition("36"), 0);
    EXPECT_EQ(statePosition(""), 0);
}

// After "Rs." come one blank and ten places for the amount, so 150000 has four more blanks in
// front of it and 0 has nine. The caption shows whole rupees: 120000.50 is rounded up to 120001,
// not cut.
TEST(Landlords, CaptionRentRightAlignedInTen) {
    EXPECT_EQ(landlordCaption(Decimal(150000)), "LANDLOARD DETAILS - TOTAL RENT PAID Rs.     150000");
    EXPECT_EQ(landlordCaption(Decimal(0)), "LANDLOARD DETAILS - TOTAL RENT PAID Rs.          0");
    EXPECT_EQ(landlordCaption(*Decimal::parse("120000.50")), "LANDLOARD DETAILS - TOTAL RENT PAID Rs.     120001");
}

// The calls count pairs from 0, but the box names they return count from 1: pair 0 is nlandlord1
// and plandlord1. A returned name is the box the focus must go to, nullopt lets it stay where the
// user went.
TEST(Landlords, PairsChainAndTheCloseBoxFollowsPairOne) {
    Landlords stored;
    stored.name = {"Sm\xEEta R\xE3o", "Gopal N\xE1ir", "Iqbal Kh\xE4n", ""};
    stored.pan = {"", "ABCPN1234D", "ABCPK1234E", ""};
    LandlordEntry e(stored);
    // pairs 2 and 3 complete, pair 1 not: pairs 3 and 4 open, pair 2 shut
    EXPECT_TRUE(e.enabled(0));
    // A pair opens when the one before it has both name and PAN. Pair 1 has a name but no PAN, so
    // pair 2 is shut even though its own stored values are complete.
    EXPECT_FALSE(e.enabled(1));
    EXPECT_TRUE(e.enabled(2));
    EXPECT_TRUE(e.enabled(3));
    // The window can be closed right after opening, even with pair 1 incomplete; it is leaving a
    // box of pair 1 that changes this.
    EXPECT_TRUE(e.closable());

    Landlords now = stored;
    // Leaving the name with the PAN still missing does not move the focus, but it does block
    // closing until the pair is settled.
    EXPECT_EQ(e.leftName(0, now), std::nullopt);
    EXPECT_FALSE(e.closable());
    EXPECT_EQ(e.leftPan(0, now), "nlandlord1");   // name without PAN: back to the name
    EXPECT_FALSE(e.closable());
    // With the PAN filled in, pair 1 is complete, and leaving the PAN box does two things: the
    // window can be closed again and pair 2 opens.
    now.pan[0] = "ABCPR1234F";
    EXPECT_EQ(e.leftPan(0, now), std::nullopt);
    EXPECT_TRUE(e.closable());
    EXPECT_TRUE(e.enabled(1));
    // emptying pair 1 again keeps pair 2 open; name 1 left blank makes the box available
    now.name[0] = "  ";
    EXPECT_EQ(e.leftName(0, now), std::nullopt);
    EXPECT_TRUE(e.closable());
    EXPECT_TRUE(e.enabled(1));

    // A PAN may not be entered before its name: name 4 is blank, so the focus goes back to it.
    // Pair 2 has its name, so its PAN box is free.
    EXPECT_EQ(e.enteredPan(3, now), "nlandlord4");
    EXPECT_EQ(e.enteredPan(1, now), std::nullopt);
    // Entering name 3 looks back at pair 2, whose PAN is now gone, and sends the focus there. Name
    // 1 has no pair before it and is always free to enter.
    now.pan[1] = "";
    EXPECT_EQ(e.enteredName(2, now), "plandlord2");
    EXPECT_EQ(e.enteredName(0, now), std::nullopt);

    // nothing stored: only pair 1 open
    LandlordEntry fresh{Landlords{}};
    EXPECT_FALSE(fresh.enabled(1));
    Landlords one;
    one.name[0] = "Sm\xEEta R\xE3o";
    // The word GOVERNMENT counts as a filled PAN, so the pair is complete and opens pair 2. Pair 3
    // stays shut, since pair 2 is still empty.
    one.pan[0] = "GOVERNMENT";
    fresh.leftPan(0, one);
    EXPECT_TRUE(fresh.enabled(1));
    EXPECT_FALSE(fresh.enabled(2));
}
