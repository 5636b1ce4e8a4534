/*
 * Links deductions of tax to the challans they were paid by. A link is a dep_adj row plus the
 * challan's details copied onto the deduction's row, and what is pending on a deduction is its
 * total_tds less its adj_amt. The window side asks for challanLines() and deductionsFor(), whose
 * bar-separated lines readChallanLine() and readDeductionNumber() take apart again, so both ends
 * of that layout must change together. linkToChallan() joins one chosen deduction, while
 * autoAdjust() walks the challan's month; both write through writeLink() inside one write group.
 */
#include "ledger/adjust.h"

#include <algorithm>
#include <cstdio>

#include "ledger/action.h"
#include "company/tablekit.h"
#include "ledger/ledger.h"
#include "platform/dbf/table.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

namespace {

using dbf::Date;
using dbf::Table;
using dbf::Value;
namespace kit = company::kit;

using strings::padded;
std::string leftColumn(std::string_view s, size_t width) { return padded(s, width); }

}  // namespace

// The year and number are compared as given with the trimmed fields, so they must come without
// padding. Unlike findByNumber() this does not pass the number through documentNumber().
std::vector<uint32_t> linksOf(const Table& t, std::string_view year, std::string_view dno) {
    std::vector<uint32_t> rows =
        t.hasTag("yearddno") ? t.seekAll("yearddno", Value(padded(year, 7) + padded(dno, 10))) : t.rows();
    std::erase_if(rows, [&](uint32_t r) {
        if (t.isDeleted(r)) return true;
        const dbf::RecordView v = t.record(r);
        return kit::trim(v.text("year")) != year || kit::trim(v.text("ddno")) != dno;
    });
    return rows;
}

std::optional<uint32_t> findByNumber(const Table& t, std::string_view year, std::string_view dno) {
    // Both the number asked for and the stored one go through documentNumber(), so they are
    // compared in the same form. The first live row that matches wins.
    const std::string number = documentNumber(dno);
    std::vector<uint32_t> rows =
        t.hasTag("yeardno") ? t.seekAll("yeardno", Value(padded(year, 7) + padded(number, 10))) : t.rows();
    for (uint32_t r : rows) {
        if (t.isDeleted(r)) continue;
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text("year")) == year && documentNumber(v.text("dno")) == number) return r;
    }
    return std::nullopt;
}

// The challan of the section with the number.
std::optional<Challan> sectionChallan(std::string_view year, std::string_view xsec, std::string_view dno) {
    Table t = Table::open(companyTable("dp_trans"));
    std::optional<uint32_t> r = findByNumber(t, year, dno);
    if (!r) return std::nullopt;
    std::optional<ChallanRow> row = challanAt(*r);
    // The number was looked up over the whole year, so a challan of another section can turn up
    // and is turned away here.
    if (!row || row->section != storedSection(xsec)) return std::nullopt;
    return row->challan;
}

