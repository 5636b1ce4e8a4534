#pragma once
// Payment entry: the non-salary payments of the open company and year on which tax is
// deducted, one row of the section table per document. The payee comes from the
// deductee master of the section; the due date, the rate and the tax follow the dated
// rules of the section. A document fully adjusted against a challan cannot be changed
// or deleted here. Tables that cannot be read or written throw dbf::DbfError.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/paymentrules.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::ledger {

// Registers "secselcpay" (the section picker of Transaction > Others > Payment) and
// "npayment" (the payment window).
void registerPaymentOpeners();

// What the picker opens after a pick: "npayment", "payment" for the earlier years, the
// master form of the section when it has no master in the year ("otmast", "95otmast"),
// or "" for a year no window serves (paymentYearRefusal says why).
std::string windowAfterPick(std::string_view year, std::string_view xsec);

// ---- dated rules ----
// March: 30 April of the closing year; December: 7 January; otherwise the 7th of the
// next month.
dbf::Date dueDate(const dbf::Date& paymentDate, std::string_view year);
// A percentage of a base, to the nearest whole rupee (halves upwards).
Decimal percentOf(const Decimal& base, const Decimal& rate);

struct Payee {
    std::string code, name, pan;
    int basis = 1;   // 1 full rate, 2 lower rate / no TDS u/s 197, 3 no TDS u/s 197A
    int status = 0;     // 1 non-corporate, 2 corporate
    int category = 0;   // `s_status`
    Decimal trate, lrate, surcharge, cess;
};

struct Rates {
    Decimal tax, surcharge, cess;
    Decimal total() const { return tax + surcharge + cess; }
    bool operator==(const Rates&) const = default;
};

// The rates of a payee just picked for a payment of this date. A payee of a resident
// section without a PAN bears at least noPanRate, or the master's higher rate.
Rates ratesOnPick(std::string_view xsec, std::string_view year, const Payee& p, const dbf::Date& date);
// The rates after the date changed: a full-rate payee's rates are derived again,
// a payee with a certificate keeps `current`.
Rates ratesOnDateChange(std::string_view xsec, std::string_view year, const Payee& p, const dbf::Date& date,
                        const Rates& current);

struct Amounts {
    Decimal tax, sur, cess;
    Decimal total() const { return tax + sur + cess; }
};

// What leaving the amount box computes. `p0` and `p1` are the payee's other documents
// that count with this one (otherPayments) without and with tax. `ask` puts the
// threshold question and returns the answer (true: the payments will exceed it). The
// section's cuts of the rate spare a payee `withoutPan`.
struct TaxOutcome {
    Rates rates;             // after the section's cuts
    Amounts amounts;
    bool asked = false;
    bool answeredNo = false;
    bool noRules = false;    // the date is past the known rules: nothing computed
};
std::string thresholdQuestion(const Decimal& p0, int limit);
TaxOutcome taxOnAmount(std::string_view xsec, const dbf::Date& date, const Decimal& amount, Rates rates,
                       const Decimal& p0, const Decimal& p1, bool withoutPan,
                       const std::function<bool(const std::string&)>& ask);
// The same by a given threshold; `surchargeAndCess`: the computed surcharge and cess
// stand (else they are 0).
struct TaxRules {
    Threshold threshold;
    bool surchargeAndCess = false;
};
TaxOutcome taxOnAmount(const TaxRules& rules, std::string_view xsec, const dbf::Date& date, const Decimal& amount,
                       Rates rates, const Decimal& p0, const Decimal& p1, bool withoutPan,
                       const std::function<bool(const std::string&)>& ask);
// Leaving a rate box: the amount times each rate.
Amounts amountsFromRates(const Decimal& amount, const Rates& rates, std::string_view xsec);
Amounts amountsFromRates(const Decimal& amount, const Rates& rates, bool surchargeAndCess);

// ---- boxes ----
// Money boxes and fields hold whole rupees of up to ten digits; rate boxes per cent of
// the form 99.999. Blank reads 0; what the field cannot hold reads nothing.
inline constexpr int kRupeeDigits = 10;
std::optional<Decimal> readRupees(std::string_view text);
std::optional<Decimal> readRate(std::string_view text);
bool fitsRupees(const Decimal& d);
bool fitsRate(const Decimal& d);
// The refusal of a box by its caption (collected faults put "=> " before it).
std::string rupeesFault(std::string_view caption);
std::string rateFault(std::string_view caption);

// ---- documents ----
struct Payment {
    std::string dno, ocode, oname, narr;
    dbf::Date date, dueDate;
    Decimal amount;
    Amounts amounts;
    Rates rates;
};

struct PaymentRow {
    uint32_t recno = 0;
    Payment payment;
    Decimal adjusted;
    std::string challan;   // `ddno`: the challan it is linked to
    dbf::Date depositDate;
    bool fullyAdjusted() const;
};

// The tables a payment number is looked up in besides the window's own.
const std::vector<std::string>& crossCheckedSections();
// The section codes (trailing blanks removed) whose tables hold the number in the year,
// of `checked` and the window's own.
std::vector<std::string> sectionsHoldingNumber(std::string_view year, std::string_view xsec, std::string_view dno,
                                               const std::vector<std::string>& checked = crossCheckedSections());

// Which box a fault sends the focus to.
enum class PaymentBox { None, Number, Name, Code, Date, Amount, TaxRate, SurchargeRate, CessRate, Tax, Surcharge, Cess };
struct PaymentFaults {
    std::vector<std::string> lines;
    PaymentBox first = PaymentBox::None;
    bool ok() const { return lines.empty(); }
    std::string text() const;
    void add(std::string line, PaymentBox box);
};

