/*
 * Works out the tax on a payment to a payee and keeps the payment documents in one table per
 * section. A payee read from ot_mast gives the rates for a date, otherPayments splits the payee's
 * other payments into untaxed and taxed sums, and taxOnAmount turns these with the threshold into
 * whole-rupee amounts. checkPayment then collects the faults, and addPayment or modifyPayment
 * writes only when there are none. Tables are opened anew for each call and no result is kept
 * between calls; the company code comes from the shell's globals. PaymentRules hands the same
 * calculations to callers as one object.
 */
#include "ledger/payment.h"

#include <algorithm>
#include <cctype>

#include "ledger/action.h"
#include "company/tablekit.h"
#include "ledger/ledger.h"
#include "masters/sectionpicker.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

namespace {

using dbf::Date;
using dbf::Table;
using dbf::Value;
namespace kit = company::kit;

// Only trims: nothing is cut to four characters, so a longer section code passes through whole.
std::string code4(std::string_view xsec) { return kit::trim(xsec); }
bool isSection(std::string_view xsec, std::string_view code) { return kit::sameText(code4(xsec), code); }

// The company code becomes a folder name, so it is checked before the path is built; a refused
// code throws DbfError, which reaches the callers of payeesOf and payeeName.
std::string otMastPath() {
    const std::string& code = shell::globals().xccode;
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    return kit::below({code, "ot_mast"});
}

using strings::padded;

// Rows of the year with this number: through the tag when the table has it.
std::vector<uint32_t> rowsWithNumber(const Table& t, std::string_view year, std::string_view dno) {
    // Both the wanted and the stored number go through documentNumber, so two spellings it makes
    // equal count as the same document.
    const std::string y = kit::trim(year), n = documentNumber(dno);
    auto matches = [&](const dbf::RecordView& r) {
        return kit::trim(r.text("year")) == y && documentNumber(r.text("dno")) == n;
    };
    std::vector<uint32_t> out;
    if (t.hasTag("yeardno")) {
        // The tag's key is the year padded to 7 characters followed by the number padded to 10.
        // Each hit is still compared field by field, so both paths apply the same test.
        for (uint32_t r : t.seekAll("yeardno", Value(padded(y, 7) + padded(n, 10))))
            if (matches(t.record(r))) out.push_back(r);
        return out;
    }
    for (uint32_t r : t.rows())
        if (matches(t.record(r))) out.push_back(r);
    return out;
}

// The record number travels with the row because modifyPayment and deletePayment address the
// stored record by it.
PaymentRow rowOf(const dbf::RecordView& r, uint32_t recno) {
    PaymentRow row;
    row.recno = recno;
    Payment& p = row.payment;
    p.dno = kit::trim(r.text("dno"));
    p.ocode = kit::trim(r.text("ocode"));
    p.oname = kit::trim(r.text("oname"));
    p.narr = kit::trim(r.text("narr"));
    p.date = r.date("date");
    p.dueDate = r.date("due_date");
    p.amount = r.number("amount");
    p.amounts = {r.number("tax"), r.number("sur"), r.number("cess")};
    p.rates = {r.number("trate"), r.number("surcharge"), r.number("cessr")};
    row.adjusted = r.number("adj_amt");
    row.challan = kit::trim(r.text("ddno"));
    row.depositDate = r.date("dp_date");
    return row;
}

// Year and number are left out on purpose: addPayment appends them itself, and modifyPayment
// therefore cannot move a document to another year or number. The adjustment fields are not
// written either. Both totals are computed from their parts here, so they cannot disagree with
// them.
dbf::Assignments fieldsOf(const Payment& p) {
    return {{"ocode", Value(kit::trim(p.ocode))},   {"oname", Value(kit::trim(p.oname))},
            {"date", Value(p.date)},               {"narr", Value(p.narr)},
            {"amount", Value(p.amount)},           {"tax", Value(p.amounts.tax)},
            {"sur", Value(p.amounts.sur)},         {"cess", Value(p.amounts.cess)},
            {"total_tds", Value(p.amounts.total())}, {"due_date", Value(p.dueDate)},
            {"trate", Value(p.rates.tax)},         {"surcharge", Value(p.rates.surcharge)},
            {"cessr", Value(p.rates.cess)},        {"total_rat", Value(p.rates.total())}};
}

bool sameYearAndCode(const dbf::RecordView& r, const std::string& year, const std::string& code) {
    return kit::trim(r.text("year")) == year && kit::trim(r.text("ocode")) == code;
}

// What the list is sorted on; equal keys keep stored order.
std::string listKey(const PaymentRow& r, SortBy order) {
    // Keys are compared as text. Dates become year, month, day strings, which sort by time, but
    // numbers sort by character, so document 10 comes before document 2.
    switch (order) {
    case SortBy::Number: return r.payment.dno;
    case SortBy::Party: return kit::upper(r.payment.oname);
    case SortBy::Date: break;
    }
    return r.payment.date.dtos();
}

// The name of the section's master of the year with this code; of several, the first
// in name order, as the payee list shows them. Through the tag when the table has it.
std::optional<std::string> payeeName(std::string_view year, std::string_view xsec, const std::string& code) {
    const std::string path = otMastPath();
    if (!Table::exists(path)) return std::nullopt;
    const Table t = Table::open(path);
    // Without the tag the whole payee list is built; it is already in name order, so the first
    // match on the code is the name wanted.
    if (!t.hasTag("yearocod")) {
        const std::vector<Payee> payees = payeesOf(year, xsec);
        const auto it = std::find_if(payees.begin(), payees.end(), [&](const Payee& m) { return m.code == code; });
        if (it == payees.end()) return std::nullopt;
        return it->name;
    }
    const std::string y = kit::trim(year), s = code4(xsec);
    std::optional<std::string> best;
    for (uint32_t r : t.seekAll("yearocod", Value(padded(y, 7) + code))) {
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text("year")) != y || kit::trim(v.text("ocode")) != code ||
            !kit::sameText(kit::trim(v.text("section")), s))
            continue;
        std::string name = kit::trim(v.text("name"));
        // Only a strictly smaller name replaces the one held, so of names equal but for case the
        // first one found stays.
        if (!best || kit::upper(name) < kit::upper(*best)) best = std::move(name);
    }
    return best;
}

