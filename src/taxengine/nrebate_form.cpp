/*
 * Lets the user enter, change and delete the 80C items through a RebateBook, which does the
 * storing and qualifying. The buttons pass through change, which runs one step on the book and, if
 * it succeeds, refreshes the grid and total and returns to adding. Clicking a nature cell picks
 * that item for Modify or Delete, while text typed into a cell goes straight to setCell. While the
 * form is open the ded1 window is disabled, and closeEvent enables it again.
 */
#include "taxengine/nrebate_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "taxengine/formkit.h"
#include "taxengine/nsc_form.h"

namespace tav::taxengine {

namespace {
// Indexed by grid column to name the field for setCell, so the order must match the headings and
// the cells filled in refresh.
constexpr const char* kGridFields[] = {"nature", "type", "amt_inv", "qlfy_amt"};
void say(const std::string& text) { ui::messagebox(ui::fromCp1252(text), ui::style::Information); }
}  // namespace

RebateForm::RebateForm(Run run, QWidget* parent) : QWidget(parent, Qt::Window), book_(std::move(run)) {
    setWindowTitle(kRebateCaption);
    // Opened before the widgets are built, because a year without tax rules throws here;
    // openRebateForm runs the constructor under guarded for that reason.
    book_.open();
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Deduction u/s 80C", this), 0, 0, 1, 4);
    grid->addWidget(new QLabel("Type", this), 1, 0);
    grid->addWidget(new QLabel("Nature of Investment", this), 1, 1);
    grid->addWidget(new QLabel("Amount Invested", this), 1, 2);
    grid->addWidget(new QLabel("Qualify Amount", this), 1, 3);
    kinds_ = new QComboBox(this);
    // The list follows kRebateKinds, so a kind's index is its type less one.
    for (const char* k : kRebateKinds) kinds_->addItem(QString::fromLatin1(k));
    nature_ = new QLineEdit(this);
    nature_->setMaxLength(40);
    amount_ = formkit::amountBox(this, "amount");
    qualified_ = formkit::amountBox(this, "qualified");
    qualified_->setReadOnly(true);
    grid->addWidget(kinds_, 2, 0);
    grid->addWidget(nature_, 2, 1);
    grid->addWidget(amount_, 2, 2);
    grid->addWidget(qualified_, 2, 3);
    add_ = new QPushButton("Add", this);
    modify_ = new QPushButton("Modify", this);
    delete_ = new QPushButton("Delete", this);
    cancel_ = new QPushButton("Cancel", this);
    int col = 0;
    for (QPushButton* b : {add_, modify_, delete_, cancel_}) grid->addWidget(b, 3, col++);
    grid_ = new QTableWidget(this);
    grid_->setColumnCount(4);
    grid_->setHorizontalHeaderLabels({"Nature of Investment", "Type", "Amount Invested", "Qualify Amount"});
    grid_->verticalHeader()->hide();
    // the columns share the grid's width, so that no heading is cut
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->addWidget(grid_, 4, 0, 1, 4);
    grid->addWidget(new QLabel("D e d u c t i o n", this), 5, 2);
    total_ = new QLineEdit(this);
    total_->setReadOnly(true);
    total_->setAlignment(Qt::AlignRight);
    grid->addWidget(total_, 5, 3);

    // activated is emitted for the user's choice and not for setCurrentIndex, so adding, clickRow
    // and chooseKind can set the list without setting this off.
    connect(kinds_, &QComboBox::activated, this, [this](int i) { chooseKind(i); });
    // Gives null for a permitted kind; for the provident fund it resets the entry and gives the
    // kind list.
    ui::onFocusCheck(add_, [this]() -> QWidget* {
        if (kinds_->currentIndex() + 1 != kProvidentFundKind) return nullptr;
        say(kCantAddProvident);
        nature_->clear();
        amount_->setText("0");
        qualified_->setText("0");
        return kinds_;
    });
    ui::connectChecked(add_, [this] { add(); });
    connect(modify_, &QPushButton::clicked, this, [this] { modifyItem(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteItem(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0) clickRow(row);
    });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        // itemChanged also fires when refresh fills the cells; without the flag the form would
        // write its own values back to the table.
        if (filling_ || i->row() >= int(book_.items().size())) return;
        std::optional<std::string> fault;
        const int no = book_.items()[size_t(i->row())].no;
        if (!ui::guarded([&] { fault = book_.setCell(no, kGridFields[i->column()], ui::toCp1252(i->text())); })) return;
        if (fault) say(*fault);
        // Runs after a refusal too, so the rejected text gives way to the stored value.
        refresh();
    });
    refresh();
    total_->setText(formkit::rupees(book_.total()));
    adding(2);
    if (shell::globals().ded1) shell::globals().ded1->setEnabled(false);
}

