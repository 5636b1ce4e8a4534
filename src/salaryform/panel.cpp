/*
 * Fills a map from box name to amount out of the stored tables, and offers the fixed list of links
 * and the text form of an amount. PanelBoxes::fill works in stages chosen by bit flags: msalary
 * for the monthly boxes, one pass over salary for the employers' totals, then empmast and assessee
 * for the annual figures. The map lives between calls, so stages can be run separately. The first
 * two stages take a missing table as no rows, while the last opens its tables outright.
 */
#include "salaryform/panel.h"

#include <array>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "taxengine/calc.h"
#include "taxengine/engine.h"
#include "taxengine/rows.h"

namespace tav::salaryform {

namespace rows = taxengine::rows;

// An employee's own tables lie under zarel, form and code; empmast and assessee lie in zarel
// itself and are searched by year and code.
std::string EmployeeYear::employeeTable(std::string_view name) const {
    return paths::join({zarel, form, code, name});
}
std::string EmployeeYear::zarelTable(std::string_view name) const { return paths::join({zarel, name}); }

std::string boxName(int n) { return "Text" + std::to_string(n); }

// Dividing first moves the rounding to the tens: 1,234 becomes 123.4, then 123, then 1,230, while
// 1,235 becomes 123.5, then 124, then 1,240.
Decimal nearestTen(Decimal d) { return (d / Decimal(10)).rounded(0) * Decimal(10); }

// An unfilled box reads as 0, just like one filled with 0; filled() tells them apart.
Decimal PanelBoxes::value(std::string_view box) const {
    auto it = values_.find(std::string(box));
    return it == values_.end() ? Decimal() : it->second;
}

namespace {

bool blankName(std::string_view s) { return rows::trimmed(s).empty(); }

// The first row of the employee's year (a second one is never used).
std::optional<uint32_t> employeeRow(const dbf::Table& t, const EmployeeYear& who) {
    return rows::firstOf(rows::ofEmployee(t, who.year, who.code));
}

// The months the year's total counts: those of service by the employee's dates.
taxengine::ServiceMonths countedMonths(const EmployeeYear& who) {
    const auto ay = taxengine::ayOf(who.year);
    // An unreadable year, a missing empmast or an employee without a row gives the full range 1 to
    // 12, so unknown dates hide no month.
    if (!ay) return {1, 12};
    const auto t = rows::openIfThere(who.zarelTable("empmast"));
    if (!t) return {1, 12};
    const auto r = employeeRow(*t, who);
    if (!r) return {1, 12};
    const auto rec = t->record(*r);
    return taxengine::monthsOfService(*ay, rec.date("date_join"), rec.date("date_leave"));
}

}  // namespace

void PanelBoxes::fill(const EmployeeYear& who, unsigned sets) {
    using namespace boxset;
    if (sets & Months) {
        std::array<Decimal, 12> month{};
        std::array<bool, 12> seen{};
        // a month outside the months of service shows 0, as the year's total leaves it out
        const taxengine::ServiceMonths service = countedMonths(who);
        // Months outside service are marked as seen, so the loop below skips their rows and their
        // amounts stay 0. With service from month 4 to 12, a stored row for month 2 is passed
        // over.
        for (int m = 1; m <= 12; ++m) seen[size_t(m - 1)] = !service.contains(m);
        if (auto t = rows::openIfThere(who.employeeTable("msalary")))
            for (uint32_t r : rows::ofYear(*t, who.year)) {
                const auto rec = t->record(r);
                const int64_t eno = rec.number("eno").toInt();
                // The range check comes before the array access because eno is table data: 0 or 13
                // would index outside the twelve entries. Of two rows for one month the first
                // counts.
                if (eno < 1 || eno > 12 || seen[size_t(eno - 1)]) continue;
                seen[size_t(eno - 1)] = true;
                month[size_t(eno - 1)] = rec.number("n_taxable");
            }
        for (int m = 1; m <= 12; ++m) set(boxName(m), month[size_t(m - 1)]);
    }
    if (sets & (OwnTaxable | OwnGross | Previous)) {
        Decimal own, gross, previous;
        if (auto t = rows::openIfThere(who.employeeTable("salary")))
            for (uint32_t r : rows::ofYear(*t, who.year)) {
                const auto rec = t->record(r);
                // A blank name marks the own employer's row. Own rows of 400,000 and 100,000 and a
                // named row of 250,000 give 500,000 for Text33 and 250,000 for Text29.
                if (blankName(rec.text("name"))) {
                    own += rec.number("n_taxable");
                    gross += rec.number("tds12");
                } else {
                    previous += rec.number("n_taxable");
                }
            }
        if (sets & OwnTaxable) set("Text33", own);
        if (sets & OwnGross) set("Text34", gross);
        if (sets & Previous) set("Text29", previous);
    }
    // A refresh of just the monthly and salary boxes ends here, so it does not depend on assessee
    // being there.
    if (!(sets & (Assessee | Relief | Regimes))) return;

    Decimal deducted;
    {
        const dbf::Table t = dbf::Table::open(who.zarelTable("empmast"));
        if (auto r = employeeRow(t, who)) {
            const auto rec = t.record(*r);
            for (int m = 1; m <= 12; ++m) deducted += rec.number("t_ded" + std::to_string(m));
        }
    }
    const dbf::Table t = dbf::Table::open(who.zarelTable("assessee"));
    const auto r = employeeRow(t, who);
    if (!r) return;
    const auto rec = t.record(*r);
    auto n = [&](const char* f) { return rec.number(f); };
    if (sets & Assessee) {
        // Both sums serve twice: inside the total of Text14 and alone in Text27 and Text28.
        const Decimal house = n("p_in_house") + n("n_in_house");
        const Decimal other = n("in_winning") + n("p_in_other") + n("n_in_other") + n("p_in_races") +
                              n("n_in_races") + n("bf_l_r_adj");
        set("Text13", n("t_salary"));
        set("Text32", n("lga1"));
        set("Text38", n("lg2"));
        set("Text39", n("lga2"));
        set("Text14", n("club_in_2d") + n("sp_ltcapg") + house +
                          (n("n_in_specu") + n("n_in_bus_o") + n("t_bus_prof") + n("bf_l_sp_ad") + n("b_bu_l_adj") +
                           n("b_al_b_adj") + n("bf_b_d_adj") + n("bf_l_o_adj")) +
                          (n("n_scapgain") + n("t_scapgain") + n("bf_c_l_adj")) + (n("n_lcapgain") + n("t_lcapgain")) +
                          other);
        set("Text15", n("f1") + n("f2") + n("f3") + n("f4") + n("f5") + n("f6"));
        set("Text16", n("t_ded_us80"));
        set("Text17", nearestTen(n("f5") + n("sp_ltcapg") + n("in_winning")) + n("inc_nr_rat"));
        set("Text18", n("tot_in_tax"));
        set("Text31", n("rebate_88"));
        set("Text19", n("surcharge"));
        set("Text20", n("bf2"));
        set("Text21", n("tot10"));
        set("Text22", n("tds"));
        set("Text23", n("tot_ad_tax"));
        // What is left after tds and advance tax, before the salary deductions. With tot10 50,000,
        // tds 5,000 and tot_ad_tax 10,000 it is 35,000; 30,000 deducted then leaves 5,000 in
        // Text26. A negative result means more was paid than the tax.
        const Decimal due = n("tot10") - (n("tds") + n("tot_ad_tax"));
        set("Text24", due);
        set("Text25", deducted);
        set("Text26", due - deducted);
        set("Text27", house);
        set("Text28", other);
    }
    if (sets & Relief) set("Text30", n("r_89"));
    if (sets & Regimes) {
        set("Text35", n("tax_sp_rt") + n("tax_nr_rt"));
        set("Text36", n("lg4"));
        set("Text37", n("sg1"));
    }
}

const std::vector<PanelLink>& panelLinks() {
    static const std::vector<PanelLink> links = {
        {"Label2", "Income from House Property", "houseprop", false},
        {"Label20", "Click Here", "houseprop", true},
        {"Text27", "", "houseprop", true},
        {"Label18", "Income-Other Sources", "ot_sources", false},
        {"Label19", "Click Here", "ot_sources", true},
        {"Text28", "", "ot_sources", true},
        {"Label4", "Deduction u/s 80C to 80U", "ded1", false},
        {"Label15", "Click Here", "ded1", true},
        {"Text16", "", "ded1", true},
        {"Label9", "TDS / TCS (Other)", "tds16a", false},
        {"Label16", "Click Here", "tds16a", true},
        {"Text22", "", "tds16a", true},
        {"Label11", "Advance Tax", "ndeposit", false},
        {"Label22", "Click Here", "othemp", true},
        {"Command1", "Landlords Details", "landlord", true},
        {"Command2", "Click here for Total Income Detail", "115bac", true},
    };
    return links;
}

// The match is exact, including case, and an unknown control gives null. The pointer leads into
// the static list, so it stays valid and is not the caller's to free.
const PanelLink* panelLink(std::string_view control) {
    for (const PanelLink& l : panelLinks())
        if (control == l.control) return &l;
    return nullptr;
}

}  // namespace tav::salaryform

namespace tav::salaryform {

std::string panelText(Decimal amount) {
    const int64_t whole = amount.toInt();
    const bool negative = whole < 0;
    std::string digits = std::to_string(negative ? -whole : whole);
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t left = n - i;   // digits from here to the end
        out += digits[i];
        // The count includes the current digit, so commas fall where 4, 6, 8 and so on are left:
        // 1234567 gets them after the 2 and the 4, giving 12,34,567.
        if (left > 1 && (left == 4 || (left > 4 && (left - 4) % 2 == 0))) out += ',';
    }
    return negative ? "-" + out : out;
}

}  // namespace tav::salaryform
