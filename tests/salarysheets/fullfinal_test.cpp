// The full and final settlement on the month's `tsalary`: leave encashment and
// gratuity by the year's limits and the employer's category, the pensions, and the
// hand-back into the month page with the salary form given back.
#include "salarysheets/sheets_fixture.h"

#include "salarysheets/fullfinal.h"

using namespace tav;
using namespace tav::test;
using namespace tav::salarysheets;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class Settlement : public SheetsTest {
protected:
    // Joined on 1 January 2010; `days` of service to the leaving date.
    std::unique_ptr<FullFinal> open(int days, int xcat = 9, const std::string& year = "2026-27") {
        employee({}, 6, year);
        const dbf::Date joined(2010, 1, 1);
        dates(joined, joined.addDays(days));
        shell::globals().xcat = xcat;
        shell::globals().msalshow = true;   // as the perquisite sheet leaves it
        auto d = openFullFinal(recorder());
        EXPECT_TRUE(d);
        return d;
    }
};

TEST_F(Settlement, GratuityByKindCategoryAndService) {
    struct Case {
        const char* what;
        int days, xcat, kind;
        int exempt;
    } cases[] = {
        {"under the Act, 10 years 182 days", 3650 + 182, 9, 1, 15000},
        {"any other, 10 years 182 days", 3650 + 182, 9, 2, 13000},
        {"under the Act, a day more: 11 years", 3650 + 183, 9, 1, 16500},
        {"any other, a day more: still 10", 3650 + 183, 9, 2, 13000},
        {"state government: all of it", 3650 + 182, 2, 1, 20000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto d = open(k.days, k.xcat);
        d->pick("grat_type", k.kind - 1);
        EXPECT_EQ(t("grat_type"), Decimal(k.kind));
        EXPECT_TRUE(d->leave("grat_type", std::to_string(k.kind - 1)));
        EXPECT_TRUE(d->leave("allow3_tax", "2600"));
        EXPECT_TRUE(d->leave("grat_rcd", "20000"));
        EXPECT_EQ(t("grat_exm"), Decimal(k.exempt));
        EXPECT_EQ(t("grat_tax"), Decimal(20000 - k.exempt));
        const Control& salary = d->controls()[9];
        ASSERT_EQ(salary.name, "allow3_tax");
        EXPECT_EQ(d->caption(salary), k.kind == 1 ? "Last drawn Salary" : "Last 10 months average salary");
        // a typed exemption is replaced as its box is left
        EXPECT_TRUE(d->leave("grat_exm", "1"));
        EXPECT_EQ(t("grat_exm"), Decimal(k.exempt));
    }
}

TEST_F(Settlement, LeaveEncashmentByTheYearsLimit) {
    struct Case {
        const char* year;
        int xcat;
        int days;   // of service: 20 years
        const char* received;
        int exempt;
    } cases[] = {
        {"2023-24", 9, 7300 + 5, "800000", 300000},
        {"2024-25", 9, 7300 + 5, "800000", 500000},
        {"2024-25", 3, 7300 + 5, "800000", 500000},   // a statutory body is no government
        // Central and State Government employees have it all exempt
        {"2023-24", 1, 7300 + 5, "800000", 800000},
        {"2026-27", 2, 7300 + 5, "800000", 800000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.year) + " category " + std::to_string(k.xcat));
        auto d = open(k.days, k.xcat, k.year);
        EXPECT_EQ(d->text("calculated"), "");   // nothing computed on opening
        EXPECT_TRUE(d->leave("allow2_exm", "0"));
        EXPECT_TRUE(d->leave("allow2_tax", "50000"));
        EXPECT_TRUE(d->leave("leav_encas", k.received));
        EXPECT_EQ(d->text("calculated"), "1000000");
        EXPECT_EQ(t("leav_exm"), Decimal(k.exempt));
        EXPECT_EQ(t("leav_tax"), Decimal(800000 - k.exempt));
    }
    // more leave taken than earned: nothing exempt; a typed limit is used, not stored
    auto d = open(12 * 365 + 10);
    EXPECT_EQ(d->text("specified"), "2500000");
    EXPECT_TRUE(d->leave("allow2_tax", "3000"));
    EXPECT_TRUE(d->leave("allow2_exm", "100"));
    EXPECT_TRUE(d->leave("leav_encas", "40000"));
    EXPECT_EQ(t("leav_exm"), Decimal(26000));
    EXPECT_TRUE(d->leave("specified", "20000"));
    EXPECT_EQ(t("leav_exm"), Decimal(20000));
    EXPECT_TRUE(d->leave("allow2_exm", "400"));
    EXPECT_EQ(t("leav_exm"), Decimal(20000));   // leaving the days computes nothing
    EXPECT_TRUE(d->leave("leav_encas", "40000"));
    EXPECT_EQ(d->text("calculated"), "-4000");
    EXPECT_EQ(t("leav_exm"), Decimal(0));
    EXPECT_EQ(t("leav_tax"), Decimal(40000));
}

TEST_F(Settlement, PensionsBadInputAndTheHandBack) {
    auto d = open(3650);
    setT({{"vrs_rcd", 700}, {"vrs_tax", 70}, {"vrs_exm", 2500}});
    EXPECT_FALSE(d->visible("vrs_rcd"));
    EXPECT_TRUE(d->leave("uncom_rcd", "9999999999"));
    EXPECT_TRUE(d->leave("uncom_exm", "9999999000"));
    EXPECT_EQ(t("uncom_tax"), Decimal(999));
    EXPECT_TRUE(d->leave("comu_rcd", "50000"));
    EXPECT_TRUE(d->leave("comu_exm", "20000"));
    EXPECT_TRUE(d->leave("comu_tax", "12345"));   // typed: stands
    EXPECT_EQ(t("comu_tax"), Decimal(12345));
    for (const char* bad : {"-100", "12x", "100000"}) {
        SCOPED_TRACE(bad);
        told.clear();
        EXPECT_FALSE(d->leave("allow2_exm", bad));   // days take five digits
        EXPECT_EQ(told, std::vector<std::string>{kWholeRupees});
    }
    EXPECT_EQ(t("allow2_exm"), Decimal(0));
    EXPECT_TRUE(d->leave("grat_rcd", "1000"));
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(d->closeBox());
    for (const auto& [box, field] : kSettlementBoxes) {
        SCOPED_TRACE(box);
        EXPECT_EQ(page->boxes.at(box), t(field));
    }
    EXPECT_EQ(page->boxes.at("UNCOM_TAX"), Decimal(999));
    EXPECT_EQ(page->boxes.at("VRS_RCD"), Decimal(700));
    EXPECT_EQ(t("vrs_exm"), Decimal(2500));   // left as the perquisite sheet wrote it
    EXPECT_EQ(page->focused, "emp_tax");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(shell::globals().msalshow);
}

TEST_F(Settlement, AYearWithoutLimitsIsToldAndComputesNothing) {
    auto d = open(3650, 9, "2027-28");
    EXPECT_EQ(told, std::vector<std::string>{"No tax rules for assessment year 2027-28"});
    EXPECT_TRUE(d->leave("grat_rcd", "5000"));
    EXPECT_EQ(t("grat_exm"), Decimal(0));
    EXPECT_EQ(t("grat_tax"), Decimal(0));
}

}  // namespace
