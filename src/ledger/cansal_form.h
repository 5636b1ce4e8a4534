#pragma once
// Cancelling every salary link of one month (`cansal`): a click on a month asks, and
// the window closes after the answer.
#include <QWidget>

class QListWidget;

namespace tav::ledger {

class CancelSalaryMonthWindow : public QWidget {
    Q_OBJECT
public:
    explicit CancelSalaryMonthWindow(QWidget* parent = nullptr);
    QListWidget* months() const { return months_; }
    // A click on month `month` (1 = April).
    void chooseMonth(int month);

private:
    QListWidget* months_ = nullptr;
};

}  // namespace tav::ledger
