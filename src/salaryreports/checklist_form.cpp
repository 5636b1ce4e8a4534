/*
 * Shows the salary checklist on screen and starts its runs under names registered with the shell.
 * Its windows lead either to the workbook run or to a modal browse of a freshly built list. The
 * browse copies the rows into a table model, and two table views draw that one model, the smaller
 * lying over the left columns of the larger. QPointer slots remember open windows and turn null
 * once a window is destroyed. The runs also share the shell globals: they read or clear the print
 * flag and afterwards blank the current employee.
 */
#include "salaryreports/checklist_form.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

#include "platform/report/textprint.h"
#include "platform/ui/progresswindow.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "salaryreports/checklist_sheet.h"
#include "salaryreports/checklist_text.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::salaryreports {

// ---------------------------------------------------------------- model

namespace {
// Money columns start here: view column c shows money_[c - 5], so column 7 is money_[2]. The
// switch in data(), kFixed in headerData() and the browse's widths follow the same order.
constexpr int kFixedColumns = 5;   // code, name, pan, dob, taxmethod

QString dateText(const dbf::Date& d) { return d.isEmpty() ? QString() : QString::fromStdString(d.dmy()); }
}  // namespace

ChecklistModel::ChecklistModel(std::vector<ChecklistRow> rows, std::vector<int> money, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), money_(std::move(money)) {}

int ChecklistModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ChecklistModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFixedColumns + int(money_.size());
}

QVariant ChecklistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const int col = index.column();
    // The column test comes first, since the index into money_ would wrap round for the five fixed
    // columns. PAN columns in the money list hold text and so align left.
    const bool amount = col >= kFixedColumns && !isPanColumn(money_[size_t(col - kFixedColumns)]);
    if (role == Qt::TextAlignmentRole)
        return amount ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const ChecklistRow& r = rows_[size_t(index.row())];
    switch (col) {
        case 0: return ui::fromCp1252(r.code);
        case 1: return ui::fromCp1252(r.name);
        case 2: return ui::fromCp1252(r.pan);
        case 3: return dateText(r.dob);
        case 4: return ui::fromCp1252(r.method);
        default: break;
    }
    // Columns 0 to 4 have returned by now, so the subtraction cannot go below 0.
    const int v = money_[size_t(col - kFixedColumns)];
    if (v == kPanHra) return ui::fromCp1252(r.panHra);
    if (v == kPanLender) return ui::fromCp1252(r.panLender);
    return QString::number(qlonglong(r.at(v).toInt()));
}

QVariant ChecklistModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    static const char* const kFixed[kFixedColumns] = {"code", "name", "PAN No", "dob", "taxmethod"};
    if (section < kFixedColumns) return QString::fromLatin1(kFixed[section]);
    if (section - kFixedColumns < int(money_.size()))
        return QString::fromLatin1(columnHead(money_[size_t(section - kFixedColumns)]));
    return {};
}

// ---------------------------------------------------------------- frozen columns

FrozenTableView::FrozenTableView(QAbstractItemModel* model, int frozenColumns, QWidget* parent)
    : QTableView(parent), frozen_(new QTableView(this)), count_(frozenColumns) {
    // The model goes in first: setModel() makes the selection model that frozen_ shares below, and
    // Qt accepts that one only if frozen_ already has the same model.
    setModel(model);
    frozen_->setObjectName(QStringLiteral("frozenColumns"));
    frozen_->setModel(model);
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setSelectionModel(selectionModel());
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    // Both are children of this widget, so stacking decides which is on top; the outer viewport
    // would otherwise cover the locked columns.
    viewport()->stackUnder(frozen_);
    for (int c = count_; c < model->columnCount(); ++c) frozen_->setColumnHidden(c, true);
    // With pixel scrolling in both views the vertical bar values mean the same distance and can be
    // passed across unchanged. moveCursor() needs the horizontal value in pixels too.
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    frozen_->setVerticalScrollMode(ScrollPerPixel);

    // Widths flow one way, from the outer view to the locked one, whose header is fixed. A changed
    // column also changes the width of the overlay, hence placeFrozen().
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column < count_) {
            frozen_->setColumnWidth(column, size);
            placeFrozen();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { frozen_->setRowHeight(row, size); });
    // The two bars drive each other. The exchange ends by itself, because a slider set to the
    // value it already has emits no valueChanged.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    placeFrozen();
    frozen_->show();
}

int FrozenTableView::frozenWidth() const {
    int w = 0;
    for (int c = 0; c < count_; ++c) w += columnWidth(c);
    return w;
}

// Lays the overlay just right of the row numbers, inside the frame. Its height takes in the head
// row as well as the viewport, and the head heights are made equal so that rows start at the same
// y in both views.
void FrozenTableView::placeFrozen() {
    for (int c = 0; c < count_; ++c) frozen_->setColumnWidth(c, columnWidth(c));
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

void FrozenTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeFrozen();
}

