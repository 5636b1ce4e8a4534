// The chapter VI-A form's logic: the list by year, what each entry does, the inline
// boxes, the combined cap in its order and the total handed to the engine.
#include "taxengine/ded1.h"
#include "taxengine/engine_fixture.h"
#include "taxengine/sections.h"

using namespace tav;
using namespace tav::test;
using namespace tav::taxengine;
using tav::dbf::Date;

namespace {

// Keeps the order of the list, so the comparisons below check order as well as content. The
// numbers are checked separately.
std::vector<std::string> texts(const std::vector<Ded1Section>& s) {
    std::vector<std::string> out;
    for (const auto& e : s) out.push_back(e.text);
    return out;
}

// Entry numbers are what ded1Choose takes, so they must not shift when a year lacks an entry. The
// space at the end of the 80GGA text belongs to the list and has to match.
TEST(Ded1List, SectionsByYearWithTheirFixedNumbers) {
    EXPECT_EQ(texts(ded1Sections(2012, {})),
              (std::vector<std::string>{"80C", "80CCC", "80CCD", "80CCF", "80D", "80DD", "80DDB", "80E", "80G", "80GG",
                                        "80GGA ", "80GGC", "80U", "80TTA"}));
    const auto now = ded1Sections(2026, Date(1966, 4, 1));
    EXPECT_EQ(texts(now), (std::vector<std::string>{"80C", "80CCC", "80CCD(1)", "80CCD(2)", "80D", "80DD", "80DDB",
                                                    "80E", "80G", "80GG", "80GGA ", "80GGC", "80U", "80CCG", "80TTB",
                                                    "80EE", "80CCD(1B)", "80EEA", "80EEB"}));
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].no, int(i + 1));
    // a year without some entries keeps the numbers of the others
    const auto y2014 = ded1Sections(2014, {});
    // The list for 2014 ends with number 16 even where earlier entries are absent; counting
    // positions instead would send a choice to the wrong section.
    EXPECT_EQ(y2014.back().no, 16);
    EXPECT_EQ(y2014.back().text, "80EE");
    // 60 by 1 April of the year the financial year ends in
    EXPECT_STREQ(savingsSection(2026, Date(1966, 4, 2)), "80TTA");
    // Age alone is not enough: a person born in 1940 still gets 80TTA in 2018-19, and a blank
    // birth date counts as under 60.
    EXPECT_STREQ(savingsSection(2026, Date(1946, 4, 1)), "80TTB");
    EXPECT_STREQ(savingsSection(2018, Date(1940, 1, 1)), "80TTA");
    EXPECT_STREQ(savingsSection(2026, {}), "80TTA");
}

// An entry may open a dialog, enable an inline box, do both, or only show its description, as
// number 15 does. Number 4 means different things by year: in 2012-13 it has a dialog and a box,
// later just the box a80hhe, with another description in 2026-27 than in 2014-15.
TEST(Ded1List, ChoosingAnEntry) {
    struct Case {
        int no;
        Ay ay;
        const char* dialog;
        const char* box;
    };
    for (const Case& c : std::vector<Case>{{1, 2026, "nrebate", ""},
                                           {3, 2026, "", "a80dda"},
                                           {4, 2012, "80ccf", "a80hhe"},
                                           {4, 2014, "", "a80hhe"},
                                           {4, 2026, "", "a80hhe"},
                                           {9, 2026, "", "a80g"},
                                           {10, 2026, "80gg", ""},
                                           {15, 2026, "", ""},
                                           {17, 2026, "80ccd1b", ""}}) {
        const Ded1Choice ch = ded1Choose(c.no, c.ay);
        EXPECT_EQ(ch.dialog, c.dialog) << c.no << " " << c.ay;
        EXPECT_EQ(ch.inlineBox, c.box) << c.no << " " << c.ay;
        EXPECT_FALSE(ch.description.empty());
        // Each dialog named must exist in the section table, or the choice would lead nowhere;
        // nrebate is exempt from that lookup.
        if (!ch.dialog.empty() && ch.dialog != "nrebate") {
            EXPECT_NE(sectionDialog(ch.dialog), nullptr) << ch.dialog;
        }
    }
    EXPECT_EQ(ded1Choose(4, 2026).description, "Deduction in respect of NPS EMPLOYER CONTRIBUTION.");
    EXPECT_EQ(ded1Choose(4, 2014).description, "Deduction in respect of Infrastructure Bond.");
    EXPECT_TRUE(inlineStaysEnabled("a80hhe", 2026));
    EXPECT_FALSE(inlineStaysEnabled("a80hhe", 2014));
    EXPECT_FALSE(inlineStaysEnabled("a80g", 2026));
}

