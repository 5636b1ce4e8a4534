#pragma once
// The salary adjustment window (`sadjust`): the salary challans with a balance; a
// double-click on one offers the months of its quarter, a click on a month lists the
// employees with tax of it still to link, and a double-click on one links it.
#include <QWidget>

#include <optional>
#include <string>

#include "ledger/sadjust.h"

class QComboBox;
class QLabel;
class QListWidget;

namespace tav::ledger {

class SalaryAdjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit SalaryAdjustWindow(QWidget* parent = nullptr);

    QListWidget* challans() const { return challans_; }
    QComboBox* months() const { return months_; }
    QListWidget* employees() const { return employees_; }
    bool hasDeposits() const { return hasDeposits_; }

    // A double-click on a challan line.
    void chooseChallan(int row);
    // A click on a position of the month list.
    void chooseMonth(int index);
    // A double-click on an employee line.
    void linkRow(int row);

private:
    // The financial-year month of the working challan; 0 without one.
    int challanMonth() const;
    void fillChallans();
    void fillEmployees();

    std::string year_;
    std::optional<std::string> challan_;
    int month_ = 0;
    bool hasDeposits_ = false;
    QListWidget* challans_ = nullptr;
    QLabel* monthLabel_ = nullptr;
    QComboBox* months_ = nullptr;
    QListWidget* employees_ = nullptr;
};

void openSalaryAdjustWindow();

}  // namespace tav::ledger
