#pragma once
// The payment window of the earlier years, `payment`: the payment window under the
// rules of those years.
#include "ledger/payment_form.h"

namespace tav::ledger {

class EarlierPaymentWindow : public PaymentWindow {
    Q_OBJECT
public:
    explicit EarlierPaymentWindow(QWidget* parent = nullptr);
};

// Registers "payment", which the payment section picker opens for the earlier years.
void registerEarlierPaymentOpeners();

}  // namespace tav::ledger