void RebateForm::refresh() {
    filling_ = true;
    const auto& items = book_.items();
    grid_->setRowCount(int(items.size()));
    for (int r = 0; r < int(items.size()); ++r) {
        const RebateItem& i = items[size_t(r)];
        grid_->setItem(r, 0, new QTableWidgetItem(ui::fromCp1252(i.nature)));
        grid_->setItem(r, 1, new QTableWidgetItem(QString::number(i.type)));
        grid_->setItem(r, 2, new QTableWidgetItem(formkit::rupees(i.amt_inv)));
        grid_->setItem(r, 3, new QTableWidgetItem(formkit::rupees(i.qlfy_amt)));
    }
    filling_ = false;
}

// Puts the form in its state for a new item. The kind counts from 1, so adding(2) selects index 1,
// life insurance.
void RebateForm::adding(int kind) {
    add_->setEnabled(true);
    modify_->setEnabled(false);
    delete_->setEnabled(false);
    kinds_->setCurrentIndex(kind - 1);
    nature_->clear();
    amount_->clear();
    qualified_->clear();
    kinds_->setFocus();
}

RebateEntry RebateForm::entry() const {
    RebateEntry e;
    e.type = kinds_->currentIndex() + 1;
    e.nature = ui::toCp1252(nature_->text());
    // An amount that cannot be read becomes -1 so that the book's check refuses it, whereas an
    // unreadable qualified amount counts as 0. With no kind selected the index is -1, giving type
    // 0, which is refused as well.
    e.amount = formkit::amountIn(amount_).value_or(Decimal(-1));
    e.qualified = formkit::amountIn(qualified_).value_or(Decimal());
    return e;
}

// The provident fund is turned away at once and the accrued-interest kind opens its own form; the
// others go on to the nature box.
void RebateForm::chooseKind(int index) {
    kinds_->setCurrentIndex(index);
    if (index + 1 == kProvidentFundKind) {
        say(kCantAddProvident);
        kinds_->setFocus();
    } else if (index + 1 == kNscInterestKind) {
        openNscForm();
    } else {
        nature_->setFocus();
    }
}

void RebateForm::clickRow(int row) {
    if (row < 0 || row >= int(book_.items().size())) return;
    RebateEntry e;
    std::optional<std::string> fault = book_.pick(book_.items()[size_t(row)].no, &e);
    if (fault) {
        say(*fault);
        // Of pick's faults, the provident fund refusal closes the window; an item not found leaves
        // it open.
        if (*fault == kCantModifyProvident) close();
        return;
    }
    add_->setEnabled(false);
    modify_->setEnabled(true);
    delete_->setEnabled(true);
    kinds_->setCurrentIndex(e.type - 1);
    nature_->setText(ui::fromCp1252(e.nature));
    amount_->setText(formkit::rupees(e.amount));
    qualified_->setText(formkit::rupees(e.qualified));
    // The picked number is put in the globals before the NSC form may open below.
    shell::globals().xslno = book_.picked();
    if (e.type == kNscInterestKind) openNscForm();
    else nature_->setFocus();
}

// Runs a change of the items; on success the grid and total follow and the form
// goes back to adding.
void RebateForm::change(const std::function<std::optional<std::string>()>& step) {
    std::optional<std::string> fault;
    // An exception leaves fault empty, so guarded's own result has to be tested first.
    if (!ui::guarded([&] { fault = step(); })) return;
    // A refused step returns before adding clears the boxes, so the user can correct what was
    // typed.
    if (fault) {
        say(*fault);
        return;
    }
    refresh();
    total_->setText(formkit::rupees(book_.total()));
    adding(2);
}

void RebateForm::add() {
    change([this] { return book_.add(entry()); });
}

void RebateForm::modifyItem() {
    change([this] { return book_.modify(entry()); });
}

void RebateForm::deleteItem() {
    // remove reports no fault, so an empty one is returned to fit the shape change expects.
    change([this] {
        book_.remove();
        return std::optional<std::string>();
    });
}

void RebateForm::cancel() { adding(1); }

// Fills the boxes from the NSC hand-over without storing anything; the item is saved when the user
// presses the button that gets the focus, Add for a new item or Modify for a picked one.
void RebateForm::takeNsc(const NscHandOver& h) {
    nature_->setText(kNscNature);
    amount_->setText(formkit::rupees(h.for80C));
    say(h.message());
    (h.adding ? add_ : modify_)->setFocus();
}

void RebateForm::closeEvent(QCloseEvent* e) {
    if (shell::globals().ded1) {
        shell::globals().ded1->setEnabled(true);
        shell::globals().ded1->activateWindow();
    }
    // Cleared only if it still points to this window, so the pointer of another one opened since
    // is kept.
    if (shell::globals().nrebate == this) shell::globals().nrebate = nullptr;
    e->accept();
}

RebateForm* openRebateForm() {
    shell::Globals& g = shell::globals();
    RebateForm* w = nullptr;
    // If construction fails, the function returns before the globals are given a window.
    if (!ui::guarded([&] { w = new RebateForm(formkit::currentRun()); })) return nullptr;
    // Qt deletes the window after closing, which is why closeEvent takes it out of the globals.
    w->setAttribute(Qt::WA_DeleteOnClose);
    g.nrebate = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

}  // namespace tav::taxengine
