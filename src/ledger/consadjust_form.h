#pragma once
// The windows of the consolidated challan: `consdeposit` (the challan form for
// section "CONS"), `consadjust` (links one challan to deductions of one of the nine
// sections at a time) and `consunadjust` (a double-click cancels every link of a
// challan at once).
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "ledger/consadjust.h"
#include "ledger/deposit_form.h"

class QComboBox;
class QLabel;
class QListWidget;

namespace tav::ledger {

class ConsDepositWindow : public DepositWindow {
    Q_OBJECT
public:
    explicit ConsDepositWindow(QWidget* parent = nullptr);
    // A linked challan is neither changed nor deleted: the form says so and stays in
    // add mode.
    void choose(int row) override;
};

class ConsAdjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConsAdjustWindow(QWidget* parent = nullptr);

    QListWidget* challans() const { return challans_; }
    QListWidget* deductions() const { return deductions_; }
    QComboBox* sectionBox() const { return sections_; }
    bool hasDeposits() const { return hasDeposits_; }

    // A double-click on a challan line: it becomes the current challan and the
    // section box is offered.
    void chooseChallan(int challanRow);
    // An item chosen in the section box.
    void chooseSection(int index);
    // A double-click on a deduction line.
    void linkRow(int deductionRow);

private:
    void fillChallans();
    void emptyDeductions();
    void listDeductions();

    std::string year_;
    std::vector<ChallanLine> lines_;
    std::vector<DeductionLine> offered_;
    std::optional<std::string> current_;
    bool hasDeposits_ = false;
    QListWidget* challans_ = nullptr;
    QListWidget* deductions_ = nullptr;
    QLabel* sectionLabel_ = nullptr;
    QComboBox* sections_ = nullptr;
};

class ConsUnadjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConsUnadjustWindow(QWidget* parent = nullptr);
    QListWidget* challans() const { return challans_; }
    bool hasDeposits() const { return hasDeposits_; }
    // A double-click on a challan line.
    void cancelRow(int challanRow);

private:
    void fillChallans();

    std::string year_;
    std::vector<LinkedChallanLine> lines_;
    bool hasDeposits_ = false;
    QListWidget* challans_ = nullptr;
};

// "consdeposit", "consadjust" and "consunadjust".
void registerConsolidatedOpeners();

}  // namespace tav::ledger
