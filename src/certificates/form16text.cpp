/*
 * Turns payroll tables into the data and text blocks of a salary tax certificate. Form16Year::read
 * goes through the year's shared tables once and indexes them by employee code; readCertificate
 * then combines that index with the employee's own folder to fill one Certificate. The f16
 * functions take a filled Certificate and give back fixed-width lines or write them to a Text, so
 * they come last. Amounts are looked up by field name throughout, and a name that is not held
 * reads as zero. Column widths are shared between helpers and layouts, so a changed width has to
 * be followed through both.
 */
#include "certificates/form16text.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "certificates/form16lines.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"
#include "shell/wpstc_words.h"
#include "statements/form24q_sd.h"
#include "taxengine/calc.h"

namespace tav::certificates {

using dbf::RecordView;
using dbf::Table;
using strings::rtrimmed;
using strings::trimmed;
using statements::eachOfYear;

// ---------------------------------------------------------------- the fields read

namespace {

// Gives the name-to-index map of a field list, keyed by the address of the list. The list must
// stay alive and unchanged after its first use, because the keys are views of its strings and the
// map is not rebuilt.
const std::unordered_map<std::string_view, size_t>& positions(const std::vector<const char*>* names) {
    // one map per list; the lists are the static ones below
    static std::unordered_map<const void*, std::unordered_map<std::string_view, size_t>> maps;
    // A reference into an unordered_map stays valid when later lists add their own entries, so
    // handing out this map by reference is sound.
    auto& m = maps[names];
    // An empty map means the list has not been indexed yet. If a name occurs twice, emplace keeps
    // its first position.
    if (m.empty())
        for (size_t i = 0; i < names->size(); ++i) m.emplace((*names)[i], i);
    return m;
}

}  // namespace

// Fills the values in the order of the name list, not of the table's columns. Earlier values are
// replaced, and a field the table lacks stays zero, so tables with fewer columns can still be
// read.
void Amounts::read(const Table& t, const RecordView& v) {
    values_.assign(names_->size(), Decimal());
    for (size_t i = 0; i < names_->size(); ++i) {
        const int f = t.fieldIndex((*names_)[i]);
        if (f < 0) continue;
        const char type = t.fields()[size_t(f)].type;
        // Only numeric column types are read as numbers; a text, date or logical column that bears
        // a listed name leaves its amount at zero.
        if (type == 'N' || type == 'F' || type == 'I' || type == 'Y' || type == 'B') values_[i] = v.number(f);
    }
}

// An unknown name and an Amounts that was not yet filled both give zero, the same as a stored
// zero. A misspelt field name therefore shows up as a missing amount, not as an error.
Decimal Amounts::operator[](std::string_view name) const {
    if (values_.empty()) return Decimal();
    const auto& m = positions(names_);
    const auto it = m.find(name);
    return it == m.end() ? Decimal() : values_[it->second];
}

// The first set on an unfilled Amounts allocates a zero for each listed name. A name outside the
// list is dropped without notice, so new fields have to be added to the list first.
void Amounts::set(std::string_view name, Decimal value) {
    if (values_.empty()) values_.assign(names_->size(), Decimal());
    const auto& m = positions(names_);
    const auto it = m.find(name);
    if (it != m.end()) values_[it->second] = value;
}

// The own salary row's amounts the certificate and its annexures show: the figures'
// fields and the allowances a1 .. a74 (but the text a52 and the logicals a33, a73).
const std::vector<const char*>& ownSalaryAmounts() {
    // Owns the characters of the generated names. It is static like the list because the list
    // keeps bare pointers into these strings.
    static std::vector<std::string> store;
    static const std::vector<const char*> names = [] {
        // The fields the figures need come first, then the taxable parts of the benefits and the
        // deduction total, then the generated allowance names.
        std::vector<const char*> n = figureOwnFields();
        for (const char* f : {"leav_tax", "grat_tax", "uncom_tax", "comu_tax", "vrs_tax", "deduct"}) n.push_back(f);
        store.reserve(74);
        for (int i = 1; i <= 74; ++i)
            if (i != 52 && i != 33 && i != 73) store.push_back("a" + std::to_string(i));
        // Pointers are taken only after the last push_back into store, so no reallocation can move
        // the strings under them. The search compares text, not pointers, and keeps out names that
        // figureOwnFields already supplied.
        for (const std::string& s : store)
            if (std::find_if(n.begin(), n.end(), [&](const char* f) { return s == f; }) == n.end()) n.push_back(s.c_str());
        return n;
    }();
    return names;
}

namespace {

// The chapter VI-A amounts of the lists and annexures, and those the salary detail reads.
const std::vector<const char*> kDeductionFields = {
    "a80ccc", "a80d",   "a80dd",  "a80dda", "a80ddb", "a80e",   "a80g",   "a80gg",   "a80gga", "a80hh",
    "a80hha", "a80hhb", "a80hhc", "a80hhd", "a80hhe", "a80i",   "a80ia",  "a80j",    "a80jj",  "a80l",
    "a80o",   "a80p",   "a80q",   "a80qqa", "a80r",   "a80rr",  "a80rra", "a80u",    "a80v",   "hhea2",
    "hhea4",  "hhea6",  "hhea8",  "hhea9",  "hhea10", "amtinv", "hhea7",  "amtinv1", "amtinv2", "hhea3",
    "a80m"};

}  // namespace

// ---------------------------------------------------------------- figures

Figures figuresOf(const CertificateFigures& c, Decimal otherEmployersTds) {
    // Maps the calculated figures to the numbered items of the form. Apart from f3 each item is a
    // plain copy, so a wrong value elsewhere has to be traced to certificateFigures.
    Figures f;
    f.f1a = c.salary;
    f.f1b = c.perquisites;
    f.f1c = c.profitsInLieu;
    f.f1d = c.total;
    f.f1e = c.otherEmployers;
    f.f2 = c.exempt.total;
    // The one figure worked out here: own total plus other employers' salary less exemptions. With
    // 500000, 100000 and 20000 it gives 580000.
    f.f3 = c.total + c.otherEmployers - c.exempt.total;
    f.f4a = c.entertainment;
    f.f4b = c.employmentTax;
    f.f4c = c.standardDeduction;
    f.f5 = c.deductions16;
    f.f6 = c.salaries;
    f.house = c.houseProperty;
    f.other = c.otherSources;
    f.f7 = c.otherIncome;
    f.f8 = c.grossTotal;
    f.f80c = c.rebate80C;
    f.f10 = c.chapterTotal;
    f.f11 = c.totalIncome;
    f.f12 = c.tax;
    f.rebate = c.rebate;
    f.surcharge = c.surcharge;
    f.f13 = c.cess;
    f.f14 = c.payable;
    f.f15 = c.relief;
    f.f16 = c.net;
    // This is not part of the calculated figures; readCertificate sums it from the salary rows of
    // other employers and passes it in.
    f.otherEmployersTds = otherEmployersTds;
    return f;
}

// ---------------------------------------------------------------- the year's rows

Form16Year Form16Year::read(const Context& c, bool cheques) {
    // The employee table and the monthly table are opened without a check for their existence,
    // while the deposit and link tables may be absent and then just leave their data empty.
    // Deposits are read before links so that each link can pick up its cheque number in a single
    // pass.
    Form16Year out;
    const std::string zarel = c.zarel();
    {
        const Table t = Table::open(paths::join({zarel, "assessee"}));
        const int year = t.fieldIndex("year"), code = t.fieldIndex("code"), name = t.fieldIndex("name"),
                  pan = t.fieldIndex("panno");
        // A negative index marks a missing column. The four are checked once here because each row
        // below reads them.
        if (year < 0 || code < 0 || name < 0 || pan < 0)
            throw dbf::DbfError("The employee table " + t.path() + " lacks the year, code, name or panno field.");
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (trimmed(v.text(year)) != c.year) continue;
            std::string k = trimmed(v.text(code));
            if (out.codes_.count(k)) continue;   // the first row of a code and year is the employee's
            Code e;
            // Only the record number is kept; readCertificate goes back to the row for the names
            // and the PAN.
            e.assessee = r;
            // The key joins PAN and name with a line break so that the two cannot run into each
            // other. Two codes with the same accepted PAN and the same name share a key; a PAN
            // that realPan rejects leaves the key empty, and the code then stands alone. Blanks
            // after the name do not matter, but its other characters must match exactly.
            const std::string p = trimmed(v.text(pan));
            // one person across codes only under a real PAN and the same name
            if (statements::realPan(p)) e.personKey = p + '\n' + rtrimmed(v.text(name));
            out.codes_.emplace(std::move(k), std::move(e));
        }
        // A second pass, so that the codes of a person follow the order of codes_ and not that of
        // the records. It registers each non-empty key, which personOf relies on when it calls
        // at().
        for (const auto& [k, e] : out.codes_)   // in code order
            if (!e.personKey.empty()) out.persons_[e.personKey].push_back(k);
    }
    {
        const Table t = Table::open(paths::join({zarel, "empmast"}));
        const int year = t.fieldIndex("year"), code = t.fieldIndex("code"), join = t.fieldIndex("date_join"),
                  leave = t.fieldIndex("date_leave");
        // Column numbers are looked up once per month, not once per row. Index 0 belongs to the
        // fields ending in 1, index 11 to those ending in 12, and a missing column stays negative
        // and is skipped below.
        int ded[12], tax[12], sur[12], cess[12];
        for (int m = 0; m < 12; ++m) {
            const std::string n = std::to_string(m + 1);
            ded[m] = t.fieldIndex("t_ded" + n);
            tax[m] = t.fieldIndex("tax" + n);
            sur[m] = t.fieldIndex("sur" + n);
            cess[m] = t.fieldIndex("cess" + n);
        }
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (trimmed(v.text(year)) != c.year) continue;
            // Creates the entry at the first row of a code; further rows of that code and year
            // land in the same entry.
            EmployeeMonths& e = out.months_[trimmed(v.text(code))];
            if (!e.present) {   // the dates of the code's first row
                e.present = true;
                if (join >= 0) e.joined = v.date(join);
                if (leave >= 0) e.left = v.date(leave);
            }
            // Amounts add up over all rows of a code, unlike the dates. Two rows with t_ded1 of
            // 1000 and 500 leave 1500 in deducted[0].
            for (int m = 0; m < 12; ++m) {
                if (ded[m] >= 0) e.deducted[size_t(m)] += v.number(ded[m]);
                if (tax[m] >= 0) e.tax[size_t(m)] += v.number(tax[m]);
                if (sur[m] >= 0) e.sur[size_t(m)] += v.number(sur[m]);
                if (cess[m] >= 0) e.cess[size_t(m)] += v.number(cess[m]);
            }
        }
    }
    // Deposit number to cheque number; stays empty when cheques are not asked for.
    std::unordered_map<std::string, Decimal> chequeOf;
    if (cheques) {
        const std::string path = paths::join({c.companyFolder(), "dp_trans"});
        if (Table::exists(path)) {
            const Table t = Table::open(path);
            const int year = t.fieldIndex("year"), dno = t.fieldIndex("dno"), cheque = t.fieldIndex("cheque");
            // A deposit table without these columns is passed over, since cheque numbers are an
            // extra; the link table below throws instead.
            if (year >= 0 && dno >= 0 && cheque >= 0)
                for (uint32_t r : t.rows()) {
                    const RecordView v = t.record(r);
                    // For a repeated deposit number the first record of the year wins, because
                    // emplace does not overwrite.
                    if (trimmed(v.text(year)) == c.year) chequeOf.emplace(trimmed(v.text(dno)), v.number(cheque));
                }
        }
    }
    const std::string links = paths::join({c.companyFolder(), "sdep_adj"});
    // Without a link table the year simply has no challan links, and readCertificate then supplies
    // one blank challan.
    if (Table::exists(links)) {
        const Table t = Table::open(links);
        const int year = t.fieldIndex("year"), code = t.fieldIndex("ecode"), month = t.fieldIndex("month"),
                  ddno = t.fieldIndex("ddno"), amount = t.fieldIndex("adj_amt"), challan = t.fieldIndex("challan"),
                  date = t.fieldIndex("dp_date"), bank = t.fieldIndex("bankcode");
        // These five columns are needed to place and total a link. The challan number, date and
        // bank code are optional and stay at their defaults when their column is missing.
        if (year < 0 || code < 0 || month < 0 || ddno < 0 || amount < 0)
            throw dbf::DbfError("The salary link table " + t.path() + " lacks the year, ecode, month, ddno or adj_amt field.");
        // record order within a code and month is the order of the tag year + ecode + month
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (trimmed(v.text(year)) != c.year) continue;
            const int64_t m = v.number(month).toInt();
            // The month becomes an array index below, so a row with month 0 or 13 is left out.
            if (m < 1 || m > 12) continue;
            ChallanEntry e;
            e.code = trimmed(v.text(code));
            e.month = int(m);
            e.ddno = trimmed(v.text(ddno));
            e.amount = v.number(amount);
            if (challan >= 0) e.challan = rtrimmed(v.text(challan));
            if (date >= 0) e.date = v.date(date);
            // At most seven characters are kept; a shorter code is taken whole.
            if (bank >= 0) e.bsr = rtrimmed(v.text(bank)).substr(0, 7);
            if (cheques) {
                // A link whose deposit number is not found keeps the default cheque value.
                const auto it = chequeOf.find(e.ddno);
                if (it != chequeOf.end()) e.cheque = it->second;
            }
            // The slot has to be found before the entry is moved away, because e.code is the key
            // of the lookup.
            auto& slot = out.links_[e.code][size_t(m - 1)];
            slot.push_back(std::move(e));
        }
    }
    return out;
}