QModelIndex FrozenTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // a cell moved to under the locked columns scrolls out from under them
    if (action == MoveLeft && current.column() >= count_ &&
        visualRect(current).topLeft().x() < frozenWidth()) {
        // Moves the bar back by the covered part. At value 300, with the cell's left edge at 150
        // and 203 pixels locked, the new value is 300 + 150 - 203 = 247, which shifts the cell
        // right by 53 to x = 203.
        const int to = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth();
        horizontalScrollBar()->setValue(to);
    }
    return current;
}

// A cell in the locked columns is already in view sideways; scrolling to it would only lose the
// horizontal position of the others.
void FrozenTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (index.column() >= count_) QTableView::scrollTo(index, hint);
}

// ---------------------------------------------------------------- browse

namespace {
// Does not own the browse, which lives on the stack of runScreen(); the pointer turns null when
// that dialog is destroyed.
QPointer<ChecklistBrowse>& browseSlot() {
    static QPointer<ChecklistBrowse> slot;
    return slot;
}
}  // namespace

ChecklistBrowse* openBrowse() { return browseSlot(); }

ChecklistBrowse::ChecklistBrowse(const Checklist& list, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("bfyrrep"));
    setWindowTitle(QStringLiteral("SALARY CHECKLIST"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(8);
    setFont(font);
    model_ = new ChecklistModel(list.rows, browseColumns(list.sums), this);
    view_ = new FrozenTableView(model_, 2, this);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    // Both views need the same row height, or a code and name would stand beside another
    // employee's figures.
    view_->frozen()->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    const int ch = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    // name shown 20 characters wide; the others as wide as their head or 12 characters
    const int widths[kFixedColumns] = {7, 22, 12, 12, 12};
    for (int c = 0; c < model_->columnCount(); ++c) {
        int w = c < kFixedColumns ? widths[c] : 12;
        // Widths count characters until multiplied by ch. A head of 14 characters gives max(12,
        // 16) = 16, which is 112 pixels when ch is 7. Setting the width on the outer view also
        // reaches the locked columns, through sectionResized.
        w = std::max(w, int(model_->headerData(c, Qt::Horizontal).toString().size()) + 2);
        view_->setColumnWidth(c, w * ch);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(view_);
    const QRect area = ui::workArea();
    resize(std::min(area.width() - 40, 1200), std::min(area.height() - 60, 600));
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
    view_->setFocus();
}

// ---------------------------------------------------------------- runs

namespace {

// No current employee after a checklist run.
void blankEmployee() {
    shell::Globals& g = shell::globals();
    g.xcode = std::string(16, ' ');
    g.xname = std::string(50, ' ');
}

// Ties the progress window to a scope: the destructor finishes it however the block is left. The
// function from callback() holds this object's address, so it must not be called after the block
// ends.
class RunWindow {
public:
    explicit RunWindow(const QString& title) : window_(title, shell::mainWindow()) {}
    ~RunWindow() { window_.finish(); }
    Progress callback() {
        return [this](int done, int total) { window_.step(QStringLiteral("Reading the employees"), done, total); };
    }

private:
    ui::ProgressWindow window_;
};

// `bfyrrep`: the checklist built and shown until the browse is closed.
void runScreen(QWidget* over) {
    shell::globals().xprints = false;
    // Declared outside the block so that it outlives the progress window, which is finished before
    // the browse opens. It stays empty when buildChecklist() returns nothing, and then no browse
    // is shown.
    std::optional<Checklist> list;
    {
        RunWindow progress(QStringLiteral("SALARY CHECKLIST"));
        ui::guarded([&] { list = buildChecklist(certificates::currentContext(), ChecklistRun::Screen, ui::boxes(),
                                                progress.callback()); });
    }
    blankEmployee();
    if (!list) return;
    // A stack object: exec() returns only once the browse is closed, so the slot is filled for
    // just that time. A null `over` leaves the dialog without a parent.
    ChecklistBrowse browse(*list, over);
    browseSlot() = &browse;
    ui::centreInWorkArea(&browse);
    browse.exec();
}

bool runWorkbook() {
    shell::globals().xprints = false;
    bool ran = false;
    {
        RunWindow progress(QStringLiteral("SALARY CHECKLIST"));
        ui::guarded([&] { ran = esaltax(certificates::currentContext(), ui::boxes(), progress.callback()).ran; });
    }
    blankEmployee();
    return ran;
}

// Keeps at most one W per slot. A refused company stops the call before a window is made;
// otherwise a null slot gets a new window and a filled one is only brought forward. W must set
// WA_DeleteOnClose: that is what frees the window and empties the slot for the next call.
template <class W>
void openOnce(QPointer<W>& slot) {
    const std::string fault = certificates::refusedCompany(certificates::currentContext());
    if (!fault.empty()) {
        ui::messagebox(ui::fromCp1252(fault), ui::style::Stop);
        return;
    }
    if (!slot) {
        slot = new W();
        ui::centreInWorkArea(slot);
    }
    ui::bringToFront(slot);
}

QPointer<SalchkWindow>& salchkSlot() {
    static QPointer<SalchkWindow> slot;
    return slot;
}

}  // namespace

// ---------------------------------------------------------------- pyrrep

// A close box and no maximise or minimise button.
ChecklistWindow::ChecklistWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("pyrrep"));
    setWindowTitle(QStringLiteral("Report Window"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Report on"), this));
    auto* row = new QHBoxLayout;
    group_ = new QButtonGroup(this);
    const char* const labels[3] = {"SCREEN", "", "Excel"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(labels[i]), this);
        // The ids are the option numbers that choose() and press() work with, so the order of the
        // labels must match theirs.
        group_->addButton(b, i);
        row->addWidget(b);
        options_.push_back(b);
    }
    row->addStretch(1);
    layout->addLayout(row);
    button_ = new QPushButton(QStringLiteral("View"), this);
    button_->setObjectName(QStringLiteral("cmdprint"));
    button_->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(button_);
    layout->addLayout(bottom);
    options_[2]->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { choose(id); });
    connect(button_, &QPushButton::clicked, this, [this] { press(); });
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    button_->setFocus();
}

