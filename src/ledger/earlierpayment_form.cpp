#include "ledger/earlierpayment_form.h"

#include <QLineEdit>

#include "ledger/earlierpayment.h"
#include "shell/openers.h"

namespace tav::ledger {

EarlierPaymentWindow::EarlierPaymentWindow(QWidget* parent) : PaymentWindow(earlierPaymentRules(), parent) {
    // the payee search takes any text of any length in these years
    searchBox()->setValidator(nullptr);
    searchBox()->setMaxLength(QLineEdit().maxLength());
}

void registerEarlierPaymentOpeners() {
    shell::registerOpener("payment", [] { (new EarlierPaymentWindow)->show(); });
}

}  // namespace tav::ledger