// A payee without a PAN bears at least the section's no-PAN rate, or the master's own
// rate where that is higher, whatever reduction would apply.
Decimal withPanFloor(std::string_view xsec, const Payee& p, const Decimal& rate) {
    // With a floor of 20, a master's rate of 10 and a reduced rate of 1, a payee without a PAN
    // gets 20; with a master's rate of 30 it gets 30. A section without a floor leaves the rate as
    // it is.
    const std::optional<Decimal> floor = noPanRate(xsec);
    if (!floor || !isWithoutPan(p.pan)) return rate;
    return Decimal::max(rate, Decimal::max(*floor, p.trate));
}

// The rate of a full-rate payee outside section 195 on this date.
Decimal fullRate(std::string_view xsec, std::string_view year, const Payee& p, const Date& date) {
    // The master's rate times the year's factor is only the fallback; a section rate for the date
    // replaces it. The PAN floor comes last so that neither can undercut it, and it looks at the
    // master's rate without the factor: 10 at a factor of 0.75 gives 7.5, but without a PAN and
    // with a floor of 5 the result is 10.
    Decimal rate = p.trate * fullRateFactor(year, date);
    if (const std::optional<Decimal> section = sectionFullRate(xsec, date)) rate = *section;
    return withPanFloor(xsec, p, rate.rounded(3));
}

