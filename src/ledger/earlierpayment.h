#pragma once
// Payment entry of the assessment years before 2021-22 ("payment"). Its documents,
// checks and list are those of the current window; it differs in the rules of its
// years: the dated rates of 194A, 194C and 194I by the payee's status and category,
// surcharge and cess on resident payments up to 30/09/2009, the thresholds of 193
// and 194 before July 2010, and the tables a document number is looked up in.
#include "ledger/payment.h"

namespace tav::ledger {

class EarlierPaymentRules : public PaymentRules {
public:
    const char* program() const override { return "payment"; }
    bool rateBoxNeedsPayee() const override { return false; }
    bool surchargeBoxesOpen(std::string_view xsec, std::string_view year) const override;
    std::optional<bool> surchargeBoxesAfterDate(std::string_view xsec, const dbf::Date& date) const override;
    Rates onPick(std::string_view xsec, std::string_view year, const Payee& p, const dbf::Date& date) const override;
    Rates onDateLeft(std::string_view xsec, std::string_view year, const Payee* p, const dbf::Date& date,
                     const Rates& current) const override;
    // A payee without a PAN is taxed at the master's rate: `withoutPan` changes nothing.
    TaxOutcome onAmount(std::string_view xsec, const dbf::Date& date, const Decimal& amount, const Rates& rates,
                        const Decimal& p0, const Decimal& p1, bool withoutPan,
                        const std::function<bool(const std::string&)>& ask) const override;
    Amounts onRates(std::string_view xsec, const dbf::Date& date, const Decimal& amount,
                    const Rates& rates) const override;
    const std::vector<std::string>& dateChecked() const override;
    const std::vector<std::string>& addChecked() const override;
};
const PaymentRules& earlierPaymentRules();

}  // namespace tav::ledger