// Returns the first row of the year, filtered by employee when a code is given. It throws when
// there is none, so a test stops there and does not read some other record.
dbf::RecordView yearRow(dbf::Table& t, const std::string& year, const std::string& code = "") {
    for (uint32_t r : t.rows())
        if (t.record(r).text("year") == year && (code.empty() || t.record(r).text("code") == code)) return t.record(r);
    throw std::runtime_error("no row of " + year);
}

// The 80C cap is used up in a fixed order: a80dda first, then a80ccc, and tot_rebate gets what is
// left, up to the qualifying amount. With 200000 typed in 2026-27 the box takes the whole 150000
// and the others fall to 0. With 60000 and 30000 against the 100000 of 2014-15, just 10000 of the
// qualifying 100000 fits.
TEST(Ded1, CombinedCapInItsOrder) {
    struct Case {
        const char* year;
        int64_t typedD, storedP, qualified;
        int64_t d, p, totRebate;
    };
    for (const Case& k : std::vector<Case>{{"2026-27", 200000, 50000, 100000, 150000, 0, 0},
                                           {"2026-27", 60000, 30000, 150000, 60000, 30000, 60000},
                                           {"2014-15", 60000, 30000, 100000, 60000, 30000, 10000},
                                           {"2026-27", 100000, 50000, 20000, 100000, 50000, 0},
                                           {"2026-27", 0, 0, 40000, 0, 0, 40000}}) {
        EngineCompany c;
        // The 5 in tot_rebate is an outdated figure that recompute has to replace from t_qlfy_amt.
        c.addEmployee("E1", k.year, {{"t_qlfy_amt", k.qualified}, {"tot_rebate", 5}, {"t_salary", 900000}, {"lg2", 900000}});
        c.appendTo("E1", "ded_us80", {{"year", k.year}, {"a80ccc", k.storedP}, {"a80d", 25000}});
        Ded1 f(c.run("E1", k.year));
        ASSERT_EQ(f.open(), std::nullopt);
        ASSERT_EQ(f.storeInline("a80dda", Decimal(k.typedD)), std::nullopt);
        f.recompute();
        EXPECT_EQ(f.box("a80dda"), Decimal(k.d)) << k.year << k.typedD;
        EXPECT_EQ(f.box("a80ccc"), Decimal(k.p)) << k.year << k.typedD;
        EXPECT_EQ(f.box("tot_rebate"), Decimal(k.totRebate)) << k.year << k.typedD;
        // The 25000 in a80d lies outside the combined cap, so it is added whole in every case.
        EXPECT_EQ(f.total(), Decimal(k.d + k.p + k.totRebate + 25000));
        dbf::Table a = c.table("assessee");
        // Results go to two tables: the totals to the assessee row and the cut a80ccc back to the
        // chapter VI-A row. If the second were skipped, the next opening would start from the
        // uncut amount.
        EXPECT_EQ(yearRow(a, k.year).number("tot_rebate"), Decimal(k.totRebate));
        EXPECT_EQ(yearRow(a, k.year).number("t_ded_us80"), f.total());
        dbf::Table d = c.employeeTable("E1", "ded_us80");
        EXPECT_EQ(yearRow(d, k.year).number("a80ccc"), Decimal(k.p));
    }
}

