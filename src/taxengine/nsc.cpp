/*
 * Keeps an employee's certificates in the `nnsc` table, one row for a purchase period, and works
 * out the interest they earn in the open year. open() must run first: it rebuilds a table of
 * another layout, brings the stored interest up to date and fills rows_ with the rows that have a
 * rate for the year. setAmount(), the totals and handOver() then work on rows_, whose recno leads
 * back to the table row. setAmount() writes to both rows_ and the table, so that the two stay in
 * step.
 */
#include "taxengine/nsc.h"

#include <algorithm>

#include "platform/dbf/together.h"
#include "platform/dbf/table.h"
#include "schema/schema.h"
#include "taxengine/calc.h"
#include "taxengine/rows.h"
#include "taxengine/sections.h"

namespace tav::taxengine {
namespace {

std::string two(int n) {
    n %= 100;
    return std::string(n < 10 ? "0" : "") + std::to_string(n);
}

Decimal tenths(int t) { return Decimal::fromRaw(int64_t(t) * 1000); }

// The certificates' yearly rates by the date of purchase, split at 1 April so that
// every period lies within one financial year.
std::vector<NscPeriod> splitByYear(std::initializer_list<NscPeriod> spans) {
    std::vector<NscPeriod> out;
    for (const NscPeriod& s : spans) {
        dbf::Date from = s.from;
        while (from <= s.to) {
            // January to March belong to the year begun the April before, so a span from 1 Jan
            // 2018 to 30 Sep 2018 is cut into a part up to 31 Mar 2018 and one from 1 Apr 2018.
            const int fyStart = from.month() >= 4 ? from.year() : from.year() - 1;
            const dbf::Date fyEnd(fyStart + 1, 3, 31);
            const dbf::Date to = std::min(fyEnd, s.to);
            out.push_back({from, to, s.annualRate});
            from = to.addDays(1);
        }
    }
    return out;
}

Ay requireYear(const std::string& year) {
    const auto ay = ayOf(year);
    if (!ay || !hasTaxRules(*ay)) throw NoTaxRules(ay.value_or(0));
    return *ay;
}

}  // namespace

// The count comes from the schema, so a schema that gains a year's column makes open() see the
// stored table as outdated and rebuild it.
int nnscFieldCount() { return int(schema::table("nnsc", schema::Folder::Employee).fields.size()); }

std::string nscRateColumn(const std::string& year) {
    const auto ay = ayOf(year);
    return ay ? "AY" + two(*ay) + "_" + two(*ay + 1) : std::string();
}

// Built on the first call and kept. The start dates must differ from one another, since rebuild()
// carries the amounts over by start date.
const std::vector<NscPeriod>& nscPeriods() {
    using dbf::Date;
    static const std::vector<NscPeriod> p = splitByYear({
        {Date(2003, 4, 1), Date(2011, 11, 30), tenths(80)},
        {Date(2011, 12, 1), Date(2012, 3, 31), tenths(84)},
        {Date(2012, 4, 1), Date(2013, 3, 31), tenths(86)},
        {Date(2013, 4, 1), Date(2016, 3, 31), tenths(85)},
        {Date(2016, 4, 1), Date(2016, 9, 30), tenths(81)},
        {Date(2016, 10, 1), Date(2017, 3, 31), tenths(80)},
        {Date(2017, 4, 1), Date(2017, 6, 30), tenths(79)},
        {Date(2017, 7, 1), Date(2017, 12, 31), tenths(78)},
        {Date(2018, 1, 1), Date(2018, 9, 30), tenths(76)},
        {Date(2018, 10, 1), Date(2019, 6, 30), tenths(80)},
        {Date(2019, 7, 1), Date(2020, 3, 31), tenths(79)},
        {Date(2020, 4, 1), Date(2022, 12, 31), tenths(68)},
        {Date(2023, 1, 1), Date(2023, 3, 31), tenths(70)},
        {Date(2023, 4, 1), Date(2026, 3, 31), tenths(77)},
    });
    return p;
}

// Example: a period from 1 Oct 2018 at 8 percent has bought = 2018. For ay 2021 k is 2, so 100
// grows once to 108 and the second year's interest is 8.64; for ay 2019 k is 0 and the result is
// zero.
Decimal nscRatePer100(const NscPeriod& p, int ay) {
    // a certificate of the financial year starting in y earns its k-th year's interest
    // (k = 1..5) at the k-th anniversary, in the financial year starting in y + k
    const int bought = p.from.month() >= 4 ? p.from.year() : p.from.year() - 1;
    const int k = (ay - 1) - bought;
    if (k < 1 || k > 5) return Decimal();
    const Decimal r = p.annualRate / Decimal(100);
    Decimal grown(100);
    for (int i = 1; i < k; ++i) grown = grown * (Decimal(1) + r);
    return (grown * r).rounded(4);
}

std::string NscHandOver::message() const {
    return std::string(adding ? "Please make a new entry in Income from Other Sources/ Intrest for Rs."
                              : "Please modify entry in Income from Other Sources/ Intrest for Rs.") +
           std::to_string(all.toInt());
}

// Puts a fresh table of the schema's layout in place of the old one. The old amounts must be in
// memory before the table is created anew on the same path, or there would be nothing left to
// carry over.
void NscSheet::rebuild() {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    const std::string path = run_.employeeTable("nnsc");
    // the amounts of the old table, by purchase period
    std::vector<std::pair<dbf::Date, Decimal>> kept;
    if (dbf::Table::exists(path)) {
        dbf::Table old = dbf::Table::open(path);
        if (old.hasField("prv_f_date") && old.hasField("amt"))
            for (uint32_t r : old.rows()) {
                const auto rec = old.record(r);
                if (rec.number("amt") > Decimal()) kept.push_back({rec.date("prv_f_date"), rec.number("amt")});
            }
    }
    const schema::TableDef& def = schema::table("nnsc", schema::Folder::Employee);
    std::vector<dbf::Assignments> fresh;
    if (dbf::Table::exists(template_)) {
        dbf::Table t = dbf::Table::open(template_);
        for (uint32_t r : t.rows()) {
            const auto rec = t.record(r);
            dbf::Assignments a;
            // Only fields that the template shares with the current layout are copied, so a
            // template with fewer year columns can still be read.
            for (const dbf::FieldDef& f : def.fields)
                if (t.hasField(f.name)) a.push_back({f.name, rec.get(f.name)});
            fresh.push_back(std::move(a));
        }
    }
    // Without a template table, or with an empty one, the periods and their rates come from
    // nscPeriods().
    if (fresh.empty()) {
        for (const NscPeriod& p : nscPeriods()) {
            dbf::Assignments a = {{"prv_f_date", p.from}, {"prv_t_date", p.to}};
            for (int ay = 2005; ay <= calendar::last().ay; ++ay)
                a.push_back({"AY" + two(ay) + "_" + two(ay + 1), nscRatePer100(p, ay)});
            fresh.push_back(std::move(a));
        }
    }
    dbf::Table::invalidate(path);
    schema::createTable(def, path, false);
    dbf::Table t = dbf::Table::open(path);
    std::vector<dbf::Date> dates;
    for (dbf::Assignments& a : fresh) {
        dbf::Date from;
        for (auto& [name, value] : a) {
            // An amount or interest standing in the template is not the employee's, so both start
            // at zero; open() works the interest out again afterwards.
            if (name == "amt" || name == "ay04_05") value = Decimal();
            if (name == "prv_f_date" && value.isDate()) from = value.date();
        }
        t.append(a);
        dates.push_back(from);
    }
    // dates was filled in the order of the appends, so a position in it is also the position in
    // recs.
    const auto recs = t.rows();
    for (const auto& [date, amt] : kept) {
        auto it = std::find(dates.begin(), dates.end(), date);
        if (it != dates.end()) t.replace(recs[size_t(it - dates.begin())], "amt", amt);
    }
    t.close();
}

void NscSheet::open() {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    // The year is checked before the table is touched: a year without rules throws with nothing
    // rebuilt.
    const Ay ay = requireYear(run_.year);
    const std::string path = run_.employeeTable("nnsc");
    bool current = false;
    if (dbf::Table::exists(path)) {
        dbf::Table t = dbf::Table::open(path);
        // The number of fields alone decides whether the layout is current; a table without live
        // rows is rebuilt as well.
        current = t.fieldCount() == nnscFieldCount() && t.liveCount() > 0;
    }
    if (!current) rebuild();
    rows_.clear();
    dbf::Table t = dbf::Table::open(path);
    const std::string column = nscRateColumn(run_.year);
    if (!t.hasField(column)) throw NoTaxRules(ay);
    // every row's interest follows this year's rate, so that no stored figure rests
    // on the rate of the year it was last computed in
    for (uint32_t r : t.rows()) {
        const auto rec = t.record(r);
        const Decimal rate = rec.number(column);
        // An amount of 1500 at a rate of 8.64 gives 129.6, stored as 130. The field ay04_05 holds
        // the interest of whichever year is open.
        const Decimal interest = (rec.number("amt") * rate / Decimal(100)).rounded(0);
        if (interest != rec.number("ay04_05")) t.replace(r, "ay04_05", interest);
        // Rows with a zero rate earn nothing this year and stay out of rows_, so an index into
        // rows_ is not a table row number.
        if (!rate.isZero()) rows_.push_back({r, rec.date("prv_f_date"), rec.date("prv_t_date"), rec.number("amt"), interest, rate});
    }
}

Decimal NscSheet::totalAmount() const {
    Decimal s;
    for (const NscRow& r : rows_) s += r.amt;
    return s.rounded(0);
}

Decimal NscSheet::totalInterest() const {
    Decimal s;
    for (const NscRow& r : rows_) s += r.interest;
    return s.rounded(0);
}

// The order decides the message: 150.50 is refused as not whole, -150 as no multiple of 100, and
// -200 gets as far as the sign test. Zero passes, which lets a row be cleared.
std::optional<std::string> NscSheet::checkAmount(Decimal amount) const {
    if (amount != amount.rounded(0) || Decimal::abs(amount) > Decimal(int64_t(9999999999)))
        return std::string(kAmountRefused);
    if (!amount.isZero() && amount.toInt() % 100 != 0) return std::string(kNotHundreds);
    if (amount.isNegative()) return std::string(kNotPositive);
    return std::nullopt;
}

std::optional<std::string> NscSheet::setAmount(size_t row, Decimal amount) {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    if (auto fault = checkAmount(amount)) return fault;
    // A negative row turned into size_t becomes huge and is refused here too.
    if (row >= rows_.size()) return std::string("No such row");
    NscRow& r = rows_[row];
    r.amt = amount;
    r.interest = (amount * r.rate / Decimal(100)).rounded(0);
    dbf::Table t = dbf::Table::open(run_.employeeTable("nnsc"));
    t.replace(r.recno, {{"amt", r.amt}, {"ay04_05", r.interest}});
    return std::nullopt;
}

NscHandOver NscSheet::handOver(bool adding) const {
    NscHandOver h;
    h.adding = adding;
    const Ay ay = requireYear(run_.year);
    // For ay 2026 the limit is 31 Mar 2021. Certificates bought from 1 Apr 2021 on are in their
    // fourth year at most and count in both sums; those of the year before are in their fifth, and
    // their interest goes into h.all alone.
    const dbf::Date after(ay - 5, 3, 31);
    Decimal recent;
    for (const NscRow& r : rows_) {
        h.all += r.interest;
        if (r.from > after) recent += r.interest;
    }
    h.for80C = recent.rounded(0);
    return h;
}

}  // namespace tav::taxengine
