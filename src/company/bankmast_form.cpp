#include "company/bankmast_form.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

#include "platform/dbf/table.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/text.h"
#include "schema/schema.h"

namespace tav::company {

bool showBankFaults(const BankFaults& f) {
    if (f.ok()) return true;
    ui::messagebox(f.text(), ui::style::Exclamation);
    return false;
}

namespace {

using ui::guarded;

std::string textOf(const QLineEdit* box) { return ui::toCp1252(box->text().trimmed()); }

}  // namespace

BankMasterWindow::BankMasterWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("bankmaster");
    setWindowTitle("Bank Master");
    code_ = new QLineEdit(this);
    code_->setObjectName("vbank_code");
    code_->setMaxLength(kBankCodeLength);
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), code_));
    name_ = new QLineEdit(this);
    name_->setObjectName("vbank_name");
    name_->setMaxLength(kBankTextLength);
    address_ = new QLineEdit(this);
    address_->setObjectName("vbank_add1");
    address_->setMaxLength(kBankTextLength);
    add_ = new QPushButton("Addition", this);
    modify_ = new QPushButton("Modify", this);
    delete_ = new QPushButton("Delete", this);
    cancel_ = new QPushButton("Cancel", this);
    modifyDelete_ = new QPushButton("Modify / Delete", this);
    listOnly_ = new QPushButton("F1  - List of Banks", this);
    grid_ = new QTableView(this);
    grid_->setObjectName("brGrid");
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setWordWrap(false);
    // about eight banks at a time, each name and address whole
    grid_->setMinimumHeight(grid_->horizontalHeader()->sizeHint().height() +
                            8 * grid_->verticalHeader()->defaultSectionSize() + 2 * grid_->frameWidth());
    grid_->hide();
    for (QLineEdit* e : {code_, name_, address_}) ui::fitToField(e);

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel("Bank Code   ( BSR )", this), 0, 0);
    boxes->addWidget(code_, 0, 1);
    boxes->addWidget(new QLabel("Bank Name", this), 1, 0);
    boxes->addWidget(name_, 1, 1);
    boxes->addWidget(new QLabel("Address", this), 2, 0);
    boxes->addWidget(address_, 2, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, modify_, delete_, cancel_, modifyDelete_, listOnly_}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    layout->addWidget(grid_);
    setTabOrder(code_, name_);
    setTabOrder(name_, address_);
    setTabOrder(address_, add_);

    ui::onFocusCheck(add_, [this]() -> QWidget* {
        const BankFaults f = checkBankAddition(textOf(code_), textOf(name_));
        if (showBankFaults(f)) return nullptr;
        return f.focus == BankBox::Code ? code_ : name_;
    });
    auto nameCheck = [this]() -> QWidget* { return showBankFaults(checkBankName(textOf(name_))) ? nullptr : name_; };
    ui::onFocusCheck(modify_, nameCheck);
    ui::onFocusCheck(delete_, nameCheck);
    ui::connectChecked(add_, [this] { onAdd(); });
    ui::connectChecked(modify_, [this] { onModify(); });
    ui::connectChecked(delete_, [this] { onDelete(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reset(ListAfter::Hidden); });
    connect(listOnly_, &QPushButton::clicked, this, [this] {
        grid_->setEnabled(false);
        grid_->show();
        code_->setFocus(Qt::OtherFocusReason);
    });
    connect(modifyDelete_, &QPushButton::clicked, this, [this] {
        grid_->setEnabled(true);
        grid_->show();
        grid_->setFocus(Qt::OtherFocusReason);
        if (model_ && model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, grid_, &QWidget::show);
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0) pickRow(i.row(), false);
    });
    grid_->installEventFilter(this);
    name_->installEventFilter(this);
    address_->installEventFilter(this);

    modify_->setEnabled(false);
    delete_->setEnabled(false);
    code_->setFocus();
}

BankMasterWindow::~BankMasterWindow() = default;

bool BankMasterWindow::load() {
    return guarded([&] {
        const std::string path = bankmastPath();
        if (!dbf::Table::exists(path)) schema::createTable(schema::table("bankmast", schema::Folder::App), path, true);
        auto model = std::make_unique<ui::TableModel>(
            path, std::vector<ui::TableModel::Column>{
                      {"bankcode", "Bank Code"}, {"bank_name", "Bank Name"}, {"bank_add1", "Address"}});
        model->refresh();
        grid_->setModel(model.get());
        model_ = std::move(model);
        const int widths[] = {kBankCodeLength + 2, kBankTextLength, kBankTextLength};
        int total = 2 * grid_->frameWidth() + grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_);
        for (int c = 0; c < 3; ++c) {
            grid_->horizontalHeader()->resizeSection(c, ui::widthForChars(grid_, widths[c]));
            total += grid_->horizontalHeader()->sectionSize(c);
        }
        grid_->setMinimumWidth(total);
    });
}

bool BankMasterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex i = grid_->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && i.isValid() && i.column() == 0) {
            pickRow(i.row(), true);
            return true;
        }
    }
    if ((watched == name_ || watched == address_) && event->type() == QEvent::FocusOut) {
        auto* box = static_cast<QLineEdit*>(watched);
        box->setText(ui::fromCp1252(properCase(ui::toCp1252(box->text()))));
    }
    return QWidget::eventFilter(watched, event);
}

void BankMasterWindow::pickRow(int row, bool hideList) {
    if (!model_ || row < 0 || row >= model_->rowCount()) return;
    code_->setText(model_->data(model_->index(row, 0)).toString());
    name_->setText(model_->data(model_->index(row, 1)).toString());
    address_->setText(model_->data(model_->index(row, 2)).toString());
    if (hideList) grid_->hide();
    modify_->setEnabled(true);
    delete_->setEnabled(true);
    add_->setEnabled(false);
    code_->setEnabled(false);
    name_->setFocus(Qt::OtherFocusReason);
}

void BankMasterWindow::refreshList() {
    if (model_) guarded([&] { model_->refresh(); });
}

void BankMasterWindow::reset(ListAfter after) {
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    add_->setEnabled(true);
    code_->setEnabled(true);
    for (QLineEdit* box : {code_, name_, address_}) box->clear();
    refreshList();
    code_->setFocus(Qt::OtherFocusReason);
    if (after == ListAfter::Hidden) grid_->hide();
    if (after == ListAfter::Shown) grid_->show();
}

void BankMasterWindow::onAdd() {
    if (!guarded([&] { addBank({textOf(code_), properCase(textOf(name_)), properCase(textOf(address_))}); })) return;
    reset(ListAfter::Hidden);
}

void BankMasterWindow::onModify() {
    if (!guarded([&] { modifyBank({textOf(code_), properCase(textOf(name_)), properCase(textOf(address_))}); })) return;
    reset(ListAfter::Shown);
}

void BankMasterWindow::onDelete() {
    if (!guarded([&] { deleteBank(textOf(code_)); })) return;
    reset(ListAfter::AsItWas);
}

}  // namespace tav::company
