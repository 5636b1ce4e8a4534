/*
 * Turns a section, a date and a payee into the tax, surcharge and cess rates of a payment, and
 * those rates into amounts. The entry form asks it in stages: when a payee is picked, when the
 * date is left, when an amount is entered and when a rate is changed. The methods read only their
 * arguments, so the rates in force travel through the caller from one stage to the next. The
 * arithmetic is left to taxOnAmount and amountsFromRates.
 */
#include "ledger/earlierpayment.h"

#include "company/tablekit.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

namespace {

using dbf::Date;
namespace kit = company::kit;

bool is195(std::string_view xsec) { return kit::trim(xsec) == "195"; }

// Surcharge and cess stand where the tax of the payment bore them.
bool keepsSurchargeAndCess(std::string_view xsec, const Date& date) {
    return is195(xsec) || residentSurchargeAndCess(date);
}

EarlierPayee ratedBy(const Payee& p) { return {p.status, p.category, p.trate, p.lrate}; }

}  // namespace

bool EarlierPaymentRules::surchargeBoxesOpen(std::string_view xsec, std::string_view year) const {
    // a year that began while resident payments bore them
    return is195(xsec) || residentSurchargeAndCess(shell::fydate(kit::trim(year)));
}

std::optional<bool> EarlierPaymentRules::surchargeBoxesAfterDate(std::string_view xsec, const Date& date) const {
    return keepsSurchargeAndCess(xsec, date);
}

// Section 195 returns here with all three of the payee's rates, so neither the date nor a dated
// rate touches it.
Rates EarlierPaymentRules::onPick(std::string_view xsec, std::string_view, const Payee& p, const Date& date) const {
    if (is195(xsec)) return {p.trate + p.lrate, p.surcharge, p.cess};
    Rates r{p.trate + p.lrate, 0, 0};
    if (residentSurchargeAndCess(date)) r.cess = p.cess;
    // the dated rates are those of a full-rate payee; a certificate's rate stands
    if (p.basis == 1)
        if (const std::optional<Decimal> rate = earlierRateOnPick(xsec, date, ratedBy(p))) r.tax = *rate;
    return r;
}

// Starts from the rates in force, so a tax rate changed by hand survives unless the payee has
// basis 1 and a dated rate exists. With no payee picked, only surcharge and cess can change.
Rates EarlierPaymentRules::onDateLeft(std::string_view xsec, std::string_view, const Payee* p, const Date& date,
                                      const Rates& current) const {
    // the rates set to 0 here come back when the payee is picked again
    Rates r = current;
    r.surcharge = 0;
    if (!residentSurchargeAndCess(date)) r.cess = 0;
    if (p && p->basis == 1)
        if (const std::optional<Decimal> rate = earlierRateOnDate(xsec, date, ratedBy(*p))) r.tax = *rate;
    return r;
}

TaxOutcome EarlierPaymentRules::onAmount(std::string_view xsec, const Date& date, const Decimal& amount,
                                         const Rates& rates, const Decimal& p0, const Decimal& p1, bool,
                                         const std::function<bool(const std::string&)>& ask) const {
    // With an empty date no threshold is looked up; the default Threshold goes in its place.
    const TaxRules rules{date.isEmpty() ? Threshold() : earlierThresholdFor(xsec, date),
                         keepsSurchargeAndCess(xsec, date)};
    return taxOnAmount(rules, xsec, date, amount, rates, p0, p1, false, ask);
}

Amounts EarlierPaymentRules::onRates(std::string_view xsec, const Date& date, const Decimal& amount,
                                     const Rates& rates) const {
    return amountsFromRates(amount, rates, keepsSurchargeAndCess(xsec, date));
}

const std::vector<std::string>& EarlierPaymentRules::dateChecked() const {
    static const std::vector<std::string> k{"194A", "194I", "194J", "194H", "194B",
                                            "194",  "193",  "194D", "195",  "194C"};
    return k;
}

const std::vector<std::string>& EarlierPaymentRules::addChecked() const {
    static const std::vector<std::string> k{"194A", "194I", "194J", "194H", "194B", "194",
                                            "193",  "194D", "195",  "194C", "194Q"};
    return k;
}

// Built on the first call and kept until the program ends, so a window may hold the reference for
// its whole life.
const PaymentRules& earlierPaymentRules() {
    static const EarlierPaymentRules rules;
    return rules;
}

}  // namespace tav::ledger
