#pragma once
// Keeping a deduction's challan link and its `dep_adj` row one-to-one: a row whose
// deduction is missing or not marked linked to that challan (or a second row of one
// deduction) is removed, and a deduction marked linked to a challan without its row
// has its link cleared. Salary links (section 192) are not deductions' and are left.
#include <string>
#include <vector>

namespace tav::company {

// Mends the links of `year` in the company folder (the deductions of `sectionTables`
// and of every section a link names), all in one write group; what was mended, one
// line each.
std::vector<std::string> mendLinks(const std::string& companyFolder, const std::string& year,
                                   const std::vector<std::string>& sectionTables);

}  // namespace tav::company