// Lists the codes whose deductions belong on one certificate, the given code included. An unknown
// code gives an empty list, and a code without a person key gives just itself.
std::vector<std::string> Form16Year::personOf(const std::string& code) const {
    const auto it = codes_.find(code);
    if (it == codes_.end()) return {};
    if (it->second.personKey.empty()) return {code};
    // Cannot throw: read has entered each non-empty key of codes_ into persons_.
    return persons_.at(it->second.personKey);
}

// The number is a record position, so it means something only together with the same employee
// table that read went through. No value means the code has no row in the year.
std::optional<uint32_t> Form16Year::assesseeRow(const std::string& code) const {
    const auto it = codes_.find(code);
    if (it == codes_.end()) return std::nullopt;
    return it->second.assessee;
}

// A code without monthly rows gets a shared empty object, so callers can add up its amounts
// without a test of their own. They use its present flag to tell whether there are dates.
const Form16Year::EmployeeMonths& Form16Year::months(const std::string& code) const {
    static const EmployeeMonths none;
    const auto it = months_.find(code);
    return it == months_.end() ? none : it->second;
}

// The month counts from 1 although the storage counts from 0. An unknown code or a month outside 1
// to 12 gives an empty list.
const std::vector<ChallanEntry>& Form16Year::links(const std::string& code, int month) const {
    static const std::vector<ChallanEntry> none;
    const auto it = links_.find(code);
    if (it == links_.end() || month < 1 || month > 12) return none;
    return it->second[size_t(month - 1)];
}

