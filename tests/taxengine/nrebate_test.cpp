// The 80C items: qualification in the order of entry up to the year's cap, the
// provident fund refusals, the one accrued-NSC item; the NSC calculator: the rebuild
// from the template, interest by the year's rate, the hundreds check and the hand-over.
#include "taxengine/engine_fixture.h"
#include "taxengine/nrebate.h"
#include "taxengine/nsc.h"
#include "taxengine/rows.h"
#include "taxengine/sections.h"

using namespace tav;
using namespace tav::test;
using namespace tav::taxengine;
using tav::dbf::Date;

namespace {

// A nature at the field's full width, in Windows-1252.
std::string nature(const char* head) {
    std::string s = std::string(head) + " \xC9pargne \xFC";
    s.resize(40, '.');
    return s;
}

struct Sums {
    Decimal t_qlfy_amt, tot_rebate;
};

Sums assesseeOf(EngineCompany& c, const std::string& year) {
    dbf::Table a = c.table("assessee");
    for (uint32_t r : a.rows())
        if (a.record(r).text("year") == year) return {a.record(r).number("t_qlfy_amt"), a.record(r).number("tot_rebate")};
    return {};
}

std::vector<int64_t> qualified(const RebateBook& b) {
    std::vector<int64_t> out;
    for (const RebateItem& i : b.items()) out.push_back(i.qlfy_amt.toInt());
    return out;
}

TEST(Rebate, QualifiedInTheOrderOfEntryUpToTheYearsCap) {
    struct Case {
        const char* year;
        std::vector<int64_t> expected;
        int64_t total;
    };
    for (const Case& k : std::vector<Case>{{"2026-27", {100000, 50000, 0}, 150000}, {"2014-15", {100000, 0, 0}, 100000}}) {
        EngineCompany c;
        c.addEmployee("E1", k.year);
        RebateBook b(c.run("E1", k.year));
        b.open();
        // the number lies: entry order, not kind or number, decides
        ASSERT_EQ(b.add({2, nature("LIC"), Decimal(100000), {}}), std::nullopt);
        ASSERT_EQ(b.add({6, nature("PPF"), Decimal(80000), {}}), std::nullopt);
        ASSERT_EQ(b.add({18, "Tution", Decimal(20000), {}}), std::nullopt);
        EXPECT_EQ(qualified(b), k.expected) << k.year;
        EXPECT_EQ(b.total(), Decimal(k.total));
        EXPECT_EQ(assesseeOf(c, k.year).t_qlfy_amt, Decimal(k.total));
        EXPECT_EQ(assesseeOf(c, k.year).tot_rebate, Decimal(k.total));
        EXPECT_EQ(b.items()[0].nature, taxengine::rows::trimmed(nature("LIC")));
        EXPECT_EQ(b.items()[2].no, 3);
    }
}

TEST(Rebate, DeleteModifyAndTheProvidentFundRefusals) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27");
    // the roll-up's provident fund row, first in the order of entry, and an empty item
    c.appendTo("E1", "rebate", {{"year", "2026-27"}, {"no", 1}, {"type", 5}, {"nature", "Provident Fund"}, {"amt_inv", 30000}});
    c.appendTo("E1", "rebate", {{"year", "2026-27"}, {"no", 2}, {"type", 2}, {"amt_inv", 0}});
    c.appendTo("E1", "rebate", {{"year", "2025-26"}, {"no", 1}, {"type", 2}, {"amt_inv", 0}});
    RebateBook b(c.run("E1", "2026-27"));
    b.open();
    ASSERT_EQ(b.items().size(), 1u);   // the empty item of the year is gone, the other year's kept
    EXPECT_EQ(c.employeeTable("E1", "rebate").liveCount(), 2u);

    EXPECT_EQ(b.add({5, "PF", Decimal(1000), {}}), kCantAddProvident);
    EXPECT_EQ(b.pick(1, nullptr), kCantModifyProvident);
    ASSERT_EQ(b.add({2, "LIC", Decimal(100000), {}}), std::nullopt);
    ASSERT_EQ(b.add({6, "PPF", Decimal(80000), {}}), std::nullopt);
    EXPECT_EQ(qualified(b), (std::vector<int64_t>{30000, 100000, 20000}));

    // deleting an item gives its room to the later ones
    // the numbers follow the last row left: provident fund 1, LIC 2, PPF 3
    RebateEntry e;
    ASSERT_EQ(b.pick(2, &e), std::nullopt);
    EXPECT_EQ(e.amount, Decimal(100000));
    b.remove();
    EXPECT_EQ(qualified(b), (std::vector<int64_t>{30000, 80000}));
    EXPECT_EQ(b.total(), Decimal(110000));

