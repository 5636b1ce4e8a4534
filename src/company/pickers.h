#pragma once
// The year-and-company pickers: `yearselc` (after sign-in and Company > Open), and
// `yearselcm` / `yearselcd` (Company > Modify and Delete), which hand the chosen
// company to the company form.
//
// All three rebuild the scratch list `complist` of the application folder: the
// codes and names of the companies of one year, in name order. The company form
// reads it as its list of existing codes.
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"

namespace tav::company {

enum class PickerKind {
    Open,     // yearselc
    Modify,   // yearselcm
    Delete,   // yearselcd
};

// The window names, as the menu's table knows them.
const char* pickerName(PickerKind kind);

// The years of the year box: the calendar (2010-11 to 2026-27), newest first in `yearselc`,
// oldest first in the other two.
std::vector<std::string> pickerYears(PickerKind kind);

// `complist`'s path, and its rebuilding for a year: emptied, then one row for every
// live `company` row of the year in name order. Returns the rows written. Throws
// dbf::DbfError when a table cannot be read or written.
std::string complistPath();
int rebuildComplist(const std::string& year);

inline constexpr const char* kPickerHeading = "Select Assesment Year & Company";
// The heading of `yearselc` once a year without companies was shown.
inline constexpr const char* kNoCompanyHeading = "        Select Assessment Year";
inline constexpr const char* kNoCompanyExists = "No Company Exists";

// Where the focus goes.
enum class PickerFocus { Grid, YearBox, NewCompany, Button };

// What a picker shows after it opened or its year was chosen.
struct PickerView {
    std::string boxYear;          // the year selected in the year box
    int rows = 0;                 // companies listed
    bool buttonsEnabled = true;   // Open, Modify and Delete Company (yearselc)
    bool noCompanyHeading = false;
    PickerFocus focus = PickerFocus::Grid;
};

// Opening a picker: `yearselc` sets `xyear` to the default year and lists it;
// `yearselcm` and `yearselcd` show the default year in their box but list the
// companies of the current `xyear`, which they leave as it is.
PickerView openPicker(PickerKind kind);
// The user chose a year in the box: it becomes `xyear` and is listed.
PickerView chooseYear(PickerKind kind, const std::string& year);

// Modify or Delete Company over the grid's current row: `xccode` takes the code
// (even an empty one). With a code, `xchoice` becomes 2 or 3 and true is returned:
// the picker closes and the company form opens. Without one "No Company Exists" is
// shown and false returned.
bool handToCompanyForm(int choice, const std::string& code, const ui::Ask& ask);
// New Company: `xchoice` becomes 1; `xccode` is left as it was.
void newCompanyChoice();

// The company form `ncomp`, opened through its opener when one is registered.
void showCompanyForm();

// Registers the openers of the windows of this part of the program: the three
// pickers ("yearselc", "yearselcm", "yearselcd") and Housekeeping > Indexing
// ("rindex").
void registerCompanyPickerOpeners();

}  // namespace tav::company
