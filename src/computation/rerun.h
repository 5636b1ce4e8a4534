#pragma once
// The per-employee rerun of the computation runs (text sheet and workbook alike):
// the picked employee's own regime, sex, date of birth and disability made current,
// then the roll-up and the engine, so what a sheet prints is what the engine has
// just stored for that employee.
#include <optional>
#include <string>
#include <vector>

#include "certificates/picklist.h"
#include "platform/dbf/value.h"

namespace tav::computation {

// The employee's settings on the `assessee` row of the year.
struct EmployeeSettings {
    std::string sex = "M";   // "M" or "F"
    dbf::Date dob;
    int taxon = 1;           // 1 old regime, 2 new (an empty regime is the old one)
    bool disabled = false;   // bf4 is 2
};
// The first row of the code and year; nothing when there is none. Throws
// dbf::DbfError when `assessee` cannot be read.
std::optional<EmployeeSettings> employeeSettings(const certificates::Context& c, const std::string& code);
// Into the globals the windows read afterwards (xsex, xdob, tax_on, d80u).
void makeCurrent(const EmployeeSettings& s);

// Messages of a run, each text once, in the order first told.
class Messages {
public:
    void add(const std::string& text);
    void add(const std::vector<std::string>& texts);
    const std::vector<std::string>& all() const { return texts_; }
    bool empty() const { return texts_.empty(); }

private:
    std::vector<std::string> texts_;
};

// One employee: settings made current, then `setmonth` and `ctax` as a month save
// runs them; the engine's messages go to `told` (each once). False when the year has
// no tax rules (nothing stored). Throws dbf::DbfError when a table cannot be read or
// written, and when the code cannot name a folder.
bool rerunEmployee(const certificates::Context& c, int xcat, const std::string& code, Messages& told);

}  // namespace tav::computation