// Digits with an optional point and decimals; the decimals beyond `places` must be 0.
std::optional<Decimal> readNumber(std::string_view text, int places) {
    // A blank box counts as 0, while text that is no number gives nothing. Signs and thousands
    // separators are refused because only digits and one point pass.
    const std::string t = kit::trim(text);
    if (t.empty()) return Decimal(0);
    const size_t point = t.find('.');
    const std::string whole = t.substr(0, point), frac = point == std::string::npos ? "" : t.substr(point + 1);
    auto digits = [](const std::string& x) {
        return std::all_of(x.begin(), x.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if ((whole.empty() && frac.empty()) || !digits(whole) || !digits(frac)) return std::nullopt;
    // Surplus decimals are tolerated only as zeros: with one place allowed, 12.50 is read as 12.5
    // and 12.55 is refused instead of rounded.
    if (frac.size() > size_t(places) &&
        frac.find_first_not_of('0', size_t(places)) != std::string::npos)
        return std::nullopt;
    if (whole.size() > 18) return std::nullopt;
    // The added 0 guarantees a digit after the point, so 12 is parsed as 12.0.
    return Decimal::parse(whole + "." + frac.substr(0, std::min(frac.size(), size_t(places))) + "0");
}

}  // namespace

// A section without masters in this year leads to the master's window first, since a payment needs
// a payee. An empty string means that the year belongs to neither payment window.
std::string windowAfterPick(std::string_view year, std::string_view xsec) {
    if (masterCount(year, xsec) == 0) return masters::masterFor(xsec);
    if (isPaymentWindowYear(year)) return "npayment";
    return isEarlierPaymentYear(year) ? "payment" : "";
}

// ---- dated rules ----

Date dueDate(const Date& d, std::string_view year) {
    if (d.isEmpty()) return {};
    // March is due on 30 April, with the calendar year taken from the first four characters of the
    // year text and not from the date. The date's own year serves only when that text is shorter.
    // Those characters must be digits, or stoi throws.
    if (d.month() == 3) {
        const std::string y = kit::trim(year);
        const int closing = y.size() >= 4 ? std::stoi(y.substr(0, 4)) : d.year();
        return Date(closing, 4, 30);
    }
    // December needs its own case because the month after it would be 13: 20 December 2023 is due
    // on 7 January 2024, while 10 June 2024 is due on 7 July 2024.
    if (d.month() == 12) return Date(d.year() + 1, 1, 7);
    return Date(d.year(), d.month() + 1, 7);
}

Decimal percentOf(const Decimal& base, const Decimal& rate) {
    // base × rate is exact at four places; the division by 100 is done in whole
    // numbers so that no intermediate rounding can move a half.
    const int64_t raw = (base * rate).raw();   // value × 10^4
    // One factor of 100 is the percent, the 10000 undoes the raw scale. For 1005 at 10 the raw
    // product is 100500000; adding half the divisor gives 101000000, and the division gives 101.
    // Negative values are mirrored first, so halves move away from zero on both sides.
    constexpr int64_t kDiv = 100 * 10000;
    const int64_t whole = raw >= 0 ? (raw + kDiv / 2) / kDiv : -((-raw + kDiv / 2) / kDiv);
    return Decimal(whole);
}

// The basis decides: 1 takes the full rate, 2 the master's lower rate, 3 no tax. Another basis
// keeps the sum of the master's two rates. Surcharge and cess are filled only for basis 1 in
// section 195; otherwise they start at 0.
Rates ratesOnPick(std::string_view xsec, std::string_view year, const Payee& p, const Date& date) {
    Rates r{p.trate + p.lrate, 0, 0};
    const bool is195 = isSection(xsec, "195");
    if (p.basis == 1 && !is195) {
        r.tax = fullRate(xsec, year, p, date);
    } else if (p.basis == 1) {
        r = {p.trate + p.lrate, p.surcharge, p.cess};
    } else if (p.basis == 2) {
        r.tax = withPanFloor(xsec, p, p.lrate);
    } else if (p.basis == 3) {
        // no deduction under 197A, whatever the master holds, unless the PAN is missing
        r.tax = withPanFloor(xsec, p, 0);
    }
    return r;
}

Rates ratesOnDateChange(std::string_view xsec, std::string_view year, const Payee& p, const Date& date,
                        const Rates& current) {
    // The other bases do not depend on the date, so their rates stay, including what was typed
    // over them. For basis 1 only the tax rate is renewed; surcharge and cess keep their current
    // values.
    if (p.basis != 1) return current;
    Rates r = current;
    r.tax = isSection(xsec, "195") ? p.trate : fullRate(xsec, year, p, date);
    return r;
}

std::string thresholdQuestion(const Decimal& p0, int limit) {
    if (p0 > Decimal(0))
        return "Total Previous Payments are Rs." + std::to_string(p0.toInt()) + ". Will these exceed Rs." +
               std::to_string(limit) + "later ?";
    return "Will the Amount exceed Rs." + std::to_string(limit) + " later ?";
}

TaxOutcome taxOnAmount(std::string_view xsec, const Date& date, const Decimal& amount, Rates rates,
                       const Decimal& p0, const Decimal& p1, bool withoutPan,
                       const std::function<bool(const std::string&)>& ask) {
    // An empty date gets an empty threshold instead of a lookup; the overload called next returns
    // before it uses the threshold in that case.
    const TaxRules rules{date.isEmpty() ? Threshold() : thresholdFor(xsec, date), isSection(xsec, "195")};
    return taxOnAmount(rules, xsec, date, amount, rates, p0, p1, withoutPan, ask);
}

TaxOutcome taxOnAmount(const TaxRules& rules, std::string_view xsec, const Date& date, const Decimal& amount,
                       Rates rates, const Decimal& p0In, const Decimal& p1In, bool withoutPan,
                       const std::function<bool(const std::string&)>& ask) {
    TaxOutcome out;
    // Set already here so that the early returns hand back the rates they were given, with no
    // amounts calculated.
    out.rates = rates;
    if (date.isEmpty()) return out;   // nothing to go by until the date is given
    if (!rulesKnownFor(date)) {
        out.noRules = true;
        return out;
    }
    // the section's cuts never lower the rate of a payee without a PAN
    if (!withoutPan) {
        const Decimal cut = cutTotalRate(xsec, date, rates.total());
        // A cut applies to the total, which can no longer be split, so all of it goes into the tax
        // rate. When the total is unchanged the three parts are kept as they came.
        if (cut != rates.total()) rates = {cut, 0, 0};
    }
    out.rates = rates;
    const bool taxed = rates.tax > Decimal(0);
    // At a tax rate of 0 the earlier payments are dropped, so nothing is caught up; the threshold
    // question is not asked either.
    const Decimal p0 = taxed ? p0In : Decimal(0), p1 = taxed ? p1In : Decimal(0);
    const Threshold& th = rules.threshold;
    // Tax and the two additions have separate bases because a catch-up taxes the earlier payments
    // too, while surcharge and cess are then taken on the present payment alone. Each part is
    // rounded to whole rupees by itself.
    auto on = [&](const Decimal& taxBase, const Decimal& otherBase) {
        return Amounts{percentOf(taxBase, rates.tax), percentOf(otherBase, rates.surcharge),
                       percentOf(otherBase, rates.cess)};
    };
    // Strictly above: a payment equal to the single limit is not over it.
    const bool singleOver = th.single && amount > Decimal(*th.single);
    Amounts a;
    // With a limit of 5000000, earlier payments of 4900000 and an amount of 300000, the taxed part
    // is 200000. Had 5100000 been paid before, the excess would be 400000, and the minimum holds
    // the base to the 300000 of this payment. Below the limit the base is 0.
    if (th.excess) {
        // only the part that takes the year's payments above the limit
        const Decimal over = Decimal::min(amount, Decimal::max(0, amount + p0 + p1 - Decimal(*th.excess)));
        a = on(over, over);
    } else if (th.single && !th.limit) {
        // With a single limit and no yearly one, earlier payments play no part: each payment is
        // taxed whole or not at all.
        if (singleOver) a = on(amount, amount);
    } else if (p1.isZero() && th.limit && !(amount + p0 > Decimal(*th.limit)) && taxed) {
        // Here nothing was taxed before and the total is still within the limit. With a limit of
        // 100000, a single limit of 30000 and 40000 paid earlier, a payment of 35000 is taxed on
        // 35000 only; the earlier 40000 stays untaxed.
        if (singleOver) {
            a = on(amount, amount);   // a single payment above its limit is taxed by itself
        } else {
            // The user decides whether the limit will be passed later. Without a callback the
            // answer counts as No, and both flags are set, so a caller can tell this outcome from
            // a calculated zero.
            out.asked = true;
            if (!ask || !ask(thresholdQuestion(p0, *th.limit))) {
                out.answeredNo = true;
                return out;
            }
            // After a Yes the earlier untaxed payments join the base: 40000 before and 20000 now
            // are taxed as 60000, for surcharge and cess as well.
            a = on(amount + p0, amount + p0);
        }
    } else if (p1.isZero()) {
        // the payment takes the untaxed total over the threshold: tax catches up
        a = on(amount + p0, amount);
    } else {
        // earlier untaxed payments were carried into the first taxed document already
        a = on(amount, amount);
    }
    // Only the amounts are cleared; the rates handed back in the outcome keep their surcharge and
    // cess.
    if (!rules.surchargeAndCess) a.sur = a.cess = 0;
    out.amounts = a;
    return out;
}

// ---- boxes ----

std::optional<Decimal> readRupees(std::string_view text) {
    // A blank box gives 0 and 1500.00 gives 1500, but 1500.50 gives nothing.
    const std::optional<Decimal> d = readNumber(text, 0);
    if (!d || !fitsRupees(*d)) return std::nullopt;
    return d;
}

std::optional<Decimal> readRate(std::string_view text) {
    const std::optional<Decimal> d = readNumber(text, 3);
    if (!d || !fitsRate(*d)) return std::nullopt;
    return d;
}

bool fitsRupees(const Decimal& d) {
    // Ten nines do not fit a 32-bit int, hence the explicit 64-bit literal.
    constexpr Decimal kWidest = Decimal(int64_t(9999999999));   // ten digits
    return !d.isNegative() && d == d.rounded(0) && !(d > kWidest);
}

bool fitsRate(const Decimal& d) {
    constexpr Decimal kWidest = Decimal::fromRaw(999990);   // 99.999
    // Comparing with the rounded value refuses a fourth decimal instead of losing it: 7.500 fits,
    // 7.5005 does not. Zero fits, a negative rate does not.
    return !d.isNegative() && d == d.rounded(3) && !(d > kWidest);
}

std::string rupeesFault(std::string_view caption) {
    return std::string(caption) + " must be whole rupees of up to " + std::to_string(kRupeeDigits) +
           " digits";
}

std::string rateFault(std::string_view caption) {
    return std::string(caption) + " must be a rate of up to 99.999 with at most 3 decimals";
}

// No threshold, question or earlier payment enters here: the rates are applied to this amount
// alone, so 50000 at 2 gives 1000 even where taxOnAmount would take nothing.
Amounts amountsFromRates(const Decimal& amount, const Rates& rates, std::string_view xsec) {
    return amountsFromRates(amount, rates, isSection(xsec, "195"));
}

Amounts amountsFromRates(const Decimal& amount, const Rates& rates, bool surchargeAndCess) {
    Amounts a{percentOf(amount, rates.tax), percentOf(amount, rates.surcharge), percentOf(amount, rates.cess)};
    if (!surchargeAndCess) a.sur = a.cess = 0;
    return a;
}

// ---- documents ----

bool PaymentRow::fullyAdjusted() const { return isFullyAdjusted(payment.amounts.total(), adjusted); }

// The order matters to the user: sectionsHoldingNumber returns its finds in the order of the list
// it is given, and the notices follow it.
const std::vector<std::string>& crossCheckedSections() {
    static const std::vector<std::string> k{"194A", "194I", "194J", "194H", "194B", "194", "193",
                                            "194D", "195",  "194C", "194Q", "194R", "194S"};
    return k;
}

std::vector<std::string> sectionsHoldingNumber(std::string_view year, std::string_view xsec, std::string_view dno,
                                               const std::vector<std::string>& checked) {
    std::vector<std::string> tables = checked;
    const std::string own = code4(xsec);
    // The document's own section is checked even when the caller's list leaves it out, and is not
    // added twice when the list has it.
    if (std::none_of(tables.begin(), tables.end(), [&](const std::string& s) { return kit::sameText(s, own); }))
        tables.push_back(own);
    std::vector<std::string> out;
    for (const std::string& s : tables) {
        std::string path;
        try {
            path = sectionTablePath(s);
        } catch (const dbf::DbfError&) {
            // The own section's table is the one the payment would be written to, so its failure
            // must reach the caller. Only the path lookup is guarded; an error while opening or
            // reading a table passes through for every section.
            if (kit::sameText(s, own)) throw;
            continue;   // a section the shipped list does not hold has no table to check
        }
        if (!Table::exists(path)) continue;
        if (!rowsWithNumber(Table::open(path), year, dno).empty()) out.push_back(s);
    }
    return out;
}

std::string PaymentFaults::text() const {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "\r\n") + l;
    return s;
}

