#pragma once
// The annual salary roll-up: the month rows into the own annual row, the standard
// deduction, 80CCD(2), provident fund as an 80C item, then the engine, then the
// 80C re-qualification and the combined cap.
#include <optional>
#include <string>

#include "platform/money/decimal.h"
#include "taxengine/engine.h"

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

RollupResult setmonth(Run& run);
// The same for a caller that runs ctax and atded right after (a recompute): the rows
// stored are the same, without the computation the roll-up makes on its way.
RollupResult setmonthBeforeComputing(Run& run);

// The year's house rent exemption: the least of the allowance received, rent paid
// less 10 % of salary, and 50 % (metro) or 40 % of salary; never below 0.
Decimal hraExemption(Decimal received, Decimal rentPaid, Decimal salary, bool metro);

}  // namespace tav::taxengine
