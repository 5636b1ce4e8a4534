// Storing a month page: SAVE and SAVE_COPY field by field (copied, zeroed, kept),
// the perquisite and other-allowance rows carried, nothing after the last month of
// service, the roll-up and engine with the company's totals, the refusals.
#include <gtest/gtest.h>

#include <set>

#include "salaryform/monthpage_fixture.h"
#include "salaryform/monthsave.h"

using namespace tav;
using namespace tav::test;
using tav::salaryform::MonthPageController;

namespace {

using Texts = std::map<std::string, std::string>;
using Months = std::map<int, Texts>;

// Every field of a row as comparable text: numbers by value, logicals T/F, text as stored.
Texts rowText(const dbf::Table& t, uint32_t r) {
    Texts out;
    // The text read from this record is compared as a plain string, so two rows are equal only
    // when every field has the same value and the same stored characters.
    const auto v = t.record(r);
    for (int i = 0; i < t.fieldCount(); ++i) {
        const dbf::FieldDef& f = t.fields()[size_t(i)];
        const std::string name = PageCompany::lower(f.name);
        // Four decimals match num(), so a figure read from a table and one read from a box compare
        // as equal strings: 45000 becomes "45000.0000" on both sides.
        if (f.type == 'N' || f.type == 'F') out[name] = v.number(i).toString(4);
        else if (f.type == 'L') out[name] = v.boolean(i) ? "T" : "F";
        else out[name] = std::string(v.raw(i));
    }
    return out;
}
// The key field becomes the month number of the map: eno for msalary and mperks, month for o_all.
// Two rows with the same key would leave only the later one in the map, and a row whose key is set
// to 0 is listed under 0.
Months yearRows(PageCompany& c, const std::string& code, const std::string& name, const char* key = "eno") {
    dbf::Table t = c.employeeTable(code, name);
    Months out;
    for (uint32_t r : taxengine::rows::ofYear(t, c.year)) out[int(t.record(r).number(key).toInt())] = rowText(t, r);
    return out;
}
// Must keep the same number of decimals as rowText, or every expectation built from a box would
// differ from the stored row.
std::string num(const Decimal& d) { return d.toString(4); }

// Fills every field of the year's rows (but the keys) with a figure of its own, so that
// what a save keeps can be told from what it writes.
void fillAll(PageCompany& c, const std::string& code, const std::string& name, int base) {
    dbf::Table t = c.employeeTable(code, name);
    // These fields identify the row. Overwriting them would take the row out of the employee's
    // year, or give it another month.
    const std::set<std::string> keys = {"year", "code", "form_no", "eno", "month", "name"};
    for (uint32_t r : taxengine::rows::ofYear(t, c.year)) {
        dbf::Assignments a;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const dbf::FieldDef& f = t.fields()[size_t(i)];
            const std::string n = PageCompany::lower(f.name);
            if (keys.count(n)) continue;
            // Row 3, field 7 with base 1000 gives 1000 + 300 + 7 = 1307. Fields of width 10 or
            // more take it whole, widths 5 to 9 take 7 (1307 % 100), and narrower ones take 7
            // (1307 % 10). The bases used here are multiples of 100, so a narrow numeric field has
            // the same figure in every row; only the wide and text fields tell one month from
            // another.
            const int v = base + int(r) * 100 + i;
            if (f.type == 'N') a.emplace_back(n, Decimal(f.width >= 10 ? v : v % (f.width >= 5 ? 100 : 10)));
            else if (f.type == 'L') a.emplace_back(n, (v % 2) == 0);
            else if (f.type == 'C') a.emplace_back(n, "Old \xE9" + std::to_string(v));
        }
        // Date fields and type F fields get no assignment above, so they keep what the fixture
        // gave them.
        t.replace(r, a);
    }
}