void ChecklistWindow::choose(int option) {
    if (option < 0 || option > 2) return;
    options_[size_t(option)]->setChecked(true);
    static const char* const captions[3] = {"View", "PRINT", "Create"};
    button_->setText(QString::fromLatin1(captions[option]));
}

void ChecklistWindow::press() {
    switch (group_->checkedId()) {
        case 0:
            shell::globals().xprints = false;
            // WA_DeleteOnClose deletes the window later, from the event loop and not inside
            // close(), so the next call still runs normally.
            close();
            openOnce(salchkSlot());
            return;
        case 2: {
            // The guard notices if the window is destroyed during the run, and disabling it keeps
            // a second press from starting another run inside this one. The window closes whether
            // or not a workbook was made.
            QPointer<ChecklistWindow> self(this);
            setEnabled(false);
            runWorkbook();
            if (self) self->close();
            return;
        }
        default: return;   // the option without caption prints nothing
    }
}

// ---------------------------------------------------------------- salchk

SalchkWindow::SalchkWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("salchk"));
    setWindowTitle(QStringLiteral("SALARY CHECKLIST"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    button_ = new QPushButton(QStringLiteral("Click Here"), this);
    button_->setDefault(true);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] { runScreen(this); });
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
    button_->setFocus();
}

// A plain QWidget does not close on Esc as a QDialog does, so the key is handled here.
void SalchkWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- openers

void registerChecklistOpeners() {
    shell::registerOpener("pyrrep", [] {
        // the "SALARY CHECKLIST" window of an earlier SCREEN stands on top of every
        // other: it would hide the Report Window opened now, so it goes
        if (QPointer<SalchkWindow>& left = salchkSlot(); left && !openBrowse()) left->close();
        static QPointer<ChecklistWindow> window;
        openOnce(window);
    });
    shell::registerOpener("salchk", [] { openOnce(salchkSlot()); });
    shell::registerOpener("bfyrrep", [] { runScreen(salchkSlot()); });
    shell::registerOpener("esaltax", [] { runWorkbook(); });
    shell::registerOpener("efyrrep", [] {
        shell::globals().xprints = false;
        {
            RunWindow progress(QStringLiteral("SALARY CHECKLIST"));
            ui::guarded([&] { efyrrep(certificates::currentContext(), ui::boxes(), progress.callback()); });
        }
        blankEmployee();
    });
    shell::registerOpener("fyrrep", [] {
        shell::globals().xprints = false;
        ui::guarded([&] { fyrrep(certificates::currentContext(), shell::globals().vtaxstat, ui::boxes()); });
        blankEmployee();
    });
    shell::registerOpener("yrrep", [] {
        std::unique_ptr<report::TextPrinter> printer;
        // Reads xprints where the runs above clear it. A null printer makes yrrep() show the text
        // instead of printing it; the unique_ptr keeps a real one alive until the call is over.
        if (shell::globals().xprints) printer = std::make_unique<report::QtTextPrinter>(shell::mainWindow());
        ui::guarded([&] {
            yrrep(certificates::currentContext(), shell::globals().vtaxstat, printer.get(), ui::boxes());
        });
        blankEmployee();
    });
}

}  // namespace tav::salaryreports
