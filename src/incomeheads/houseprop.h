#pragma once
// The house-property form's logic: an employee's properties of the year in
// `housepro`, the checks before a save, the save itself, the year's figures in
// `assessee` and the employee's `tds` row, and the tax recomputed on closing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::incomeheads {

inline constexpr const char* kHousePropCaption = "INCOME FROM HOUSE PROPERTIES";

// The 35 states in list order, each filled with blanks to 19 characters.
const std::vector<std::string>& houseStates();
inline constexpr int kDefaultState = 9;   // DELHI

// What the form's boxes hold. Typed amounts are the boxes' texts (sval1 reads them);
// the computed ones are numbers.
struct HouseEntry {
    std::string p_desc1, p_desc2, pin;
    int state = kDefaultState;        // 1..35
    std::string tenant, pan_tenant;
    bool letout = false;              // "Letout" chosen, else "Self Occupied"
    bool business = false;            // "Used For Business/Profession": "Yes"
    dbf::Date do_pur;
    std::string tds, tds_cert;        // let out: shown, never typed
    std::string actualrent, mcd_value, u_realrent, prop_tax, p_interest, arrearr, u_r_rcd;
    Decimal builtup, landapp;
    std::array<std::string, 4> nlender{}, plender{};
    // computed
    Decimal aval, p_repair, arreaed, total;
};

// Recomputes the four computed figures of the entry for the assessment year.
void computeProperty(HouseEntry& e, const std::string& year);

// The checks on entering Save: the fault lines, the box that gets the focus, and
// whether lender 1's PAN failed the format check (whose own message comes first).
struct HouseFaults {
    std::vector<std::string> lines;
    std::string firstBox;             // "vp_desc1", "nlender1", "plender1", "vdo_pur", "vcerttds"
    bool panFormat = false;
    bool any() const { return !lines.empty(); }
    std::string text() const;         // the lines joined by CR LF
};
HouseFaults houseChecks(const HouseEntry& e, const std::string& year);

// The year's house-property figures from its properties.
struct HouseRowFigures {
    Decimal total;
    bool letout = false;
    Decimal tds, certificates;
};
struct HouseYear {
    Decimal p_in_house, n_in_house;
    Decimal tds, certificates;        // into `tds_194i_h`, `d_194i_h`
};
// The self-occupied properties count for a loss of at most 200000 together; the
// let-out ones count in full.
HouseYear houseYearFigures(const std::vector<HouseRowFigures>& rows);

// A row of the (hidden) property grid.
struct HouseGridRow {
    uint32_t recno = 0;
    std::string p_desc1;
    Decimal total;
    int p_no = 0;
};

class HouseProp {
public:
    explicit HouseProp(taxengine::Run run) : run_(std::move(run)) {}

    // Upgrades an older `housepro` and reads the year's properties for the grid; a
    // refusal names the table that cannot be opened or upgraded (nothing is changed).
    std::optional<std::string> open();
    const std::vector<HouseGridRow>& grid() const { return grid_; }
    // A serial that no stored row bears, over all years.
    int newSerial() const;
    // The boxes of a stored property (computed figures recomputed).
    HouseEntry load(uint32_t recno) const;
    // 1 adds a property with `serial`, 2 rewrites the picked row, 3 deletes it; then
    // the year's figures are written.
    void save(int mode, const HouseEntry& e, uint32_t recno, int serial);
    // The tax recomputed; the engine's messages to tell (a year without rules).
    std::vector<std::string> close();

    const taxengine::Run& run() const { return run_; }

private:
    void writeYearFigures();
    taxengine::Run run_;
    std::vector<HouseGridRow> grid_;
};

}  // namespace tav::incomeheads
