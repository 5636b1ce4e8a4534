#pragma once
// Rebuilding the index tags of a company: the maintenance pass of Housekeeping >
// Indexing, the pass that runs once on the first open of a company-year, and the
// library's one-tag builders.
//
// Both passes work on the open company (`xccode`) and year (`xyear`). Each table is
// opened exclusively, processed and closed before the next; the tags are those of
// the schema. A table the pass names that is not there is passed over (there is
// nothing of it to index). A table that cannot be processed (held open elsewhere,
// damaged) is reported in the result and the pass goes on with the next step, so
// one bad table never leaves the others without their tags.
#include <functional>
#include <string>
#include <vector>

namespace tav::company {

// What a running pass shows: the table being processed and the tag being built.
using ProgressSink = std::function<void(const std::string& source, const std::string& target)>;

// How far a running pass is: `done` of `total` steps (a table, or an employee's folder).
using HowFar = std::function<void(int done, int total)>;

// The two progress lines: the application folder followed by the table's path in
// capitals, and that followed by a separator and the tag's name in capitals.
// `tablePath` is relative to the application folder ("ABC12\194A").
std::string sourceLine(const std::string& tablePath);
std::string targetLine(const std::string& tablePath, const std::string& tag);

struct PassResult {
    std::vector<std::string> faults;    // steps that failed; each names its table
    std::vector<std::string> refused;   // employee codes that cannot name a folder
    std::vector<std::string> mended;    // challan links made one-to-one again
    bool noEmployees = false;           // first open: `assessee` has no row at all
    int carried = 0;                    // employees carried into the open year
    bool marked = false;                // first open: `l1` of the company-year set
    bool ok() const { return faults.empty(); }
};

// Housekeeping > Indexing: packs, tags, the `CHQ` column of older section tables,
// the removal of adjustment links without a payment, the carry-forward of the
// previous year's employees into an open year that has none (open-year `empmast`
// rows holding tax or challan links are kept, and their employees are not carried
// again), and the `year` tags of the employee folders.
PassResult housekeepingPass(const ProgressSink& progress = {}, const HowFar& howFar = {});

// The first open of a company-year: as the housekeeping pass with its own set of
// tables, packing the tables it visits, without the carry-forward. `l1` of the
// company-year's `company2` row is set when the pass has finished without a fault,
// so a pass that failed runs again on the next open.
PassResult firstOpenPass(const ProgressSink& progress = {}, const HowFar& howFar = {});

// Whether the first-open pass is still due: the company-year's `company2` row has
// `l1` false (a missing row counts as due).
bool firstOpenDue();

// ---- the library's tag builders (shown on the running pass's window) ----

// The window of the running pass, told of every tag a builder below builds; empty
// when none runs.
void setRunningProgress(ProgressSink sink);

// A tag `tag` over the field of the same name.
void crind(const std::string& tablePath, const std::string& tag);
// A tag `tag` over `key`.
void icrind(const std::string& tablePath, const std::string& key, const std::string& tag);
// As icrind, holding only the rows of the open assessment year.
void ticrind(const std::string& tablePath, const std::string& key, const std::string& tag);
// As ticrind, only rows whose `date_leave` is not empty.
void eticrind(const std::string& tablePath, const std::string& key, const std::string& tag);

// Adds `vh_rate` (6 digits, 2 decimals) to the application folder's `int` when it
// lacks the column; true when it added it. Throws dbf::DbfError when `int` cannot
// be changed.
bool vvh_rate();

}  // namespace tav::company