void PaymentFaults::add(std::string line, PaymentBox box) {
    // Remembers the box of the first fault only, so the order of the checks in checkPayment
    // decides which box is named.
    if (first == PaymentBox::None) first = box;
    lines.push_back(std::move(line));
}

NumberNotice numberNotice(std::string_view year, std::string_view xsec, std::string_view dno,
                          const std::vector<std::string>& checked) {
    NumberNotice n;
    // The cheap answers come first: a blank or reserved number returns before a section table is
    // opened. Otherwise there is one text for each section that holds the number, and an empty
    // notice when none does.
    if (documentNumber(dno).empty()) return {{paymenttext::Blank}, 16};
    if (isImportNumber(dno)) return {{paymenttext::Reserved}, 64};
    for (const std::string& s : sectionsHoldingNumber(year, xsec, dno, checked)) n.texts.push_back(paymenttext::Exists + s);
    if (!n.texts.empty()) n.icon = 16;
    return n;
}

PaymentFaults checkPayment(std::string_view year, std::string_view xsec, const Payment& p, bool withNumber,
                    bool* reservedNumber, const std::vector<std::string>& checked) {
    PaymentFaults f;
    // Cleared before any check so that a flag left from an earlier call cannot be mistaken for
    // this result.
    if (reservedNumber) *reservedNumber = false;
    if (withNumber) {
        const std::string n = documentNumber(p.dno);
        if (n.empty()) {
            f.add(std::string("=> ") + paymenttext::Blank, PaymentBox::Number);
        } else if (isImportNumber(n)) {
            if (reservedNumber) *reservedNumber = true;
            f.add(paymenttext::Reserved, PaymentBox::Number);
            // A reserved number ends the check with this single fault; all other faults are
            // collected together. A malformed number is reported without searching the tables for
            // it.
            return f;
        } else if (!isWellFormedNumber(n)) {
            f.add("=> Document no must be up to 10 letters or digits", PaymentBox::Number);
        } else {
            for (const std::string& s : sectionsHoldingNumber(year, xsec, n, checked))
                f.add(std::string("=> ") + paymenttext::Exists + s, PaymentBox::Number);
        }
    }
    const std::string name = kit::trim(p.oname), code = kit::trim(p.ocode);
    if (name.empty()) f.add(paymenttext::NameBlank, PaymentBox::Name);
    if (code.empty()) f.add(paymenttext::CodeBlank, PaymentBox::Code);
    if (!code.empty()) {
        // Code and name are stored side by side, so they must belong together: the name has to
        // equal the master's after trimming, including case. Where several masters share the code,
        // only the first in name order is accepted.
        const std::optional<std::string> master = payeeName(year, xsec, code);
        if (!master || *master != name) f.add(paymenttext::SelectPayee, PaymentBox::Name);
    }
    // Both ends of the year are allowed; only a date before the first day or after the last is a
    // fault.
    if (p.date.isEmpty()) {
        f.add(paymenttext::DateBlank, PaymentBox::Date);
    } else if (p.date < shell::fydate(std::string(kit::trim(year)))) {
        f.add(paymenttext::DateBefore, PaymentBox::Date);
    } else if (p.date > shell::fcdate(std::string(kit::trim(year)))) {
        f.add(paymenttext::DateAfter, PaymentBox::Date);
    }
    // The tests exclude each other, so an amount earns at most one line; zero is reported as
    // blank.
    if (p.amount.isZero()) f.add(paymenttext::AmountBlank, PaymentBox::Amount);
    else if (p.amount < Decimal(0)) f.add("=> Amount can't be negative", PaymentBox::Amount);
    else if (!fitsRupees(p.amount)) f.add("=> " + rupeesFault("Amount"), PaymentBox::Amount);
    // the stored fields hold whole rupees and rates of three decimals; nothing is rounded on the way
    const std::pair<const Decimal*, std::pair<const char*, PaymentBox>> money[] = {
        {&p.amounts.tax, {"Tax", PaymentBox::Tax}},
        {&p.amounts.sur, {"Surcharge", PaymentBox::Surcharge}},
        {&p.amounts.cess, {"Cess", PaymentBox::Cess}}};
    // The total is judged only when each part fits, which avoids a second message for the same
    // cause. It can still fail alone: 6000000000 and 5000000000 both have ten digits, their sum
    // has eleven.
    bool partsFit = true;
    for (const auto& [value, box] : money) {
        if (fitsRupees(*value)) continue;
        f.add("=> " + rupeesFault(box.first), box.second);
        partsFit = false;
    }
    if (partsFit && !fitsRupees(p.amounts.total())) f.add("=> " + rupeesFault("Total TDS"), PaymentBox::Tax);
    const std::pair<const Decimal*, std::pair<const char*, PaymentBox>> rates[] = {
        {&p.rates.tax, {"Tax Rate", PaymentBox::TaxRate}},
        {&p.rates.surcharge, {"Surcharge Rate", PaymentBox::SurchargeRate}},
        {&p.rates.cess, {"Cess Rate", PaymentBox::CessRate}}};
    for (const auto& [value, box] : rates)
        if (!fitsRate(*value)) f.add("=> " + rateFault(box.first), box.second);
    return f;
}

