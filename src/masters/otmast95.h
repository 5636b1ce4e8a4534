#pragma once
// The deductee master of section 195 (`95otmast`): non-resident payees with their
// country, nature of remittance, under-section, basis of deduction and contact
// details. What it shares with the resident master is in otmastcommon.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "masters/otmastcommon.h"
#include "masters/shippedlists.h"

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

class NonResidentMaster : public DeducteeMaster {
public:
    struct Boxes : MasterBoxes {
        std::string email, contact, address, taxid;
    };
    Boxes boxes;
    // status: 1..10 in kNonResidentStatuses; basis (TDS At): 1..4
    int countryPos = 0;      // 0: none
    // While the shipped country list is empty the box takes the country's code
    // number as typed (0: none); it is stored as it stands.
    int typedCountry = 0;
    bool countryTyped() const { return countries_.empty(); }
    int naturePos = 1;
    int underSectionPos = 2;

    explicit NonResidentMaster(ui::Ask ask);

    // The window opens: column patch, tag, carry-forward, lists, masters.
    Step open() override;

    MasterBoxes& entry() override { return boxes; }
    const MasterBoxes& entry() const override { return boxes; }
    std::string caption() const override;
    const std::vector<CountryEntry>& countries() const { return countries_; }
    const std::vector<std::string>& natures() const { return natures_; }
    const std::vector<std::string>& underSectionList() const { return underSections(year_); }

    // A pick in "TDS At" (byPick) or leaving the list.
    Step applyTdsAt(int position, bool byPick) override;
    // Leaving Rate, Surcharge, Cess or Low Rate.
    void recomputeTotal();

    Step checkSave() override;
    Step save() override;
    Step checkModify() override;
    Step modify() override;
    Step checkDelete() override;
    Step deleteMaster() override;

private:
    void clearOwnBoxes() override;
    void addOwnFields(dbf::Assignments& a, bool appending) const override;
    void showOwn(const StoredMaster& row) override;

    Step refusal(const Faults& f) const;
    void checkPan(Faults& f) const;
    void enableFor(int basisPos);

    std::vector<CountryEntry> countries_;
    std::vector<std::string> natures_;
};

}  // namespace tav::masters
