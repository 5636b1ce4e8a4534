/*
 * Turns the stored tables of a company's year into one checklist row per employee and writes them
 * to a work table. readEmployees gathers the raw figures into EmployeeSources, checklistRow
 * applies the run's formulas without touching a table, and columnSums totals the rows. Those sums
 * decide which columns survive: keptColumns before the table is made, browseColumns for the
 * browse, deletedWorkbookColumns for a sheet that has the full set. buildChecklist runs the steps
 * in order, with its checks and the reading done before anything is written.
 */
#include "salaryreports/checklist.h"

#include <algorithm>
#include <map>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "taxengine/calc.h"

namespace tav::salaryreports {

using dbf::RecordView;
using dbf::Table;
using strings::rtrimmed;
using strings::trimmed;

// ---------------------------------------------------------------- columns

namespace {

// Indexed by column number less kFirstColumn, so the order must follow the field numbers: v335 is
// entry 0 and v345, PAN(HRA), is entry 10. A column added in the middle shifts the heads after it.
const char* const kHeads[kColumnCount] = {
    "Gross Payment", "Perquisites", "Profits in Lieu", "Gross Salary", "Prev Employer", "L T A", "Gratuity Exm.",
    "Commuted Pension", "Leave Salary", "H R A", "PAN(HRA)", "Oth. Exem.", "Tot. Exem.", "Stand. ded.",
    "Ent. Allow", "Prof. Tax", "Total Salary", "House Property", "PAN Lender", "Other Inc.", "Gross Inc.", "80C",
    "80CCC", "80CCD1", "80CCD1B", "80CCD2", "80D", "80E", "80G", "80TTA", "Other Ded", "Ded. Ch. VI",
    "Net Income", "Income Tax", "Rebate 87A", "Surcharge", "Cess", "Relief 89", "Net Liab.", "TDS", "TDS Other",
    "Total TDS", "Refund / Due"};

// The workbook shows the new regime's standard deduction from the year it came in
// (before it, the engine stores none); the rows hold until the next one.
struct NewStandardShown {
    taxengine::Ay from;
    bool shown;
    const char* source;
};
constexpr NewStandardShown kNewStandardShown[] = {
    {2010, false, "none in the new regime"},
    {2024, true, "s. 115BAC(2), Finance Act 2023"},
};

// A year that no rule covers counts as not shown. By the table, 2023 still falls under the 2010
// row and gives false, and 2024 gives true.
bool newStandardShown(std::string_view year) {
    const NewStandardShown* r = calendar::ruleFor(kNewStandardShown, year);
    return r && r->shown;
}

}  // namespace

std::string columnField(int v) { return "v" + std::to_string(v); }

// A number outside v335 to v377 gives an empty string, not null, so the result can be used as text
// directly.
const char* columnHead(int v) {
    return v >= kFirstColumn && v <= kLastColumn ? kHeads[v - kFirstColumn] : "";
}

// ---------------------------------------------------------------- one row

ChecklistRow checklistRow(const EmployeeSources& s, ChecklistRun run, std::string_view year) {
    const bool workbook = run == ChecklistRun::Workbook;
    // the regime the engine computed: 2 in a year that has the new one; 1, no choice
    // and any other year are the old regime
    const std::optional<taxengine::Ay> ay = taxengine::ayOf(year);
    // The stored choice alone is not enough: a 2 in a year without the new regime, or in a year
    // that cannot be parsed, is treated as the old one.
    const bool fresh = s.a.taxon == 2 && ay && taxengine::hasNewRegime(*ay);
    const AssesseeFigures& a = s.a;
    // A missing own salary or deductions row becomes a set of zeros, so the formulas below need no
    // case for it.
    const OwnSalary own = s.own.value_or(OwnSalary{});
    const Deductions d = s.ded.value_or(Deductions{});

    ChecklistRow r;
    r.code = s.code;
    // The workbook drops blanks on both sides of the name; the other runs keep leading ones.
    r.name = workbook ? trimmed(a.name) : rtrimmed(a.name);
    r.pan = a.panno;
    r.dob = a.dob == dbf::Date(1981, 1, 1) ? dbf::Date() : a.dob;
    r.method = fresh ? "New Method" : "Old Method";
    if (!workbook) {
        r.doj = s.doj;
        r.dol = s.dol;
    }
    auto v = [&](int c) -> Decimal& { return r.at(c); };

    // Set before v336, which subtracts it. The first three columns split tds12 without overlap:
    // with tds12 1,000,000, perk_tax 150,000 and profits in lieu 50,000 they are 850,000, 100,000
    // and 50,000, which add up again to Gross Salary in v338.
    v(337) = s.profitsInLieu;
    v(335) = own.tds12 - own.perk_tax;
    v(336) = own.perk_tax - v(337);
    v(338) = own.tds12;
    v(339) = s.previousEmployers;
    v(340) = own.a7;
    v(341) = own.grat_exm;
    v(342) = own.comu_exm;
    v(343) = own.leav_exm;
    const Decimal hra = own.a42 - own.a44;
    const Decimal entertainment = own.a27 - own.a29;
    // The workbook blanks several old-regime columns for an employee under the new regime; the
    // screen and older runs keep showing them.
    const bool workbookNew = workbook && fresh;
    v(344) = workbookNew ? Decimal() : hra;
    r.panHra = workbookNew ? std::string() : own.plandlord1;
    // The remainder after the exemptions that have their own column. With allow_exm 120,000,
    // uncom_exm 0, entertainment 5,000, hra 80,000 and a7 15,000 it is 20,000.
    v(346) = workbookNew ? Decimal() : (own.allow_exm + own.uncom_exm) - entertainment - hra - own.a7;
    // In the second form the total equals v340 to v344 plus v346, as the parts taken out of v346
    // stand in their own columns. The workbook's new-regime form adds up the columns it still
    // shows, and vrs_exm, which has none.
    v(347) = workbookNew ? v(340) + v(341) + v(342) + v(343) + own.vrs_exm
                         : (own.allow_exm + own.leav_exm + own.grat_exm + own.uncom_exm + own.comu_exm) - entertainment;
    // Must be set before v351, whose workbook formula for the new regime subtracts it.
    v(348) = !fresh ? a.st_ded : (workbook && newStandardShown(year) ? a.lga2 : Decimal());
    v(349) = workbookNew ? Decimal() : own.ent_allow;
    v(350) = workbookNew ? Decimal() : own.emp_tax;
    if (!fresh) v(351) = a.t_salary;
    else if (workbook) v(351) = (v(338) + v(339)) - (v(341) + v(342) + v(343) + own.vrs_exm + v(348));
    else v(351) = (v(338) + v(339)) - (v(341) + v(342) + v(343));
    v(352) = fresh ? a.lg3 : a.p_in_house + a.n_in_house;
    r.panLender = s.lenderPan;
    const Decimal other = a.p_in_other + a.n_in_other + a.in_winning;
    v(354) = fresh && !workbook ? Decimal() : other;
    v(360) = d.a80hhe;
    if (fresh) {
        // The deduction is added here and taken off again through v366, so Net Income in v367
        // comes out as lg4: 900,000 with a80hhe 50,000 shows 950,000 gross, 50,000 deducted and
        // 900,000 net. The other chapter VI-A columns keep their initial 0.
        v(355) = a.lg4 + v(360);
        v(366) = d.a80hhe;
    } else {
        v(355) = a.t_salary + a.p_in_house + a.n_in_house + other;
        v(356) = a.tot_rebate;
        v(357) = d.a80ccc;
        v(358) = d.a80dda;
        v(359) = d.hhea8;
        v(361) = d.a80d;
        v(362) = d.a80e;
        v(363) = d.a80g;
        v(364) = d.hhea4;
        v(365) = d.other;
        v(366) = a.t_ded_us80;
    }
    // Needs v355 and v366 from whichever branch ran above.
    v(367) = v(355) - v(366);
    v(368) = a.tot_in_tax;
    v(369) = a.rebate_88;
    v(370) = a.surcharge;
    v(371) = a.bf2;
    v(372) = a.r_89_90_91;
    v(373) = a.tot10;
    v(374) = s.taxDeducted;
    v(375) = a.tds;
    v(376) = v(374) + v(375);
    // Adds the deductions from empmast to the tds stored in assessee. A net liability of 60,000
    // against 40,000 and 25,000 makes v377 -5,000, a refund; a positive v377 is still due.
    v(377) = v(373) - v(376);
    return r;
}

// The two PAN columns are text and keep a sum of 0, which is why the column choosers below test
// the amount column beside them instead.
ColumnSums columnSums(const std::vector<ChecklistRow>& rows) {
    ColumnSums s{};
    for (const ChecklistRow& r : rows)
        for (int c = kFirstColumn; c <= kLastColumn; ++c)
            if (!isPanColumn(c)) s[size_t(c - kFirstColumn)] += r.at(c);
    return s;
}

// The column's sum decides, not its single rows, so this must run on the sums of the complete
// list.
std::vector<int> keptColumns(const ColumnSums& sums) {
    auto zero = [&](int c) { return sumOf(sums, c).isZero(); };
    std::vector<int> out;
    for (int c = kFirstColumn; c <= kLastColumn; ++c) {
        bool keep;
        switch (c) {
            case 335:
            case 338: keep = true; break;
            case kPanHra: keep = !zero(344); break;
            case kPanLender: keep = !zero(352); break;
            // Total TDS says nothing new when it equals TDS: with TDS 50,000 and TDS Other 0 both
            // sums are 50,000 and the column goes, while TDS Other 3,000 makes it 53,000 and it
            // stays.
            case 376: keep = !zero(376) && sumOf(sums, 376) != sumOf(sums, 374); break;
            default: keep = !zero(c);
        }
        if (keep) out.push_back(c);
    }
    return out;
}

std::vector<int> browseColumns(const ColumnSums& sums) {
    std::vector<int> out = keptColumns(sums);
    // The find cannot miss, since keptColumns puts 338 in whatever its sum. If that changed, erase
    // would be given the end iterator, which is undefined behaviour.
    if (sumOf(sums, 338).isZero()) out.erase(std::find(out.begin(), out.end(), 338));
    return out;
}

// The numbers come out strictly descending, so removing one sheet column does not shift those
// still to be removed. Unlike keptColumns, this drops Total TDS just when its sum is 0, and can
// drop Gross Salary too.
std::vector<int> deletedWorkbookColumns(const ColumnSums& sums) {
    auto zero = [&](int c) { return sumOf(sums, c).isZero(); };
    std::vector<int> out;
    for (int c = 376; c >= 354; --c)
        if (zero(c)) out.push_back(c);
    // A PAN column goes together with its amount column, and ahead of it, to keep the descending
    // order.
    if (zero(352)) out.insert(out.end(), {353, 352});
    for (int c : {350, 349, 347, 346})
        if (zero(c)) out.push_back(c);
    if (zero(344)) out.insert(out.end(), {345, 344});
    for (int c = 343; c >= 336; --c)
        if (zero(c)) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------- reading

namespace {

// Reads a field that an older layout may lack as 0 or empty.
struct Row {
    // Held by reference, so a Row must not outlive the table it came from; yearRows builds one for
    // each callback.
    const Table& t;
    const RecordView v;
    Decimal num(const char* name) const {
        const int i = t.fieldIndex(name);
        return i < 0 ? Decimal() : v.number(i);
    }
    std::string text(const char* name) const {
        const int i = t.fieldIndex(name);
        return i < 0 ? std::string() : trimmed(v.text(i));
    }
    dbf::Date date(const char* name) const {
        const int i = t.fieldIndex(name);
        return i < 0 ? dbf::Date() : v.date(i);
    }
};

// A missing file gives nullopt, which the callers take as no rows; a file that is there but cannot
// be opened still throws.
std::optional<Table> openIfThere(const std::string& path) {
    if (!Table::exists(path)) return std::nullopt;
    return Table::open(path);
}

// The rows of the year in stored order.
template <class F>
void yearRows(const Table& t, std::string_view year, F&& f) {
    // A table without a year field yields no rows at all, silently, so a caller that cannot accept
    // this has to check for the field first, as readEmployees does for assessee.
    const int y = t.fieldIndex("year");
    if (y < 0) return;
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        // A return inside the callback ends just that row, and the scan goes on to the next.
        // Callers that want the first row need a flag of their own.
        if (trimmed(v.text(y)) == year) f(Row{t, v});
    }
}

AssesseeFigures assesseeFigures(const Row& r) {
    AssesseeFigures a;
    // Read past the Row helper because text() would also cut the leading blanks that the screen
    // keeps. The field index is used unchecked: readEmployees has already refused a table without
    // name.
    a.name = rtrimmed(r.v.text(r.t.fieldIndex("name")));
    a.panno = r.text("panno");
    a.dob = r.date("dob");
    a.taxon = int(r.num("taxon").toInt());
    a.st_ded = r.num("st_ded");
    a.lga2 = r.num("lga2");
    a.t_salary = r.num("t_salary");
    a.p_in_house = r.num("p_in_house");
    a.n_in_house = r.num("n_in_house");
    a.p_in_other = r.num("p_in_other");
    a.n_in_other = r.num("n_in_other");
    a.in_winning = r.num("in_winning");
    a.lg3 = r.num("lg3");
    a.lg4 = r.num("lg4");
    a.tot_rebate = r.num("tot_rebate");
    a.t_ded_us80 = r.num("t_ded_us80");
    a.tot_in_tax = r.num("tot_in_tax");
    a.rebate_88 = r.num("rebate_88");
    a.surcharge = r.num("surcharge");
    a.bf2 = r.num("bf2");
    a.r_89_90_91 = r.num("r_89_90_91");
    a.tot10 = r.num("tot10");
    a.tds = r.num("tds");
    return a;
}

// Adds what the employee's own folder holds. Each table is optional and leaves its defaults when
// absent. Two of the figures are added to, so a second call for the same EmployeeSources would
// double them.
void readFolder(const Context& c, EmployeeSources& s) {
    if (!paths::isSafeCode(s.code)) return;   // such a code names no folder
    const std::string folder = c.employeeFolder(s.code);
    if (auto t = openIfThere(paths::join({folder, "mperks"})))
        yearRows(*t, c.year, [&](const Row& r) { s.profitsInLieu += r.num("p_in_lieu"); });
    if (auto t = openIfThere(paths::join({folder, "salary"}))) {
        bool ownSeen = false;
        yearRows(*t, c.year, [&](const Row& r) {
            const Decimal taxable = r.num("n_taxable");
            if (!r.text("name").empty()) {
                s.previousEmployers += taxable;
                return;
            }
            // the first own row of the year is the employer's; without taxable salary it is left out
            if (ownSeen) return;
            // Set before the test for 0, so a first own row without taxable salary still uses up
            // the place: own rows of 0 and then 500,000 leave s.own empty.
            ownSeen = true;
            if (taxable.isZero()) return;
            OwnSalary o;
            o.n_taxable = taxable;
            o.tds12 = r.num("tds12");
            o.perk_tax = r.num("perk_tax");
            o.a7 = r.num("a7");
            o.grat_exm = r.num("grat_exm");
            o.comu_exm = r.num("comu_exm");
            o.leav_exm = r.num("leav_exm");
            o.uncom_exm = r.num("uncom_exm");
            o.vrs_exm = r.num("vrs_exm");
            o.a42 = r.num("a42");
            o.a44 = r.num("a44");
            o.allow_exm = r.num("allow_exm");
            o.a27 = r.num("a27");
            o.a29 = r.num("a29");
            o.ent_allow = r.num("ent_allow");
            o.emp_tax = r.num("emp_tax");
            o.plandlord1 = r.text("plandlord1");
            s.own = o;
        });
    }
    // Each row overwrites the one before, so the last house property of the year supplies the PAN,
    // even if its field is blank.
    if (auto t = openIfThere(paths::join({folder, "housepro"})))
        yearRows(*t, c.year, [&](const Row& r) { s.lenderPan = r.text("plender1"); });
    if (auto t = openIfThere(paths::join({folder, "ded_us80"}))) {
        yearRows(*t, c.year, [&](const Row& r) {
            if (s.ded) return;   // the first row of the year
            Deductions d;
            d.a80ccc = r.num("a80ccc");
            d.a80dda = r.num("a80dda");
            d.hhea8 = r.num("hhea8");
            d.a80hhe = r.num("a80hhe");
            d.a80d = r.num("a80d");
            d.a80e = r.num("a80e");
            d.a80g = r.num("a80g");
            d.hhea4 = r.num("hhea4");
            // These ten fields have no column of their own and end up together in v365.
            for (const char* f : {"hhea2", "a80dd", "a80ddb", "hhea6", "a80gg", "a80gga", "a80m", "a80u", "hhea9",
                                  "hhea10"})
                d.other += r.num(f);
            s.ded = d;
        });
    }
}

}  // namespace

std::vector<EmployeeSources> readEmployees(const Context& c, bool withSalaryOnly, const Progress& progress) {
    const std::string zarel = c.zarel();
    struct Listed {
        std::string key;   // name and code as stored, the order of tag coname
        EmployeeSources s;
    };
    std::vector<Listed> listed;
    {
        const Table t = Table::open(paths::join({zarel, "assessee"}));
        const int code = t.fieldIndex("code"), name = t.fieldIndex("name");
        // Checked here because yearRows would pass over a missing year field and the list would
        // just come out empty.
        if (code < 0 || name < 0 || t.fieldIndex("year") < 0)
            throw dbf::DbfError("The employee table " + t.path() + " lacks the year, code or name field.");
        std::map<std::string, bool> seen;
        yearRows(t, c.year, [&](const Row& r) {
            std::string k = trimmed(r.v.text(code));
            // The code is marked before the salary filter below, so an employee whose first row
            // has no salary stays out of the workbook even if a later row has some.
            if (!seen.emplace(k, true).second) return;   // the first row of a code and year is the employee's
            Listed l;
            // The raw fields keep their padding, so names of different lengths still compare
            // column by column and the code decides between equal names.
            l.key = std::string(r.v.raw(name)) + std::string(r.v.raw(code));
            l.s.code = std::move(k);
            l.s.a = assesseeFigures(r);
            if (withSalaryOnly && l.s.a.t_salary.isZero()) return;
            listed.push_back(std::move(l));
        });
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& x, const Listed& y) { return x.key < y.key; });