PaymentRefusal addPayment(std::string_view year, std::string_view xsec, const Payment& p,
                          const std::vector<std::string>& checked) {
    // The number is checked along with the rest, and this happens before the write group is
    // opened, so a refused payment never gets as far as writing.
    const PaymentFaults f = checkPayment(year, xsec, p, true, nullptr, checked);
    if (!f.ok()) return {f.text()};
    dbf::WriteGroup group(companyFolder());   // a failed write is heard, not swallowed
    Table t = Table::open(sectionTablePath(xsec));
    dbf::Assignments a = fieldsOf(p);
    a.push_back({"year", Value(kit::trim(year))});
    // Stored in the form documentNumber gives, the same form by which rowsWithNumber looks it up.
    a.push_back({"dno", Value(documentNumber(p.dno))});
    t.append(a);
    t.close();
    group.commit();
    return {};
}

std::optional<PaymentRow> findPayment(std::string_view year, std::string_view xsec, std::string_view dno) {
    const std::string path = sectionTablePath(xsec);
    if (!Table::exists(path)) return std::nullopt;
    const Table t = Table::open(path);
    const std::vector<uint32_t> r = rowsWithNumber(t, year, dno);
    if (r.empty()) return std::nullopt;
    // Should several rows carry the number, the first one found stands for the document, and
    // modifyPayment and deletePayment then act on that row alone.
    return rowOf(t.record(r.front()), r.front());
}

