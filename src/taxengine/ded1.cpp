/*
 * Keeps the chapter VI-A deductions of one employee and year: which sections are offered, how each
 * is entered, and the stored, capped and totalled amounts. boxes_ mirrors the tables in the order
 * of ded1Boxes, the first box coming from the employee's assessee row and the rest from the
 * ded_us80 row. open() has to succeed first, because it sets ay_, which the caps and the year
 * tests of the later calls use. storeInline() changes only the table, so recompute() must run
 * before the boxes and the stored total show a new amount.
 */
#include "taxengine/ded1.h"

#include "platform/dbf/together.h"
#include "platform/dbf/table.h"
#include "taxengine/rows.h"
#include "taxengine/sections.h"

namespace tav::taxengine {
namespace {

// Whether an entry of the list is offered, by year: each row holds until the next.
struct Offered {
    // A section that ends needs a further row with false at its first year without it, as k80CCF
    // has for 2013; otherwise the last row goes on holding.
    Ay from;
    bool on;
    const char* source;
};
using Span = std::vector<Offered>;
// A year without a row counts as not offered; nothing is thrown, unlike the lookups of amounts.
bool has(const Span& rows, Ay ay) {
    const Offered* r = calendar::ruleFor(rows, ay);
    return r && r->on;
}
// 80CCD(1) and 80CCD(2) in place of 80CCD and 80CCF
const Span kNps = {{2010, false, "s. 80CCD"}, {2015, true, "s. 80CCD(1) and (2), Finance (No. 2) Act 2014"}};
const Span k80CCG = {{2010, false, "no s. 80CCG"}, {2013, true, "s. 80CCG, Finance Act 2012"}};
const Span k80TTB = {{2010, false, "no s. 80TTB"}, {2019, true, "s. 80TTB, Finance Act 2018"}};
const Span k80EE = {{2010, false, "no s. 80EE"}, {2014, true, "s. 80EE, Finance Act 2013"}};
const Span k80CCD1B = {{2010, false, "no s. 80CCD(1B)"}, {2016, true, "s. 80CCD(1B), Finance Act 2015"}};
const Span k80EEA = {{2010, false, "no s. 80EEA"}, {2020, true, "s. 80EEA and s. 80EEB, Finance (No. 2) Act 2019"}};
// the 80CCF dialog
const Span k80CCF = {{2010, false, "no s. 80CCF"}, {2011, true, "s. 80CCF"}, {2013, false, "s. 80CCF ended"}};
// The sense is reversed: true, in 2013 and 2014, means that the employer's box is closed to entry.
const Span kNoEmployerBox = {{2010, false, "s. 80CCD(2) or s. 80CCF"}, {2013, true, "neither s. 80CCF nor s. 80CCD(2) in the list"},
                             {2015, false, "s. 80CCD(2)"}};

// The cap of the 80CCD(1) box by year.
struct CapRow {
    Ay from;
    int cap;
    const char* source;
};
// Separate from the table behind cap80C, though the figures are the same; a new cap has to be
// entered in both.
const std::vector<CapRow> k80CCD1Caps = {{2010, 100000, "s. 80CCE"}, {2015, 150000, "s. 80CCE, Finance (No. 2) Act 2014"}};

}  // namespace

// An empty date of birth never counts as 60, so it gives 80TTA. The test for 60 already covers
// those of 80.
const char* savingsSection(Ay ay, const dbf::Date& dob) {
    return has(k80TTB, ay) && (ssenior(dob, ay) || susenior(dob, ay)) ? "80TTB" : "80TTA";
}

// The numbers are fixed names for the sections, not positions: a year that leaves out a section
// leaves a gap, and 3 and 4 keep their number while their label changes. ded1Choose takes the same
// numbers, and each is one more than the section's index in ded1Boxes.
std::vector<Ded1Section> ded1Sections(Ay ay, const dbf::Date& dob) {
    std::vector<Ded1Section> s = {{1, "80C"}, {2, "80CCC"}};
    s.push_back({3, has(kNps, ay) ? "80CCD(1)" : "80CCD"});
    s.push_back({4, has(kNps, ay) ? "80CCD(2)" : "80CCF"});
    for (Ded1Section e : std::initializer_list<Ded1Section>{{5, "80D"},   {6, "80DD"},    {7, "80DDB"}, {8, "80E"},
                                                          {9, "80G"},   {10, "80GG"},   {11, "80GGA "}, {12, "80GGC"},
                                                          {13, "80U"}})
        s.push_back(e);
    if (has(k80CCG, ay)) s.push_back({14, "80CCG"});
    s.push_back({15, savingsSection(ay, dob)});
    if (has(k80EE, ay)) s.push_back({16, "80EE"});
    if (has(k80CCD1B, ay)) s.push_back({17, "80CCD(1B)"});
    if (has(k80EEA, ay)) {
        s.push_back({18, "80EEA"});
        s.push_back({19, "80EEB"});
    }
    return s;
}

// The third text, where there is one, names a field that storeInline handles. Section 4 changes
// with the year: only in 2011 and 2012 does it carry "80ccf" as well. An unknown number gives an
// empty choice.
Ded1Choice ded1Choose(int no, Ay ay) {
    switch (no) {
    case 1: return {"Deduction in respect of Investment in Bonds/PPF/NSC/LIC Etc..", "nrebate", ""};
    case 2: return {"Deduction in respect of contribution to certain Pension Funds.", "80ccc", ""};
    case 3: return {"Deduction in respect of contribution to certain Pension Funds.", "", "a80dda"};
    case 4:
        return {has(kNps, ay) ? "Deduction in respect of NPS EMPLOYER CONTRIBUTION."
                             : "Deduction in respect of Infrastructure Bond.",
                has(k80CCF, ay) ? "80ccf" : "", "a80hhe"};
    case 5: return {"Deduction in respect of Medical Insurance Premia.", "80d", ""};
    case 6: return {"Deduction in respect of Medical treatment, etc.of Handicapped dependents.", "80dd", ""};
    case 7: return {"Deduction in respect of Medical treatment etc.", "80ddb", ""};
    case 8: return {"Deduction in respect of repayment of Loan taken for higher education.", "80e", ""};
    case 9: return {"Deduction in respect of donations to certain Funds, Charitable Institutions.", "", "a80g"};
    case 10: return {"Deduction in respect of rents paid.", "80gg", ""};
    case 11: return {"Deduction in respect of donations for scientific research or rural development.", "", "a80gga"};
    case 12: return {"Deduction in respect of contribution given by any person to political parties.", "", "a80m"};
    case 13: return {"Deduction in the case of Permanent Physical Disability (Including Blindness).", "80u", ""};
    case 14: return {"Deduction in the case of First Time Investor.", "80ccg", ""};
    case 15: return {"Deduction in the case of Saving Fund.", "", ""};
    case 16: return {"Deduction in the case of Interest on Loan.", "80ee", ""};
    case 17: return {"Deduction in the case of New Pension Scheme Additional.", "80ccd1b", ""};
    case 18: return {"Deduction in the case of Interest on Housing Loan.", "80eea", ""};
    case 19: return {"Deduction in the case of Interest on Electric Vehicle.", "80eeb", ""};
    default: return {};
    }
}

// The order matters: load() takes index 0 from the assessee table and reads the others by field
// name from ded_us80.
const std::array<Ded1Box, kDed1Boxes>& ded1Boxes() {
    static const std::array<Ded1Box, kDed1Boxes> b = {{{"80 C", "tot_rebate"},
                                                       {"80 CCC", "a80ccc"},
                                                       {"80 CCD(1)", "a80dda"},
                                                       {"80 CCD(2)", "a80hhe"},
                                                       {"80 D", "a80d"},
                                                       {"80 DD", "a80dd"},
                                                       {"80 DDB", "a80ddb"},
                                                       {"80 E", "a80e"},
                                                       {"80 G", "a80g"},
                                                       {"80 GG", "a80gg"},
                                                       {"80 GGA", "a80gga"},
                                                       {"80 GGC", "a80m"},
                                                       {"80 U", "a80u"},
                                                       {"80 CCG", "hhea2"},
                                                       {"80TTA", "hhea4"},
                                                       {"80 EE", "hhea6"},
                                                       {"80 CCD(1B)", "hhea8"},
                                                       {"80 EEA", "hhea9"},
                                                       {"80 EEB", "hhea10"}}};
    return b;
}

// 80CCD(1) has first call on the cap, then 80CCC, and 80C gets what is left. With a cap of 150000,
// amounts of 50000, 20000 and 120000 leave 80C at 80000. If 80CCD(1) is 140000, 80CCC falls from
// 20000 to 10000 and 80C to zero.
CombinedCap combinedCap(Decimal cap, Decimal qualified80C, Decimal a80ccc, Decimal a80dda) {
    CombinedCap c{a80ccc, qualified80C};
    if (a80dda + c.a80ccc >= cap) c.a80ccc = Decimal::max(Decimal(), cap - a80dda);
    if (c.tot_rebate + c.a80ccc + a80dda > cap) c.tot_rebate = Decimal::max(Decimal(), cap - (c.a80ccc + a80dda));
    return c;
}

Decimal cap80CCD1(Ay ay) {
    if (const CapRow* r = calendar::ruleFor(k80CCD1Caps, ay)) return Decimal(r->cap);
    throw NoTaxRules(ay);
}

bool inlineStaysEnabled(const std::string& field, Ay ay) { return field == "a80hhe" && !has(kNoEmployerBox, ay); }

// A field name that is not in the list gives zero, the same as an empty box, so a misspelt name
// goes unnoticed.
Decimal Ded1::box(const std::string& field) const {
    for (size_t i = 0; i < ded1Boxes().size(); ++i)
        if (field == ded1Boxes()[i].field) return boxes_[i];
    return Decimal();
}

Decimal Ded1::total() const {
    Decimal t;
    for (Decimal b : boxes_) t += b;
    return t;
}

// Can write as well as read: the year's ded_us80 row is added when missing, so that later calls
// find one to change. Both callers hold a StoredAtEnd for this reason. Without an assessee row
// boxes_[0] keeps its former value.
void Ded1::load() {
    dbf::Table a = dbf::Table::open(run_.zarelTable("assessee"));
    if (auto r = rows::firstOf(rows::ofEmployee(a, run_.year, run_.code))) boxes_[0] = a.record(*r).number("tot_rebate");
    a.close();
    dbf::Table d = dbf::Table::open(run_.employeeTable("ded_us80"));
    auto row = rows::firstOf(rows::ofYear(d, run_.year));
    if (!row) row = d.append({{"year", run_.year}});
    const auto rec = d.record(*row);
    for (size_t i = 1; i < ded1Boxes().size(); ++i) boxes_[i] = rec.number(ded1Boxes()[i].field);
}

// Stores the sum of boxes_ as they stand, so they must be loaded first; without an assessee row
// nothing is written.
void Ded1::writeTotal() {
    dbf::Table a = dbf::Table::open(run_.zarelTable("assessee"));
    if (auto r = rows::firstOf(rows::ofEmployee(a, run_.year, run_.code))) a.replace(*r, "t_ded_us80", total());
}

std::optional<std::string> Ded1::open() {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    const auto ay = ayOf(run_.year);
    // Tested before a table is touched, so a year without rules leaves the data unchanged and ay_
    // unset by this call.
    if (!ay || !hasTaxRules(*ay)) return noTaxRulesMessage(run_.year);
    ay_ = *ay;
    load();
    writeTotal();
    return std::nullopt;
}

void Ded1::activate() { ctax(run_); }

// Starts again from the qualifying 80C amount, applies the combined cap, stores the results and
// reloads the boxes. ctax runs first, before t_qlfy_amt is read. Each table object ends with its
// block, before the next one is opened.
void Ded1::recompute() {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    ctax(run_);
    Decimal qualified;
    {
        dbf::Table a = dbf::Table::open(run_.zarelTable("assessee"));
        if (auto r = rows::firstOf(rows::ofEmployee(a, run_.year, run_.code))) {
            qualified = a.record(*r).number("t_qlfy_amt");
            // Puts the uncapped amount in place first; the capped one replaces it further down,
            // once the ded_us80 amounts are known.
            a.replace(*r, "tot_rebate", qualified);
        }
    }
    Decimal a80ccc, a80dda;
    {
        dbf::Table d = dbf::Table::open(run_.employeeTable("ded_us80"));
        if (auto r = rows::firstOf(rows::ofYear(d, run_.year))) {
            a80ccc = d.record(*r).number("a80ccc");
            a80dda = d.record(*r).number("a80dda");
            const CombinedCap c = combinedCap(cap80C(ay_), qualified, a80ccc, a80dda);
            // The reduced amount overwrites the entered one, so a later recompute starts from the
            // lower figure and does not bring the old one back.
            if (c.a80ccc != a80ccc) d.replace(*r, "a80ccc", c.a80ccc);
            qualified = c.tot_rebate;
        } else {
            // Without a deductions row the other two amounts count as zero and 80C alone is held
            // to the cap.
            qualified = combinedCap(cap80C(ay_), qualified, {}, {}).tot_rebate;
        }
    }
    {
        dbf::Table a = dbf::Table::open(run_.zarelTable("assessee"));
        if (auto r = rows::firstOf(rows::ofEmployee(a, run_.year, run_.code))) a.replace(*r, "tot_rebate", qualified);
    }
    load();
    // load() skips this box when there is no assessee row; setting it here keeps an old amount out
    // of the total.
    boxes_[0] = qualified;
    writeTotal();
}

// Returns a message when the amount or the field is refused, otherwise nothing. The field name
// goes straight to the table, so the branches below let through only the five fields meant for
// direct entry.
std::optional<std::string> Ded1::storeInline(const std::string& field, Decimal value) {
    dbf::StoredAtEnd storedAtEnd(run_.company);   // whole, and a failed write heard
    // Takes whole rupees from 0 to ten digits; 1234.50 is refused, not rounded.
    if (value.isNegative() || value > Decimal(int64_t(9999999999)) || value != value.rounded(0))
        return std::string(kAmountRefused);
    Decimal stored = value;
    if (field == "a80dda") {
        // Lowered without a message: 200000 entered for 2026 is stored as 150000.
        stored = Decimal::min(value, cap80CCD1(ay_));
    } else if (field == "a80hhe") {
        // Before 2015 the entry is ignored and reported as success, which keeps the stored amount
        // from being overwritten.
        if (!has(kNps, ay_)) return std::nullopt;   // the box shows the 80CCF amount then
    } else if (field != "a80g" && field != "a80gga" && field != "a80m") {
        return std::string("This box takes no amount");
    }
    dbf::Table d = dbf::Table::open(run_.employeeTable("ded_us80"));
    if (auto r = rows::firstOf(rows::ofYear(d, run_.year))) d.replace(*r, field, stored);
    return std::nullopt;
}

// Runs ctax a last time, after amounts that storeInline may have written since the last recompute.
void Ded1::close() { ctax(run_); }

}  // namespace tav::taxengine
