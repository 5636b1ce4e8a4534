#pragma once
// The summary entry window (`empayment`): the employee list, the twelve months'
// salary and tax, SAVE, and the read-only results of the tax computation.
#include <QWidget>

#include <array>
#include <optional>
#include <string>

#include "ledger/empayment.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav::ledger {

class SummaryWindow : public QWidget {
    Q_OBJECT
public:
    explicit SummaryWindow(QWidget* parent = nullptr);

    QComboBox* searchBy() const { return searchBy_; }
    QTableWidget* employees() const { return list_; }
    QLineEdit* salaryBox(int month) const { return salary_[size_t(month - 1)]; }
    QLineEdit* tdsBox(int month) const { return tds_[size_t(month - 1)]; }
    QLineEdit* salaryTotal() const { return salaryTotal_; }
    QLineEdit* tdsTotal() const { return tdsTotal_; }
    QPushButton* saveButton() const { return save_; }
    // A panel box by its label ("Standard Deduction", "Balance", ...).
    QLineEdit* panelBox(const QString& label) const;

    // A click on a row of the employee list.
    void choose(int row);
    // SAVE.
    void save();
    // A click on the chapter VI-A box: the deduction form, this window disabled until it closes.
    void openDeductions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillList(SummaryOrder order, const std::string& select = {});
    void showPanel(const SummaryPanel& p);
    void totals();

    std::string year_;
    std::optional<std::string> code_;   // the employee last loaded
    SummaryOrder order_ = SummaryOrder::Name;
    QComboBox* searchBy_ = nullptr;
    QTableWidget* list_ = nullptr;
    std::array<QLineEdit*, kSummaryMonths> salary_{}, tds_{};
    QLineEdit *salaryTotal_ = nullptr, *tdsTotal_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace tav::ledger
