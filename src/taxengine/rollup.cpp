#include "taxengine/rollup.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"
#include "taxengine/calc.h"
#include "taxengine/ded1.h"
#include "taxengine/rows.h"
#include "taxengine/yearrecord.h"

namespace tav::taxengine {

using dbf::Assignments;
using dbf::Table;

namespace {

// The names a1 .. a74, made once.
const std::string& a(int i) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(75);
        for (int k = 1; k < 75; ++k) n[size_t(k)] = "a" + std::to_string(k);
        return n;
    }();
    return names[size_t(i)];
}

// Allowance kinds with an exempt field of their own, and kinds given as received
// and taxable (the exempt part is the difference).
const int kExemptFields[] = {3, 7, 28, 46, 50, 56, 57, 64, 67, 71, 72, 74};
const std::pair<int, int> kReceivedTaxable[] = {{12, 14}, {15, 18}, {19, 20}, {21, 23}, {24, 26}, {32, 34},
                                                 {35, 36}, {39, 41}, {59, 60}, {61, 62}, {69, 70}};

// Heads summed month by month into the own row under the same name.
const char* const kSummed[] = {"comm_amt", "bonus",    "advance",  "arrears",  "annuity",  "allow_amt",
                               "allow1_tax", "perk_amt", "perk_exm", "perk_tax", "leav_encas", "leav_exm",
                               "leav_tax", "deduct",   "ent_allow", "emp_tax", "pf_empr",  "excess",
                               "grat_rcd", "grat_exm", "grat_tax", "uncom_tax", "uncom_exm", "comu_tax",
                               "comu_exm", "vrs_tax",  "vrs_exm",  "vrs_rcd"};
const char* const kTaxableHeads[] = {"salary",   "allow1_tax", "allow1_rcd", "comm_amt", "bonus",
                                     "advance",  "arrears",    "annuity",    "allow_tax", "perk_tax",
                                     "leav_tax", "grat_tax",   "uncom_tax",  "comu_tax", "vrs_tax",
                                     "excess"};

bool isDetailNumber(int i) { return i != 33 && i != 52 && i != 73; }

// Deductor category -> the employer category of the salary rows (0: leave as is).
int employerCategory(int xcat) {
    if (xcat >= 1 && xcat <= 3) return 1;
    if (xcat == 4 || xcat == 5) return 2;
    if (xcat >= 6 && xcat <= 8) return 3;
    if (xcat == 9) return 4;
    return 0;
}

// Later values of a row over earlier ones, field by field.
void mergeInto(Assignments& into, const Assignments& later) {
    for (const auto& [name, v] : later) {
        auto it = std::find_if(into.begin(), into.end(), [&](const auto& e) { return e.first == name; });
        if (it != into.end()) it->second = v;
        else into.emplace_back(name, v);
    }
}

constexpr int kUnrecognisedPf = 3;
constexpr int kProvidentFundItem = 5;

// A figure of a row by its place in its table's layout, or by its name when the layout
// has no such field (kept beside the row then).
struct Place {
    size_t k;
    std::string_view name;
};
bool placed(const Figures& m, const Place& p) { return m.names() && p.k < m.names()->size(); }
Decimal get(const Figures& m, const Place& p) { return placed(m, p) ? m.slot(p.k) : m[p.name]; }
Decimal& put(Figures& m, const Place& p) { return placed(m, p) ? m.slot(p.k) : m.at(p.name); }

// Where the names the roll-up reads lie in a layout of the month rows or of the
// annual rows: found once per layout, not once per row.
struct RollupPlaces {
    Place a19, a20, allow_exm, allow_amt, allow_tax, n_taxable, deduct, salary, allow1_rcd, pf_empe, allow2_rcd,
        tds12, perk_tax, allow1_tax, pf_type, lg1, pension, a42, a43, a44, a74, annuity, comm_amt, vrs_exm, grat_exm,
        leav_exm, uncom_exm, comu_exm, tds10, tds11;
    std::vector<Place> exempt;                        // the exempt fields
    std::vector<std::pair<Place, Place>> received;    // received, taxable
    std::vector<Place> taxable;                       // the taxable heads
    std::vector<std::string_view> heads;              // the heads summed into the year
    std::vector<size_t> headPlaces;