    std::map<std::string, size_t> byCode;
    // Built after the sort, because it stores positions in the sorted list; the list must not be
    // reordered or resized until the empmast rows are matched.
    for (size_t i = 0; i < listed.size(); ++i) byCode.emplace(listed[i].s.code, i);
    if (auto t = openIfThere(paths::join({zarel, "empmast"}))) {
        const int code = t->fieldIndex("code");
        int ded[12];
        // Looked up once for the whole table; a month whose field is missing is -1 and adds
        // nothing.
        for (int m = 0; m < 12; ++m) ded[m] = t->fieldIndex("t_ded" + std::to_string(m + 1));
        std::map<std::string, bool> seen;
        if (code >= 0)
            yearRows(*t, c.year, [&](const Row& r) {
                const std::string k = trimmed(r.v.text(code));
                const auto it = byCode.find(k);
                // Employees not listed are passed over, and just the first empmast row of a code
                // counts, so a repeated row does not add its deductions twice.
                if (it == byCode.end() || !seen.emplace(k, true).second) return;
                EmployeeSources& s = listed[it->second].s;
                for (int m = 0; m < 12; ++m)
                    if (ded[m] >= 0) s.taxDeducted += r.v.number(ded[m]);
                s.doj = r.date("date_join");
                s.dol = r.date("date_leave");
            });
    }

