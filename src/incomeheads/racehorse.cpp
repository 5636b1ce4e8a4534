/*
 * Carries the stored items of the other-sources lists into the employee's deductions and tax when
 * the window closes. Three functions work on rows alone and touch no table: the section 57 totals,
 * the savings-interest deduction and the category lists. closeOtherSources reads the lists, stores
 * those results in `othersou` and `ded_us80`, adds up the chapter total, copies it to `assessee`
 * and then runs the tax. The order matters, because each later step reads or sums what an earlier
 * one has written.
 */
#include "incomeheads/racehorse.h"

#include "platform/dbf/table.h"
#include "platform/strings/strings.h"
#include "schema/layouts.h"
#include "taxengine/calc.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

using dbf::Table;

namespace {

// Kinds as stored in the interest table, not list positions: stored 9 is the sixth entry of the
// list.
constexpr int kBankDeposits = 9;
constexpr int kPostOfficeDeposits = 8;

// 80TTB, for senior citizens (s.80TTB, from AY 2019-20); in other years and for
// everyone else 80TTA on bank deposits alone (s.80TTA).
struct SavingsRule {
    taxengine::Ay from;
    bool seniorRule;
    const char* source;
};
constexpr SavingsRule kSavingsRules[] = {
    {2010, false, "s. 80TTA"},
    {2019, true, "s. 80TTB, Finance Act 2018"},
};
const Decimal k80TTACap(10000);
const Decimal k80TTBCap(50000);

// A year for which no rule is found counts as one without the senior rule.
bool seniorRuleIn(const std::string& year) {
    const SavingsRule* r = calendar::ruleFor(kSavingsRules, year);
    return r && r->seniorRule;
}

// Category texts: width of the dividend texts and of the interest texts.
constexpr size_t kDividendTextWidth = 36;
constexpr size_t kInterestTextWidth = 65;
// Stored kinds that have a category slot. They read entries 4 to 16 of the interest list, counting
// from 0, so that list must hold at least 17 entries.
constexpr int kFirstListedInterest = 8, kLastListedInterest = 20;

}  // namespace

// Expenses come from all four lists, depreciation from hire charges alone; winnings are not passed
// in. Expenses of 1000 on dividends and 500 on hire with depreciation of 2000 give 1500, 2000 and
// a total of 3500.
Section57 section57(const std::vector<OtRow>& dividends, const std::vector<OtRow>& interest,
                    const std::vector<OtRow>& rentals, const std::vector<OtRow>& other) {
    Section57 s;
    for (const auto* list : {&dividends, &interest, &rentals, &other})
        for (const OtRow& r : *list) s.other += r.all_exp;
    for (const OtRow& r : rentals) s.depreciation += r.depriciati;
    s.total = s.other + s.depreciation;
    return s;
}

// Works on gross amounts and keeps the uncapped sum beside the deduction. With 40000 from the bank
// and 20000 from the post office, a senior under the later rule qualifies for 60000 and gets
// 50000; anyone else qualifies for 40000 and gets 10000.
SavingsDeduction savingsDeduction(const std::string& year, const dbf::Date& dob, const std::vector<OtRow>& interest) {
    SavingsDeduction d;
    const auto ay = taxengine::ayOf(year);
    d.senior = seniorRuleIn(year) && ay && taxengine::ssenior(dob, *ay);
    for (const OtRow& r : interest)
        if (r.kind == kBankDeposits || (d.senior && r.kind == kPostOfficeDeposits)) d.qualifying += r.amount;
    d.deduction = Decimal::min(d.qualifying, d.senior ? k80TTBCap : k80TTACap);
    return d;
}

// Adds net income per category, skipping items with no gross amount. Slot i becomes the fields am
// and t numbered i + 1, so a slot number equals the stored kind; several items of one kind share a
// slot.
CategoryLists categoryLists(const std::vector<OtRow>& dividends, const std::vector<OtRow>& interest) {
    CategoryLists c;
    for (const OtRow& r : dividends) {
        if (r.amount.isZero() || (r.kind != 1 && r.kind != 2)) continue;
        const size_t i = size_t(r.kind - 1);
        c.t[i] = strings::padded(r.kind == 1 ? "Indian Company/Co-operative Society" : "UTI/Mutual Fund",
                                 kDividendTextWidth);
        c.am[i] += r.net_income;
    }
    const std::vector<std::string>& kinds = otKinds(OtList::Interest);
    for (const OtRow& r : interest) {
        if (r.amount.isZero() || r.kind < kFirstListedInterest || r.kind > kLastListedInterest) continue;
        // The slot and the text use different offsets: stored kind 9 fills slot index 8 but takes
        // its text from kinds[5].
        const size_t i = size_t(r.kind - 1);
        // the entry without its two-digit number and the blank behind it
        c.t[i] = strings::padded(kinds[size_t(r.kind - 4)].substr(3), kInterestTextWidth);
        c.am[i] += r.net_income;
    }
    return c;
}

