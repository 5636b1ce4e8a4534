#pragma once
// What the company form's Save (Delete) button does once its checks have passed,
// and the index set built when the form closes after New or Modify.
//
// New writes the company's `company` and `company2` rows for the open year and the
// two years after it and builds its folder: the template tables, the `192` rows of
// salary dates, the employee folder `zarel` and the return folders. Modify rewrites
// the open year's rows and the portal sign-ins of every year; Delete marks the open
// year's rows deleted. Portal passwords are stored only in their protected form.
#include <array>
#include <string>
#include <string_view>

#include "company/companyform.h"
#include "platform/dbf/value.h"
#include "platform/ui/messagebox.h"

namespace tav::company {

enum class SaveResult {
    Saved,        // written; the window closes
    Kept,         // Delete answered No: nothing changed; the window closes
    Refused,      // nothing written (a message said why); the window stays open
};

// Mode 1. A code that has a live `company` row in any year is refused. When the
// company folder still holds data of the code (its `ot_mast`), the user chooses
// between keeping that folder (only the open year's two rows are added) and
// rebuilding it from the templates. Sets `xccode` to the new code.
SaveResult createCompany(const CompanyFields& f, const std::string& year, const ui::Ask& ask);

// Mode 2: the user id, and each password typed, into every row of the code; the
// other fields into the open year's `company` row (its Last Date and PF settings
// stay) and into its `company2` row, which is made when the year has none.
SaveResult modifyCompany(const CompanyFields& f, const std::string& year, const ui::Ask& ask);

// Mode 3: asks, then marks the code's `company` and `company2` rows of the year
// deleted. The other years, `int` and the company folder stay.
SaveResult deleteCompany(const std::string& code, const std::string& year, const ui::Ask& ask);

// `ncindex`: rebuilds the tags of `company`, `trate` and the ledger tables of the
// company in `xccode`, each table's own tags first and then the set of a company
// save. A table that is not there is passed over; one that cannot be indexed is
// reported once at the end. Shows nothing else and changes no global.
void ncindex(const ui::Ask& ask);

// The salary-date row of `192` for a year: the last day of each month of its
// financial year (April first) and the due dates, the 7th of the next month, and
// 30 April after the year for March.
struct SalaryDates {
    std::array<dbf::Date, 12> monthEnd;
    std::array<dbf::Date, 12> due;
};
SalaryDates salaryDates(const std::string& year);

// The files a new company folder receives from the application folder.
inline constexpr std::array<std::string_view, 24> kNewCompanyTemplates{
    "4lba.dbf", "4lbb.dbf", "192.dbf",     "193.dbf",      "194.dbf",    "194a.dbf", "194b.dbf", "194c.dbf",
    "194d.dbf", "194h.dbf", "194i.dbf",    "194j.dbf",     "195.dbf",    "dep_adj.dbf", "dp_trans.dbf",
    "ntinfc.dbf", "ot_mast.dbf", "remit.dbf", "sdep_adj.dbf", "94IC.dbf", "193.cdx", "194.cdx", "194b.cdx",
    "194d.cdx"};

}  // namespace tav::company
