#pragma once
// The employee picker's window: the search box and the list. It forwards keys,
// focus and double-clicks to the picker (empselc.h) and shows what it holds.
#include <memory>

#include <QWidget>

#include "salaryform/empselc.h"

class QLineEdit;
class QTableView;

namespace tav::salaryform {

class PickerModel;

class PickerWindow : public QWidget {
public:
    explicit PickerWindow(std::shared_ptr<EmployeePicker> picker, QWidget* parent = nullptr);
    ~PickerWindow() override;

    EmployeePicker& picker() { return *picker_; }
    QLineEdit* search() const { return search_; }
    QTableView* list() const { return list_; }
    // The list's row was picked: the window closes.
    void pickRow(int row);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showList();

    std::shared_ptr<EmployeePicker> picker_;
    QLineEdit* search_ = nullptr;
    QTableView* list_ = nullptr;
    PickerModel* model_ = nullptr;
    bool picking_ = false;
};

// The opener "empselc". Null when the list could not be made (after a message).
PickerWindow* openPicker();

}  // namespace tav::salaryform