// ---------------------------------------------------------------- one employee

Period periodOf(const std::string& year, const dbf::Date& joined, const dbf::Date& left, bool hasRow) {
    // Starts from the whole year and only narrows it. A joining date before the year's start or a
    // leaving date after its end changes nothing; joining in the middle of the year with no
    // leaving date moves the start alone.
    Period p{shell::fydate(year), shell::fcdate(year)};
    if (!hasRow) return p;
    if (!joined.isEmpty() && joined > p.from) p.from = joined;
    if (!left.isEmpty() && left < p.to) p.to = left;
    return p;
}

namespace {

std::string salaryMissing(const std::string& code) {
    return "Salary not yet entered for the Employee Code " + trimmed(code) + " !";
}

}  // namespace

// Fills s from the year index and the employee's tables, and returns false when there is nothing
// to certify. Since s may have been cleared or partly filled by then, the caller must test the
// result before using it.
bool readCertificate(const Context& c, const Form16Year& year, const Table& assessee, const std::string& code,
                     Certificate& s, const ui::Ask& ask) {
    const auto row = year.assesseeRow(code);
    // A code without a row in the year ends quietly, whereas the refusals below tell the user why.
    if (!row) return false;
    // The code is used to find the employee's folder, so a refused code has to stop before
    // employeeFolder is called.
    if (!paths::isSafeCode(code)) {
        ask(paths::refusedCodeMessage("employee code", code), ui::style::Stop);
        return false;
    }
    // The sums and lists below are added to, not assigned. Without this reset, a Certificate
    // reused for the next employee would carry over the deductions, challans and 80C items of the
    // last one.
    s = Certificate();
    s.code = code;
    const std::string folder = c.employeeFolder(code);

    // the own-employer row of the year, and the other employers' salary and tax
    statements::SalaryDetailInputs in;
    in.assessmentYear = c.year;
    in.code = code;
    bool own = false;
    Decimal otherTds;
    // The callback returns true to go on to the next row of the year and false to stop.
    eachOfYear(folder, "salary", c.year, [&](const Table& t, uint32_t r) {
        const RecordView v = t.record(r);
        const int name = t.fieldIndex("name"), tds = t.fieldIndex("tds"), a52 = t.fieldIndex("a52"),
                  taxable = t.fieldIndex("n_taxable");
        // A filled name marks a row of another employer, and a blank name the own row. Other
        // employers' rows all add up: taxable salaries of 30000 and 20000 make a previousSalary of
        // 50000. Of several own rows only the first counts.
        if (name >= 0 && !trimmed(v.text(name)).empty()) {
            if (tds >= 0) otherTds += v.number(tds);
            if (taxable >= 0) in.previousSalary += v.number(taxable);
        } else if (!own) {   // the first own row of the year
            own = true;
            s.own.read(t, v);
            // Kept apart because Amounts holds numbers only. The one-part form prints this text as
            // the label of the allowance a53.
            if (a52 >= 0) s.a52 = strings::cleanName(std::string(v.text(a52)));
        }
        return true;
    });
    // Without an own row there is no salary to certify, even if rows of other employers were
    // found.
    if (!own) {
        ask(salaryMissing(code), ui::style::Information);
        return false;
    }

    // Profits in lieu are summed over all the year's rows of this table, unlike the deductions
    // below, which come from a single row.
    eachOfYear(folder, "mperks", c.year, [&](const Table& t, uint32_t r) {
        const RecordView v = t.record(r);
        if (const int f = t.fieldIndex("p_in_lieu"); f >= 0) in.profitsInLieu += v.number(f);
        return true;
    });

    {
        const RecordView v = assessee.record(*row);
        s.name = strings::cleanName(rtrimmed(v.text("name")));
        s.fname = strings::cleanName(rtrimmed(v.text("fname")));
        s.mname = strings::cleanName(rtrimmed(v.text("mname")));
        s.pan = strings::cleanName(trimmed(v.text("panno")));
        s.n1 = strings::cleanName(rtrimmed(v.text("n1")));
        // Has to run before certificateFigures, which takes the employee's details from in.
        statements::readAssessee(assessee, *row, in);
        s.assessee = in.assessee;
    }
    eachOfYear(folder, "ded_us80", c.year, [&](const Table& t, uint32_t r) {
        in.ded.add(t, r, kDeductionFields);
        return false;   // the first row of the year
    });
    // The calculation receives just its own fields, while s.own keeps the further allowances for
    // the salary details.
    for (const char* f : figureOwnFields()) in.own.set(f, s.own[f]);
    // By now in must be complete: previous salary, profits in lieu, employee details, deductions
    // and own amounts. Anything added to it after this call has no effect on the figures.
    s.figures = certificateFigures(in);
    s.f = figuresOf(s.figures, otherTds);
    // The deductions are moved out, so code after this line must read s.chapterVIA and not
    // s.figures.deductions.
    s.chapterVIA = std::move(s.figures.deductions);   // the layouts read them here

    // the 80C items, when the regime allows their deduction
    if (!s.figures.newRegime)
        eachOfYear(folder, "rebate", c.year, [&](const Table& t, uint32_t r) {
            const RecordView v = t.record(r);
            const int nature = t.fieldIndex("nature"), inv = t.fieldIndex("amt_inv"), q = t.fieldIndex("qlfy_amt");
            // Each row becomes an item even if a column is missing, with empty text or zero in its
            // place. The number of items matters: more than five make lines80C refer to the
            // annexure.
            s.items80C.push_back({nature >= 0 ? strings::cleanName(rtrimmed(v.text(nature))) : std::string(),
                                  inv >= 0 ? v.number(inv) : Decimal(), q >= 0 ? v.number(q) : Decimal()});
            return true;
        });

    // the person's tax deducted and the challan links of all its codes
    for (const std::string& k : year.personOf(code)) {
        const Form16Year::EmployeeMonths& m = year.months(k);
        for (int i = 0; i < 12; ++i) {
            // Twelve months fall into four groups of three: indexes 0 to 2 go to 0, and index 7
            // goes to 7 / 3 = 2.
            s.deductedQ[size_t(i / 3)] += m.deducted[size_t(i)];
            s.deducted += m.deducted[size_t(i)];
            for (const ChallanEntry& link : year.links(k, i + 1)) {
                // A copy, because the year index is shared by all certificates and must not
                // change.
                ChallanEntry e = link;
                // Each link of a month carries the whole tax, surcharge and cess of that month.
                // Only the amount is the link's own, so these three must not be added up over the
                // challans of a month.
                e.tax = m.tax[size_t(i)];
                e.sur = m.sur[size_t(i)];
                e.cess = m.cess[size_t(i)];
                s.deposited += e.amount;
                // A link without a deposit number counts in the total but not in its quarter. With
                // 1000 under a number and 400 without one, deposited grows by 1400 and the quarter
                // by 1000.
                if (!e.ddno.empty()) s.depositedQ[size_t(i / 3)] += e.amount;
                s.challans.push_back(std::move(e));
            }
        }
    }
    // Guarantees at least one entry, so a reader of the challans can count on a first one, blank
    // if there were no links.
    if (s.challans.empty()) s.challans.emplace_back();
    // The period comes from the requested code alone, although the amounts above cover all codes
    // of the person.
    const Form16Year::EmployeeMonths& mine = year.months(code);
    const Period p = periodOf(c.year, mine.joined, mine.left, mine.present);
    s.from = p.from;
    s.to = p.to;
    return true;
}

