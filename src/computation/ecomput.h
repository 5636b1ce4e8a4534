#pragma once
// The computation workbook's runs: `ecomput` for the employees ticked in the
// Computation window, one block after the other, each on a new page; `mcomput` for
// the employee open in the salary form. Each employee is rerun first, then laid out
// (compbook.h) on the sheet "Computation", saved as <zarel>/<ccode>.XLSX and opened
// in the spreadsheet program. A save that fails leaves the earlier workbook, shows a
// message naming the path and opens nothing.
#include <functional>
#include <string>
#include <vector>

#include "certificates/picklist.h"
#include "platform/ui/messagebox.h"

namespace tav::computation {

struct WorkbookRun {
    bool saved = false;
    int blocks = 0;       // employees written (an employee without salary is passed over)
    int sheets = 0;
    std::string output;   // the saved workbook
    std::vector<std::string> leftOut;   // employees whose tables could not be read
};

// Told before each employee: how many are done of how many.
using RunProgress = std::function<void(int done, int total)>;

// `ecomput`: each employee with that employee's own settings made current.
WorkbookRun ecomput(const certificates::Context& c, const std::vector<std::string>& codes, int xcat,
                    const ui::Ask& ask, const RunProgress& progress = {});
// `mcomput`: the one employee, on the settings the salary form made current.
WorkbookRun mcomput(const certificates::Context& c, const std::string& code, int xcat, const ui::Ask& ask);

// Registers "ecomput" and "mcomput" with the openers.
void registerWorkbookOpeners();

}  // namespace tav::computation
