#pragma once
// What the registers that fill `otrans` share: the masters of the year, the scratch
// table's structure, the salary month rows of the `192` row and the filters on the
// period and the category. Used by the register files only.
#include <optional>
#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>

#include "platform/dbf/table.h"
#include "registers/register.h"

namespace tav::registers::regkit {

// A whole number in a text ("1", " 12"); -1 when it is none.
int wholeNumber(std::string_view s);

struct Master {
    std::string section, panno;
    int status = 0;
    int rateType = 0;
};
// Looked up by a code as the row holds it, without making a text of it.
struct CodeHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Masters = std::unordered_map<std::string, Master, CodeHash, std::equal_to<>>;
// The masters of the year by code (trimmed).
Masters mastersOf(const std::string& year);
const Master* masterOf(const Masters& masters, std::string_view ocode);

// A section's table of the open company, when the company has one.
std::optional<std::string> sectionTable(std::string_view section);

// An empty `otrans`: the structure of the company's 194A table, then `section`,
// `panno` when asked, and `more`.
void makeOtrans(bool withPan, const dbf::FieldList& more = {});

// How the salary month rows are made.
struct SalaryRows {
    bool split = true;        // tax and cess from the month's tax; else both left empty
    bool firstLink = false;   // the month's link entered first gives the challan; else the latest
    bool bankcode = true;     // the link's BSR code and deposit date go with its challan number
    bool depositDate = true;
};
// The salary month rows of the period: only months of the open financial year, each
// once, from the `192` row of the year. Nothing without that row.
void addSalaryMonths(dbf::Table& out, const Run& run, const SalaryRows& how = {});

// Whether a section table's row is of the open year and dated within the period.
dbf::Predicate inPeriod(const dbf::Table& t, const Run& run);

// Section (and PAN) from the master of each payment row, rows from `firstRow` on.
void completeFromMasters(dbf::Table& out, uint32_t firstRow, const Masters& masters, bool withPan);

// Whether a row of a master (nothing: no master) stays under the category. Section
// 195 masters number their statuses another way: 1 is a company.
bool keeps(Category c, const Master* m, bool nonResident);

}  // namespace tav::registers::regkit