namespace {

// A deduction of 500 with adj_amt 0 has 500 pending; once linked adj_amt is 500 and nothing is
// left.
Decimal pendingOf(const dbf::RecordView& v) { return v.number("total_tds") - v.number("adj_amt"); }

// The name is compared without regard to case, the key and filter exactly. A tag that shares the
// name but has another key or filter does not count as present.
bool sameTag(const dbf::TagDef& a, const dbf::TagDef& b) {
    return kit::upper(a.name) == kit::upper(b.name) && a.key == b.key && a.filter == b.filter;
}

// The open table with the pending tag; a table made before the tag existed gets it
// now, once (its definition is kept with the table's other tags).
void holdPendingTag(Table& t) {
    // The fields are checked before the tag is made, so a table lacking one is reported by path
    // and field name.
    for (const char* field : {"year", "date", "total_tds", "adj_amt"})
        if (!t.hasField(field)) throw dbf::DbfError("Table " + t.path() + " has no field " + field);
    const std::vector<dbf::TagDef> tags = t.tags();
    if (std::none_of(tags.begin(), tags.end(), [](const dbf::TagDef& d) { return sameTag(d, kPendingTag); }))
        t.createTag(kPendingTag);
}

// Calls `take(recno)` for the deductions of the year dated within [from, to] whose
// tax is not all linked, by date and then stored order, until it returns false.
// Linked rows are never read: the tag holds only the pending ones, so the work
// follows what is still to be adjusted, not the whole year. `take` may link the row.
template <class Take>
void forEachPending(Table& t, std::string_view year, Date from, Date to, Take&& take) {
    // An empty or reversed range ends the walk before the table is given its tag.
    if (from.isEmpty() || to < from) return;
    holdPendingTag(t);
    const int yearField = t.fieldIndex("year"), dateField = t.fieldIndex("date");
    // one seek per calendar month of the range: the key is the year, then the date
    for (int y = from.year(), m = from.month(); y < to.year() || (y == to.year() && m <= to.month());) {
        // Six digits and the closing zero fit the eight bytes. A range from 1 January to 31 March
        // 2025 makes the prefixes 202501, 202502 and 202503 after the padded year.
        char month[8];
        std::snprintf(month, sizeof month, "%04d%02d", y, m);
        // The month's record numbers are collected before the loop starts, so a row that take()
        // links can leave the pending tag without upsetting the walk.
        for (uint32_t r : t.seekAll(kPendingTag.name, Value(padded(year, 7) + month), dbf::Match::Prefix)) {
            const dbf::RecordView v = t.record(r);
            const Date d = v.date(dateField);
            // The prefix brings in the whole month, so the exact days are tested here: with a
            // range from 10 April, a row of 5 April is fetched and passed over.
            if (kit::trim(v.text(yearField)) != year || d < from || d > to || pendingOf(v).isZero()) continue;
            // A false from take() ends the whole walk, not just this month.
            if (!take(r)) return;
        }
        // Both assignments belong to the if, so December is followed by January of the next year.
        if (++m > 12) m = 1, ++y;
    }
}

// The challan a deduction of the section already has a `dep_adj` row with, if any.
std::optional<std::string> linkedChallanOf(std::string_view year, std::string_view xsec, std::string_view pdno) {
    // Looks from the deduction's side of the link, by its number in pdno, where linksOf() looks
    // from the challan's side by ddno. The section is part of the match, so the same number in
    // another section does not count.
    const Table adj = Table::open(companyTable("dep_adj"));
    const std::string section = storedSection(xsec), want = kit::trim(pdno);
    const int y = adj.fieldIndex("year"), s = adj.fieldIndex("section"), p = adj.fieldIndex("pdno"),
              c = adj.fieldIndex("ddno");
    const std::vector<uint32_t> rows =
        adj.hasTag("yearpdno") ? adj.seekAll("yearpdno", Value(padded(year, 7) + padded(want, 10))) : adj.rows();
    for (uint32_t r : rows) {
        const dbf::RecordView v = adj.record(r);
        if (kit::trim(v.text(y)) == year && kit::trim(v.text(s)) == section && kit::trim(v.text(p)) == want)
            return kit::trim(v.text(c));
    }
    return std::nullopt;
}

// Writes one link; the deduction's row is `recno` of the open section table.
void writeLink(Table& section, uint32_t recno, std::string_view year, std::string_view xsec, const Challan& c,
               const std::string& bankAdd2, Decimal cheque) {
    // The tax and number are taken out first, since the same row is rewritten further down.
    const dbf::RecordView v = section.record(recno);
    const Decimal amount = v.number("total_tds");
    const std::string pdno = kit::trim(v.text("dno"));
    {
        Table adj = Table::open(companyTable("dep_adj"));
        adj.append({{"ccode", Value(shell::globals().xccode)},
                    {"year", Value(year)},
                    {"section", Value(storedSection(xsec))},
                    {"ddno", Value(c.dno)},
                    {"pdno", Value(pdno)},
                    {"adj_amt", Value(amount)},
                    {"dp_date", Value(c.dpDate)},
                    {"challan", Value(c.serial)},
                    {"bankcode", Value(c.bankCode)},
                    {"bank_name", Value(c.bankName)},
                    {"bank_add1", Value(c.bankAdd1)},
                    {"bank_add2", Value(bankAdd2)}});
    }
    // The row gets the same challan details as the link. Setting adj_amt to the full tax brings
    // its pending amount to zero, which takes it out of later walks and lists.
    section.replace(recno, {{"ddno", Value(c.dno)},
                            {"adj_amt", Value(amount)},
                            {"dp_date", Value(c.dpDate)},
                            {"challan", Value(c.serial)},
                            {"bankcode", Value(c.bankCode)},
                            {"bank_name", Value(c.bankName)},
                            {"bank_add1", Value(c.bankAdd1)},
                            {"bank_add2", Value(bankAdd2)},
                            {"chq", Value(cheque)}});
}

// bank_add2 and cheque of the challan, which Challan does not carry.
std::pair<std::string, Decimal> challanExtras(std::string_view year, std::string_view dno) {
    Table t = Table::open(companyTable("dp_trans"));
    std::optional<uint32_t> r = findByNumber(t, year, dno);
    // A challan that is not found gives an empty address and a zero cheque.
    if (!r) return {};
    return {kit::trim(t.record(*r).text("bank_add2")), t.record(*r).number("cheque")};
}

}  // namespace

