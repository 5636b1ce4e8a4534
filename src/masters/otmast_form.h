#pragma once
// The window of the resident deductee master (`otmast`).
#include <QWidget>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "masters/otmast.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;

namespace tav::ui {
class TableModel;
}

namespace tav::masters {

// Helpers both master windows use.
namespace formkit {
std::string textOf(const QLineEdit* box);
void setText(QLineEdit* box, const std::string& text);
Decimal numberOf(const QLineEdit* box);
void setNumber(QLineEdit* box, Decimal value, int decimals);
// A box for a percentage of up to two whole digits and `decimals` decimals.
QLineEdit* rateBox(QWidget* parent, int decimals);
// Up to `max` letters or digits.
void lettersAndDigits(QLineEdit* box, int max);
// The focus leaving for another box of the window (not for a message box or a popup).
bool leaving(const QEvent* event);
bool leavingByTab(const QEvent* event);
// Runs a step of the logic; a table that cannot be read or written is reported.
template <class F>
bool guarded(F&& step);
void reportFailure(const std::exception& e);
void setItems(QComboBox* list, const std::vector<std::string>& items);
}  // namespace formkit

class ResidentMasterWindow : public QWidget {
    Q_OBJECT
public:
    explicit ResidentMasterWindow(QWidget* parent = nullptr);

    // False when the window could not open (its message was shown).
    bool opened() const { return opened_; }
    ResidentMaster& logic() { return logic_; }

    QLineEdit* codeBox() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* addBox(int i) const { return add_[i]; }
    QLineEdit* panBox() const { return pan_; }
    QComboBox* placeholderList() const { return placeholders_; }
    QComboBox* stateList() const { return state_; }
    QComboBox* statusList() const { return status_; }
    QComboBox* categoryList() const { return category_; }
    QComboBox* tdsAtList() const { return tdsAt_; }
    QLineEdit* rateBox() const { return trate_; }
    QLineEdit* surchargeBox() const { return surcharge_; }
    QLineEdit* cessBox() const { return cess_; }
    QLineEdit* totalBox() const { return total_; }
    QLineEdit* lowRateBox() const { return lrate_; }
    QLineEdit* certBox() const { return cert_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* selectSectionButton() const { return selectSection_; }
    QTreeWidget* list() const { return list_; }
    QComboBox* sortList() const { return sort_; }
    QTableView* sectionGrid() const { return grid_; }
    QLabel* statusLine() const { return statusLine_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void wire();
    void pull();
    void push();
    void fillList();
    QWidget* widgetFor(Box box) const;
    void go(const Step& step);
    void goLater(QWidget* target);
    void showSectionGrid();
    void onSectionCell(int row, int column);

    ResidentMaster logic_;
    bool opened_ = false;
    bool closing_ = false;
    bool pushing_ = false;
    std::vector<uint32_t> listed_;   // record numbers the list shows

    QLineEdit* sectionCode_ = nullptr;
    QLineEdit* sectionDesc_ = nullptr;
    QPushButton* selectSection_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* add_[4] = {};
    QLineEdit* pin_ = nullptr;
    QComboBox* state_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QLineEdit* pan_ = nullptr;
    QComboBox* placeholders_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* tdsAt_ = nullptr;
    QLineEdit* trate_ = nullptr;
    QLineEdit* surcharge_ = nullptr;
    QLineEdit* cess_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLineEdit* lrate_ = nullptr;
    QLineEdit* cert_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QComboBox* sort_ = nullptr;
    QTableView* grid_ = nullptr;
    ui::TableModel* gridModel_ = nullptr;
    QLabel* statusLine_ = nullptr;
};

template <class F>
bool formkit::guarded(F&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        reportFailure(e);
        return false;
    }
}

}  // namespace tav::masters
