#pragma once
// One Form 26Q statement over several companies of the open assessment year: the
// header is the open company's, the body holds the quarter's challans and deductee
// records of every ticked company, with running challan numbers. It has its own file
// name, so the open company's own Form 26Q of the quarter stays as it is.
#include <functional>
#include <string>
#include <vector>

#include "statements/ledgerread.h"

class QPrinter;

namespace tav::statements {

// The scratch list of the window: the companies of the open year in name order,
// every tick blank (`ccomp` in the application folder: cstatecode, cname, ccode).
// Throws dbf::DbfError.
void makeCompanyList();
// The codes ticked "X" in `ccomp`, in the table's order.
std::vector<std::string> tickedCompanies();

// The statement over `companies` (codes) for the quarter. `xccode` holds each
// company's code while its rows are read and the open company's again at the end.
// Throws dbf::DbfError when a table cannot be read.
BuiltStatement buildConsolidated26Q(int quarter, const std::string& receipt,
                                    const std::vector<std::string>& companies);

// <company folder>/RETURN/26/C<q><TAN7>.txt and its copy <company folder>/RETURN/<yy>_26_Q<q>.txt.
struct ConsolidatedFiles {
    std::string statement, copy;
};
ConsolidatedFiles consolidatedFiles(int quarter, const std::string& tanNo, const std::string& year);

// The lines of the message that says how to validate the statement.
QStringList validationHelp(const std::string& statementPath);
// The Form 27A of the statement: its control totals with the open company's details.
std::vector<std::string> form27A(const BuiltStatement& s, int quarter);

// The printer dialog in printer mode: false when the user cancelled it. Tests put
// their own in its place; an empty function restores the dialog.
using PrinterChooser = std::function<bool(QPrinter&)>;
void setPrinterChooser(PrinterChooser chooser);

enum class ConsolidatedOutcome { NoMobile, NoPin, Landscape, NoPrinter, NotWritten, Written };

// The whole run: the checks, the statement and its copy, the messages, Form 27A on
// the screen (or the printer when `xprints`), TDS_FVU.bat and the utility's start.
// The messages go to `ask`.
ConsolidatedOutcome writeConsolidated26Q(int quarter, const std::string& receipt, const ui::Ask& ask);

}  // namespace tav::statements
