#pragma once
// The bank master window `bankmaster`: adds, modifies and deletes branches by BSR
// code; the list is hidden until asked for.
#include <QWidget>

#include <memory>

#include "company/bankmast.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace tav::ui {
class TableModel;
}

namespace tav::company {

// Shows the faults of a check (exclamation icon); true when there were none.
bool showBankFaults(const BankFaults& f);

class BankMasterWindow : public QWidget {
    Q_OBJECT
public:
    explicit BankMasterWindow(QWidget* parent = nullptr);
    ~BankMasterWindow() override;
    // Opens the master (made when missing) and binds the list; false after a message.
    bool load();

    QLineEdit* codeBox() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* addressBox() const { return address_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* modifyDeleteButton() const { return modifyDelete_; }
    QPushButton* listButton() const { return listOnly_; }
    QTableView* grid() const { return grid_; }
    // Picks the row of the list, as Enter (hide: true) or a click on its code cell does.
    void pickRow(int row, bool hideList);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class ListAfter { Hidden, Shown, AsItWas };
    void reset(ListAfter after);
    void refreshList();
    void onAdd();
    void onModify();
    void onDelete();

    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* modifyDelete_ = nullptr;
    QPushButton* listOnly_ = nullptr;
    QTableView* grid_ = nullptr;
    std::unique_ptr<ui::TableModel> model_;
};

}  // namespace tav::company
