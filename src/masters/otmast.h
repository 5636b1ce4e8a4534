#pragma once
// The deductee master of the resident sections (`otmast`): the `ot_mast` rows of one
// section for the open company and year. The logic keeps what the window shows (box
// contents, which boxes are enabled, the lists, the mode); the window copies its boxes
// in before each step and shows the state afterwards. Messages are shown from here, in
// the order the user sees them, so the window only moves the focus where a step says.
//
// The company and year come from the globals (`xccode`, `xyear`, `xpanno`, `xsec`,
// `xsecd`, `xwdir`); the tables are opened for each step. A table that cannot be read
// or written throws dbf::DbfError; the window reports it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masters/shippedlists.h"
#include "platform/money/decimal.h"

namespace tav::masters {

// Registers the windows of the deductee masters under the names the menus use:
// "secselcm" (the section picker), "otmast" and "95otmast".
void registerMasterOpeners();

// ---- rules shared by both deductee masters ----
inline constexpr std::array<std::string_view, 3> kPanPlaceholders{"PANNOTAVBL", "PANAPPLIED", "PANINVALID"};
bool isPanPlaceholder(std::string_view pan);
// Resident sections: 2 (Corporate) when the fourth character of the PAN is "C", else 1.
int residentStatusFromPan(std::string_view pan);
// The rate of a full-rate deductee without a valid PAN: 20, or 5 in section 194Q.
Decimal noPanRate(std::string_view section);
// "=> Please note this deductee having no PAN rate of TDS will be 20% " (5% in 194Q).
std::string noPanNote(std::string_view section);
// The same note as a message of its own: "Please note ... will be 20%".
std::string noPanMessage(std::string_view section);
// State list position -> stored code: 0 "00", 1..9 "01".."09", 10..35 "10".."35", 36 "99".
std::string stateCodeOf(int position);
// Stored code -> list position: "99" 36, "01".."35" their number; 0 (no state) otherwise.
int statePositionOf(std::string_view code);
// First letter of each word upper case, the rest lower case; outer blanks removed.
std::string properCase(std::string_view text);
std::string trimmed(std::string_view text);
std::string upperCase(std::string_view text);

// One row of the list of masters.
struct MasterRow {
    uint32_t recno = 0;
    std::string code;
    std::string name;
};

// The window's boxes and lists that a step can send the focus to.
enum class Box {
    None, Code, Name, Add1, Pan, Placeholders, Status, Category, TdsAt, Rate, Surcharge, Cess, TotalRate,
    LowRate, CertNo, Save, Modify, Delete, List, Country, Nature, UnderSection, Email
};

enum class Mode { Add, View, Modify };

// What a step asks of the window.
struct Step {
    Box focus = Box::None;   // where the focus goes (None: where it is)
    bool close = false;      // the window closes
};

// The texts of the resident master.
namespace otmasttext {
inline constexpr const char* CodeBlank = "=> Code can't be Blank ";
inline constexpr const char* NameBlank = "=> Name can't be Blank";
inline constexpr const char* CodeUsed = "=> This Code already entered in Section ";
inline constexpr const char* PanBlank = "=> PAN Number is Blank";
inline constexpr const char* PanImproper = "=> Enter proper PAN Number";
inline constexpr const char* CertImproper = "=> Enter proper Certificate Number issued by A.O. in format '9999AA999A' ";
inline constexpr const char* ChangeRate = "Please change rate of TDS";
inline constexpr const char* Rate194H =
    "Please note RATE for TDS from 01/06/2016 is 5%, Rate will be changed in Payment accordingly.";
inline constexpr const char* EntryExists2 = "Entry exist, Cannot Delete !!";
inline constexpr const char* EntryExists = "Entry exist, Cannot Delete !";
inline constexpr const char* Deleted = "Entry Deleted !";
}  // namespace otmasttext

// The lists of the window.
inline constexpr std::array<std::string_view, 2> kResidentStatuses{"Non Corporate", "Corporate"};
inline constexpr std::array<std::string_view, 3> kResidentBases{"Full Rate", "Lower Rate / No TDS - u/s 197",
                                                                "No TDS - u/s 197A"};

class ResidentMaster {
public:
    // ---- what the window shows ----
    struct Boxes {
        std::string code, name, pin, remark, pan, certNo;
        std::array<std::string, 4> add;
        Decimal trate, surcharge, cess, total, lrate;
    };
    Boxes boxes;
    int statePos = 0;        // 0: none selected
    int status = 1;          // 1 Non Corporate, 2 Corporate
    int categoryPos = 0;     // 1-based position in categories(); 0 none
    int basis = 1;           // TDS At: 1..3
    bool rateBoxesEnabled = true;      // Rate and Total Rate
    bool surchargeCessEnabled = true;
    bool lowRateEnabled = false;
    bool certEnabled = true;
    int certMaxLength = 16;
    bool placeholdersShown = false;
    int placeholderPos = 3;  // "PANINVALID" first selected
    bool listEnabled = true;
    bool sortByCode = false;

