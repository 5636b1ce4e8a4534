/*
 * Tests the entry, change and deletion of deposited challans. Checks run at two levels:
 * checkChallan gathers the faults of an entry for display, each line led by "=> ", and names the
 * box to focus, while addChallan and modifyChallan refuse with a single plain text. Several tests
 * put the same challan through both, so the wording and the rules have to stay in step. Whether a
 * challan is linked to a deduction decides how much of it may still change.
 */
#include <gtest/gtest.h>

#include "fixtures/qtapp.h"
#include "ledger/challan_fixture.h"

namespace {

using namespace tav;
using ledger::ChallanBox;
using ledger::ChallanMode;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class DepositTest : public test::ChallanFixture {};

// The current date is passed to the checks as an argument, so the results do not depend on the day
// the tests are run.
const dbf::Date kToday(2025, 6, 15);

// Numbers are unique within a year across sections, not just within one, and are compared without
// regard to case or trailing blanks. That is why ab12 in section 192 blocks Ab12 elsewhere.
TEST_F(DepositTest, NumberIsUniqueOverEverySectionOfTheYear) {
    addChallan("192 ", challan("ab12", 1, 1000));
    addChallan("CONS", challan("C7", 1, 500));
    EXPECT_EQ(ledger::sectionHoldingNumber("2026-27", "AB12"), "192");   // stored upper case, trimmed

    // another section, the same number (any case, trailing blanks): refused, naming the holder
    const ledger::ChallanFaults f = ledger::checkChallan(challan("Ab12 ", 2, 10), ChallanMode::Add, "2026-27", 9, kToday);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.lines.front().toStdString(), "=> This document already exists in section 192");
    EXPECT_EQ(f.focus, ChallanBox::Number);
    // Storing applies the rule again by itself, so a caller that skips the check is still refused.
    EXPECT_EQ(ledger::addChallan("2026-27", "194C", challan("ab12", 2, 10)).text,
              "This document already exists in section 192");
    EXPECT_FALSE(ledger::addChallan("2026-27", "194C", challan("c7", 2, 10)).ok());

    // numbers compared whole; another year is free
    EXPECT_TRUE(ledger::addChallan("2026-27", "194C", challan("AB1", 2, 10)).ok());
    EXPECT_TRUE(ledger::addChallan("2025-26", "194C", challan("AB12", 2, 10)).ok());

    // a deleted challan's number can be used again
    const auto rows = ledger::challansOf("2026-27", "192 ");
    ASSERT_EQ(rows.size(), 1u);
    // Deletion is by record number, which is why the row is listed first.
    ASSERT_TRUE(ledger::deleteChallan("2026-27", rows[0].recno).ok());
    EXPECT_TRUE(ledger::addChallan("2026-27", "194C", challan("AB12", 2, 10)).ok());
    // AB1 and AB12 are both in this section now, and AB12 was stored last.
    EXPECT_EQ(ledger::lastNumber("2026-27", "194C"), "AB12");
}

// Notices come in a fixed order: the reserved-number warning first, then the duplicate, which
// sends the user back to the number. E1 and E2 bring the warning and X2 does not; a blank number
// brings a single notice that does not send the user back.
TEST_F(DepositTest, NumberNoticesOnEnteringTheMonth) {
    addChallan("194A", challan("E1", 1, 10));
    std::vector<ledger::ChallanNotice> n = ledger::numberNotices("2026-27", "e1");
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].text, ledger::deposittext::Reserved);
    EXPECT_EQ(n[0].icon, ui::style::Information);
    EXPECT_EQ(n[1].text, "This document already exists in section 194A");
    EXPECT_TRUE(n[1].backToNumber);

    n = ledger::numberNotices("2026-27", "  ");
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].text, ledger::deposittext::Blank);
    EXPECT_FALSE(n[0].backToNumber);
    EXPECT_TRUE(ledger::numberNotices("2026-27", "E2").size() == 1u);   // only the warning
    EXPECT_TRUE(ledger::numberNotices("2026-27", "X2").empty());
}