// A June page as the user leaves it, and the transfer row as the detail sheets leave it.
struct JunePage {
    // Month 3 is June because the months count from April as 1 to March as 12. The page works on
    // the company's host and c is kept by reference, so the PageCompany must outlive this object.
    explicit JunePage(PageCompany& c) : c(c), page(3, c.host) {
        page.prepare();
        page.tabLoad();
        for (const auto& [box, v] : std::initializer_list<std::pair<const char*, int>>{
                 {"salary", 45000}, {"annuity", 5000}, {"allow3_rcd", 10}, {"bonus", 7000}, {"arrears", 3000},
                 {"advance", 2000}, {"comm_amt", 1500}, {"allow1_tax", 4000}, {"perk_tax", 1200},
                 {"leav_encas", 50000}, {"leav_exm", 20000}, {"emp_tax", 200}, {"allow2_rcd", 500},
                 {"tax", 1000}, {"surcharge", 0}, {"cess", 40}}) {
            // Each box goes through enter, type and leave, as a user would do it, so the page's
            // own reactions to those events run before the next box is filled.
            page.enter(box);
            page.type(box, v);
            page.leave(box);
        }
        // Nothing is typed here. The salary and the 10 in allow3_rcd must already be in their
        // boxes, which is why this comes after the loop.
        page.enter("allow1_rcd");   // the DA from its percentage
        page.leave("allow1_rcd");
        page.choosePfType(2);
        page.leave("pf_type");
        // The allowance totals are set directly, as a sheet hands them back, and agree with each
        // other: 8000 received less 3000 exempt leaves 5000 taxable.
        page.setValue("allow_amt", 8000);
        page.setValue("allow_exm", 3000);
        page.setValue("allow_tax", 5000);
        // the sheets' edits of the transfer row
        dbf::Table t = c.employeeTable("E1", "tsalary");
        dbf::Assignments a;
        // Each numeric detail field gets ten times its own number, so a10 holds 100 and a74 holds
        // 740, and a value stored under the wrong name shows up. Fields 33 and 73 are logical and
        // 52 is text, so they need values of their own type.
        for (int i = 1; i <= 74; ++i) {
            const std::string n = "a" + std::to_string(i);
            if (i == 33 || i == 73) a.emplace_back(n, true);
            else if (i == 52) a.emplace_back(n, "Zuschlag f\xFCr Gr\xF6\xDF""e & \xC9t\xE9");   // 25 characters
            else a.emplace_back(n, Decimal(i * 10));
        }
        for (const auto& [f, v] : std::initializer_list<std::pair<const char*, int>>{
                 {"grat_rcd", 100000}, {"grat_exm", 80000}, {"grat_tax", 20000}, {"grat_type", 1},
                 {"uncom_rcd", 9000}, {"uncom_exm", 1000}, {"uncom_tax", 8000}, {"comu_rcd", 50000},
                 {"comu_exm", 30000}, {"comu_tax", 20000}, {"comu_month", 7}, {"vrs_rcd", 6000},
                 {"vrs_exm", 250}, {"vrs_tax", 6000}, {"allow2_exm", 300}, {"allow2_tax", 40000},
                 {"allow3_tax", 45000}})
            a.emplace_back(f, Decimal(v));
        a.emplace_back("pen_b_comu", *Decimal::parse("9999999999"));   // the field's full width
        t.replace(1, a);
        // Read back from the table after the write, so the expectations use the values as the
        // fields hold them, including any padding of the text.
        transfer = rowText(t, 1);
    }
    Decimal box(const char* n) const { return page.value(n); }

    PageCompany& c;
    MonthPageController page;
    Texts transfer;
};

// Written from the page's boxes into the saved month, and by a copy into the later months as well.
const char* const kCarried[] = {"salary",    "allow3_rcd", "allow3_exm", "allow1_rcd", "annuity", "allow1_tax",
                                "allow_amt", "allow_exm",  "allow_tax",  "perk_tax",   "emp_tax", "pf_empe",
                                "allow2_rcd"};
// One-off amounts: the saved month gets them from the page, while a copy sets them to 0 in the
// later months.
const char* const kZeroed[] = {"comm_amt", "bonus", "advance", "arrears", "leav_encas", "leav_exm", "leav_tax"};
// The fields above plus n_taxable. That last one is stored for the saved month only; a copy leaves
// the later months' own n_taxable as it was.
const char* const kSavedMonthPage[] = {"comm_amt", "bonus", "advance", "arrears", "leav_encas", "leav_exm",
                                       "leav_tax", "n_taxable"};