PaymentRefusal modifyPayment(std::string_view year, std::string_view xsec, const Payment& p) {
    const std::optional<PaymentRow> stored = findPayment(year, xsec, p.dno);
    if (!stored) return {paymenttext::NotFound};
    // Tested against the stored row, not the incoming payment, so new amounts cannot talk their
    // way past the adjustment.
    if (stored->fullyAdjusted()) return {paymenttext::NoModify};
    // The number is left unchecked: the document exists already and would be reported as a
    // duplicate of itself.
    const PaymentFaults f = checkPayment(year, xsec, p, false);
    if (!f.ok()) return {f.text()};
    dbf::WriteGroup group(companyFolder());   // a failed write is heard, not swallowed
    Table t = Table::open(sectionTablePath(xsec));
    // The record number was read through an earlier opening of the table in findPayment, so it
    // must still mean the same row here; nothing that could renumber records may come between.
    t.replace(stored->recno, fieldsOf(p));
    t.close();
    group.commit();
    return {};
}

// Refuses an unknown number and a fully adjusted document; one adjusted only in part can be
// deleted. The payment's other fields are not checked, since none of them is written.
PaymentRefusal deletePayment(std::string_view year, std::string_view xsec, std::string_view dno) {
    const std::optional<PaymentRow> stored = findPayment(year, xsec, dno);
    if (!stored) return {paymenttext::NotFound};
    if (stored->fullyAdjusted()) return {paymenttext::NoDelete};
    dbf::WriteGroup group(companyFolder());   // a failed write is heard, not swallowed
    Table t = Table::open(sectionTablePath(xsec));
    t.remove(stored->recno);
    t.close();
    group.commit();
    return {};
}

