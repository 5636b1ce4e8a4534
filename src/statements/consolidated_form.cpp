/*
 * Lets the user tick companies and fill in the return's parameters, then starts the writer of the
 * consolidated statement. The constructor remakes the `ccomp` table and fills the grid from it;
 * each tick goes straight back to that table, so the choice passes to the writer through `ccomp`
 * and not through the window. The button checks the boxes, stores the parameters, puts the
 * window's pointer in the shell globals and runs the "cdatf26q" opener, which reads quarter and
 * receipt off the window while it is still open.
 */
#include "statements/consolidated_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "platform/clock/clock.h"
#include "statements/consolidated.h"
#include "statements/parameters_form.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;

std::string listPath() { return paths::join({kit::appFolder(), "ccomp"}); }

// A missing `company` table or a missing row for the code and year gives an empty date, so the
// date box is filled from that instead of an error.
dbf::Date storedReturnDate(const std::string& code, const std::string& year) {
    const std::string path = paths::join({kit::appFolder(), "company"});
    if (!dbf::Table::exists(path)) return {};
    const dbf::Table t = dbf::Table::open(path);
    const std::optional<uint32_t> r = companyRowOf(t, code, year);
    return r ? t.record(*r).date("c_r_date") : dbf::Date();
}

}  // namespace

ConsolidatedWindow::ConsolidatedWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    const shell::Globals& g = shell::globals();
    // Code and year are copied here because the writer changes `xccode` while it reads the ticked
    // companies; storing and refilling must keep to the company the window was opened for.
    code_ = kit::trim(g.xccode);
    year_ = kit::trim(g.xyear);
    setObjectName("cpdatf26q");

    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName("ccomp");
    grid_->setHorizontalHeaderLabels({"X", "Code", "Name of the Company"});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    boxes_ = makeParameterBoxes(this);
    boxes_.output->setEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(boxes_.form);
    layout->addWidget(new QLabel("*Compulsory", this));
    layout->addWidget(boxes_.button);
    status_ = new QLabel(" ", this);
    layout->addWidget(status_);

    // The list is remade before it is opened, so old ticks do not carry over. `recnos_` grows in
    // step with the grid: entry n is the `ccomp` record behind grid row n, which `toggle` relies
    // on. Sorting or removing grid rows would break that match.
    ui::guarded([&] {
        makeCompanyList();
        const dbf::Table t = dbf::Table::open(listPath());
        for (uint32_t r : t.rows()) {
            const int row = grid_->rowCount();
            grid_->insertRow(row);
            const dbf::RecordView v = t.record(r);
            grid_->setItem(row, 0, new QTableWidgetItem(ui::fromCp1252(v.text("cstatecode"))));
            grid_->setItem(row, 1, new QTableWidgetItem(ui::fromCp1252(v.text("ccode"))));
            grid_->setItem(row, 2, new QTableWidgetItem(ui::fromCp1252(v.text("cname"))));
            recnos_.push_back(r);
        }
    });
    if (const auto person = storedPerson(code_, year_)) {
        boxes_.name->setText(ui::fromCp1252(person->name));
        boxes_.designation->setText(ui::fromCp1252(person->designation));
        boxes_.pan->setText(ui::fromCp1252(person->pan));
    }
    boxes_.date->setText(ui::fromCp1252(storedReturnDate(code_, year_).dmy()));
    // Quarter 1 is preset, but a change made by code does not emit `activated`, so the receipt box
    // is not filled here. That happens when the user picks a quarter or leaves the period box.
    boxes_.period->setCurrentIndex(0);

    for (QWidget* w : std::initializer_list<QWidget*>{boxes_.output, boxes_.period, boxes_.name, boxes_.designation,
                                                      boxes_.date, boxes_.button})
        w->installEventFilter(this);
    grid_->installEventFilter(this);
    connect(boxes_.period, qOverload<int>(&QComboBox::activated), this, [this](int) { refillReceipt(); });
    connect(boxes_.output, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { boxes_.button->setText(i == 0 ? "View" : "Print"); });
    connect(boxes_.pan, &QLineEdit::editingFinished, this,
            [this] { boxes_.pan->setText(boxes_.pan->text().toUpper()); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0) toggle(row);
    });
    // the code and name are shown only: the focus stays in the tick column
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        // Setting the cell emits the signal again, this time with column 0, so the handler stops
        // after one more round.
        if (row >= 0 && column != 0) grid_->setCurrentCell(row, 0);
    });
    if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
    grid_->setFocus();

    ui::onFocusCheck(boxes_.button, [this]() -> QWidget* {
        // Just the date and receipt results name a box to go back to; every other result gives
        // null.
        switch (checkParameters(boxes_.values(), clock::today(), year_, ui::boxes(), false)) {
        case ParameterBox::Date: return boxes_.date;
        case ParameterBox::Receipt: return boxes_.receipt;
        default: return nullptr;
        }
    });
    ui::connectChecked(boxes_.button, [this] { run(); });
}

