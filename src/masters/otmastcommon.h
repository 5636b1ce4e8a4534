#pragma once
// What the two deductee masters (the resident sections in otmast.h, section 195 in
// otmast95.h) have in common: the `ot_mast` rows of one section and year, the list of
// them, the modes, and the steps that work alike in both. Each master keeps what is
// its own: the checks of Save and Modify, the bases of deduction, the fields only it
// stores, and how a status follows from the PAN.
//
// The company, year and section come from the globals (`xccode`, `xyear`, `xsec`,
// `xsecd`, `xwdir`); the tables are opened for each step. A table that cannot be read
// or written throws dbf::DbfError; the window reports it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"
#include "platform/strings/strings.h"

namespace tav::masters {

// ---- rules shared by both deductee masters ----
inline constexpr std::array<std::string_view, 3> kPanPlaceholders{"PANNOTAVBL", "PANAPPLIED", "PANINVALID"};
bool isPanPlaceholder(std::string_view pan);
// First letter of each word upper case, the rest lower case; outer blanks removed.
std::string properCase(std::string_view text);
using strings::trimmed;
using strings::upper;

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

// The texts both masters show.
namespace otmasttext {
inline constexpr const char* CodeBlank = "=> Code can't be Blank ";
inline constexpr const char* NameBlank = "=> Name can't be Blank";
inline constexpr const char* NameBox = "Name";   // the label refusals name
inline constexpr const char* CodeUsed = "=> This Code already entered in Section ";
inline constexpr const char* PanBlank = "=> PAN Number is Blank";
inline constexpr const char* PanImproper = "=> Enter proper PAN Number";
inline constexpr const char* EntryExists = "Entry exist, Cannot Delete !";
}  // namespace otmasttext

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

// The boxes both masters have.
struct MasterBoxes {
    std::string code, name, pan, certNo;
    Decimal trate, surcharge, cess, total, lrate;
};

// A master row being shown: its fields by name, a field the table lacks read as empty.
class StoredMaster {
public:
    StoredMaster(const dbf::Table& table, uint32_t recno) : table_(table), record_(table.record(recno)) {}
    std::string text(const char* field) const;   // trimmed
    Decimal number(const char* field) const;

private:
    const dbf::Table& table_;
    dbf::RecordView record_;
};

// The list, the modes and the steps both masters share. The window copies its boxes
// in before each step and shows the state afterwards; the messages of a step go to the
// window through its ask callback.
class DeducteeMaster {
public:
    // ---- what the window shows ----
    int status = 0;          // position in the master's status list
    int basis = 1;           // position in "TDS At"
    bool rateBoxesEnabled = true;
    bool lowRateEnabled = false;
    bool placeholdersShown = false;
    int placeholderPos = 1;
    bool listEnabled = true;
    bool sortByCode = false;

    virtual ~DeducteeMaster() = default;

    // The window opens: lists, masters, add mode.
    virtual Step open() = 0;
    virtual std::string caption() const = 0;
    // The boxes of the master, of which the shared part.
    virtual MasterBoxes& entry() = 0;
    virtual const MasterBoxes& entry() const = 0;

    const std::string& section() const { return section_; }   // four characters
    Mode mode() const { return mode_; }
    const std::vector<MasterRow>& masters() const { return masters_; }
    uint32_t shownRecno() const { return shown_; }

    // ---- the boxes ----
    void leaveCode();
    // Entering the name in add mode needs a code.
    Step enterName();
    Step leaveName();
    // Leaving the PAN box: upper case, the format check, the placeholder list, the
    // status from the PAN.
    Step leavePan();
    // A placeholder picked (or the list left): it goes into the PAN box.
    Step pickPlaceholder(int position);
    // Leaving the TDS At list, or a pick in it.
    virtual Step applyTdsAt(int position, bool byPick) = 0;

    // ---- buttons ----
    virtual Step checkSave() = 0;
    virtual Step save() = 0;
    virtual Step checkModify() = 0;
    virtual Step modify() = 0;
    virtual Step checkDelete() = 0;
    virtual Step deleteMaster() = 0;
    Step cancel();

    // ---- the list ----
    // A click (view) or a double click (modify) on a row of masters().
    Step showMaster(size_t row, bool forModify);
    Step setSort(bool byCode);

protected:
    // Where the two masters part ways in the steps above.
    struct Rules {
        int (*statusFromPan)(std::string_view pan);   // an empty PAN included
        Box afterName;    // where leaving the name box sends the focus
        Box afterPan;     // where a PAN that passed its check sends it
        int bases;        // entries of "TDS At"; a stored basis outside them shows as 1
    };
    struct Faults {
        std::vector<std::string> lines;
        Box first = Box::None;
        void add(std::string line, Box box) {
            if (first == Box::None) first = box;
            lines.push_back(std::move(line));
        }
        std::string text() const;   // the lines, one under the other
    };

    // Reads the globals. Nothing is read from the tables until open().
    // `ask` puts the messages and questions of the steps to the window.
    DeducteeMaster(const Rules& rules, ui::Ask ask);
    DeducteeMaster(const DeducteeMaster&) = default;
    DeducteeMaster& operator=(const DeducteeMaster&) = default;

    void say(const std::string& text, int flags) const { ask_(text, flags); }

    std::string otMastPath() const;
    void readMasters();
    // Add mode with the list in name order and the focus on the code: how the window opens.
    Step readyForEntry();
    // The entry boxes emptied, add mode, the list enabled.
    void clearToAdd();
    // After a row is written or deleted: clearToAdd(), the list read again in name
    // order, the focus on it.
    Step backToAdding();

    // Code empty, or used in the year by a master of any section (the box is emptied).
    void checkCode(Faults& f);
    void checkName(Faults& f) const;
    // False (and the fault) when the PAN box is empty.
    bool checkPanGiven(Faults& f) const;

    // Appends (recno 0) or rewrites a row: the shared fields, then the master's own.
    void writeRow(uint32_t recno);
    bool shownHasPayments() const;
    void deleteShown();

    std::string app_, ccode_, year_, section_, desc_;
    Mode mode_ = Mode::Add;
    uint32_t shown_ = 0;
    std::string shownCode_;
    std::vector<MasterRow> masters_;

private:
    // The boxes only this master has are emptied.
    virtual void clearOwnBoxes() = 0;
    // The fields only this master stores; `appending` for a new row.
    virtual void addOwnFields(dbf::Assignments& a, bool appending) const = 0;
    // The rest of a shown row, after the shared boxes and the basis are filled.
    virtual void showOwn(const StoredMaster& row) = 0;

    Rules rules_;

private:
    ui::Ask ask_;
};

}  // namespace tav::masters
