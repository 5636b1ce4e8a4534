/*
 * Shows the picker in a window and turns user actions into calls on EmployeePicker, which holds
 * the rows, the search and the pick. After a change the model is reset, since it keeps no rows of
 * its own and reads the picker directly. Keys and focus changes are caught by an event filter on
 * the search box and the list. A pick closes the window, and the close event queues the picker's
 * finished() to run afterwards. openPicker() keeps a single window in use.
 */
#include "salaryform/empselc_form.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include "platform/ui/boxes.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "taxengine/rows.h"

namespace tav::salaryform {

// A flat, read-only view of the picker's shown rows. It holds only a reference, so the picker must
// outlive it, and reset() has to follow each change of the shown rows because the model can't
// notice one itself.
class PickerModel : public QAbstractTableModel {
public:
    explicit PickerModel(const EmployeePicker& p, QObject* parent) : QAbstractTableModel(parent), p_(p) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(p_.shown().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The row is checked against the present length of shown(), which a search may have
        // shortened since the index was made.
        if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= p_.shown().size()) return {};
        const PickRow& r = p_.all()[size_t(p_.shown()[size_t(index.row())])];
        // The third column is n2, which has no heading.
        const std::string& text = index.column() == 0 ? r.name : index.column() == 1 ? r.code : r.n2;
        return ui::fromCp1252(taxengine::rows::trimmed(text));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        if (section == 0) return QString::fromLatin1(pickertext::NameColumn);
        if (section == 1) return QString::fromLatin1(pickertext::CodeColumn);
        return QString();
    }
    // Nothing is done between the two calls because the rows live in the picker; they make the
    // view ask for its data again, and it loses its selection.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    const EmployeePicker& p_;
};

PickerWindow::PickerWindow(std::shared_ptr<EmployeePicker> picker, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      picker_(std::move(picker)) {
    // Closing deletes the window, so nothing that runs later may hold on to it; the picker lives
    // on through its shared pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(pickertext::Caption));
    auto* grid = new QGridLayout(this);
    auto* heading = new QLabel(QString::fromLatin1(pickertext::Heading), this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QString::fromLatin1(pickertext::Search), this), 1, 0);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    grid->addWidget(search_, 1, 1);
    list_ = new QTableView(this);
    model_ = new PickerModel(*picker_, this);
    list_->setModel(model_);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    list_->horizontalHeader()->setSectionsClickable(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->setMinimumSize(ui::widthForChars(list_, 58 + 5 + 20) , 360);
    grid->addWidget(list_, 2, 0, 1, 2);

    // textEdited comes from the user's typing only; setting the text from code does not narrow the
    // list.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        picker_->typed(text);
        showList();
    });
    connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { pickRow(i.row()); });
    // The filter sees Tab before Qt uses it to move the focus.
    search_->installEventFilter(this);
    list_->installEventFilter(this);
    showList();
    search_->setFocus();
}

// The child widgets are deleted by the QWidget base after this class's members are gone, so the
// filters come off first and a late focus or key event can't reach them.
PickerWindow::~PickerWindow() {
    search_->removeEventFilter(this);
    list_->removeEventFilter(this);
}

void PickerWindow::showList() {
    model_->reset();
    list_->setVisible(picker_->listVisible());
}

// picking_ is set before close(), because closeEvent() would otherwise refuse while the search has
// matches. A refused pick leaves the window open.
void PickerWindow::pickRow(int row) {
    if (!picker_->pick(row)) return;
    picking_ = true;
    close();
}

bool PickerWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == search_) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (picker_->tabOrEnter()) {
                    list_->selectRow(0);
                    list_->setFocus();
                }
                // Swallowed even when there is no list to go to, so the focus stays in the search
                // box.
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            picker_->searchLeft(search_->text());
            model_->reset();
        }
    } else if (watched == list_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            pickRow(list_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void PickerWindow::closeEvent(QCloseEvent* e) {
    // Without a pick, the window stays open while the typed text has matches.
    if (!picking_ && !picker_->closeAllowed()) {
        e->ignore();
        return;
    }
    e->accept();
    // the salary form opens once the picker's window has gone
    std::shared_ptr<EmployeePicker> p = picker_;
    // The timer waits for the event loop and is tied to qApp, not to this window, which will be
    // deleted. The captured pointer keeps the picker alive until then. Without a pick finished()
    // does nothing.
    QTimer::singleShot(0, qApp, [p] { p->finished(); });
}

PickerWindow* openPicker() {
    // one picker at a time
    static QPointer<PickerWindow> open;
    // The pointer turns null when the window is deleted; the visibility test covers a window that
    // is closed but not yet deleted.
    if (open && open->isVisible()) {
        ui::bringToFront(open);
        return open;
    }
    auto picker = std::make_shared<EmployeePicker>(ui::boxes());
    // The list is read before a window exists, so a failure leaves nothing on the screen to close.
    if (!picker->open()) return nullptr;
    auto* w = new PickerWindow(picker);
    open = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

}  // namespace tav::salaryform