// Works on whole amounts, and zero is shown as blanks. With width 6, 250 becomes three blanks and
// "250"; a number wider than the column is returned whole rather than cut.
std::string amountColumn(Decimal amount, int width) {
    const int64_t whole = amount.toInt();
    if (whole == 0) return std::string(size_t(width), ' ');
    std::string s = std::to_string(whole);
    return s.size() >= size_t(width) ? s : std::string(size_t(width) - s.size(), ' ') + s;
}

std::string textColumn(std::string_view text, int width) { return padded(text, size_t(width)); }

// The first three quarters fall in the calendar year in which the financial year opens and the
// fourth in the one in which it closes. For 2024 to 2025 the fourth runs from 1 January to 31
// March 2025. An unknown quarter gives empty dates, which callers test for.
std::pair<Date, Date> quarterRange(std::string_view year, int month) {
    const int y = shell::fydate(std::string(year)).year();
    const int next = shell::fcdate(std::string(year)).year();
    switch (quarterOfMonth(month)) {
    case 1: return {Date(y, 4, 1), Date(y, 6, 30)};
    case 2: return {Date(y, 7, 1), Date(y, 9, 30)};
    case 3: return {Date(y, 10, 1), Date(y, 12, 31)};
    case 4: return {Date(next, 1, 1), Date(next, 3, 31)};
    default: return {};
    }
}

std::pair<Date, Date> monthRange(std::string_view year, int month) {
    if (month < 1 || month > 12) return {};
    // Months count from April: 1 is April, 9 is December, and 10 is January of the closing year.
    // The last day comes from the calendar, so month 11 ends on 29 February in a leap year.
    const int calendar = month <= 9 ? month + 3 : month - 9;
    const int y = month <= 9 ? shell::fydate(std::string(year)).year() : shell::fcdate(std::string(year)).year();
    return {Date(y, calendar, 1), Date(y, calendar, Date::daysInMonth(y, calendar))};
}

Decimal challanBalance(std::string_view year, std::string_view xsec, const Challan& c) {
    Table t = Table::open(companyTable("dep_adj"));
    Decimal linked;
    const std::string section = storedSection(xsec);
    // A consolidated challan can be linked to deductions of different sections, so its links are
    // added up whatever their section. For other challans just the links of their own section
    // count.
    const bool everySection = section == "CONS";
    for (uint32_t r : linksOf(t, year, c.dno))
        if (everySection || kit::trim(t.record(r).text("section")) == section) linked += t.record(r).number("adj_amt");
    // An adjustable 1000 with links of 300 and 450 leaves 250.
    return c.adjustable() - linked;
}

std::vector<ChallanLine> challanLines(std::string_view year, std::string_view xsec) {
    std::vector<ChallanLine> out;
    for (const ChallanRow& row : challansOf(year, xsec)) {
        const Challan& c = row.challan;
        // Interest is part of what was deposited but is kept out of the balance, as it cannot be
        // used for deductions.
        ChallanLine l{c.dno, c.dpDate, c.adjustable() + c.interest, challanBalance(year, xsec, c), c.interest, c.month,
                      {}};
        // a consolidated challan stays listed when fully linked
        if (l.balance == Decimal(0) && storedSection(xsec) != "CONS") continue;
        // Six columns in this order are what readChallanLine() expects, counting the bars.
        l.text = leftColumn(c.dno, 10) + "|" + leftColumn(c.dpDate.dmy(), 10) + "|" + amountColumn(l.deposited) + "|" +
                 amountColumn(l.balance) + "|" + amountColumn(l.interest) + "|" + amountColumn(Decimal(c.month), 2);
        out.push_back(std::move(l));
    }
    return out;
}

