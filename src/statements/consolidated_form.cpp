#include "statements/consolidated_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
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

namespace tav::statements {

namespace {

namespace kit = company::kit;

std::string listPath() { return paths::join({kit::appFolder(), "ccomp"}); }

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
    output_ = new QComboBox(this);
    output_->setObjectName("cmbprn");
    output_->addItems({"Screen", "Printer"});
    period_ = new QComboBox(this);
    period_->setObjectName("vperiod");
    for (const char* p : kPeriods) period_->addItem(p);
    auto line = [this](const char* name, int length) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(length);
        return e;
    };
    name_ = line("vc_r_per", 75);
    designation_ = line("vc_r_des", 20);
    date_ = line("vc_r_date", 10);
    date_->setInputMask("99/99/9999");
    pan_ = line("vc_r_pan", 75);
    receipt_ = line("acknno", 15);
    receipt_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,15}"), receipt_));
    button_ = new QPushButton("View", this);
    button_->setObjectName("cmdprint");

    auto* formLayout = new QFormLayout;
    formLayout->addRow("Report on", output_);
    formLayout->addRow("Period Ended", period_);
    formLayout->addRow("Name of Person deducting tax", name_);
    formLayout->addRow("Designation", designation_);
    formLayout->addRow("Date of Return", date_);
    formLayout->addRow("PAN of Person deducting tax", pan_);
    formLayout->addRow("Previous Quarter\nAcknowledgement Number", receipt_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(formLayout);
    layout->addWidget(new QLabel("*Compulsory", this));
    layout->addWidget(button_);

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
        name_->setText(ui::fromCp1252(person->name));
        designation_->setText(ui::fromCp1252(person->designation));
        pan_->setText(ui::fromCp1252(person->pan));
    }
    date_->setText(ui::fromCp1252(storedReturnDate(code_, year_).dmy()));
    period_->setCurrentIndex(0);

    period_->installEventFilter(this);
    grid_->installEventFilter(this);
    connect(period_, qOverload<int>(&QComboBox::activated), this, [this](int) { refillReceipt(); });
    connect(output_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { button_->setText(i == 0 ? "View" : "Print"); });
    connect(pan_, &QLineEdit::editingFinished, this, [this] { pan_->setText(pan_->text().toUpper()); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0) toggle(row);
    });
    // the code and name are shown only: the focus stays in the tick column
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row >= 0 && column != 0) grid_->setCurrentCell(row, 0);
    });
    if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
    grid_->setFocus();

    ui::onFocusCheck(button_, [this]() -> QWidget* {
        switch (checkParameters(values(), clock::today(), year_, false)) {
        case ParameterBox::Date: return date_;
        case ParameterBox::Receipt: return receipt_;
        default: return nullptr;
        }
    });
    ui::connectChecked(button_, [this] { run(); });
}

int ConsolidatedWindow::quarter() const { return period_->currentIndex() + 1; }
QString ConsolidatedWindow::receipt() const { return receipt_->text(); }

void ConsolidatedWindow::toggle(int row) {
    if (row < 0 || row >= int(recnos_.size())) return;
    QTableWidgetItem* tick = grid_->item(row, 0);
    const QString mark = tick->text().trimmed() == "X" ? QString() : QStringLiteral("X");
    if (!ui::guarded([&] {
            dbf::Table t = dbf::Table::open(listPath());
            t.replace(recnos_[size_t(row)], "cstatecode", dbf::Value(ui::toCp1252(mark)));
            t.close();
        }))
        return;
    tick->setText(mark);
}

void ConsolidatedWindow::refillReceipt() {
    ui::guarded([&] {
        if (auto stored = storedReceipt(code_, receiptField(ReturnForm::F26Q, quarter(), year_)))
            receipt_->setText(ui::fromCp1252(*stored));
    });
}

ParameterValues ConsolidatedWindow::values() const {
    ParameterValues v;
    v.quarter = quarter();
    v.personName = ui::toCp1252(name_->text());
    v.designation = ui::toCp1252(designation_->text());
    v.pan = ui::toCp1252(pan_->text().toUpper());
    v.receipt = ui::toCp1252(receipt_->text());
    v.returnDate = dbf::Date::fromDmy(ui::toCp1252(date_->text())).value_or(dbf::Date());
    return v;
}

void ConsolidatedWindow::run() {
    if (!ui::guarded([&] { storeParameters(ReturnForm::F26Q, values(), code_, year_); })) return;
    shell::globals().xprints = output_->currentIndex() != 0;
    shell::globals().cpdatf26q = this;
    shell::runOpener("cdatf26q");
    close();
}

bool ConsolidatedWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == period_ && event->type() == QEvent::FocusOut) refillReceipt();
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && grid_->currentColumn() == 0) {
            toggle(grid_->currentRow());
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
        if (!w) return;
        writeConsolidated26Q(w->quarter(), ui::toCp1252(w->receipt()));
    });
    shell::registerOpener("cpdatf26q", [] {
        auto* w = new ConsolidatedWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        shell::globals().cpdatf26q = w;
        ui::centreOnScreen(w);
        ui::bringToFront(w);
    });
}

}  // namespace tav::statements