    explicit RollupPlaces(const FieldNames& f) {
        auto at = [&](std::string_view n) { return Place{f.find(n), n}; };
        a19 = at("a19");
        a20 = at("a20");
        allow_exm = at("allow_exm");
        allow_amt = at("allow_amt");
        allow_tax = at("allow_tax");
        n_taxable = at("n_taxable");
        deduct = at("deduct");
        salary = at("salary");
        allow1_rcd = at("allow1_rcd");
        pf_empe = at("pf_empe");
        allow2_rcd = at("allow2_rcd");
        tds12 = at("tds12");
        perk_tax = at("perk_tax");
        allow1_tax = at("allow1_tax");
        pf_type = at("pf_type");
        lg1 = at("lg1");
        pension = at("pension");
        a42 = at("a42");
        a43 = at("a43");
        a44 = at("a44");
        a74 = at("a74");
        annuity = at("annuity");
        comm_amt = at("comm_amt");
        vrs_exm = at("vrs_exm");
        grat_exm = at("grat_exm");
        leav_exm = at("leav_exm");
        uncom_exm = at("uncom_exm");
        comu_exm = at("comu_exm");
        tds10 = at("tds10");
        tds11 = at("tds11");
        for (int i : kExemptFields) exempt.push_back(at(a(i)));
        for (auto [rcd, tax] : kReceivedTaxable) received.emplace_back(at(a(rcd)), at(a(tax)));
        for (const char* h : kTaxableHeads) taxable.push_back(at(h));
        heads.assign(std::begin(kSummed), std::end(kSummed));
        for (int i = 1; i <= 74; ++i)
            if (isDetailNumber(i)) heads.push_back(a(i));
        headPlaces = f.places(heads);
    }
};

// The places of a layout's names; the layouts met last are kept.
const RollupPlaces& placesIn(const std::shared_ptr<const FieldNames>& f) {
    thread_local std::vector<std::pair<std::shared_ptr<const FieldNames>, std::unique_ptr<RollupPlaces>>> kept;
    for (const auto& [names, places] : kept)
        if (names == f) return *places;
    if (kept.size() == 8) kept.erase(kept.begin());
    kept.emplace_back(f, std::make_unique<RollupPlaces>(*f));
    return *kept.back().second;
}

Decimal exemptAllowances(const Figures& m, const RollupPlaces& p) {
    Decimal e;
    for (const Place& x : p.exempt) e += get(m, x);
    for (const auto& [rcd, tax] : p.received) e += get(m, rcd) - get(m, tax);
    return e;
}

Decimal taxableSalary(const Figures& m, const RollupPlaces& p) {
    Decimal t;
    for (const Place& h : p.taxable) t += get(m, h);
    return t - get(m, p.deduct);
}

}  // namespace

Decimal hraExemption(Decimal received, Decimal rentPaid, Decimal salary, bool metro) {
    const Decimal share = metro ? Decimal::fromRaw(5000) : Decimal::fromRaw(4000);
    const Decimal least =
        Decimal::min(received, Decimal::min(rentPaid - Decimal::fromRaw(1000) * salary, share * salary));
    return Decimal::max(least, Decimal());
}