std::optional<ChallanLine> readChallanLine(std::string_view line) {
    std::vector<std::string> cols;
    size_t start = 0;
    while (true) {
        const size_t bar = line.find('|', start);
        cols.push_back(kit::trim(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // A line with more or fewer columns, or without a challan number, is refused as a whole.
    if (cols.size() != 6 || cols[0].empty()) return std::nullopt;
    // The date and the deposited amount are not read back and keep their defaults. The balance is
    // the whole figure shown in the line, and a blank column reads as zero.
    ChallanLine l;
    l.dno = cols[0];
    l.balance = Decimal::parseOrZero(cols[3]);
    l.interest = Decimal::parseOrZero(cols[4]);
    l.month = int(Decimal::parseOrZero(cols[5]).toInt());
    l.text = std::string(line);
    return l;
}

std::string readDeductionNumber(std::string_view line) {
    // date | amount | number | name
    if (line.size() < 32) return {};
    return kit::trim(line.substr(22, 10));
}

// Lists the pending deductions of the whole quarter the month belongs to, where autoAdjust() keeps
// to the single month. A bad month or a limit of zero or less gives an empty list before the table
// is opened.
std::vector<DeductionLine> deductionsFor(std::string_view year, std::string_view xsec, int month, Decimal balance,
                                         int limit) {
    std::vector<DeductionLine> out;
    const auto [from, to] = quarterRange(year, month);
    if (from.isEmpty()) return out;
    if (limit <= 0) return out;
    Table t = Table::open(sectionTablePath(xsec));
    forEachPending(t, year, from, to, [&](uint32_t r) {
        const dbf::RecordView v = t.record(r);
        // A deduction too large for the balance is skipped without ending the walk, as a later,
        // smaller one may still fit. It does not count towards the limit.
        if (pendingOf(v) > balance) return true;
        DeductionLine l{kit::trim(v.text("dno")), v.date("date"), v.number("total_tds"), kit::trim(v.text("oname")), {}};
        l.text = leftColumn(l.date.dmy(), 10) + "|" + amountColumn(l.totalTds) + "|" + leftColumn(l.dno, 10) + "|" +
                 l.oname;
        out.push_back(std::move(l));
        return int(out.size()) < limit;
    });
    return out;
}

// The plain case, where the challan and the deduction belong to the same section.
ChallanRefusal linkDeduction(std::string_view year, std::string_view xsec, std::string_view challanDno,
                      std::string_view deductionDno) {
    return linkToChallan(year, xsec, xsec, challanDno, deductionDno);
}

// The challan and the deduction may come from different sections, as with a challan stored under
// CONS: the first section finds the challan and its balance, the second the deduction's table. The
// refusals return before a link is written, and an empty one means the link was stored.
ChallanRefusal linkToChallan(std::string_view year, std::string_view challanSection, std::string_view xsec,
                             std::string_view challanDno, std::string_view deductionDno) {
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    const std::optional<Challan> c = sectionChallan(year, challanSection, challanDno);
    if (!c) return {"The challan " + std::string(challanDno) + " is not one of this section."};
    Table t = Table::open(sectionTablePath(xsec));
    const std::optional<uint32_t> r = findByNumber(t, year, deductionDno);
    if (!r) return {"The deduction " + std::string(deductionDno) + " is not in this section."};
    const dbf::RecordView v = t.record(*r);
    const Decimal total = v.number("total_tds");
    if (total == Decimal(0)) return {"The deduction " + std::string(deductionDno) + " has no tax to adjust."};
    if (pendingOf(v) == Decimal(0))
        return {"The deduction " + std::string(deductionDno) + " is already adjusted."};
    // one link a deduction: rows already there count even when its own mark is missing
    if (const std::optional<std::string> linked = linkedChallanOf(year, xsec, deductionDno))
        return {"The deduction " + std::string(deductionDno) + " is already linked to challan " + *linked + "."};
    // A deduction is not split over challans, so one with 700 pending is refused by a challan with
    // 650 left.
    if (pendingOf(v) > challanBalance(year, challanSection, *c))
        return {"The deduction " + std::string(deductionDno) + " exceeds the challan's unadjusted balance."};
    const auto [add2, cheque] = challanExtras(year, c->dno);
    writeLink(t, *r, year, xsec, *c, add2, cheque);
    group.commit();
    return {};
}

// Returns how many deductions were linked. An unknown challan, a month outside 1 to 12 or a
// balance already used up gives 0 with nothing written.
int autoAdjust(std::string_view year, std::string_view xsec, std::string_view challanDno) {
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    const std::optional<Challan> c = sectionChallan(year, xsec, challanDno);
    if (!c) return 0;
    Decimal remaining = challanBalance(year, xsec, *c);
    const auto [from, to] = monthRange(year, c->month);
    if (from.isEmpty() || remaining <= Decimal(0)) return 0;
    // plain names: the lambda below captures them
    const std::pair<std::string, Decimal> extras = challanExtras(year, c->dno);
    const std::string& add2 = extras.first;
    const Decimal cheque = extras.second;
    Table t = Table::open(sectionTablePath(xsec));
    int linked = 0;
    forEachPending(t, year, from, to, [&](uint32_t r) {
        const dbf::RecordView v = t.record(r);
        // With 1000 left and deductions of 600, 500 and 400, the first is linked and leaves 400,
        // the second is passed over, and the third brings the balance to zero and ends the walk
        // with 2 linked.
        if (pendingOf(v) > remaining) return true;   // first fit in date order
        // A dep_adj row already there rules the deduction out even if its own adj_amt still shows
        // it as pending.
        if (linkedChallanOf(year, xsec, kit::trim(v.text("dno")))) return true;
        const Decimal total = v.number("total_tds");
        writeLink(t, r, year, xsec, *c, add2, cheque);
        remaining -= total;
        ++linked;
        return remaining != Decimal(0);
    });
    group.commit();
    return linked;
}

}  // namespace tav::ledger
