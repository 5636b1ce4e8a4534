/*
 * Puts pick lists on screen as grids and runs the bulk deletion or transfer on the rows ticked
 * there. An opener calls openPick, which builds the list, hands it to a new window and shows it,
 * or brings forward the window already open. The window owns the list and its PickModel works on
 * that same object by reference, so the list has to outlive the model. Clicks and keys go through
 * the model to the list, and the grid is then told to repaint. The action buttons pass the list to
 * the housekeeping functions and close the window unless nothing was ticked or a table fault was
 * reported.
 */
#include "company/masterhousekeeping_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/dbf/value.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/windows.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "shell/openers.h"

namespace tav::company {

namespace {

void reportWriteFault(const dbf::DbfError& e) {
    ui::messagebox("The mark could not be written.\n" + QString::fromStdString(e.what()), ui::style::Exclamation);
}

}  // namespace

// ---------------------------------------------------------------- model

PickModel::PickModel(PickList& list, std::vector<std::pair<Column, QString>> columns, QObject* parent)
    : QAbstractTableModel(parent), list_(list), columns_(std::move(columns)) {}

// The list is flat: Qt asks with a valid parent for the children of a cell, and a cell has none.
int PickModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.size(); }

int PickModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// Display and edit roles give the same text. The mark is derived from the row's ticked flag, and
// the stored names and codes are turned from code page 1252 into Qt strings here, so the list
// itself keeps the table's bytes.
QVariant PickModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_.size() || index.column() >= columnCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const PickRow& row = list_.rows()[size_t(index.row())];
    switch (columns_[size_t(index.column())].first) {
        case Column::Mark: return row.ticked ? QStringLiteral("X") : QString();
        case Column::Code: return ui::fromCp1252(row.code);
        case Column::Section: return ui::fromCp1252(row.section);
        case Column::Name: return ui::fromCp1252(row.name);
    }
    return {};
}

QVariant PickModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) return columns_[size_t(section)].second;
    // Row numbers shown to the user start at 1, so section 0 is headed 1.
    if (orientation == Qt::Vertical) return section + 1;
    return {};
}

Qt::ItemFlags PickModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (columns_[size_t(index.column())].first == Column::Mark) f |= Qt::ItemIsEditable;
    return f;
}

// Accepts a value for the mark column and refuses the others. The text is trimmed and compared
// without regard to case, so " x " ticks the row, while an empty string or any other text clears
// it.
bool PickModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || columns_[size_t(index.column())].first != Column::Mark) return false;
    setMark(index.row(), value.toString().trimmed().compare(QStringLiteral("X"), Qt::CaseInsensitive) == 0);
    return true;
}

void PickModel::changed(int first, int last) { emit dataChanged(index(first, 0), index(last, columnCount() - 1)); }

// A failed write is reported here rather than passed on, because the callers are Qt event
// handlers, which exceptions must not leave. The row is repainted in either case, so the grid
// shows what the list really holds.
void PickModel::setMark(int row, bool on) {
    try {
        list_.setTicked(row, on);
    } catch (const dbf::DbfError& e) {
        reportWriteFault(e);
    }
    changed(row, row);
}

void PickModel::toggle(int row) { setMark(row, !list_.ticked(row)); }

void PickModel::setAll(bool on) {
    // Without this return an empty list would announce a change of rows 0 to -1, which is no valid
    // range.
    if (list_.size() == 0) return;
    try {
        list_.setAll(on);
    } catch (const dbf::DbfError& e) {
        reportWriteFault(e);
    }
    // One signal covers the whole grid, after a fault as well, so the marks shown agree with the
    // list whatever it then holds.
    changed(0, list_.size() - 1);
}

// ---------------------------------------------------------------- common window

PickWindow::PickWindow(PickList list, const QString& title, std::vector<std::pair<PickModel::Column, QString>> columns)
    : QWidget(nullptr, Qt::Window), list_(std::move(list)) {
    setWindowTitle(title);
    // The model gets the member list_, not the parameter, which has been moved from by now.
    // Because list_ is declared before model_, it is also destroyed after it.
    model_ = std::make_unique<PickModel>(list_, std::move(columns));
    view_ = new QTableView(this);
    view_->setModel(model_.get());
    // No cell editor is opened; the event filter and the click handler below change the marks
    // instead.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(0, 30);
    // The filter sees a key before the grid does. Otherwise the grid would take a letter such as X
    // for its own keyboard search.
    view_->installEventFilter(this);
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0) model_->toggle(i.row());
    });
    // the code and name columns are not edited: the focus goes back to the mark
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
        // Setting the index fires this signal again, but then with column 0, so the handler stops
        // after one more round.
        if (now.isValid() && now.column() != 0) view_->setCurrentIndex(model_->index(now.row(), 0));
    });
    resize(640, 460);
}

// Returning true uses the key up, so the grid does not act on it as well. Other keys, such as the
// arrows, and any key pressed while no row is current, go on to the normal handling.
bool PickWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        // An invalid index has row -1, which the next test turns away.
        const int row = view_->currentIndex().row();
        if (row >= 0) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
                case Qt::Key_X: model_->setMark(row, true); return true;
                case Qt::Key_Space:
                case Qt::Key_Return:
                case Qt::Key_Enter: model_->toggle(row); return true;
                case Qt::Key_Delete:
                case Qt::Key_Backspace: model_->setMark(row, false); return true;
                default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PickWindow::focusMarks() {
    const int row = view_->currentIndex().isValid() ? view_->currentIndex().row() : 0;
    // An empty list has no cell to make current; the grid then simply takes the focus.
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(row, 0));
    view_->setFocus();
}

