// Loading a month onto its page: the boxes from the month row and the tax from
// empmast, the tax lock, the totals, the caption, and the transfer row re-made.
#include <gtest/gtest.h>

#include "salaryform/monthpage_fixture.h"

using namespace tav;
using namespace tav::test;
using tav::salaryform::MonthPageController;

namespace {

// Loads month pages from an employee's stored tables and checks what reaches the boxes, the shell
// globals and the transfer table tsalary. Salary figures come from the month's msalary row, while
// the tax comes from the empmast fields ending in the month number, so page 7 reads t_ded7. Months
// count from April, which makes 7 October. tabLoad also sets the caption and the current month and
// rewrites tsalary; openLoad fills the boxes but leaves the caption and tsalary alone.
TEST(MonthPageLoad, TabLoadFillsTheBoxesAndRemakesTheTransferRow) {
    PageCompany c;
    c.addFormEmployee("E1", {{"t_ded7", 5100}, {"tax7", 4800}, {"sur7", 0}, {"cess7", 200}});
    c.setMonth("E1", "msalary", 7,
               {{"salary", 40000}, {"allow3_rcd", -5}, {"allow3_exm", dbf::Value(*Decimal::parse("12.5"))}, {"allow1_rcd", 4000}, {"annuity", 1000},
                {"leav_encas", 9000}, {"leav_exm", 4000}, {"leav_tax", 5000}, {"grat_rcd", 100000}, {"grat_tax", 20000},
                {"comu_rcd", 50000}, {"comu_tax", 15000}, {"emp_tax", 200}, {"n_taxable", 77777}, {"pf_empe", 1800},
                {"allow2_rcd", 300}, {"pen_b_comu", dbf::Value(*Decimal::parse("9999999999"))},
                {"a52", "Gr\xFC\xDF""e d\xE9j\xE0 vu allowance"}});
    // Starts on another month, so the 7 checked later must come from the load.
    shell::globals().xmnth = 1;
    MonthPageController page(7, c.host);
    page.prepare();
    page.type("salary", 1);   // an unsaved edit the load replaces
    page.tabLoad();

    ASSERT_EQ(c.host.captions.size(), 1u);
    EXPECT_EQ(c.host.captions[0], QStringLiteral("Salary data of   -    ") + ui::fromCp1252(shell::globals().xname) +
                                      QStringLiteral("  -  for the month  -  October"));
    EXPECT_EQ(shell::globals().xmnth, 7);
    EXPECT_EQ(salaryform::activeMonth(), &page);
    EXPECT_EQ(page.value("salary"), Decimal(40000));
    // The row holds -5; a negative percentage is shown as 0.
    EXPECT_EQ(page.value("allow3_rcd"), Decimal(0));
    EXPECT_EQ(page.value("allow3_exm"), *Decimal::parse("12.5"));
    EXPECT_EQ(page.pfType(), 0);   // never saved with a type: none chosen
    EXPECT_EQ(page.value("tds"), Decimal(5100));
    EXPECT_EQ(page.value("tax"), Decimal(4800));
    EXPECT_EQ(page.value("cess"), Decimal(200));
    EXPECT_EQ(page.value("n_taxable"), Decimal(77777));   // as stored
    // gross takes the taxable part of leave, gratuity and commutation, giving 85000, while pgross
    // below takes the amounts received, giving 204000.
    EXPECT_EQ(page.value("gross"), Decimal(40000 + 4000 + 1000 + 5000 + 20000 + 15000));
    EXPECT_EQ(page.value("pgross"), Decimal(40000 + 4000 + 1000 + 9000 + 100000 + 50000));
    // Net starts from the stored 77777 and not from gross: 77777 - 7200 = 70577.
    EXPECT_EQ(page.value("net_salary"), Decimal(77777 - (1800 + 300 + 5100)));

    // the transfer row is the month row, field for field
    const auto month = c.monthRows("E1", "msalary")[7];
    dbf::Table t = c.employeeTable("E1", "tsalary");
    ASSERT_EQ(t.liveCount(), 1u);
    ASSERT_EQ(t.fieldCount(), int(month.size()));
    // Compares stored bytes, so padding and accented text count too. The equal field counts
    // checked before make sure no month field is passed over.
    for (int i = 0; i < t.fieldCount(); ++i)
        EXPECT_EQ(std::string(t.record(1).raw(i)), month.at(PageCompany::lower(t.fields()[size_t(i)].name)))
            << t.fields()[size_t(i)].name;

    // the open-time load of another page gives the same totals and leaves caption and transfer row alone
    MonthPageController other(7, c.host);
    // Changed after the first load, so the other page must read 1 from the table while tsalary
    // still holds 40000.
    c.setMonth("E1", "msalary", 7, {{"salary", 1}});
    other.openLoad();
    EXPECT_EQ(c.host.captions.size(), 1u);
    EXPECT_EQ(other.value("pgross"), Decimal(1 + 4000 + 1000 + 9000 + 100000 + 50000));
    EXPECT_EQ(c.employeeTable("E1", "tsalary").record(1).number("salary"), Decimal(40000));
}

TEST(MonthPageLoad, TaxLockOnlyWhenTaxIsDeductedAndPartLinked) {
    struct Case { int tded, adj; bool locked; } cases[] = {{5000, 2000, true}, {5000, 0, false}, {0, 2000, false}};
    for (const auto& k : cases) {
        PageCompany c;
        // Month 5 has both tax and a linked part in every case, so reading the wrong month's
        // fields would lock all three.
        c.addFormEmployee("E1", {{"t_ded6", k.tded}, {"tax6", k.tded}, {"adj6", k.adj}, {"t_ded5", 7000}, {"adj5", 7000}});
        MonthPageController page(6, c.host);
        page.tabLoad();
        EXPECT_EQ(page.taxLocked(), k.locked) << k.tded << " " << k.adj;
        EXPECT_EQ(page.canEnter("tax"), !k.locked);
        EXPECT_EQ(page.canEnter("cess"), !k.locked);
        // a locked box takes no typing and its leaving runs nothing
        page.type("tax", 1);
        page.leave("tax");
        // Unlocked, the typed 1 replaces the tax and, with no surcharge or cess, becomes the whole
        // of tds. Locked, the loaded amount stays.
        EXPECT_EQ(page.value("tds"), k.locked ? Decimal(k.tded) : Decimal(1)) << k.tded << " " << k.adj;
    }
}

// Without a month row the page still becomes current and takes its tax from empmast, but the
// salary boxes keep what they held and tsalary keeps the last month loaded.
TEST(MonthPageLoad, AMissingMonthRowLoadsOnlyTheTax) {
    PageCompany c;
    c.addFormEmployee("E1", {{"t_ded5", 900}, {"tax5", 900}});
    MonthPageController april(1, c.host);
    c.setMonth("E1", "msalary", 1, {{"salary", 12345}});
    april.tabLoad();   // tsalary now holds April
    {
        // The inner block ends this table object before the page reads the same file.
        dbf::Table m = c.employeeTable("E1", "msalary");
        for (uint32_t r : m.rows())
            if (m.record(r).number("eno").toInt() == 5) m.remove(r);
    }
    MonthPageController august(5, c.host);
    august.type("salary", 500);
    august.tabLoad();
    EXPECT_EQ(shell::globals().xmnth, 5);
    EXPECT_TRUE(c.host.captions.back().endsWith(QStringLiteral("for the month  -  August")));
    EXPECT_EQ(august.value("salary"), Decimal(500));
    EXPECT_EQ(august.value("tds"), Decimal(900));
    EXPECT_EQ(c.employeeTable("E1", "tsalary").record(1).number("salary"), Decimal(12345));
}

}  // namespace
