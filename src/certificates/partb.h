#pragma once
// Form 16 Part B as a workbook (`neppartb`, and `eppartb` with the earlier layout of
// the annexure): for every picked employee the tax engine is run again, the two
// working lists of the employer are filled ("TDS to be Deducted", "TDS to be
// Adjusted") and the employee's Part B block is laid out on "Form 16(PART B)". The
// workbook is saved as <zarel>/<ccode>.XLSX and opened in the spreadsheet program.
//
// Each block is built in memory with its final cell formats and handed to the
// workbook's row-order writer, so a run of thousands of employees holds one block at
// a time. The report marks no row deleted: a salary row without taxable salary is
// only left out of the block.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "certificates/certfigures.h"
#include "certificates/form12ba.h"
#include "certificates/picklist.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"
#include "platform/workbook/workbook.h"
#include "statements/form24q_sd.h"

namespace tav::certificates {

// ---- particulars built from the month rows of the year, in stored order ----

// Other allowances received: each row's particulars are added, after a blank, unless
// the text so far (trimmed) begins with them; so one append leaves a leading blank.
std::string particularsReceived(const std::vector<std::string>& months);
// Other allowances exempt and other benefits: starting from two blanks, each row's
// particulars that do not begin with the text so far are added to it (trimmed)
// without a blank. Rows without particulars add nothing.
std::string particularsExempt(const std::vector<std::string>& months);

// ---- what one block shows ----

// One slot of the other allowances or one of the other benefits: its year totals and
// the particulars of its month rows.
struct MonthlyItem {
    Decimal amount;     // received, or taxable for a benefit
    Decimal exempt;     // other allowances only
    std::vector<std::string> particulars;
};

struct Investment {
    std::string nature;   // as stored, without trailing blanks
    Decimal invested, qualifying;
};

struct PartBEmployee {
    std::string code, name, pan;      // name without trailing blanks, PAN trimmed
    bool newRegime = false;           // taxon 2 in a year of both regimes; else the old one
    statements::Figures a;            // the assessee row of the year, after the engine
    // The first own salary row of the year, when it has taxable salary, and the
    // taxable salary of the other employers' rows.
    std::optional<statements::Figures> own;
    Decimal otherSalary;
    std::array<MonthlyItem, 10> allowances{};   // o_all slots 1 .. 10
    std::array<Decimal, 15> perks{};           // amt_tax1 .. 15 of the year
    std::array<MonthlyItem, 3> benefits{};     // o_amt_tax1 .. 3 with o_desc_1 .. 3
    Decimal benefitsTotal;                     // o_amt_tax4
    Decimal profitsInLieu, employerTax;        // p_in_lieu, o_emp_4
    std::vector<Investment> investments;       // the year's rebate rows
    statements::Figures ded;                   // the ded_us80 row (0 without one)
    bool amtinv1Null = false;                  // the row holds no 80D premium in amtinv1
    std::array<Decimal, 12> deducted{};        // t_ded1 .. 12 of empmast
    Decimal txded;                             // their sum
    // The certificate figures, when the reading has worked them out already.
    std::optional<CertificateFigures> figures;
};

// The fields of the own salary row that the blocks and the certificate figures read.
const std::vector<const char*>& partBOwnFields();

// The certificate figures of the employee in the year of the block.
CertificateFigures figuresOf(const std::string& year, const PartBEmployee& e);

// The values every block of a run shares.
struct PartBHead {
    Employer employer;   // person, designation, father's name, place, date, TAN, company
    std::string year;    // "2026-27"
    std::string fy;      // the financial year's label, "2025-26"
};

// The two layouts: the current one (items 1 to 19 on two pages) and the earlier one
// (items 1 to 16 in one run of rows).
enum class PartBLayout { Current, Earlier };

// A block from its row 1 (the row the cursor stands on); `next` is set to the block's
// row where the next block starts. `carried` holds the rows of the block before that
// reach below its `next` (in this block's numbering), on which this block is laid.
workbook::Sheet partBBlock(const PartBHead& h, const PartBEmployee& e, int& next, workbook::Sheet carried = {});
workbook::Sheet earlierPartBBlock(const PartBHead& h, const PartBEmployee& e, int& next,
                                  workbook::Sheet carried = {});
// Manual page breaks inside one block of the layout.
int partBBreaksInBlock(PartBLayout layout);

// The sheets' page setup and column widths.
workbook::PageSetup partBPageSetup();        // "Form 16(PART B)"
workbook::PageSetup deductedPageSetup();     // "TDS to be Deducted"
workbook::PageSetup adjustedPageSetup();     // "TDS to be Adjusted"
std::vector<double> partBWidths();

// ---- the run ----

struct PartBRunResult {
    bool ran = false;          // the workbook was saved
    int blocks = 0;
    int toDeduct = 0, toAdjust = 0;   // entries of the two lists
    std::string output;        // the saved workbook
};

// `neppartb` (layout Current) and `eppartb` (Earlier) for `codes` in order. `xcat` is
// the company's deductor category, for the engine. Messages (an employee without
// salary of this employer, the two lists' messages) go to `ask`; a workbook that
// cannot be saved leaves the earlier one, shows a message naming the path and opens
// nothing.
PartBRunResult partBWorkbook(const Context& c, int xcat, const std::vector<std::string>& codes, const ui::Ask& ask,
                             PartBLayout layout = PartBLayout::Current, const Progress& progress = {});

}  // namespace tav::certificates