    // modify, and a modify that turns an item into provident fund is refused
    ASSERT_EQ(b.pick(3, &e), std::nullopt);
    e.amount = Decimal(200000);
    ASSERT_EQ(b.modify(e), std::nullopt);
    EXPECT_EQ(qualified(b), (std::vector<int64_t>{30000, 120000}));
    ASSERT_EQ(b.pick(3, &e), std::nullopt);
    e.type = 5;
    EXPECT_EQ(b.modify(e), kCantModifyProvident);

    // bad entries store nothing
    const auto before = c.employeeTable("E1", "rebate").liveCount();
    EXPECT_EQ(b.add({2, std::string(41, 'x'), Decimal(1), {}}), kNatureTooLong);
    EXPECT_EQ(b.add({2, "x", Decimal(-1), {}}), kAmountRefused);
    EXPECT_EQ(b.add({2, "x", Decimal(int64_t(10000000000)), {}}), kAmountRefused);
    EXPECT_EQ(b.setCell(3, "amt_inv", "12a"), kAmountRefused);
    EXPECT_EQ(b.setCell(1, "amt_inv", "5"), kCantModifyProvident);
    EXPECT_EQ(c.employeeTable("E1", "rebate").liveCount(), before);
    EXPECT_EQ(b.items()[1].amt_inv, Decimal(200000));
    // a cell typed in place is stored at once and qualified at the next change
    ASSERT_EQ(b.setCell(3, "amt_inv", "9999999999"), std::nullopt);
    EXPECT_EQ(b.items()[1].amt_inv, Decimal(int64_t(9999999999)));
    EXPECT_EQ(b.items()[1].qlfy_amt, Decimal(120000));
}

TEST(Rebate, ASecondAccruedNscItemReplacesTheFirstAndAYearWithoutRulesIsRefused) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27");
    RebateBook b(c.run("E1", "2026-27"));
    b.open();
    ASSERT_EQ(b.add({10, kNscNature, Decimal(5000), {}}), std::nullopt);
    ASSERT_EQ(b.add({10, kNscNature, Decimal(7000), {}}), std::nullopt);
    ASSERT_EQ(b.items().size(), 1u);
    EXPECT_EQ(b.items()[0].no, 2);
    EXPECT_EQ(b.items()[0].amt_inv, Decimal(7000));

    RebateBook later(c.run("E1", "2027-28"));
    EXPECT_THROW(later.open(), NoTaxRules);
}

// ---- NSC ----

TEST(NscRates, FiveYearsAfterThePurchaseCompoundedYearly) {
    const NscPeriod p{Date(2021, 4, 1), Date(2022, 3, 31), Decimal(8)};
    EXPECT_EQ(nscRatePer100(p, 2022), Decimal());      // the year of purchase
    EXPECT_EQ(nscRatePer100(p, 2023), Decimal(8));     // first anniversary in FY 2022-23
    EXPECT_EQ(nscRatePer100(p, 2024), *Decimal::parse("8.64"));
    EXPECT_EQ(nscRatePer100(p, 2027), *Decimal::parse("10.8839"));   // 100 x 1.08^4 x 0.08
    EXPECT_EQ(nscRatePer100(p, 2028), Decimal());
    EXPECT_EQ(nscRateColumn("2026-27"), "AY26_27");
    EXPECT_EQ(nscRateColumn("2009-10"), "AY09_10");
    // every shipped period lies in one financial year
    for (const NscPeriod& q : nscPeriods()) {
        const int fy = q.from.month() >= 4 ? q.from.year() : q.from.year() - 1;
        EXPECT_LE(q.to, Date(fy + 1, 3, 31));
        EXPECT_LE(q.from, q.to);
    }
}

class Nsc : public ::testing::Test {
protected:
    void SetUp() override { c.addEmployee("E1", "2026-27"); }
    NscSheet sheet(const char* year = "2026-27") { return NscSheet(c.run("E1", year), c.app + "/sample/nnsc"); }
    size_t rowOf(const NscSheet& s, Date from) {
        for (size_t i = 0; i < s.rows().size(); ++i)
            if (s.rows()[i].from == from) return i;
        ADD_FAILURE() << "no row from " << from.dmy();
        return 0;
    }
    EngineCompany c;
};

