#pragma once
// The paper returns: what every paper form reads of the company row, the quarter's
// period, and the run that writes a form to the text report or sends it to the
// printer.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/report/textprint.h"
#include "platform/ui/messagebox.h"

namespace tav::registers {

enum class PaperForm { F24Q, F26Q, F27Q };

struct PaperTraits {
    const char* window;     // the window's opener and global: "print26q"
    const char* caption;    // "Paper Return Form 26 Q"
    double pointSize;       // the printer's font size
    int orientationIcon;    // the icon of the orientation message
};
const PaperTraits& paperTraits(PaperForm form);

// The quarter's period: "June 2025", 01/04/2025, 30/06/2025 for quarter 1 of 2026-27.
struct PaperPeriod {
    std::string vper;
    dbf::Date vsdate, vedate;
};
PaperPeriod paperPeriod(int quarter, const std::string& year);

// The company row of the open company and year at the widths the forms place it;
// every value blank when there is no row.
struct PaperContext {
    std::string year;        // the open assessment year, "2026-27"
    std::string finYear;     // its financial year, "2025-26"
    std::string ccode;
    std::string vcname;                  // 75
    std::array<std::string, 5> vcadd;    // 25 each
    std::string vcpin, vcstate, vpan_emr, vtan;   // 6, 20, 15, 20
    std::string vc_r_per, vc_r_des;      // 75, 20
    std::array<std::string, 5> vc_r_ad;  // 25 each
    std::string vc_r_state, vpin, vplace; // 20, 6, 15
    dbf::Date vc_r_date;
    int vperiod = 1;
    PaperPeriod period;
};
// Reads the row of the open company (globals) from the company table of the
// application folder.
PaperContext paperContext(int quarter);

// What a paper program leaves: the text, and the messages to show once it is out.
struct PaperOutput {
    std::string text;
    std::vector<std::string> afterwards;
    // on the printer, the text from this byte on is printed at `laterPointSize`
    size_t laterFrom = std::string::npos;
    double laterPointSize = 0;
};
using PaperProgram = std::function<PaperOutput(const PaperContext&)>;
// The program of a form.
PaperProgram paperProgram(PaperForm form);

enum class PaperOutcome { Shown, Printed, Cancelled, WrongOrientation, Refused, Failed };
// Runs the form's program for the quarter: to the printer (`toPrinter`, through
// `printer`, the system's printer when null) or into report.rpt of the application
// folder, shown as <ccode>.txt. The messages go to `ask`.
PaperOutcome paperRun(PaperForm form, int quarter, bool toPrinter, report::TextPrinter* printer,
                      const ui::Ask& ask);

// The printer the runs use in place of the system's (tests; null restores it).
void setPaperPrinter(report::TextPrinter* printer);

// The person block as the window stores it in the company row of `code` + `year`:
// written as it stands; nothing when the row is missing.
struct PaperPerson {
    std::string name, designation;
    dbf::Date date;
};
std::optional<PaperPerson> storedPaperPerson(const std::string& code, const std::string& year);
void storePaperPerson(const PaperPerson& p, const std::string& code, const std::string& year);

}  // namespace tav::registers
