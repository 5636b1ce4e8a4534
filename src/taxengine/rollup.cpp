#include "taxengine/rollup.h"

#include <algorithm>
#include <iterator>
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

// The numeric fields of a table by name (lower case), sorted by name, worked out once
// for all the rows read from it.
class NumberFields {
public:
    explicit NumberFields(const Table& t) {
        const auto& fields = t.fields();
        for (size_t i = 0; i < fields.size(); ++i) {
            const auto& f = fields[i];
            if (f.type != 'N' && f.type != 'F') continue;
            std::string n = f.name;
            for (char& c : n) c = char(std::tolower((unsigned char)c));
            f_.emplace_back(std::move(n), int(i));
        }
        std::sort(f_.begin(), f_.end());
    }
    size_t size() const { return f_.size(); }
    int field(size_t k) const { return f_[k].second; }
    // The places of names, size() for a name the table lacks.
    std::vector<size_t> places(const std::vector<std::string_view>& names) const {
        std::vector<size_t> out;
        out.reserve(names.size());
        for (std::string_view n : names) out.push_back(find(n));
        return out;
    }
    // The place of a name, or size() when the table has no such field.
    size_t find(std::string_view n) const {
        auto it = std::lower_bound(f_.begin(), f_.end(), n, [](const auto& e, std::string_view k) { return e.first < k; });
        return it != f_.end() && it->first == n ? size_t(it - f_.begin()) : f_.size();
    }

private:
    std::vector<std::pair<std::string, int>> f_;
};

// The numeric fields of one row by name; names the row lacks read 0 until set.
class Amounts {
public:
    Amounts() = default;
    explicit Amounts(const NumberFields& fields) : fields_(&fields), v_(fields.size()) {}
    Amounts(const dbf::RecordView& r, const NumberFields& fields) : fields_(&fields), v_(fields.size()) {
        for (size_t k = 0; k < fields.size(); ++k) v_[k] = r.number(fields.field(k));
    }
    // A field by its place in the table's NumberFields.
    Decimal& slot(size_t k) { return v_[k]; }
    Decimal slot(size_t k) const { return v_[k]; }
    Decimal operator[](std::string_view n) const {
        if (fields_)
            if (size_t k = fields_->find(n); k < v_.size()) return v_[k];
        for (const auto& [name, v] : more_)
            if (name == n) return v;
        return Decimal();
    }
    Decimal& at(std::string_view n) {
        if (fields_)
            if (size_t k = fields_->find(n); k < v_.size()) return v_[k];
        for (auto& [name, v] : more_)
            if (name == n) return v;
        return more_.emplace_back(std::string(n), Decimal()).second;
    }

private:
    const NumberFields* fields_ = nullptr;
    std::vector<Decimal> v_;
    std::vector<std::pair<std::string, Decimal>> more_;   // names outside the table
};

Decimal exemptAllowances(const Amounts& m) {
    Decimal e;
    for (int i : kExemptFields) e += m[a(i)];
    for (auto [rcd, tax] : kReceivedTaxable) e += m[a(rcd)] - m[a(tax)];
    return e;
}

Decimal taxableSalary(const Amounts& m) {
    Decimal t;
    for (const char* h : kTaxableHeads) t += m[h];
    return t - m["deduct"];
}

// Deductor category -> the employer category of the salary rows (0: leave as is).
int employerCategory(int xcat) {
    if (xcat >= 1 && xcat <= 3) return 1;
    if (xcat == 4 || xcat == 5) return 2;
    if (xcat >= 6 && xcat <= 8) return 3;
    if (xcat == 9) return 4;
    return 0;
}

constexpr int kUnrecognisedPf = 3;
constexpr int kProvidentFundItem = 5;

}  // namespace

Decimal hraExemption(Decimal received, Decimal rentPaid, Decimal salary, bool metro) {
    const Decimal share = metro ? Decimal::fromRaw(5000) : Decimal::fromRaw(4000);
    const Decimal least =
        Decimal::min(received, Decimal::min(rentPaid - Decimal::fromRaw(1000) * salary, share * salary));
    return Decimal::max(least, Decimal());
}