// The bank and BSR code are needed only above the two government categories.
TEST_F(DepositTest, BankIsNeededAboveTheGovernmentCategories) {
    // One challan with two bank faults, an empty name and a code of three digits where the fixture
    // uses seven, is tried under each category. The focus goes to the box of the first fault.
    ledger::Challan c = challan("B1", 1, 100);
    c.bankName.clear();
    c.bankCode = "051";
    struct Case { int cat; bool faults; };
    for (const Case k : {Case{1, false}, Case{2, false}, Case{3, true}, Case{9, true}}) {
        const ledger::ChallanFaults f = ledger::checkChallan(c, ChallanMode::Add, "2026-27", k.cat, kToday);
        EXPECT_EQ(!f.ok(), k.faults) << "category " << k.cat;
        if (k.faults) {
            ASSERT_EQ(f.lines.size(), 2);
            EXPECT_EQ(f.lines[0].toStdString(), "=> Name of Bank Empty ");
            EXPECT_EQ(f.lines[1].toStdString(), "=> BSR code of Bank Empty or not proper ");
            EXPECT_EQ(f.focus, ChallanBox::Bank);
        }
    }
}

// Unlike the 281 form, this check gathers all its faults, in the order of the boxes, and joins
// them with CR LF. The focus belongs to the first line.
TEST_F(DepositTest, FaultListInOrderWithItsFocus) {
    ledger::Challan c = challan("", 1, 0);
    c.dpDate = dbf::Date(2025, 6, 16);   // after today
    c.serial = "";
    ledger::ChallanFaults f = ledger::checkChallan(c, ChallanMode::Add, "2026-27", 9, kToday);
    EXPECT_EQ(f.text().toStdString(),
              "=> Document no. can't be blank\r\n=> Check Date of Tax Deposit \r\n"
              "=> Bank Challan no can't be Blank \r\n=> Amount can't be less than or equal to Zero ");
    EXPECT_EQ(f.focus, ChallanBox::Number);
    // Without the number checks the date fault comes first and takes the focus. Its text has no
    // trailing blank here, while the one for Add has; both are compared exactly.
    f = ledger::checkChallan(c, ChallanMode::Modify, "2026-27", 9, kToday);   // no number checks
    EXPECT_EQ(f.lines.front().toStdString(), "=> Check Date of Tax Deposit");
    EXPECT_EQ(f.focus, ChallanBox::Date);
    // interest alone makes a positive total; an old date is accepted
    c = challan("N1", 1, 0, 5);
    c.dpDate = dbf::Date(2020, 1, 1);
    EXPECT_TRUE(ledger::checkChallan(c, ChallanMode::Add, "2026-27", 9, kToday).ok());
}

// The limits are ten letters or digits for the number and five digits for the bank serial. The
// embedded zero byte needs the length given to std::string, or the text would end after the A and
// be accepted.
TEST_F(DepositTest, NumberAndSerialHoldOnlyTheirCharacters) {
    struct Case {
        std::string dno, serial;
        const char* fault;   // the one fault line; nullptr: accepted
    } cases[] = {
        {"AB12", "00123", nullptr},
        {"1234567890", "12345", nullptr},
        {"../x", "00123", "=> Document no. can hold only letters and digits, up to 10"},
        {std::string("A\0B", 3), "00123", "=> Document no. can hold only letters and digits, up to 10"},
        {"A-1", "00123", "=> Document no. can hold only letters and digits, up to 10"},
        {"A^1", "00123", "=> Document no. can hold only letters and digits, up to 10"},
        {"12345678901", "00123", "=> Document no. can hold only letters and digits, up to 10"},
        {"S1", "12/4", "=> Bank Challan no can hold only digits, up to 5"},
        {"S2", "123456", "=> Bank Challan no can hold only digits, up to 5"},
        {"S3", std::string("1\r2", 3), "=> Bank Challan no can hold only digits, up to 5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dno + " / " + k.serial);
        ledger::Challan c = challan(k.dno, 1, 100);
        c.serial = k.serial;
        const ledger::ChallanFaults f = ledger::checkChallan(c, ChallanMode::Add, "2026-27", 9, kToday);
        // Stored in the same loop, so each accepted case stays in the table; the accepted numbers
        // must differ or the second would fail as a duplicate.
        const ledger::ChallanRefusal added = ledger::addChallan("2026-27", "194C", c);
        if (!k.fault) {
            EXPECT_TRUE(f.ok()) << f.text().toStdString();
            EXPECT_TRUE(added.ok()) << added.text;
            continue;
        }
        ASSERT_EQ(f.lines.size(), 1);
        EXPECT_EQ(f.lines[0].toStdString(), k.fault);
        // Drops the three characters "=> ", the only difference between the two texts.
        EXPECT_EQ(added.text, std::string(k.fault).substr(3));
    }
    EXPECT_EQ(ledger::challansOf("2026-27", "194C").size(), 2u);   // only the two accepted
}

// The same amounts go to two sections. For 195 all parts count: 100 + 7 + 10 + 3 + 2 + 1 = 123.
// For 194C both surcharge and cess are left out, 100 + 7 + 2 + 1 = 110, so the stored amount can
// be less than the sum of what was entered.
TEST_F(DepositTest, StoresTotalsAndSurchargeOnlyForSalaryAnd195) {
    ledger::Challan c = challan("S1", 4, 100, 7);
    c.surcharge = 10;
    c.cess = 3;
    c.fee = 2;
    c.others = 1;
    addChallan("194C", c);
    c.dno = "S2";
    addChallan("195 ", c);
    const auto contractor = ledger::challansOf("2026-27", "194C");
    ASSERT_EQ(contractor.size(), 1u);
    EXPECT_EQ(contractor[0].challan.surcharge, Decimal(0));
    EXPECT_EQ(contractor[0].amount, Decimal(110));
    EXPECT_EQ(contractor[0].challan.month, 4);
    const auto abroad = ledger::challansOf("2026-27", "195");
    ASSERT_EQ(abroad.size(), 1u);
    EXPECT_EQ(abroad[0].amount, Decimal(123));
    EXPECT_EQ(abroad[0].section, "195");
}

// The later date is stored first. The list sorts by deposit date, while lastNumber goes by
// storage, so both answers are L1 for different reasons.
TEST_F(DepositTest, ListIsInDateOrder) {
    ledger::Challan late = challan("L2", 1, 10);
    late.dpDate = dbf::Date(2025, 5, 9);
    ledger::Challan early = challan("L1", 1, 10);
    early.dpDate = dbf::Date(2025, 4, 9);
    addChallan("194C", late);
    addChallan("194C", early);
    const auto rows = ledger::challansOf("2026-27", "194C");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].challan.dno, "L1");
    EXPECT_EQ(ledger::lastNumber("2026-27", "194C"), "L1");   // stored order
}

