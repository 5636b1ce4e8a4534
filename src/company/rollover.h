#pragma once
// The yearly roll-over: the data of assessment year 2025-26 carried forward into
// 2026-27, 2027-28 and 2028-29, once, when this version meets data of the old one.
// Start-up runs it (the window "upgrade") while `company` has rows but none of
// 2028-29, or a company of 2025-26 has no row of 2028-29 yet (a roll-over cut short,
// which goes on with the companies it had not carried).
//
// It first makes sure a backup exists, removes the program's old update files, and
// then adds to the new years, company by company, what they lack: the company rows (all three years), the
// full-rate deductee masters and a row of salary dates (2026-27), the employees
// (2026-27 and 2027-28, on the new regime) and their `ass2` rows (2026-27). Nothing
// that a target year already holds is deleted or overwritten: a company, master or
// employee the year already has keeps its row, receipt numbers and monthly tax.
// Each year's last date `l_date` is 31 March of its own financial year. An employee
// who left before a year's financial year began is not carried into that year.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"

namespace tav::company {

// The year carried forward: the one before the calendar's last ("2025-26").
std::string rolloverSource();
// The years the company rows are carried into: the calendar's last year and the two
// after it; the masters, salary dates and `ass2` go into the first only, the
// employees into the first two.
std::vector<std::string> rolloverYears();

// What the window shows while the roll-over works.
struct RolloverProgress {
    std::function<void(const std::string& code)> company;   // a company begins
    std::function<void(const std::string& path)> table;     // a table of it begins
    std::function<void(int done, int total)> companies;     // how many of the companies are done
};

enum class RolloverOutcome {
    Done,
    Refused,    // the second question was answered No: the program ends
    NoBackup,   // no backup was taken and none could be written: the program ends
    Unfinished, // some companies were not carried (a fault, or open in another copy): the next start goes on
};

// What one company received.
struct CompanyCarry {
    std::string code;
    int masters = 0;           // deductee masters added to 2026-27
    bool salaryDates = false;  // a 2026-27 row of `192` added
    int assessee = 0;          // `assessee` rows added (both years)
    int empmast = 0;           // `empmast` rows added (both years)
    int ass2 = 0;              // `ass2` rows added to 2026-27
    bool ass2Template = false; // `ass2` was missing and its template was copied
    int companyRows = 0;       // its `company` rows added (the three years)
    int company2Rows = 0;      // its `company2` rows added
    bool carried = false;      // stored: its rows of the new years are there
};

struct RolloverReport {
    RolloverOutcome outcome = RolloverOutcome::Done;
    bool backupWritten = false;
    std::vector<std::string> removedFiles;
    int companyRowsAdded = 0;
    int company2RowsAdded = 0;
    std::vector<CompanyCarry> companies;
    std::vector<std::string> faults;   // tables that could not be carried forward
    std::vector<std::string> notCarried;   // companies left for the next start, and why when held
};

// The whole roll-over with its questions and messages, as the window runs it.
RolloverReport runRollover(const ui::Ask& ask, const RolloverProgress& progress = {});

// ---- its stages, for the window and the tests ----

// Deletes the old update files of the program (pexo*, upg*) named in the list of
// earlier releases, from the application folder and its `download` folder. Other
// files stay. Returns the files removed.
std::vector<std::string> removeOldUpdateFiles(const std::string& appFolder);

// The copies taken when the user says a backup exists: `kcom` and `kcom2` in the
// application folder, and, once, the files company.* and company2.* in `upgtds` of
// the backup folder.
void keepCompanyCopies(const std::string& appFolder, const std::string& backupFolder);

// Adds the missing company rows (`company`) or `company2` rows of the new years,
// cloned from the 2025-26 rows (of company `code` only, when given). Returns the rows
// added.
int carryCompanyRows(const std::string& appFolder, bool company2, const std::string& code = {});

// The codes of the 2025-26 company rows, in table order.
std::vector<std::string> rolloverCompanyCodes(const std::string& appFolder);

// The 2025-26 companies not carried forward yet: those without a `company` row of
// the roll-over's last year. A roll-over cut short (a kill, a fault, a company open
// in another copy) leaves them for the next start.
std::vector<std::string> rolloverPendingCodes(const std::string& appFolder);

// Carries one company's masters, salary dates and employees forward with its rows of
// the new years in `company` and `company2`, all stored together or not at all.
// Faults are added to `faults`.
CompanyCarry carryCompany(const std::string& appFolder, const std::string& code, const RolloverProgress& progress,
                          std::vector<std::string>& faults);

// Registers the window "upgrade".
void registerRolloverOpener();

}  // namespace tav::company
