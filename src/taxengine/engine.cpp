/*
 * Runs an employee's tax computation over the dbf tables of a Run. ctax checks the year, then
 * calculate sets losses off against the other heads, spreads the tax due over the months of
 * service, gathers the inputs, calls computeTax and writes the results to the `assessee` row. The
 * steps hand figures on through the tables, so their order matters: the set-off stores the
 * balances f1 to f6 that calculate reads afterwards. The company's monthly totals sit in a cache
 * shared by the runs and guarded by totalsLock, and are written to table `192`.
 */
#include "taxengine/engine.h"

#include "platform/dbf/together.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "ledger/salarytotals.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "taxengine/calc.h"
#include "taxengine/rows.h"
#include "taxengine/yearrecord.h"

namespace tav::taxengine {

using dbf::Assignments;
using dbf::Table;
using dbf::Value;

// ---- the run ----

void Run::tell(const std::string& text) {
    if (std::find(messages.begin(), messages.end(), text) == messages.end()) messages.push_back(text);
}

std::string Run::employeeTable(const std::string& name) const {
    return paths::resolve(paths::join({zarel, form, code, name}));
}

std::string Run::zarelTable(const std::string& name) const { return paths::join({zarel, name}); }

Run runFor(const std::string& appFolder, const std::string& ccode, const std::string& year,
           const std::string& code) {
    // Both codes become folder names in the paths built from the Run, so a refused one throws
    // before any path is made.
    if (!paths::isSafeCode(ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", ccode));
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("employee code", code));
    Run run;
    run.ccode = ccode;
    run.year = year;
    run.code = code;
    run.company = paths::resolve(paths::join({appFolder, ccode}));
    run.zarel = paths::resolve(paths::join({run.company, "zarel"}));
    return run;
}

namespace {

std::string n(const char* prefix, int i) { return prefix + std::to_string(i); }

}  // namespace

// ---- the loss set-off ----

SetoffGrid setOff(const std::array<Decimal, 6>& income, Decimal houseLoss, Decimal businessLoss, Decimal otherLoss,
                  std::optional<Decimal> houseCap) {
    SetoffGrid g;
    // Losses come in as zero or negative. With a cap of 200000, a house loss of -300000 goes on as
    // -200000; no cap leaves it whole.
    if (houseCap && -houseLoss > *houseCap) houseLoss = -*houseCap;
    // The sign is turned so that the grid works in positive amounts. Rows are the house, business
    // and other losses; heads 0 to 5 follow the income list in asetoffIn. A row's own head is
    // missing from its order.
    const std::array<Decimal, 3> loss = {-houseLoss, -businessLoss, -otherLoss};
    // each loss goes to the other heads in this order
    static const std::array<std::array<int, 5>, 3> order = {{{0, 2, 3, 4, 5}, {0, 1, 3, 4, 5}, {0, 1, 2, 3, 4}}};
    // Take salary 100000, business 50000, house loss -120000 and other loss -40000. The house row
    // takes 100000 of salary and 20000 of business; the other row then finds room for 0 and 30000,
    // takes 30000 and leaves -10000 in otherLeft.
    for (int row = 0; row < 3; ++row) {
        if (loss[size_t(row)].isZero()) continue;
        Decimal left = loss[size_t(row)];
        for (int head : order[size_t(row)]) {
            const Decimal in = income[size_t(head)];
            const bool gains = head == 3 || head == 4;
            if (gains ? in <= Decimal() : in.isZero()) continue;
            // Earlier rows may have used part of this head, so only what they left can be taken;
            // otherwise two losses would be set against the same income.
            Decimal room = in;
            for (int r = 0; r < row; ++r) room -= g.cell[size_t(r)][size_t(head)];
            const Decimal c = Decimal::min(room, left);
            g.cell[size_t(row)][size_t(head)] = c;
            left -= c;
        }
    }
    for (int h = 0; h < 6; ++h) {
        for (int r = 0; r < 3; ++r) g.adjusted[size_t(h)] += g.cell[size_t(r)][size_t(h)];
        g.balance[size_t(h)] = income[size_t(h)] - g.adjusted[size_t(h)];
    }
    auto rowSum = [&](int r) {
        Decimal s;
        for (const Decimal& c : g.cell[size_t(r)]) s += c;
        return s;
    };
    // The loss is negative and the cells positive, so the sum is what could not be set off, 0 when
    // all of it was.
    g.houseLeft = houseLoss + rowSum(0);
    g.businessLeft = businessLoss + rowSum(1);
    g.otherLeft = otherLoss + rowSum(2);
    return g;
}

namespace {

bool asetoffIn(Run& run, YearRecord& y) {
    Table& a = y.zarel("assessee");
    const auto row = y.employeeRow("assessee");
    const bool automatic = row && a.record(*row).get("autosetoff").boolean();

    Table* so = y.employee("setoff");
    if (!so) return true;   // an employee folder without its set-off table: nothing to keep
    const std::vector<uint32_t> soRows = y.ofYear(*so);
    if (!soRows.empty()) {
        const auto rec = so->record(soRows.front());
        // A stored row counts as manual when autosetoff is not set, or when one of uf1_adj to
        // uf6_adj is not zero. A missing assessee row counts as not automatic, so it too refuses
        // here when a set-off row exists. Nothing has been written by then.
        bool manual = !automatic;
        for (int k = 1; k <= 6; ++k) manual = manual || !rec.number(n("uf", k) + "_adj").isZero();
        if (manual) {
            run.tell(kSetoffRefused);
            return false;
        }
    }

    std::array<Decimal, 6> income{};
    Decimal houseLoss, businessLoss, otherLoss;
    if (row) {
        const auto r = a.record(*row);
        // The places must match the head numbers in setOff and the incomeFields below; the last
        // head joins p_in_other and p_in_races.
        income = {r.number("t_salary"), r.number("p_in_house"), r.number("t_bus_prof"), r.number("t_scapgain"),
                  r.number("t_lcapgain"), r.number("p_in_other") + r.number("p_in_races")};
        houseLoss = r.number("n_in_house");
        businessLoss = r.number("n_in_bus_o");
        otherLoss = r.number("n_in_other");
    }
    const auto ay = ayOf(run.year);
    const SetoffGrid g = setOff(income, houseLoss, businessLoss, otherLoss, ay ? houseLossSetOffCap(*ay) : std::nullopt);

    Assignments s = {{"n_in_house", houseLoss}, {"n_in_bus_o", businessLoss}, {"n_in_other", otherLoss}};
    static const char* incomeFields[] = {"p_in_salar", "p_in_house", "p_in_bu_pr", "p_in_scapg", "p_in_lcapg",
                                         "p_in_other"};
    static const char* gridRows[] = {"va", "vb", "vc"};
    for (int h = 0; h < 6; ++h) {
        s.emplace_back(incomeFields[h], income[size_t(h)]);
        for (int r = 0; r < 3; ++r) s.emplace_back(n(gridRows[r], h + 1), g.cell[size_t(r)][size_t(h)]);
        s.emplace_back(n("f", h + 1) + "_adj", g.adjusted[size_t(h)]);
        s.emplace_back(n("f", h + 1) + "_bal", g.balance[size_t(h)]);
    }
    uint32_t target = soRows.empty()
                          ? y.append(*so, {{"code", run.code}, {"form_no", run.form}, {"year", run.year}})
                          : soRows.front();
    so->replace(target, s);

    if (row) {
        // autosetoff marks the set-off as the engine's own; without it the next run would take the
        // stored row for a manual one and refuse.
        Assignments out = {{"autosetoff", true},
                           {"bal_n_hous", g.houseLeft},
                           {"bal_n_busi", g.businessLeft},
                           {"bal_n_othe", g.otherLeft}};
        for (int h = 0; h < 6; ++h) out.emplace_back(n("f", h + 1), g.balance[size_t(h)]);
        a.replace(*row, out);
    }
    return true;
}

}  // namespace

bool asetoff(Run& run) {
    return withYearRecord(run, [&](YearRecord& y) { return asetoffIn(run, y); });
}

// ---- the monthly spreading ----

namespace {

int fyMonth(const dbf::Date& d) { return d.month() >= 4 ? d.month() - 3 : d.month() + 9; }

using Months = std::array<Decimal, 12>;

Months deductedOf(const Table& e, const std::vector<uint32_t>& rowsOf) {
    Months m{};
    for (uint32_t r : rowsOf) {
        const auto rec = e.record(r);
        for (int i = 0; i < 12; ++i) m[size_t(i)] += rec.number(n("t_ded", i + 1));
    }
    return m;
}

// The company's running monthly sums, per employee table and year, so that one
// employee's change costs that employee's rows alone.
// They hold while `empmast` differs from the rows they were summed from in the
// saved employee's rows alone: its stamp less that employee's share is compared.
struct CompanyTotals {
    dbf::RecordsStamp stamp;                 // of `empmast` when the sums were last brought up to date
    Months totals{};
    std::map<std::string, Months> byEmployee;
    std::map<std::string, uint64_t> shareOf;   // each employee's rows' share of the stamp
};

uint64_t shareOfRows(const Table& e, const std::vector<uint32_t>& rowsOf) {
    uint64_t s = 0;
    for (uint32_t r : rowsOf) s += e.recordShare(r);
    return s;
}

std::mutex totalsLock;
std::map<std::string, CompanyTotals>& totalsCache() {
    static std::map<std::string, CompanyTotals> c;
    return c;
}

std::string totalsKey(const Run& run) { return run.zarelTable("empmast") + "|" + run.year; }

// Builds the totals, each employee's months and each employee's share in one pass, together with
// the stamp, so that a later save can be applied as a difference.
CompanyTotals scanTotals(const Table& e, const std::string& year) {
    CompanyTotals t;
    t.stamp = e.recordsStamp();
    const int codeField = e.fieldIndex("code");
    for (uint32_t r : rows::ofYear(e, year)) {
        const auto rec = e.record(r);
        const std::string code = rows::trimmed(rec.text(codeField));
        t.shareOf[code] += e.recordShare(r);
        Months& mine = t.byEmployee[code];
        for (int i = 0; i < 12; ++i) {
            const Decimal v = rec.number(n("t_ded", i + 1));
            mine[size_t(i)] += v;
            t.totals[size_t(i)] += v;
        }
    }
    return t;
}

// The totals with the stamp of the `empmast` rows they sum.
void write192(const Run& run, YearRecord& y, const Months& totals, const dbf::RecordsStamp& from) {
    Table* t = y.company("192");
    if (!t) return;
    const auto& rowsOf = y.ofYear(*t);
    uint32_t r = rowsOf.empty() ? y.append(*t, {{"ccode", run.ccode}, {"year", run.year}}) : rowsOf.front();
    Assignments s;
    for (int i = 0; i < 12; ++i) s.emplace_back(n("t_ded", i + 1), totals[size_t(i)]);
    if (t->hasField("empstamp")) s.emplace_back("empstamp", ledger::employeeRowsStamp(from));
    t->replace(r, s);
}

}  // namespace

// For 2024 the year runs from 1 April 2023 to 31 March 2024: joining on 15 November 2023 and
// leaving on 10 January 2024 gives months 8 to 10, counted from April. An empty date sets no bound
// on its side, and service wholly outside the year returns the default ServiceMonths.
ServiceMonths monthsOfService(int ay, const dbf::Date& joined, const dbf::Date& left) {
    const dbf::Date fyStart(ay - 1, 4, 1), fyEnd(ay, 3, 31);
    ServiceMonths s;
    if ((!joined.isEmpty() && joined > fyEnd) || (!left.isEmpty() && left < fyStart)) return s;
    s.first = joined.isEmpty() || joined <= fyStart ? 1 : fyMonth(joined);
    s.last = left.isEmpty() || left > fyEnd ? 12 : fyMonth(left);
    if (s.first > s.last) s = ServiceMonths{};
    return s;
}

// The running plan divides what is still due by the months left, the even plan divides the whole
// due by the months served. With 9000 due, months 10 to 12 and nothing deducted, running gives
// 3000, 4500 and 9000, and even gives 3000 each month.
Plans spreadTax(Decimal due, const std::array<Decimal, 12>& deducted, const ServiceMonths& months) {
    Plans p;
    Decimal sofar;
    for (int m = 1; m <= 12; ++m) {
        // Added before the service check, so a deduction recorded before the service began still
        // lowers what remains.
        sofar += deducted[size_t(m - 1)];
        if (!months.contains(m)) continue;
        p.running[size_t(m - 1)] = (due - sofar) / Decimal(months.last - m + 1);
        p.even[size_t(m - 1)] = due / Decimal(months.last - months.first + 1);
    }
    return p;
}

namespace {

void atdedIn(Run& run, YearRecord& y) {
    const auto ay = ayOf(run.year);
    Decimal due;
    {
        Table& a = y.zarel("assessee");
        if (auto row = y.employeeRow("assessee")) {
            const auto r = a.record(*row);
            // It can fall below 0 when more was paid than is due; without an assessee row it stays
            // 0.
            due = r.number("tot10") - (r.number("tds") + r.number("tot_ad_tax"));
        }
    }
    Table& e = y.zarel("empmast");
    const auto mine = rows::ofEmployee(e, run.year, run.code);
    const Months deducted = deductedOf(e, mine);
    if (!mine.empty() && ay) {
        const auto rec = e.record(mine.front());
        const Plans p = spreadTax(due, deducted, monthsOfService(*ay, rec.date("date_join"), rec.date("date_leave")));
        Assignments s;
        for (int i = 0; i < 12; ++i) {
            s.emplace_back(n("t_tobd", i + 1), p.running[size_t(i)]);
            s.emplace_back(n("a_tobd", i + 1), p.even[size_t(i)]);
        }
        e.replace(mine.front(), s);
    }
    if (!run.keepCompanyTotals) return;

    Months totals;
    // Taken after the replace above, so that this stamp and mineNow both describe the rows as now
    // stored; an earlier stamp would not match the table at the next save.
    const dbf::RecordsStamp now = e.recordsStamp();
    {
        std::lock_guard<std::mutex> lock(totalsLock);
        auto& cache = totalsCache();
        auto it = cache.find(totalsKey(run));
        const uint64_t mineNow = shareOfRows(e, mine);
        // Compares the table less this employee's share, then and now. A sum of 100 with a share
        // of 30, now 115 with 45, leaves 70 both times, so the others are unchanged; 120 with 45
        // leaves 75 and forces a full scan. A changed row count does the same.
        const bool othersAsSummed = it != cache.end() && it->second.stamp.count == now.count &&
                                    it->second.stamp.recLen == now.recLen &&
                                    now.sum - mineNow == it->second.stamp.sum - it->second.shareOf[run.code];
        if (!othersAsSummed) {
            // first use, or rows other than this employee's changed since (another
            // writer, a restored table, a change dropped): count every employee once
            it = cache.insert_or_assign(totalsKey(run), scanTotals(e, run.year)).first;
        } else {
            Months& before = it->second.byEmployee[run.code];
            // Only the difference goes in: 5000 before and 6000 now adds 1000 to the company's
            // month. The employee's months, share and stamp must then move on together, or the
            // next save would count the change twice or scan without need.
            for (int i = 0; i < 12; ++i) it->second.totals[size_t(i)] += deducted[size_t(i)] - before[size_t(i)];
            before = deducted;
            it->second.shareOf[run.code] = mineNow;
            it->second.stamp = now;
        }
        // Copied while the lock is held, so the table write can go on without it.
        totals = it->second.totals;
    }
    write192(run, y, totals, now);
}

}  // namespace

void atded(Run& run) {
    withYearRecord(run, [&](YearRecord& y) { atdedIn(run, y); });
}

void rebuildCompanyTotals(const Run& run) {
    dbf::StoredAtEnd storedAtEnd(run.company);   // whole, and a failed write heard
    Table e = Table::open(run.zarelTable("empmast"));
    CompanyTotals t = scanTotals(e, run.year);
    // The sums and the stamp are copied out before t is moved into the cache.
    const Months totals = t.totals;
    const dbf::RecordsStamp from = t.stamp;
    {
        std::lock_guard<std::mutex> lock(totalsLock);
        totalsCache().insert_or_assign(totalsKey(run), std::move(t));
    }
    e.close();
    YearRecord y(run);
    write192(run, y, totals, from);
    y.close();
}

// Neither reads nor changes the cache, so the result is independent of the kept totals.
std::array<Decimal, 12> companyTotalsByRescan(const Run& run) {
    Table e = Table::open(run.zarelTable("empmast"));
    return scanTotals(e, run.year).totals;
}

void forgetCompanyTotals() {
    std::lock_guard<std::mutex> lock(totalsLock);
    totalsCache().clear();
}

// ---- the computation ----

namespace {

// The `ded_us80` fields that make up the chapter total. 80C is not among them, as it is kept in
// tot_rebate of `assessee` and passed to computeTax on its own.
const char* const kChapterVIA[] = {"a80ccc", "a80dda", "a80d",  "a80dd", "a80ddb", "a80e",
                                   "a80g",   "a80gg",  "a80gga", "a80m", "a80u",   "a80hhe",
                                   "hhea2",  "hhea4",  "hhea6", "hhea8", "hhea9",  "hhea10"};

// Needs a year that ayOf accepts, as the optional is read unchecked; ctax sees to that before it
// calls.
void calculate(Run& run, YearRecord& y) {
    const Ay ay = *ayOf(run.year);
    TaxInput in;
    in.ay = ay;

    // the employee's other tables
    if (Table* hp = y.employee("housepro")) {
        for (uint32_t r : y.ofYear(*hp)) {
            const auto rec = hp->record(r);
            if (!rec.get("self_occ").boolean()) in.letOutIncome += rec.number("total");
        }
    }
    if (Table* sal = y.employee("salary")) {
        for (uint32_t r : y.ofYear(*sal)) {
            const auto rec = sal->record(r);
            if (!rows::trimmed(rec.text("name")).empty()) in.otherEmployers += rec.number("n_taxable");
        }
    }
    // chapter VI-A; a year without its row gets a blank one
    auto readDeductions = [&] {
        Table* d = y.employee("ded_us80");
        if (!d) return;
        const auto& rowsOf = y.ofYear(*d);
        if (rowsOf.empty()) {
            // The new row has no amounts to add, so the deduction inputs keep their initial values
            // for this run.
            y.append(*d, {{"year", run.year}});
            return;
        }
        const auto rec = d->record(rowsOf.front());
        in.a80hhe = rec.number("a80hhe");
        in.a80ccc = rec.number("a80ccc");
        in.chapterVIA = Decimal();
        for (const char* f : kChapterVIA) in.chapterVIA += rec.number(f);
    };
    // The set-off runs before the assessee row is read below, since it rewrites f1 to f6 and the
    // bal_n fields there. Its refusal does not stop the computation, which goes on with the stored
    // figures.
    asetoffIn(run, y);
    atdedIn(run, y);
    readDeductions();

    Table& a = y.zarel("assessee");
    const auto row = y.employeeRow("assessee");
    if (!row) return;
    const auto r = a.record(*row);
    // Only 2 in taxon selects the new regime; any other value, 0 included, means the old one.
    in.regime = int(r.number("taxon").toInt()) == 2 ? Regime::New : Regime::Old;
    in.person.female = rows::trimmed(r.text("sex")).starts_with("F");
    in.person.dob = r.date("dob");
    for (int k = 0; k < 6; ++k) in.f[size_t(k)] = r.number(n("f", k + 1));
    in.bal_n_hous = r.number("bal_n_hous");
    in.bal_n_busi = r.number("bal_n_busi");
    in.cf_cy_busi = r.number("cf_cy_busi");
    in.club_in_2d = r.number("club_in_2d");
    in.pexpenses = r.number("pexpenses");
    in.sp_ltcapg = r.number("sp_ltcapg");
    in.in_winning = r.number("in_winning");
    in.p_in_other = r.number("p_in_other");
    in.n_in_other = r.number("n_in_other");
    in.p_in_races = r.number("p_in_races");
    in.n_in_races = r.number("n_in_races");
    in.bf_l_r_adj = r.number("bf_l_r_adj");
    in.lg2 = r.number("lg2");
    in.lga2 = r.number("lga2");
    in.tot_rebate = r.number("tot_rebate");
    in.r_89 = r.number("r_89");
    in.r_90 = r.number("r_90");
    in.r_91 = r.number("r_91");
    in.tds = r.number("tds");
    in.tot_ad_tax = r.number("tot_ad_tax");
    for (int k = 0; k < 4; ++k) in.slf_amt[size_t(k)] = r.number(n("slf_amt", k + 1));

    const TaxResult t = computeTax(in);
    Assignments out = {
        {"tot_rebate", t.tot_rebate}, {"t_ded_us80", t.t_ded_us80}, {"inc_nr_rat", t.inc_nr_rat},
        {"tax_nr_rt", t.tax_nr_rt},   {"inc_sp_rat", t.inc_sp_rat}, {"tax_sp_rt", t.tax_sp_rt},
        {"tax_lcapg", t.tax_lcapg},   {"tot_in_tax", t.tot_in_tax}, {"rebate_88", t.rebate_88},
        {"rebate_88b", t.rebate_88b}, {"bf3", t.bf3},               {"tax_a_88_b", t.tax_a_88_b},
        {"surcharge", t.surcharge},   {"int_234a", t.int_234a},     {"int_234b", t.int_234b},
        {"int_234c", t.int_234c},     {"t_int_234", t.t_int_234},   {"bf2", t.bf2},
        {"tot8", t.tot8},             {"r_89_90_91", t.r_89_90_91}, {"tot10", t.tot10},
        {"tot14", t.tot14},           {"tot17", t.tot17},           {"tot18", t.tot18}};
    // When these figures do not apply, the three fields are left out of the write and keep what
    // the row had.
    if (t.newRegimeFigures) {
        out.emplace_back("lg3", t.lg3);
        out.emplace_back("lg4", t.lg4);
        out.emplace_back("sg1", t.sg1);
    }
    a.replace(*row, out);
}

}  // namespace

// For a year without rules the refusal is both returned and kept in the run's messages, and no
// table is touched.
std::optional<std::string> ctax(Run& run) {
    const auto ay = ayOf(run.year);
    if (!ay || !hasTaxRules(*ay)) {
        const std::string m = noTaxRulesMessage(run.year);
        run.tell(m);
        return m;
    }
    if (hasNewRegime(*ay)) newctax(run);
    else oldctax(run);
    return std::nullopt;
}

// Runs the same calculate as oldctax; the regime comes from the row's taxon, not from which of the
// two is called.
void newctax(Run& run) {
    withYearRecord(run, [&](YearRecord& y) { calculate(run, y); });
}
void oldctax(Run& run) {
    withYearRecord(run, [&](YearRecord& y) { calculate(run, y); });
}

}  // namespace tav::taxengine
