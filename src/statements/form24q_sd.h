#pragma once
// The salary detail of a fourth-quarter Form 24Q statement: for every employee of the
// year one SD record, followed by its section 16 (S16) and chapter VI-A (C6A)
// records, worked out from the annual rows the tax engine and the income forms left
// (the engine itself is not run here).
#include <array>
#include <initializer_list>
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
