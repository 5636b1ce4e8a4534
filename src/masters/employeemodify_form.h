#pragma once
// Masters > Employees > Modify / Delete (`empmastmd`) and the read-only employee
// list (`empselc_new`) that F3 opens from the New form.
#include <QWidget>

#include <memory>

#include "masters/employeemodify.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tav::ui {
class TableModel;
}

namespace tav::masters {

class EmployeeBoxes;

// The employees of the working year by name or code.
class EmployeeModifyForm : public QWidget {
    Q_OBJECT
public:
    explicit EmployeeModifyForm(QWidget* parent = nullptr);
    ~EmployeeModifyForm() override;
    // Rebuilds the list and shows it; false (after a message) when it cannot.
    bool load();

    QTableView* list() const { return list_; }
    QComboBox* searchBy() const { return searchBy_; }
    EmployeeBoxes* boxes() const { return boxes_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Picks the employee of a list row, as a click does.
    void pickRow(int row);

private:
    void showList(ListOrder order);
    void redraw();
    void clearForm();
    void onModify();
    void onDelete();
    void onCancel();

    QTableView* list_ = nullptr;
    std::unique_ptr<ui::TableModel> model_;
    QComboBox* searchBy_ = nullptr;
    EmployeeBoxes* boxes_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ListOrder order_ = ListOrder::Name;
};

// "List of Employee(s)": shows the employees so that a new code can be chosen;
// nothing can be picked.
class EmployeeListWindow : public QWidget {
    Q_OBJECT
public:
    explicit EmployeeListWindow(QWidget* parent = nullptr);
    ~EmployeeListWindow() override;
    bool load();

    QTableView* list() const { return list_; }
    QComboBox* searchBy() const { return searchBy_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool fill(ListOrder order);

    QTableView* list_ = nullptr;
    std::unique_ptr<ui::TableModel> model_;
    QComboBox* searchBy_ = nullptr;
};

}  // namespace tav::masters
