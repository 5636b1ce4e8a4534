#pragma once
// The tables of one employee's run of the engine, each opened once for the run, and
// their rows of the year found once. The steps of a recompute (the roll-up, the
// set-off, the spreading, the computation) read and change the rows in the table
// cache; what they changed reaches the files once, when the run's outermost step
// ends, so a row the steps change several times is written once.
//
// The roll-up reads what it needs of the employee's year into an EmployeeYear once,
// computes on that alone, and hands back the rows to store.
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "taxengine/calc.h"
#include "taxengine/engine.h"

namespace tav::taxengine {

// The numeric fields of a table by name (lower case), sorted, worked out once for all
// the rows read from it.
class FieldNames {
public:
    explicit FieldNames(const dbf::FieldList& fields);
    size_t size() const { return f_.size(); }
    int field(size_t k) const { return f_[k].second; }   // the column in the table
    const std::string& name(size_t k) const { return f_[k].first; }
    // The place of a name, or size() when the table has no such field.
    size_t find(std::string_view n) const;
    std::vector<size_t> places(const std::vector<std::string_view>& names) const;

private:
    std::vector<std::pair<std::string, int>> f_;
};

// The numeric fields of a table layout, worked out once for every table of that
// layout (every employee's month rows have one): the same object while the layout
// stays the same.
std::shared_ptr<const FieldNames> fieldNamesOf(const dbf::FieldList& fields);

// The numbers of one row by name; names outside the row's table read 0 until set
// (and are kept beside it).
class Figures {
public:
    Figures() = default;
    explicit Figures(std::shared_ptr<const FieldNames> names);
    Figures(const dbf::RecordView& r, std::shared_ptr<const FieldNames> names);
    // A row of its own, with the names given (for rows written out by hand).
    Figures(std::initializer_list<std::pair<std::string_view, Decimal>> values);

    const std::shared_ptr<const FieldNames>& names() const { return names_; }
    // A field by its place in names().
    Decimal& slot(size_t k) { return v_[k]; }
    Decimal slot(size_t k) const { return v_[k]; }
    Decimal operator[](std::string_view n) const;
    Decimal& at(std::string_view n);

private:
    std::shared_ptr<const FieldNames> names_;
    std::vector<Decimal> v_;
    std::vector<std::pair<std::string, Decimal>> more_;
};

// What the roll-up reads of an employee's year: the run's own facts and the rows of
// the employee's tables, as stored. Record numbers say where a changed row goes back.
struct EmployeeYear {
    Ay ay = 0;
    std::string year, code, form = "FORM2D";
    int xcat = 0;           // the deductor category of the company
    bool msalshow = false;  // the salary form is open and enabled

    struct Options {        // of the assessee row
        dbf::Date dob;
        int bf4 = 0;        // 2: differently abled
        int bf5 = 0;        // 1: house rent worked out month by month
        int taxon = 0;      // 2: the new regime
    };
    std::optional<Options> assessee;   // nothing: the year has no assessee row
    ServiceMonths service{1, 12};      // from the empmast row's dates

    struct Month {
        uint32_t recno = 0;
        int eno = 0;        // 1 = April .. 12 = March
        Figures amounts;    // on monthFields
        bool a33 = false, a73 = false;
        std::string a52;
    };
    std::shared_ptr<const FieldNames> monthFields;   // nothing: no msalary table
    std::vector<Month> months;                       // the year's rows, in stored order

    struct SalaryRow {
        uint32_t recno = 0;
        bool own = false;   // no employer's name
        int eno = 0;
        Decimal n_taxable, pf_empe;
        int pf_type = 0;
    };
    std::shared_ptr<const FieldNames> salaryFields;  // nothing: no salary table
    std::vector<SalaryRow> salary;                   // the year's rows, in stored order
    Figures own;                 // the first own row's numbers (all 0 when there is none)
    bool landlordKnown = false;  // the own row names a landlord with both PAN and name

    struct Deductions {
        uint32_t recno = 0;
        Decimal a80hhe, a80ccc, a80dda;
    };
    bool hasDeductionTable = false;
    std::optional<Deductions> deductions;   // the year's first chapter VI-A row

    struct Investment {
        uint32_t recno = 0;
        int no = 0;
        Decimal type, amt_inv, docs;
        std::string nature;
    };
    bool hasRebateTable = false;
    std::vector<Investment> rebate;   // the year's 80C items, in stored order
};

class YearRecord {
public:
    explicit YearRecord(const Run& run);
    const std::string& year() const { return year_; }

    // A table of the company's zarel folder (assessee, empmast): opened on first use.
    dbf::Table& zarel(const std::string& name);
    // The first row of the employee's year in a zarel table.
    std::optional<uint32_t> employeeRow(const std::string& name);
    // A table of the employee's folder, or of the company folder: nothing when it is missing.
    dbf::Table* employee(const std::string& name);
    dbf::Table* company(const std::string& name);
    // The visible rows of the year of an employee (or company) table, in stored order,
    // kept in step with append() and remove().
    const std::vector<uint32_t>& ofYear(dbf::Table& t);
    uint32_t append(dbf::Table& t, const dbf::Assignments& values);   // a row of the run's year
    void remove(dbf::Table& t, uint32_t recno);

    // Writes what the run changed and lets the tables go; the first failure is thrown.
    void close();

private:
    struct Opened {
        std::optional<dbf::Table> table;   // nothing when the table is missing
        std::optional<std::vector<uint32_t>> year;
        std::optional<std::optional<uint32_t>> mine;
    };
    Opened& at(const std::string& path, bool mustExist);
    Opened& of(const dbf::Table& t);

    std::string zarel_, company_, employeeFolder_, year_, code_;
    std::map<std::string, Opened> tables_;   // by path
};

// Reads the employee's year for the roll-up (the year must be one with tax rules).
EmployeeYear readEmployeeYear(const Run& run, YearRecord& y);

// Runs `step` on the run's year record, opened for it when the run has none yet
// (and closed after it: what the step changed is written then, as one write group of
// the company, or as part of the caller's group when it has one).
template <class Step>
auto withYearRecord(Run& run, Step&& step) {
    if (run.record) return step(*run.record);
    dbf::WriteGroup group(run.company);
    run.record = std::make_shared<YearRecord>(run);
    struct Drop {
        Run& run;
        ~Drop() { run.record.reset(); }
    } drop{run};
    if constexpr (std::is_void_v<decltype(step(*run.record))>) {
        step(*run.record);
        run.record->close();
        run.record.reset();
        group.commit();
    } else {
        auto result = step(*run.record);
        run.record->close();
        run.record.reset();
        group.commit();
        return result;
    }
}

}  // namespace tav::taxengine
