/*
 * Reads, as stored, the tables one salary run needs and turns their rows into plain structures.
 * The company heading and the employee map come from scans of shared tables, while readFolder
 * opens one employee's own tables at each call. Fields are looked up by name once per table and
 * then read by position; a negative position stands for a field the table lacks and gives zero or
 * empty text. Duplicates are settled the same way throughout: the first matching row counts and
 * later ones are passed over.
 */
#include "salaryreports/salrows.h"

#include <utility>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "taxengine/rows.h"

namespace tav::salaryreports {

using dbf::RecordView;
using dbf::Table;
using strings::rtrimmed;
using strings::trimmed;

namespace {

// Field positions looked up once per table, read for every row.
class PayReader {
public:
    // The positions belong to the table given here, so a reader must not be used on rows of
    // another table. `salary` and `msalary` each get their own, since the same field may stand
    // elsewhere or be absent.
    explicit PayReader(const Table& t) {
        static const std::pair<const char*, Decimal Pay::*> kFields[] = {
            {"salary", &Pay::salary},         {"allow1_rcd", &Pay::allow1_rcd}, {"comm_amt", &Pay::comm_amt},
            {"bonus", &Pay::bonus},           {"advance", &Pay::advance},       {"arrears", &Pay::arrears},
            {"annuity", &Pay::annuity},       {"allow1_tax", &Pay::allow1_tax}, {"allow_amt", &Pay::allow_amt},
            {"allow_exm", &Pay::allow_exm},   {"perk_tax", &Pay::perk_tax},     {"leav_encas", &Pay::leav_encas},
            {"leav_exm", &Pay::leav_exm},     {"leav_tax", &Pay::leav_tax},     {"grat_rcd", &Pay::grat_rcd},
            {"grat_exm", &Pay::grat_exm},     {"grat_tax", &Pay::grat_tax},     {"uncom_rcd", &Pay::uncom_rcd},
            {"uncom_exm", &Pay::uncom_exm},   {"uncom_tax", &Pay::uncom_tax},   {"comu_rcd", &Pay::comu_rcd},
            {"comu_exm", &Pay::comu_exm},     {"comu_tax", &Pay::comu_tax},     {"vrs_rcd", &Pay::vrs_rcd},
            {"vrs_exm", &Pay::vrs_exm},       {"vrs_tax", &Pay::vrs_tax},       {"deduct", &Pay::deduct},
            {"ent_allow", &Pay::ent_allow},   {"emp_tax", &Pay::emp_tax},       {"excess", &Pay::excess},
            {"n_taxable", &Pay::n_taxable},   {"pf_empe", &Pay::pf_empe},       {"allow2_rcd", &Pay::allow2_rcd},
        };
        // A field that is absent or not numeric gets no entry, so read() leaves its member at the
        // zero of a new Pay.
        for (const auto& [name, member] : kFields)
            if (const int i = numeric(t, name); i >= 0) named_.push_back({i, member});
        // The pair keeps the field number beside the position, because skipped fields leave gaps:
        // without a33, the entry after a32 is a34 and must still land in slot 34.
        for (int n = 1; n <= 74; ++n)
            if (const int i = numeric(t, "a" + std::to_string(n)); i >= 0) a_.push_back({i, n});
    }
    Pay read(const RecordView& v) const {
        Pay p;
        for (const auto& [i, member] : named_) p.*member = v.number(i);
        for (const auto& [i, n] : a_) p.a[size_t(n)] = v.number(i);
        return p;
    }

private:
    // A field of another type, such as a character or logical one, is answered like a missing one,
    // so number() is not called on it.
    static int numeric(const Table& t, const std::string& name) {
        const int i = t.fieldIndex(name);
        if (i < 0) return -1;
        const char type = t.fields()[size_t(i)].type;
        return type == 'N' || type == 'F' || type == 'I' || type == 'Y' || type == 'B' ? i : -1;
    }
    // Position in the table and the Pay member it fills.
    std::vector<std::pair<int, Decimal Pay::*>> named_;
    std::vector<std::pair<int, int>> a_;
};

int indexOf(const Table& t, const std::string& name) { return t.fieldIndex(name); }
// The negative position is tested here so that callers can pass on a failed lookup unchecked; an
// absent amount then adds nothing to a total.
Decimal numberAt(const RecordView& v, int i) { return i < 0 ? Decimal() : v.number(i); }
std::string textAt(const RecordView& v, int i) { return i < 0 ? std::string() : std::string(v.text(i)); }

// The month of a row (1 .. 12), 0 when it is none.
int monthOf(const RecordView& v, int field) {
    // A month number outside the year is turned into 0 before it can be used as an index into the
    // 13 slots: a stored 13 or -1 gives 0, a stored 12 gives 12.
    if (field < 0) return 0;
    const int64_t m = v.number(field).toInt();
    return m >= 1 && m <= 12 ? int(m) : 0;
}

// The result is empty when the folder has no such table, which the callers treat as a table
// without rows.
std::optional<Table> folderTable(const std::string& folder, const char* name) {
    return taxengine::rows::openIfThere(paths::join({folder, name}));
}

}  // namespace

// Stops at the first row that matches both company code and year. Without such a row, or without
// one of the two key fields, `found` stays false and the slip is printed without its heading
// lines.
CompanyHeading readCompanyHeading(const Context& c) {
    CompanyHeading h;
    const Table t = Table::open(paths::join({c.appDir, "company"}));
    const int code = indexOf(t, "ccode"), year = indexOf(t, "year");
    if (code < 0 || year < 0) return h;
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        // Just the table's side is trimmed, so the context must hold its code and year without
        // surrounding blanks for a row to match.
        if (trimmed(v.text(code)) != c.ccode || trimmed(v.text(year)) != c.year) continue;
        h.found = true;
        h.cadd1 = textAt(v, indexOf(t, "cadd1"));
        h.cadd2 = textAt(v, indexOf(t, "cadd2"));
        h.cadd3 = textAt(v, indexOf(t, "cadd3"));
        h.ccity = textAt(v, indexOf(t, "ccity"));
        h.cpin = textAt(v, indexOf(t, "cpin"));
        break;
    }
    return h;
}

