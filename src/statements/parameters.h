#pragma once
// The small windows that take a quarterly statement's parameters: the quarter, the
// person responsible for deducting tax, the date of the return and the previous
// quarter's acceptance receipt number. The rules live here, apart from the widgets;
// the company rows are `company` of the application folder.
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/value.h"
#include "platform/ui/messagebox.h"

namespace tav::statements {

enum class ReturnForm { F24Q, F26Q, F27Q };

struct ParameterWindowTraits {
    const char* window;         // the window's global and opener name
    const char* writer;         // the opener of the statement writer run by the button
    const char* receiptPrefix;  // "P26Q": the receipt fields P26Q1 .. P26Q4
    bool printerChoice;         // the output list may show "Printer"
    bool panUpperOnClick;       // PAN turned to upper case when clicked (else when left)
    bool receiptOnOpening;      // the receipt box filled when the window opens
};
const ParameterWindowTraits& traitsOf(ReturnForm form);

inline constexpr const char* kPeriods[] = {"01-04 TO 30-06", "01-07 TO 30-09", "01-10 TO 31-12",
                                           "01-01 TO 31-03"};

// The quarter preselected on `today` in the assessment year: the one that ended
// last, with every comparison strict, and quarter 1 on the boundary days.
int defaultQuarter(const dbf::Date& today, const std::string& year);

// The first day after the quarter's end (01/07/Y1 ... 01/04/Y2).
dbf::Date dayAfterQuarter(int quarter, const std::string& year);

// Where the previous receipt of a quarter is kept: for quarters 2 to 4 the field of
// the quarter before in the year's row, for quarter 1 the fourth quarter's field of
// the previous year's row.
struct ReceiptField {
    std::string field;   // "P26Q3"
    std::string year;    // the row's assessment year
};
ReceiptField receiptField(ReturnForm form, int quarter, const std::string& year);

// The live row of a company and year in `company` or `company2` (codes and years
// compared without their blanks).
std::optional<uint32_t> companyRowOf(const dbf::Table& t, const std::string& code, const std::string& year);

// The responsible person as the company row of `code` + `year` holds it; nothing
// when there is no such row.
struct ResponsiblePerson {
    std::string name, designation, pan;
};
std::optional<ResponsiblePerson> storedPerson(const std::string& code, const std::string& year);
// The stored receipt text; nothing when the row is missing.
std::optional<std::string> storedReceipt(const std::string& code, const ReceiptField& field);

struct ParameterValues {
    int quarter = 1;
    std::string personName, designation, pan, receipt;
    dbf::Date returnDate;    // empty when the box holds no valid date
};

enum class ParameterBox { None, Date, Pan, Receipt };
// The checks run when the button receives the focus, each showing its message (the
// date checks one after the other until one fails, then the PAN and receipt checks
// whatever came before; the PAN checks only `withPanChecks`). The box of the last
// failing check, or None. The messages go to `ask`.
ParameterBox checkParameters(const ParameterValues& v, const dbf::Date& today, const std::string& year,
                             const ui::Ask& ask, bool withPanChecks = true);

// Stores the date, person and receipt of the button: the person and the date in the
// company row of the year, the receipt in the row its field belongs to; a missing
// row gets nothing. Throws dbf::DbfError when `company` cannot be written.
void storeParameters(ReturnForm form, const ParameterValues& v, const std::string& code, const std::string& year);

}  // namespace tav::statements
