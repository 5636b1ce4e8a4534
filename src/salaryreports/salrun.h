#pragma once
// One run of the salary slips or year statements over the picked employees: to the
// printer, after its dialog and the orientation the report needs, or into report.rpt
// of the company's `zarel` folder, shown as <ccode>.txt. An employee whose code
// cannot name a folder, whose rows are missing or whose tables cannot be read gets
// a message and is left out; the others are printed.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/textprint.h"
#include "platform/ui/messagebox.h"
#include "salaryreports/salrows.h"

namespace tav::salaryreports {

// Told after each employee of a run: how many are done of how many.
using Progress = std::function<void(int done, int total)>;

struct RunResult {
    bool ran = false;        // false: refused, cancelled or stopped before any output
    int printed = 0;         // slips or statements written
    std::string output;      // the text copy shown (screen runs)
};

// What one employee gives: the text, or why the employee is left out.
struct Piece {
    std::string text;
    std::string refusal;   // shown with the information icon; no text then
};
using OneEmployee = std::function<Piece(const std::string& code)>;
// Reads what the whole run needs (throws dbf::DbfError) and returns the writer of
// one employee.
using Prepare = std::function<OneEmployee()>;

struct RunLayout {
    report::Orientation orientation = report::Orientation::Portrait;
    double points = 10;
};

RunResult runOver(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                  const RunLayout& layout, const ui::Ask& ask, const Progress& progress, const Prepare& prepare);

// The report form of lines: each line preceded by a line break (CR LF), so a report
// begins with an empty line; `eject` ends the text with a form feed.
std::string reportText(const std::vector<std::string>& lines, bool eject);

}  // namespace tav::salaryreports
