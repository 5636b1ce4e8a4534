// The month page's rules as the user meets them through entering and leaving boxes:
// the running totals, the DA from its percentage, the provident fund by type, company
// setting, year and ceiling, the tax deducted from its parts, the leave rule.
#include <gtest/gtest.h>

#include "salaryform/monthpage.h"
#include "shell/globals.h"
#include "taxengine/engine_fixture.h"

using namespace tav;
using namespace tav::salaryform;
using tav::test::dec;

namespace {

class NoHost : public MonthPageHost {
public:
    void setCaption(const QString&) override {}
    void refreshAfterSave() override {}
    void setFormEnabled(bool) override {}
};

struct Page {
    NoHost host;
    MonthPageController page{4, host};
    // Types into each box and leaves it, as the user tabbing through does.
    void typeAndLeave(std::initializer_list<std::pair<const char*, Decimal>> values) {
        for (const auto& [box, v] : values) {
            page.enter(box);
            page.type(box, v);
            page.leave(box);
        }
    }
    Decimal operator[](const char* box) const { return page.value(box); }
};

TEST(MonthPageRules, RunningTotalsFollowEveryBoxThatRunsThem) {
    Page p;
    p.typeAndLeave({{"salary", 30000}, {"annuity", 2000}, {"allow1_rcd", 3000}, {"bonus", 4000}, {"arrears", 500},
                    {"advance", 600}, {"comm_amt", 700}, {"allow1_tax", 800}, {"perk_tax", 900},
                    {"leav_encas", 50000}, {"leav_exm", 20000}, {"emp_tax", 200}, {"pf_empe", 1800},
                    {"allow2_rcd", 100}});
    // the sheets' hand-backs: allowances, and the hidden retirement boxes
    p.page.setValue("allow_amt", 9000);
    p.page.setValue("allow_exm", 4000);
    p.page.setValue("allow_tax", 5000);
    p.page.setValue("GRAT_RCD", 100000);
    p.page.setValue("GRAT_TAX", 30000);
    p.page.setValue("COMU_RCD", 50000);
    p.page.setValue("COMU_TAX", 10000);
    p.page.setValue("VRS_RCD", 7000);
    p.page.setValue("UNCOM_TAX", 3000);
    const Decimal heads = 30000 + 2000 + 3000 + 4000 + 500 + 600 + 700 + 800;
    const Decimal gross = heads + 5000 + 900 + 30000 + 30000 + 3000 + 10000;
    EXPECT_EQ(p["leav_tax"], Decimal(30000));
    EXPECT_EQ(p["gross"], gross);
    EXPECT_EQ(p["n_taxable"], gross - 200);
    EXPECT_EQ(p["net_salary"], gross - 200 - (1800 + 100));
    EXPECT_EQ(p["pgross"], heads + 9000 + 50000 + 100000 + 50000 + 7000);
    // pgross - gross: exempt allowances and leave, received less taxable benefits, less perquisites
    EXPECT_EQ(p["pgross"] - p["gross"], Decimal(4000 + 20000 + 70000 + 40000 + 7000 - 3000 - 900));
}

TEST(MonthPageRules, BoxesWithoutARuleLeaveTheTotalsAlone) {
    Page p;
    p.typeAndLeave({{"salary", 10000}});
    // the DA percentage and the PF list run nothing of the totals
    p.page.enter("allow3_rcd");
    p.page.type("allow3_rcd", 50);
    p.page.leave("allow3_rcd");
    p.page.choosePfType(2);
    p.page.leave("pf_type");
    EXPECT_EQ(p["pf_empe"], Decimal(1200));
    EXPECT_EQ(p["net_salary"], Decimal(10000));   // follows only at the next box that runs the totals
    EXPECT_EQ(p["gross"], Decimal(10000));
    p.typeAndLeave({{"allow2_rcd", 0}});
    EXPECT_EQ(p["net_salary"], Decimal(8800));
}

TEST(MonthPageRules, NegativeFiguresFlowThrough) {
    Page p;
    p.typeAndLeave({{"leav_encas", 50000}, {"leav_exm", 60000}});
    EXPECT_EQ(p["leav_tax"], Decimal(-10000));
    EXPECT_EQ(p["gross"], Decimal(-10000));
    EXPECT_EQ(p["pgross"], Decimal(50000));
}

TEST(MonthPageRules, DaFromItsPercentageOnEnteringTheDaBox) {
    struct Case { int percent, basic, gradePay, typed, da; } cases[] = {
        {50, 20000, 4000, 0, 12000}, {40, 20000, 5000, 7, 10000}, {50, 1001, 0, 0, 501},
        {0, 20000, 4000, 5000, 5000}, {-5, 20000, 0, 5000, 5000}};
    for (const auto& k : cases) {
        Page p;
        p.typeAndLeave({{"salary", k.basic}, {"annuity", k.gradePay}, {"allow3_rcd", k.percent}});
        p.page.type("allow1_rcd", k.typed);
        p.page.enter("allow1_rcd");
        EXPECT_EQ(p["allow1_rcd"], Decimal(k.da)) << k.percent << " " << k.basic;
        // typed over the computed DA, it stands until the box is entered again
        p.page.type("allow1_rcd", 333);
        p.page.leave("allow1_rcd");
        EXPECT_EQ(p["gross"], Decimal(k.basic + k.gradePay + 333));
        p.page.enter("allow1_rcd");
        EXPECT_EQ(p["allow1_rcd"], Decimal(k.percent > 0 ? k.da : 333));
    }
}

TEST(MonthPageRules, ProvidentFundByTypeSettingYearAndCeiling) {
    struct Case {
        const char* year;
        int type;
        bool fixed;
        const char* rate;
        int basic, da, gradePay, arrears, bonus;
        const char* typed;
        const char* pf;
    } cases[] = {
        {"2026-27", 2, false, "99", 20000, 0, 0, 0, 0, "0", "1800"},
        {"2026-27", 2, false, "99", 15000, 0, 0, 0, 0, "0", "1800"},
        {"2026-27", 1, false, "99", 6000, 3000, 1000, 0, 5000, "0", "1200"},   // bonus is no PF wage
        {"2025-26", 2, false, "99", 10000, 0, 0, 6000, 0, "0", "1800"},        // arrears are
        {"2014-15", 2, false, "99", 7000, 0, 0, 0, 0, "0", "780"},
        {"2014-15", 2, false, "99", 6000, 0, 0, 0, 0, "0", "720"},
        {"2014-15", 2, false, "99", 6500, 0, 0, 0, 0, "0", "780"},
        {"2026-27", 2, false, "10", 10000, 0, 0, 0, 0, "0", "1200"},
        {"2026-27", 2, false, "99.5", 50000, 0, 0, 0, 0, "0", "6000"},
        {"2026-27", 2, false, "0", 20000, 0, 0, 0, 0, "0", "2400"},
        {"2026-27", 2, false, "12", 995, 0, 0, 0, 0, "0", "119"},
        {"2026-27", 2, false, "12", 996, 0, 0, 0, 0, "0", "120"},
        {"2026-27", 4, false, "99", 20000, 0, 0, 0, 0, "900", "0"},
        {"2026-27", 4, true, "99", 20000, 0, 0, 0, 0, "900", "0"},
        {"2026-27", 3, false, "99", 20000, 0, 0, 0, 0, "250.5", "251"},
        {"2026-27", 2, true, "99", 20000, 0, 0, 0, 0, "250.4", "250"},
        {"2026-27", 1, true, "99", 20000, 0, 0, 0, 0, "250.5", "251"},
        {"2026-27", 0, false, "99", 20000, 0, 0, 0, 0, "250.5", "251"},
        // a year the ceiling table does not hold has no rule: the amount stays
        {"2027-28", 2, false, "99", 20000, 0, 0, 0, 0, "1000", "1000"},
    };
    for (const auto& k : cases) {
        shell::resetGlobals();
        shell::Globals& g = shell::globals();
        g.xyear = k.year;
        g.xpffix = k.fixed;
        g.xpfrate = dec(k.rate);
        // by entering the PF box, and by leaving the list
        for (bool byList : {false, true}) {
            Page p;
            p.typeAndLeave({{"salary", k.basic}, {"allow1_rcd", k.da}, {"annuity", k.gradePay},
                            {"arrears", k.arrears}, {"bonus", k.bonus}});
            p.page.choosePfType(k.type);
            p.page.type("pf_empe", dec(k.typed));
            if (byList) p.page.leave("pf_type");
            else p.page.enter("pf_empe");
            EXPECT_EQ(p["pf_empe"], dec(k.pf)) << k.year << " type " << k.type << " rate " << k.rate << " wage "
                                              << k.basic << (byList ? " list" : " box");
        }
    }
}

TEST(MonthPageRules, TaxDeductedIsTheSumOfItsPartsOnceOneIsLeft) {
    Page p;
    p.page.setValue("tds", 1100);   // as loaded: a stored total that differs from its parts
    p.page.type("tax", 1000);
    p.page.type("cess", 40);
    EXPECT_EQ(p["tds"], Decimal(1100));
    for (const char* box : {"tax", "surcharge", "cess"}) {
        Page q;
        q.page.setValue("tds", 1100);
        q.page.type("tax", 1000);
        q.page.type("cess", 40);
        q.page.enter(box);
        q.page.leave(box);
        EXPECT_EQ(q["tds"], Decimal(1040)) << box;
        EXPECT_EQ(q["net_salary"], Decimal(-1040)) << box;
    }
}

TEST(MonthPageRules, LeaveTaxableIsReplacedOnLeavingEncashedExemptOrNps) {
    for (const char* box : {"leav_encas", "leav_exm", "allow1_tax"}) {
        Page p;
        p.typeAndLeave({{"leav_encas", 50000}, {"leav_exm", 20000}, {"leav_tax", 45000}});
        EXPECT_EQ(p["leav_tax"], Decimal(45000));   // a typed taxable amount stands ...
        EXPECT_EQ(p["gross"], Decimal(45000));
        p.page.enter(box);
        p.page.leave(box);   // ... until one of the three is left
        EXPECT_EQ(p["leav_tax"], Decimal(30000)) << box;
        EXPECT_EQ(p["gross"], Decimal(30000)) << box;
        EXPECT_EQ(p["pgross"], Decimal(50000)) << box;
    }
}

TEST(MonthPageRules, HiddenAndTaxDeductedBoxesCannotBeEntered) {
    Page p;
    for (const char* box : {"tds", "allow3_exm", "GRAT_TAX", "VRS_RCD"}) {
        EXPECT_FALSE(p.page.canEnter(box)) << box;
        p.page.type(box, 999);
        EXPECT_EQ(p[box], Decimal(0)) << box;
    }
    EXPECT_TRUE(p.page.canEnter("tax"));
}

}  // namespace
