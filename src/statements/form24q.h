#pragma once
// The quarterly Form 24Q statement (tax deducted from salaries) of the open company
// and year: the quarter's challans of section 192 with the employee-months linked to
// them through `sdep_adj`, the months without tax under the last challan, or a NIL
// statement of one nil challan when nothing was deposited. The fourth quarter's
// statement also carries the salary detail of every employee of the year.
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "statements/ledgerread.h"
#include "statements/records.h"

namespace tav::statements {

// What one link puts into its deductee record.
struct SalaryLinkParts {
    Decimal tax, surcharge, cess, deducted, salary;
};
// The parts of a link of `linked` against the month's deduction `monthTds` with its
// tax, surcharge and cess parts and the month salary. A full link keeps the month's
// values; a partial one takes its share of each, rounded to whole rupees, with the
// rounding difference put into the tax part so the three parts add up to the
// deducted amount. A month without deduction cannot be shared out: the link is then
// all tax and carries the whole month salary.
SalaryLinkParts linkParts(Decimal linked, Decimal monthTds, Decimal tax, Decimal surcharge, Decimal cess,
                          Decimal monthSalary);

struct SalaryDeducteeValues {
    std::string assessmentYear;
    int64_t challanRecordNo = 0;
    int64_t recordNo = 0;              // within the CD
    int64_t employeeRecord = 0;        // record number of the employee's assessee row
    std::string pan, name;
    SalaryLinkParts parts;
    Decimal deposited;                 // adj_amt; 0 for a month without tax
    dbf::Date paid;                    // the company's payment date of the month
    dbf::Date deposit;                 // the link's deposit date (the last challan's for a month without tax)
    bool withoutTax = false;
};
// The DD record of a Form 24Q statement (53 fields).
Record salaryDeducteeDetail(const SalaryDeducteeValues& v);

struct Statement24Q : BuiltStatement {
    std::string checkText;             // one gross total income per employee of the year
    // links whose employee has no empmast or assessee row of the year: "<challan> <code>"
    std::vector<std::string> withoutEmployee;
    // a link whose salary is below its deduction, or a salary detail without its
    // landlord or lender, stops the statement: the message
    std::string refusal;
    // employees whose gross total income differs from the batch header's figure
    std::vector<std::string> warnings;
    int64_t salaryRecords = 0;         // SD records of the fourth quarter
};

// The statement of the open company (`xccode`, `xyear`) for the quarter and the
// previous receipt text. Throws dbf::DbfError when a table cannot be read.
Statement24Q buildForm24Q(int quarter, const std::string& receipt);

// <company folder>/RETURN/24/<q><TAN7>.txt, its copy <company folder>/RETURN/<yy>_24_Q<q>.txt
// and the check file <company folder>/RETURN/24/<q>chk.txt.
struct Form24QFiles {
    std::string statement, copy, check;
};
Form24QFiles form24QFiles(int quarter, const std::string& tanNo, const std::string& year);

enum class Form24QOutcome { NoMobile, NoPin, Refused, NotWritten, Written };

// The whole run of the writer: the checks, the statement with its copy and check
// file, the messages with the totals, the pack of `dp_trans` once the statement is
// written and the validation launch. The messages go to `ask`.
Form24QOutcome writeForm24Q(int quarter, const std::string& receipt, const ui::Ask& ask);

}  // namespace tav::statements
