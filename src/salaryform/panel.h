#pragma once
// The salary form's annual summary panel: its boxes by name ("Text1" .. "Text39"),
// filled from the employee's rows of the year as the engine last stored them. Each
// refresh of the form fills its own set of boxes; a box outside the set keeps what it
// showed. The panel computes no tax: the form runs the engine before it fills.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/money/decimal.h"

namespace tav::salaryform {

// Whose rows: the company's zarel folder, the year and the employee code.
struct EmployeeYear {
    std::string zarel;
    std::string year;   // "2026-27"
    std::string code;   // trimmed
    std::string form = "FORM2D";
    std::string employeeTable(std::string_view name) const;
    std::string zarelTable(std::string_view name) const;
};

// What a refresh fills.
namespace boxset {
constexpr unsigned Months = 1;        // Text1 .. Text12: each month's taxable salary
constexpr unsigned OwnTaxable = 2;    // Text33: this employer's taxable salary
constexpr unsigned OwnGross = 4;      // Text34: this employer's gross salary with perquisites
constexpr unsigned Previous = 8;      // Text29: other and previous employers
constexpr unsigned Assessee = 16;     // the annual figures (Text13 .. Text28 but Text30, Text31, Text32, Text38, Text39)
constexpr unsigned Relief = 32;       // Text30: relief u/s 89
constexpr unsigned Regimes = 64;      // Text35 .. Text37: both regimes' tax and the new regime's income
}  // namespace boxset

class PanelBoxes {
public:
    Decimal value(std::string_view box) const;
    bool filled(std::string_view box) const { return values_.count(std::string(box)) != 0; }
    void set(const std::string& box, Decimal v) { values_[box] = v; }
    const std::map<std::string, Decimal>& all() const { return values_; }

    // Reads the rows and fills the boxes of `sets`. The annual figures keep their
    // values when the employee has no `assessee` row of the year; a missing `empmast`
    // row counts as no tax deducted; sums over no rows are 0. Tables that cannot be
    // read throw dbf::DbfError.
    void fill(const EmployeeYear& who, unsigned sets);

private:
    std::map<std::string, Decimal> values_;
};

// The panel's box names that hold amounts, "Text1" .. "Text39".
std::string boxName(int n);

// Special-rate income taken to the nearest ten rupees, halves away from zero.
Decimal nearestTen(Decimal d);

// The panel's links: a caption or box that opens another annual form of the employee.
struct PanelLink {
    const char* control;    // "Label2", "Text27", "Command1"
    const char* caption;    // what the panel shows
    const char* opener;     // the form it opens
    bool disablesForm;      // the salary form is disabled while that form is open
};
const std::vector<PanelLink>& panelLinks();
const PanelLink* panelLink(std::string_view control);

}  // namespace tav::salaryform

namespace tav::salaryform {
// An amount as the panel's boxes show it ("99,99,99,999"): whole rupees, digits
// grouped three then two, a minus before a negative amount.
std::string panelText(Decimal amount);
}  // namespace tav::salaryform
