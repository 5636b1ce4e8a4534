#pragma once
// The deductee master of section 195 (`95otmast`): non-resident payees with their
// country, nature of remittance, under-section, basis of deduction and contact
// details. Built like the resident master (otmast.h): the logic keeps what the window
// shows and shows the messages; the window copies its boxes in and moves the focus.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "masters/otmast.h"

namespace tav::masters {

// ---- rules ----
// Status from the fourth character of the PAN: "P" 2 (Individual), "C" 1 (Corporate),
// "H" 3 (HUF), "F" 7 (Firm), anything else and an empty PAN 10 (Others).
int status195FromPan(std::string_view pan);
// A position of the country list and the code stored for it: the position up to 99,
// the position + 1 from 100 on (no country has code 100). 0 stays 0.
int countryCodeOfPosition(int position);
// The list position a stored code is shown at: the code up to 99, the code - 1 above.
int countryPositionOfCode(int code);
// The under-section list of an assessment year, and the form an entry is stored in
// (its last five characters, trimmed: "194LBB" -> "94LBB", "194LC(2)(ib)-  LC2" -> "LC2").
const std::vector<std::string>& underSections(std::string_view year);
std::string storedUnderSection(std::string_view entry);

// Brings the deductee table up to the columns of this master: `ussecl` two digits
// wide; a table of 29 fields gets `email`, `contact`, `address` and `taxid`. A table
// still in the first layout (25 fields) first gets the section-195 columns Open
// Company adds. The table must not be open elsewhere.
void patchNonResidentColumns(const std::string& otMastPath);
// Gives the year's masters of the section whose `country` is 0 the country, nature and
// under-section of the previous year's first master with the same code and PAN. The
// number of masters filled.
int carryForwardAbroadDetails(const std::string& otMastPath, std::string_view year, std::string_view section);

inline constexpr std::array<std::string_view, 10> kNonResidentStatuses{
    "Corporate", "Individual", "HUF", "AOP-Non Company", "AOP-Company", "Co-operative Society", "Firm",
    "Body of individuals", "Artificial juridical person", "Others"};
inline constexpr std::array<std::string_view, 4> kNonResidentBases{"Full Rate as per  I.T.", "Low Rate", "No TDS",
                                                                   "As per DTAA"};
inline constexpr const char* kNonResidentNote =
    "Note : Email id,Contact No etc are mendatory if rate of deduction is less than 20% & Deductee has no PAN";
inline constexpr int kDefaultCountryPosition = 266;

class NonResidentMaster {
public:
    struct Boxes {
        std::string code, name, pan, certNo, email, contact, address, taxid;
        Decimal trate, surcharge, cess, total, lrate;
    };
    Boxes boxes;
    int status = 2;          // 1..10
    int basis = 1;           // 1..4
    int countryPos = 0;      // 0: none
    int naturePos = 1;
    int underSectionPos = 2;
    bool rateBoxesEnabled = true;
    bool lowRateEnabled = false;
    bool placeholdersShown = false;
    int placeholderPos = 1;
    bool listEnabled = true;
    bool sortByCode = false;

    NonResidentMaster();

    // The window opens: column patch, tag, carry-forward, lists, masters.
    Step open();

    std::string caption() const;
    const std::string& section() const { return section_; }
    Mode mode() const { return mode_; }
    const std::vector<CountryEntry>& countries() const { return countries_; }
    const std::vector<std::string>& natures() const { return natures_; }
    const std::vector<std::string>& underSectionList() const { return underSections(year_); }
    const std::vector<MasterRow>& masters() const { return masters_; }
    uint32_t shownRecno() const { return shown_; }

    void leaveCode();
    Step enterName();
    void leaveName();
    Step leavePan();
    Step pickPlaceholder(int position);
    // A pick in "TDS At" (byPick) or leaving the list.
    Step applyTdsAt(int position, bool byPick);
    // Leaving Rate, Surcharge, Cess or Low Rate.
    void recomputeTotal();

    Step checkSave();
    Step save();
    Step checkModify();
    Step modify();
    Step checkDelete();
    Step deleteMaster();
    Step cancel();

    Step showMaster(size_t row, bool forModify);
    Step setSort(bool byCode);

private:
    struct Faults {
        std::vector<std::string> lines;
        Box first = Box::None;
        void add(std::string line, Box box) {
            if (first == Box::None) first = box;
            lines.push_back(std::move(line));
        }
    };
    Faults saveFaults();
    Faults modifyFaults() const;
    void clearEntry();
    void readMasters();
    void enableFor(int basisPos);
    void writeRow(uint32_t recno);
    std::string otMastPath() const;

    std::string app_, ccode_, year_, section_, desc_;
    Mode mode_ = Mode::Add;
    uint32_t shown_ = 0;
    std::string shownCode_;
    std::vector<CountryEntry> countries_;
    std::vector<std::string> natures_;
    std::vector<MasterRow> masters_;
};

}  // namespace tav::masters
