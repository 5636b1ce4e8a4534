#pragma once
// The window "INCOME FROM HOUSE PROPERTIES": the pages Add, Modify and Delete as the
// mode switch, the property's boxes beside them and the hidden grid of the year's
// properties from which Modify and Delete pick one. Every Save closes the window;
// closing recomputes the tax and enables the salary form again when it was disabled.
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

#include "incomeheads/houseprop.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

namespace tav::ui {
class DateBox;
}

namespace tav::incomeheads {

class HousePropForm : public QWidget {
public:
    explicit HousePropForm(HouseProp logic, QWidget* parent = nullptr);

    QTabBar* pages() const { return pages_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLineEdit* box(const char* name) const;       // "vp_desc1", "vactualrent", "nlender1", ...
    QComboBox* list(const char* name) const;      // "state", "voccu", "vbus_pro"
    ui::DateBox* dateBox() const { return date_; }
    QWidget* panel() const { return panel_; }

    // The page frame (0 Add, 1 Modify, 2 Delete).
    void activatePage(int page);
    // A row of the grid picked (click or Enter in the first two columns).
    void pick(int row);
    // The entry as the boxes hold it.
    HouseEntry entry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QLineEdit* place(QLineEdit* e, const std::string& name, const QString& caption, int row, int col);
    QLineEdit* addBox(const std::string& name, const QString& caption, int row, int col, int maxLength);
    QLineEdit* addAmount(const char* name, const char* caption, int row, int col);
    void selfOccupiedLayout();
    void letOutLayout();
    void occupationChosen();
    void businessChosen();
    void recompute();
    void show(const HouseEntry& e);
    void showComputed(const HouseEntry& e);
    void showPanel(bool panel);
    QWidget* check();
    void store();
    void cancel();

    HouseProp logic_;
    QTabBar* pages_;
    QWidget* panel_;
    QTableWidget* grid_;
    QPushButton* save_;
    QPushButton* cancel_;
    ui::DateBox* date_ = nullptr;
    std::map<std::string, QWidget*> boxes_;
    std::map<std::string, QLabel*> labels_;
    uint32_t picked_ = 0;
    bool closing_ = false;
};

// Opens the window for the current employee and year (or brings the open one
// forward); nothing opens when the tables cannot be used.
HousePropForm* openHouseProp();

void registerHousePropertyOpeners();

}  // namespace tav::incomeheads
