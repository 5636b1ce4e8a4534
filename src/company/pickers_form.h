#pragma once
// The windows of the year-and-company pickers `yearselc`, `yearselcm` and
// `yearselcd` (their logic is in pickers.h).
#include <QWidget>

#include <string>

#include "company/pickers.h"
#include "platform/ui/tablemodel.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tav::company {

class CompanyPicker : public QWidget {
    Q_OBJECT
public:
    explicit CompanyPicker(PickerKind kind, QWidget* parent = nullptr);

    PickerKind kind() const { return kind_; }
    QLabel* heading() const { return heading_; }
    QComboBox* yearBox() const { return years_; }
    QTableView* grid() const { return grid_; }
    // The buttons the window has; the others are nullptr.
    QPushButton* openButton() const { return open_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* newButton() const { return new_; }
    // The code of the grid's current row; empty when the list has none.
    std::string currentCode() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const PickerView& view);
    void chooseYearAt(int index);
    void onOpen();
    void onHand(int choice);
    void onNew();
    void closeByButton();
    void focusOn(PickerFocus focus);
    QPushButton* gridButton() const;   // where a pick in the grid sends the focus

    PickerKind kind_;
    ui::TableModel model_;
    QLabel* heading_ = nullptr;
    QComboBox* years_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* new_ = nullptr;
    bool leaving_ = false;
};

// Opens the picker window of that kind, or brings the open one to the front.
CompanyPicker* showPicker(PickerKind kind);

}  // namespace tav::company