// ---------------------------------------------------------------- the commissioner

std::array<std::string, 3> commissionerLines(std::string_view tan) {
    // One office and the TAN prefixes it serves. An empty string leaves that part of the address
    // blank.
    struct Office {
        // Three-character prefixes separated by exactly one blank; the search below steps by four
        // and depends on this spacing.
        const char* prefixes;
        const char* first;
        const char* second;
        const char* city;
        const char* pin;
    };
    static const Office kOffices[] = {
        {"BRD AHM SRT RKT", "Room No. 201, 2nd Floor, Navjivan Trust", "Building B/H Gujrat Vidhyapith,Ashram Road",
         "Ahmedabad", "380014"},
        {"BLR", "Room No. 59, H.M.T. Bhawan, 4th Floor", "Bellary Road,Ganganagar", "Banglore", "560032"},
        {"JBP BPL", "Aayakar Bhawan", "Hoshangabad Road", "Bhopal", "462011"},
        {"BBN", "5th Floor, Aayakar Bhawan", "Rajaswa Vihar", "Bhubaneshwar", "751007"},
        {"RTK JLD AMR PTL", "C.R. Building, Sector 17 E", "Himalaya Marg", "Chandigarh", "160017"},
        {"MRI CMB CHE", "7th Floor, New Block, Aayakar Bhawan", "121 M.G.Road", "Chennai", "600034"},
        {"SHL", "Saikia Commercial Complex", "Shillong Road", "Guwahati", "731005"},
        {"HYD VPN", "Room No. 411, Income Tax Towers", "10-2-3 A.C.Guard", "Hyderabad", "500004"},
        {"JPR JDH", "New Central Revenue Building", "Statue Circle, Janpath", "Jaipur", "302005"},
        {"AGR MRT KNP", "16/69, Aayakar Bhawan", "Civil Lines", "Kanpur", "208001"},
        {"CHN TVD", "Central Revenue Building", "I.S. Press Road", "Kochi", "682018"},
        {"CAL", "7th Floor, Middleeton Row", "", "Kolkata", "700071"},
        {"LKN ALD", "5, Ashok Road", "", "Lucknow", ""},
        {"MUM", "Room No. 900A, 9th Floor, K.G.Mittal", "Ayurvedic Hospital Building,Charni Road", "Mumbai", "400002"},
        {"DEL", "Aayakar Bhawan, District Centre", "4th Floor, Luxmi Nagar", "Delhi", "110092"},
        {"PTN RCH", "C.R. Building, 2nd Floor", "Bir Chand Patel Marg", "Patna", "800001"},
        {"PNE KLP NSK", "4th Floor, A Wing, PMT Commercial Complex", "Shankar Sheth Road, Swargate", "Pune", "411037"},
        {"NGP", "Room No. 102, Ground Floor, Aayakar Bhawan", "Telangkhedi Road, Civil Lines", "Nagpur", "440001"},
    };
    const std::string t = rtrimmed(tan);
    // The result for a short or unknown TAN: three blank lines of full width, so the layout around
    // them keeps its shape.
    std::array<std::string, 3> out{std::string(51, ' '), std::string(51, ' '), std::string(51, ' ')};
    // The prefix needs three characters, and a shorter TAN has nothing to look up.
    if (t.size() < 3) return out;
    const std::string prefix = t.substr(0, 3);
    for (const Office& o : kOffices) {
        const std::string_view list = o.prefixes;
        // Tests only the places where a prefix starts. For a list of 15 characters these are 0, 4,
        // 8 and 12, so a match cannot straddle two prefixes. Letter case has to agree.
        for (size_t at = 0; at + 3 <= list.size(); at += 4) {
            if (list.substr(at, 3) != prefix) continue;
            // The lead-ins of all three lines are nine characters long, which lines up the text
            // after them and leaves 42 columns for an address line before pad cuts it.
            out[0] = f16::pad(std::string("Address..") + o.first, 51);
            out[1] = f16::pad(std::string(".........") + o.second, 51);
            // The parts take 9 + 24 + 11 + 6 = 50 columns, and the outer pad adds the last one.
            out[2] = f16::pad("City....." + f16::pad(o.city, 24) + "PIN Code..." + f16::pad(o.pin, 6), 51);
            return out;
        }
    }
    return out;
}