    std::vector<EmployeeSources> out;
    out.reserve(listed.size());
    for (Listed& l : listed) {
        readFolder(c, l.s);
        // Moves the sources out but leaves the list's length as it was, so the total told to
        // progress stays right.
        out.push_back(std::move(l.s));
        if (progress) progress(int(out.size()), int(listed.size()));
    }
    return out;
}

// ---------------------------------------------------------------- the work tables

namespace {

struct TemplateField {
    std::string name;
    char kind;   // 'C' text, 'D' date, 'N' number
};

// The fields of every run together, so a template that passes the check serves each of them: vmet
// for the workbook, taxmethod, doj and dol for the others.
std::vector<TemplateField> templateFields() {
    std::vector<TemplateField> f = {{"code", 'C'}, {"name", 'C'}, {"pan", 'C'}, {"dob", 'D'}, {"vmet", 'C'}};
    for (int v = kFirstColumn; v <= kLastColumn; ++v) f.push_back({columnField(v), isPanColumn(v) ? 'C' : 'N'});
    f.insert(f.end(), {{"taxmethod", 'C'}, {"doj", 'D'}, {"dol", 'D'}});
    return f;
}

bool kindFits(char kind, char type) {
    switch (kind) {
        case 'C': return type == 'C';
        case 'D': return type == 'D';
        // Amounts may be stored in either of the two dBASE number types, N or F.
        default: return type == 'N' || type == 'F';
    }
}

dbf::Assignments assignments(const ChecklistRow& r, ChecklistRun run, const std::vector<int>& columns) {
    dbf::Assignments a;
    // Room for the four common fields and at most three that depend on the run.
    a.reserve(columns.size() + 8);
    a.push_back({"code", r.code});
    a.push_back({"name", r.name});
    a.push_back({"pan", r.pan});
    a.push_back({"dob", r.dob});
    if (run == ChecklistRun::Workbook) {
        a.push_back({"vmet", r.method});
    } else {
        a.push_back({"taxmethod", r.method});
        a.push_back({"doj", r.doj});
        a.push_back({"dol", r.dol});
    }
    // The columns must be among those the work table was made with. PANs come from their own
    // strings, since their slots in the amount array stay 0.
    for (int c : columns) {
        if (c == kPanHra) a.push_back({columnField(c), r.panHra});
        else if (c == kPanLender) a.push_back({columnField(c), r.panLender});
        else a.push_back({columnField(c), r.at(c)});
    }
    return a;
}

}  // namespace

