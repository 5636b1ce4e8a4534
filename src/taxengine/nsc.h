#pragma once
// The NSC interest calculator: the employee's certificates by purchase period
// (`nnsc`), the interest of the open year from the period's rate column of that year,
// and what is handed back to the 80C items.
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::taxengine {

inline constexpr const char* kNscCaption = "NSC INTEREST CALCULATION";
inline constexpr const char* kNscMessageTitle = "Zarel";
inline constexpr const char* kNotHundreds = "Amount should be in multiple of 100 !";
inline constexpr const char* kNotPositive = "Amount should be greater than o !";
inline constexpr const char* kNscNature = "Interest accrued on NSC";
// The fields of the current layout: a rate column for each year up to the calendar's last.
int nnscFieldCount();

// "AY26_27" for "2026-27".
std::string nscRateColumn(const std::string& year);

// The purchase periods a fresh table takes when the template holds none, with the interest that 100 rupees of
// each earn in every assessment year of the table (as a percentage).
struct NscPeriod {
    dbf::Date from, to;
    Decimal annualRate;   // percent a year, compounded yearly for five years
};
const std::vector<NscPeriod>& nscPeriods();
// Interest of 100 rupees of the period accrued in the AY with first year `ay`; 0
// outside the five years after the purchase.
Decimal nscRatePer100(const NscPeriod& p, int ay);

struct NscRow {
    uint32_t recno = 0;
    dbf::Date from, to;
    Decimal amt, interest, rate;
};

struct NscHandOver {
    Decimal all;          // A: the interest of every shown row
    Decimal for80C;       // of certificates bought within the last five years
    bool adding = true;   // the 80C form is adding (else modifying)
    std::string message() const;   // "Please make a new entry ... for Rs.<A>"
};

class NscSheet {
public:
    NscSheet(Run run, std::string templatePath) : run_(std::move(run)), template_(std::move(templatePath)) {}

    // Rebuilds `nnsc` from the template when its layout is not the current one (or it
    // holds no period), then recomputes every row's interest on the year's rate.
    // Throws NoTaxRules for a year outside the tables.
    void open();
    const std::vector<NscRow>& rows() const { return rows_; }   // the rows with a rate for the year
    Decimal totalAmount() const;
    Decimal totalInterest() const;

    // Leaving an amount cell: a fault (nothing stored, the focus stays) or the row's
    // new interest stored with the amount.
    std::optional<std::string> setAmount(size_t row, Decimal amount);
    // "Exit": the current row's amount checked again, then what goes to the 80C form.
    std::optional<std::string> checkAmount(Decimal amount) const;
    NscHandOver handOver(bool adding) const;

private:
    void rebuild();
    Run run_;
    std::string template_;
    std::vector<NscRow> rows_;
};

}  // namespace tav::taxengine
