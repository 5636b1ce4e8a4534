#pragma once
// The employee income-tax engine: the loss set-off, the monthly spreading of the tax
// and the year's computation, each reading one employee's rows and writing the
// results back. The arithmetic is in calc.h (and the pure helpers below); this layer
// only reads and writes rows.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::taxengine {

class YearRecord;   // the employee's tables of a run (yearrecord.h)

// One run of the engine for one employee of one company and year.
struct Run {
    std::string zarel;     // the company's zarel folder
    std::string company;   // the company folder (the `192` table)
    std::string ccode;
    std::string year;      // "2026-27"
    std::string code;      // employee code
    std::string form = "FORM2D";
    int xcat = 0;          // deductor category of the company
    bool msalshow = false; // the salary form is open and enabled
    // A batch leaves the company's monthly totals alone and rebuilds them once at the end.
    bool keepCompanyTotals = true;

    // What the user is to be told after the run; each text once.
    std::vector<std::string> messages;
    // The employee's tables while a step of the run is under way.
    std::shared_ptr<YearRecord> record;
    void tell(const std::string& text);

    std::string employeeTable(const std::string& name) const;
    std::string zarelTable(const std::string& name) const;
};

// A run for an employee of the company folder below the application folder; the
// codes must be letters and digits (throws dbf::DbfError otherwise).
Run runFor(const std::string& appFolder, const std::string& ccode, const std::string& year,
           const std::string& code);

// ---- the loss set-off ----

inline constexpr const char* kSetoffRefused =
    "User had adjusted Current Year Income with Losses, cannot proceed, firt delete the adjustments made at setoff !";

struct SetoffGrid {
    // cells [row a b c][head 1..6 as 0..5]: the part of the row's loss set off against the head
    std::array<std::array<Decimal, 6>, 3> cell{};
    std::array<Decimal, 6> adjusted{};   // per head
    std::array<Decimal, 6> balance{};    // per head after set-off
    Decimal houseLeft, businessLeft, otherLeft;   // losses not absorbed (0 or negative)
};
// `income` per head (salary, house, business, short-term, long-term, other sources);
// losses as stored (negative or 0). `houseCap`: the most of the house property loss
// that may be set off against the other heads in the year (none: no limit); the rest
// is carried forward and is not in the loss left.
SetoffGrid setOff(const std::array<Decimal, 6>& income, Decimal houseLoss, Decimal businessLoss, Decimal otherLoss,
                  std::optional<Decimal> houseCap = std::nullopt);

// Sets off the employee's losses; false (and the refusal told) when the user's own
// adjustments stand.
bool asetoff(Run& run);

// ---- the monthly spreading ----

struct ServiceMonths {
    int first = 0, last = -1;   // 1 = April .. 12 = March; empty when first > last
    bool contains(int m) const { return m >= first && m <= last; }
    bool empty() const { return first > last; }
};
ServiceMonths monthsOfService(int ay, const dbf::Date& joined, const dbf::Date& left);

struct Plans {
    std::array<Decimal, 12> running{};   // t_tobd
    std::array<Decimal, 12> even{};      // a_tobd
};
Plans spreadTax(Decimal due, const std::array<Decimal, 12>& deducted, const ServiceMonths& months);

// Writes the employee's plans and brings the company's monthly `192` totals up to
// date by the employee's change alone.
void atded(Run& run);

// The company's monthly totals from every employee of the year (and the running
// sums the incremental updates start from).
void rebuildCompanyTotals(const Run& run);
// The sums every `empmast` row of the year gives, read afresh (for checks).
std::array<Decimal, 12> companyTotalsByRescan(const Run& run);
// Forgets the running sums of every company (after the rows changed behind the engine).
void forgetCompanyTotals();

// ---- the computation ----

// The engine entry: refuses a year outside the rule tables (nothing computed or
// stored; the refusal is told and returned).
std::optional<std::string> ctax(Run& run);
void newctax(Run& run);   // AY 2021-22 to 2026-27
void oldctax(Run& run);   // AY 2010-11 to 2020-21

}  // namespace tav::taxengine
