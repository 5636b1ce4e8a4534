#pragma once
// What the salary slips and the year salary statements read: the company's heading,
// each employee's identity and months of work of the year, and the employee folder's
// salary rows, read as stored. Nothing here writes a table.
//
// The year's `assessee` and `empmast` rows are read once for a whole run; an
// employee's own folder is read when that employee's turn comes.
#include <array>
#include <map>
#include <optional>
#include <string>

#include "certificates/picklist.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::salaryreports {

using certificates::Context;

// The pay of one month row of `msalary`, or of the year's own `salary` row (which
// lacks a few of the month fields: they read 0).
struct Pay {
    Decimal salary, allow1_rcd, comm_amt, bonus, advance, arrears, annuity, allow1_tax, allow_amt, allow_exm,
        perk_tax, leav_encas, leav_exm, leav_tax, grat_rcd, grat_exm, grat_tax, uncom_rcd, uncom_exm, uncom_tax,
        comu_rcd, comu_exm, comu_tax, vrs_rcd, vrs_exm, vrs_tax, deduct, ent_allow, emp_tax, excess, n_taxable,
        pf_empe, allow2_rcd;
    // a[1] .. a[74]; the two flags and the description (a33, a73, a52) read 0
    std::array<Decimal, 75> a{};
};

// One month row of `o_all`: the ten other allowances.
struct OtherAllowances {
    std::array<std::string, 10> d;   // descriptions as stored (25 characters)
    std::array<Decimal, 10> a, e, t; // received, exempt, taxable
};

// One month row of `mperks`.
struct Perks {
    std::array<Decimal, 16> tax{};     // amt_tax1 .. amt_tax15 at 1 .. 15
    std::array<std::string, 5> desc;   // o_desc_1 .. o_desc_4 at 1 .. 4, as stored
    std::array<Decimal, 5> other{};    // o_amt_tax1 .. o_amt_tax4 at 1 .. 4
    Decimal inLieu;                    // p_in_lieu
};

// Month rows by financial-year month, [1] = April .. [12] = March; the first row of
// a month counts, a month without a row is empty.
template <class T>
using Months = std::array<std::optional<T>, 13>;

// The company row of the year, for the slip's heading.
struct CompanyHeading {
    bool found = false;
    std::string cadd1, cadd2, cadd3, ccity, cpin;   // as stored
};
// Throws dbf::DbfError when the table cannot be read.
CompanyHeading readCompanyHeading(const Context& c);

// An employee's `assessee` and `empmast` rows of the year (the first of each).
struct Employee {
    bool found = false;                         // an `assessee` row
    std::string fname, mname, name, n1, panno;  // without trailing blanks
    bool worked = false;                        // an `empmast` row
    dbf::Date join, leave;
    std::array<Decimal, 13> taxDeducted{};      // t_ded1 .. t_ded12 at 1 .. 12
};

class YearEmployees {
public:
    // Throws dbf::DbfError when `assessee` or `empmast` cannot be read.
    static YearEmployees read(const Context& c);
    // Blank rows for a code the year does not hold.
    const Employee& of(const std::string& code) const;

private:
    std::map<std::string, Employee> byCode_;
};

// The employee folder's rows of the year.
struct FolderRows {
    bool ownRow = false;   // this employer's `salary` row (empty name); the first counts
    Pay year;              // that row
    bool anyMonth = false, anyOther = false, anyPerks = false;
    Months<Pay> months;
    Months<OtherAllowances> other;
    Months<Perks> perks;
};
// `month` 1 .. 12 reads that month only (the slip), 0 the whole year; the perquisites
// only when asked. A missing table counts as one without rows; a table that cannot
// be read throws dbf::DbfError.
FolderRows readFolder(const Context& c, const std::string& code, int month, bool perks);

// The message for an employee whose own salary row of the year is missing.
std::string notEntered(const std::string& code);
// The message for an employee whose tables cannot be read.
std::string unreadable(const std::string& code, const std::string& why);

// Full name: first, middle and last name, each trimmed, one blank after a first and a
// middle name that are there.
std::string fullName(const Employee& e);

}  // namespace tav::salaryreports