// What the month row holds after a save of the page.
Texts savedMonth(const Texts& before, const JunePage& p) {
    // Starting from the old row means that any field not assigned below is expected to be
    // unchanged.
    Texts want = before;
    for (const char* f : kCarried) want[f] = num(p.box(f));
    for (const char* f : kSavedMonthPage) want[f] = num(p.box(f));
    // The saved month takes tds12 from the pgross box, while a copied month gets a sum of the
    // carried heads; see copiedMonth.
    want["tds12"] = num(p.box("pgross"));
    want["pf_type"] = num(p.page.pfType());
    want["deduct"] = num(p.box("emp_tax"));
    // The names come from salaryform's own list, so this expectation follows that list when it
    // changes.
    for (size_t i = 0; i < salaryform::kTransferFieldCount; ++i)
        want[salaryform::kTransferFields[i]] = p.transfer.at(salaryform::kTransferFields[i]);
    for (int i = 1; i <= 74; ++i) want["a" + std::to_string(i)] = p.transfer.at("a" + std::to_string(i));
    return want;
}
Texts copiedMonth(const Texts& before, const JunePage& p) {
    // Unlike savedMonth, this does not apply kTransferFields, so the later months must keep their
    // own gratuity, leave and similar detail unless a list below names the field.
    Texts want = before;
    for (int i = 1; i <= 74; ++i) want["a" + std::to_string(i)] = p.transfer.at("a" + std::to_string(i));
    for (const char* f : kCarried) want[f] = num(p.box(f));
    for (const char* f : kZeroed) want[f] = num(0);
    want["pf_type"] = num(p.page.pfType());
    want["deduct"] = num(p.box("emp_tax"));
    // Only heads that continue are added, since the one-off amounts are zeroed. With the figures
    // of JunePage this is 45000 + 4000 + 5000 + 8000 = 62000 plus the allow1_rcd box.
    want["tds12"] = num(p.box("salary") + p.box("allow1_tax") + p.box("allow1_rcd") + p.box("annuity") + p.box("allow_amt"));
    return want;
}

void expectRows(const Months& got, const Months& want, const std::string& what) {
    // A failed ASSERT returns from this helper only, and the calling test goes on. With equal
    // sizes, a month that is expected but absent makes at() throw rather than pass unnoticed.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (const auto& [m, row] : want)
        for (const auto& [f, v] : row) EXPECT_EQ(got.at(m).at(f), v) << what << " month " << m << " field " << f;
}

taxengine::Run runOf(PageCompany& c) { return c.run("E1", c.year); }

TEST(MonthSave, SaveWritesTheMonthRowAndItsTaxAlone) {
    PageCompany c;
    c.addFormEmployee("E1");
    fillAll(c, "E1", "msalary", 1000);
    JunePage p(c);
    // Taken after JunePage is built, so anything its loading and typing do to the table is not
    // counted as an effect of the save.
    const Months before = yearRows(c, "E1", "msalary");
    // storeMonth returns the text of a refusal, and an empty string when the month was stored. The
    // last argument chooses whether the later months are written too.
    const std::string refused = salaryform::storeMonth(runOf(c), 3, p.page.boxes(), p.page.pfType(), false);
    ASSERT_EQ(refused, "");
    Months want = before;
    // Only June is replaced in the expectation, so a write to any of the other months fails the
    // comparison.
    want[3] = savedMonth(before.at(3), p);
    expectRows(yearRows(c, "E1", "msalary"), want, "save");
    // The total is the sum of the page's parts: tax 1000 + surcharge 0 + cess 40 = 1040.
    EXPECT_EQ(c.empmast("E1", "t_ded3"), Decimal(1040));
    EXPECT_EQ(c.empmast("E1", "tax3"), Decimal(1000));
    EXPECT_EQ(c.empmast("E1", "cess3"), Decimal(40));
}