// Reports problems as text in fault instead of throwing, so buildChecklist can show them and stop.
// An empty fault means the path can be used.
TemplateCheck checkTemplate(const Context& c) {
    TemplateCheck out;
    const std::string wanted = paths::join({c.appDir, "sample", "saltax.dbf"});
    const std::optional<std::string> found = paths::findExisting(wanted);
    if (!found) {
        out.fault = "The checklist template " + wanted + " is missing.";
        return out;
    }
    out.path = *found;
    try {
        const Table t = Table::open(*found);
        std::string lacking;
        for (const TemplateField& f : templateFields()) {
            const int i = t.fieldIndex(f.name);
            // Goes on after a bad field, so one message names them all.
            if (i < 0 || !kindFits(f.kind, t.fields()[size_t(i)].type)) lacking += std::string(lacking.empty() ? "" : ", ") + f.name;
        }
        if (!lacking.empty())
            out.fault = "The checklist template " + *found + " is not the checklist's: it lacks the field(s) " +
                        lacking + " or holds them as another kind.";
    } catch (const dbf::DbfError& e) {
        out.fault = "The checklist template " + *found + " cannot be read: " + e.what();
    }
    return out;
}

// Takes every assessee row of the year, including repeated codes and employees without salary that
// the checklist leaves out. It relies on the year field being there; buildChecklist calls it after
// readEmployees has checked that.
void writeTass(const Context& c) {
    const std::string target = paths::join({c.zarel(), "t_ass"});
    {
        const Table t = Table::open(paths::join({c.zarel(), "assessee"}));
        const int year = t.fieldIndex("year");
        t.selectInto(target, {}, [&](const RecordView& v) { return trimmed(v.text(year)) == c.year; });
    }
    // The block above has ended, so the source table is closed before the copy is opened alone to
    // get its tag.
    Table t = Table::open(target, dbf::OpenMode::Exclusive);
    t.createTag({"coname", "name+code", ""});
    t.close();
}