// Two passes fill one map under the trimmed code, `assessee` first for the names and `empmast`
// second for the dates and monthly tax. Either pass may create the entry, so `found` and `worked`
// tell separately which of the two rows was there.
YearEmployees YearEmployees::read(const Context& c) {
    YearEmployees out;
    const std::string zarel = c.zarel();
    {
        const Table t = Table::open(paths::join({zarel, "assessee"}));
        const int year = indexOf(t, "year"), code = indexOf(t, "code"), fname = indexOf(t, "fname"),
                  mname = indexOf(t, "mname"), name = indexOf(t, "name"), n1 = indexOf(t, "n1"),
                  pan = indexOf(t, "panno");
        // Without the year or the code no row can be tied to an employee, so the whole read is
        // given up; the other fields may be missing and then read as blank.
        if (year < 0 || code < 0) throw dbf::DbfError("The employee table " + t.path() + " lacks its year or code.");
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (trimmed(v.text(year)) != c.year) continue;
            // The lookup creates a blank entry for a code seen for the first time; its `found`
            // flag is still false then, which is what lets the first row through.
            Employee& e = out.byCode_[trimmed(v.text(code))];
            if (e.found) continue;   // the first row of a code and year is the employee's
            e.found = true;
            e.fname = rtrimmed(textAt(v, fname));
            e.mname = rtrimmed(textAt(v, mname));
            e.name = rtrimmed(textAt(v, name));
            e.n1 = rtrimmed(textAt(v, n1));
            e.panno = rtrimmed(textAt(v, pan));
        }
    }
    const Table t = Table::open(paths::join({zarel, "empmast"}));
    const int year = indexOf(t, "year"), code = indexOf(t, "code"), join = indexOf(t, "date_join"),
              leave = indexOf(t, "date_leave");
    if (year < 0 || code < 0) throw dbf::DbfError("The employee table " + t.path() + " lacks its year or code.");
    int ded[13];
    // Slots 1 to 12 are used so that the index equals the month number in the field name; the
    // reading loop below keeps to the same range.
    for (int m = 1; m <= 12; ++m) ded[m] = indexOf(t, "t_ded" + std::to_string(m));
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        if (trimmed(v.text(year)) != c.year) continue;
        // An employee with no `assessee` row gets an entry here too, with blank names and `found`
        // false.
        Employee& e = out.byCode_[trimmed(v.text(code))];
        // The same first-row rule as in the pass above, but tested on its own flag, since `found`
        // may already be set by the other table.
        if (e.worked) continue;
        e.worked = true;
        if (join >= 0) e.join = v.date(join);
        if (leave >= 0) e.leave = v.date(leave);
        for (int m = 1; m <= 12; ++m) e.taxDeducted[size_t(m)] = numberAt(v, ded[m]);
    }
    return out;
}

// The blank employee is static, so the reference stays valid after the call; a reference to a real
// entry lives as long as this object. The code is compared as given, so it must come without
// surrounding blanks.
const Employee& YearEmployees::of(const std::string& code) const {
    static const Employee kNone;
    const auto it = byCode_.find(code);
    return it == byCode_.end() ? kNone : it->second;
}

