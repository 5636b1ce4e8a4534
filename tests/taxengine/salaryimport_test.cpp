// The salary import with the real engine: each employee is recomputed with that
// employee's own regime, and the month's tax reaches the company's totals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/qtapp.h"
#include "ledger/pnbsal.h"
#include "ledger/salary_fixture.h"
#include "taxengine/recompute.h"

namespace {

using namespace tav;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class SalaryImportEngineTest : public test::SalaryFixture {};

Decimal field(const std::string& path, const std::string& code, const std::string& name) {
    const dbf::Table t = dbf::Table::open(path);
    for (uint32_t r : t.rows())
        if (t.record(r).text("year") == "2026-27" && (!t.hasField("code") || t.record(r).text("code") == code))
            return t.record(r).number(name);
    return Decimal(-1);
}

TEST_F(SalaryImportEngineTest, EveryoneRecomputedUnderTheirOwnRegime) {
    addEmployee("00001", "New Regime", {}, 2);
    addEmployee("00002", "Old Regime", {}, 1);
    shell::globals().tax_on = 1;   // the regime of whoever was on screen last
    taxengine::registerTaxEngine();
    std::filesystem::create_directories(root + "sample");
    {
        std::ofstream f(root + "sample/EXEMPTED.CDX", std::ios::binary);
        f << "1^192^1^^^200000^^^^^^200000^^1000\r\n2^192^2^^^200000^^^^^^200000^^500\r\n";
    }
    const ledger::SalaryResult r = ledger::writeSalaryImport(ledger::stageSalaryImport(), 4, true);
    EXPECT_EQ(r.recomputed, 2) << r.message;
    // the standard deduction of each one's regime, whatever the global says
    EXPECT_EQ(field(zarel() + "assessee", "00001", "st_ded"), Decimal(75000));
    EXPECT_EQ(field(zarel() + "assessee", "00002", "st_ded"), Decimal(50000));
    // nine months of salary rolled up
    EXPECT_EQ(field(zarel() + "form2d/00001/msalary", "00001", "salary"), Decimal(0));   // April
    EXPECT_EQ(field(zarel() + "assessee", "00002", "t_salary"), Decimal(1800000 - 50000));
    EXPECT_EQ(field(companyDir() + "192", "", "t_ded4"), Decimal(1500));
}

}  // namespace
