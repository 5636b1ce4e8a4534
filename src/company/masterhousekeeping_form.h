#pragma once
// The windows of master housekeeping: `bdoth` (Bulk Delete Other Master), `ytrans`
// (Master Transfer Others) and `bdsal` (Bulk Employee Master Delete). Each shows its
// pick list in a grid whose first column is the mark: a click, Space or Enter
// toggles it, X sets it, Delete clears it; the other columns cannot be edited and
// hand the focus back to the mark.
#include <QAbstractTableModel>
#include <QWidget>

#include <memory>
#include <vector>

#include "company/masterhousekeeping.h"

class QBoxLayout;
class QPushButton;
class QTableView;

namespace tav::company {

class PickModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Column { Mark, Code, Section, Name };
    PickModel(PickList& list, std::vector<std::pair<Column, QString>> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void setMark(int row, bool on);
    void toggle(int row);
    void setAll(bool on);

private:
    void changed(int first, int last);
    PickList& list_;
    std::vector<std::pair<Column, QString>> columns_;
};

// What the three windows share: the pick list in a grid.
class PickWindow : public QWidget {
    Q_OBJECT
public:
    QTableView* grid() const { return view_; }
    PickModel* model() const { return model_.get(); }
    PickList& list() { return list_; }

protected:
    PickWindow(PickList list, const QString& title, std::vector<std::pair<PickModel::Column, QString>> columns);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The focus back in the mark column (of the first row when none is current).
    void focusMarks();
    // The Delete button of the two deletion windows: deletes the marked rows and
    // closes, or puts the focus back on the marks when none is marked.
    QPushButton* addDeleteButton(QBoxLayout* layout, DeletionResult (*remove)(const PickList&, const ui::Ask&));

    PickList list_;
    std::unique_ptr<PickModel> model_;
    QTableView* view_ = nullptr;
};

class BulkDeleteOtherWindow : public PickWindow {
    Q_OBJECT
public:
    explicit BulkDeleteOtherWindow(PickList list);
    QPushButton* deleteButton() const { return delete_; }

private:
    QPushButton* delete_ = nullptr;
};

class MasterTransferWindow : public PickWindow {
    Q_OBJECT
public:
    explicit MasterTransferWindow(PickList list);
    QPushButton* transferButton() const { return transfer_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* unselectAllButton() const { return unselectAll_; }

private:
    QPushButton* transfer_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* unselectAll_ = nullptr;
};

class BulkDeleteEmployeeWindow : public PickWindow {
    Q_OBJECT
public:
    explicit BulkDeleteEmployeeWindow(PickList list);
    QPushButton* deleteButton() const { return delete_; }

private:
    QPushButton* delete_ = nullptr;
};

// "bdoth", "ytrans" and "bdsal". A pick list that cannot be built is reported and
// no window opens.
void registerMasterHousekeepingOpeners();

}  // namespace tav::company
