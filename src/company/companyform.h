#pragma once
// The company form `ncomp`: one deductor and the person responsible for deducting
// its tax, for one assessment year, in the modes of `xchoice` (1 New, 2 Modify,
// 3 Delete). This is the form's logic without widgets: the boxes' values, what
// entering and leaving a box does, the checks run when the Save (Delete) button
// receives the focus, loading a company's rows and what closing leaves behind.
// The Qt window (companyform_form.h) reads its boxes into CompanyFields, calls
// these and moves the focus to the box they name. Messages are shown here.
//
// Text values are Windows-1252 bytes, as the tables hold them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings/strings.h"
#include "platform/ui/messagebox.h"
#include "schema/company_lists.h"

namespace tav::company {

inline constexpr int kModeNew = 1;
inline constexpr int kModeModify = 2;
inline constexpr int kModeDelete = 3;

// The boxes, lists and buttons of the form, by their control names.
enum class Box {
    vccode, vcname, vcadd1, vcadd2, vcadd3, vcadd4, vccity, vcstate, vcpin, vcfax, vcctele, Text5,
    vcaddchange, vtan_no, vtds_circle, vcpan_no, vccircle, vaocode, vcat, paocode, ddocode, min, min_oth,
    paoreg, ddoreg, ainreg, gst, gstn, userid, password, itpassword,
    vc_r_person, vc_r_son, vc_r_design, vc_r_ad11, vc_r_ad12, vc_r_ad13, vc_r_ad14, vc_r_state, vc_r_pin,
    vc_r_fax, vc_r_tele, vc_r_pan, vc_r_adchan,
    Command1, cmdCancel,
};
const char* boxName(Box box);

// The answers of the GST list; 0 while it has no choice.
inline constexpr int kGstYes = 1;
inline constexpr int kGstNo = 2;

// Everything the form shows. Lists hold positions (1-based; 0: no choice).
struct CompanyFields {
    // deductor
    std::string code;                      // vccode -> ccode
    std::string name;                      // vcname -> cname
    std::array<std::string, 4> address;    // vcadd1..4 -> cadd1..4
    std::string city;                      // vccity -> ccity and cadd5
    int state = schema::defaultStatePosition;   // vcstate -> cstate, cstatecode
    std::string pin;                       // vcpin -> cpin
    std::string stdCode;                   // vcfax -> cfax (company2)
    std::string telephone;                 // vcctele -> ctele (company2)
    std::string email;                     // Text5 -> c1 (company2)
    bool addressChanged = false;           // vcaddchange -> caddchange
    std::string tan;                       // vtan_no -> tan_no
    std::string tanCircle;                 // vtds_circle -> tds_circle
    std::string pan;                       // vcpan_no -> cpan_no
    std::string panCircle;                 // vccircle -> ccircle
    std::string aoCode;                    // vaocode -> aocode (company2)
    int category = schema::defaultDeductorCategory;   // vcat -> cat, c24 (company2)
    // government deductors only (company2)
    std::string paoCode;                   // paocode -> c18
    std::string ddoCode;                   // ddocode -> c19
    int ministry = 0;                      // min -> n1
    std::string ministryOther;             // min_oth -> c16
    std::string paoReg;                    // paoreg -> c20
    std::string ddoReg;                    // ddoreg -> c21
    std::string ain;                       // ainreg -> c22
    int gst = kGstYes;                     // gst -> n2 (company2)
    std::string gstn;                      // gstn -> c14 (company2)
    // portal sign-ins as typed; the passwords are empty unless the user typed them
    std::string userid;
    std::string password;
    std::string itpassword;
    // responsible person
    std::string person;                    // vc_r_person -> c_r_person
    std::string fatherName;                // vc_r_son -> c_r_son (company2)
    std::string designation;               // vc_r_design -> c_r_design
    std::array<std::string, 4> personAddress;   // vc_r_ad11..14 -> c_r_add1..4
    int personState = schema::defaultStatePosition;   // vc_r_state -> c_r_state, c_r_stcode
    std::string personPin;                 // vc_r_pin -> c_r_pin
    std::string personStd;                 // vc_r_fax -> c_r_fax (company2)
    std::string mobile;                    // vc_r_tele -> c_r_tele (company2)
    std::string personPan;                 // vc_r_pan -> c_r_pan
    bool personAddressChanged = false;     // vc_r_adchan -> c_r_adchan
};

// The text member a box edits; nullptr for lists and buttons.
std::string* textOf(CompanyFields& f, Box box);
const std::string* textOf(const CompanyFields& f, Box box);
// Every box that holds text, in the order of the form.
const std::vector<Box>& textBoxes();
// How many characters a text box accepts.
int boxLimit(Box box);
// The seven boxes that only government deductors fill.
const std::vector<Box>& governmentBoxes();

// Positions 1 to 8 of the category list.
bool governmentBoxesEnabled(int category);
// The GSTN box takes a number only while GST is answered "Y - Yes".
bool gstnEnabled(int gst);

// Leaving a box: its case rule, the copies into the responsible person's empty
// address lines and PIN, and the format tests of the TAN, the PAN and the GSTN
// (each showing its own message). Returns the box the focus must go to instead of
// where the user sent it (only the GSTN refusal sends it back, to the GST list).
std::optional<Box> leaveBox(Box box, CompanyFields& f, const ui::Ask& ask);

// Entering the name box, the first address line or a state list: the checks of
// what must stand before them. A failure shows its message (exclamation icon) and
// returns the box to go back to.
std::optional<Box> enterBox(Box box, const CompanyFields& f, int mode, const std::string& year, const ui::Ask& ask);

// Choosing a category: the government boxes follow it; a government position
// sends the focus to "PAO Code".
std::optional<Box> chooseCategory(int position, CompanyFields& f);
// Choosing the GST answer: "N - No" empties the GSTN.
void chooseGst(int answer, CompanyFields& f);

// The checks of the Save (Delete) button, run each time it receives the focus.
struct SaveCheck {
    std::vector<std::string> lines;   // the "=> " lines shown, in order
    std::optional<Box> focus;         // where the focus goes; none when all passed
    bool passed() const { return !focus.has_value(); }
};
SaveCheck checkBeforeSave(const CompanyFields& f, int mode, const std::string& year, const ui::Ask& ask);

// The years (open year first) in which the code has a live `company` row.
std::vector<std::string> yearsOfCode(const std::string& code);

// Opening: packs `company` and `company2` (deleted rows go for good) and rebuilds
// their tags. A table that cannot be packed is reported and left as it is.
void prepareCompanyTables(const ui::Ask& ask);

// Modes 2 and 3: the boxes filled from the rows of the code and year.
struct LoadedCompany {
    bool found = false;         // the year has a `company` row for the code
    bool hasCompany2 = false;   // and a `company2` row
    CompanyFields fields;
};
LoadedCompany loadCompany(const std::string& code, const std::string& year);

// Cancel (mode 1): every text box emptied, the passwords too; lists keep their choices.
void clearTexts(CompanyFields& f);

// The closing steps, whatever the mode and whether or not Save ran: unless the mode
// is 3 the index set of a company save is built for `xccode` when it is not empty;
// then no company is open (`xchoice` 0, `xccode` and `xcname` empty, the portal
// passwords forgotten).
void closeCompanyForm(int mode, const ui::Ask& ask);
// The closing steps of the form a portal window opened for a missing sign-in of the
// open company: the index set is built as after any save, and the company stays open
// with its globals (the sign-ins among them) read again from what was saved.
void closeSignInForm(const ui::Ask& ask);
// The main window's caption while no company is open.
std::string noCompanyCaption(const std::string& year);


// The opener "ncomp" (the company form in the mode of `xchoice`), for the menu, the
// pickers, Open Company and the portal windows.
void registerCompanyFormOpeners();

// Texts as the boxes and tables keep them, and the application folder.
namespace companyform {
// Each word capitalised, the rest in lower case (words are parted by blanks).
std::string properCase(std::string_view text);
using strings::upper;
std::string lowerCase(std::string_view text);
using strings::trimmed;
// The application folder (`xwdir`, else the path layer's).
std::string appFolder();
}  // namespace companyform

}  // namespace tav::company
