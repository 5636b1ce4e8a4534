#pragma once
// The landlords of the employee's house rent: up to four pairs of name and PAN on the
// year's own `salary` row (the first unnamed row of the year), and the rules by which
// the window chains the pairs and lets itself be closed.
#include <array>
#include <optional>
#include <string>

#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::incomeheads {

inline constexpr const char* kLandlordHint1 =
    "Both Landlord Name & PAN Number are mandatory if Total Rent paid is more than 1 Lac";
inline constexpr const char* kLandlordHint2 =
    "If Landlord is Government mention \"GOVERNMENT\", Non Resident - \"NONRESIDENT\" , \"OTHERVALUE\"  in PAN Number ";

// "LANDLOARD DETAILS - TOTAL RENT PAID Rs. " and the rent as a whole number in ten
// characters, right-aligned.
std::string landlordCaption(Decimal rent);

struct Landlords {
    std::array<std::string, 4> name, pan;   // table text, trailing blanks removed
    // Both the name and the PAN non-blank after trimming.
    bool complete(int pair) const;   // 0..3
};

// The entry rules of the window: which pairs are enabled, whether its close box is
// available, and where the focus goes when a box is entered or left.
class LandlordEntry {
public:
    // At opening: pair k+1 enabled when pair k is complete, each test on the pair just
    // before it alone; the close box available.
    explicit LandlordEntry(const Landlords& stored);

    bool enabled(int pair) const { return enabled_[size_t(pair)]; }
    bool closable() const { return closable_; }

    // Leaving a box with the values as they stand; the box the focus is sent back to
    // ("nlandlord1"), or nothing.
    std::optional<std::string> leftName(int pair, const Landlords& now);
    std::optional<std::string> leftPan(int pair, const Landlords& now);
    // Entering a box: the box the focus goes to instead, or nothing.
    std::optional<std::string> enteredName(int pair, const Landlords& now) const;
    std::optional<std::string> enteredPan(int pair, const Landlords& now) const;

private:
    std::array<bool, 4> enabled_{true, false, false, false};
    bool closable_ = true;
};

// The own row of the year: the eight fields, or nothing when the year has no own row.
// A table of 230 fields gains them first. Throws dbf::DbfError when the table cannot
// be read or upgraded.
std::optional<Landlords> readLandlords(const taxengine::Run& run);
// Writes the eight fields into the own row; false when the year has none.
bool storeLandlords(const taxengine::Run& run, const Landlords& l);

}  // namespace tav::incomeheads
