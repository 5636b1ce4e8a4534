// The section dialogs: each section's limits by year, the store into the row of the
// year, the 80GG months check, the 80U question and refused amounts.
#include "taxengine/engine_fixture.h"
#include "taxengine/sections.h"

using namespace tav;
using namespace tav::test;
using namespace tav::taxengine;

namespace {

// One row of the limits table: what the user entered in a dialog for one year, and the deduction
// that must come out. The rows are filled by position, and expected is last with no default of its
// own, so a row has to spell out senior, severe and income even where its section ignores them.
struct Case {
    const char* dialog;
    // The year the assessment year starts in: 2026 stands for 2026-27.
    Ay ay;
    std::map<std::string, int64_t> amounts;
    std::map<std::string, bool> answers;
    bool senior = false;          // 80D senior member
    // Empty means the question was not answered, which is different from false: storeSection asks
    // for the answer instead of storing.
    std::optional<bool> severe;   // 80U
    int64_t income = 0;           // 80GG
    int64_t expected;
};

// Calls sectionDeduction directly, with no company or table behind it, so only the limits are
// tested here. A section not in force in a year the tables do cover gives 0 and doesn't throw, as
// 80EE does for 2016.
TEST(SectionLimits, EachDialogByYear) {
    // Two 80GG rows worked through: 12 months, rent 70000 and income 400000 give 60000, 100000 and
    // 70000 - 40000 = 30000, so 30000; with 3 months the first limit falls to 15000 and wins.
    // Halves round up: 20005 - 10000.5 = 10004.5 is expected as 10005, and half of the 33333 in
    // 80CCG, 16666.5, as 16667.
    const std::vector<Case> cases = {
        // 80D: joint and own policy caps, senior member, cash
        {"80d", 2026, {{"amtinv2", 30000}, {"amtinv1", 60000}}, {{"chqh", false}}, false, {}, 0, 75000},
        {"80d", 2026, {{"amtinv2", 60000}, {"amtinv1", 0}}, {{"chqh", false}}, true, {}, 0, 50000},
        {"80d", 2026, {{"amtinv2", 60000}, {"amtinv1", 60000}}, {{"chqh", true}}, true, {}, 0, 0},
        {"80d", 2017, {{"amtinv2", 40000}, {"amtinv1", 40000}}, {}, false, {}, 0, 55000},
        {"80d", 2017, {{"amtinv2", 40000}, {"amtinv1", 40000}}, {}, true, {}, 0, 60000},
        {"80d", 2012, {{"amtinv2", 40000}, {"amtinv1", 40000}}, {}, true, {}, 0, 40000},
        {"80d", 2012, {{"amtinv2", 12000}, {"amtinv1", 40000}}, {}, false, {}, 0, 27000},
        // 80DD and 80U: fixed amounts
        {"80dd", 2026, {}, {{"iffull", true}, {"ifhandi", false}}, false, {}, 0, 75000},
        {"80dd", 2026, {}, {{"iffull", true}, {"ifhandi", true}}, false, {}, 0, 125000},
        {"80dd", 2026, {}, {{"iffull", false}, {"ifhandi", true}}, false, {}, 0, 0},
        {"80dd", 2015, {}, {{"iffull", true}, {"ifhandi", true}}, false, {}, 0, 100000},
        {"80u", 2026, {}, {{"if80u", true}}, false, true, 0, 125000},
        {"80u", 2026, {}, {{"if80u", true}}, false, false, 0, 75000},
        {"80u", 2014, {}, {{"if80u", true}}, false, true, 0, 100000},
        {"80u", 2014, {}, {{"if80u", false}}, false, true, 0, 0},
        // 80DDB
        {"80ddb", 2026, {{"amtinc", 150000}}, {{"ifsuf", true}, {"iffur", true}}, false, {}, 0, 100000},
        {"80ddb", 2026, {{"amtinc", 150000}}, {{"ifsuf", true}, {"iffur", false}}, false, {}, 0, 40000},
        {"80ddb", 2018, {{"amtinc", 150000}}, {{"ifsuf", true}, {"iffur", true}}, false, {}, 0, 60000},
        {"80ddb", 2026, {{"amtinc", 150000}}, {{"ifsuf", false}, {"iffur", true}}, false, {}, 0, 0},
        // 80E: no cap
        {"80e", 2026, {{"loanre", 987654321}}, {{"iffull3", true}}, false, {}, 0, 987654321},
        {"80e", 2026, {{"loanre", 50000}}, {{"iffull3", false}}, false, {}, 0, 0},
        // 80GG: least of months x M, 25 % of I and rent less 10 % of I
        {"80gg", 2026, {{"rentm", 12}, {"trent", 300000}}, {{"afull80gg", true}}, false, {}, 600000, 60000},
        {"80gg", 2026, {{"rentm", 12}, {"trent", 50000}}, {{"afull80gg", true}}, false, {}, 600000, 0},
        {"80gg", 2026, {{"rentm", 12}, {"trent", 300000}}, {{"afull80gg", true}}, false, {}, 100000, 25000},
        {"80gg", 2026, {{"rentm", 12}, {"trent", 70000}}, {{"afull80gg", true}}, false, {}, 400000, 30000},
        {"80gg", 2026, {{"rentm", 3}, {"trent", 70000}}, {{"afull80gg", true}}, false, {}, 400000, 15000},
        {"80gg", 2016, {{"rentm", 12}, {"trent", 300000}}, {{"afull80gg", true}}, false, {}, 600000, 24000},
        {"80gg", 2026, {{"rentm", 12}, {"trent", 300000}}, {{"afull80gg", false}}, false, {}, 600000, 0},
        {"80gg", 2026, {{"rentm", 12}, {"trent", 20005}}, {{"afull80gg", true}}, false, {}, 100005, 10005},
        // capped amounts
        {"80ccc", 2014, {{"amtinv", 120000}}, {}, false, {}, 0, 120000},
        {"80ccc", 2026, {{"amtinv", 200000}}, {}, false, {}, 0, 150000},
        {"80ccf", 2012, {{"hhda4", 30000}}, {}, false, {}, 0, 20000},
        {"80ccg", 2014, {{"hhea1", 60000}}, {}, false, {}, 0, 25000},
        {"80ccg", 2014, {{"hhea1", 33333}}, {}, false, {}, 0, 16667},
        {"80ee", 2016, {{"hhea5", 70000}}, {}, false, {}, 0, 0},
        {"80ee", 2017, {{"hhea5", 70000}}, {}, false, {}, 0, 50000},
        {"80ee", 2017, {{"hhea5", 30000}}, {}, false, {}, 0, 30000},
        {"80ccd1b", 2016, {{"hhea7", 80000}}, {}, false, {}, 0, 50000},
        {"80ccd1b", 2026, {{"hhea7", 20000}}, {}, false, {}, 0, 20000},
        {"80eea", 2020, {{"d6", 200000}}, {}, false, {}, 0, 150000},
        {"80eeb", 2026, {{"d7", 200000}}, {}, false, {}, 0, 150000},
    };
    for (const Case& c : cases) {
        // A new entry for each row, so no amount or answer carries over from the row before.
        SectionEntry e;
        for (const auto& [f, v] : c.amounts) e.amounts[f] = Decimal(v);
        e.answers = c.answers;
        e.seniorMember = c.senior;
        e.severe = c.severe;
        EXPECT_EQ(sectionDeduction(c.dialog, c.ay, e, Decimal(c.income)), Decimal(c.expected))
            << c.dialog << " AY " << c.ay;
    }
}

// 2009 and 2027 lie on either side of the covered years. The entry is empty, so the refusal has to
// come from the year alone and not from an amount, and it must hold for every dialog in the list.
TEST(SectionLimits, YearsOutsideTheTablesAreRefused) {
    for (const SectionDialog& d : sectionDialogs())
        for (Ay ay : {2009, 2027}) EXPECT_THROW(sectionDeduction(d.name, ay, {}), NoTaxRules) << d.name << ay;
}

// Gives each test a new company with one employee, E1, who has deduction rows for two years. The
// tests store through a run and then reopen the table to see what was really written.
class SectionStore : public ::testing::Test {
protected:
    void SetUp() override {
        // This income is the base for the 80GG limits in the store test.
        c.addEmployee("E1", "2026-27", {{"inc_nr_rat", 90000}});
        // The other year's row comes first, so code that took the first row without looking at the
        // year would be caught.
        c.appendTo("E1", "ded_us80", {{"year", "2025-26"}, {"a80gg", 1}});
        // A deduction already stored for the year. It has to be added back to the income before
        // 80GG is worked out again; without that, a quarter of 90000 would give 22500 and not
        // 25000.
        c.appendTo("E1", "ded_us80", {{"year", "2026-27"}, {"a80gg", 10000}});
    }
    dbf::RecordView row(dbf::Table& t) {
        for (uint32_t r : t.rows())
            if (t.record(r).text("year") == "2026-27") return t.record(r);
        // Throwing makes a missing row fail the test at once, rather than letting it compare
        // against some other year's values.
        throw std::runtime_error("no row");
    }
    EngineCompany c;
};

TEST_F(SectionStore, OkStoresInputsAndDeductionAndTheNextOpeningShowsThem) {
    taxengine::Run run = c.run("E1", "2026-27");
    const SectionDialog& gg = *sectionDialog("80gg");
    // The year's row exists but holds only a deduction, so the inputs must load as No and zero.
    SectionEntry fresh = loadSection(run, gg);
    EXPECT_FALSE(fresh.answer("afull80gg"));
    EXPECT_EQ(fresh.amount("rentm"), Decimal());

    SectionEntry e;
    e.answers["afull80gg"] = true;
    e.amounts["rentm"] = Decimal(12);
    e.amounts["trent"] = Decimal(300000);
    // I = 90000 + the 10000 stored before: a quarter of it is the least
    const SectionOutcome out = storeSection(run, gg, e);
    EXPECT_TRUE(out.fault.empty());
    EXPECT_TRUE(out.stored);
    // The other two limits are far higher: 12 x 5000 = 60000, and 300000 less a tenth of 100000 =
    // 290000.
    EXPECT_EQ(out.deduction, Decimal(25000));
    dbf::Table t = c.employeeTable("E1", "ded_us80");
    auto r = row(t);
    EXPECT_EQ(r.number("a80gg"), Decimal(25000));
    EXPECT_EQ(r.number("trent"), Decimal(300000));
    EXPECT_TRUE(r.boolean(t.fieldIndex("afull80gg")));
    const SectionEntry again = loadSection(run, gg);
    EXPECT_TRUE(again.answer("afull80gg"));
    EXPECT_EQ(again.amount("rentm"), Decimal(12));

    // changing an answer to No stores false and 0
    const SectionDialog& ddb = *sectionDialog("80ddb");
    SectionEntry d;
    d.answers = {{"ifsuf", true}, {"iffur", true}};
    d.amounts["amtinc"] = Decimal(150000);
    EXPECT_EQ(storeSection(run, ddb, d).deduction, Decimal(100000));
    // The amount stays at 150000, so only the answer can bring the deduction down to 0.
    d.answers["ifsuf"] = false;
    EXPECT_EQ(storeSection(run, ddb, d).deduction, Decimal());
    dbf::Table t2 = c.employeeTable("E1", "ded_us80");
    auto r2 = row(t2);
    EXPECT_FALSE(r2.boolean(t2.fieldIndex("ifsuf")));
    // The field held 100000 from the store before, so the zero must really be written and not
    // skipped as an empty value.
    EXPECT_EQ(r2.number("a80ddb"), Decimal());
}

TEST_F(SectionStore, RefusedEntriesStoreNothing) {
    taxengine::Run run = c.run("E1", "2026-27");
    // Taken before the first attempt and compared once after all the refusals, so a write by any
    // one of them would show.
    const auto before = c.snapshot(c.employeePath("E1", "ded_us80"), "", "2026-27");
    struct Bad {
        const char* dialog;
        const char* field;
        int64_t value;
        const char* message;
    };
    // 10000000000 has eleven digits, one more than an amount may have; 13 is one month more than a
    // year holds.
    for (const Bad& b : std::vector<Bad>{{"80gg", "rentm", 13, kMonthsRefused},
                                         {"80gg", "trent", -1, kAmountRefused},
                                         {"80d", "amtinv2", 10000000000, kAmountRefused},
                                         {"80eea", "d6", -5, kAmountRefused}}) {
        SectionEntry e;
        // With the answer No, 80GG comes to 0 whatever its fields hold, so Yes is what makes them
        // matter.
        e.answers["afull80gg"] = true;
        e.amounts[b.field] = Decimal(b.value);
        const SectionOutcome out = storeSection(run, *sectionDialog(b.dialog), e);
        EXPECT_EQ(out.fault, b.message) << b.dialog << b.field;
        // The outcome also names the field at fault, so the dialog can put the user back on it.
        EXPECT_EQ(out.focus, b.field);
        EXPECT_FALSE(out.stored);
    }
    // 80U Yes asks about the severity before anything is stored
    SectionEntry u;
    u.answers["if80u"] = true;
    EXPECT_TRUE(storeSection(run, *sectionDialog("80u"), u).askSevere);
    EXPECT_EQ(c.snapshot(c.employeePath("E1", "ded_us80"), "", "2026-27"), before);
    // The same entry goes through once the severity is known; true selects the higher of the two
    // fixed amounts.
    u.severe = true;
    EXPECT_EQ(storeSection(run, *sectionDialog("80u"), u).deduction, Decimal(125000));

    // a year outside the tables
    taxengine::Run later = c.run("E1", "2027-28");
    // Here the refusal comes back as the outcome's fault text, whereas sectionDeduction throws
    // NoTaxRules for such a year.
    EXPECT_EQ(storeSection(later, *sectionDialog("80ccc"), {}).fault, "No tax rules for assessment year 2027-28");

    // letters, signs and more than ten digits never become an amount
    for (const char* text : {"12a", "-5", "12345678901", "1.5"}) EXPECT_EQ(amountOfBox(text), std::nullopt) << text;
    // Ten digits is the longest amount accepted, and the space around it is ignored. The value
    // does not fit in 32 bits, hence the int64_t.
    EXPECT_EQ(amountOfBox(" 9999999999"), Decimal(int64_t(9999999999)));
    // An empty box is a valid zero, unlike the refused texts above, which give no value at all.
    EXPECT_EQ(amountOfBox(""), Decimal());
}

TEST_F(SectionStore, The80DDialogAddsTheSeniorPolicyColumnToAnOlderTable) {
    const std::string path = c.employeePath("E1", "ded_us80");
    {
        // the older layout: the same table without its last column
        dbf::FieldList f = schema::table("ded_us80", schema::Folder::Employee).fields;
        // Relies on the added column being the last one in the schema; a column added after it
        // would make this drop the wrong one.
        f.pop_back();
        dbf::Table::create(path, f, dbf::Format::VisualFoxPro);
        dbf::testing::arranged(dbf::Table::open(path)).append({{"year", "2026-27"}, {"amtinv2", 30000}, {"chqh", "Q"}});
    }
    taxengine::Run run = c.run("E1", "2026-27");
    const SectionEntry e = loadSection(run, *sectionDialog("80d"));
    // Loading alone must widen the table, before anything is stored. Reopening it by path checks
    // the file itself, and the next lines check that the row's values survived.
    EXPECT_EQ(dbf::Table::open(path).fieldCount(), int(schema::table("ded_us80", schema::Folder::Employee).fields.size()));
    EXPECT_EQ(e.amount("amtinv2"), Decimal(30000));
    EXPECT_EQ(e.amount("amtinv1"), Decimal());
    EXPECT_FALSE(e.answer("chqh"));   // Other
    // a row that never went through the dialog shows Cash
    {
        dbf::Table t = dbf::testing::arranged(dbf::Table::open(path));
        // Blank is what a row holds if the dialog never stored a choice. It must load as true,
        // unlike the Q above, and a true chqh brings the 80D deduction to 0 in the limits table.
        t.replace(t.rows().front(), "chqh", "");
    }
    EXPECT_TRUE(loadSection(run, *sectionDialog("80d")).answer("chqh"));
}

}  // namespace
