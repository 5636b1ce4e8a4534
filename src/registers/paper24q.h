#pragma once
// The paper Form 24Q: the layout of each assessment year, what its two layouts read
// of the employees of the year, and the blocks they share.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "registers/lines.h"
#include "registers/paper.h"
#include "statements/salarysources.h"

namespace tav::registers {

enum class Layout24Q { Older, Current };
// The layout of the paper Form 24Q of an assessment year; nothing for a year the
// form has no layout for.
std::optional<Layout24Q> layout24q(const std::string& year);
// The message that refuses a year without a layout; empty for a year with one.
std::string layout24qFault(const std::string& year);
// Whether column 338 of Annexure II names section 16(ia) under its heading.
bool standardDeductionHeading(const std::string& year);

// The form in the layout of the context's year (a year without one gives no text
// and its message).
PaperOutput paper24q(const PaperContext& c);
PaperOutput npfile24q(const PaperContext& c);
PaperOutput pfile24q(const PaperContext& c);

// What both layouts read of the employees of the year, each table once a run.
class Salary24Q {
public:
    explicit Salary24Q(const std::string& year) : src(year, false) {}

    statements::salary::SalarySources src;
    // True for a code an employee folder may be named by; a code that is not is
    // remembered for the one message after the run.
    bool safe(const std::string& code);
    // That message; empty when every code was safe.
    std::string refusedMessage() const;

private:
    std::set<std::string> refused_;
};

// Page 1 from its title to the page foot, `table` writing item 4's challan table.
void writePage24q(PaperText& out, const PaperContext& c, bool older, const std::function<void(PaperText&)>& table);

// Page 1's verification, framed; the older layout closes the heading, the two empty
// lines and the signature line in column 187.
std::vector<std::string> page24qVerification(const PaperContext& c, bool older);

// The quarter's salary challans by deposit date; one blank entry when there is none.
std::vector<statements::ChallanRowData> challans24q(const PaperContext& c);
// The links of each challan of the list, in the order they were recorded.
std::vector<std::vector<statements::salary::SalaryLinkRow>> links24q(const PaperContext& c,
                                                                      const std::vector<statements::ChallanRowData>& list);

// One employee's line of Annexure II, its values unrounded.
struct AnnexureTwoRow {
    std::string pan, name, age;   // age: G, W, S or O
    dbf::Date from, to;
    // by column: own salary, previous employers' salary, professional tax,
    // entertainment allowance, standard deduction, other heads, 80C, 80CCC, chapter
    // VI-A, tax, rebate, surcharge, cess, relief, net tax, person's TDS, reported TDS
    Decimal own, previous, profTax, entertainment, standard, otherHeads, tot_rebate, a80ccc, chapterVIA, tax,
        rebate, surcharge, cess, relief, net, personTds, reported;
};
// The employees with salary in the year in name order, with their lines.
std::vector<AnnexureTwoRow> annexureTwoRows(const PaperContext& c, Salary24Q& s);
// The age letter: O from 80, S from 60, else G for a man and W for anyone else; an
// empty date of birth is under 60.
std::string ageLetter(const dbf::Date& dob, const std::string& sex, const std::string& year);

// The place, signature, name and date lines that end Annexure II.
void writeAnnexureTwoSignature(PaperText& out, const PaperContext& c);
// Annexure II: 20 employees a page in two parts of 180 and 191 columns.
void anii(PaperText& out, const PaperContext& c, const std::vector<AnnexureTwoRow>& rows);

}  // namespace tav::registers
