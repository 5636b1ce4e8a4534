#pragma once
// The tax-deposit window `ndeposit`: the payment boxes, the bank pick list on F3, the
// year's payments in date order and the buttons Add, Modify, Delete and Cancel.
#include <QWidget>

#include "incomeheads/ndeposit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tav::incomeheads {

class NdepositForm : public QWidget {
public:
    explicit NdepositForm(TaxDeposits logic, QWidget* parent = nullptr);

    QComboBox* type() const { return type_; }
    QComboBox* period() const { return period_; }
    QLineEdit* box(const char* name) const;   // "bank", "bsr", "date", "serial", "amount"
    QListWidget* banks() const { return banks_; }
    QTableWidget* list() const { return list_; }
    QPushButton* button(const char* caption) const;   // "Add", "Modify", "Delete", "Cancel"
    Deposit entered() const;
    void typeChosen(int index);
    void pick(int row);          // a double click or Enter on a payment
    void showBanks();            // F3 in the bank box
    void takeBank(int row);      // a double click on a bank

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* checked();
    void refresh();
    void reset();

    TaxDeposits logic_;
    QComboBox *type_ = nullptr, *period_ = nullptr;
    QListWidget* banks_ = nullptr;
    QTableWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton *add_ = nullptr, *modify_ = nullptr, *delete_ = nullptr, *cancel_ = nullptr;
    std::vector<DepositLine> lines_;
    uint32_t picked_ = 0;
};

NdepositForm* openNdeposit();

}  // namespace tav::incomeheads
