/*
 * Drives one report over a list of employees, to a printer or to a report file shown on screen.
 * The output is chosen or opened first, then `prepare` reads the shared tables, and the writer it
 * returns is called for each code. Printer text is gathered and sent as one job at the end, while
 * screen text is written piece by piece.
 */
#include "salaryreports/salrun.h"

#include "platform/paths/paths.h"
#include "shell/textreport.h"

namespace tav::salaryreports {

std::string reportText(const std::vector<std::string>& lines, bool eject) {
    // One byte for the form feed, and two per line for its CR LF.
    size_t size = 1;
    for (const std::string& l : lines) size += l.size() + 2;
    std::string out;
    out.reserve(size);
    for (const std::string& l : lines) {
        out += "\r\n";
        out += l;
    }
    if (eject) out += '\f';
    return out;
}

RunResult runOver(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                  const RunLayout& layout, const ui::Ask& ask, const Progress& progress, const Prepare& prepare) {
    RunResult out;
    if (const std::string fault = certificates::refusedCompany(c); !fault.empty()) {
        ask(fault, ui::style::Stop);
        return out;
    }
    const report::TextPrintOptions options{layout.orientation, layout.points, true};
    if (printer) {
        // asked before any employee is read
        if (report::choosePrinter(options, *printer, ask) != report::PrintOutcome::Printed) return out;
    } else if (!shell::proff(nullptr, c.zarel())) {
        return out;
    }
    OneEmployee one;
    try {
        one = prepare();
    } catch (const dbf::DbfError& e) {
        ask(e.what(), ui::style::Stop);
        // The report was opened by proff above and must be closed on this early way out.
        if (!printer) shell::prclose();
        return out;
    }
    std::string printed;
    int done = 0;
    for (const std::string& code : codes) {
        Piece piece;
        // Checked first, because the writer uses the code to build a folder path.
        if (!paths::isSafeCode(code)) {
            piece.refusal = paths::refusedCodeMessage("employee code", code);
        } else {
            try {
                piece = one(code);
            } catch (const dbf::DbfError& e) {
                piece = {{}, unreadable(code, e.what())};
            }
        }
        if (!piece.refusal.empty()) {
            ask(piece.refusal, ui::style::Information);
        } else {
            ++out.printed;
            if (printer) printed += piece.text;
            else shell::reportWrite(piece.text);
        }
        // Refused employees count as done too, so progress reaches the total.
        if (progress) progress(++done, int(codes.size()));
    }
    if (printer) {
        out.ran = printed.empty() || report::printChosen(printed, options, *printer) == report::PrintOutcome::Printed;
        return out;
    }
    out.output = shell::prshow();
    out.ran = !out.output.empty();
    return out;
}

}  // namespace tav::salaryreports
