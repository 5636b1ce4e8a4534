#pragma once
// Salary from other and previous employers: the named rows of the employee's annual
// `salary` table. The year's first unnamed row is this employer's own, kept by the
// roll-up; this window never touches it.
#include <optional>
#include <string>
#include <vector>

#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::incomeheads {

inline constexpr const char* kOthempCaption = "INCOME FROM SALARY";
inline constexpr const char* kOthempOwnRowRefused = "Current Employer salary can't be modify or delete here";
inline constexpr const char* kOthempNameMissing = "=> Check Employer name ";
inline constexpr const char* kOthempCategories[] = {"Government", "Semi Government", "Private Sector", "Other"};

// One employer as the boxes hold it (table text, Windows-1252).
struct OtherEmployer {
    std::string name, address, town;
    std::string state;   // the drop-down's text
    int statePos = 0;    // 1..35, 0 for a typed name
    Decimal pin;
    std::string pan;
    int category = 3;    // 1..4
    Decimal salary, total, tds;
};

// A row of the list: "Particulars", "Amount", "Sl No.".
struct EmployerLine {
    uint32_t recno;
    std::string name;
    Decimal amount;
    int eno;
};

class OtherEmployers {
public:
    explicit OtherEmployers(taxengine::Run run) : run_(std::move(run)) {}

    // A refusal names a missing table (nothing done). Otherwise the year's rows that
    // hold nothing are deleted and the table packed: unnamed rows after the own row
    // and named rows, each only when `n_taxable` and `tds` are both 0. Rows of other
    // years, the own row and rows with tax deducted stay. Then the serial of a new
    // row: the last named row's `eno` in entry order plus 1, or 2 when none.
    std::optional<std::string> open();

    // The year's named rows in entry order.
    std::vector<EmployerLine> lines() const;
    bool hasRows() const { return !lines().empty(); }
    int newSerial() const { return newSerial_; }

    // The named row of the year with that serial (the first, in entry order).
    std::optional<uint32_t> find(int serial) const;
    OtherEmployer load(uint32_t recno) const;

    // Add: a named row with the new serial. Modify: the picked row rewritten.
    void add(const OtherEmployer& e);
    void modify(uint32_t recno, const OtherEmployer& e);
    // Every named row of the year with that serial marked deleted (packed at the
    // next opening); a serial without a named row deletes nothing.
    void remove(int serial);

    // Closing: `assessee.tds` from the salary and TDS16A rows of the year, then the
    // roll-up and the engine on the employee's own settings. The engine's messages.
    std::vector<std::string> close();

    const taxengine::Run& run() const { return run_; }

private:
    std::string path() const { return run_.employeeTable("salary"); }
    taxengine::Run run_;
    int newSerial_ = 2;
};

}  // namespace tav::incomeheads
