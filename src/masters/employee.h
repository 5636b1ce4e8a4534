#pragma once
// Employees of the open company and year: the entries of the employee master, the
// checks of New and Modify, the rows of `assessee`, `empmast` and `ass2` for three
// years, the employee folder FORM2D\<code>\ with its templates, the employee list
// `otass`, and Delete.
//
// Everything works on the company `xccode` and the working year `xyear`; tables
// are reached as <xwdir><xccode>\zarel\<name> and opened for one step each. The
// checks show their own message boxes (as the shared procedures do) and return the
// box the focus goes to. A table that cannot be read or written throws
// dbf::DbfError; a company code that is not letters and digits is refused with a
// message and throws dbf::DbfError as well.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/strings/strings.h"
#include "platform/ui/messagebox.h"

namespace tav::masters {

// ---- the State list ----
inline constexpr int kStateCount = 35;
inline constexpr int kDelhi = 9;
inline constexpr int kStateWidth = 19;
// The states in list order, without padding: position n is states()[n - 1].
const std::array<std::string_view, kStateCount>& states();
// The entry of a position padded with blanks to 19 characters; outside 1 to 35 the
// text of DELHI.
std::string stateText(int position);

// ---- what the form holds ----
struct EmployeeEntry {
    std::string code;
    std::string name;              // as typed (stored in upper case, v_name as typed)
    std::string pan;
    std::string pf;                // girno
    std::string wcr;
    dbf::Date dob;
    char sex = 'M';                // 'M' or 'F'; a pick of any other leaves the list as it was
    std::string fathername;
    std::string designation;       // n1
    std::string add4, add5;        // ass2
    std::string add1, add2, add3;  // assessee
    int state = kDelhi;            // position 1..35
    Decimal pin;
    Decimal stdCode;
    std::string telephone = "0";   // digits: longer numbers than an amount holds
    std::string email;
    dbf::Date doj, dol;
    int hra = 2;                   // bf5: 1 Yes, 2 No, 0 no answer
    int da = 1;                    // da_ret: 1 Yes, 2 No, 0 no answer
    int disabled = 1;              // bf4: 1 NO, 2 YES, 0 no answer
};

// Entry limits of the boxes.
namespace limits {
inline constexpr int Code = 5, Name = 58, Pan = 10, Pf = 12, Wcr = 14, Father = 54, Designation = 37,
                     Address = 37, Town = 17, Pin = 6, Std = 5, Email = 50;
// Telephone numbers are kept as their digits (the column is a number of 20 digits).
inline constexpr int Telephone = 17;
}  // namespace limits

// The digits of a telephone number as typed or stored ("0" when there are none), and
// the value that writes them into the number column.
std::string telephoneDigits(std::string_view text);
dbf::Value telephoneValue(const std::string& digits);

// The box a check sends the focus to.
enum class EmployeeBox { None, Code, Name, Pan, Dob, Doj, Dol, List };

// The date of birth filled in when it is missing.
dbf::Date defaultDob();
inline constexpr const char* kPanNotAvailable = "PANNOTAVBL";
// The folder below zarel that holds the employee folders (`xform`).
inline constexpr const char* kFormFolder = "FORM2D";

// The messages of the employee master.
namespace emptext {
inline constexpr const char* CodeBlank = "Code can't be blank";
inline constexpr const char* CodeShort = "Code can't be Less than 5 Characters";
inline constexpr const char* NameBlank = "Name Can't be Blank";
inline constexpr const char* Under18 = "Assessee has not completed 18 Years of age, covered u/s 64(1) >";
inline constexpr const char* DobBlank = "Date of Birth Can't be Blank";
inline constexpr const char* PanBlank = "PAN NO Can't be Blank";
inline constexpr const char* CheckJoining = "Please Check Date of Joining ";
inline constexpr const char* CheckLeaving = "Please Check Date of Leaving ";
inline constexpr const char* CodeTaken = "This code is already existing in the name of ";
inline constexpr const char* TaxDeducted = "Tax Deducted, Cannot Delete !";
inline constexpr const char* AreYouSure = "Are you Sure";
inline constexpr const char* CodeHint = "Press F3 for list of exisisting employees";
inline constexpr const char* CodeTooltip = "Enter Code Min 5 Characters";
}  // namespace emptext

// ---- folders ----
// <xwdir><xccode>\zarel (its existing spelling); refuses an unsafe company code.
std::string zarelFolder();
std::string zarelTable(std::string_view name);
// <zarel>\FORM2D\<code>; refuses an unsafe employee code.
std::string employeeFolder(const std::string& code);

// ---- small rules ----
using strings::upper;
// Leaving the PAN box: the placeholders pass, any other text must pass panchk
// (which shows its message). The text is taken as already upper-cased.
bool panAcceptedOnLeaving(std::string_view pan);
// 31 March of the year 18 years before the year in which the financial year ends.
dbf::Date adultBirthLimit(const std::string& year);

// ---- New ----
// Opening the New form: makes the company's zarel folder when it has no `assessee`
// (from the templates), makes `otass` when missing, and builds the `assessee` tags
// `year` and `yearcode`. Returns the HRA answer to preselect: 1 when the employee
// last chosen (`xcode`) has bf5 = 1 in the working year, 2 otherwise.
int openNewEmployee();
// The label of the name box, as refusals name it.
inline constexpr const char* kNameLabel = "Name";
// As the focus moves on to `arriving`: a code that cannot name the employee's folder
// and a name with "^" or control characters are refused with a message; the box to
// go back to, or None.
EmployeeBox checkTypedSoFar(const EmployeeEntry& e, EmployeeBox arriving, const ui::Ask& ask);
// The checks of Save in their fixed order; may fill the date of birth or the PAN.
EmployeeBox checkNewEmployee(EmployeeEntry& e, const ui::Ask& ask);
// The name of the live `assessee` row of any year that holds the code; nothing when
// no row does.
std::optional<std::string> codeHolder(const std::string& code);
// Save's click: refuses a code in use (message; the caller blanks the code box) and
// a code that is not letters and digits; otherwise appends the rows of the previous,
// working and next year to `assessee`, `empmast` and `ass2`, makes the employee
// folder and copies the templates into it (a template that cannot be copied is
// reported; the rows stay). Returns EmployeeBox::None when the employee was saved.
EmployeeBox saveNewEmployee(const EmployeeEntry& e, const ui::Ask& ask);
// The employee folder and its 25 templates (efcopy for 24, eifcopy for nsc); true
// when every template was copied.
bool makeEmployeeFolder(const std::string& code, const ui::Ask& ask);

// ---- shared with Modify / Delete ----
namespace detail {
void warn(const ui::Ask& ask, const std::string& text);   // a warning (exclamation icon)
using strings::trimmed;
const std::string& workingYear();     // xyear
std::string codeOf(std::string_view code);   // trimmed, upper case
// Live rows of a code: in every year, and in one year.
std::vector<uint32_t> rowsOfCode(const dbf::Table& t, const std::string& code);
std::vector<uint32_t> rowsOf(const dbf::Table& t, const std::string& year, const std::string& code);
std::optional<uint32_t> firstRowOf(const dbf::Table& t, const std::string& year, const std::string& code);
dbf::Predicate ofYear(const dbf::Table& t, const std::string& year);
// What New and Modify write: `assessee`'s identity and answers, `ass2`'s address
// and contact, `empmast`'s name and dates.
dbf::Assignments identityValues(const EmployeeEntry& e);
dbf::Assignments addressValues(const EmployeeEntry& e);
dbf::Assignments employmentValues(const EmployeeEntry& e);
// A stored list answer: 1 or 2, anything else 0.
int answerOf(Decimal n);
// The checks from the name on; New adds the tests against the end of the year.
EmployeeBox checkEntry(EmployeeEntry& e, bool newEmployee, const ui::Ask& ask);
// Before rows are written: `ass2` is copied from the templates when missing; a
// missing `assessee`, `empmast` or `ass2` throws, so no employee is written in part.
void requireEmployeeTables();
}  // namespace detail

// Registers the windows of the employee master: "empmast" (New) and "empmastmd"
// (Modify / Delete); the read-only list is opened by F3 in the New form.
void registerEmployeeOpeners();

}  // namespace tav::masters