    // Reads the globals. Nothing is read from the tables until open().
    ResidentMaster();

    // The window opens: lists, first category's rates, add mode.
    Step open();

    const std::string& section() const { return section_; }      // four characters
    const std::string& sectionDesc() const { return desc_; }
    std::string caption() const;
    Mode mode() const { return mode_; }
    int xostat() const { return xostat_; }
    const std::vector<std::string>& states() const { return states_; }
    const std::vector<Category>& categoryList() const { return categories_; }
    const std::vector<MasterRow>& masters() const { return masters_; }
    std::vector<SectionEntry> sections() const;
    uint32_t shownRecno() const { return shown_; }

    // ---- the boxes ----
    void leaveCode();
    Step enterName();
    Step leaveName();
    Step enterAdd1();
    // Leaving the PAN box: upper case, the format check, the placeholder list, the
    // status from the fourth character.
    Step leavePan();
    // A placeholder picked (or the list left): it goes into the PAN box.
    Step pickPlaceholder(int position);

    void enterStatus();
    Step leaveStatus(int position);   // also a click on it
    Step clickCategory(int position);
    void enterList();
    // Leaving the TDS At list, or a click on one of its entries.
    Step applyTdsAt(int position, bool byClick);

    // ---- buttons ----
    // Save receives the focus: the checks and the no-PAN rule, one message; the
    // focus stays on Save.
    Step checkSave();
    // Save pressed: checks again; without faults the row is appended.
    Step save();
    Step checkModify();
    Step modify();
    Step checkDelete();
    Step deleteMaster();
    Step cancel();

    // ---- the list ----
    // A click (view) or a double click (modify) on a row of masters().
    Step showMaster(size_t row, bool forModify);
    Step setSort(bool byCode);

    // ---- the section grid ----
    // A section picked in the grid; the window closes when it is section 195.
    Step pickSection(size_t row);

private:
    struct Faults {
        std::vector<std::string> lines;
        Box first = Box::None;
        void add(std::string line, Box box) {
            if (first == Box::None) first = box;
            lines.push_back(std::move(line));
        }
    };
    void refillCategories();
    void loadRates();
    void zeroSurchargeCessOutside2010();
    void clearEntry();
    void readMasters();
    void enableFor(int basisPos);
    void checkCode(Faults& f);
    void checkName(Faults& f) const;
    void checkPan(Faults& f) const;
    void checkCertificate(Faults& f) const;
    // Applies the no-PAN rule; returns its note ("" when it does not apply). `warn`
    // shows "Please change rate of TDS" for a valid PAN with a total of 20 or more.
    std::string applyNoPanRule(bool warn);
    void writeRow(uint32_t recno);   // 0: append
    std::string otMastPath() const;

    std::string app_, ccode_, year_, ownPan_;
    std::string section_, desc_;
    Mode mode_ = Mode::Add;
    int xostat_ = 0;
    uint32_t shown_ = 0;
    std::string shownCode_;
    std::vector<std::string> states_;
    std::vector<Category> categories_;
    std::vector<MasterRow> masters_;
};

// The masters of a year and section, in name order (or code order).
std::vector<MasterRow> mastersOf(const std::string& otMastPath, std::string_view year, std::string_view section,
                                 bool byCode);
// The section of the year's master with this code (any section), or nothing.
std::optional<std::string> sectionOfCode(const std::string& otMastPath, std::string_view year, std::string_view code);
// Whether the section table holds a row of the year with this deductee code. A
// section that is not a shipped one throws dbf::DbfError with the refusal message.
bool paymentExists(const std::string& appFolder, const std::string& ccode, std::string_view section,
                   std::string_view year, std::string_view code);
// Deletes the year's master rows of the code in the section; the number deleted.
int deleteMasterRows(const std::string& otMastPath, std::string_view year, std::string_view section,
                     std::string_view code);

}  // namespace tav::masters
