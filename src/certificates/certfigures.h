#pragma once
// The figures every certificate prints of one employee, for the employee's regime:
// Part B in both workbook layouts, Form 16 as text in its three layouts and the
// salary line of Form 12BA all read them here. Each printed total is the sum of its
// printed parts, and the totals are those of the Form 24Q salary detail record of
// the same employee (same rows, same rules). Under the new regime a deduction or a
// set-off that section 115BAC does not allow is 0: the exemptions but those on
// retirement, entertainment and tax on employment, the interest on a self-occupied
// house and a house property loss, every chapter VI-A deduction but the employer's
// pension contribution.
#include <string>
#include <vector>

#include "platform/money/decimal.h"
#include "statements/form24q_sd.h"

namespace tav::certificates {

struct CertificateFigures {
    bool newRegime = false;

    // 1. this employer's salary and the other employers'
    Decimal salary;            // 1(a): the own row's received heads, u/s 17(1)
    Decimal perquisites;       // 1(b): u/s 17(2), the profits in lieu left out
    Decimal profitsInLieu;     // 1(c): u/s 17(3); 0 when the own row has no perquisites
    Decimal total;             // 1(d) = 1(a) + 1(b) + 1(c)
    Decimal otherEmployers;    // 1(e): the other and earlier employers' taxable salary
    statements::SalaryExemptions exempt;   // 2(a) to 2(g); exempt.total is 2(h)
    Decimal balance;           // 3 = 1(d) - 2(h)
    Decimal entertainment;     // 4(a)
    Decimal employmentTax;     // 4(b)
    Decimal standardDeduction; // 4(c)
    Decimal deductions16;      // 5 = 4(a) + 4(b) + 4(c)
    Decimal salaries;          // 6 = 3 + 1(e) - 5, income under the head salaries
    Decimal ownSalaries;       // this employer's part before the standard deduction: 3 - 4(a) - 4(b)
    Decimal salaryOtherThanPerquisites;   // Form 12BA: ownSalaries - 1(b) - 1(c)

    // 7 to 9: other income and the gross total income
    Decimal houseProperty;     // 7(a): the let-out income alone under the new regime
    Decimal otherSources;      // 7(b)
    Decimal otherIncome;       // 8 = 7(a) + 7(b)
    Decimal grossTotal;        // 9 = 6 + 8

    // 10 to 12: chapter VI-A as the regime allows it. `deductions` holds the amounts of
    // the year's ded_us80 row that are allowed (every field, claimed amount and
    // deduction alike; a field the regime does not allow reads 0); rebate80C is the
    // section 80C deduction of the assessee row (0 under the new regime).
    statements::Figures deductions;
    Decimal rebate80C;
    Decimal chapterTotal;      // 11: at most the gross total income
    Decimal totalIncome;       // 12 = 9 - 11

    // 13 to 19: the tax of the regime, as the engine stored its parts
    Decimal tax;               // 13: tax on total income
    Decimal rebate;            // 14: u/s 87A
    Decimal afterRebate;       // 13 - 14
    Decimal surcharge;         // 15
    Decimal cess;              // 16
    Decimal payable;           // 17 = 13 - 14 + 15 + 16
    Decimal relief;            // 18: u/s 89
    Decimal net;               // 19 = 17 - 18
};

// The fields of the own salary row the figures read.
const std::vector<const char*>& figureOwnFields();

// The figures of an assessment year the salary detail knows; every year of the tax
// engine's rules is one. Throws std::invalid_argument for any other.
CertificateFigures certificateFigures(const statements::SalaryDetailInputs& in);

}  // namespace tav::certificates
