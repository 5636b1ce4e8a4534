#include <gtest/gtest.h>

#include "fixtures/qtapp.h"
#include "ledger/earlierpayment.h"
#include "ledger/payment.h"
#include "masters/otmast_fixture.h"

namespace tav::test {
namespace {

using dbf::Date;
using dbf::Value;
using ledger::Payee;
using ledger::Rates;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

Decimal dec(const char* s) { return *Decimal::parse(s); }
const ledger::PaymentRules& earlier() { return ledger::earlierPaymentRules(); }

Payee payee(int basis, int status, int category, const char* trate, const char* lrate = "0") {
    Payee p;
    p.code = "P1";
    p.name = "S\xE9n Tr\xE4""ders";
    p.pan = "AAAPS1234A";
    p.basis = basis;
    p.status = status;
    p.category = category;
    p.trate = dec(trate);
    p.lrate = dec(lrate);
    p.surcharge = dec("10");
    p.cess = dec("3");
    return p;
}

// The rate of a payee as picked, and as the date box left afterwards gives it (the
// rate typed before that was 7.777), the day before and the day of each change.
TEST(EarlierPaymentRules, RatesOnPickAndOnLeavingTheDate) {
    const Date sep30(2009, 9, 30), oct1(2009, 10, 1), y2018(2018, 6, 1);
    const char* const kept = "7.777";
    struct Case { const char* sec; Payee p; Date d; const char* picked; const char* dated; };
    const Case cases[] = {
        // 194C: by status and category from October 2009, the two tables differing
        {"194C", payee(1, 1, 2, "3"), sep30, "3", "3"},
        {"194C", payee(1, 1, 2, "3"), oct1, "2", "1"},
        {"194C", payee(1, 1, 2, "2"), y2018, "2", "1"},
        {"194C", payee(1, 1, 1, "2"), y2018, "1", "1"},
        {"194C", payee(1, 1, 3, "2"), y2018, "2", "1"},
        {"194C", payee(1, 1, 4, "2"), y2018, "2", "2"},
        {"194C", payee(1, 2, 1, "2"), y2018, "2", "2"},
        {"194C", payee(1, 2, 4, "3"), y2018, "2", kept},
        // 194I: land and buildings at 10, machinery at 2
        {"194I", payee(1, 1, 1, "15"), sep30, "15", "15"},
        {"194I", payee(1, 1, 1, "15"), oct1, "15", "10"},
        {"194I", payee(1, 1, 2, "15"), y2018, "2", "10"},
        {"194I", payee(1, 1, 4, "15"), y2018, "15", "2"},
        {"194I", payee(1, 1, 5, "15"), y2018, "15", kept},
        {"194I", payee(1, 2, 1, "15"), y2018, "10", "10"},
        {"194I", payee(1, 2, 2, "15"), y2018, "2", "2"},
        {"194I", payee(1, 2, 3, "15"), y2018, "15", kept},
        // 194A: the master's rate, then 10 for every full-rate payee
        {"194A", payee(1, 1, 1, "11.33"), sep30, "11.33", "11.33"},
        {"194A", payee(1, 2, 1, "11.33"), oct1, "11.33", "10"},
        // 194H: the master's rate up to September 2024, 2 after
        {"194H", payee(1, 1, 1, "10"), Date(2024, 9, 30), "10", "10"},
        {"194H", payee(1, 1, 1, "10"), Date(2024, 10, 1), "2", "2"},
        // other sections: the master's rate on picking, the date changes nothing
        {"194J", payee(1, 1, 1, "10"), y2018, "10", kept},
        {"195 ", payee(1, 1, 1, "20"), y2018, "20", kept},
        // a certificate's rate stands on both
        {"194A", payee(2, 1, 1, "0", "1"), oct1, "1", kept},
        {"194C", payee(2, 1, 2, "0", "0.5"), y2018, "0.5", kept},
        {"194H", payee(2, 1, 1, "0", "1"), y2018, "1", kept},
        {"194I", payee(3, 1, 1, "0"), sep30, "0", kept},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.sec) + " status " + std::to_string(c.p.status) + " category " +
                                 std::to_string(c.p.category) + " basis " + std::to_string(c.p.basis) + " " +
                                 c.d.dmy();
        EXPECT_EQ(earlier().onPick(c.sec, "2019-20", c.p, c.d).tax, dec(c.picked)) << what;
        EXPECT_EQ(earlier().onDateLeft(c.sec, "2019-20", &c.p, c.d, Rates{dec(kept), 0, 0}).tax, dec(c.dated))
            << what;
    }
}

// Surcharge and cess rates: the master's cess up to September 2009 for residents, in
// section 195 the master's rates on every pick; leaving the date box sets the
// surcharge rate to 0 and, from October 2009, the cess rate, with or without a payee.
TEST(EarlierPaymentRules, SurchargeAndCessRatesAndBoxes) {
    struct Case { const char* sec; Date d; const char* pickSur; const char* pickCess; const char* dateCess; bool open; };
    const Case cases[] = {
        {"194A", Date(2009, 9, 15), "0", "3", "3", true},
        {"194A", Date(2009, 10, 15), "0", "0", "0", false},
        {"194C", Date(2009, 9, 30), "0", "3", "3", true},
        {"194C", Date(2009, 10, 1), "0", "0", "0", false},
        {"195 ", Date(2009, 9, 15), "10", "3", "3", true},
        {"195 ", Date(2009, 10, 15), "10", "3", "0", true},
        {"195 ", Date(2019, 6, 1), "10", "3", "0", true},
    };
    const Payee p = payee(1, 1, 1, "10");
    for (const Case& c : cases) {
        const std::string what = std::string(c.sec) + " " + c.d.dmy();
        const Rates picked = earlier().onPick(c.sec, "2010-11", p, c.d);
        EXPECT_EQ(picked.surcharge, dec(c.pickSur)) << what;
        EXPECT_EQ(picked.cess, dec(c.pickCess)) << what;
        for (const Payee* chosen : {&p, static_cast<const Payee*>(nullptr)}) {
            const Rates dated = earlier().onDateLeft(c.sec, "2010-11", chosen, c.d, picked);
            EXPECT_EQ(dated.surcharge, Decimal(0)) << what;
            EXPECT_EQ(dated.cess, dec(c.dateCess)) << what;
        }
        EXPECT_EQ(earlier().surchargeBoxesAfterDate(c.sec, c.d), c.open) << what;
    }
    // on opening: open in 195 and, in every section, in the year that began before October 2009
    struct Opening { const char* sec; const char* year; bool open; };
    for (const Opening& o : {Opening{"194A", "2010-11", true}, Opening{"194C", "2011-12", false},
                             Opening{"194J", "2020-21", false}, Opening{"195 ", "2019-20", true}})
        EXPECT_EQ(earlier().surchargeBoxesOpen(o.sec, o.year), o.open) << o.sec << " " << o.year;
    // the current years' window keeps them to 195 and leaves them as they are on a new date
    EXPECT_FALSE(ledger::currentPaymentRules().surchargeBoxesOpen("194A", "2010-11"));
    EXPECT_EQ(ledger::currentPaymentRules().surchargeBoxesAfterDate("194A", Date(2009, 9, 15)), std::nullopt);
}

// Answers the threshold question and records what was asked.
struct Asker {
    bool answer = true;
    std::vector<std::string> asked;
    std::function<bool(const std::string&)> fn() {
        return [this](const std::string& q) { asked.push_back(q); return answer; };
    }
};

// Thresholds by date through the question they put, and the tax the earlier years'
// rules compute.
TEST(EarlierPaymentRules, ThresholdsAndTaxByDate) {
    struct Case { const char* sec; Date d; int amount; int p0; int p1; Rates rates; bool withoutPan;
                  const char* question; int tax; int sur; int cess; };
    const Rates ten{10, 0, 0}, two{2, 0, 0};
    const Case cases[] = {
        // 193 and 194: 2500 up to 30/06/2010, 5000 from 1 July
        {"193 ", Date(2010, 6, 30), 2500, 0, 0, ten, false, "Will the Amount exceed Rs.2500 later ?", 250, 0, 0},
        {"193 ", Date(2010, 6, 30), 2501, 0, 0, ten, false, "", 250, 0, 0},
        {"193 ", Date(2010, 7, 1), 2501, 0, 0, ten, false, "Will the Amount exceed Rs.5000 later ?", 250, 0, 0},
        {"194 ", Date(2010, 6, 30), 400, 2000, 0, ten, false,
         "Total Previous Payments are Rs.2000. Will these exceed Rs.2500later ?", 240, 0, 0},
        {"194 ", Date(2010, 7, 1), 3000, 2000, 0, ten, false,
         "Total Previous Payments are Rs.2000. Will these exceed Rs.5000later ?", 500, 0, 0},
        {"194 ", Date(2019, 6, 1), 5001, 0, 0, ten, false, "", 500, 0, 0},
        // 194C: 75000 up to May 2016, then 100000, and no single payment taxed by itself
        {"194C", Date(2016, 5, 31), 75000, 0, 0, two, false, "Will the Amount exceed Rs.75000 later ?", 1500, 0, 0},
        {"194C", Date(2016, 6, 1), 75001, 0, 0, two, false, "Will the Amount exceed Rs.100000 later ?", 1500, 0, 0},
        {"194C", Date(2019, 6, 1), 40000, 0, 0, two, false, "Will the Amount exceed Rs.100000 later ?", 800, 0, 0},
        {"194C", Date(2019, 6, 1), 40000, 70000, 0, two, false, "", 2200, 0, 0},
        {"194C", Date(2019, 6, 1), 40000, 70000, 90000, two, false, "", 800, 0, 0},   // already taxed
        // 194H and 194J as in the current years
        {"194H", Date(2016, 5, 31), 5000, 0, 0, ten, false, "Will the Amount exceed Rs.5000 later ?", 500, 0, 0},
        {"194H", Date(2016, 6, 1), 15000, 0, 0, ten, false, "Will the Amount exceed Rs.15000 later ?", 750, 0, 0},
        {"194J", Date(2010, 6, 30), 20001, 0, 0, ten, false, "", 2000, 0, 0},
        {"194J", Date(2010, 7, 1), 20001, 0, 0, ten, false, "Will the Amount exceed Rs.30000 later ?", 2000, 0, 0},
        // no threshold in 194I, 194Q and 194R in these years
        {"194I", Date(2019, 6, 1), 1000, 0, 0, ten, false, "", 100, 0, 0},
        {"194Q", Date(2019, 6, 1), 1000, 0, 0, Rates{dec("0.1"), 0, 0}, false, "", 1, 0, 0},
        {"194R", Date(2019, 6, 1), 1000, 0, 0, ten, false, "", 100, 0, 0},
        // 194H's cut of a total rate of 10 holds for a payee without a PAN too
        {"194H", Date(2018, 6, 1), 20000, 0, 0, ten, true, "", 1000, 0, 0},
        // resident surcharge and cess stand up to September 2009, on the amount alone
        {"194A", Date(2009, 9, 15), 10000, 0, 0, Rates{10, 2, 3}, false, "", 1000, 200, 300},
        {"194A", Date(2009, 9, 15), 1000, 3000, 0, Rates{10, 2, 3}, false,
         "Total Previous Payments are Rs.3000. Will these exceed Rs.5000later ?", 400, 80, 120},
        {"194A", Date(2009, 10, 15), 10000, 0, 0, Rates{10, 2, 3}, false, "", 1000, 0, 0},
        {"195 ", Date(2019, 6, 1), 10000, 0, 0, Rates{20, 2, 4}, false, "", 2000, 200, 400},
    };
    for (const Case& c : cases) {
        Asker a;
        const ledger::TaxOutcome out = earlier().onAmount(c.sec, c.d, Decimal(c.amount), c.rates, Decimal(c.p0),
                                                          Decimal(c.p1), c.withoutPan, a.fn());
        const std::string what = std::string(c.sec) + " " + c.d.dmy() + " " + std::to_string(c.amount);
        EXPECT_EQ(a.asked, c.question[0] ? std::vector<std::string>{c.question} : std::vector<std::string>{})
            << what;
        EXPECT_EQ(out.amounts.tax, Decimal(c.tax)) << what;
        EXPECT_EQ(out.amounts.sur, Decimal(c.sur)) << what;
        EXPECT_EQ(out.amounts.cess, Decimal(c.cess)) << what;
    }
    // leaving a rate box: surcharge and cess on the amount by the same date rule
    const Rates typed{10, 2, 3};
    EXPECT_EQ(earlier().onRates("194A", Date(2009, 9, 15), 10000, typed).total(), Decimal(1500));
    EXPECT_EQ(earlier().onRates("194A", Date(2009, 10, 1), 10000, typed).total(), Decimal(1000));
    // the threshold table itself, beside the current window's figures of the same day
    EXPECT_EQ(ledger::earlierThresholdFor("194C", Date(2019, 6, 1)).single, std::nullopt);
    EXPECT_EQ(ledger::thresholdFor("194C", Date(2019, 6, 1)).single, 30000);
    EXPECT_TRUE(ledger::earlierThresholdFor("194S", Date(2019, 6, 1)).none());
}

// ---- on a company ----

class EarlierPaymentEntry : public MastersFolder {
protected:
    void SetUp() override {
        MastersFolder::SetUp();
        shell::globals().xyear = "2019-20";
        for (const char* year : {"2009-10", "2010-11", "2019-20", "2020-21", "2021-22"})
            addMaster({{"year", Value(year)}, {"section", Value("194C")}, {"ocode", Value("P1")},
                       {"name", Value("M\xFCller Bau")}, {"tds_r_at", Value(1)}, {"trate", Value(2)}});
    }
    static ledger::Payment payment(const std::string& dno) {
        ledger::Payment p;
        p.dno = dno;
        p.ocode = "P1";
        p.oname = "M\xFCller Bau";
        p.date = Date(2018, 6, 15);
        p.amount = 1000;
        return p;
    }
};

TEST_F(EarlierPaymentEntry, PickerOpensTheWindowOfTheYear) {
    struct Case { const char* year; const char* window; };
    for (const Case& c : {Case{"2009-10", ""}, Case{"2010-11", "payment"}, Case{"2019-20", "payment"},
                          Case{"2020-21", "payment"}, Case{"2021-22", "npayment"}, Case{"2018-19", "otmast"}})
        EXPECT_EQ(ledger::windowAfterPick(c.year, "194C"), c.window) << c.year;
}

// The tables a number is looked up in: 194Q by Add only, 194R and 194S never, the
// window's own section always.
TEST_F(EarlierPaymentEntry, NumberChecksOfItsOwnTables) {
    for (const auto& [sec, dno] : {std::pair{"194Q", "Q1"}, {"194R", "R1"}, {"194S", "S1"}, {"194A", "A1"},
                                   {"4LBA", "L1"}}) {
        dbf::Table t = dbf::Table::open(path(sec));
        t.append({{"year", Value("2019-20")}, {"dno", Value(dno)}});
    }
    struct Case { const char* own; const char* dno; std::vector<std::string> onDate, byAdd; };
    const std::string exists = ledger::paymenttext::Exists;
    const Case cases[] = {
        {"194C", "Q1", {}, {"=> " + exists + "194Q"}},
        {"194C", "R1", {}, {}},
        {"194C", "S1", {}, {}},
        {"194C", "A1", {exists + "194A"}, {"=> " + exists + "194A"}},
        {"194C", "L1", {}, {}},
        {"4LBA", "L1", {exists + "4LBA"}, {"=> " + exists + "4LBA"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ledger::numberNotice("2019-20", c.own, c.dno, earlier().dateChecked()).texts, c.onDate)
            << c.own << " " << c.dno;
        ledger::Payment p = payment(c.dno);
        std::vector<std::string> lines =
            ledger::checkPayment("2019-20", c.own, p, true, nullptr, earlier().addChecked()).lines;
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(exists) == std::string::npos; }),
                    lines.end());
        EXPECT_EQ(lines, c.byAdd) << c.own << " " << c.dno;
    }
    // the current window still refuses 194R's number on entering the date
    EXPECT_EQ(ledger::numberNotice("2019-20", "194C", "R1").texts, std::vector<std::string>{exists + "194R"});
    EXPECT_FALSE(ledger::addPayment("2019-20", "194C", payment("Q1"), earlier().addChecked()).ok());
    EXPECT_TRUE(ledger::addPayment("2019-20", "194C", payment("R1"), earlier().addChecked()).ok());
}

}  // namespace
}  // namespace tav::test
