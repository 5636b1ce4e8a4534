#pragma once
// The salary checklist: one row per employee of the open company and year with the
// salary, exemptions, other income, chapter VI-A deductions, tax and tax deducted,
// as the tax engine last stored them. Nothing is recomputed and no employee table
// changes: a salary row whose taxable salary is 0 is left out as the reports leave
// it out everywhere, and it stays in the table.
//
// Three runs build it: the screen browse (`bfyrrep`), the workbook (`esaltax`) and
// the older workbook (`efyrrep`). Each writes the work table `saltax` of the zarel
// folder from the template sample/saltax.dbf, and `t_ass`, the year's employees in
// the order of name and code, beside it.
//
//   std::optional<Checklist> list = buildChecklist(ctx, ChecklistRun::Screen, ui::boxes());
//   for (int v : browseColumns(list->sums)) ...
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "certificates/picklist.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"

namespace tav::salaryreports {

using certificates::Context;

enum class ChecklistRun {
    Screen,     // every employee of the year; tax method, joining and leaving dates
    Workbook,   // only employees with salary; the workbook's new-regime rules
    Older,      // as the screen run
};

// The money columns v335 .. v377 (two of them hold PANs).
inline constexpr int kFirstColumn = 335;
inline constexpr int kLastColumn = 377;
inline constexpr int kColumnCount = kLastColumn - kFirstColumn + 1;
inline constexpr int kPanHra = 345;      // PAN of the landlord
inline constexpr int kPanLender = 353;   // PAN of the lender
inline bool isPanColumn(int v) { return v == kPanHra || v == kPanLender; }

// The field name ("v336") and the head ("Perquisites") of a column.
std::string columnField(int v);
const char* columnHead(int v);

// ---- what one employee's row is made of ----

// The own salary row of the year (the first one with an empty employer name).
struct OwnSalary {
    Decimal n_taxable, tds12, perk_tax, a7, grat_exm, comu_exm, leav_exm, uncom_exm, vrs_exm, a42, a44, allow_exm,
        a27, a29, ent_allow, emp_tax;
    std::string plandlord1;
};

// The chapter VI-A row of the year; `other` is the Other Ded column's ten sections.
struct Deductions {
    Decimal a80ccc, a80dda, hhea8, a80hhe, a80d, a80e, a80g, hhea4, other;
};

// The employee's `assessee` row of the year.
struct AssesseeFigures {
    std::string name;    // as stored, trailing blanks removed
    std::string panno;   // trimmed
    dbf::Date dob;
    int taxon = 0;       // 1 old, 2 new, anything else: no choice made
    Decimal st_ded, lga2, t_salary, p_in_house, n_in_house, p_in_other, n_in_other, in_winning, lg3, lg4,
        tot_rebate, t_ded_us80, tot_in_tax, rebate_88, surcharge, bf2, r_89_90_91, tot10, tds;
};

struct EmployeeSources {
    std::string code;
    AssesseeFigures a;
    std::optional<OwnSalary> own;       // none, or its taxable salary was 0
    Decimal previousEmployers;          // the other employers' taxable salaries, summed
    Decimal profitsInLieu;              // mperks p_in_lieu of the year
    Decimal taxDeducted;                // empmast t_ded1 .. t_ded12
    dbf::Date doj, dol;                 // empmast date_join, date_leave
    std::string lenderPan;              // plender1 of the year's last house property
    std::optional<Deductions> ded;      // none when the year has no ded_us80 row
};

// ---- one row of the checklist ----

struct ChecklistRow {
    std::string code, name, pan;
    dbf::Date dob, doj, dol;             // dob empty for the placeholder 01/01/1981
    std::string method;                  // "Old Method" or "New Method", as the engine computed
    std::array<Decimal, kColumnCount> v{};
    std::string panHra, panLender;       // v345, v353

    Decimal& at(int column) { return v[size_t(column - kFirstColumn)]; }
    Decimal at(int column) const { return v[size_t(column - kFirstColumn)]; }
};

// The row of one employee by the run's formulas (`year` decides the workbook's
// new-regime standard deduction).
ChecklistRow checklistRow(const EmployeeSources& s, ChecklistRun run, std::string_view year);

using ColumnSums = std::array<Decimal, kColumnCount>;
ColumnSums columnSums(const std::vector<ChecklistRow>& rows);
inline Decimal sumOf(const ColumnSums& s, int column) { return s[size_t(column - kFirstColumn)]; }

// The money columns the screen and the older workbook keep, in field order: all but
// those whose sum is 0 (H R A with PAN(HRA), House Property with PAN Lender, Total
// TDS also when it equals TDS); Gross Payment and Gross Salary always.
std::vector<int> keptColumns(const ColumnSums& sums);
// The browse's money columns: the kept ones, without Gross Salary when its sum is 0.
std::vector<int> browseColumns(const ColumnSums& sums);
// The workbook's columns to delete, right to left (v376 .. v336, the pairs together);
// Stand. ded., Total Salary and Refund / Due are never among them.
std::vector<int> deletedWorkbookColumns(const ColumnSums& sums);

// ---- reading and building ----

// Told after each employee: how many are done of how many.
using Progress = std::function<void(int done, int total)>;

struct Checklist {
    std::vector<ChecklistRow> rows;   // in the order of name and code
    ColumnSums sums{};
    std::string table;                // the work table written (saltax.dbf)
};

// The template's path, or a message naming it when it is missing or is not the
// checklist's template (a field missing or of another kind).
struct TemplateCheck {
    std::string path;
    std::string fault;
};
TemplateCheck checkTemplate(const Context& c);

// The year's employees (each code once, by its first row of the year) in the order
// of name and code, with what their rows are made of. `withSalaryOnly`: only those
// whose t_salary is not 0. Throws dbf::DbfError when a table cannot be read.
std::vector<EmployeeSources> readEmployees(const Context& c, bool withSalaryOnly, const Progress& progress = {});

// Builds the checklist of the run: the template checked first (a fault is told and
// nothing is written), then t_ass and saltax written; the screen and older runs
// keep only keptColumns() in saltax. Nothing when the template is refused.
std::optional<Checklist> buildChecklist(const Context& c, ChecklistRun run, const ui::Ask& ask,
                                        const Progress& progress = {});

// Writes `t_ass`: the year's assessee rows in the zarel folder, tag `coname` on
// name + code.
void writeTass(const Context& c);

}  // namespace tav::salaryreports
