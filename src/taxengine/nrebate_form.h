#pragma once
// The 80C form "Deduction u/s 80C": the kind list, the entry boxes, Add, Modify,
// Delete and Cancel, the qualified total and the grid of the year's items.
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "taxengine/nrebate.h"
#include "taxengine/nsc.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav::taxengine {

class RebateForm : public QWidget {
public:
    explicit RebateForm(Run run, QWidget* parent = nullptr);

    QComboBox* kinds() const { return kinds_; }
    QLineEdit* nature() const { return nature_; }
    QLineEdit* amount() const { return amount_; }
    QLineEdit* totalBox() const { return total_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    QTableWidget* grid() const { return grid_; }

    void chooseKind(int index);   // the list's choice (0-based)
    void clickRow(int row);       // a click on the row's nature cell
    void add();
    void modifyItem();
    void deleteItem();
    void cancel();
    // What the NSC calculator hands over on its exit.
    void takeNsc(const NscHandOver& h);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    RebateEntry entry() const;
    void change(const std::function<std::optional<std::string>()>& step);
    void adding(int kind);
    void refresh();

    RebateBook book_;
    QComboBox* kinds_;
    QLineEdit *nature_, *amount_, *qualified_, *total_;
    QPushButton *add_, *modify_, *delete_, *cancel_;
    QTableWidget* grid_;
    bool filling_ = false;
};

RebateForm* openRebateForm();

}  // namespace tav::taxengine
