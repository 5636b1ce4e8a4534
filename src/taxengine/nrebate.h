#pragma once
// The employee's section 80C items of the year (`rebate`): twenty kinds, kept in the
// order of entry and qualified in that order up to the year's cap; the qualified
// total goes into the employee's `assessee` row. The provident fund item belongs to
// the roll-up and is neither added nor changed here.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::taxengine {

inline constexpr int kKindCount = 20;
inline constexpr int kProvidentFundKind = 5;
inline constexpr int kNscInterestKind = 10;
extern const std::array<const char*, kKindCount> kRebateKinds;   // "01 Amount invested ..." .. "20 ..."

inline constexpr const char* kRebateCaption = "Deduction u/s 80C";
inline constexpr const char* kCantAddProvident = "You can't ADD Providend here";
inline constexpr const char* kCantModifyProvident = "You can't modify Providend here";
inline constexpr const char* kNatureTooLong = "Nature of Investment takes at most 40 characters";

struct RebateItem {
    uint32_t recno = 0;
    int no = 0;
    int type = 0;
    std::string nature;   // Windows-1252, trimmed
    Decimal amt_inv, qlfy_amt;
};

// What the entry boxes hold for Add and Modify.
struct RebateEntry {
    int type = 2;
    std::string nature;
    Decimal amount;      // whole rupees, up to ten digits
    Decimal qualified;
};

class RebateBook {
public:
    explicit RebateBook(Run run) : run_(std::move(run)) {}

    // Opening: drops the year's items of amount 0; the total is `tot_rebate` as stored.
    // Throws NoTaxRules for a year outside the tables.
    void open();
    const std::vector<RebateItem>& items() const { return items_; }
    Decimal total() const { return total_; }

    // Each returns a fault (nothing stored) or nothing.
    std::optional<std::string> add(const RebateEntry& e);
    // The row clicked: a fault for a provident fund row; otherwise the entry to edit
    // (its `no` remembered for Modify and Delete).
    std::optional<std::string> pick(int no, RebateEntry* entry);
    std::optional<std::string> modify(const RebateEntry& e);
    void remove();
    int picked() const { return picked_; }
    // A cell of the grid typed in place: stored at once, qualified at the next change.
    std::optional<std::string> setCell(int no, const std::string& field, const std::string& text);

private:
    std::optional<std::string> check(const RebateEntry& e) const;
    void load();
    void qualify();

    Run run_;
    std::vector<RebateItem> items_;
    Decimal total_;
    int picked_ = 0;
};

}  // namespace tav::taxengine