// Goes through the folder's tables one after another, each closed before the next is opened. The
// any... flags tell that the year has rows at all, while the month slots hold just the months
// asked for.
FolderRows readFolder(const Context& c, const std::string& code, int month, bool perks) {
    FolderRows out;
    const std::string folder = c.employeeFolder(code);
    // Month 0 accepts months 1 to 12, another value just itself. A row whose month is invalid has
    // m = 0 and is refused in both cases, which also keeps slot 0 empty.
    const auto wanted = [month](int m) { return m != 0 && (month == 0 || m == month); };
    if (auto t = folderTable(folder, "salary")) {
        const int name = indexOf(*t, "name");
        const PayReader pay(*t);
        for (uint32_t r : taxengine::rows::ofYear(*t, c.year)) {
            const RecordView v = t->record(r);
            // A row with a name belongs to another employer and is skipped. If the table has no
            // name field the text is empty, and the first row of the year is taken.
            if (!trimmed(textAt(v, name)).empty()) continue;
            out.ownRow = true;
            out.year = pay.read(v);
            break;   // a second own row of the year is never read
        }
    }
    if (auto t = folderTable(folder, "msalary")) {
        const int eno = indexOf(*t, "eno");
        const PayReader pay(*t);
        for (uint32_t r : taxengine::rows::ofYear(*t, c.year)) {
            const RecordView v = t->record(r);
            const int m = monthOf(v, eno);
            // Set before the month is tested: a slip asked for month 3 still learns that the year
            // has rows when just month 5 is stored.
            out.anyMonth = true;
            if (wanted(m) && !out.months[size_t(m)]) out.months[size_t(m)] = pay.read(v);
        }
    }
    if (auto t = folderTable(folder, "o_all")) {
        const int mon = indexOf(*t, "month");
        int d[10], a[10], e[10], x[10];
        // Slots count from 0 but field names from 1, so slot 0 reads oall1_d and slot 9 reads
        // oall10_d. The taxable positions go into x because t is the table.
        for (int n = 0; n < 10; ++n) {
            const std::string k = std::to_string(n + 1);
            d[n] = indexOf(*t, "oall" + k + "_d");
            a[n] = indexOf(*t, "oall" + k + "_a");
            e[n] = indexOf(*t, "oall" + k + "_e");
            x[n] = indexOf(*t, "oall" + k + "_t");
        }
        for (uint32_t r : taxengine::rows::ofYear(*t, c.year)) {
            const RecordView v = t->record(r);
            const int m = monthOf(v, mon);
            out.anyOther = true;
            // The slot test keeps a later row of the same month from replacing the first.
            if (!wanted(m) || out.other[size_t(m)]) continue;
            OtherAllowances o;
            for (size_t n = 0; n < 10; ++n) {
                o.d[n] = textAt(v, d[n]);
                o.a[n] = numberAt(v, a[n]);
                o.e[n] = numberAt(v, e[n]);
                o.t[n] = numberAt(v, x[n]);
            }
            out.other[size_t(m)] = std::move(o);
        }
    }
    // When perquisites are not asked for, the table is not opened, so `anyPerks` false then tells
    // nothing about whether rows exist.
    if (!perks) return out;
    if (auto t = folderTable(folder, "mperks")) {
        const int eno = indexOf(*t, "eno"), lieu = indexOf(*t, "p_in_lieu");
        int tax[16], desc[5], other[5];
        // The arrays are indexed by the number in the field name, 1 to 15 and 1 to 4, matching the
        // slots of Perks; slot 0 is left out.
        for (int k = 1; k <= 15; ++k) tax[k] = indexOf(*t, "amt_tax" + std::to_string(k));
        for (int k = 1; k <= 4; ++k) {
            desc[k] = indexOf(*t, "o_desc_" + std::to_string(k));
            other[k] = indexOf(*t, "o_amt_tax" + std::to_string(k));
        }
        for (uint32_t r : taxengine::rows::ofYear(*t, c.year)) {
            const RecordView v = t->record(r);
            const int m = monthOf(v, eno);
            out.anyPerks = true;
            if (!wanted(m) || out.perks[size_t(m)]) continue;
            Perks p;
            for (int k = 1; k <= 15; ++k) p.tax[size_t(k)] = numberAt(v, tax[k]);
            for (int k = 1; k <= 4; ++k) {
                p.desc[size_t(k)] = textAt(v, desc[k]);
                p.other[size_t(k)] = numberAt(v, other[k]);
            }
            p.inLieu = numberAt(v, lieu);
            out.perks[size_t(m)] = std::move(p);
        }
    }
    return out;
}

std::string notEntered(const std::string& code) {
    return "Salary not yet entered for the Employee Code " + rtrimmed(code) + " !";
}

std::string unreadable(const std::string& code, const std::string& why) {
    return "The salary of the Employee Code " + rtrimmed(code) + " cannot be read and is left out: " + why;
}

// Trailing blanks are cut, leading ones stay. First "ASHA", an empty middle name and last "RAO"
// give "ASHA RAO", with no double blank for the missing part.
std::string fullName(const Employee& e) {
    std::string out;
    for (const std::string* part : {&e.fname, &e.mname})
        if (!rtrimmed(*part).empty()) out += rtrimmed(*part) + " ";
    return out + rtrimmed(e.name);
}

}  // namespace tav::salaryreports