RolledUp rollUp(const EmployeeYear& in) {
    RolledUp out;
    const Ay ay = in.ay;

    // 1. the employee's own options
    bool hraOnYear = true, disabled = false;
    Regime regime = Regime::Old;
    if (in.assessee) {
        out.result.dob = in.assessee->dob;
        hraOnYear = in.assessee->bf5 != 1;
        disabled = in.assessee->bf4 == 2;
        regime = in.assessee->taxon == 2 && hasNewRegime(ay) ? Regime::New : Regime::Old;
    }

    // 2. the month rows (the first row of each month), and their sums over the months of service
    Figures year;
    Decimal pf80C;
    bool a33 = true, a73 = true;
    std::string a52;
    int pfType = 0;
    if (in.monthFields) {
        const FieldNames& fields = *in.monthFields;
        const RollupPlaces& p = placesIn(in.monthFields);
        year = Figures(in.monthFields);   // the year's sums by the month rows' names
        std::set<int> seen;
        for (const EmployeeYear::Month& row : in.months) {
            if (!seen.insert(row.eno).second) continue;
            Figures m = row.amounts;
            put(m, p.a20) = transportTaxable(ay, disabled, get(m, p.a19));
            put(m, p.allow_exm) = exemptAllowances(m, p);
            put(m, p.allow_tax) = get(m, p.allow_amt) - get(m, p.allow_exm);
            put(m, p.n_taxable) = taxableSalary(m, p);
            out.months.push_back({row.recno,
                                  {{"a20", get(m, p.a20)},
                                   {"allow_exm", get(m, p.allow_exm)},
                                   {"allow_tax", get(m, p.allow_tax)},
                                   {"n_taxable", get(m, p.n_taxable)}}});
            if (!in.service.contains(row.eno)) continue;
            put(year, p.salary) += get(m, p.salary) + get(m, p.allow1_rcd);
            put(year, p.pf_empe) += get(m, p.pf_empe) + get(m, p.allow2_rcd);
            put(year, p.tds12) += get(m, p.tds12) + get(m, p.perk_tax);
            put(year, p.lg1) += get(m, p.tds12);
            put(year, p.pension) += get(m, p.allow1_tax);
            // the summed heads, by their places in the month rows (a head the rows lack adds nothing)
            const bool samePlaces = m.names() == in.monthFields;
            for (size_t h = 0; h < p.heads.size(); ++h)
                if (const size_t k = p.headPlaces[h]; k < fields.size()) year.slot(k) += samePlaces ? m.slot(k) : m[p.heads[h]];
            pfType = int(get(m, p.pf_type).toInt());
            if (pfType != kUnrecognisedPf) pf80C += get(m, p.pf_empe) + get(m, p.allow2_rcd);
            a33 = row.a33;
            a73 = row.a73;
            a52 = row.a52;
        }
    }

    // 3. the own row of the year
    Decimal allSalaries, lg2;
    if (in.salaryFields) {
        auto own = std::find_if(in.salary.begin(), in.salary.end(), [](const auto& r) { return r.own; });
        out.writesOwn = true;
        if (own != in.salary.end()) {
            out.ownRecno = own->recno;
        } else {
            const int eno = in.salary.empty() ? 1 : in.salary.back().eno + 1;
            out.newOwn = dbf::Assignments{{"eno", eno}, {"code", in.code}, {"form_no", in.form}, {"year", in.year}};
        }
        // the own row's places, and the year's sums by the places of the month rows
        const RollupPlaces& o = placesIn(in.salaryFields);
        const RollupPlaces* y = in.monthFields ? &placesIn(in.monthFields) : nullptr;
        auto ofYear = [&](Place RollupPlaces::*which) { return y ? get(year, y->*which) : year[(o.*which).name]; };
        Figures row = in.own;
        put(row, o.salary) = ofYear(&RollupPlaces::salary);
        put(row, o.pf_empe) = ofYear(&RollupPlaces::pf_empe);
        for (size_t h = 0; h < o.heads.size(); ++h)
            put(row, {o.headPlaces[h], o.heads[h]}) = y ? get(year, {y->headPlaces[h], y->heads[h]}) : year[o.heads[h]];
        if (hraOnYear && get(row, o.a42) > Decimal()) {
            const Decimal w = get(row, o.salary) + get(row, o.allow1_rcd) + get(row, o.annuity) + get(row, o.comm_amt);
            put(row, o.a74) = hraExemption(get(row, o.a42), get(row, o.a43), w, a73);
            put(row, o.a44) = get(row, o.a42) - get(row, o.a74);
        }
        put(row, o.allow_exm) = exemptAllowances(row, o) + get(row, o.vrs_exm);
        put(row, o.allow_tax) = get(row, o.allow_amt) - get(row, o.allow_exm);
        put(row, o.n_taxable) = taxableSalary(row, o);
        put(row, o.tds12) = ofYear(&RollupPlaces::tds12);
        put(row, o.tds10) = get(row, o.grat_exm) + get(row, o.leav_exm) + get(row, o.uncom_exm) + get(row, o.comu_exm) +
                            get(row, o.vrs_exm);
        put(row, o.tds11) = get(row, o.tds12) - get(row, o.tds10);

        dbf::Assignments& w = out.own;
        w = {{"nature", 0},
             {"commission", ofYear(&RollupPlaces::comm_amt).isZero() ? 0 : 2},
             {"allowance", 1},
             {"perquisite", 1},
             {"pf_type", pfType},
             {"a33", a33},
             {"a73", a73},
             {"a52", a52}};
        if (int cat = employerCategory(in.xcat)) w.emplace_back("category", cat);
        for (const Place* p : {&o.salary, &o.pf_empe, &o.allow_exm, &o.allow_tax, &o.n_taxable, &o.tds12, &o.tds10, &o.tds11})
            w.emplace_back(std::string(p->name), get(row, *p));
        for (size_t h = 0; h < o.heads.size(); ++h) w.emplace_back(std::string(o.heads[h]), get(row, {o.headPlaces[h], o.heads[h]}));
        out.result.rentPaid = get(row, o.a43);
        out.result.rentAbove100000 = out.result.rentPaid > Decimal(100000);
        lg2 = get(row, o.tds11);

        // 4. all employers: the own row and the other and previous employers' rows
        for (const EmployeeYear::SalaryRow& r : in.salary) {
            if (own != in.salary.end() && r.recno == own->recno) continue;
            allSalaries += r.n_taxable;
            if (r.pf_type != kUnrecognisedPf) pf80C += r.pf_empe;
        }
        allSalaries += row["n_taxable"];
    }

    // 5. standard deduction
    const StandardDeduction sd = standardDeduction(ay, allSalaries);
    const Decimal stDed = regime == Regime::New ? sd.newRegime : sd.oldRegime;

    // 6. 80CCD(2), on the chapter VI-A row of the year (a year without one gets a blank row)
    EmployeeYear::Deductions ded;
    if (in.hasDeductionTable) {
        out.writesDeductions = true;
        if (in.deductions) {
            ded = *in.deductions;
            out.deductionsRecno = ded.recno;
            out.result.va80hhe = ded.a80hhe;
            if (auto allowed = deduction80CCD2(ay, regime, in.xcat == 1, year["salary"], year["pension"], ded.a80hhe)) {
                out.a80hhe = *allowed;
                out.result.va80hhe = *allowed;
            }
        }
    }

    // 7. the salary figures of the computation
    if (in.assessee)
        out.salaryFigures = {{"st_ded", stDed},
                             {"lga1", sd.oldRegime},
                             {"lga2", sd.newRegime},
                             {"t_salary", allSalaries - sd.oldRegime},
                             {"lg1", year["lg1"]},
                             {"lg2", lg2}};

    // 8. provident fund as an 80C item
    struct Slot {
        RolledUp::Investment write;
        EmployeeYear::Investment item;
    };
    std::vector<Slot> slots;
    if (in.hasRebateTable) {
        for (const EmployeeYear::Investment& item : in.rebate) slots.push_back({{item.recno, {}, false}, item});
        bool anyPf = false;
        for (Slot& s : slots) {
            if (s.item.type.toInt() != kProvidentFundItem) continue;
            anyPf = true;
            if (pf80C.isZero()) {
                s.write.removed = true;
            } else {
                s.write.values = {{"amt_inv", pf80C}};
                s.item.amt_inv = pf80C;
            }
        }
        if (!pf80C.isZero() && !anyPf) {
            const int no = in.rebate.empty() ? 1 : in.rebate.back().no + 1;
            Slot s{{0, {}, false}, {0, no, Decimal(kProvidentFundItem), pf80C, Decimal(), "Provident Fund"}};
            s.write.values = {{"code", in.code}, {"form_no", in.form}, {"year", in.year}, {"no", no},
                                      {"type", kProvidentFundItem}, {"nature", "Provident Fund"}, {"amt_inv", pf80C}};
            slots.push_back(std::move(s));
        }
    }

    // 10. the 80C items qualified in their order, up to the cap (the set-off and the
    // engine, step 9, come between in the caller: they read none of this)
    const Decimal cap = cap80C(ay);
    Decimal invested, qualified;
    if (in.hasRebateTable) {
        std::vector<const EmployeeYear::Investment*> items;
        for (const Slot& s : slots)
            if (!s.write.removed && !s.item.amt_inv.isZero()) items.push_back(&s.item);
        // rewritten in place: the kept items take the year's first rows, in order
        size_t i = 0;
        std::vector<dbf::Assignments> rewrites;
        for (const EmployeeYear::Investment* item : items) {
            const Decimal q = Decimal::max(Decimal(), Decimal::min(item->amt_inv, cap - qualified));
            invested += item->amt_inv;
            qualified += q;
            rewrites.push_back({{"code", in.code}, {"form_no", in.form}, {"year", in.year}, {"no", int(++i)},
                                {"type", item->type}, {"nature", item->nature}, {"amt_inv", item->amt_inv},
                                {"qlfy_amt", q}, {"docs", item->docs}});
        }
        i = 0;
        for (Slot& s : slots) {
            if (s.write.removed) continue;
            if (i < rewrites.size()) mergeInto(s.write.values, rewrites[i]);
            else s.write.removed = true;
            ++i;
        }
        for (Slot& s : slots) out.rebate.push_back(std::move(s.write));
    }

    // 11. the combined cap of 80C, 80CCC and 80CCD(1); the deduction form caps them with the same function
    const CombinedCap capped = combinedCap(cap, qualified, ded.a80ccc, ded.a80dda);
    if (capped.a80ccc != ded.a80ccc && in.hasDeductionTable) out.a80ccc = capped.a80ccc;
    if (in.assessee) out.deductionFigures = {{"t_qlfy_amt", invested}, {"tot_rebate", capped.tot_rebate}};

    // 12. the landlords are asked for by the caller
    out.result.askForLandlords =
        regime == Regime::Old && out.result.rentAbove100000 && in.msalshow && !in.landlordKnown;
    return out;
}