// Only a positive amount is spelled out by shell::words. Zero and negative amounts both come out
// as 0 with the word Zero.
std::string certifiedSum(Decimal amount) {
    const bool some = amount > Decimal();
    return (some ? f16::whole(amount) : std::string("0")) + "/-    [ Rupees " +
           (some ? shell::words(amount) : std::string(" Zero ")) + " ]";
}

// ---------------------------------------------------------------- shared pieces

namespace f16 {

// Returns exactly width bytes: longer text is cut and shorter text is filled on the right. The
// column arithmetic of the layouts rests on this, with one byte per column.
std::string pad(std::string_view s, size_t width, char fill) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, fill);
    return out;
}

// Blanks at the end are removed first so that the dots follow the text directly: "Pune  " at width
// 6 becomes "Pune..".
std::string dotted(std::string_view s, size_t width) { return pad(strings::trimRight(s), width, '.'); }

// Also returns exactly width bytes, cutting text that is too long. An odd spare blank goes to the
// right: three characters in eight get two blanks before and three after.
std::string centred(std::string_view s, size_t width) {
    if (s.size() >= width) return std::string(s.substr(0, width));
    const size_t left = (width - s.size()) / 2;
    return std::string(left, ' ') + std::string(s) + std::string(width - left - s.size(), ' ');
}

// Centres for 72 columns with blanks in front only, and does not cut. The 14 characters of "Salary
// Details" get (72 - 14) / 2 = 29 blanks; text of 72 or more gets none.
std::string lead72(std::string_view s) {
    return std::string(s.size() < 72 ? (72 - s.size()) / 2 : 0, ' ') + std::string(s);
}

std::string whole(Decimal d) { return std::to_string(d.toInt()); }

// The width is a minimum: a number with more digits is printed in full and pushes the rest of the
// line to the right. The buffer is ample for the widths of 7 and 10 used here.
std::string right(Decimal d, int width) {
    char b[40];
    std::snprintf(b, sizeof b, "%*lld", width, static_cast<long long>(d.toInt()));
    return b;
}

// The test is on the whole-number value, so an amount that converts to 0 shows the zero cell too.
// That cell must be ten characters wide to keep the table borders in line.
std::string cell10(Decimal d) { return d.toInt() == 0 ? std::string(kZeroCell) : right(d, 10); }

// A year for which the calendar finds no rule counts as switched off.
bool ruleFor(const std::vector<YearRule>& rules, const std::string& year) {
    const YearRule* r = calendar::ruleFor(rules, year);
    return r && r->on;
}

namespace {

// Part B alone labels the employer's NPS contribution as 80CCD(2) in the years the
// section applied to it on that form.
const std::vector<YearRule> kCcd2Label = {{2015, true, "s. 80CCD(2) on Part B"},
                                          {2024, false, "Part B of Form 16 as amended in 2023"}};

}  // namespace

// Gives the deductions in printing order as pairs of field and label, without amounts; callers
// look these up in s.chapterVIA. The form and the annexure flag influence one label only, so the
// fields are the same for each call.
std::vector<Deduction> chapterVIA(Form16Kind kind, bool annexure, const std::string& year) {
    static const char* const kFields[] = {"a80d",   "a80dd",  "a80dda", "a80ddb", "a80e",  "a80g",  "a80gg",
                                          "a80gga", "a80hh",  "a80hha", "a80hhb", "a80hhc", "a80hhd", "a80hhe",
                                          "a80i",   "a80ia",  "a80j",   "a80jj",  "a80l",  "a80o",  "a80p",
                                          "a80q",   "a80qqa", "a80r",   "a80rr",  "a80rra", "a80u",  "a80v",
                                          "hhea2",  "hhea4"};
    // Runs parallel to kFields by position. Inserting or removing an entry in one list without the
    // other would put amounts under the wrong section.
    static const char* const kLabels[] = {"U/s 80 D",   "U/s 80 DD",  "U/s 80 DDA", "U/s 80 DDB", "U/s 80 E",
                                          "U/s 80 G",   "U/s 80 GG",  "U/s 80 GGA", "U/s 80 HH",  "U/s 80 HHA",
                                          "U/s 80 HHB", "U/s 80 HHC", "U/s 80 HHD", "U/s 80 CCF", "U/s 80 I",
                                          "U/s 80 IA",  "U/s 80 J",   "U/s 80 JJ",  "U/s 80 L",   "U/s 80 O",
                                          "U/s 80 P",   "U/s 80 Q",   "U/s 80 QQA", "U/s 80 R",   "U/s 80 RR",
                                          "U/s 80 RRA", "U/s 80 U",   "U/s 80 V",   "U/s 80 CCG", "U/s 80 TTA"};
    std::vector<Deduction> out;
    for (size_t i = 0; i < std::size(kFields); ++i) {
        std::string label = kLabels[i];
        // On Part B this field reads 80 CCD(2) in the annexure or when the year's rule is on, and
        // 80 CCF otherwise. On the other forms it reads 80 HHE in the annexure and keeps the
        // table's 80 CCF elsewhere.
        if (std::string_view(kFields[i]) == "a80hhe") {
            if (kind == Form16Kind::PartB)
                label = annexure || ruleFor(kCcd2Label, year) ? "U/s 80 CCD(2)" : "U/s 80 CCF";
            else if (annexure)
                label = "U/s 80 HHE";
        }
        out.push_back({kFields[i], label});
    }
    // every deduction the aggregate of chapter VI-A holds is named
    out.push_back({"hhea6", "U/s 80 EE"});
    out.push_back({"hhea8", "U/s 80 CCD(1B)"});
    out.push_back({"hhea9", "U/s 80 EEA"});
    out.push_back({"hhea10", "U/s 80 EEB"});
    return out;
}

