#pragma once
// The employee's own tax payments of the year in `ndeposit`: advance tax, summed per
// instalment period into `assessee` after every change, and self-assessment tax,
// carried into the four slots of `assessee` when the window closes.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "incomeheads/tds16a.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "taxengine/engine.h"

namespace tav::incomeheads {

inline constexpr const char* kNdepositCaption = "Tax Deposit";
inline constexpr const char* kAdvanceTax = "Advance Tax";
inline constexpr const char* kSelfAssessment = "Self Assessment";
inline constexpr const char* kBankListTip = "Press F3 for List  of Banks";

// The period entries of a type: "Quarter 1" .. "Quarter 4", or "Full Year".
std::vector<std::string> periodsOf(const std::string& type);

// One payment as the boxes hold it.
struct Deposit {
    std::string type = kAdvanceTax;
    std::string period = "Quarter 1";
    std::string bank, bsr;
    dbf::Date date;
    std::string serial;   // up to five digits; empty when none typed
    Decimal amount;
};

// The five checks in order, with their first- and later-line wordings; an empty date
// fails the date check of both types. `today` bounds a self-assessment payment.
std::vector<Fault> depositFaults(const Deposit& d, const std::string& year, const dbf::Date& today);

// The advance tax per instalment period (0..4) with the latest date of each, and
// their total. `xstatus` 12 or 13 has a first period up to 15 June; any other status
// starts with period 1 (up to 15 September).
struct AdvanceBuckets {
    std::array<Decimal, 5> amount{};
    std::array<dbf::Date, 5> date{};
    Decimal total;
};
struct Payment {
    dbf::Date date;
    Decimal amount;
};
AdvanceBuckets advanceBuckets(const std::vector<Payment>& advance, const std::string& year, int xstatus);

// The four self-assessment slots from the year's payments in entry order: the first
// three as they are, the fourth the sum of the fourth and every later payment with the
// latest of their dates, so that every payment is deducted.
struct SelfSlots {
    std::array<Decimal, 4> amount{};
    std::array<dbf::Date, 4> date{};
};
SelfSlots selfSlots(const std::vector<Payment>& payments);

// A line of the payment list and of the bank pick list.
struct DepositLine {
    uint32_t recno;
    Deposit d;
};
struct BankLine {
    std::string bank, bsr;
};

class TaxDeposits {
public:
    TaxDeposits(taxengine::Run run, int xstatus) : run_(std::move(run)), xstatus_(xstatus) {}

    // A refusal names a missing table (nothing done). Otherwise the bank list of all
    // the employee's payments of every year, held here.
    std::optional<std::string> open();

    const std::vector<BankLine>& banks() const { return banks_; }
    // The year's payments in date order (ties in entry order).
    std::vector<DepositLine> lines() const;
    // The bank and BSR code of the year's latest payment (blank when none).
    BankLine latestBank() const;

    // Each change is followed by the advance-tax summary in `assessee`.
    void add(const Deposit& d);
    void modify(uint32_t recno, const Deposit& d);
    void remove(uint32_t recno);   // marked deleted, not packed
    AdvanceBuckets summarise();

    // Closing: the self-assessment slots written into `assessee`, then the engine. The
    // engine's messages.
    std::vector<std::string> close();

    const taxengine::Run& run() const { return run_; }

private:
    std::string path() const { return run_.employeeTable("ndeposit"); }
    std::vector<Payment> paymentsOf(const char* type) const;
    taxengine::Run run_;
    int xstatus_ = 1;
    std::vector<BankLine> banks_;
};

}  // namespace tav::incomeheads
