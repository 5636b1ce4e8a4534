#pragma once
// The annual salary roll-up: the month rows into the own annual row, the standard
// deduction, 80CCD(2), provident fund as an 80C item, then the engine, then the
// 80C re-qualification and the combined cap.
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/money/decimal.h"
#include "taxengine/engine.h"
#include "taxengine/yearrecord.h"

namespace tav::taxengine {

struct RollupResult {
    std::optional<std::string> refused;   // a year without tax rules: nothing stored
    dbf::Date dob;                        // the employee's date of birth, as the row holds it
    Decimal va80hhe;                      // the 80CCD(2) amount
    Decimal rentPaid;                     // the year's rent paid (hrlacamt)
    bool rentAbove100000 = false;         // hrlac
    // The caller asks for the landlords (old regime, rent above 100000, the salary
    // form open and enabled, no landlord with both PAN and name yet).
    bool askForLandlords = false;
};

// The rows the roll-up of a year changes, as the calculation leaves them.
struct RolledUp {
    RollupResult result;
    // the first row of each month: its transport, exempt and taxable figures
    std::vector<std::pair<uint32_t, dbf::Assignments>> months;
    // the own annual row (nothing without a salary table); a year without one gets it
    // appended with `newOwn` first
    bool writesOwn = false;
    uint32_t ownRecno = 0;
    std::optional<dbf::Assignments> newOwn;
    dbf::Assignments own;
    // the chapter VI-A row: a blank one added for a year without it; 80CCD(2) set
    // (nothing: left as it is) and 80CCC where the combined cap lowers it
    bool writesDeductions = false;
    uint32_t deductionsRecno = 0;   // 0: the row added
    std::optional<Decimal> a80hhe, a80ccc;
    // the assessee row (empty without one): the salary figures, which the set-off
    // reads, and the 80C figures
    dbf::Assignments salaryFigures, deductionFigures;
    // the 80C items: each row's values (an added row is appended with them), and
    // whether it ends removed
    struct Investment {
        uint32_t recno = 0;   // 0: added
        dbf::Assignments values;
        bool removed = false;
    };
    std::vector<Investment> rebate;
};

// The roll-up of an employee's year, on what was read of it alone.
RolledUp rollUp(const EmployeeYear& year);

RollupResult setmonth(Run& run);
// The same for a caller that runs ctax and atded right after (a recompute): the rows
// stored are the same, without the computation the roll-up makes on its way.
RollupResult setmonthBeforeComputing(Run& run);

// The year's house rent exemption: the least of the allowance received, rent paid
// less 10 % of salary, and 50 % (metro) or 40 % of salary; never below 0.
Decimal hraExemption(Decimal received, Decimal rentPaid, Decimal salary, bool metro);

}  // namespace tav::taxengine
