#pragma once
// A read-only grid model over one table: the chosen columns of the visible rows,
// in record order or the order of a tag, optionally filtered.
//
//   TableModel model(paths::join({g.xccode, "ot_mast"}),
//                    {{"ocode", "Code"}, {"oname", "Name"}, {"pan", "PAN"}}, "ocode");
//   model.refresh();            // throws dbf::DbfError (the form shows its message)
//   view->setModel(&model);
//   uint32_t recno = model.recnoAt(view->currentIndex().row());
//
// The table is opened for each refresh() and closed again; the model keeps what it
// showed as text: text without trailing blanks, numbers with their decimals (right-
// aligned), dates DD/MM/YYYY, logicals .T./.F., empty for an empty date or a null.
// Call refresh() again after the rows have changed.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf/table.h"

namespace tav::ui {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        std::string field;
        QString caption;
    };

    TableModel(std::string tablePath, std::vector<Column> columns, std::string orderTag = {},
               dbf::Predicate filter = {}, QObject* parent = nullptr);

    // Reads the rows anew. On a failure (missing table, field or tag) it throws
    // dbf::DbfError and keeps what it showed before.
    void refresh();
    // The record number shown in `row`; 0 for a row that is not there.
    uint32_t recnoAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::string path_;
    std::vector<Column> columns_;
    std::string orderTag_;
    dbf::Predicate filter_;

    std::vector<uint32_t> recnos_;
    std::vector<QString> cells_;          // row by row
    std::vector<bool> rightAligned_;      // per column
};

}  // namespace tav::ui