namespace {

// Stores what the roll-up changed, each row once; `later` leaves the 80C figures
// (the assessee's and 80CCC) to finish(), after the computation.
struct Stored {
    uint32_t deductionsRow = 0;
};

Stored store(const RolledUp& r, YearRecord& y, bool later) {
    Stored s;
    if (!r.months.empty()) {
        Table* ms = y.employee("msalary");
        for (const auto& [recno, values] : r.months) ms->replace(recno, values);
    }
    if (r.writesOwn) {
        Table* sal = y.employee("salary");
        const uint32_t own = r.newOwn ? y.append(*sal, *r.newOwn) : r.ownRecno;
        sal->replace(own, r.own);
    }
    if (r.writesDeductions) {
        Table* d = y.employee("ded_us80");
        s.deductionsRow = r.deductionsRecno ? r.deductionsRecno : y.append(*d, {{"year", y.year()}});
        Assignments w;
        if (r.a80hhe) w.emplace_back("a80hhe", *r.a80hhe);
        if (r.a80ccc && !later) w.emplace_back("a80ccc", *r.a80ccc);
        if (!w.empty()) d->replace(s.deductionsRow, w);
    }
    if (!r.salaryFigures.empty()) {
        Assignments w = r.salaryFigures;
        if (!later) w.insert(w.end(), r.deductionFigures.begin(), r.deductionFigures.end());
        y.zarel("assessee").replace(*y.employeeRow("assessee"), w);
    }
    if (!r.rebate.empty()) {
        Table* rb = y.employee("rebate");
        for (const RolledUp::Investment& item : r.rebate) {
            uint32_t recno = item.recno;
            if (!recno) recno = y.append(*rb, item.values);
            else if (!item.values.empty()) rb->replace(recno, item.values);
            if (item.removed) y.remove(*rb, recno);
        }
    }
    return s;
}

void finish(const RolledUp& r, YearRecord& y, const Stored& s) {
    if (r.a80ccc && s.deductionsRow) y.employee("ded_us80")->replace(s.deductionsRow, "a80ccc", *r.a80ccc);
    if (!r.deductionFigures.empty()) y.zarel("assessee").replace(*y.employeeRow("assessee"), r.deductionFigures);
}

// `computedAfter`: the caller runs the computation and the spreading right after,
// which store over everything the computation inside the roll-up would store.
RollupResult setmonthIn(Run& run, YearRecord& y, bool computedAfter) {
    const auto ay = ayOf(run.year);
    if (!ay || !hasTaxRules(*ay)) {
        RollupResult out;
        out.refused = noTaxRulesMessage(run.year);
        run.tell(*out.refused);
        return out;
    }
    const RolledUp r = rollUp(readEmployeeYear(run, y));
    if (computedAfter) {
        store(r, y, false);
        asetoff(run);
    } else {
        // the month save's own computation runs on the 80C figures of the last roll-up,
        // as it always has; they are stored after it
        const Stored s = store(r, y, true);
        asetoff(run);
        ctax(run);
        finish(r, y, s);
    }
    return r.result;
}

}  // namespace

RollupResult setmonth(Run& run) {
    return withYearRecord(run, [&](YearRecord& y) { return setmonthIn(run, y, false); });
}

RollupResult setmonthBeforeComputing(Run& run) {
    return withYearRecord(run, [&](YearRecord& y) { return setmonthIn(run, y, true); });
}

}  // namespace tav::taxengine
