#pragma once
// Other TDS and TCS credits of an employee (Form 16A and Form 27D certificates) in the
// employee's `TDS16A` table, and the employee's tax deducted by others that the
// other-employers window shares with it.
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::incomeheads {

inline constexpr const char* kTds16aCaption = "TDS / TCS - Other ( Form 16A  / Form 27D)";
// The title of this window's boxes.
inline constexpr const char* kTds16aTitle = "Zarel";

// "The table TDS16A of employee E0001 is missing." when the employee's table is not
// there (its name found whatever its case), else nothing.
std::optional<std::string> missingEmployeeTable(const taxengine::Run& run, const std::string& table);

// Tax deducted by others: `tds` summed over the year's `salary` rows (other and
// previous employers) and the year's `TDS16A` rows; a missing table adds 0.
Decimal taxDeductedByOthers(const taxengine::Run& run);
// Writes it into `tds` of the employee's `assessee` row of the year (nothing when the
// row is missing). Returns what was written.
Decimal writeTaxDeductedByOthers(const taxengine::Run& run);

// One certificate as the boxes hold it (table text, Windows-1252).
struct Credit {
    std::string tan, name, address;
    Decimal amount;
    dbf::Date date;
    Decimal tds, claim;
    std::string city;    // the box's text; stored cut to 30
    std::string state;   // the drop-down's text
    int statePos = 0;    // 1..35, 0 for a typed name
    std::string pin;
};

// A failed check: its line and the box the focus goes to.
struct Fault {
    std::string line;
    std::string box;   // "tan", "name", "city", "state", "pin", "amount", "date", "tds"
};
// The eight checks in order, with the first- and later-line wordings. The TAN and date
// checks run tanchk and pdates, which show their own box first.
std::vector<Fault> creditFaults(const Credit& c, const std::string& year);
// The faults as the collected box shows them, one line each.
std::string faultText(const std::vector<Fault>& faults);

// A state's position as stored: right-aligned in two characters (" 9", "35", " 0").
std::string stateCode(int position);
// The position a stored code names; 0 for anything outside 1..35.
int statePosition(const std::string& scode);

class OtherCredits {
public:
    explicit OtherCredits(taxengine::Run run) : run_(std::move(run)) {}

    // The table found (whatever the case of its name) and upgraded: with exactly eight
    // fields it gains `city`, `state`, `scode` and `pin`. A refusal names the table
    // that is missing or could not be upgraded; nothing is done then.
    std::optional<std::string> open();

    // The year's certificates in entry order (record numbers).
    std::vector<uint32_t> rows() const;
    Credit load(uint32_t recno) const;

    void add(const Credit& c);
    void modify(uint32_t recno, const Credit& c);
    // Deletes the row and packs the table at once.
    void remove(uint32_t recno);

    // Closing: `assessee.tds` rewritten from both tables; no tax run.
    Decimal close();

    const taxengine::Run& run() const { return run_; }
    std::string path() const;

private:
    taxengine::Run run_;
};

}  // namespace tav::incomeheads
