#pragma once
// The cancellation windows: `unadjust` (one deduction's link, chosen from the
// section's challans and their deductions) and `secselccmadj` (every link of the
// section's challans of one month). The section pickers `secselccadj` and
// `secselccalladj` lead to `unadjust` and to the cancellation of the whole section.
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "ledger/unadjust.h"
#include "masters/shippedlists.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

namespace tav::ledger {

// Table text and failures shown by the cancellation and consolidated windows.
void showLedgerText(const std::string& text, int icon);
void showLedgerFailure(const std::exception& e);
// A fixed-width 8-point Courier list of single selection.
QListWidget* pickList(QWidget* parent);
// Shows the challan line in the item; one with nothing linked cannot be chosen.
void showLinkedLine(QListWidgetItem* item, const LinkedChallanLine& line);

class UnadjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit UnadjustWindow(QWidget* parent = nullptr);

    QListWidget* challans() const { return challans_; }
    QListWidget* deductions() const { return deductions_; }
    bool hasDeposits() const { return hasDeposits_; }

    // A double-click on a challan line: it becomes the current challan.
    void listDeductions(int challanRow);
    // A double-click on a deduction line: its link to the current challan is cancelled.
    void cancelRow(int deductionRow);

private:
    void fillChallans();
    void emptyDeductions();
    // The current challan's deductions, or the message why there are none.
    void showLinks();
    // The current challan's line after one of its links was cancelled.
    void refreshCurrent();

    std::string year_, section_;
    std::vector<LinkedChallanLine> lines_;
    std::vector<LinkedDeductionLine> linked_;
    std::optional<std::string> current_;
    bool hasDeposits_ = false;
    QListWidget* challans_ = nullptr;
    QListWidget* deductions_ = nullptr;
};

// Section and month in one window; "UNADJUST" cancels the month's links.
class MonthUnadjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit MonthUnadjustWindow(QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    QComboBox* month() const { return month_; }
    QPushButton* unadjustButton() const { return unadjust_; }
    void pick(int row);
    void unadjust();

private:
    std::vector<masters::SectionEntry> rows_;
    bool picked_ = false;
    QTableWidget* grid_ = nullptr;
    QComboBox* month_ = nullptr;
    QPushButton* unadjust_ = nullptr;
};

// Asks and cancels every link of `xsec` in the open year.
void cancelSectionAsked();

// "secselccadj", "unadjust", "secselccmadj" and "secselccalladj".
void registerCancelOpeners();

}  // namespace tav::ledger