TEST(MonthSave, ATransferRowOfAnotherMonthIsNotTakenForThePage) {
    PageCompany c;
    c.addFormEmployee("E1");
    fillAll(c, "E1", "msalary", 1000);
    JunePage p(c);
    {
        // the sheets' row now stands for August
        dbf::Table t = c.employeeTable("E1", "tsalary");
        // Month 5 is August, so the transfer row no longer belongs to the June page that is about
        // to be stored.
        t.replace(1, {{"eno", 5}});
    }
    const Months before = yearRows(c, "E1", "msalary");
    ASSERT_EQ(salaryform::storeMonth(runOf(c), 3, p.page.boxes(), p.page.pfType(), false), "");
    const Texts june = yearRows(c, "E1", "msalary").at(3);
    // the June row keeps its own detail, not the 100 and 100000 the sheets wrote for August
    EXPECT_EQ(p.transfer.at("a10"), "100.0000");
    EXPECT_EQ(p.transfer.at("grat_rcd"), "100000.0000");
    // A numeric and a text detail field and two of the named transfer fields are sampled. Each
    // must still hold the figure that fillAll gave it.
    for (const char* f : {"a10", "a52", "grat_rcd", "vrs_rcd"}) EXPECT_EQ(june.at(f), before.at(3).at(f)) << f;
    EXPECT_EQ(june.at("salary"), "45000.0000");   // the page's own boxes are stored
}

TEST(MonthSave, CopyForwardCopiesZeroesAndKeepsEveryFieldOfTheLaterMonths) {
    PageCompany c;
    // Month 8 is November, one of the months the copy reaches. The 777 shows whether the copy
    // touches its tax.
    c.addFormEmployee("E1", {{"t_ded8", 777}, {"tax8", 777}});
    for (const char* t : {"msalary", "mperks", "o_all"}) fillAll(c, "E1", t, 3000);
    JunePage p(c);
    const Months before = yearRows(c, "E1", "msalary"), perksBefore = yearRows(c, "E1", "mperks"),
                 allBefore = yearRows(c, "E1", "o_all", "month");
    ASSERT_EQ(salaryform::storeMonth(runOf(c), 3, p.page.boxes(), p.page.pfType(), true), "");

    Months want = before;
    want[3] = savedMonth(before.at(3), p);
    // Each later month is built from its own old row, so the fields it keeps are checked against
    // that month and not against June.
    for (int m = 4; m <= 12; ++m) want[m] = copiedMonth(before.at(m), p);
    expectRows(yearRows(c, "E1", "msalary"), want, "msalary");

    // perquisites: the month's heads, not its loans
    const std::set<std::string> notCarried = {"code", "form_no", "year", "eno", "int5", "amt_tax5", "pfg75", "spare"};
    Months perks = perksBefore;
    for (int m = 4; m <= 12; ++m)
        for (const auto& [f, v] : perksBefore.at(3)) {
            // Loan fields start with m and end in _hou, _oth or _veh, as m1_hou does. The length
            // test keeps out a name that is no more than a suffix.
            const bool loan = f.size() > 4 && f[0] == 'm' && (f.ends_with("_hou") || f.ends_with("_oth") || f.ends_with("_veh"));
            if (!notCarried.count(f) && !loan) perks[m][f] = v;
        }
    expectRows(yearRows(c, "E1", "mperks"), perks, "mperks");
    // Guards the comparison above: if fillAll had given June and March the same m1_hou, a copied
    // loan could not be told from a kept one.
    EXPECT_NE(yearRows(c, "E1", "mperks")[12]["m1_hou"], perksBefore.at(3).at("m1_hou"));
    Months all = allBefore;
    for (int m = 4; m <= 12; ++m)
        for (const auto& [f, v] : allBefore.at(3))
            if (f.starts_with("oall")) all[m][f] = v;
    expectRows(yearRows(c, "E1", "o_all", "month"), all, "o_all");

    // the later months keep their own tax
    EXPECT_EQ(c.empmast("E1", "t_ded8"), Decimal(777));
    // June's tax is still stored by the same call, 1000 + 0 + 40, although the later months' tax
    // is left alone.
    EXPECT_EQ(c.empmast("E1", "t_ded3"), Decimal(1040));
}

