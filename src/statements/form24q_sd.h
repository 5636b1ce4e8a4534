#pragma once
// The salary detail of a fourth-quarter Form 24Q statement: for every employee of the
// year one SD record, followed by its section 16 (S16) and chapter VI-A (C6A)
// records, worked out from the annual rows the tax engine and the income forms left
// (the engine itself is not run here).
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "statements/records.h"

namespace tav::statements {

// Numbers of a row by field name; a field the row (or an older table) lacks reads 0.
class Figures {
public:
    // Adds the named fields of row `recno` of `t` to what is held.
    void add(const dbf::Table& t, uint32_t recno, std::initializer_list<const char*> names);
    void add(const dbf::Table& t, uint32_t recno, const std::vector<const char*>& names);
    void set(const std::string& name, Decimal v) { v_[name] = v; }
    Decimal operator[](const std::string& name) const {
        auto it = v_.find(name);
        return it == v_.end() ? Decimal() : it->second;
    }

private:
    std::unordered_map<std::string, Decimal> v_;
};

// Everything one employee's salary detail is made from.
struct SalaryDetailInputs {
    std::string assessmentYear;
    int64_t serial = 0;                 // the employee's salary detail record number
    std::string code, name, pan, sex;
    dbf::Date dob, joined, left;
    bool newRegime = false;             // taxon 2
    Figures assessee, own, ded;         // assessee row, own salary row, ded_us80 row
    Decimal personTax;                  // tax deducted of the person, under every code of a real PAN
    Decimal previousTax;                // tds of all the salary rows of the year
    Decimal otherCredits;               // tds of the tds16A rows
    Decimal previousSalary;             // n_taxable of the other employers' rows
    Decimal profitsInLieu;              // p_in_lieu of the mperks rows
    std::array<std::string, 4> landlordPan, landlordName, lenderPan, lenderName;
    Decimal headerIncome;               // the gross total income the batch header counted
};

// Reads the employee's assessee row (identity, regime and computed figures) into `in`.
void readAssessee(const dbf::Table& assessee, uint32_t recno, SalaryDetailInputs& in);
// Reads the employee's folder tables (salary, mperks, tds16A, ded_us80, housepro) of
// the year into `in`. Missing tables and rows leave 0 and empty values.
void readEmployeeFolder(const std::string& folder, SalaryDetailInputs& in);
// The same, with the chapter VI-A figures of the year already read (readDeductions),
// so that the employee's ded_us80 is not read again.
void readEmployeeFolder(const std::string& folder, SalaryDetailInputs& in, const Figures& deductions);
// The chapter VI-A figures of the first ded_us80 row of the year of the employee folder.
Figures readDeductions(const std::string& folder, const std::string& year);

// The employer's own salary of the later layout: the received heads of the own row
// (basic and dearness allowance, grade pay, the employer's pension contribution,
// commission, bonus, advance, arrears, allowances and the terminal benefits).
inline constexpr std::array<const char*, 14> kComponentSalary = {
    "salary",    "allow1_rcd", "annuity",  "allow1_tax", "comm_amt",  "bonus",    "advance",
    "arrears",   "allow_amt",  "leav_encas", "grat_rcd", "uncom_rcd", "comu_rcd", "vrs_rcd"};
Decimal componentSalary(const Figures& own);

// The salary detail's section 10 exemptions, as the employee's regime allows them:
// under the new regime only those on retirement (gratuity, commuted pension, leave
// encashment) and the tax on perquisites paid by the employer.
struct SalaryExemptions {
    Decimal travel;         // a7 (field 70)
    Decimal gratuity;       // field 71
    Decimal commuted;       // field 72
    Decimal leave;          // field 73
    Decimal houseRent;      // field 74
    Decimal others;         // field 75
    Decimal total;          // field 76: the sum of the six
};
SalaryExemptions salaryExemptions(const Figures& own, bool newRegime);

// One chapter VI-A row: section id, deduction, gross amount, whether field 9 repeats it.
struct ChapterRow {
    const char* id;
    Decimal deduction, gross;
    bool repeated;
};

// What one employee's salary detail record states, before it is laid out.
struct SalaryFigures {
    Decimal gross;                      // field 67 (34 before AY 2019-20)
    Decimal perquisites, profitsInLieu; // fields 68, 69
    Decimal totalSalary;                // field 13
    SalaryExemptions exempt;
    struct Item16 {
        const char* id;                 // "16(iii)", "16(ii)", "16(ia)"
        Decimal amount;
    };
    std::vector<Item16> sec16;          // the regime's section 16 items, each not 0
    Decimal sec16Total;                 // field 16
    Decimal salaries;                   // field 17: income under the head salaries
    Decimal house;                      // house property of the regime: the let-out income alone in the new one
    Decimal otherHeads;                 // field 18
    Decimal sources;                    // field 77: other sources
    Decimal grossTotalIncome;           // field 19
    std::vector<ChapterRow> chapter;    // the regime's chapter VI-A rows above 0 (C6A)
    Decimal chapterTotal;               // field 22, at most the gross total income
    Decimal totalIncome;                // field 23
};
// The regime's chapter VI-A total: the aggregate the engine stored, or under the new
// regime the employer's pension contribution alone; at most the gross total income
// and never below 0.
Decimal chapterTotal(const SalaryDetailInputs& in, Decimal grossTotalIncome);
// Nothing for an assessment year whose layout is not known.
std::optional<SalaryFigures> salaryFigures(const SalaryDetailInputs& in);

struct SalaryDetail {
    std::vector<Record> records;        // SD, its S16, its C6A
    Decimal grossTotalIncome;
    Decimal chapterTotal;               // the chapter VI-A total (field 22)
    std::string warning;                // the gross total income differs from the header's
    std::string refusal;                // a landlord or lender without PAN and name stops the statement
};
SalaryDetail salaryDetail(const SalaryDetailInputs& in);

// Empty for an assessment year whose salary detail layout is known, else the message
// that stops the statement.
std::string salaryDetailYearFault(const std::string& year);

// A PAN of the ten-character pattern (five letters, four digits, a letter).
bool realPan(std::string_view pan);

// Calls `fn(table, recno)` with the rows of the year of a table of the folder, in
// stored order, until it returns false; a missing table has none.
template <class Fn>
void eachOfYear(const std::string& folder, const char* name, const std::string& year, Fn&& fn) {
    const std::string path = paths::join({folder, name});
    if (!dbf::Table::exists(path)) return;
    const dbf::Table t = dbf::Table::open(path);
    const int y = t.fieldIndex("year");
    if (y < 0) return;
    for (uint32_t r : t.rows())
        if (strings::trim(t.record(r).text(y)) == year && !fn(t, r)) break;
}

}  // namespace tav::statements
