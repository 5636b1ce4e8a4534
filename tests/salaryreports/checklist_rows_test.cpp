// The checklist's columns by regime and run, and which columns each output keeps.
#include <gtest/gtest.h>

#include <map>

#include "salaryreports/checklist.h"

namespace tav::salaryreports {
namespace {

// An employee with every source filled: own salary row, two earlier employers,
// perquisites, house property, other income, chapter VI-A and tax.
EmployeeSources everything(int taxon) {
    EmployeeSources s;
    s.code = "E0001";
    // One-byte characters, as in the tables, and two leading blanks that tell a trimmed name from
    // an untouched one.
    s.a.name = "  J\xD6RG M\xDCLLER-RAMAKRISHNAN";
    s.a.panno = "AAAPM1234C";
    // Must not be 1 January 1981, which the checklist treats as no date.
    s.a.dob = dbf::Date(1970, 5, 17);
    s.a.taxon = taxon;
    s.a.st_ded = 50000;
    s.a.lga2 = 75000;
    s.a.t_salary = 1100000;
    // The old regime takes this loss for v352, the new one takes lg3. The two differ in sign as
    // well as size, so a mix-up shows.
    s.a.n_in_house = -150000;
    s.a.p_in_other = 40000;
    s.a.in_winning = 10000;
    s.a.lg3 = 60000;
    // The new regime's net income, v367. The old regime gets there from t_salary instead, which is
    // why both are filled.
    s.a.lg4 = 1200000;
    s.a.tot_rebate = 150000;
    s.a.t_ded_us80 = 260000;
    // These agree with one another: 120000 + 4800 - 1000 = 123800, the figure in tot10.
    s.a.tot_in_tax = 120000;
    s.a.bf2 = 4800;
    s.a.r_89_90_91 = 1000;
    s.a.tot10 = 123800;
    s.a.tds = 12000;
    OwnSalary o;
    o.n_taxable = 700000;
    o.tds12 = 850000;
    o.perk_tax = 60000;
    o.a7 = 20000;
    o.grat_exm = 15000;
    o.comu_exm = 5000;
    o.leav_exm = 10000;
    o.uncom_exm = 3000;
    o.vrs_exm = 7000;
    // H R A is the difference of these two: 120000 - 40000 = 80000 in v344.
    o.a42 = 120000;
    o.a44 = 40000;
    o.allow_exm = 110000;
    o.a27 = 12000;
    o.a29 = 4000;
    o.ent_allow = 5000;
    o.emp_tax = 2500;
    o.plandlord1 = "AAAPL1234C";
    s.own = o;
    s.previousEmployers = 800000;
    s.profitsInLieu = 25000;
    s.taxDeducted = 90000;
    s.lenderPan = "AABPL5678D";
    // The nine figures follow the order of v357 to v365, so 10000 belongs to v357, 30000 to v360
    // and 7000 to v365. Each position has to be right, since the type carries no column numbers
    // here.
    s.ded = Deductions{10000, 20000, 50000, 30000, 25000, 8000, 2000, 10000, 7000};
    return s;
}

using Expected = std::map<int, int64_t>;

// Every money column but the two PANs.
void expectColumns(const ChecklistRow& r, const Expected& e, const std::string& what) {
    // Walks the whole column range instead of the expected map, so a column added to the checklist
    // fails here until a figure is written for it.
    for (int v = kFirstColumn; v <= kLastColumn; ++v) {
        // The PANs are text kept outside the money columns; the callers compare them.
        if (isPanColumn(v)) continue;
        // ASSERT leaves this helper before e.at() would throw on the missing key. It does not end
        // the calling test, which goes on with its next case.
        ASSERT_TRUE(e.count(v)) << what << ": no figure written for v" << v;
        EXPECT_EQ(r.at(v), Decimal(e.at(v))) << what << ": v" << v << " (" << columnHead(v) << ")";
    }
}

// Figures that follow from everything(): v336 is 60000 - 25000 = 35000. v347 equals v340 to v344
// plus v346, 135000. v355 is 1100000 - 150000 + 50000 = 1000000, and less the 260000 of v366 gives
// 740000 in v367. v376 is 90000 + 12000 = 102000, which leaves 123800 - 102000 = 21800 in v377.
const Expected kOld = {
    {335, 790000}, {336, 35000},  {337, 25000},  {338, 850000},  {339, 800000}, {340, 20000},  {341, 15000},
    {342, 5000},   {343, 10000},  {344, 80000},  {346, 5000},    {347, 135000}, {348, 50000},  {349, 5000},
    {350, 2500},   {351, 1100000}, {352, -150000}, {354, 50000}, {355, 1000000}, {356, 150000}, {357, 10000},
    {358, 20000},  {359, 50000},  {360, 30000},  {361, 25000},   {362, 8000},   {363, 2000},   {364, 10000},
    {365, 7000},   {366, 260000}, {367, 740000}, {368, 120000},  {369, 0},      {370, 0},      {371, 4800},
    {372, 1000},   {373, 123800}, {374, 90000},  {375, 12000},   {376, 102000}, {377, 21800}};

// Starts from the figures the screen and the older workbook share, then applies what differs in a
// run. Of chapter VI-A just v360 counts, so v366 is 30000 and v355 is 1200000 + 30000 = 1230000.
// The tax columns from v368 on are those of the old regime's table, because the sources hold the
// tax already computed.
Expected newRegime(std::initializer_list<std::pair<const int, int64_t>> differences) {
    Expected e = {
        {335, 790000}, {336, 35000},  {337, 25000}, {338, 850000},  {339, 800000}, {340, 20000},   {341, 15000},
        {342, 5000},   {343, 10000},  {344, 80000}, {346, 5000},    {347, 135000}, {348, 0},       {349, 5000},
        {350, 2500},   {351, 1620000}, {352, 60000}, {354, 0},      {355, 1230000}, {356, 0},      {357, 0},
        {358, 0},      {359, 0},      {360, 30000}, {361, 0},       {362, 0},      {363, 0},       {364, 0},
        {365, 0},      {366, 30000},  {367, 1200000}, {368, 120000}, {369, 0},     {370, 0},       {371, 4800},
        {372, 1000},   {373, 123800}, {374, 90000}, {375, 12000},   {376, 102000}, {377, 21800}};
    // Overwrites the base figure; a number outside the column range would be added but not
    // compared.
    for (const auto& [k, v] : differences) e[k] = v;
    return e;
}

TEST(ChecklistRow, ColumnsByRegimeAndRun) {
    struct Case {
        const char* what;
        int taxon;
        ChecklistRun run;
        const char* year;
        Expected expected;
        const char* method;
        const char* panHra;
    };
    const Expected newScreen = newRegime({});
    // The workbook takes H R A, entertainment allowance and professional tax as 0 and lga2 as the
    // standard deduction. Other income of 40000 + 10000 appears in v354, which the screen leaves
    // at 0.
    const Expected newBook = newRegime(
        {{344, 0}, {346, 0}, {347, 57000}, {348, 75000}, {349, 0}, {350, 0}, {351, 1538000}, {354, 50000}});
    // before AY 2024-25 the workbook takes no new-regime standard deduction
    const Expected newBookEarlier =
        newRegime({{344, 0}, {346, 0}, {347, 57000}, {348, 0}, {349, 0}, {350, 0}, {351, 1613000}, {354, 50000}});
    // The regime used depends on the year as well as on taxon, so the cases pair both with each
    // kind of run. The new-regime workbook is the one that drops the landlord's PAN, in line with
    // its H R A of 0.
    const Case cases[] = {
        {"old, screen", 1, ChecklistRun::Screen, "2026-27", kOld, "Old Method", "AAAPL1234C"},
        {"old, workbook", 1, ChecklistRun::Workbook, "2026-27", kOld, "Old Method", "AAAPL1234C"},
        {"old, older workbook", 1, ChecklistRun::Older, "2026-27", kOld, "Old Method", "AAAPL1234C"},
        // no choice is computed in the old regime, and says so
        {"no choice, screen", 0, ChecklistRun::Screen, "2026-27", kOld, "Old Method", "AAAPL1234C"},
        {"no choice, workbook", 0, ChecklistRun::Workbook, "2026-27", kOld, "Old Method", "AAAPL1234C"},
        // a new-regime choice left in a year without that regime is the old regime too
        {"new before its year, screen", 2, ChecklistRun::Screen, "2020-21", kOld, "Old Method", "AAAPL1234C"},
        {"new, screen", 2, ChecklistRun::Screen, "2026-27", newScreen, "New Method", "AAAPL1234C"},
        {"new, older workbook", 2, ChecklistRun::Older, "2024-25", newScreen, "New Method", "AAAPL1234C"},
        {"new, workbook", 2, ChecklistRun::Workbook, "2026-27", newBook, "New Method", ""},
        {"new, workbook 2024-25", 2, ChecklistRun::Workbook, "2024-25", newBook, "New Method", ""},
        {"new, workbook 2023-24", 2, ChecklistRun::Workbook, "2023-24", newBookEarlier, "New Method", ""},
    };
    for (const Case& c : cases) {
        // The sources are built afresh for each case, so that nothing carries over between runs.
        const ChecklistRow r = checklistRow(everything(c.taxon), c.run, c.year);
        expectColumns(r, c.expected, c.what);
        EXPECT_EQ(r.method, c.method) << c.what;
        EXPECT_EQ(r.panHra, c.panHra) << c.what;
        // Unlike the landlord's PAN, the lender's is expected in both regimes and in the three
        // runs.
        EXPECT_EQ(r.panLender, "AABPL5678D") << c.what;
        EXPECT_EQ(r.code, "E0001") << c.what;
        EXPECT_EQ(r.pan, "AAAPM1234C") << c.what;
        EXPECT_EQ(r.dob, dbf::Date(1970, 5, 17)) << c.what;
        // the workbook trims the name on both sides and leaves the dates out
        const bool book = c.run == ChecklistRun::Workbook;
        EXPECT_EQ(r.name, book ? "J\xD6RG M\xDCLLER-RAMAKRISHNAN" : "  J\xD6RG M\xDCLLER-RAMAKRISHNAN") << c.what;
    }
}

TEST(ChecklistRow, NewRegimeTotalIncomeInEveryRun) {
    EmployeeSources s;
    s.code = "E0002";
    s.a.taxon = 2;
    s.a.lg4 = 700000;
    s.a.t_ded_us80 = 99999;   // the old regime's total, not the new one's
    // Filled, like the deductions below, to show that the new regime leaves it out of v356.
    s.a.tot_rebate = 150000;
    s.ded = Deductions{10000, 20000, 50000, 50000, 25000, 8000, 2000, 10000, 7000};
    for (ChecklistRun run : {ChecklistRun::Screen, ChecklistRun::Workbook, ChecklistRun::Older}) {
        const ChecklistRow r = checklistRow(s, run, "2026-27");
        // Built backwards from net income: 700000 in lg4 plus the one deduction allowed, 50000,
        // gives 750000. Taking v366 off again returns to the 700000 of v367.
        EXPECT_EQ(r.at(355), Decimal(750000));
        EXPECT_EQ(r.at(366), Decimal(50000));
        EXPECT_EQ(r.at(367), Decimal(700000));
        EXPECT_EQ(r.at(360), Decimal(50000));
        // The sources for these columns are not 0, so a zero here means they were left out on
        // purpose and not merely missing.
        for (int v : {356, 357, 358, 359, 361, 362, 363, 364, 365}) EXPECT_TRUE(r.at(v).isZero()) << "v" << v;
    }
}

TEST(ChecklistRow, BalanceAndMissingRows) {
    struct Case {
        int taxon;
        int64_t tds, other;
        bool withDed;
        int64_t totalTds, balance, chapterVI;
    };
    // The balance is tot10 less both kinds of tax deducted: 50000 - (30000 + 10000) = 10000 still
    // due, and 50000 - (60000 + 10000) = -20000 to be refunded.
    const Case cases[] = {
        {1, 30000, 10000, true, 40000, 10000, 80000},
        {1, 60000, 10000, true, 70000, -20000, 80000},
        // no ded_us80 row: the old regime keeps t_ded_us80, the new one has nothing
        {1, 30000, 10000, false, 40000, 10000, 80000},
        {2, 30000, 10000, false, 40000, 10000, 0},
    };
    for (const Case& c : cases) {
        EmployeeSources s;
        s.code = "E0003";
        s.a.taxon = c.taxon;
        s.a.tot10 = 50000;
        s.a.tds = c.other;
        s.a.t_ded_us80 = 80000;
        s.taxDeducted = c.tds;
        // Leaving s.ded unset stands for an employee without that row. The fourth figure is 0, so
        // the new regime would find nothing to count even with the row.
        if (c.withDed) s.ded = Deductions{1000, 2000, 3000, 0, 4000, 5000, 6000, 7000, 8000};
        const ChecklistRow r = checklistRow(s, ChecklistRun::Screen, "2026-27");
        EXPECT_EQ(r.at(373), Decimal(50000));
        EXPECT_EQ(r.at(374), Decimal(c.tds));
        EXPECT_EQ(r.at(375), Decimal(c.other));
        EXPECT_EQ(r.at(376), Decimal(c.totalTds));
        EXPECT_EQ(r.at(377), Decimal(c.balance));
        EXPECT_EQ(r.at(366), Decimal(c.chapterVI));
        EXPECT_EQ(r.at(357), Decimal(c.withDed ? 1000 : 0));
        // Zero with the row because its fourth figure is 0, and zero without it because there is
        // nothing to read.
        EXPECT_EQ(r.at(360), Decimal());
    }
}

TEST(ChecklistRow, PlaceholderBirthDateIsEmptyAndNoOwnRowGivesZeros) {
    EmployeeSources s = everything(1);
    // The exact date matters: one day later, checked at the end of this test, is an ordinary birth
    // date and is kept.
    s.a.dob = dbf::Date(1981, 1, 1);
    // Without the own salary row the columns read from it fall to 0, and the landlord's PAN
    // becomes empty text.
    s.own.reset();
    const ChecklistRow r = checklistRow(s, ChecklistRun::Screen, "2026-27");
    EXPECT_TRUE(r.dob.isEmpty());
    for (int v : {335, 338, 340, 341, 342, 343, 344, 349, 350}) EXPECT_TRUE(r.at(v).isZero()) << "v" << v;
    EXPECT_EQ(r.at(336), Decimal(-25000));   // no perquisites, the profits in lieu still taken off
    EXPECT_EQ(r.panHra, "");
    s.a.dob = dbf::Date(1981, 1, 2);
    EXPECT_EQ(checklistRow(s, ChecklistRun::Screen, "2026-27").dob, dbf::Date(1981, 1, 2));
}

ColumnSums sums(std::initializer_list<std::pair<int, int64_t>> nonZero) {
    ColumnSums s{};
    // The array starts at kFirstColumn, so v335 is slot 0. A smaller number would wrap round in
    // size_t and write outside the array.
    for (const auto& [v, n] : nonZero) s[size_t(v - kFirstColumn)] = Decimal(n);
    return s;
}

TEST(ChecklistColumns, ScreenKeepsColumnsWithAmounts) {
    struct Case {
        const char* what;
        ColumnSums sums;
        // kept is the table's choice and browse the window's. They part over Gross Salary: the
        // table has v338 even at 0, the browse wants an amount.
        std::vector<int> kept, browse;
    };
    // Gross Payment stays whatever its sum. The other money columns need a sum that is not 0,
    // negative ones included, and a PAN column follows its partner: v345 goes with v344, v353 with
    // v352. Total TDS must also differ from TDS: 90000 against 90000 is dropped, 102000 against
    // 90000 is kept.
    const Case cases[] = {
        {"all zero: Gross Payment, and Gross Salary in the table only", sums({}), {335, 338}, {335}},
        {"Refund / Due of +5000 and -5000 cancel", sums({{338, 900000}, {373, 0}, {377, 0}}), {335, 338}, {335, 338}},
        {"H R A brings its PAN, House Property its lender",
         sums({{338, 1}, {344, 80000}, {352, -150000}}), {335, 338, 344, 345, 352, 353}, {335, 338, 344, 345, 352, 353}},
        {"a landlord PAN without H R A is not shown", sums({{338, 1}, {345, 0}}), {335, 338}, {335, 338}},
        {"Total TDS equal to TDS is not shown", sums({{338, 1}, {374, 90000}, {376, 90000}}), {335, 338, 374},
         {335, 338, 374}},
        {"Total TDS with TDS Other", sums({{338, 1}, {374, 90000}, {375, 12000}, {376, 102000}}),
         {335, 338, 374, 375, 376}, {335, 338, 374, 375, 376}},
        {"Refund / Due kept when not 0", sums({{336, 5}, {377, -20000}}), {335, 336, 338, 377}, {335, 336, 377}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keptColumns(c.sums), c.kept) << c.what;
        EXPECT_EQ(browseColumns(c.sums), c.browse) << c.what;
    }
}

TEST(ChecklistColumns, AmountsThatCancelOutAreDropped) {
    std::vector<ChecklistRow> rows(2);
    // Both rows carry a balance, but the choice looks at the column's sum, 5000 - 5000 = 0. The
    // screen therefore hides a column in which single employees have amounts.
    rows[0].at(377) = 5000;
    rows[1].at(377) = -5000;
    rows[0].at(338) = 700000;
    rows[1].panHra = "AAAPL1234C";   // a landlord without H R A
    const ColumnSums s = columnSums(rows);
    EXPECT_TRUE(sumOf(s, 377).isZero());
    EXPECT_EQ(sumOf(s, 338), Decimal(700000));
    EXPECT_EQ(browseColumns(s), (std::vector<int>{335, 338}));
    const std::vector<int> gone = deletedWorkbookColumns(s);
    EXPECT_EQ(std::find(gone.begin(), gone.end(), 377), gone.end());   // Refund / Due stays in the workbook
    // The PAN goes by the sum of H R A and not by its own text, so a filled PAN does not save its
    // column.
    EXPECT_NE(std::find(gone.begin(), gone.end(), 345), gone.end());
}

TEST(ChecklistColumns, WorkbookDeletesRightToLeft) {
    // only Gross Payment, Gross Salary, TDS and the balance carry amounts
    const std::vector<int> all = deletedWorkbookColumns(sums({{335, 1}, {338, 1}, {374, 1}, {377, 1}}));
    // Descending order is part of the result: taking a column out shifts those to its right, while
    // the numbers still to be deleted lie to its left and stay valid. v348 and v351 are missing
    // from the list although their sums are 0, because the workbook keeps them.
    const std::vector<int> expected = {376, 375, 373, 372, 371, 370, 369, 368, 367, 366, 365, 364, 363, 362, 361,
                                       360, 359, 358, 357, 356, 355, 354, 353, 352, 350, 349, 347, 346, 345, 344,
                                       343, 342, 341, 340, 339, 337, 336};
    EXPECT_EQ(all, expected);
    // Gross Salary goes too when it is 0; Stand. ded., Total Salary and Refund / Due never
    const std::vector<int> none = deletedWorkbookColumns(sums({}));
    EXPECT_NE(std::find(none.begin(), none.end(), 338), none.end());
    for (int kept : {335, 348, 351, 377}) EXPECT_EQ(std::find(none.begin(), none.end(), kept), none.end()) << kept;
    // Total TDS stays when it carries an amount, even one equal to TDS
    const std::vector<int> tds = deletedWorkbookColumns(sums({{374, 5}, {376, 5}}));
    // The screen drops Total TDS for equal sums; the workbook asks just whether there is an
    // amount.
    EXPECT_EQ(std::find(tds.begin(), tds.end(), 376), tds.end());
}

}  // namespace
}  // namespace tav::salaryreports