TEST(MonthSave, CopyForwardStopsAtTheLastMonthOfService) {
    // A blank date means service to the end of the year. Leaving on 10 October 2025 makes October,
    // month 7, the last one written, so a part month counts. Leaving in June leaves nothing to
    // copy, and 10 April 2026 falls after the year's March, so all months are written.
    struct Case { dbf::Date left; int last; } cases[] = {
        {dbf::Date(), 12}, {dbf::Date(2025, 10, 10), 7}, {dbf::Date(2025, 6, 15), 3}, {dbf::Date(2026, 4, 10), 12}};
    for (const auto& k : cases) {
        PageCompany c;
        c.addFormEmployee("E1", {{"date_leave", k.left}});
        // The rows need figures of their own, because the test recognises a written month by its
        // difference from before. A copy onto an identical row would look like no write.
        for (const char* t : {"msalary", "mperks", "o_all"}) fillAll(c, "E1", t, 5000);
        JunePage p(c);
        const Months before = yearRows(c, "E1", "msalary"), perks = yearRows(c, "E1", "mperks"),
                     all = yearRows(c, "E1", "o_all", "month");
        ASSERT_EQ(salaryform::storeMonth(runOf(c), 3, p.page.boxes(), p.page.pfType(), true), "");
        const Months after = yearRows(c, "E1", "msalary"), perksAfter = yearRows(c, "E1", "mperks"),
                     allAfter = yearRows(c, "E1", "o_all", "month");
        for (int m = 4; m <= 12; ++m) {
            const bool written = m <= k.last;
            EXPECT_EQ(after.at(m) != before.at(m), written) << "msalary " << m << " last " << k.last;
            EXPECT_EQ(perksAfter.at(m) != perks.at(m), written) << "mperks " << m << " last " << k.last;
            EXPECT_EQ(allAfter.at(m) != all.at(m), written) << "o_all " << m << " last " << k.last;
        }
        // The page's own month is stored in every case, also when June is the month of leaving.
        EXPECT_EQ(after.at(3), savedMonth(before.at(3), p));
    }
}

// March is month 12, so a copy has no later month to go to. It must neither wrap round to April
// nor touch the perquisite and allowance rows.
TEST(MonthSave, CopyFromMarchStoresOnlyMarch) {
    PageCompany c;
    c.addFormEmployee("E1");
    for (const char* t : {"msalary", "mperks", "o_all"}) fillAll(c, "E1", t, 7000);
    const Months before = yearRows(c, "E1", "msalary"), perks = yearRows(c, "E1", "mperks"),
                 all = yearRows(c, "E1", "o_all", "month");
    MonthPageController march(12, c.host);
    march.tabLoad();
    march.type("salary", 61000);
    march.leave("salary");
    ASSERT_EQ(salaryform::storeMonth(runOf(c), 12, march.boxes(), march.pfType(), true), "");
    const Months after = yearRows(c, "E1", "msalary");
    for (int m = 1; m <= 11; ++m) EXPECT_EQ(after.at(m), before.at(m)) << m;
    EXPECT_EQ(after.at(12).at("salary"), num(61000));
    EXPECT_EQ(yearRows(c, "E1", "mperks"), perks);
    EXPECT_EQ(yearRows(c, "E1", "o_all", "month"), all);
}

TEST(MonthSave, AMissingRowIsNamedAndNothingIsStored) {
    // In the first case the employee's master row is deleted. In the second the June row gets eno
    // 0, so no row answers to month 3.
    struct Case { const char* table; const char* named; } cases[] = {{"empmast", "empmast"}, {"msalary", "msalary"}};
    for (const auto& k : cases) {
        PageCompany c;
        c.addFormEmployee("E1", {{"t_ded3", 50}});
        c.addFormEmployee("E2");
        // Names E1 as the current employee after E2 has been added, before the page is built and
        // loaded.
        shell::globals().xcode = "E1";
        MonthPageController june(3, c.host);
        june.tabLoad();
        june.type("tax", 900);
        june.leave("tax");
        june.type("salary", 33000);
        june.leave("salary");
        if (std::string(k.table) == "empmast") {
            dbf::Table e = c.table("empmast");
            // firstOf gives an optional result that is dereferenced at once; this holds because
            // addFormEmployee has just created the row.
            e.remove(*taxengine::rows::firstOf(taxengine::rows::ofEmployee(e, c.year, "E1")));
        } else {
            c.setMonth("E1", "msalary", 3, {{"eno", 0}});
        }
        // Both snapshots are taken after the row was removed or renumbered, so they show only what
        // saveCopy does.
        const Months before = yearRows(c, "E1", "msalary", "eno");
        const auto empBefore = c.snapshot(c.zarelPath("empmast"), "E1", c.year);
        ui::ScriptedMessageBoxes boxes;
        june.saveCopy();
        // Exactly one message may appear. It must name the table and the employee, and the
        // confirmation must not follow it.
        ASSERT_EQ(boxes.records().size(), 1u) << k.table;
        EXPECT_TRUE(boxes.records()[0].text.contains(QString::fromLatin1(k.named))) << boxes.records()[0].text.toStdString();
        EXPECT_TRUE(boxes.records()[0].text.contains(QStringLiteral("E1")));
        EXPECT_FALSE(boxes.texts().join("\n").contains(QStringLiteral("Salary Updated")));
        // In the empmast case the June row itself exists, so this shows that the missing master
        // row is noticed before the month is written.
        EXPECT_EQ(yearRows(c, "E1", "msalary", "eno"), before) << k.table;
        EXPECT_EQ(c.snapshot(c.zarelPath("empmast"), "E1", c.year), empBefore) << k.table;
        EXPECT_TRUE(c.host.refreshes.empty());
    }
}

