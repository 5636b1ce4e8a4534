#pragma once
// The thirteen section dialogs of chapter VI-A: what each asks, the limits of its
// section by assessment year, and the store into the employee's `ded_us80` row of
// the year. Plain logic; the window (sections_form.h) only shows and reads boxes.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/money/decimal.h"
#include "taxengine/calc.h"
#include "taxengine/engine.h"

namespace tav::taxengine {

enum class InputKind {
    Amount,   // whole rupees, up to ten digits
    Months,   // 80GG: months of rent
    YesNo,    // a logical field
    Mode,     // 80D: "Other" ("Q") or "Cash" ("C")
};

struct SectionInput {
    const char* label;
    const char* field;
    InputKind kind;
    bool yesFirst = false;   // the answer list offers "Yes" before "No"
};

struct SectionDialog {
    const char* name;        // the opener's name: "80d", "80gg", ...
    const char* caption;     // "80 D"
    std::vector<SectionInput> inputs;
    const char* deduction;   // the field of the deduction
};

// In the order of the chapter VI-A list.
const std::vector<SectionDialog>& sectionDialogs();
const SectionDialog* sectionDialog(std::string_view name);

// What a dialog shows and what "OK" takes: amounts (and months) and answers by field.
struct SectionEntry {
    std::map<std::string, Decimal> amounts;
    std::map<std::string, bool> answers;   // Yes true; for the 80D mode: Cash true
    bool seniorMember = false;             // 80D: asked anew, not stored
    std::optional<bool> severe;            // 80U: the answer to kSevereQuestion, asked on "OK"
    Decimal amount(const std::string& f) const;
    bool answer(const std::string& f) const;
};

inline constexpr const char* kSevereQuestion = "Is Severe Disability (over 80%)";
inline constexpr const char* kMonthsRefused = "Check Rent paid for months, Maximum 12";
inline constexpr const char* kAmountRefused = "Amount should be a whole number of 0 to 9999999999";

// The deduction of a section for the year; `income` is the 80GG income before the
// deduction. Throws NoTaxRules for a year outside the tables.
Decimal sectionDeduction(std::string_view name, Ay ay, const SectionEntry& e, Decimal income = {});

// A box's text as whole rupees of up to ten digits (blank is 0); nothing otherwise.
std::optional<Decimal> amountOfBox(std::string_view text);

// The dialog's controls from the row of the year (zeros and "No", "Cash" for the 80D
// mode when the row is missing). The 80D dialog adds `amtinv1` to a table without it.
SectionEntry loadSection(const Run& run, const SectionDialog& d);

struct SectionOutcome {
    std::string fault;      // refused; nothing stored
    std::string focus;      // the field whose box takes the focus after a fault
    bool askSevere = false; // 80U: ask kSevereQuestion and press "OK" again with the answer
    bool stored = false;    // the row of the year was there and was written
    Decimal deduction;
};

// "OK": checks, then writes the inputs and the deduction into the row of the year.
SectionOutcome storeSection(const Run& run, const SectionDialog& d, const SectionEntry& e);

}  // namespace tav::taxengine
