// Opening the allowance and perquisite sheets from a month page: what the page writes
// into the transfer row first, the form held while a sheet is open, and the sheets'
// hand-back through the page's boxes.
#include <gtest/gtest.h>

#include "salaryform/monthpage_fixture.h"

using namespace tav;
using namespace tav::test;
using tav::salaryform::MonthPageController;

namespace {

const char* const kHeads[] = {"salary", "allow3_rcd", "allow3_exm", "allow1_rcd", "allow1_tax",
                              "annuity", "comm_amt",  "bonus",      "advance",    "arrears"};

struct Opened {
    std::string sheet;
    bool msalshow = true;
    int month = 0;
    std::map<std::string, Decimal> transfer;
};

struct SheetPage {
    explicit SheetPage(PageCompany& c) : c(c), page(4, c.host) {
        c.addFormEmployee("E1");
        c.setMonth("E1", "msalary", 4, {{"allow_tax", 111}});
        page.tabLoad();
        for (const char* sheet : {"allowances", "perquisite"})
            shell::registerOpener(sheet, [this, sheet] {
                Opened o{sheet, shell::globals().msalshow, salaryform::activeMonth()->month(), {}};
                dbf::Table t = this->c.employeeTable("E1", "tsalary");
                for (const char* f : kHeads) o.transfer[f] = t.record(1).number(f);
                o.transfer["allow_tax"] = t.record(1).number("allow_tax");
                opened.push_back(o);
            });
        int v = 1000;
        for (const char* f : kHeads) {
            if (std::string(f) == "allow3_exm") continue;   // hidden: loaded, never typed
            page.type(f, std::string(f) == "allow3_rcd" ? Decimal(12) : Decimal(v += 1000));
        }
        page.setValue("allow_tax", 2500);
    }
    PageCompany& c;
    MonthPageController page;
    std::vector<Opened> opened;
};

TEST(MonthPageSheets, EnteringTheAllowanceBoxWritesTheHeadsAndHoldsTheForm) {
    PageCompany c;
    SheetPage p(c);
    ui::ScriptedMessageBoxes boxes;
    p.page.enter("allow_amt");
    EXPECT_TRUE(boxes.records().empty()) << boxes.texts().join("|").toStdString();
    ASSERT_EQ(p.opened.size(), 1u);
    EXPECT_EQ(p.opened[0].sheet, "allowances");
    EXPECT_FALSE(p.opened[0].msalshow);
    EXPECT_EQ(p.opened[0].month, 4);
    for (const char* f : kHeads) EXPECT_EQ(p.opened[0].transfer[f], p.page.value(f)) << f;
    EXPECT_EQ(p.opened[0].transfer["allow_tax"], Decimal(111));   // not handed to the allowance sheet
    EXPECT_EQ(c.host.enabled, std::vector<bool>{false});
    // entering it again opens it again, also with every allowance at 0
    p.page.enter("allow_amt");
    EXPECT_EQ(p.opened.size(), 2u);
}

TEST(MonthPageSheets, ThePerquisiteSheetOpensOnAClickOrOnEnterAboveZero) {
    struct Case { bool click; int perk; bool opens; } cases[] = {
        {true, 0, true}, {true, 900, true}, {false, 900, true}, {false, 0, false}, {false, -5, false}};
    for (const auto& k : cases) {
        PageCompany c;
        SheetPage p(c);
        p.page.type("perk_tax", k.perk);
        if (k.click) p.page.click("perk_tax");
        else p.page.pressEnter("perk_tax");
        ASSERT_EQ(p.opened.size(), k.opens ? 1u : 0u) << k.click << " " << k.perk;
        if (!k.opens) {
            EXPECT_TRUE(c.host.enabled.empty());
            continue;
        }
        EXPECT_EQ(p.opened[0].sheet, "perquisite");
        // by a click and by Enter alike, the page's heads and taxable allowances first
        for (const char* f : kHeads) EXPECT_EQ(p.opened[0].transfer[f], p.page.value(f)) << f;
        EXPECT_EQ(p.opened[0].transfer["allow_tax"], Decimal(2500));
        // the click enters the box first, which runs the totals
        if (k.click) {
            EXPECT_EQ(p.page.value("gross"), p.page.value("salary") + p.page.value("allow1_tax") +
                                                 p.page.value("allow1_rcd") + p.page.value("annuity") +
                                                 p.page.value("comm_amt") + p.page.value("bonus") +
                                                 p.page.value("advance") + p.page.value("arrears") + Decimal(2500) +
                                                 Decimal(k.perk));
        }
    }
}

TEST(MonthPageSheets, HandBackThroughTheBoxesAndTheFocus) {
    PageCompany c;
    SheetPage p(c);
    p.page.enter("allow_amt");
    // the allowance sheet's Submit: its totals into the boxes, the focus on the perquisites
    salaryform::MonthBoxes* page = salaryform::activeMonth();
    ASSERT_EQ(page, &p.page);
    page->setValue("allow_amt", 9000);
    page->setValue("allow_exm", 4000);
    page->setValue("allow_tax", 5000);
    page->setValue("GRAT_RCD", 100000);
    page->setValue("GRAT_TAX", 25000);
    page->focus("perk_tax");
    EXPECT_EQ(page->value("pgross") - page->value("gross"), Decimal(9000 - 5000 + 100000 - 25000));
    EXPECT_EQ(page->value("allow_amt"), Decimal(9000));
    EXPECT_EQ(page->value("GRAT_RCD"), Decimal(100000));
}

TEST(MonthPageSheets, WithoutASheetTheFormStaysUsable) {
    PageCompany c;
    c.addFormEmployee("E1");
    MonthPageController page(2, c.host);
    page.tabLoad();
    page.enter("allow_amt");
    EXPECT_EQ(c.host.enabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(shell::globals().msalshow);
}

}  // namespace