TEST(MonthSave, AFigureTooWideForItsFieldIsRefusedWhole) {
    PageCompany c;
    c.addFormEmployee("E1");
    MonthPageController june(3, c.host);
    june.tabLoad();
    june.type("tax", 500);
    june.leave("tax");
    // The salary has 11 digits, more than its field can hold, while the tax of 500 fits.
    june.type("salary", *Decimal::parse("12345678901"));
    june.leave("salary");
    const Months before = yearRows(c, "E1", "msalary");
    ui::ScriptedMessageBoxes boxes;
    june.save();
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains(QStringLiteral("=> salary of June is too large")));
    EXPECT_EQ(yearRows(c, "E1", "msalary"), before);
    // The tax would have fitted, yet it is not stored either: one figure that is too wide stops
    // the whole save, not just its own field.
    EXPECT_TRUE(c.empmast("E1", "t_ded3").isZero());
}

TEST(MonthSave, SaveRunsTheRollUpAndEngineKeepsTheCompanyTotalsAndConfirms) {
    PageCompany c;
    // E2's 3000 for October must appear in the company total, although only E1's page is saved.
    c.addFormEmployee("E2", {{"t_ded7", 3000}, {"tax7", 3000}});
    c.addFormEmployee("E1", {{"t_ded6", 100}});
    // E1's rows of the years before and after the open one stay as they are
    c.table("empmast").append({{"code", "E1"}, {"year", "2025-26"}, {"t_ded7", 11}});
    c.table("empmast").append({{"code", "E1"}, {"year", "2027-28"}, {"t_ded7", 22}});
    // The excess is in the stored row and not on the page, so the roll-up's taxable salary can be
    // told from the box's.
    c.setMonth("E1", "msalary", 7, {{"excess", 100}});
    MonthPageController october(7, c.host);
    october.tabLoad();
    for (const auto& [box, v] : std::initializer_list<std::pair<const char*, int>>{
             {"salary", 90000}, {"emp_tax", 200}, {"tax", 5000}, {"surcharge", 0}, {"cess", 200}}) {
        october.enter(box);
        october.type(box, v);
        october.leave(box);
    }
    ui::ScriptedMessageBoxes boxes;
    // The host is given the message boxes so that its record of refreshes can be compared with the
    // messages shown by then; 0 means none yet.
    c.host.boxes = &boxes;
    october.save();

    EXPECT_EQ(shell::globals().xmnth, 7);
    ASSERT_EQ(boxes.records().size(), 1u) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.records()[0].text, QStringLiteral("Salary Updated for ") + ui::fromCp1252(shell::globals().xname));
    EXPECT_EQ(boxes.records()[0].flags, ui::style::Information);
    EXPECT_EQ(boxes.records()[0].timeoutMs, 4096);
    EXPECT_EQ(boxes.records()[0].title, QStringLiteral("Tavrolenix"));
    // the panel was refreshed once, before the confirmation
    EXPECT_EQ(c.host.refreshes, std::vector<int>{0});

    // October's total is 5000 + 0 + 200 = 5200, and September's 100, checked below, must survive
    // the save.
    EXPECT_EQ(c.empmast("E1", "t_ded7"), Decimal(5200));
    EXPECT_EQ(c.empmast("E1", "tax7"), Decimal(5000));
    EXPECT_EQ(c.empmast("E1", "cess7"), Decimal(200));
    EXPECT_EQ(c.empmast("E1", "t_ded6"), Decimal(100));
    dbf::Table e = c.table("empmast");
    for (uint32_t r : e.rows()) {
        const auto v = e.record(r);
        if (v.text("year") == "2025-26") {
            EXPECT_EQ(v.number("t_ded7"), Decimal(11));
        } else if (v.text("year") == "2027-28") {
            EXPECT_EQ(v.number("t_ded7"), Decimal(22));
        }
    }
    // the company's monthly totals: every employee's tax of the month, as a full count gives it
    const std::array<Decimal, 12> counted = taxengine::companyTotalsByRescan(runOf(c));
    // The array counts from 0, so October, month 7, is at index 6: 5200 of E1 plus 3000 of E2
    // gives 8200.
    EXPECT_EQ(counted[6], Decimal(5200 + 3000));
    dbf::Table totals = dbf::Table::open(paths::join({c.company, "192"}));
    // The totals table must hold a single live row. Its twelve t_ded fields are compared with the
    // full count, so the months that were not saved are checked too.
    ASSERT_EQ(totals.liveCount(), 1u);
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(totals.record(1).number("t_ded" + std::to_string(m)), counted[size_t(m - 1)]) << m;

    // the stored taxable salary is the roll-up's (with the month's excess); the box keeps its own
    EXPECT_EQ(october.value("n_taxable"), Decimal(90000 - 200));
    // The box shows 90000 - 200 = 89800, and the stored row has the excess of 100 on top, 89900.
    EXPECT_EQ(c.number("E1", "msalary", 7, "n_taxable"), Decimal(90000 - 200 + 100));
    EXPECT_EQ(c.number("E1", "msalary", 7, "deduct"), Decimal(200));
    // and the engine computed the year from it
    dbf::Table a = c.table("assessee");
    EXPECT_FALSE(a.record(*taxengine::rows::firstOf(taxengine::rows::ofEmployee(a, c.year, "E1"))).number("t_salary").isZero());
}