// A total of 900 against the stored 1000 is refused and the amount stays 1000. At 1200 the change
// is accepted, and the month sent with it is stored too.
TEST_F(DepositTest, UnlinkedChallanMayGrowButNotShrink) {
    addChallan("194C", challan("M1", 1, 1000));
    const uint32_t recno = ledger::challansOf("2026-27", "194C")[0].recno;
    ledger::Challan c = challan("M1", 2, 900);
    EXPECT_EQ(ledger::modifyChallan("2026-27", recno, c).text, ledger::deposittext::Lower);
    EXPECT_EQ(ledger::challanAt(recno)->amount, Decimal(1000));
    c.tds = 1200;
    EXPECT_TRUE(ledger::modifyChallan("2026-27", recno, c).ok());
    EXPECT_EQ(ledger::challanAt(recno)->amount, Decimal(1200));
    EXPECT_EQ(ledger::challanAt(recno)->challan.month, 2);
}

// Once a deduction points at the challan, its month and amounts are fixed, and even a rise from
// 1000 to 2000 is refused, which an unlinked challan would be allowed.
TEST_F(DepositTest, LinkedChallanIsFrozenButForDateBankAndSerial) {
    addChallan("194C", challan("F1", 1, 1000));
    addDeduction("194C", "P1", dbf::Date(2025, 4, 10), 400);
    ASSERT_TRUE(ledger::linkDeduction("2026-27", "194C", "F1", "P1").ok());
    ASSERT_TRUE(ledger::isLinked("2026-27", "f1"));
    const uint32_t recno = ledger::challansOf("2026-27", "194C")[0].recno;

    for (auto change : std::vector<std::function<void(ledger::Challan&)>>{
             [](ledger::Challan& c) { c.month = 2; }, [](ledger::Challan& c) { c.tds = 2000; },
             [](ledger::Challan& c) { c.interest = 5; }, [](ledger::Challan& c) { c.fee = 5; }}) {
        // Built afresh for each change, so that one altered field at a time causes the refusal.
        ledger::Challan c = challan("F1", 1, 1000);
        change(c);
        EXPECT_EQ(ledger::modifyChallan("2026-27", recno, c).text, ledger::deposittext::OnlyModify);
    }
    EXPECT_EQ(ledger::challanAt(recno)->challan.month, 1);
    EXPECT_EQ(ledger::challanAt(recno)->amount, Decimal(1000));

    ledger::Challan c = challan("F1", 1, 1000);
    c.dpDate = dbf::Date(2025, 5, 2);
    c.bankName = "Other Bank";
    c.bankCode = "0000007";
    c.serial = "99";
    ASSERT_TRUE(ledger::modifyChallan("2026-27", recno, c).ok());
    const ledger::Challan stored = ledger::challanAt(recno)->challan;
    EXPECT_EQ(stored.dpDate, dbf::Date(2025, 5, 2));
    EXPECT_EQ(stored.bankCode, "0000007");
    EXPECT_EQ(stored.serial, "99");
    EXPECT_EQ(stored.bankName, "Other Bank");

    // Deleting would leave deduction P1 linked to a challan that is gone, so it is refused while
    // the link stands.
    EXPECT_EQ(ledger::deleteChallan("2026-27", recno).text, ledger::deposittext::Adjusted);
    EXPECT_TRUE(ledger::challanAt(recno).has_value());
}