// Counts deductions that are not zero. Labels play no part, so it passes false for the annexure.
// linesVIA compares the result with three to decide whether the annexure is referred to.
int chapterVIACount(const Certificate& s, Form16Kind kind, const std::string& year) {
    int n = 0;
    for (const Deduction& d : chapterVIA(kind, false, year))
        if (!s.chapterVIA[d.field].isZero()) ++n;
    return n;
}

// Gives five lines, (a) to (e), whatever the number of items, so the form keeps its height. Three
// items fill (a) to (c) and leave the other letters bare.
std::vector<std::string> lines80C(const Certificate& s, size_t natureWidth) {
    std::vector<std::string> out;
    const std::string lead(10, ' ');
    const bool annexed = s.items80C.size() > 5;
    for (size_t i = 0; i < 5; ++i) {
        const std::string letter = "(" + std::string(1, char('a' + i)) + ")";
        // With six or more items no single item is printed; line (c) carries the reference and the
        // other four show just their letters.
        if (annexed)
            out.push_back(lead + letter + (i == 2 ? " AS PER ANNEXURE ATTACHED" : ""));
        else if (i < s.items80C.size()) {
            const Item80C& item = s.items80C[i];
            // The dashes for a zero amount are seven characters wide, like the number they
            // replace.
            out.push_back(lead + letter + " " + pad(item.nature, natureWidth) +
                          (item.invested.toInt() == 0 ? std::string("   --  ") : right(item.invested, 7)));
        } else
            out.push_back(lead + letter);
    }
    return out;
}

// Gives at least three lines: up to three deductions with amounts, or one reference to the
// annexure, then bare letters as filling. The flag in each line tells whether its amount is to be
// printed.
std::vector<LineVIA> linesVIA(const Certificate& s, Form16Kind kind, const std::string& year) {
    std::vector<LineVIA> out;
    // The letter follows from the number of lines so far, so it must be made before its own line
    // is added: with none yet it is (a), with two it is (c).
    auto letter = [&] { return "    (" + std::string(1, char('a' + out.size())) + ")"; };
    if (chapterVIACount(s, kind, year) > 3) {
        out.push_back({letter() + " As per annexure attached", false, Decimal()});
    } else {
        for (const Deduction& d : chapterVIA(kind, false, year)) {
            const Decimal a = s.chapterVIA[d.field];
            if (!a.isZero()) out.push_back({letter() + " " + d.label, true, a});
        }
    }
    while (out.size() < 3) out.push_back({letter(), false, Decimal()});
    return out;
}

// Returns only the parts that are not zero. The amounts keep their stored sign; whether one is
// taken off or added is told by the label alone.
std::vector<std::pair<const char*, Decimal>> taxParts(const Figures& f, bool withSurcharge) {
    std::vector<std::pair<const char*, Decimal>> out;
    if (!f.rebate.isZero()) out.emplace_back("    Less: Rebate u/s 87A", f.rebate);
    if (withSurcharge && !f.surcharge.isZero()) out.emplace_back("    Add: Surcharge", f.surcharge);
    return out;
}

// The one-part form lists retirement benefits at their taxable amount, so their exempt part must
// stay out of its total. The other forms list what was received and need it. A leave payment of
// 100 with 60 exempt shows as 40 on the former and as 100 on the latter.
Decimal exemptTotal(const Certificate& s, Form16Kind kind) {
    if (kind == Form16Kind::OnePart) return s.own["allow_exm"];
    return s.own["allow_exm"] + s.own["leav_exm"] + s.own["grat_exm"] + s.own["vrs_exm"];
}

// ---------------------------------------------------------------- salary details

