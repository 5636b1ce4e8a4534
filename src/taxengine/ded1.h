#pragma once
// The chapter VI-A form's logic: the sections the year offers, what choosing one
// does, the amounts of the employee's `ded_us80` row of the year, the combined cap
// of 80C, 80CCC and 80CCD(1), the chapter total and the runs of the tax engine.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "taxengine/calc.h"
#include "taxengine/engine.h"

namespace tav::taxengine {

inline constexpr const char* kDed1Caption = "Deduction u/s 80";
inline constexpr const char* kDed1TotalLabel = "Total  deduction under chapter VIA";
inline constexpr const char* kDed1FirstDescription = "Deduction in respect of Investment in Bonds/PPF/NSC/LIC Etc.";

// An entry of the section list; the number, not the position, decides what it does.
struct Ded1Section {
    int no;
    std::string text;
};
std::vector<Ded1Section> ded1Sections(Ay ay, const dbf::Date& dob);
// "80TTB" for a senior from AY 2019-20, else "80TTA".
const char* savingsSection(Ay ay, const dbf::Date& dob);

// What choosing an entry does: a description, then a dialog to open (by its opener's
// name) and/or an inline box to enable (its field), or nothing more.
struct Ded1Choice {
    std::string description;
    std::string dialog;      // "nrebate", "80d", ... or empty
    std::string inlineBox;   // "a80dda", "a80hhe", "a80g", "a80gga", "a80m" or empty
};
Ded1Choice ded1Choose(int no, Ay ay);

// The nineteen amount boxes, by label, in the form's order (the 80TTA/80TTB box is
// labelled as the year's entry 15).
inline constexpr int kDed1Boxes = 19;
struct Ded1Box {
    const char* label;
    const char* field;   // of `ded_us80`; "tot_rebate" of `assessee` for 80C
};
const std::array<Ded1Box, kDed1Boxes>& ded1Boxes();

// The combined cap filled in order: 80CCD(1) in full, 80CCC up to what remains, then
// 80C. Neither 80CCC nor 80C goes below 0.
struct CombinedCap {
    Decimal a80ccc, tot_rebate;
};
CombinedCap combinedCap(Decimal cap, Decimal qualified80C, Decimal a80ccc, Decimal a80dda);

// The cap of the 80CCD(1) box.
Decimal cap80CCD1(Ay ay);
// After a recompute: whether an inline box stays enabled (only the 80CCD(2) box of
// the years other than AY 2013-14 and 2014-15).
bool inlineStaysEnabled(const std::string& field, Ay ay);

class Ded1 {
public:
    explicit Ded1(Run run) : run_(std::move(run)) {}

    // Opening: a refusal for a year outside the tables (nothing is done); otherwise the
    // boxes from the rows (the year's `ded_us80` row appended when missing) and the
    // total written into `t_ded_us80`.
    std::optional<std::string> open();
    // The form becomes active: the engine runs.
    void activate();
    // The list gets the focus: the engine, the combined cap, the boxes and the total.
    void recompute();
    // Leaving an inline box; a refusal for a bad amount (nothing stored).
    std::optional<std::string> storeInline(const std::string& field, Decimal value);
    // Closing: the engine runs on the capped figures.
    void close();

    const std::array<Decimal, kDed1Boxes>& boxes() const { return boxes_; }
    Decimal box(const std::string& field) const;
    Decimal total() const;
    Ay ay() const { return ay_; }
    const Run& run() const { return run_; }
    // What the engine had to say, each text once.
    const std::vector<std::string>& messages() const { return run_.messages; }

private:
    void load();
    void writeTotal();
    Run run_;
    Ay ay_ = 0;
    std::array<Decimal, kDed1Boxes> boxes_{};
};

}  // namespace tav::taxengine