// Every money box takes whole rupees up to what its ten-digit field holds.
TEST_F(DepositTest, MoneyBoxesTakeWholeRupeesTheirFieldHolds) {
    // The cast keeps the value in 64 bits; ten nines do not fit in 32. The case 3000000000 is
    // there for the same reason, being above the largest signed 32-bit number.
    const Decimal limit = Decimal(int64_t(9999999999));
    EXPECT_EQ(ledger::challanFieldLimit("amount"), limit);
    const struct {
        const char* text;
        int64_t value;
        const char* fault;   // after "=> <label>"
    } cases[] = {
        {"", 0, ""},
        {"0", 0, ""},
        {"3000000000", 3000000000, ""},
        {"9999999999", 9999999999, ""},
        {" 0009999999999 ", 9999999999, ""},
        {"10000000000", 0, " can't be more than 9999999999"},
        {"99999999999999999999", 0, " can't be more than 9999999999"},
        {"12.5", 0, " takes whole rupees only"},
        {"-5", 0, " takes whole rupees only"},
        {"1e3", 0, " takes whole rupees only"},
    };
    for (const ledger::MoneyBox& box : ledger::kMoneyBoxes) {
        // The limit is asked for per field and passed to the reader, so each box is held to the
        // width of its own column.
        EXPECT_EQ(ledger::challanFieldLimit(box.field), limit) << box.field;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(box.label) + " '" + c.text + "'");
            const ledger::RupeeReading r = ledger::readRupees(box.label, c.text, ledger::challanFieldLimit(box.field));
            // A rejected text gives the value 0 as well as a fault, so 0 alone does not tell a
            // caller whether the box was empty or wrong. Outer blanks and leading zeros are
            // dropped before the size is judged, which is why " 0009999999999 " is accepted.
            EXPECT_EQ(r.value, Decimal(c.value));
            EXPECT_EQ(r.fault, *c.fault ? "=> " + std::string(box.label) + c.fault : std::string());
        }
    }
}

// The parts may each fit while their total does not: refused before the table is touched.
TEST_F(DepositTest, TotalBeyondItsFieldIsRefused) {
    ledger::Challan c = challan("W1", 4, 0);
    c.tds = Decimal(int64_t(9999999999));
    // A total exactly at the limit passes; the interest of 1 added next makes 10000000000, one too
    // many, although each part fits its own field.
    EXPECT_TRUE(ledger::checkChallan(c, ChallanMode::Add, "2026-27", 9, kToday).ok());
    c.interest = 1;
    const ledger::ChallanFaults f = ledger::checkChallan(c, ChallanMode::Add, "2026-27", 9, kToday);
    EXPECT_EQ(f.text().toStdString(), "=> Total Deposit can't be more than 9999999999");
    EXPECT_EQ(f.focus, ChallanBox::Tds);
    EXPECT_EQ(ledger::addChallan("2026-27", "194C", c).text, "Total Deposit can't be more than 9999999999");
    EXPECT_TRUE(ledger::challansOf("2026-27", "194C").empty());

    c = challan("W1", 4, 0);
    c.tds = Decimal(int64_t(3000000000));
    addChallan("194C", c);
    const uint32_t recno = ledger::challansOf("2026-27", "194C")[0].recno;
    EXPECT_EQ(ledger::challanAt(recno)->amount, Decimal(int64_t(3000000000)));
    // 3000000000 + 7000000000 = 10000000000. The change raises the amount, so the rule against
    // lowering does not apply and the limit is what refuses it; the stored amount stays as it was.
    c.others = Decimal(int64_t(7000000000));
    EXPECT_EQ(ledger::modifyChallan("2026-27", recno, c).text, "Total Deposit can't be more than 9999999999");
    EXPECT_EQ(ledger::challanAt(recno)->amount, Decimal(int64_t(3000000000)));
}

}  // namespace