// A new year's row starts with every box at zero. The deductions entered later total 10000 + 5000
// + 2000 + 3000 = 20000, which brings the old regime's income from 1000000 to 980000 and its tax
// from 112500 to 108500.
TEST(Ded1, OpeningAddsTheYearsRowAndTheCloseRunsTheEngineOnTheNewFigures) {
    EngineCompany c;
    c.addEmployee("E1", "2026-27", {{"taxon", 1}, {"t_salary", 1000000}, {"lg2", 1000000}, {"lga2", 50000}});
    Ded1 f(c.run("E1", "2026-27"));
    ASSERT_EQ(f.open(), std::nullopt);
    for (Decimal b : f.boxes()) EXPECT_EQ(b, Decimal());
    EXPECT_EQ(c.employeeTable("E1", "ded_us80").liveCount(), 1u);
    f.recompute();
    // The tax without deductions has to be read now, since closing the form stores a new one over
    // it. The table is closed before the form writes again.
    dbf::Table before = c.table("assessee");
    const Decimal taxBefore = yearRow(before, "2026-27").number("tax_nr_rt");
    before.close();

    for (const auto& [field, value] : std::vector<std::pair<std::string, int64_t>>{{"a80g", 10000}, {"a80gga", 5000}, {"a80m", 2000}, {"a80hhe", 3000}})
        ASSERT_EQ(f.storeInline(field, Decimal(value)), std::nullopt);
    f.recompute();
    EXPECT_EQ(f.total(), Decimal(20000));
    f.close();
    dbf::Table a = c.table("assessee");
    EXPECT_LT(yearRow(a, "2026-27").number("tax_nr_rt"), taxBefore);
    EXPECT_EQ(yearRow(a, "2026-27").number("t_ded_us80"), Decimal(20000));
}

TEST(Ded1, RefusalsStoreNothing) {
    EngineCompany c;
    c.addEmployee("E1", "2012-13");
    c.addEmployee("E1", "2027-28");
    c.appendTo("E1", "ded_us80", {{"year", "2012-13"}, {"a80hhe", 7000}});
    Ded1 f(c.run("E1", "2012-13"));
    ASSERT_EQ(f.open(), std::nullopt);
    // the 80CCF years: the box shows the dialog's amount and stores nothing typed
    EXPECT_EQ(f.box("a80hhe"), Decimal(7000));
    // The call reports success even though it keeps the stored 7000, so a return of nullopt does
    // not prove that the typed value was saved.
    EXPECT_EQ(f.storeInline("a80hhe", Decimal(1)), std::nullopt);
    EXPECT_EQ(f.storeInline("a80g", Decimal(-1)), kAmountRefused);
    // The amount does not fit in 32 bits, hence the cast. Negative and oversized amounts are
    // refused outright, whereas one merely over the section's limit is accepted and cut: 250000 is
    // stored as 100000.
    EXPECT_EQ(f.storeInline("a80g", Decimal(int64_t(10000000000))), kAmountRefused);
    EXPECT_EQ(f.storeInline("a80dda", Decimal(int64_t(250000))), std::nullopt);
    dbf::Table d = c.employeeTable("E1", "ded_us80");
    EXPECT_EQ(yearRow(d, "2012-13").number("a80hhe"), Decimal(7000));
    EXPECT_EQ(yearRow(d, "2012-13").number("a80g"), Decimal());
    EXPECT_EQ(yearRow(d, "2012-13").number("a80dda"), Decimal(100000));
    d.close();

    // The same employee has an assessee row for this year, so the year's missing rules are the
    // reason for the refusal. The one row counted is that of 2012-13: opening must check the rules
    // before it adds a row.
    Ded1 later(c.run("E1", "2027-28"));
    EXPECT_EQ(later.open(), "No tax rules for assessment year 2027-28");
    EXPECT_EQ(c.employeeTable("E1", "ded_us80").liveCount(), 1u);
}

}  // namespace
