/*
 * Declares a window that owns a ResidentMaster and overrides the base hooks that build the boxes,
 * move values both ways and handle focus and keys. The section grid is an addition of this window:
 * showSectionGrid() opens it and onSectionCell() turns a click into a change of section. The
 * getters lend out widgets that stay with the window.
 */
#pragma once
// The window of the resident deductee master (`otmast`).
#include <vector>

#include "masters/otmast.h"
#include "masters/otmastcommon_form.h"

class QTableView;

namespace tav::ui {
class TableModel;
}

namespace tav::masters {

class ResidentMasterWindow : public MasterWindowBase {
    Q_OBJECT
public:
    explicit ResidentMasterWindow(QWidget* parent = nullptr);
    ~ResidentMasterWindow() override;

    ResidentMaster& logic() { return logic_; }

    // The index is not checked, so i must be 0 to 3.
    QLineEdit* addBox(int i) const { return add_[i]; }
    QComboBox* stateList() const { return state_; }
    QComboBox* categoryList() const { return category_; }
    QPushButton* selectSectionButton() const { return selectSection_; }
    QTableView* sectionGrid() const { return grid_; }
    QLabel* statusLine() const { return statusLine_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool ownEvent(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DeducteeMaster& master() override { return logic_; }
    void build() override;
    void wire() override;
    void pullOwn() override;
    void pushOwnTexts() override;
    void pushOwnLists() override;
    std::vector<QComboBox*> ownLists() const override;
    void pushOwnEnabling() override;
    QWidget* ownWidgetFor(Box box) const override;
    void showSectionGrid();
    void onSectionCell(int row, int column);

    ResidentMaster logic_;

    QLineEdit* sectionCode_ = nullptr;
    QLineEdit* sectionDesc_ = nullptr;
    QPushButton* selectSection_ = nullptr;
    QLineEdit* add_[4] = {};
    QLineEdit* pin_ = nullptr;
    QComboBox* state_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QComboBox* category_ = nullptr;
    QTableView* grid_ = nullptr;
    // Null until the section grid is first shown; the window is its parent and frees it.
    ui::TableModel* gridModel_ = nullptr;
    QLabel* statusLine_ = nullptr;
};

}  // namespace tav::masters