TEST(MonthSave, ALockedMonthKeepsItsStoredTax) {
    PageCompany c;
    // The parts add up to 4800 + 0 + 192 = 4992, not to the stored 5000, so a total worked out
    // again from them would be noticed.
    c.addFormEmployee("E1", {{"t_ded5", 5000}, {"tax5", 4800}, {"sur5", 0}, {"cess5", 192}, {"adj5", 2000}});
    MonthPageController august(5, c.host);
    august.tabLoad();
    // The typed tax of 1 must not reach the master row, while the salary typed next must reach the
    // month row: the lock covers the tax and not the rest of the page.
    august.type("tax", 1);
    august.leave("tax");
    august.type("salary", 50000);
    august.leave("salary");
    ui::ScriptedMessageBoxes boxes;
    august.save();
    EXPECT_EQ(c.empmast("E1", "t_ded5"), Decimal(5000));
    EXPECT_EQ(c.empmast("E1", "tax5"), Decimal(4800));
    EXPECT_EQ(c.empmast("E1", "cess5"), Decimal(192));
    EXPECT_EQ(c.number("E1", "msalary", 5, "salary"), Decimal(50000));
}

TEST(MonthSave, AYearWithoutTaxRulesStillStoresTheMonth) {
    PageCompany c;
    // The year is changed in the fixture and in the globals before the employee is added, so that
    // the rows and the page agree on it.
    c.year = "2027-28";
    shell::globals().xyear = c.year;
    c.addFormEmployee("E1");
    MonthPageController april(1, c.host);
    april.tabLoad();
    april.type("salary", 20000);
    april.leave("salary");
    ui::ScriptedMessageBoxes boxes;
    april.save();
    EXPECT_EQ(c.number("E1", "msalary", 1, "salary"), Decimal(20000));
    // The first message names the year and the second confirms the save, so having no rules for
    // the year is reported without refusing the month.
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_TRUE(boxes.records()[0].text.contains(QStringLiteral("2027-28")));
    EXPECT_TRUE(boxes.records()[1].text.startsWith(QStringLiteral("Salary Updated for ")));
}

}  // namespace
