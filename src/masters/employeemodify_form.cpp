#include "masters/employeemodify_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

#include "masters/employee_form.h"
#include "platform/paths/paths.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/text.h"

namespace tav::masters {

namespace {

using ui::guarded;

QTableView* listView(QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    // each column as wide as its longest entry (the names whole), the last one to the edge
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

// The columns of the list: name then code, or code then name.
std::vector<ui::TableModel::Column> columnsFor(ListOrder order) {
    if (order == ListOrder::Code) return {{"code", "Code"}, {"name", "Name"}};
    return {{"name", "Name"}, {"code", "Code"}};
}

void selectFirst(QTableView* view) {
    if (view->model() && view->model()->rowCount() > 0) view->selectRow(0);
    view->setFocus(Qt::OtherFocusReason);
}

QComboBox* searchList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->addItems({"NAME", "CODE"});
    return list;
}

}  // namespace

// ---------------------------------------------------------------- Modify / Delete

EmployeeModifyForm::EmployeeModifyForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("empmastmd");
    setWindowTitle("EMPLOYEE");

    list_ = listView(this);
    // room for a name of 30 characters and its code
    list_->setMinimumWidth(ui::widthForChars(list_, 36));
    searchBy_ = searchList(this);
    boxes_ = new EmployeeBoxes(EmployeeBoxes::Mode::Modify, this);
    modify_ = new QPushButton("Modify", this);
    delete_ = new QPushButton("Delete", this);
    cancel_ = new QPushButton("Cancel", this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Click to Modify / Delete", this));
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel("Search By", this));
    search->addWidget(searchBy_);
    left->addLayout(search);
    left->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(modify_);
    buttons->addWidget(delete_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(boxes_);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);

    ui::onFocusCheck(modify_, [this]() -> QWidget* {
        if (QWidget* bad = boxes_->badDate()) return bad;
        EmployeeEntry e = boxes_->entry();
        EmployeeBox fault = EmployeeBox::List;
        if (!guarded([&] { fault = checkModifyEmployee(e, ui::boxes()); })) return list_;
        boxes_->takeBack(e);
        return fault == EmployeeBox::List ? list_ : boxes_->box(fault);
    });
    ui::connectChecked(modify_, [this] { onModify(); });
    ui::onFocusCheck(delete_, [this]() -> QWidget* {
        EmployeeBox fault = EmployeeBox::List;
        if (!guarded([&] { fault = checkDeleteEmployee(boxes_->entry().code, ui::boxes()); })) return list_;
        if (fault == EmployeeBox::None) return nullptr;
        clearForm();
        return list_;
    });
    ui::connectChecked(delete_, [this] { onDelete(); });
    connect(cancel_, &QPushButton::clicked, this, &EmployeeModifyForm::onCancel);
    connect(list_, &QTableView::clicked, this, [this](const QModelIndex& index) { pickRow(index.row()); });
    connect(searchBy_, &QComboBox::currentIndexChanged, this,
            [this](int i) { showList(i == 1 ? ListOrder::Code : ListOrder::Name); });

    boxes_->presetLists(2);
    boxes_->clearBoxes();
}

EmployeeModifyForm::~EmployeeModifyForm() = default;

bool EmployeeModifyForm::load() {
    if (!guarded([] { refillEmployeeList(ListOrder::Name, true); })) return false;
    order_ = ListOrder::Name;
    bool shown = false;
    guarded([&] {
        auto model = std::make_unique<ui::TableModel>(zarelTable("otass"), columnsFor(order_), "name");
        model->refresh();
        list_->setModel(model.get());
        model_ = std::move(model);
        shown = true;
    });
    if (shown) selectFirst(list_);
    return shown;
}

void EmployeeModifyForm::showList(ListOrder order) {
    order_ = order;
    redraw();
}

void EmployeeModifyForm::redraw() {
    guarded([&] {
        auto model = std::make_unique<ui::TableModel>(zarelTable("otass"), columnsFor(order_),
                                                      order_ == ListOrder::Code ? "code" : "name");
        model->refresh();
        list_->setModel(model.get());
        model_ = std::move(model);
    });
    selectFirst(list_);
}

void EmployeeModifyForm::clearForm() { boxes_->clearBoxes(); }

void EmployeeModifyForm::pickRow(int row) {
    if (!model_ || row < 0 || row >= model_->rowCount()) return;
    const int codeColumn = order_ == ListOrder::Code ? 0 : 1;
    const std::string code = ui::toCp1252(model_->data(model_->index(row, codeColumn)).toString().trimmed());
    clearForm();
    guarded([&] { boxes_->showEntry(pickEmployee(code)); });
}

void EmployeeModifyForm::onModify() {
    const EmployeeEntry e = boxes_->entry();
    if (detail::codeOf(e.code).empty()) return;
    if (!guarded([&] { modifyEmployee(e); })) return;
    clearForm();
    redraw();
}

void EmployeeModifyForm::onDelete() {
    const std::string code = boxes_->entry().code;
    bool deleted = false;
    if (!detail::codeOf(code).empty()) guarded([&] { deleted = deleteEmployee(code, ui::boxes()); });
    clearForm();
    if (deleted) redraw();
    else list_->setFocus(Qt::OtherFocusReason);
}

void EmployeeModifyForm::onCancel() {
    clearForm();
    list_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- read-only list

EmployeeListWindow::EmployeeListWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("empselc_new");
    setWindowTitle("Employee");
    list_ = listView(this);
    searchBy_ = searchList(this);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel("List of Employee(s)", this);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel("Search By", this));
    search->addWidget(searchBy_);
    layout->addLayout(search);
    layout->addWidget(list_);
    connect(searchBy_, &QComboBox::currentIndexChanged, this,
            [this](int i) { fill(i == 1 ? ListOrder::Code : ListOrder::Name); });
}

EmployeeListWindow::~EmployeeListWindow() = default;

bool EmployeeListWindow::load() { return fill(ListOrder::Name); }

bool EmployeeListWindow::fill(ListOrder order) {
    return guarded([&] {
        refillEmployeeList(order, false);
        // the rows are stored in the order asked for
        auto model = std::make_unique<ui::TableModel>(zarelTable("otass"), columnsFor(order));
        model->refresh();
        list_->setModel(model.get());
        model_ = std::move(model);
        selectFirst(list_);
    });
}

void EmployeeListWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tav::masters
