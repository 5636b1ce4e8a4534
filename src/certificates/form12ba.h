#pragma once
// Form 12BA, the statement of an employee's perquisites, other fringe benefits and
// profits in lieu of salary, from the stored rows of the open company and year: as
// a text report (`f12ba`: Notepad or the printer) and as a workbook (`ef12ba`). Both
// lay out what is stored; neither computes tax or changes a row.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "certificates/picklist.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"
#include "platform/workbook/workbook.h"

namespace tav::report {
class TextPrinter;
}

namespace tav::certificates {

// What every statement of a run takes from the company rows.
struct Employer {
    std::string cname;              // the open company's name
    std::string cadd[5];            // cadd1 .. cadd5, as stored
    std::string tan, circle, city;  // trimmed
    std::string state, pin, pan;    // cstate, cpin, cpan_no: trimmed
    std::string person;             // c_r_person as stored (full field width)
    std::string design;             // c_r_design as stored
    dbf::Date date;                 // c_r_date
    std::string son;                // c_r_son of company2: 15 characters, blanks without a row
};
// Throws dbf::DbfError when the tables cannot be read.
Employer readEmployer(const Context& c);

// One perquisite row: recovered from the employee (column 4) and chargeable to tax
// (column 5); the value (column 3) is their sum.
struct Perquisite {
    Decimal recovered, chargeable;
    Decimal value() const { return recovered + chargeable; }
};

struct Statement12BA {
    std::string code;
    std::string fname, mname, name;   // as stored, without trailing blanks
    std::string n1;                    // designation, as stored
    std::string pan;                   // trimmed
    bool newRegime = false;            // taxon 2
    bool director = false;             // `nature` of the own salary row is 1
    Decimal salaryIncome;              // this employer's salary other than perquisites, for the regime
    std::array<Perquisite, 16> perks;  // rows 1 .. 16
    Decimal profitsInLieu;             // row 19
    Decimal employerTax;               // o_emp_4: tax on perquisites paid by the employer
    Decimal taxOfPerson;               // t_ded1..12 of every code of the person
    Decimal taxOfCode;                 // t_ded1..12 of the code alone
};

// The year's employee rows of a run, read once: each code's identity and the tax
// deducted of each code and each person, so a statement finds its person without
// comparing every pair of employees.
class YearRows {
public:
    // Throws dbf::DbfError when `assessee` or `empmast` cannot be read.
    static YearRows read(const Context& c);
    // Fills identity and the tax deducted of the code; false when the year has no
    // `assessee` row of the code.
    bool fill(const std::string& code, Statement12BA& s) const;

private:
    struct Employee {
        std::string fname, mname, name, n1, pan;
        std::string personKey;   // PAN and name; empty for a person alone
        bool newRegime = false;
    };
    std::map<std::string, Employee> employees_;      // by code
    std::map<std::string, Decimal> taxByCode_;
    std::map<std::string, Decimal> taxByPerson_;
};

// The employee's own folder rows: own salary row, perquisite sums. Missing tables
// or rows leave 0 (and "No").
void readEmployeeRows(const Context& c, Statement12BA& s);

// The text of one statement, ending with a form feed (each printed statement
// starts a page). Windows-1252, lines ended by CR LF.
std::string f12baText(const Context& c, const Employer& e, const Statement12BA& s);

// The workbook block of one statement from its row 1; `next` is set to the block's
// row where the next block starts.
workbook::Sheet ef12baBlock(const Context& c, const Employer& e, const Statement12BA& s, int& next);
// The sheet's page setup and column widths.
workbook::PageSetup ef12baPageSetup();
std::vector<double> ef12baWidths();

// Told after each statement of a run: how many are done of how many.
using Progress = std::function<void(int done, int total)>;

// A workbook run's end: a save that failed is told (false); a saved workbook is
// opened in the desktop's spreadsheet program, and told when none could be started.
bool openSaved(const workbook::SaveResult& saved, const ui::Ask& ask);

struct RunResult {
    bool ran = false;          // false: refused or stopped before any output
    int statements = 0;
    std::string output;        // the text copy shown, or the saved workbook
};

// `f12ba`: the statements of `codes` in order. Printer mode (`printer` given): the
// printer dialog, the orientation check, then the text printed in Courier New 10
// point bold. Screen mode: report.rpt in the application folder, copied to
// <ccode>.txt and shown in the text viewer.
RunResult f12ba(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                const ui::Ask& ask, const Progress& progress = {});

// `ef12ba`: the sheet "FORM 12BA" with one block of each code, saved as
// <zarel>/<ccode>.XLSX and opened in the spreadsheet program. A save that fails
// leaves the earlier workbook, shows a message naming the path and opens nothing.
RunResult ef12ba(const Context& c, const std::vector<std::string>& codes, const ui::Ask& ask,
                 const Progress& progress = {});

}  // namespace tav::certificates