// The number check of add mode, when the date box is entered: the one message shown
// (empty when the number passes) and its icon.
struct NumberNotice {
    std::vector<std::string> texts;
    int icon = 0;
};
NumberNotice numberNotice(std::string_view year, std::string_view xsec, std::string_view dno,
                          const std::vector<std::string>& checked = crossCheckedSections());

// PaymentFaults of Add (`withNumber`) or Modify. An E-number is refused by itself: its notice
// is the only line, with PaymentBox::Number.
PaymentFaults checkPayment(std::string_view year, std::string_view xsec, const Payment& p, bool withNumber,
                    bool* reservedNumber = nullptr, const std::vector<std::string>& checked = crossCheckedSections());

// The outcome of a write: empty when written, else the message to show.
struct PaymentRefusal {
    std::string text;
    bool ok() const { return text.empty(); }
};
// Appends after checking again (a fault is never written).
PaymentRefusal addPayment(std::string_view year, std::string_view xsec, const Payment& p,
                          const std::vector<std::string>& checked = crossCheckedSections());
// Rewrites the year's document of that number (its number and year stay).
PaymentRefusal modifyPayment(std::string_view year, std::string_view xsec, const Payment& p);
PaymentRefusal deletePayment(std::string_view year, std::string_view xsec, std::string_view dno);

std::optional<PaymentRow> findPayment(std::string_view year, std::string_view xsec, std::string_view dno);
// The refusal shown when a listed document is opened, empty when it can be changed.
std::string openRefusal(const PaymentRow& row);

enum class SortBy { Number, Date, Party };
// The year's documents of the section, optionally of one payee only.
std::vector<PaymentRow> paymentList(std::string_view year, std::string_view xsec, SortBy order,
                                    std::string_view payeeCode = {});
// Puts a document into a list in paymentList's order without reading the table;
// returns its index.
size_t insertListed(std::vector<PaymentRow>& rows, PaymentRow row, SortBy order);
// The number of the year's document appended last.
std::string lastAdded(std::string_view year, std::string_view xsec);
// Sum of the payee's amounts in the section and year.
Decimal previousPayments(std::string_view year, std::string_view xsec, std::string_view ocode);
// The payee's other documents (not `dno`) that count with a payment of this date: of
// the year, or of its month where the section's threshold is monthly. Their amounts
// without tax (P0) and with tax (P1).
std::pair<Decimal, Decimal> otherPayments(std::string_view year, std::string_view xsec, std::string_view ocode,
                                          std::string_view dno, const dbf::Date& date);

// ---- payees ----
// The year's deductee masters of the section, in name order.
std::vector<Payee> payeesOf(std::string_view year, std::string_view xsec);
// The payees whose name contains the text, without regard to case, accented letters
// included (none for "").
std::vector<Payee> searchPayees(const std::vector<Payee>& payees, std::string_view text);
// How many masters the section has in the year.
int masterCount(std::string_view year, std::string_view xsec);

// What a payment window takes from the rules of its years. This base holds the rules of
// the current years; the earlier years' window overrides what differs.
class PaymentRules {
public:
    virtual ~PaymentRules() = default;
    virtual const char* program() const { return "npayment"; }
    // Entering the tax rate box with no payee chosen sends the focus to the payee search.
    virtual bool rateBoxNeedsPayee() const { return true; }
    // Whether the surcharge and cess boxes are open for typing when the window opens,
    // and after the date box is left (none: as they were).
    virtual bool surchargeBoxesOpen(std::string_view xsec, std::string_view year) const;
    virtual std::optional<bool> surchargeBoxesAfterDate(std::string_view xsec, const dbf::Date& date) const;
    virtual Rates onPick(std::string_view xsec, std::string_view year, const Payee& p, const dbf::Date& date) const;
    // Leaving the date box; `p` is null while no payee is chosen.
    virtual Rates onDateLeft(std::string_view xsec, std::string_view year, const Payee* p, const dbf::Date& date,
                             const Rates& current) const;
    virtual TaxOutcome onAmount(std::string_view xsec, const dbf::Date& date, const Decimal& amount,
                                const Rates& rates, const Decimal& p0, const Decimal& p1, bool withoutPan,
                                const std::function<bool(const std::string&)>& ask) const;
    virtual Amounts onRates(std::string_view xsec, const dbf::Date& date, const Decimal& amount,
                            const Rates& rates) const;
    // The tables a number is looked up in besides the window's own: on entering the
    // date box, and by Add.
    virtual const std::vector<std::string>& dateChecked() const { return crossCheckedSections(); }
    virtual const std::vector<std::string>& addChecked() const { return crossCheckedSections(); }
};
const PaymentRules& currentPaymentRules();

namespace paymenttext {
inline constexpr const char* NoMaster = "No Master Exists, First Create Master";
inline constexpr const char* Blank = "Document no can't be blank";
inline constexpr const char* Reserved = "Document no starting with \"E\" is reserved for EXCEL Import";
inline constexpr const char* Exists = "This document already exists in section ";
inline constexpr const char* NameBlank = "=> Payee name can't be Blank";
inline constexpr const char* CodeBlank = "=> Payee code can't be Blank, Please select payee properly";
inline constexpr const char* SelectPayee = "=> Please select payee properly";
inline constexpr const char* DateBlank = "=> Date can't be Blank";
inline constexpr const char* DateBefore = "=> Date can't be before previous year";
inline constexpr const char* DateAfter = "=> Date can't be after Previous Year";
inline constexpr const char* AmountBlank = "=> Amount can't be Blank";
inline constexpr const char* NoModify = "Amount adjusted, document cannot modify !";
inline constexpr const char* NoDelete = "Amount adjusted, document cannot delete !";
inline constexpr const char* NoEntry = "No entry to display";
inline constexpr const char* NotFound = "Document not found";
}  // namespace paymenttext

}  // namespace tav::ledger
