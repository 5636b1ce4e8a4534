#pragma once
// The text salary tax checklists: every employee of the open company and year in one
// ruled character-mode table with the salary, other income, chapter VI-A deductions,
// the year's tax, the tax deducted and the balance payable or refundable.
//
// `fyrrep`: one wide table (187 characters a line, with date of birth and PAN), a
// text report of the zarel folder shown in the text viewer. `yrrep`: a narrower table
// (165 characters, without them) as a text report of the application folder or on a
// landscape printer, with the title and the heads again on every page of 26
// employees. Both list the employees by the filter `vtaxstat` (1 all, 2 payable,
// 3 refundable) and change no employee table.
#include <string>
#include <vector>

#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"
#include "salaryreports/checklist.h"

namespace tav::report {
class TextPrinter;
}

namespace tav::salaryreports {

// One employee's figures.
struct TaxLine {
    std::string code, name, pan;
    dbf::Date dob;   // empty for the placeholder 01/01/1981
    Decimal taxable, previous, house, other, gross, group80c, d80, tta, otherDed, total, net, deducted, reported,
        balance;
};
TaxLine taxLine(const EmployeeSources& s);
// Whether the filter lists the line: 1 every line, 2 a balance above 0, 3 below 0.
bool filterLists(int vtaxstat, const TaxLine& l);

// The tables as text, lines ended by CR LF. `wide`: the `fyrrep` table; else the
// `yrrep` pages of 26, with a form feed where a page is ejected when `ejects`.
std::string taxChecklistText(const Context& c, const std::vector<TaxLine>& lines, int vtaxstat, bool wide,
                             bool ejects);

struct TextRunResult {
    bool ran = false;
    int listed = 0;
    std::string output;   // the text copy shown; empty for the printer
};

// `fyrrep`: report.rpt of the zarel folder, copied to <ccode>.txt and shown.
TextRunResult fyrrep(const Context& c, int vtaxstat, const ui::Ask& ask);
// `yrrep`: with a printer, the printer dialog and the landscape check first ("Set
// orientation as LANDSCAPE" and "Please do it again": nothing printed, nothing
// written); without one, report.rpt of the application folder, copied and shown.
TextRunResult yrrep(const Context& c, int vtaxstat, report::TextPrinter* printer, const ui::Ask& ask);

}  // namespace tav::salaryreports
