#pragma once
// The year-dependent rules of payment entry, each kept as one table of rows keyed by
// assessment year or by the payment date from which a row holds (until the next row
// of the same section). A new assessment year is added as rows: a row of the year
// list and, where the law changed, rows of the rules that changed.
//
// The rules reach up to the last day of the last year of the year list. A payment
// dated later has no rules: it is neither taxed nor given an older year's figures.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::ledger {

// The assessment years the payment window serves, first to last.
std::vector<std::string> paymentYears();
std::string lastKnownPaymentYear();
bool isPaymentWindowYear(std::string_view year);
// The earlier assessment years, first to last, whose payments a window of their own
// enters by the rules of those years.
std::vector<std::string> earlierPaymentYears();
bool isEarlierPaymentYear(std::string_view year);
// A year after the last known one has no rules.
bool isAfterKnownYears(std::string_view year);
// Why the picker opens no payment window for the year.
std::string paymentYearRefusal(std::string_view year);

// Whether the rules reach a payment of this date.
bool rulesKnownFor(const dbf::Date& paymentDate);
std::string noRulesText(const dbf::Date& paymentDate);

// How a section's payments to one payee may go untaxed.
enum class Period { Year, Month };
struct Threshold {
    // The payee's payments of the period up to this amount may go untaxed: the user is
    // asked whether they will exceed it later.
    std::optional<int> limit;
    Period period = Period::Year;
    // A single payment above this is taxed without the question; where there is no
    // `limit`, a payment up to it is not taxed.
    std::optional<int> single;
    // Only the part of the year's payments to the payee above this is taxed.
    std::optional<int> excess;
    bool none() const { return !limit && !single && !excess; }
};
Threshold thresholdFor(std::string_view xsec, const dbf::Date& paymentDate);
// The thresholds of the earlier years' window: the same by date, without the single
// payments of 194C and the yearly limits of 194Q, 194R and 194S.
Threshold earlierThresholdFor(std::string_view xsec, const dbf::Date& paymentDate);

// The factor a full rate of a section other than 195 is reduced by (1: none).
Decimal fullRateFactor(std::string_view year, const dbf::Date& paymentDate);
// The rate a section sets for every full-rate payee from a date on (194H's 2 %).
std::optional<Decimal> sectionFullRate(std::string_view xsec, const dbf::Date& paymentDate);
// A total rate the section cuts on leaving the amount (194H: 10 to 5, then 5 to 2),
// the cuts applied in turn; the rate itself when none applies.
Decimal cutTotalRate(std::string_view xsec, const dbf::Date& paymentDate, const Decimal& totalRate);
// The least rate a resident-section payee without a PAN bears; none in section 195.
std::optional<Decimal> noPanRate(std::string_view xsec);
// Whether tax deducted from a resident on this date bore surcharge and cess (up to
// 30/09/2009).
bool residentSurchargeAndCess(const dbf::Date& paymentDate);

// What the earlier years' rates of a full-rate payee go by: the master's status
// (1 non-corporate, 2 corporate), category (`s_status`) and rates.
struct EarlierPayee {
    int status = 0, category = 0;
    Decimal trate, lrate;
};
// The rate the earlier years give such a payee when the date box is left, and when
// the payee is picked; none where the rate stays as it is.
std::optional<Decimal> earlierRateOnDate(std::string_view xsec, const dbf::Date& paymentDate, const EarlierPayee& p);
std::optional<Decimal> earlierRateOnPick(std::string_view xsec, const dbf::Date& paymentDate, const EarlierPayee& p);
// Blank or one of the placeholders the masters take for a missing PAN.
bool isWithoutPan(std::string_view pan);

}  // namespace tav::ledger