std::optional<Checklist> buildChecklist(const Context& c, ChecklistRun run, const ui::Ask& ask,
                                        const Progress& progress) {
    const std::string fault = certificates::refusedCompany(c);
    if (!fault.empty()) {
        ask(fault, ui::style::Stop);
        return std::nullopt;
    }
    const TemplateCheck tpl = checkTemplate(c);
    if (!tpl.fault.empty()) {
        ask(tpl.fault, ui::style::Stop);
        return std::nullopt;
    }
    Checklist out;
    // Read in full before the first write, so a table that cannot be read throws while t_ass and
    // saltax are still as they were.
    const std::vector<EmployeeSources> sources = readEmployees(c, run == ChecklistRun::Workbook, progress);
    out.rows.reserve(sources.size());
    for (const EmployeeSources& s : sources) out.rows.push_back(checklistRow(s, run, c.year));
    out.sums = columnSums(out.rows);

    writeTass(c);
    // the screen and the older workbook keep only the columns that carry amounts
    std::vector<int> columns;
    std::vector<std::string> fields;
    if (run == ChecklistRun::Workbook) {
        // The workbook gets all 43 columns, with no field list; deletedWorkbookColumns names the
        // empty ones afterwards.
        for (int v = kFirstColumn; v <= kLastColumn; ++v) columns.push_back(v);
    } else {
        // The sums must be ready by now, since they fix the structure of the table. The rows
        // returned to the caller still carry every column.
        columns = keptColumns(out.sums);
        fields = {"code", "name", "pan", "dob", "vmet"};
        for (int v : columns) fields.push_back(columnField(v));
        fields.insert(fields.end(), {"taxmethod", "doj", "dol"});
    }
    out.table = Table::resolve(paths::join({c.zarel(), "saltax"}));
    // The template is a temporary and closes at the end of this statement, before the new table is
    // opened exclusively.
    Table::open(tpl.path).copyStructure(out.table, fields);
    Table t = Table::open(out.table, dbf::OpenMode::Exclusive);
    t.markOutput();   // the checklist's own table, made anew by each run
    for (const ChecklistRow& r : out.rows) t.append(assignments(r, run, columns));
    t.close();
    return out;
}

}  // namespace tav::salaryreports
