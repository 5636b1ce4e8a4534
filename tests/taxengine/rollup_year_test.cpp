// The roll-up as a calculation: a year written out by hand in, the rows to store out.
#include <gtest/gtest.h>

#include "schema/schema.h"
#include "taxengine/rollup.h"

using namespace tav;
using namespace tav::taxengine;
using tav::dbf::Date;

namespace {

std::shared_ptr<const FieldNames> fieldsOf(const char* table) {
    return std::make_shared<const FieldNames>(schema::table(table, schema::Folder::Employee).fields);
}

// A row on its table's numeric fields; a name the table lacks is a slip of the test.
Figures on(const std::shared_ptr<const FieldNames>& names,
           std::initializer_list<std::pair<std::string_view, Decimal>> values) {
    Figures f(names);
    for (const auto& [n, v] : values) {
        EXPECT_LT(names->find(n), names->size()) << "no field " << n;
        f.at(n) = v;
    }
    return f;
}

// A value written, as its text; "-" when the field is not written.
std::string valueOf(const dbf::Assignments& w, std::string_view field) {
    for (const auto& [n, v] : w)
        if (n == field) return v.isNumber() ? v.number().toString(0) : v.isBool() ? (v.boolean() ? "T" : "F") : v.text();
    return "-";
}

EmployeeYear::Month month(const EmployeeYear& y, uint32_t recno, int eno,
                          std::initializer_list<std::pair<std::string_view, Decimal>> values) {
    EmployeeYear::Month m;
    m.recno = recno;
    m.eno = eno;
    m.amounts = on(y.monthFields, values);
    m.a73 = true;
    return m;
}

EmployeeYear yearOf(Ay ay, int taxon) {
    EmployeeYear y;
    y.ay = ay;
    y.year = ayLabel(ay);
    y.code = "E7";
    y.xcat = 9;
    y.assessee = EmployeeYear::Options{Date(1980, 6, 15), 1, 0, taxon};
    y.monthFields = fieldsOf("msalary");
    y.salaryFields = fieldsOf("salary");
    y.own = Figures(y.salaryFields);
    y.hasDeductionTable = true;
    y.hasRebateTable = true;
    return y;
}

// Joined in October 2024 (AY 2025-26): September's row is there but outside the
// service; arrears in December, perquisites in March, a second row for November, and
// a previous employer's salary with its provident fund.
TEST(RollUpYear, JoinerWithArrearsPerquisitesAndAPreviousEmployer) {
    EmployeeYear y = yearOf(2025, 1);
    y.service = {7, 12};
    y.months.push_back(month(y, 1, 6, {{"salary", 40000}, {"tds12", 40000}, {"pf_type", 2}, {"pf_empe", 4800}}));
    for (int eno = 7; eno <= 12; ++eno)
        y.months.push_back(month(y, uint32_t(eno - 5), eno,
                                 {{"salary", 50000},
                                  {"tds12", eno == 9 ? 80000 : 50000},
                                  {"arrears", eno == 9 ? 30000 : 0},
                                  {"perk_amt", eno == 12 ? 15000 : 0},
                                  {"perk_exm", eno == 12 ? 3000 : 0},
                                  {"perk_tax", eno == 12 ? 12000 : 0},
                                  {"pf_type", 2},
                                  {"pf_empe", 6000}}));
    y.months.push_back(month(y, 8, 8, {{"salary", 99999}, {"tds12", 99999}}));
    y.salary.push_back({1, false, 1, Decimal(200000), Decimal(12000), 2});   // Ärzte Kasse Pvt Ltd
    y.deductions = EmployeeYear::Deductions{1, Decimal(), Decimal(), Decimal()};
    y.rebate.push_back({1, 1, Decimal(2), Decimal(100000), Decimal(1), "Life Insurance Premium"});

    const RolledUp r = rollUp(y);

    // every first row of a month gets its figures, the months outside the service too
    ASSERT_EQ(r.months.size(), 7u);
    EXPECT_EQ(r.months[0].first, 1u);
    EXPECT_EQ(valueOf(r.months[0].second, "n_taxable"), "40000");
    EXPECT_EQ(valueOf(r.months[3].second, "n_taxable"), "80000");   // December with its arrears
    EXPECT_EQ(valueOf(r.months[6].second, "n_taxable"), "62000");   // March with its perquisites
    EXPECT_EQ(r.months[6].first, 7u);

    // the own row is added after the previous employer's, with October to March
    ASSERT_TRUE(r.writesOwn);
    ASSERT_TRUE(r.newOwn);
    EXPECT_EQ(valueOf(*r.newOwn, "eno"), "2");
    EXPECT_EQ(valueOf(r.own, "salary"), "300000");
    EXPECT_EQ(valueOf(r.own, "arrears"), "30000");
    EXPECT_EQ(valueOf(r.own, "perk_amt"), "15000");
    EXPECT_EQ(valueOf(r.own, "perk_tax"), "12000");
    EXPECT_EQ(valueOf(r.own, "n_taxable"), "342000");
    EXPECT_EQ(valueOf(r.own, "tds12"), "342000");   // 330000 paid and 12000 of perquisites
    EXPECT_EQ(valueOf(r.own, "tds11"), "342000");
    EXPECT_EQ(valueOf(r.own, "pf_empe"), "36000");
    EXPECT_EQ(valueOf(r.own, "category"), "4");

    // both employers' salary, less the standard deduction of the old regime
    EXPECT_EQ(valueOf(r.salaryFigures, "t_salary"), "492000");
    EXPECT_EQ(valueOf(r.salaryFigures, "st_ded"), "50000");
    EXPECT_EQ(valueOf(r.salaryFigures, "lga2"), "75000");
    EXPECT_EQ(valueOf(r.salaryFigures, "lg1"), "330000");
    EXPECT_EQ(valueOf(r.salaryFigures, "lg2"), "342000");

    // provident fund of both employers (36000 + 12000) added as the second 80C item
    ASSERT_EQ(r.rebate.size(), 2u);
    EXPECT_EQ(r.rebate[0].recno, 1u);
    EXPECT_EQ(valueOf(r.rebate[0].values, "qlfy_amt"), "100000");
    EXPECT_EQ(r.rebate[1].recno, 0u);
    EXPECT_FALSE(r.rebate[1].removed);
    EXPECT_EQ(valueOf(r.rebate[1].values, "nature"), "Provident Fund");
    EXPECT_EQ(valueOf(r.rebate[1].values, "no"), "2");
    EXPECT_EQ(valueOf(r.rebate[1].values, "amt_inv"), "48000");
    EXPECT_EQ(valueOf(r.rebate[1].values, "qlfy_amt"), "48000");
    EXPECT_EQ(valueOf(r.deductionFigures, "t_qlfy_amt"), "148000");
    EXPECT_EQ(valueOf(r.deductionFigures, "tot_rebate"), "148000");
    EXPECT_FALSE(r.a80ccc);
    EXPECT_EQ(r.a80hhe, std::optional<Decimal>(Decimal()));   // no employer's pension contribution
    EXPECT_FALSE(r.result.askForLandlords);
}

// A whole year with house rent worked out on the year's figures, the employer's pension
// contribution of a central government deductor, an 80C item of nothing dropped and a
// fund item without any fund removed, then 80CCC and 80CCD(1) over the combined cap.
TEST(RollUpYear, HouseRentPensionAndTheEightyCRows) {
    EmployeeYear y = yearOf(2025, 1);
    y.xcat = 1;
    y.msalshow = true;
    for (int eno = 1; eno <= 12; ++eno)
        y.months.push_back(month(y, uint32_t(eno), eno,
                                 {{"salary", 40000}, {"a42", 16000}, {"a43", 15000}, {"allow_amt", 16000},
                                  {"allow1_tax", 4000}, {"tds12", 60000}}));
    y.salary.push_back({3, true, 1, Decimal(1), Decimal(), 0});
    y.own = on(y.salaryFields, {{"n_taxable", 1}, {"a74", 7}});   // last year's figures, replaced
    y.deductions = EmployeeYear::Deductions{2, Decimal(9000), Decimal(20000), Decimal(20000)};
    y.rebate.push_back({1, 1, Decimal(1), Decimal(), Decimal(), "Public Provident Fund"});
    y.rebate.push_back({2, 2, Decimal(2), Decimal(120000), Decimal(2), "Life Insurance Premium"});
    y.rebate.push_back({3, 3, Decimal(5), Decimal(5000), Decimal(), "Provident Fund"});

    RolledUp r = rollUp(y);
    EXPECT_EQ(valueOf(r.months[0].second, "allow_exm"), "0");
    EXPECT_EQ(valueOf(r.months[0].second, "n_taxable"), "60000");
    EXPECT_FALSE(r.newOwn);
    EXPECT_EQ(r.ownRecno, 3u);
    // least of 192000 received, 180000 - 48000, half of 480000
    EXPECT_EQ(valueOf(r.own, "a74"), "132000");
    EXPECT_EQ(valueOf(r.own, "a44"), "60000");
    EXPECT_EQ(valueOf(r.own, "allow_tax"), "60000");
    EXPECT_EQ(valueOf(r.own, "n_taxable"), "588000");   // 480000 + 48000 pension + 60000
    EXPECT_EQ(valueOf(r.own, "category"), "1");
    EXPECT_EQ(valueOf(r.own, "a73"), "T");
    EXPECT_EQ(valueOf(r.salaryFigures, "t_salary"), "538000");
    EXPECT_EQ(r.a80hhe, std::optional<Decimal>(Decimal(48000)));
    EXPECT_EQ(r.result.va80hhe, Decimal(48000));
    EXPECT_EQ(r.result.rentPaid, Decimal(180000));
    EXPECT_TRUE(r.result.askForLandlords);

    // the item of 120000 moves into the first row; the other two rows go
    ASSERT_EQ(r.rebate.size(), 3u);
    EXPECT_EQ(r.rebate[0].recno, 1u);
    EXPECT_FALSE(r.rebate[0].removed);
    EXPECT_EQ(valueOf(r.rebate[0].values, "nature"), "Life Insurance Premium");
    EXPECT_EQ(valueOf(r.rebate[0].values, "qlfy_amt"), "120000");
    EXPECT_EQ(valueOf(r.rebate[0].values, "docs"), "2");
    EXPECT_TRUE(r.rebate[1].removed);
    EXPECT_TRUE(r.rebate[2].removed);
    EXPECT_TRUE(r.rebate[2].values.empty());
    // 120000 + 20000 + 20000 over 150000
    EXPECT_FALSE(r.a80ccc);
    EXPECT_EQ(valueOf(r.deductionFigures, "tot_rebate"), "110000");

    // 80CCD(1) of 140000 leaves 10000 of 80CCC and nothing of 80C
    y.deductions->a80dda = Decimal(140000);
    r = rollUp(y);
    EXPECT_EQ(r.a80ccc, std::optional<Decimal>(Decimal(10000)));
    EXPECT_EQ(valueOf(r.deductionFigures, "tot_rebate"), "0");
    EXPECT_EQ(valueOf(r.deductionFigures, "t_qlfy_amt"), "120000");

    // the new regime: its standard deduction, and no landlords asked for
    y.assessee->taxon = 2;
    r = rollUp(y);
    EXPECT_EQ(valueOf(r.salaryFigures, "st_ded"), "75000");
    EXPECT_EQ(valueOf(r.salaryFigures, "t_salary"), "538000");
    EXPECT_FALSE(r.result.askForLandlords);
}

// An employee without tables or rows of the year: nothing but what the year needs.
TEST(RollUpYear, AYearWithoutTablesWritesOnlyTheBlankRows) {
    EmployeeYear y = yearOf(2026, 1);
    y.monthFields = nullptr;
    y.salaryFields = nullptr;
    y.own = {};
    y.hasRebateTable = false;
    const RolledUp r = rollUp(y);
    EXPECT_TRUE(r.months.empty());
    EXPECT_FALSE(r.writesOwn);
    EXPECT_TRUE(r.rebate.empty());
    EXPECT_TRUE(r.writesDeductions);   // a blank chapter VI-A row for the year
    EXPECT_EQ(r.deductionsRecno, 0u);
    EXPECT_FALSE(r.a80hhe);
    EXPECT_EQ(valueOf(r.salaryFigures, "t_salary"), "0");
    EXPECT_EQ(valueOf(r.deductionFigures, "tot_rebate"), "0");
}

}  // namespace