TEST_F(Nsc, InterestByTheYearsRateAndTheFiveYearRuleOfTheHandOver) {
    NscSheet s = sheet();
    s.open();
    // the shown rows are those with a rate for the year: bought in FY 2020-21 to 2024-25
    for (const NscRow& r : s.rows()) {
        EXPECT_GE(r.from, Date(2020, 4, 1));
        EXPECT_LE(r.to, Date(2025, 3, 31));
    }
    const size_t a = rowOf(s, Date(2020, 4, 1)), b = rowOf(s, Date(2021, 4, 1));
    ASSERT_EQ(s.setAmount(a, Decimal(100000)), std::nullopt);
    ASSERT_EQ(s.setAmount(b, Decimal(50000)), std::nullopt);
    // 6.8 % compounded: year 5 of the first (100 x 1.068^4 x 0.068), year 4 of the second
    const Decimal ia = (Decimal(100000) * s.rows()[a].rate / Decimal(100)).rounded(0);
    const Decimal ib = (Decimal(50000) * s.rows()[b].rate / Decimal(100)).rounded(0);
    EXPECT_EQ(s.rows()[a].rate, *Decimal::parse("8.8470"));
    EXPECT_EQ(ia, Decimal(8847));
    EXPECT_EQ(s.totalInterest(), ia + ib);
    EXPECT_EQ(s.totalAmount(), Decimal(150000));
    const NscHandOver h = s.handOver(true);
    EXPECT_EQ(h.all, ia + ib);
    EXPECT_EQ(h.for80C, ib);
    EXPECT_EQ(h.message(), "Please make a new entry in Income from Other Sources/ Intrest for Rs." + std::to_string((ia + ib).toInt()));
    EXPECT_EQ(s.handOver(false).message().rfind("Please modify entry in Income from Other Sources/ Intrest for Rs.", 0), 0u);

    // the next year recomputes every stored interest on its own rate on opening
    NscSheet next = sheet("2025-26");
    next.open();
    const size_t a2 = rowOf(next, Date(2020, 4, 1));
    EXPECT_EQ(next.rows()[a2].amt, Decimal(100000));
    EXPECT_EQ(next.rows()[a2].interest, (Decimal(100000) * next.rows()[a2].rate / Decimal(100)).rounded(0));
    EXPECT_NE(next.rows()[a2].interest, ia);
    dbf::Table t = c.employeeTable("E1", "nnsc");
    EXPECT_EQ(t.record(next.rows()[a2].recno).number("ay04_05"), next.rows()[a2].interest);
}

TEST_F(Nsc, AmountChecks) {
    NscSheet s = sheet();
    s.open();
    struct Case {
        int64_t amount;
        std::optional<std::string> fault;
    };
    for (const Case& k : std::vector<Case>{{250, kNotHundreds},
                                           {-250, kNotHundreds},
                                           {-300, kNotPositive},
                                           {10000000000, kAmountRefused},
                                           {0, std::nullopt},
                                           {300, std::nullopt},
                                           {9999999900, std::nullopt}}) {
        const Decimal before = s.rows()[0].amt;
        EXPECT_EQ(s.setAmount(0, Decimal(k.amount)), k.fault) << k.amount;
        EXPECT_EQ(s.rows()[0].amt, k.fault ? before : Decimal(k.amount)) << k.amount;
    }
    EXPECT_EQ(s.checkAmount(*Decimal::parse("300.5")), kAmountRefused);
    EXPECT_THROW(sheet("2027-28").open(), NoTaxRules);
}

TEST_F(Nsc, AnOlderLayoutIsRebuiltFromTheTemplateWithItsAmountsCarried) {
    // a template with two periods of its own
    paths::makeDirs(c.app + "/sample");
    const std::string tpl = c.app + "/sample/nnsc";
    schema::createTable(schema::table("nnsc", schema::Folder::Employee), tpl, false);
    dbf::Table::open(tpl).append({{"prv_f_date", Date(2021, 4, 1)}, {"prv_t_date", Date(2022, 3, 31)}, {"AY26_27", 8}});
    dbf::Table::open(tpl).append({{"prv_f_date", Date(2022, 4, 1)}, {"prv_t_date", Date(2023, 3, 31)}, {"AY26_27", 7}});
    // the employee's table of an older layout
    const std::string path = c.employeePath("E1", "nnsc");
    dbf::Table::create(path, {{"prv_f_date", 'D', 8, 0, false}, {"amt", 'N', 10, 0, false}}, dbf::Format::VisualFoxPro);
    dbf::testing::arranged(dbf::Table::open(path)).append({{"prv_f_date", Date(2022, 4, 1)}, {"amt", 700}});
    dbf::testing::arranged(dbf::Table::open(path)).append({{"prv_f_date", Date(2019, 4, 1)}, {"amt", 900}});   // no such period: dropped

    NscSheet s = sheet();
    s.open();
    EXPECT_EQ(dbf::Table::open(path).fieldCount(), nnscFieldCount());
    ASSERT_EQ(s.rows().size(), 2u);
    EXPECT_EQ(s.rows()[0].amt, Decimal());
    EXPECT_EQ(s.rows()[1].amt, Decimal(700));
    EXPECT_EQ(s.rows()[1].interest, Decimal(49));
    EXPECT_EQ(dbf::Table::open(tpl).record(dbf::Table::open(tpl).rows()[1]).number("amt"), Decimal());
}

}  // namespace