// An empty text means the document may be opened for change; otherwise the text names the deposit
// document and its date.
std::string openRefusal(const PaymentRow& row) {
    if (!row.fullyAdjusted()) return {};
    return "Amount adjusted witb Deposit Document no ( " + row.challan + " )\r\nDated " + row.depositDate.dmy() +
           " , document cannot modify/delete,\r\nTo modify/delete please RUN Cancel Adjustment ";
}

std::vector<PaymentRow> paymentList(std::string_view year, std::string_view xsec, SortBy order,
                                    std::string_view payeeCode) {
    const std::string path = sectionTablePath(xsec);
    std::vector<PaymentRow> out;
    if (!Table::exists(path)) return out;
    const Table t = Table::open(path);
    const std::string y = kit::trim(year), code = kit::trim(payeeCode);
    for (uint32_t r : t.rows()) {
        const dbf::RecordView rec = t.record(r);
        if (kit::trim(rec.text("year")) != y) continue;
        // An empty payee code switches this filter off, so the list then holds the payments of all
        // payees of the year.
        if (!code.empty() && kit::trim(rec.text("ocode")) != code) continue;
        out.push_back(rowOf(rec, r));
    }
    std::stable_sort(out.begin(), out.end(),
                     [&](const PaymentRow& a, const PaymentRow& b) { return listKey(a, order) < listKey(b, order); });
    return out;
}

size_t insertListed(std::vector<PaymentRow>& rows, PaymentRow row, SortBy order) {
    // equal keys stay in stored order, as paymentList gives them
    const std::string key = listKey(row, order);
    // The rows must already be in this same order, or the binary search lands anywhere. With
    // records 3 and 9 on one date, record 5 of that date goes between them. The key is taken
    // beforehand because the row is moved away on insertion.
    auto at = std::upper_bound(rows.begin(), rows.end(), row, [&](const PaymentRow& a, const PaymentRow& b) {
        const std::string k = listKey(b, order);
        return key < k || (key == k && a.recno < b.recno);
    });
    at = rows.insert(at, std::move(row));
    return size_t(at - rows.begin());
}

std::string lastAdded(std::string_view year, std::string_view xsec) {
    const std::string path = sectionTablePath(xsec);
    if (!Table::exists(path)) return {};
    const Table t = Table::open(path);
    const std::string y = kit::trim(year);
    const std::vector<uint32_t> rows = t.rows();
    // Walks back from the end of the table, so the last stored row of the year wins, whatever its
    // date or number.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (kit::trim(t.record(*it).text("year")) == y) return kit::trim(t.record(*it).text("dno"));
    return {};
}

Decimal previousPayments(std::string_view year, std::string_view xsec, std::string_view ocode) {
    const std::string path = sectionTablePath(xsec);
    if (!Table::exists(path)) return 0;
    const std::string y = kit::trim(year), code = kit::trim(ocode);
    // Counts taxed and untaxed payments alike and leaves no document out, so a stored document
    // being edited is part of the sum; otherPayments is the one that excludes it.
    return Table::open(path).sum("amount", [&](const dbf::RecordView& r) { return sameYearAndCode(r, y, code); });
}