namespace {

// One labelled amount line: the label from column `start`, the colon at `colon`.
void amountLine(Text& t, int start, std::string_view label, int colon, Decimal amount) {
    // Columns count from 1. With start 8 and colon 34 there are 7 blanks, the label filled up to
    // column 33, the colon, a blank, and the amount in columns 36 to 45. A label that would reach
    // the colon is cut.
    t.line(pad(std::string(size_t(start - 1), ' ') + std::string(label), size_t(colon - 1)) + ": " +
           right(amount, 10));
}

// The last three strings name fields of the own salary row. placeOf recognises some rows by the
// text of their label, so a changed spelling here has to be changed there as well.
struct Allowance {
    const char* label;    // section 1
    const char* label2;   // section 2 (none: no row there)
    const char* received;
    const char* exempt;   // none: received less taxable
    const char* taxable;
};
const Allowance kAllowances[] = {
    {"ACADEMIC", "ACEDEMIC", "a1", "a3", "a5"},
    {"BORDER, REMOTE AREA", "BORDER, REMOTE AREA", "a6", "a7", "a8"},
    {"COFFEE ALLOWANCE", nullptr, "a9", "a10", "a11"},
    {"CHILDREN EDUCATION", "CHILDREN EDUCATION", "a12", nullptr, "a14"},
    {"CITY COMPENSATORY", "CITY COMPENSATORY", "a15", nullptr, "a18"},
    {"CONVEYANCE", "CONVEYANCE", "a19", nullptr, "a20"},
    {"COUNTER INSURGENCY", "COUNTER INSURGENCY", "a21", nullptr, "a23"},
    {"DAILY", "DAILY", "a24", nullptr, "a26"},
    {"ENTERTAINMENT", "ENTERTAINMENT", "a27", "a28", "a29"},
    {"FIELD AREA", "FIELD AREA", "a30", "a71", "a31"},
    {"FOREIGN", "FOREIGN", "a32", nullptr, "a34"},
    {"HIGH COURT JUDGE", "HIGH COURT JUDGE", "a35", nullptr, "a36"},
    {"HILL COMPENSATORY", "HILL COMPENSATORY", "a37", "a72", "a38"},
    {"HOSTEL EXPENSES", "HOSTEL EXPENSES", "a39", nullptr, "a41"},
    {"HOUSE RENT", "HOUSE RENT", "a42", "a74", "a44"},
    {"MEDICAL", "MEDICAL", "a45", "a46", "a48"},
    {"MODIFIED FIELD AREA", "MODIFIED FIELD AREA", "a49", "a50", "a51"},
    {"Other Allowance", "Other Allowance", "a53", "a56", "a54"},
    {"SERVANT", "SERVANT", "a55", "a57", "a58"},
    {"TIFFIN", "TIFFIN", "a59", nullptr, "a60"},
    {"TRAVELLING", "TRAVELLING", "a61", nullptr, "a62"},
    {"TRIBAL AREA", "TRIBAL AREA", "a63", "a64", "a65"},
    {"U.N.O.", "U.N.O.", "a66", "a67", "a68"},
    {"UNIFORM", "UNIFORM", "a69", nullptr, "a70"},
};

struct Benefit {
    const char* label;
    const char* received;
    const char* exempt;
    const char* taxable;
    int start;   // column of the label in section 1 of the two-part form
};
const Benefit kBenefits[] = {
    {"Leave Encashed", "leav_encas", "leav_exm", "leav_tax", 8},
    {"Gratuity", "grat_rcd", "grat_exm", "grat_tax", 8},
    {"Uncommuted Pension", "uncom_rcd", "uncom_exm", "uncom_tax", 8},
    {"Commuted Pension", "comu_rcd", "comu_exm", "comu_tax", 7},
    {"V.R.S.", "vrs_rcd", "vrs_exm", "vrs_tax", 7},
};

// Without an exempt field the result is the difference: 9600 received and 7200 taxable give 2400.
// It turns negative if more is taxable than received, which the caller prints as 0.
Decimal exemptOf(const Certificate& s, const Allowance& a) {
    return a.exempt ? s.own[a.exempt] : s.own[a.received] - s.own[a.taxable];
}

// Where an allowance's line stands: the column of its label and of its colon.
struct Place {
    int start, colon;
    std::string label;
};
// For the exempt section the row must have a label2, because a string_view cannot be made from a
// null pointer; salaryDetails skips such rows before it calls this.
Place placeOf(const Certificate& s, const Allowance& a, bool exemptSection, bool onePart) {
    const std::string_view l = exemptSection ? a.label2 : a.label;
    const bool other = std::string_view(a.received) == "a53";
    if (onePart) {
        // The employee's own text for this allowance replaces the table label. Starting at column
        // 14 with 13 characters it ends at 26, directly before the colon at 27 in the exempt
        // section.
        if (other) return {14, exemptSection ? 27 : 37, pad(s.a52, 13)};
        if (!exemptSection) return {l == "MEDICAL" || l == "U.N.O." ? 3 : 13, 37, std::string(l)};
        if (l == "BORDER, REMOTE AREA") return {13, 32, std::string(l)};
        if (l == "FOREIGN") return {3, 27, std::string(l)};
        if (l == "HIGH COURT JUDGE") return {12, 36, std::string(l)};
        return {13, 37, std::string(l)};
    }
    if (!exemptSection) return {l == "U.N.O." ? 7 : 8, l == "ACADEMIC" ? 32 : 34, std::string(l)};
    if (l == "ACEDEMIC") return {8, 32, std::string(l)};
    if (l == "BORDER, REMOTE AREA") return {8, 29, std::string(l)};
    if (l == "FOREIGN" || l == "HIGH COURT JUDGE" || l == "HILL COMPENSATORY" || l == "HOSTEL EXPENSES")
        return {7, 33, std::string(l)};
    return {8, 34, std::string(l)};
}

std::string fullName(const Certificate& s) {
    std::string n;
    // A blank part is left out together with its separating blank, so a missing middle name leaves
    // no double gap.
    for (const std::string* part : {&s.fname, &s.mname})
        if (!trimmed(*part).empty()) n += trimmed(*part) + " ";
    return strings::upper1252(n + trimmed(s.name));
}

}  // namespace

