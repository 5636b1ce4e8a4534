/*
 * Keeps an employee's 80C rows for the year in the rebate table and shares the year's cap out
 * among them in row order. open comes first: it checks the year and loads the items. add, modify
 * and remove change the table and then run qualify, which reworks the qualified amounts, writes
 * the total to the assessee row and reloads the list, while setCell reloads without qualifying.
 * pick remembers the item number that a following modify or remove acts on.
 */
#include "taxengine/nrebate.h"

#include "platform/dbf/together.h"
#include "platform/dbf/table.h"
#include "taxengine/calc.h"
#include "taxengine/rows.h"
#include "taxengine/sections.h"

namespace tav::taxengine {

// Position decides the meaning: the text at index i belongs to type i + 1, so index 4 is type 5,
// the provident fund. Reordering the list would relabel rows already stored.
const std::array<const char*, kKindCount> kRebateKinds = {
    "01 Amount invested in Infrastructure \\ Power sector \\ Mutual Fund",
    "02 Life Insurance Premium",
    "03 Non Commutable Deferred Annuities",
    "04 Sum deducted by Government for Deferred Annuity",
    "05 Contribution to Statutory\\Recognised Provident Fund",
    "06 Contribution to Public Provident Fund",
    "07 Approved Superannuation Fund",
    "08 Amount deposited with Post Office Saving Bank in 10-15 year A/C",
    "09 NSC VIII Issue(NEW)",
    "10 NSC VIII Issue(Accrued Interest)",
    "11 Unit Linked Insurance Plan of Unit trust of India",
    "12 Unit Linked Insurance Plan of LIC Mutual Fund",
    "13 Notified Annuity plan of LIC",
    "14 Subscription towards Notified Units of Mutual Fund / UTI",
    "15 Contribution to Pension Fund of Notified Mutual Fund / UTI",
    "16 Subscription to Home Loan Account Scheme of National Housing Bank",
    "17 Payment made towards the cost of purchase/Const.of House Property",
    "18 Tution Fee",
    "19 Bank FD",
    "20 Sukanya Samridhi Account",
};

namespace {

// Throws for a year that cannot be read (reported as 0) as well as for one without tax rules.
Ay requireYear(const std::string& year) {
    const auto ay = ayOf(year);
    if (!ay || !hasTaxRules(*ay)) throw NoTaxRules(ay.value_or(0));
    return *ay;
}

}  // namespace

void RebateBook::load() {
    items_.clear();
    dbf::Table t = dbf::Table::open(run_.employeeTable("rebate"));
    for (uint32_t r : rows::ofYear(t, run_.year)) {
        const auto rec = t.record(r);
        items_.push_back({r, int(rec.number("no").toInt()), int(rec.number("type").toInt()),
                          rows::trimmed(rec.text("nature")), rec.number("amt_inv"), rec.number("qlfy_amt")});
    }
}

void RebateBook::open() {
    // Declared ahead of the tables, so it is destroyed after them on every way out of the
    // function.
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    // Checked before the removal below, so that a refused year loses no rows.
    requireYear(run_.year);
    {
        // The block ends this table object's life before load opens the same table again.
        dbf::Table t = dbf::Table::open(run_.employeeTable("rebate"));
        for (uint32_t r : rows::ofYear(t, run_.year))
            if (t.record(r).number("amt_inv").isZero()) t.remove(r);
    }
    load();
    total_ = Decimal();
    dbf::Table a = dbf::Table::open(run_.zarelTable("assessee"));
    // The total comes from the stored row and is not summed from the items; without a row it stays
    // zero.
    if (auto r = rows::firstOf(rows::ofEmployee(a, run_.year, run_.code))) total_ = a.record(*r).number("tot_rebate");
}

// Returns the first fault found. Amounts may run from 0 to 9999999999, both included; the form
// passes -1 for an amount it could not read, which is refused here. The length is counted in
// bytes, which equals characters in Windows-1252.
std::optional<std::string> RebateBook::check(const RebateEntry& e) const {
    if (e.type == kProvidentFundKind) return std::string(kCantAddProvident);
    if (e.type < 1 || e.type > kKindCount) return std::string("Choose the type of the investment");
    if (e.nature.size() > 40) return std::string(kNatureTooLong);
    for (Decimal v : {e.amount, e.qualified})
        if (v.isNegative() || v > Decimal(int64_t(9999999999))) return std::string(kAmountRefused);
    return std::nullopt;
}

std::optional<std::string> RebateBook::add(const RebateEntry& e) {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    if (auto fault = check(e)) return fault;
    // Called for its exception: a year without rules must stop here, before a row is appended.
    const Ay ay = requireYear(run_.year);
    (void)ay;
    {
        dbf::Table t = dbf::Table::open(run_.employeeTable("rebate"));
        const auto ofYear = rows::ofYear(t, run_.year);
        // Numbering goes on from the last row of the year and does not fill gaps: 1, 2, 5 is
        // followed by 6.
        const int no = ofYear.empty() ? 1 : int(t.record(ofYear.back()).number("no").toInt()) + 1;
        // The year holds one accrued-interest item, so a new one replaces the old. The number was
        // taken before the removal: if the old item was the last, with number 4, the new one gets
        // 5.
        if (e.type == kNscInterestKind)
            for (uint32_t r : ofYear)
                if (t.record(r).number("type").toInt() == kNscInterestKind) t.remove(r);
        t.append({{"year", run_.year}, {"no", no}, {"type", e.type}, {"nature", e.nature},
                  {"amt_inv", e.amount.rounded(0)}, {"qlfy_amt", e.qualified.rounded(0)}});
    }
    // The qualified amount just stored is provisional; qualify works it out again for all rows of
    // the year.
    qualify();
    return std::nullopt;
}

// Searches the loaded list, not the table. On a fault both the entry and the number picked earlier
// stay unchanged.
std::optional<std::string> RebateBook::pick(int no, RebateEntry* entry) {
    for (const RebateItem& i : items_) {
        if (i.no != no) continue;
        if (i.type == kProvidentFundKind) return std::string(kCantModifyProvident);
        picked_ = no;
        if (entry) *entry = {i.type, i.nature, i.amt_inv, i.qlfy_amt};
        return std::nullopt;
    }
    return std::string("No such item");
}

std::optional<std::string> RebateBook::modify(const RebateEntry& e) {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    if (e.type == kProvidentFundKind) return std::string(kCantModifyProvident);
    if (auto fault = check(e)) return fault;
    {
        dbf::Table t = dbf::Table::open(run_.employeeTable("rebate"));
        for (uint32_t r : rows::ofYear(t, run_.year))
            if (t.record(r).number("no").toInt() == picked_)
                t.replace(r, {{"type", e.type}, {"nature", e.nature}, {"amt_inv", e.amount.rounded(0)},
                              {"qlfy_amt", e.qualified.rounded(0)}});
    }
    qualify();
    picked_ = 0;
    return std::nullopt;
}

void RebateBook::remove() {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    {
        dbf::Table t = dbf::Table::open(run_.employeeTable("rebate"));
        // picked_ is 0 when nothing is picked; add numbers from 1, so 0 matches no row it stored.
        for (uint32_t r : rows::ofYear(t, run_.year))
            if (t.record(r).number("no").toInt() == picked_) t.remove(r);
    }
    qualify();
    picked_ = 0;
}

// The text is checked and converted by column before the table is opened, so a refusal leaves the
// row as it was.
std::optional<std::string> RebateBook::setCell(int no, const std::string& field, const std::string& text) {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    dbf::Value v;
    if (field == "nature") {
        if (text.size() > 40) return std::string(kNatureTooLong);
        v = text;
    } else if (field == "type") {
        const auto n = amountOfBox(text);
        if (!n || *n < Decimal(1) || *n > Decimal(kKindCount)) return std::string("Type is a number from 1 to 20");
        if (n->toInt() == kProvidentFundKind) return std::string(kCantAddProvident);
        v = *n;
    } else if (field == "amt_inv" || field == "qlfy_amt") {
        const auto n = amountOfBox(text);
        if (!n) return std::string(kAmountRefused);
        v = *n;
    } else {
        return std::string("This column cannot be changed");
    }
    // The check above refuses turning a row into a provident fund item; this one refuses touching
    // a row that already is one.
    for (const RebateItem& i : items_)
        if (i.no == no && i.type == kProvidentFundKind) return std::string(kCantModifyProvident);
    {
        dbf::Table t = dbf::Table::open(run_.employeeTable("rebate"));
        for (uint32_t r : rows::ofYear(t, run_.year))
            if (t.record(r).number("no").toInt() == no) t.replace(r, field, v);
    }
    // Reloading brings items() in line with the table; total_ and the assessee row keep their last
    // values.
    load();
    return std::nullopt;
}

// Hands out the cap in row order. With a cap of 150000, investments of 100000, 80000 and 20000
// qualify for 100000, 50000 and 0. Earlier rows therefore come first, and removing one frees room
// for those after it.
void RebateBook::qualify() {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    const Decimal cap = cap80C(requireYear(run_.year));
    Decimal total;
    {
        dbf::Table t = dbf::Table::open(run_.employeeTable("rebate"));
        for (uint32_t r : rows::ofYear(t, run_.year)) {
            const Decimal q = total < cap ? Decimal::min(t.record(r).number("amt_inv"), cap - total) : Decimal();
            total += q;
            t.replace(r, "qlfy_amt", q);
        }
    }
    total_ = total;
    dbf::Table a = dbf::Table::open(run_.zarelTable("assessee"));
    // Without an assessee row the total is kept in total_ alone.
    if (auto r = rows::firstOf(rows::ofEmployee(a, run_.year, run_.code)))
        a.replace(*r, {{"t_qlfy_amt", total}, {"tot_rebate", total}});
    a.close();
    load();
}

}  // namespace tav::taxengine