std::pair<Decimal, Decimal> otherPayments(std::string_view year, std::string_view xsec, std::string_view ocode,
                                          std::string_view dno, const Date& date) {
    const std::string path = sectionTablePath(xsec);
    if (!Table::exists(path)) return {0, 0};
    const std::string y = kit::trim(year), code = kit::trim(ocode), n = documentNumber(dno);
    // Where the threshold runs by the month, only payments of the same month and year count.
    // Without a date the whole year is summed.
    const bool monthly = !date.isEmpty() && thresholdFor(xsec, date).period == Period::Month;
    // p0 gathers the payments whose stored total tax is zero and p1 the taxed ones, the split
    // taxOnAmount expects. Payments of 30000 without tax and 50000 with 1000 of tax give 30000 and
    // 50000. The document itself is skipped so that an edit does not count it twice.
    Decimal p0, p1;
    Table::open(path).forEach([&](const dbf::RecordView& r) {
        if (!sameYearAndCode(r, y, code) || documentNumber(r.text("dno")) == n) return;
        if (monthly) {
            const Date d = r.date("date");
            if (d.year() != date.year() || d.month() != date.month()) return;
        }
        (r.number("total_tds").isZero() ? p0 : p1) += r.number("amount");
    });
    return {p0, p1};
}

// ---- payees ----

std::vector<Payee> payeesOf(std::string_view year, std::string_view xsec) {
    const std::string path = otMastPath();
    std::vector<Payee> out;
    if (!Table::exists(path)) return out;
    const Table t = Table::open(path);
    const std::string y = kit::trim(year), s = code4(xsec);
    t.forEach([&](const dbf::RecordView& r) {
        if (kit::trim(r.text("year")) != y || !kit::sameText(kit::trim(r.text("section")), s)) return;
        Payee p;
        p.code = kit::trim(r.text("ocode"));
        p.name = kit::trim(r.text("name"));
        p.pan = kit::trim(r.text("panno"));
        // These are plain codes from the table, taken unchecked; ratesOnPick and ratesOnDateChange
        // branch on the basis.
        p.basis = int(r.number("tds_r_at").toInt());
        p.status = int(r.number("status").toInt());
        p.category = int(r.number("s_status").toInt());
        p.trate = r.number("trate");
        p.lrate = r.number("lrate");
        p.surcharge = r.number("surcharge");
        p.cess = r.number("cess");
        out.push_back(std::move(p));
    });
    // Sorted without regard to case, and stable, so masters of the same name stay in table order.
    // payeeName relies on this order when the tag is absent.
    std::stable_sort(out.begin(), out.end(),
                     [](const Payee& a, const Payee& b) { return kit::upper(a.name) < kit::upper(b.name); });
    return out;
}

std::vector<Payee> searchPayees(const std::vector<Payee>& payees, std::string_view text) {
    std::vector<Payee> out;
    const std::string want = strings::upper1252(text);
    // An empty search finds nobody, where a plain substring test would have matched each payee.
    // Otherwise the text may stand anywhere in the name, and the finds keep the order of the list.
    if (want.empty()) return out;
    for (const Payee& p : payees)
        if (strings::upper1252(p.name).find(want) != std::string::npos) out.push_back(p);
    return out;
}

// Builds and sorts the full payee list just to count it, so each call reads the master table
// again.
int masterCount(std::string_view year, std::string_view xsec) { return int(payeesOf(year, xsec).size()); }

// ---- the rules of the current years ----

bool PaymentRules::surchargeBoxesOpen(std::string_view xsec, std::string_view) const { return isSection(xsec, "195"); }

std::optional<bool> PaymentRules::surchargeBoxesAfterDate(std::string_view, const Date&) const { return std::nullopt; }

Rates PaymentRules::onPick(std::string_view xsec, std::string_view year, const Payee& p, const Date& date) const {
    return ratesOnPick(xsec, year, p, date);
}

Rates PaymentRules::onDateLeft(std::string_view xsec, std::string_view year, const Payee* p, const Date& date,
                               const Rates& current) const {
    // Without a payee there is no master to take a rate from, so the current rates stand.
    return p ? ratesOnDateChange(xsec, year, *p, date, current) : current;
}

TaxOutcome PaymentRules::onAmount(std::string_view xsec, const Date& date, const Decimal& amount, const Rates& rates,
                                  const Decimal& p0, const Decimal& p1, bool withoutPan,
                                  const std::function<bool(const std::string&)>& ask) const {
    // Uses the overload that looks up the threshold for the date itself; a caller with rules of
    // its own can call the other one directly.
    return taxOnAmount(xsec, date, amount, rates, p0, p1, withoutPan, ask);
}

Amounts PaymentRules::onRates(std::string_view xsec, const Date&, const Decimal& amount, const Rates& rates) const {
    return amountsFromRates(amount, rates, xsec);
}

const PaymentRules& currentPaymentRules() {
    // Made on the first call and kept until the program ends, so callers may hold the reference
    // and must not delete it.
    static const PaymentRules rules;
    return rules;
}

}  // namespace tav::ledger
