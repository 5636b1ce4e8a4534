#pragma once
// The cancellation of salary links (`sunadjust`): every salary challan with what is
// linked of it; a double-click lists its links, a double-click on a link cancels it.
#include <QWidget>

#include <optional>
#include <string>

#include "ledger/sadjust.h"

class QListWidget;

namespace tav::ledger {

class SalaryUnadjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit SalaryUnadjustWindow(QWidget* parent = nullptr);

    QListWidget* challans() const { return challans_; }
    QListWidget* links() const { return links_; }
    bool hasDeposits() const { return hasDeposits_; }

    void chooseChallan(int row);
    void cancelRow(int row);

private:
    void fillChallans();
    void fillLinks();

    std::string year_;
    std::optional<std::string> challan_;
    bool hasDeposits_ = false;
    QListWidget* challans_ = nullptr;
    QListWidget* links_ = nullptr;
};

void openSalaryUnadjustWindow();

}  // namespace tav::ledger