// The box index starts at 0, so index 0 is quarter 1 and index 3 is quarter 4.
int ConsolidatedWindow::quarter() const { return boxes_.period->currentIndex() + 1; }
QString ConsolidatedWindow::receipt() const { return boxes_.receipt->text(); }

void ConsolidatedWindow::toggle(int row) {
    if (row < 0 || row >= int(recnos_.size())) return;
    QTableWidgetItem* tick = grid_->item(row, 0);
    const QString mark = tick->text().trimmed() == "X" ? QString() : QStringLiteral("X");
    // The table is written first and the cell is changed only if that succeeds, so the grid does
    // not show a tick that `ccomp` lacks. The table is opened and closed for each tick, which
    // leaves it free for the writer.
    if (!ui::guarded([&] {
            dbf::Table t = dbf::Table::open(listPath());
            t.replace(recnos_[size_t(row)], "cstatecode", dbf::Value(ui::toCp1252(mark)));
            t.close();
        }))
        return;
    tick->setText(mark);
}

// A stored receipt replaces what the box holds; when none is stored for the quarter, the text
// already there stays.
void ConsolidatedWindow::refillReceipt() {
    ui::guarded([&] {
        if (auto stored = storedReceipt(code_, receiptField(ReturnForm::F26Q, quarter(), year_)))
            boxes_.receipt->setText(ui::fromCp1252(*stored));
    });
}

void ConsolidatedWindow::run() {
    // If the parameters cannot be stored the window stays open with its entries and the writer
    // does not start.
    if (!ui::guarded([&] { storeParameters(ReturnForm::F26Q, boxes_.values(), code_, year_); })) return;
    // Index 0 is "View", any other is printer mode. Both globals must be set before the opener
    // runs, since the opener finds this window through `cpdatf26q`.
    shell::globals().xprints = boxes_.output->currentIndex() != 0;
    shell::globals().cpdatf26q = this;
    shell::runOpener("cdatf26q");
    close();
}

bool ConsolidatedWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (const QString hint = boxes_.hintFor(watched); !hint.isNull()) status_->setText(hint);
    // Leaving the box counts too: tabbing past the preset quarter emits no `activated`, yet its
    // receipt still has to be fetched.
    if (watched == boxes_.period && event->type() == QEvent::FocusOut) refillReceipt();
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && grid_->currentColumn() == 0) {
            toggle(grid_->currentRow());
            // The key ends here, so the table does not handle Enter as well after the tick has
            // turned.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConsolidatedWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void registerConsolidatedOpeners() {
    shell::registerOpener("cdatf26q", [] {
        auto* w = qobject_cast<ConsolidatedWindow*>(shell::globals().cpdatf26q.data());
        // With no window in the globals there is no quarter or receipt to read, so the opener does
        // nothing.
        if (!w) return;
        writeConsolidated26Q(w->quarter(), ui::toCp1252(w->receipt()), ui::boxes());
    });
    shell::registerOpener("cpdatf26q", [] {
        auto* w = new ConsolidatedWindow;
        // Closing frees the window, so callers must not keep a plain pointer to it past `close()`.
        w->setAttribute(Qt::WA_DeleteOnClose);
        shell::globals().cpdatf26q = w;
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
}

}  // namespace tav::statements