// The function passed in does the deletion and its questions. After a table fault the window stays
// open with its marks. Rows that were refused do not keep it open: it closes whenever something
// was selected.
QPushButton* PickWindow::addDeleteButton(QBoxLayout* layout, DeletionResult (*remove)(const PickList&, const ui::Ask&)) {
    auto* button = new QPushButton(QStringLiteral("Delete"), this);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    connect(button, &QPushButton::clicked, this, [this, remove] {
        DeletionResult r;
        try {
            r = remove(list_, ui::boxes());
        } catch (const dbf::DbfError& e) {
            ui::messagebox(QString::fromStdString(e.what()), ui::style::Exclamation);
            return;
        }
        if (r.nothingSelected) {
            focusMarks();
            return;
        }
        close();
    });
    return button;
}

// ---------------------------------------------------------------- bdoth

BulkDeleteOtherWindow::BulkDeleteOtherWindow(PickList list)
    : PickWindow(std::move(list), QStringLiteral("Bulk Delete Other Master"),
                 {{PickModel::Column::Mark, QStringLiteral("X")},
                  {PickModel::Column::Code, QStringLiteral("Code")},
                  {PickModel::Column::Section, QStringLiteral("Section")},
                  {PickModel::Column::Name, QStringLiteral("Name of the Payee")}}) {
    setObjectName(QStringLiteral("bdoth"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addWidget(new QLabel(QStringLiteral("Type X to select Payee"), this));
    delete_ = addDeleteButton(layout, deleteDeducteeMasters);
    focusMarks();
}

// ---------------------------------------------------------------- ytrans

MasterTransferWindow::MasterTransferWindow(PickList list)
    : PickWindow(std::move(list), QStringLiteral(" Master Transfer Others"),
                 {{PickModel::Column::Mark, QStringLiteral("X")},
                  {PickModel::Column::Name, QStringLiteral("Name of the Payee")}}) {
    setObjectName(QStringLiteral("ytrans"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    auto* buttons = new QHBoxLayout;
    transfer_ = new QPushButton(QStringLiteral("Transfer"), this);
    selectAll_ = new QPushButton(QStringLiteral("Select All"), this);
    unselectAll_ = new QPushButton(QStringLiteral("Unselect All"), this);
    buttons->addWidget(transfer_);
    buttons->addWidget(selectAll_);
    buttons->addWidget(unselectAll_);
    layout->addLayout(buttons);
    connect(selectAll_, &QPushButton::clicked, this, [this] { model_->setAll(true); });
    connect(unselectAll_, &QPushButton::clicked, this, [this] { model_->setAll(false); });
    // With nothing ticked the check answers with the Select All button as the place for the focus;
    // a null answer raises no objection.
    ui::onFocusCheck(transfer_, [this]() -> QWidget* { return checkTransferSelection(list_, ui::boxes()) ? nullptr : selectAll_; });
    ui::connectChecked(transfer_, [this] {
        TransferResult r;
        try {
            r = transferMasters(list_, ui::boxes());
        } catch (const dbf::DbfError& e) {
            ui::messagebox(QString::fromStdString(e.what()), ui::style::Exclamation);
            return;
        }
        // The transfer reports an empty selection itself, so here the window just stays open for
        // the user to tick rows.
        if (!r.nothingSelected) close();
    });
    focusMarks();
}

// ---------------------------------------------------------------- bdsal

BulkDeleteEmployeeWindow::BulkDeleteEmployeeWindow(PickList list)
    : PickWindow(std::move(list), QStringLiteral("Bulk Employee Master Delete"),
                 {{PickModel::Column::Mark, QStringLiteral("X")},
                  {PickModel::Column::Code, QStringLiteral("Code")},
                  {PickModel::Column::Name, QStringLiteral("Name of the Employee")}}) {
    setObjectName(QStringLiteral("bdsal"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    delete_ = addDeleteButton(layout, deleteEmployees);
    focusMarks();
}

// ---------------------------------------------------------------- openers

namespace {

// The slot is a QPointer, which becomes null by itself when the window is deleted on closing, so
// the next call builds a fresh list. While the window is still open the list is not rebuilt and
// the marks set so far are kept.
template <class W>
void openPick(QPointer<W>& slot, PickList (*build)()) {
    if (!slot) {
        // The list is built before the window is created, so a failure leaves the slot null and
        // the command can be tried again.
        PickList list;
        try {
            list = build();
        } catch (const dbf::DbfError& e) {
            ui::messagebox(QString::fromStdString(e.what()), ui::style::Exclamation);
            return;
        }
        slot = new W(std::move(list));
        slot->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(slot);
    }
    ui::bringToFront(slot);
}

}  // namespace

// The static pointer in each opener lasts between calls, which is what limits each kind of window
// to one at a time.
void registerMasterHousekeepingOpeners() {
    shell::registerOpener("bdoth", [] {
        static QPointer<BulkDeleteOtherWindow> window;
        openPick(window, &buildDeducteeDeletionList);
    });
    shell::registerOpener("ytrans", [] {
        static QPointer<MasterTransferWindow> window;
        openPick(window, &buildTransferList);
    });
    shell::registerOpener("bdsal", [] {
        static QPointer<BulkDeleteEmployeeWindow> window;
        openPick(window, &buildEmployeeDeletionList);
    });
}

}  // namespace tav::company
