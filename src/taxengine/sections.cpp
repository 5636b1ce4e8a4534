/*
 * Works out the chapter VI-A deductions that are entered section by section, and keeps them in the
 * employee's ded_us80 row for the year. The list of dialogs drives everything: the field names of
 * its inputs are both the keys of a SectionEntry and the columns read and written. loadSection
 * fills an entry from the row, and storeSection checks it, has sectionDeduction apply the limits
 * of the year and writes inputs and result together. Load 80D before storing it, since the load
 * adds the column amtinv1 where it is missing. The severity of an 80U disability and the senior
 * member of 80D are not loaded, so the caller sets them.
 */
#include "taxengine/sections.h"

#include <filesystem>
#include <algorithm>

#include "platform/dbf/together.h"
#include "platform/dbf/table.h"
#include "taxengine/rows.h"

namespace tav::taxengine {
namespace {

// One limit table per rule: each row holds from its first year until the next row.
struct Limit {
    Ay from;
    // What these amounts mean differs by table and is told above each one; those a table does not
    // use stay 0.
    Decimal a, b, c, d;
    const char* source;
};
using Limits = std::vector<Limit>;

Limit L(Ay from, const char* source, int a, int b = 0, int c = 0, int d = 0) { return {from, a, b, c, d, source}; }

// For 2018, k80D gives its 2016 row, as the next one starts in 2019. A year that no row covers
// throws, whereas a row holding 0, as in k80EE before 2017, is a valid answer of no deduction.
const Limit& limitFor(const Limits& t, Ay ay) {
    if (const Limit* l = calendar::ruleFor(t, ay)) return *l;
    throw NoTaxRules(ay);
}

// 80D: cap on the joint policy and on the senior's own policy, without (a, b) and
// with (c, d) a senior member.
const Limits k80D = {L(2010, "s. 80D", 15000, 15000, 20000, 20000),
                     L(2016, "s. 80D, Finance Act 2015", 25000, 30000, 30000, 30000),
                     L(2019, "s. 80D, Finance Act 2018", 25000, 50000, 50000, 50000)};
// 80DD and 80U: the fixed amount (a) and, for a severe disability, (b).
const Limits k80DD = {L(2010, "s. 80DD and s. 80U", 50000, 100000),
                      L(2016, "s. 80DD and s. 80U, Finance Act 2015", 75000, 125000)};
// 80DDB: the cap for a patient under 60 (a) and for a senior patient (b).
const Limits k80DDB = {L(2010, "s. 80DDB", 40000, 60000), L(2019, "s. 80DDB, Finance Act 2018", 40000, 100000)};
// 80GG: rupees per month of rent.
const Limits k80GG = {L(2010, "s. 80GG, Rule 11B", 2000), L(2017, "s. 80GG, Rule 11B from 2016", 5000)};
// 80EE: the cap (0 where the section gives nothing).
const Limits k80EE = {L(2010, "no s. 80EE", 0), L(2017, "s. 80EE, Finance Act 2016", 50000)};
// Caps that do not change within the years of the tables.
const Limits k80CCC = {L(2010, "s. 80CCC", 150000)};
// A cap that does not change still stands in a table with a first year, so that the lookup refuses
// a year without rules here as it does for the other sections.
const Limits k80CCF = {L(2010, "s. 80CCF", 20000)};
const Limits k80CCG = {L(2010, "s. 80CCG", 25000)};
const Limits k80CCD1B = {L(2010, "s. 80CCD(1B)", 50000)};
const Limits k80EEA = {L(2010, "s. 80EEA", 150000)};
const Limits k80EEB = {L(2010, "s. 80EEB", 150000)};

using K = InputKind;

const char* const kAmountInvested = "Amount Invested";
const char* const kInterestEligible = "Interest eligible for deduction";

}  // namespace

// A field never entered counts as 0, and in answer() as no, so the calculation can read an entry
// that is only partly filled.
Decimal SectionEntry::amount(const std::string& f) const {
    auto it = amounts.find(f);
    return it == amounts.end() ? Decimal() : it->second;
}
bool SectionEntry::answer(const std::string& f) const {
    auto it = answers.find(f);
    return it != answers.end() && it->second;
}

// The order of the inputs also decides which field storeSection reports first when several are
// wrong. The last name in each entry is the column that receives the deduction.
const std::vector<SectionDialog>& sectionDialogs() {
    static const std::vector<SectionDialog> d = {
        {"80ccc", "80 CCC", {{kAmountInvested, "amtinv", K::Amount}}, "a80ccc"},
        {"80ccf", "80 CCF", {{kAmountInvested, "hhda4", K::Amount}}, "a80hhe"},
        {"80d", "80 D",
         {{"Amount Invested in Joint Policy including Senior Citizen", "amtinv2", K::Amount},
          {"Amount Invested for senior citizen Seprate Policy", "amtinv1", K::Amount},
          {"Mode of Payment", "chqh", K::Mode}},
         "a80d"},
        {"80dd", "80 DD",
         {{"Handicapped Dependent", "iffull", K::YesNo},
          {"Handicapped Dependent Disability over 80%", "ifhandi", K::YesNo}},
         "a80dd"},
        {"80ddb", "80 DDB",
         {{"Suffering from specified disease (Self or dependent)", "ifsuf", K::YesNo, true},
          {"Is Patient Senior Citizen ?", "iffur", K::YesNo, true},
          {"Amount incurred (Net) ", "amtinc", K::Amount}},
         "a80ddb"},
        {"80e", "80 E",
         {{"Fullfilled conditions specified u/s 80E", "iffull3", K::YesNo, true},
          {"Interest Paid", "loanre", K::Amount}},
         "a80e"},
        {"80gg", "80 GG",
         {{"Fullfilled conditions specified u/s 80GG", "afull80gg", K::YesNo, true},
          {"Rent Paid for Months", "rentm", K::Months},
          {"Total Rent Paid", "trent", K::Amount}},
         "a80gg"},
        {"80u", "80 U", {{"Covered u/s 80U", "if80u", K::YesNo, true}}, "a80u"},
        {"80ccg", "80 CCG",
         {{"Amount Invested in Rajiv Gandhi Equity Scheme as First Time Investor", "hhea1", K::Amount}},
         "hhea2"},
        {"80ee", "80 EE", {{kInterestEligible, "hhea5", K::Amount}}, "hhea6"},
        {"80ccd1b", "80 CCD(1B)", {{kAmountInvested, "hhea7", K::Amount}}, "hhea8"},
        {"80eea", "80 EEA", {{kInterestEligible, "d6", K::Amount}}, "hhea9"},
        {"80eeb", "80 EEB", {{kInterestEligible, "d7", K::Amount}}, "hhea10"},
    };
    return d;
}

// The pointer goes into the static list, so it stays valid; an unknown name gives nullptr.
const SectionDialog* sectionDialog(std::string_view name) {
    for (const SectionDialog& d : sectionDialogs())
        if (name == d.name) return &d;
    return nullptr;
}

// Each section looks up its limit before it reads the answers, so a year without rules throws even
// where the deduction would be 0. An unknown section name gives 0 without that check. Only 80GG
// uses the income.
Decimal sectionDeduction(std::string_view name, Ay ay, const SectionEntry& e, Decimal income) {
    const auto capped = [&](const char* field, const Limits& t) { return Decimal::min(e.amount(field), limitFor(t, ay).a); };
    if (name == "80ccc") return capped("amtinv", k80CCC);
    if (name == "80ccf") return capped("hhda4", k80CCF);
    if (name == "80d") {
        const Limit& l = limitFor(k80D, ay);
        // A true answer is the mode stored as "C", and it rules out the whole deduction, both
        // policies included.
        if (e.answer("chqh")) return Decimal();
        // Each policy is capped by itself, so room left under one cap does not help the other. In
        // 2019 without a senior member, 30000 joint and 10000 own give 25000 + 10000 = 35000.
        return Decimal::min(e.amount("amtinv2"), e.seniorMember ? l.c : l.a) +
               Decimal::min(e.amount("amtinv1"), e.seniorMember ? l.d : l.b);
    }
    if (name == "80dd") {
        const Limit& l = limitFor(k80DD, ay);
        if (!e.answer("iffull")) return Decimal();
        // A fixed amount, whatever was spent: from 2016 it is 75000, or 125000 with the second
        // answer yes.
        return e.answer("ifhandi") ? l.b : l.a;
    }
    if (name == "80u") {
        const Limit& l = limitFor(k80DD, ay);
        if (!e.answer("if80u")) return Decimal();
        // Severity not yet answered counts as not severe here; storeSection asks for it before it
        // gets this far.
        return e.severe.value_or(false) ? l.b : l.a;
    }
    if (name == "80ddb") {
        const Limit& l = limitFor(k80DDB, ay);
        if (!e.answer("ifsuf")) return Decimal();
        return Decimal::min(e.amount("amtinc"), e.answer("iffur") ? l.b : l.a);
    }
    if (name == "80e") {
        // k80CCC serves only for its years: the interest itself has no cap.
        limitFor(k80CCC, ay);   // the year must have rules
        return e.answer("iffull3") ? e.amount("loanre") : Decimal();
    }
    if (name == "80gg") {
        const Decimal perMonth = limitFor(k80GG, ay).a;
        if (!e.answer("afull80gg")) return Decimal();
        // The least of the monthly limit times the months, a share of the income, and the rent
        // less a smaller share of the income. From 2017, 12 months make the first 60000. The third
        // falls below 0 when the rent is low against the income, hence the floor at 0 below.
        const Decimal least = std::min({perMonth * e.amount("rentm"), income * Decimal::fromRaw(2500),
                                        e.amount("trent") - income * Decimal::fromRaw(1000)});
        // whole rupees, as the field keeps them
        return Decimal::max(least, Decimal()).rounded(0);
    }
    // Half the investment counts, and the cap applies to that half: 40000 gives 20000, while 60000
    // gives 30000 and is cut to 25000.
    if (name == "80ccg") return Decimal::min((e.amount("hhea1") / Decimal(2)).rounded(0), limitFor(k80CCG, ay).a);
    if (name == "80ee") return capped("hhea5", k80EE);
    if (name == "80ccd1b") return capped("hhea7", k80CCD1B);
    if (name == "80eea") return capped("d6", k80EEA);
    if (name == "80eeb") return capped("d7", k80EEB);
    return Decimal();
}

std::optional<Decimal> amountOfBox(std::string_view text) {
    const std::string t = rows::trimmed(text);
    if (t.empty()) return Decimal();
    // Digits only, so a sign, a decimal point or a thousands comma is refused. Ten digits is also
    // the largest amount storeSection accepts.
    if (t.size() > 10 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return Decimal::parse(t);
}

namespace {

// Opens the table exclusively even for the check, as adding a column changes the whole table. It
// must be closed again before loadSection opens it.
void ensureAmtinv1(const std::string& path) {
    dbf::StoredAtEnd storedAtEnd(std::filesystem::path(dbf::Table::resolve(path)).parent_path().string());
    dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    if (!t.hasField("amtinv1")) t.addColumn({"amtinv1", 'N', 10, 0, true});
    t.close();
}

}  // namespace

SectionEntry loadSection(const Run& run, const SectionDialog& d) {
    const std::string path = run.employeeTable("ded_us80");
    if (std::string_view(d.name) == "80d") ensureAmtinv1(path);
    SectionEntry e;
    dbf::Table t = dbf::Table::open(path);
    const auto row = rows::firstOf(rows::ofYear(t, run.year));
    for (const SectionInput& in : d.inputs) {
        if (in.kind == InputKind::YesNo) {
            e.answers[in.field] = row && t.record(*row).boolean(t.fieldIndex(in.field));
        } else if (in.kind == InputKind::Mode) {
            // Everything but "Q" reads as true, so a blank mode or a missing row leaves 80D
            // without a deduction until the mode is changed.
            e.answers[in.field] = !(row && rows::trimmed(t.record(*row).text(in.field)) == "Q");
        } else {
            e.amounts[in.field] = row ? t.record(*row).number(in.field) : Decimal();
        }
    }
    return e;
}

// Nothing is written until all checks have passed. The outcome tells a fault, a question still to
// ask, or stored; a year without tax rules comes back as a fault, not as the exception of
// limitFor.
SectionOutcome storeSection(const Run& run, const SectionDialog& d, const SectionEntry& e) {
    dbf::StoredAtEnd storedAtEnd(run.company);   // whole, and a failed write heard
    SectionOutcome out;
    const auto ay = ayOf(run.year);
    if (!ay || !hasTaxRules(*ay)) {
        out.fault = noTaxRulesMessage(run.year);
        return out;
    }
    for (const SectionInput& in : d.inputs) {
        if (in.kind != InputKind::Amount && in.kind != InputKind::Months) continue;
        const Decimal v = e.amount(in.field);
        // Two bounds for months give two messages: 13 to 99 passes here and is refused below as
        // months, while 100 is refused as an amount.
        const Decimal most = in.kind == InputKind::Months ? Decimal(99) : Decimal(int64_t(9999999999));
        if (v.isNegative() || v > most || v != v.rounded(0)) {
            out.fault = kAmountRefused;
            out.focus = in.field;
            return out;
        }
        if (in.kind == InputKind::Months && v > Decimal(12)) {
            out.fault = kMonthsRefused;
            out.focus = in.field;
            return out;
        }
    }
    // The entry comes back unsaved; the caller asks, sets severe and stores again.
    if (std::string_view(d.name) == "80u" && e.answer("if80u") && !e.severe) {
        out.askSevere = true;
        return out;
    }
    dbf::Table t = dbf::Table::open(run.employeeTable("ded_us80"));
    const auto row = rows::firstOf(rows::ofYear(t, run.year));
    // Without a row for the year nothing is added: the outcome has neither a fault nor stored set.
    if (!row) return out;
    Decimal income;
    if (std::string_view(d.name) == "80gg") {
        dbf::Table a = dbf::Table::open(run.zarelTable("assessee"));
        if (auto r = rows::firstOf(rows::ofEmployee(a, run.year, run.code))) income = a.record(*r).number("inc_nr_rat");
        // The 80GG deduction already in the row is added back, so that storing again does not work
        // from an income lowered by its own earlier result.
        income += t.record(*row).number("a80gg");
    }
    out.deduction = sectionDeduction(d.name, *ay, e, income);
    dbf::Assignments values;
    for (const SectionInput& in : d.inputs) {
        // Modes go back as the letters loadSection reads, "C" for true and "Q" for false.
        if (in.kind == InputKind::YesNo) values.push_back({in.field, e.answer(in.field)});
        else if (in.kind == InputKind::Mode) values.push_back({in.field, e.answer(in.field) ? "C" : "Q"});
        else values.push_back({in.field, e.amount(in.field)});
    }
    values.push_back({d.deduction, out.deduction});
    t.replace(*row, values);
    t.close();
    out.stored = true;
    return out;
}

}  // namespace tav::taxengine