// The fields summed into the chapter total. hhea4, the savings deduction, is among them, while
// hhea3 is left out because it holds the qualifying interest before the cap.
const std::vector<std::string>& chapterTotalFields() {
    static const std::vector<std::string> f = {
        "hhea2",  "hhea4",  "a80ccc", "a80d",  "a80dd", "a80dda", "a80ddb", "a80e",   "a80g",   "a80gg", "a80gga",
        "a80hh",  "a80hha", "a80hhb", "a80hhc", "a80hhd", "a80hhe", "a80i",  "a80ia",  "a80j",   "a80jj", "a80l",
        "a80o",   "a80p",   "a80q",   "a80qqa", "a80r",  "a80rr",  "a80rra", "a80u",   "a80v"};
    return f;
}

// Works from the stored lists, not from the window, so an item still being typed has no effect.
// Rows missing for the year in `othersou` and `ded_us80` are created with the owner fields.
std::vector<std::string> closeOtherSources(taxengine::Run& run, int xstatus) {
    OtherSources lists(run);
    const std::vector<OtRow> dividends = lists.rows(OtList::Dividend);
    const std::vector<OtRow> interest = lists.rows(OtList::Interest);
    const std::vector<OtRow> rentals = lists.rows(OtList::Rentals);
    const std::vector<OtRow> other = lists.rows(OtList::Other);
    const dbf::Assignments owner = {{"code", run.code}, {"form_no", run.form}, {"year", run.year}};

    const Section57 s57 = section57(dividends, interest, rentals, other);
    {
        Table s = Table::open(run.employeeTable("othersou"));
        auto r = taxengine::rows::firstOf(taxengine::rows::ofYear(s, run.year));
        if (!r) r = s.append(owner);
        s.replace(*r, {{"us57_other", s57.other}, {"us57_depri", s57.depreciation}, {"us57totald", s57.total}});
    }

    const std::string dedPath = run.employeeTable("ded_us80");
    {
        // Missing columns are added before anything is written. The inner block closes the first
        // handle, since the exclusive open that follows needs the table to itself.
        dbf::FieldList add;
        {
            Table d = Table::open(dedPath);
            add = schema::columnsToAdd("ded_us80", schema::Folder::Employee, d.fields());
        }
        if (!add.empty()) Table::open(dedPath, dbf::OpenMode::Exclusive).alter(add, {});
    }
    dbf::Date dob;
    {
        Table a = Table::open(run.zarelTable("assessee"));
        if (auto r = taxengine::rows::firstOf(taxengine::rows::ofEmployee(a, run.year, run.code)))
            dob = a.record(*r).date("dob");
    }
    const SavingsDeduction tt = savingsDeduction(run.year, dob, interest);

    Decimal chapter;
    {
        Table d = Table::open(dedPath);
        auto r = taxengine::rows::firstOf(taxengine::rows::ofYear(d, run.year));
        if (!r) r = d.append(owner);
        // From status 4 upwards the category fields keep their stored contents. Below it all 25
        // slots are written, so a category whose items are gone is overwritten too.
        if (xstatus < 4) {
            const CategoryLists c = categoryLists(dividends, interest);
            dbf::Assignments a;
            for (size_t i = 0; i < 25; ++i) {
                a.push_back({"am" + std::to_string(i + 1), c.am[i]});
                a.push_back({"t" + std::to_string(i + 1), c.t[i]});
            }
            d.replace(*r, a);
        }
        d.replace(*r, {{"hhea3", tt.qualifying}, {"hhea4", tt.deduction}});
        // Read after the replace above, so the sum includes the new hhea4. `total` is not among
        // the summed fields, and closing again does not count it twice.
        const dbf::RecordView v = d.record(*r);
        for (const std::string& f : chapterTotalFields()) chapter += v.number(f);
        d.replace(*r, "total", chapter);
    }
    {
        // The total must be in `assessee` before the tax is computed, and it goes to every row of
        // the employee for the year.
        Table a = Table::open(run.zarelTable("assessee"));
        for (uint32_t r : taxengine::rows::ofEmployee(a, run.year, run.code)) a.replace(r, "t_ded_us80", chapter);
    }
    taxengine::ctax(run);
    std::vector<std::string> out;
    // The swap leaves run.messages empty, so these messages are not returned again by a later
    // close on the same run.
    out.swap(run.messages);
    return out;
}

}  // namespace tav::incomeheads
