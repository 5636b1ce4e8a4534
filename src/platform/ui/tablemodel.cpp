#include "platform/ui/tablemodel.h"

#include "platform/ui/text.h"

namespace tav::ui {

namespace {

bool isNumeric(char type) { return type == 'N' || type == 'F' || type == 'I'; }

QString display(const dbf::RecordView& rec, int index, const dbf::FieldDef& def) {
    if (rec.isNull(index)) return {};
    switch (def.type) {
    case 'N':
    case 'F':
    case 'I':
        return QString::fromStdString(rec.number(index).toString(def.type == 'I' ? 0 : def.decimals));
    case 'D': {
        const dbf::Date d = rec.date(index);
        return d.isEmpty() ? QString() : QString::fromStdString(d.dmy());
    }
    case 'L':
        return rec.boolean(index) ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case 'C':
        return fromCp1252(rec.text(index));
    default: {
        std::string s = rec.field(index).text();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return fromCp1252(s);
    }
    }
}

}  // namespace

TableModel::TableModel(std::string tablePath, std::vector<Column> columns, std::string orderTag,
                       dbf::Predicate filter, QObject* parent)
    : QAbstractTableModel(parent),
      path_(std::move(tablePath)),
      columns_(std::move(columns)),
      orderTag_(std::move(orderTag)),
      filter_(std::move(filter)),
      rightAligned_(columns_.size(), false) {}

void TableModel::refresh() {
    const dbf::Table table = dbf::Table::open(path_);
    std::vector<int> indexes;
    std::vector<bool> right;
    for (const Column& c : columns_) {
        const int i = table.fieldIndex(c.field);
        if (i < 0) throw dbf::DbfError("Table " + table.path() + " has no field " + c.field);
        indexes.push_back(i);
        right.push_back(isNumeric(table.fields()[size_t(i)].type));
    }
    std::vector<uint32_t> recnos = orderTag_.empty() ? table.rows() : table.ordered(orderTag_);
    std::vector<uint32_t> shown;
    std::vector<QString> cells;
    shown.reserve(recnos.size());
    cells.reserve(recnos.size() * columns_.size());
    for (uint32_t recno : recnos) {
        const dbf::RecordView rec = table.record(recno);
        if (filter_ && !filter_(rec)) continue;
        shown.push_back(recno);
        for (size_t c = 0; c < indexes.size(); ++c)
            cells.push_back(display(rec, indexes[c], table.fields()[size_t(indexes[c])]));
    }

    beginResetModel();
    recnos_ = std::move(shown);
    cells_ = std::move(cells);
    rightAligned_ = std::move(right);
    endResetModel();
}

uint32_t TableModel::recnoAt(int row) const {
    return (row >= 0 && size_t(row) < recnos_.size()) ? recnos_[size_t(row)] : 0;
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(recnos_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const size_t col = size_t(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cells_[size_t(index.row()) * columns_.size() + col];
    case Qt::TextAlignmentRole:
        return rightAligned_[col] ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        size_t(section) < columns_.size())
        return columns_[size_t(section)].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace tav::ui
