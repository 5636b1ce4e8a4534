#pragma once
// The windows of the salary checklist.
//
// "Report Window" (`pyrrep`): "Report on" with "SCREEN", an option without caption
// and "Excel" (chosen when it opens); the button reads "View", "PRINT" or "Create"
// by the option. Excel writes the checklist workbook and then closes the window;
// SCREEN closes it and opens "SALARY CHECKLIST"; the option without caption does
// nothing.
//
// "SALARY CHECKLIST" (`salchk`): on top of the program's other windows, Esc closes
// it; each press of "Click Here" builds the checklist again and shows it in the
// browse, which waits until the user closes it.
//
// The browse shows the checklist in Courier 8 with code and name locked on the left
// while the other columns scroll.
#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <QWidget>

#include <vector>

#include "salaryreports/checklist.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace tav::salaryreports {

// The browse's columns: code, name, pan, dob, taxmethod, then the money columns given.
class ChecklistModel : public QAbstractTableModel {
public:
    ChecklistModel(std::vector<ChecklistRow> rows, std::vector<int> money, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    const std::vector<int>& money() const { return money_; }

private:
    std::vector<ChecklistRow> rows_;
    std::vector<int> money_;
};

// A table view whose first columns stay in view while the others scroll: a second
// view over the same model lies over them.
class FrozenTableView : public QTableView {
public:
    FrozenTableView(QAbstractItemModel* model, int frozenColumns, QWidget* parent = nullptr);
    QTableView* frozen() const { return frozen_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void placeFrozen();
    int frozenWidth() const;
    QTableView* frozen_;
    int count_;
};

class ChecklistBrowse : public QDialog {
public:
    ChecklistBrowse(const Checklist& list, QWidget* parent = nullptr);
    FrozenTableView* view() const { return view_; }
    ChecklistModel* model() const { return model_; }

private:
    ChecklistModel* model_;
    FrozenTableView* view_;
};

class ChecklistWindow : public QWidget {
public:
    ChecklistWindow();
    QPushButton* button() const { return button_; }
    const std::vector<QRadioButton*>& options() const { return options_; }
    void choose(int option);   // 0 SCREEN, 1 the one without caption, 2 Excel

private:
    void press();
    QButtonGroup* group_ = nullptr;
    std::vector<QRadioButton*> options_;
    QPushButton* button_ = nullptr;
};

class SalchkWindow : public QWidget {
public:
    SalchkWindow();
    QPushButton* button() const { return button_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* button_ = nullptr;
};

// The browse shown by `bfyrrep` (null while none is open); tests close it.
ChecklistBrowse* openBrowse();

// "pyrrep", "salchk", "bfyrrep", "esaltax", "efyrrep", "fyrrep", "yrrep".
void registerChecklistOpeners();

}  // namespace tav::salaryreports
