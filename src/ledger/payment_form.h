#pragma once
// The windows of payment entry: the section picker `secselcpay` and the payment
// window `npayment`. They show and collect; the rules live in payment.h.
#include <QWidget>

#include <optional>
#include <vector>

#include "ledger/payment.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tav::ledger {

class PaymentSectionPicker : public QWidget {
    Q_OBJECT
public:
    explicit PaymentSectionPicker(QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    void pick(int row);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTableWidget* grid_ = nullptr;
    std::vector<std::pair<std::string, std::string>> rows_;
    bool picked_ = false;
    bool done_ = false;
};

class PaymentWindow : public QWidget {
    Q_OBJECT
public:
    explicit PaymentWindow(QWidget* parent = nullptr);
    // A window of the years whose rules these are.
    explicit PaymentWindow(const PaymentRules& rules, QWidget* parent = nullptr);
    ~PaymentWindow() override;

    // ---- steps (the widgets' signals call these; tests may too) ----
    bool checkNumber();          // the date box is entered
    void leaveDate();
    void searchChanged(const QString& text);
    void pickPayee(int candidate);
    // the list's filter by payee: its search text, the pick of a candidate, and the
    // button that ends it
    void filterChanged(const QString& text);
    void restrictToPayee(int candidate);
    void clearSearch();
    void leaveAmount();
    void leaveRate();
    void add();
    void openRow(int row);
    void modify();
    void remove();
    void cancel();
    void refreshList();

    QLineEdit* numberBox() const { return dno_; }
    QLineEdit* dateBox() const { return date_; }
    QLineEdit* searchBox() const { return search_; }
    QListWidget* payeeCandidates() const { return candidatesList_; }
    QLineEdit* payeeNameBox() const { return oname_; }
    QLineEdit* filterBox() const { return filter_; }
    QListWidget* filterCandidates() const { return filterList_; }
    QPushButton* clearSearchButton() const { return clearBtn_; }
    QLineEdit* narrationBox() const { return narr_; }
    QLineEdit* amountBox() const { return amount_; }
    QLineEdit* rateBox() const { return trate_; }
    QLineEdit* surchargeRateBox() const { return srate_; }
    QLineEdit* cessRateBox() const { return crate_; }
    QLineEdit* surchargeBox() const { return sur_; }
    QLineEdit* taxBox() const { return tax_; }
    QLineEdit* cessBox() const { return cess_; }
    QTableWidget* list() const { return list_; }
    QPushButton* addButton() const { return addBtn_; }
    QPushButton* modifyButton() const { return modifyBtn_; }
    QPushButton* deleteButton() const { return deleteBtn_; }

    // The close box works only in the add state, with no candidate list showing and
    // the list not restricted to one payee.
    bool closable() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rebuilds a candidate list from the payees whose name holds the text; it shows
    // while it has rows. The current row is kept where it still exists.
    void fillCandidates(QListWidget* list, std::vector<Payee>& candidates, const QString& text);
    // Tab or Enter in a search box: the first candidate highlighted and the focus in
    // the list; false when there is none to go to.
    bool enterCandidates(QLineEdit* box);
    Payment entry() const;
    void showPayment(const Payment& p);
    void toAddState(bool clearPayee);
    void clearAmounts();
    void showAmounts(const Amounts& a);
    void showRates(const Rates& r);
    Rates typedRates() const;
    // The money and rate boxes hold only what their fields can: the caption of such a
    // box, the refusal of its text (empty when it fits), and the refusal shown as the
    // box is left (true: shown, the focus back in the box).
    const char* captionOf(const QLineEdit* box) const;
    std::string boxFault(const QLineEdit* box) const;
    bool refusedBox(QLineEdit* box);
    // Every box's refusal in one message: the first faulty box, or nullptr.
    QWidget* boxesCheck();
    QWidget* boxOf(PaymentBox b) const;
    SortBy listOrder() const;
    // The checks run as the focus reaches Add, Modify and Delete: the box of the first
    // fault, or nullptr.
    QWidget* addCheck();
    QWidget* modifyCheck();
    QWidget* deleteCheck();
    QWidget* showFaults(const PaymentFaults& f, bool reserved);
    QWidget* adjustedRefusal(const char* text);
    void showRow(int i);   // fills the list's row i from rows_[i]
    void fitColumns();     // every column but the name as wide as its contents

    const PaymentRules& rules_;
    std::string year_, xsec_;
    std::vector<Payee> payees_, candidates_, filterCandidates_;
    std::optional<Payee> payee_;
    std::optional<std::string> restrictedTo_;   // the payee code the list is restricted to
    std::vector<PaymentRow> rows_;
    bool open_ = false;

    QLineEdit *dno_, *date_, *due_, *search_, *oname_, *ocode_, *pan_, *narr_, *amount_, *prev_;
    QLineEdit *trate_, *srate_, *crate_, *totalRate_, *tax_, *sur_, *cess_, *total_, *last_;
    QLineEdit* filter_;
    QComboBox* sort_;
    QListWidget *candidatesList_, *filterList_;
    QTableWidget* list_;
    QPushButton *addBtn_, *modifyBtn_, *deleteBtn_, *cancelBtn_, *clearBtn_;
};

}  // namespace tav::ledger
