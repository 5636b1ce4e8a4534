#pragma once
// The other-employers window `othemp` "INCOME FROM SALARY": the employer's boxes, the
// mode tabs Add, Modify and Delete, the list of the year's other employers and one
// button; a save or a delete closes the window, and closing recomputes the tax.
#include <QWidget>

#include "incomeheads/othemp.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav::incomeheads {

class OthempForm : public QWidget {
public:
    explicit OthempForm(OtherEmployers logic, QWidget* parent = nullptr);

    QLineEdit* box(const char* name) const;   // "name", "address", "town", "pin", "pan", "salary", "tds", "total"
    QComboBox* state() const { return state_; }
    QComboBox* category() const { return category_; }
    QPushButton* tab(int mode) const { return tabs_[size_t(mode - 1)]; }   // 1 Add, 2 Modify, 3 Delete
    QTableWidget* list() const { return list_; }
    QPushButton* button() const { return button_; }
    OtherEmployer entered() const;
    void chooseMode(int mode);
    void pick(int row);   // a click on a row's employer name

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void act();

    OtherEmployers logic_;
    QComboBox *state_ = nullptr, *category_ = nullptr;
    std::array<QPushButton*, 3> tabs_{};
    QTableWidget* list_ = nullptr;
    QPushButton* button_ = nullptr;
    std::vector<EmployerLine> lines_;
    uint32_t picked_ = 0;
    bool closing_ = false;
};

OthempForm* openOthemp();

}  // namespace tav::incomeheads
