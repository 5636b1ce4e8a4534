#pragma once
// What the registers that fill `otrans` share: the masters of the year, the scratch
// table's structure, the salary month rows of the `192` row and the filters on the
// period and the category. Used by the register files only.
#include <optional>
#include <string>
#include <string_view>
#include <functional>
#include <memory>
#include <vector>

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
// The masters by code, found without making a text of the code: one array of the
// masters and a table of their codes' hashes, looked through in order from the
// hash's place (a run over the year's payments looks a code up for every row).
class Masters {
public:
    // Room for `n` masters, made at once.
    void reserve(size_t n);
    // Keeps the first master of a code.
    void add(std::string code, Master m);
    const Master* find(std::string_view code) const;
    size_t size() const { return items_.size(); }
    // Each code's master, in the order added.
    const std::vector<std::pair<std::string, Master>>& all() const { return items_; }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t item = 0;   // 1 + its place in items_; 0: an empty slot
    };
    static uint32_t hashOf(std::string_view code) { return uint32_t(std::hash<std::string_view>{}(code)); }
    size_t slotOf(std::string_view code, uint32_t hash) const;
    void grow();
    std::vector<std::pair<std::string, Master>> items_;
    std::vector<Slot> slots_;
};
// The masters of the year by code (trimmed).
Masters mastersOf(const std::string& year);
const Master* masterOf(const Masters& masters, std::string_view ocode);

// A section's table of the open company, when the company has one.
std::optional<std::string> sectionTable(std::string_view section);

// An empty `otrans`: the structure of the company's 194A table, then `section`,
// `panno` when asked, and `more`. A work table: its rows stay in memory.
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

// Gives each payment row appended to `out` its master's section (and PAN), as the row
// is written; a row without a master keeps them blank.
dbf::RowFill fromMasters(const dbf::Table& out, const Masters& masters, bool withPan);

class MasterBytes;
// The same fill, and what asks for each row's master as soon as the row is copied
// (`appendFrom`'s `ahead`): the fill then does not wait for it.
class MasterFill {
public:
    MasterFill(const dbf::Table& out, const Masters& masters, bool withPan);
    const dbf::RowFill& fill() const { return fill_; }
    const dbf::RowFill& ahead() const { return ahead_; }

private:
    std::shared_ptr<const MasterBytes> bytes_;   // none for fields of another kind
    dbf::RowFill fill_, ahead_;
};

// Whether a row of a master (nothing: no master) stays under the category. Section
// 195 masters number their statuses another way: 1 is a company.
bool keeps(Category c, const Master* m, bool nonResident);

}  // namespace tav::registers::regkit
