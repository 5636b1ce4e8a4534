#pragma once
// The deductee master of the resident sections (`otmast`): the `ot_mast` rows of one
// section for the open company and year. What it shares with the section-195 master
// is in otmastcommon.h; here are its own boxes (address, state, category), its checks
// and the no-PAN rule, its bases of deduction and its section grid.
//
// Besides the globals the shared part reads, the deductor's own PAN (`xpanno`) is read.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "masters/otmastcommon.h"
#include "masters/shippedlists.h"
#include "platform/money/decimal.h"

namespace tav::masters {

// Registers the windows of the deductee masters under the names the menus use:
// "secselcm" (the section picker), "otmast" and "95otmast".
void registerMasterOpeners();

// ---- rules of the resident sections ----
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

// The texts only the resident master shows.
namespace otmasttext {
inline constexpr const char* CertImproper = "=> Enter proper Certificate Number issued by A.O. in format '9999AA999A' ";
inline constexpr const char* ChangeRate = "Please change rate of TDS";
inline constexpr const char* Rate194H =
    "Please note RATE for TDS from 01/06/2016 is 5%, Rate will be changed in Payment accordingly.";
inline constexpr const char* EntryExists2 = "Entry exist, Cannot Delete !!";
inline constexpr const char* Deleted = "Entry Deleted !";
}  // namespace otmasttext

// The lists of the window.
inline constexpr std::array<std::string_view, 2> kResidentStatuses{"Non Corporate", "Corporate"};
inline constexpr std::array<std::string_view, 3> kResidentBases{"Full Rate", "Lower Rate / No TDS - u/s 197",
                                                                "No TDS - u/s 197A"};

class ResidentMaster : public DeducteeMaster {
public:
    // ---- what the window shows ----
    struct Boxes : MasterBoxes {
        std::string pin, remark;
        std::array<std::string, 4> add;
    };
    Boxes boxes;
    // status: 1 Non Corporate, 2 Corporate; basis (TDS At): 1..3
    int statePos = 0;        // 0: none selected
    int categoryPos = 0;     // 1-based position in categories(); 0 none
    bool surchargeCessEnabled = true;
    bool certEnabled = true;
    int certMaxLength = 16;

    // Reads the globals. Nothing is read from the tables until open().
    explicit ResidentMaster(ui::Ask ask);

    // The window opens: lists, first category's rates, add mode.
    Step open() override;

    MasterBoxes& entry() override { return boxes; }
    const MasterBoxes& entry() const override { return boxes; }
    const std::string& sectionDesc() const { return desc_; }
    std::string caption() const override;
    int xostat() const { return xostat_; }
    const std::vector<std::string>& states() const { return states_; }
    const std::vector<Category>& categoryList() const { return categories_; }
    std::vector<SectionEntry> sections() const;

    // ---- the boxes ----
    Step enterAdd1();

    void enterStatus();
    Step leaveStatus(int position);   // also a click on it
    Step clickCategory(int position);
    void enterList();
    // Leaving the TDS At list, or a click on one of its entries.
    Step applyTdsAt(int position, bool byClick) override;

    // ---- buttons ----
    // Save receives the focus: the checks and the no-PAN rule, one message; the
    // focus stays on Save.
    Step checkSave() override;
    // Save pressed: checks again; without faults the row is appended.
    Step save() override;
    Step checkModify() override;
    Step modify() override;
    Step checkDelete() override;
    Step deleteMaster() override;

    // ---- the section grid ----
    // A section picked in the grid; the window closes when it is section 195.
    Step pickSection(size_t row);

private:
    void clearOwnBoxes() override;
    void addOwnFields(dbf::Assignments& a, bool appending) const override;
    void showOwn(const StoredMaster& row) override;

    void refillCategories();
    void loadRates();
    void zeroSurchargeCessOutside2010();
    void enableFor(int basisPos);
    void checkPan(Faults& f) const;
    void checkCertificate(Faults& f) const;
    // Save's checks, in the order their lines are shown.
    Faults saveFaults();
    // Applies the no-PAN rule; returns its note ("" when it does not apply). `warn`
    // shows "Please change rate of TDS" for a valid PAN with a total of 20 or more.
    std::string applyNoPanRule(bool warn);
    // The no-PAN rule, then the lines with its note (which is no fault) in one message.
    void showWithNoPanNote(Faults& f);

    std::string ownPan_;
    int xostat_ = 0;
    std::vector<std::string> states_;
    std::vector<Category> categories_;
};

}  // namespace tav::masters
