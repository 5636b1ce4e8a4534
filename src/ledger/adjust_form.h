#pragma once
// The adjustment window (`oadjust`): the section's challans with their balances, and
// for the challan double-clicked the deductions it can take; a double-click on one
// links it, a right-click on a challan runs the automatic pass.
#include <QWidget>

#include <optional>

#include "ledger/adjust.h"

class QListWidget;
class QListWidgetItem;

namespace tav::ledger {

class AdjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit AdjustWindow(QWidget* parent = nullptr);

    QListWidget* challans() const { return challans_; }
    QListWidget* deductions() const { return deductions_; }
    // Whether the section had challans of the year (else the window closes itself).
    bool hasDeposits() const { return hasDeposits_; }

    // A double-click on a challan line: it becomes the current challan.
    void listDeductions(int challanRow);
    // A double-click on a deduction line.
    void linkRow(int deductionRow);
    // A right-click on a challan line (asks first).
    void autoAdjustRow(int challanRow);

private:
    void fillChallans();
    void emptyDeductions();

    std::string year_, section_;
    std::optional<ChallanLine> current_;
    bool hasDeposits_ = false;
    QListWidget* challans_ = nullptr;
    QListWidget* deductions_ = nullptr;
};

// The headings over a pick list, each over its column of fixed-width characters (a
// column and the bar after it); the last takes the rest of the line.
QWidget* pickHeadings(const PickColumn* columns, size_t count, const QListWidget* list, const char* name,
                      QWidget* parent);
template <size_t N>
QWidget* pickHeadings(const PickColumn (&columns)[N], const QListWidget* list, const char* name, QWidget* parent) {
    return pickHeadings(columns, N, list, name, parent);
}

// Opens the window for `xsec`; it says so and stays closed when there are no challans.
void openAdjustWindow();

// Shows a new window of a ledger list, or says "No Deposits for adjustment !" and
// closes it when it found no challan.
void showUnlessNoDeposits(QWidget* w, bool hasDeposits);
template <class Window>
void openIfDeposits() {
    auto* w = new Window;
    showUnlessNoDeposits(w, w->hasDeposits());
}

}  // namespace tav::ledger