namespace {

// `computedAfter`: the caller runs the computation and the spreading right after,
// which store over everything the computation inside the roll-up would store.
RollupResult setmonthIn(Run& run, YearRecord& y, bool computedAfter) {
    RollupResult out;
    const auto ayOpt = ayOf(run.year);
    if (!ayOpt || !hasTaxRules(*ayOpt)) {
        out.refused = noTaxRulesMessage(run.year);
        run.tell(*out.refused);
        return out;
    }
    const Ay ay = *ayOpt;

    // 1. the employee's own options, from the employee's rows
    bool hraOnYear = true, disabled = false;
    Regime regime = Regime::Old;
    {
        Table& as = y.zarel("assessee");
        if (auto row = y.employeeRow("assessee")) {
            const auto r = as.record(*row);
            out.dob = r.date("dob");
            hraOnYear = r.number("bf5").toInt() != 1;
            disabled = r.number("bf4").toInt() == 2;
            regime = r.number("taxon").toInt() == 2 && hasNewRegime(ay) ? Regime::New : Regime::Old;
        }
    }
    ServiceMonths service{1, 12};
    {
        Table& e = y.zarel("empmast");
        if (auto row = y.employeeRow("empmast")) {
            const auto r = e.record(*row);
            service = monthsOfService(ay, r.date("date_join"), r.date("date_leave"));
        }
    }

    // 2. the month rows (the first row of each month), and their sums over the months of service
    std::optional<NumberFields> monthFields;
    Amounts year;
    Decimal pf80C;
    bool a33 = true, a73 = true;
    std::string a52;
    int pfType = 0;
    if (Table* ms = y.employee("msalary")) {
        std::set<int> seen;
        const NumberFields& fields = monthFields.emplace(*ms);
        year = Amounts(fields);   // the year's sums by the month rows' names
        std::vector<std::string_view> heads(std::begin(kSummed), std::end(kSummed));
        for (int i = 1; i <= 74; ++i)
            if (isDetailNumber(i)) heads.push_back(a(i));
        const std::vector<size_t> headPlaces = fields.places(heads);
        for (uint32_t r : y.ofYear(*ms)) {
            const auto rec = ms->record(r);
            const int month = int(rec.number("eno").toInt());
            if (!seen.insert(month).second) continue;
            Amounts m(rec, fields);
            m.at("a20") = transportTaxable(ay, disabled, m["a19"]);
            m.at("allow_exm") = exemptAllowances(m);
            m.at("allow_tax") = m["allow_amt"] - m["allow_exm"];
            m.at("n_taxable") = taxableSalary(m);
            ms->replace(r, {{"a20", m["a20"]},
                            {"allow_exm", m["allow_exm"]},
                            {"allow_tax", m["allow_tax"]},
                            {"n_taxable", m["n_taxable"]}});
            if (!service.contains(month)) continue;
            year.at("salary") += m["salary"] + m["allow1_rcd"];
            year.at("pf_empe") += m["pf_empe"] + m["allow2_rcd"];
            year.at("tds12") += m["tds12"] + m["perk_tax"];
            year.at("lg1") += m["tds12"];
            year.at("pension") += m["allow1_tax"];
            // the summed heads, by their places in the month rows (a head the rows lack adds nothing)
            for (size_t k : headPlaces)
                if (k < fields.size()) year.slot(k) += m.slot(k);
            pfType = int(m["pf_type"].toInt());
            if (pfType != kUnrecognisedPf) pf80C += m["pf_empe"] + m["allow2_rcd"];
            a33 = rec.get("a33").boolean();
            a73 = rec.get("a73").boolean();
            a52 = std::string(rec.text(rec.index("a52")));
        }
    }

    // 3. the own row of the year
    Decimal allSalaries, lg2;
    bool landlordKnown = false;
    if (Table* sal = y.employee("salary")) {
        const std::vector<uint32_t> ofYear = y.ofYear(*sal);
        std::optional<uint32_t> own;
        for (uint32_t r : ofYear)
            if (rows::trimmed(sal->record(r).text("name")).empty()) {
                own = r;
                break;
            }
        if (!own) {
            const int eno = ofYear.empty() ? 1 : int(sal->record(ofYear.back()).number("eno").toInt()) + 1;
            own = y.append(*sal, {{"eno", eno}, {"code", run.code}, {"form_no", run.form}, {"year", run.year}});
        }
        const NumberFields fields(*sal);
        Amounts row(sal->record(*own), fields);
        row.at("salary") = year["salary"];
        row.at("pf_empe") = year["pf_empe"];
        for (const char* f : kSummed) row.at(f) = year[f];
        for (int i = 1; i <= 74; ++i)
            if (isDetailNumber(i)) row.at(a(i)) = year[a(i)];
        if (hraOnYear && row["a42"] > Decimal()) {
            const Decimal w = row["salary"] + row["allow1_rcd"] + row["annuity"] + row["comm_amt"];
            row.at("a74") = hraExemption(row["a42"], row["a43"], w, a73);
            row.at("a44") = row["a42"] - row["a74"];
        }
        row.at("allow_exm") = exemptAllowances(row) + row["vrs_exm"];
        row.at("allow_tax") = row["allow_amt"] - row["allow_exm"];
        row.at("n_taxable") = taxableSalary(row);
        row.at("tds12") = year["tds12"];
        row.at("tds10") = row["grat_exm"] + row["leav_exm"] + row["uncom_exm"] + row["comu_exm"] + row["vrs_exm"];
        row.at("tds11") = row["tds12"] - row["tds10"];

        Assignments w = {{"nature", 0},
                         {"commission", year["comm_amt"].isZero() ? 0 : 2},
                         {"allowance", 1},
                         {"perquisite", 1},
                         {"pf_type", pfType},
                         {"a33", a33},
                         {"a73", a73},
                         {"a52", a52}};
        if (int cat = employerCategory(run.xcat)) w.emplace_back("category", cat);
        for (const char* f : {"salary", "pf_empe", "allow_exm", "allow_tax", "n_taxable", "tds12", "tds10", "tds11"})
            w.emplace_back(f, row[f]);
        for (const char* f : kSummed) w.emplace_back(f, row[f]);
        for (int i = 1; i <= 74; ++i)
            if (isDetailNumber(i)) w.emplace_back(a(i), row[a(i)]);
        sal->replace(*own, w);
        out.rentPaid = row["a43"];
        out.rentAbove100000 = out.rentPaid > Decimal(100000);
        lg2 = row["tds11"];
        const auto ownRec = sal->record(*own);
        for (int i = 1; i <= 4 && !landlordKnown; ++i)
            landlordKnown = !rows::trimmed(ownRec.text("nlandlord" + std::to_string(i))).empty() &&
                            !rows::trimmed(ownRec.text("plandlord" + std::to_string(i))).empty();

        // 4. all employers: the own row and the other and previous employers' rows
        for (uint32_t r : ofYear) {
            if (r == *own) continue;
            const auto rec = sal->record(r);
            allSalaries += rec.number("n_taxable");
            if (rec.number("pf_type").toInt() != kUnrecognisedPf) pf80C += rec.number("pf_empe");
        }
        allSalaries += row["n_taxable"];
    }

    // 5. standard deduction
    const StandardDeduction sd = standardDeduction(ay, allSalaries);
    const Decimal stDed = regime == Regime::New ? sd.newRegime : sd.oldRegime;

    // 6. 80CCD(2), on the chapter VI-A row of the year
    const bool central = run.xcat == 1;
    if (Table* d = y.employee("ded_us80")) {
        const auto& rowsOf = y.ofYear(*d);
        if (rowsOf.empty()) {
            y.append(*d, {{"year", run.year}});
        } else {
            const Decimal stored = d->record(rowsOf.front()).number("a80hhe");
            out.va80hhe = stored;
            if (auto allowed = deduction80CCD2(ay, regime, central, year["salary"], year["pension"], stored)) {
                d->replace(rowsOf.front(), "a80hhe", *allowed);
                out.va80hhe = *allowed;
            }
        }
    }

    // 7. the salary figures of the computation
    {
        Table& as = y.zarel("assessee");
        if (auto row = y.employeeRow("assessee"))
            as.replace(*row, {{"st_ded", stDed},
                              {"lga1", sd.oldRegime},
                              {"lga2", sd.newRegime},
                              {"t_salary", allSalaries - sd.oldRegime},
                              {"lg1", year["lg1"]},
                              {"lg2", lg2}});
    }

    // 8. provident fund as an 80C item
    if (Table* rb = y.employee("rebate")) {
        const std::vector<uint32_t> ofYear = y.ofYear(*rb);
        std::vector<uint32_t> pfRows;
        for (uint32_t r : ofYear)
            if (rb->record(r).number("type").toInt() == kProvidentFundItem) pfRows.push_back(r);
        if (!pf80C.isZero()) {
            for (uint32_t r : pfRows) rb->replace(r, "amt_inv", pf80C);
            if (pfRows.empty()) {
                const int no = ofYear.empty() ? 1 : int(rb->record(ofYear.back()).number("no").toInt()) + 1;
                y.append(*rb, {{"code", run.code}, {"form_no", run.form}, {"year", run.year}, {"no", no},
                            {"type", kProvidentFundItem}, {"nature", "Provident Fund"}, {"amt_inv", pf80C}});
            }
        } else {
            for (uint32_t r : pfRows) y.remove(*rb, r);
        }
    }

    // 9. the set-off and the engine
    asetoff(run);
    if (!computedAfter) ctax(run);

    // 10. the 80C items qualified in their order, up to the cap
    const Decimal cap = cap80C(ay);
    Decimal invested, qualified;
    if (Table* rb = y.employee("rebate")) {
        const std::vector<uint32_t> ofYear = y.ofYear(*rb);
        struct Item {
            Decimal type, amt, docs;
            std::string nature;
        };
        std::vector<Item> items;
        for (uint32_t r : ofYear) {
            const auto rec = rb->record(r);
            if (rec.number("amt_inv").isZero()) continue;
            items.push_back({rec.number("type"), rec.number("amt_inv"), rec.number("docs"), rec.text("nature")});
        }
        // rewritten in place: the kept items take the year's first rows, in order
        for (size_t i = 0; i < ofYear.size(); ++i) {
            if (i >= items.size()) {
                y.remove(*rb, ofYear[i]);
                continue;
            }
            const Decimal q = Decimal::max(Decimal(), Decimal::min(items[i].amt, cap - qualified));
            invested += items[i].amt;
            qualified += q;
            rb->replace(ofYear[i], {{"code", run.code}, {"form_no", run.form}, {"year", run.year},
                                    {"no", int(i + 1)}, {"type", items[i].type}, {"nature", items[i].nature},
                                    {"amt_inv", items[i].amt}, {"qlfy_amt", q}, {"docs", items[i].docs}});
        }
    }

    // 11. the combined cap of 80C, 80CCC and 80CCD(1)
    Decimal a80ccc, a80dda;
    if (Table* d = y.employee("ded_us80")) {
        if (auto r = rows::firstOf(y.ofYear(*d))) {
            a80ccc = d->record(*r).number("a80ccc");
            a80dda = d->record(*r).number("a80dda");
        }
    }
    // the deduction form caps them with the same function
    const CombinedCap capped = combinedCap(cap, qualified, a80ccc, a80dda);
    if (capped.a80ccc != a80ccc)
        if (Table* d = y.employee("ded_us80"))
            if (auto r = rows::firstOf(y.ofYear(*d))) d->replace(*r, "a80ccc", capped.a80ccc);
    const Decimal totRebate = capped.tot_rebate;
    {
        Table& as = y.zarel("assessee");
        if (auto row = y.employeeRow("assessee"))
            as.replace(*row, {{"t_qlfy_amt", invested}, {"tot_rebate", totRebate}});
    }

    // 12. the landlords are asked for by the caller
    out.askForLandlords = regime == Regime::Old && out.rentAbove100000 && run.msalshow && !landlordKnown;
    return out;
}

}  // namespace

RollupResult setmonth(Run& run) {
    return withYearRecord(run, [&](YearRecord& y) { return setmonthIn(run, y, false); });
}

RollupResult setmonthBeforeComputing(Run& run) {
    return withYearRecord(run, [&](YearRecord& y) { return setmonthIn(run, y, true); });
}

}  // namespace tav::taxengine