// Writes section 1, the gross salary, and section 2, the exemptions, for three kinds of form. The
// one-part form has its own indents and headings; Part B and the remaining kind share most
// columns. Lines with a zero amount are mostly left out, so the height varies with the employee.
void salaryDetails(Text& t, const Certificate& s, Form16Kind kind) {
    const bool one = kind == Form16Kind::OnePart, partB = kind == Form16Kind::PartB;
    const int head = one ? 11 : 8, colon = one ? 37 : 34;
    // Worked out once because it is needed twice: in the total of section 1 and as the condition
    // and total of section 2.
    const Decimal exempt = exemptTotal(s, kind);
    const Amounts& o = s.own;

    t.line(lead72(partB ? "Salary Details" : "ANNEXURE TO FORM 16"));
    if (!partB) t.line(lead72(fullName(s)));
    t.line();
    t.line();
    if (one) {
        t.line(std::string(10, ' ') + "1. GROSS SALARY           :-");
        t.line();
    } else {
        t.line("    1. GROSS SALARY");
        t.line("       ------------");
        if (!partB) t.line();
    }
    static const std::pair<const char*, const char*> kHeads[] = {
        {"Basic", "salary"},           {"Commission", "comm_amt"},         {"Bonus", "bonus"},
        {"Advance Salary received", "advance"}, {"Arrears of Salary", "arrears"}, {"Annuity from the Employer", "annuity"}};
    for (const auto& [label, field] : kHeads)
        if (!o[field].isZero()) amountLine(t, head, label, colon, o[field]);
    if (partB && !o["allow1_tax"].isZero()) amountLine(t, 8, "Employer Share NPS", 34, o["allow1_tax"]);

    // The total governs the whole block: if it is zero, no allowance is listed, whatever the
    // single fields hold.
    if (!o["allow_amt"].isZero()) {
        if (one) {
            t.line(std::string(10, ' ') + "Allowances                :" + std::string(27, ' '));
        } else {
            t.line();
            t.line("       Allowances Received       :" + std::string(27, ' '));
            t.line("       -------------------");
        }
        for (const Allowance& a : kAllowances) {
            // City compensatory allowance appears when its taxable part is not zero; the other
            // rows go by the amount received.
            const bool shown = std::string_view(a.received) == "a15" ? !o[a.taxable].isZero() : !o[a.received].isZero();
            if (!shown) continue;
            const Place p = placeOf(s, a, false, one);
            // A negative amount passes the test above and is printed as 0.
            amountLine(t, p.start, p.label, p.colon, Decimal::max(o[a.received], Decimal()));
        }
    }
    // The taxable part decides whether a benefit is shown, on each form. What is printed must
    // match exemptTotal: the taxable part on the one-part form, the amount received on the others.
    for (const Benefit& b : kBenefits)
        if (!o[b.taxable].isZero())
            amountLine(t, one ? 11 : b.start, b.label, colon, one ? o[b.taxable] : o[b.received]);

    if (!o["deduct"].isZero()) {
        // the deduction lines stand one column to the left in the two-part form
        const int start = one ? 13 : partB ? 8 : 7, at = one ? 37 : partB ? 34 : 33;
        // A heading line with a colon but no amount; the amounts follow on the lines below it.
        t.line(pad(std::string(one ? 10 : 4, ' ') + "Deduction", size_t(at - 1)) + ":");
        if (!o["ent_allow"].isZero()) amountLine(t, start, "ENTERTAINMENT ALLOW.", at, o["ent_allow"]);
        if (!o["emp_tax"].isZero()) amountLine(t, start, "EMPLOYEMENT TAX", at, o["emp_tax"]);
    }
    if (!o["perk_tax"].isZero()) {
        if (partB) t.line();
        amountLine(t, one ? 13 : partB ? 8 : 7, "Value of Perquisites", one ? 37 : partB ? 34 : 33, o["perk_tax"]);
    }
    // Closes either section. On Part B the ten dashes start after 35 blanks, right above the ten
    // digits of the amount.
    auto total = [&](Decimal amount) {
        if (one) {
            t.line();
            amountLine(t, 14, "TOTAL", 37, amount);
            t.line();
            return;
        }
        if (partB) t.line(std::string(35, ' ') + std::string(10, '-'));
        amountLine(t, 8, "TOTAL", 34, amount);
    };
    // Adding the exemptions back to the taxable salary gives the gross: 450000 taxable and 50000
    // exempt make 500000.
    total(o["n_taxable"] + exempt);
    t.line();

    if (!exempt.isZero()) {
        if (one) {
            t.line(std::string(10, ' ') + "2. ALLOWANCES EXEMPTED :-");
        } else {
            t.line("    2. ALLOWANCES EXEMPTED");
            t.line("       -------------------");
        }
        for (const Allowance& a : kAllowances) {
            // The test of label2 has to come first, since placeOf needs it for this section.
            if (!a.label2 || exemptOf(s, a).isZero()) continue;
            const Place p = placeOf(s, a, true, one);
            amountLine(t, p.start, p.label, p.colon, Decimal::max(exemptOf(s, a), Decimal()));
        }
        // The one-part form leaves benefits out here because it listed only their taxable part
        // above.
        if (!one)
            for (const Benefit& b : kBenefits)
                if (!o[b.taxable].isZero()) amountLine(t, 8, b.label, 34, o[b.exempt]);
        total(exempt);
    }
    // The remaining kind gets no page break here, so its next text continues on the same page.
    if (one || partB) t.pageBreak();
}

void annexure80C(Text& t, const Certificate& s, Form16Kind kind) {
    const std::string in(kind == Form16Kind::OnePart ? 10 : 4, ' ');
    t.line(centred(kind == Form16Kind::PartB ? "Annexure of Investments u/s 80C" : "Annexure of Investments 80C", 72));
    t.line();
    t.line(in + std::string(72, '-'));
    t.line(in + "| Particulars                         | GROSS    |QUALIFYING|TAX REBATE|");
    t.line(in + "|                                     | AMOUNT   |  AMOUNT  |/Deduction|");
    t.line(in + "|-------------------------------------|----------|----------|----------|");
    // The last column stays empty for single items, because the deduction is granted on the whole
    // and stands in the total row. Each row is 2 + 35 + 2 columns and three cells of 11, 72 in
    // all, which must agree with the heading lines.
    for (const Item80C& i : s.items80C)
        t.line(in + "| " + pad(i.nature, 35) + " |" + cell10(i.invested) + "|" + cell10(i.qualifying) + "|          |");
    // Taken from the calculated figures and not summed from the rows, so it may differ from the
    // sum of the qualifying amounts.
    t.line(in + "| TOTAL Deduction                     |          |          |" + cell10(s.f.f80c) + "|");
    // 71 dashes and one closing byte make the same 72 columns as the rows.
    t.line(in + std::string(71, '-') + "\xD9");
    if (kind == Form16Kind::OnePart) t.pageBreak();
}

void annexureVIA(Text& t, const Certificate& s, Form16Kind kind, const std::string& year) {
    const std::string in(kind == Form16Kind::OnePart ? 10 : 4, ' ');
    t.line(centred("Annexure of Deduction Under Chapter VI-A", 72));
    t.line(in + std::string(71, '-'));
    t.line(in + "|        Under Section                                     |DEDUCTION |");
    t.line(in + "|                                                          | AMOUNT   |");
    t.line(in + "|----------------------------------------------------------|----------|");
    // Leaves out zero amounts. A row is 1 + 58 + 1 + 10 + 1 = 71 columns wide, one less than in
    // the 80C annexure, and the closing line has to match.
    auto item = [&](const std::string& label, Decimal amount) {
        if (!amount.isZero()) t.line(in + "|" + pad(std::string(8, ' ') + label, 58) + "|" + right(amount, 10) + "|");
    };
    // This field is not in the list chapterVIA returns, so it is printed separately; for the same
    // reason chapterVIACount does not count it.
    item("U/s 80 CCC", s.chapterVIA["a80ccc"]);
    // Passing true selects the annexure wording, which can differ from the label the form itself
    // uses for the same field.
    for (const Deduction& d : chapterVIA(kind, true, year)) item(d.label, s.chapterVIA[d.field]);
    t.line(in + std::string(70, '-') + "\xD9");
    if (kind == Form16Kind::OnePart) t.pageBreak();
}

}  // namespace f16
}  // namespace tav::certificates
