/*
 * Builds the window for salary from other employers and turns its boxes into an OtherEmployer and
 * back. It starts in Add mode; chooseMode() switches to Modify or Delete and shows the list, and
 * pick() loads the chosen row into the boxes. The button then runs act(), which stores or deletes
 * by the mode and closes the window. The mode and the serial live in the shell's globals `xchoice`
 * and `xslno`, so other code can see and change them. Closing by any route recomputes the tax
 * once.
 */
#include "incomeheads/othemp_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "incomeheads/landlord_form.h"
#include "incomeheads/tds16a_form.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/wpstc_format.h"
#include "taxengine/formkit.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

namespace formkit = taxengine::formkit;

namespace {

// A QPointer turns null when the window is destroyed, so it never points at a dead form.
QPointer<OthempForm> open_;

QLineEdit* properBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    // box() finds the edit by this object name, so the names here and those used in entered() and
    // pick() must agree.
    e->setObjectName(name);
    e->setMaxLength(40);
    ui::fitToField(e);
    properOnLeave(e);
    return e;
}

}  // namespace

OthempForm::OthempForm(OtherEmployers logic, QWidget* parent) : QWidget(parent, Qt::Window), logic_(std::move(logic)) {
    setWindowTitle(QString::fromLatin1(kOthempCaption));
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto* tabRow = new QHBoxLayout;
    const char* captions[] = {"Add", "Modify", "Delete"};
    for (int m = 1; m <= 3; ++m) {
        auto* t = new QPushButton(captions[m - 1], this);
        t->setObjectName(QString("tab") + captions[m - 1]);
        t->setCheckable(true);
        // `m` is captured by value; a reference would outlive the loop variable.
        connect(t, &QPushButton::clicked, this, [this, m] { chooseMode(m); });
        tabRow->addWidget(t);
        tabs_[size_t(m - 1)] = t;
    }
    tabRow->addStretch();
    grid->addLayout(tabRow, row++, 0, 1, 2);
    auto put = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(w, row++, 1, Qt::AlignLeft);
    };
    QLineEdit* name = properBox(this, "name");
    put("Name of Employer", name);
    put("Address", properBox(this, "address"));
    put("Town/City", properBox(this, "town"));
    state_ = stateList(this, "state");
    put("State", state_);
    auto* pin = new QLineEdit(this);
    pin->setObjectName("pin");
    pin->setMaxLength(6);
    // Shorter and empty input passes too; entered() turns an empty box into 0, and pick() shows 0
    // as empty again.
    pin->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), pin));
    ui::fitToField(pin, 8);
    put("Pin Code", pin);
    auto* pan = new QLineEdit(this);
    pan->setObjectName("pan");
    pan->setMaxLength(10);
    pan->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]{0,10}"), pan));
    ui::fitToField(pan, 12);
    connect(pan, &QLineEdit::editingFinished, pan, [pan] { pan->setText(pan->text().toUpper()); });
    put("PAN of Employer", pan);
    category_ = new QComboBox(this);
    category_->setObjectName("category");
    for (const char* c : kOthempCategories) category_->addItem(c);
    // Index 2 is stored as category 3, the same default as in OtherEmployer.
    category_->setCurrentIndex(2);
    put("Category", category_);
    QLineEdit* salary = formkit::amountBox(this, "salary");
    ui::fitToField(salary, 12);
    put("Salary", salary);
    QLineEdit* tds = formkit::amountBox(this, "tds");
    ui::fitToField(tds, 12);
    put("TDS", tds);
    QLineEdit* total = formkit::amountBox(this, "total", 12);
    total->setReadOnly(true);
    total->setFocusPolicy(Qt::NoFocus);
    ui::fitToField(total, 14);
    grid->addWidget(new QLabel("TOTAL INCOME CHARGEABLE UNDER \"INCOME FROM SALARIES\"", this), row, 0);
    grid->addWidget(total, row++, 1, Qt::AlignLeft);
    // leaving either box shows the salary as the income chargeable
    for (QLineEdit* e : {salary, tds})
        connect(e, &QLineEdit::editingFinished, this, [salary, total] { total->setText(salary->text()); });
    for (QLineEdit* e : {salary, tds, total}) e->setText("0");

    list_ = rowList(this, {"Particulars", "Amount", "Sl No."});
    list_->hide();
    grid->addWidget(list_, row++, 0, 1, 2);
    // A single click counts only in the name column; activation, such as Enter, counts in any
    // column.
    connect(list_, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (c == 0) pick(r);
    });
    connect(list_, &QTableWidget::cellActivated, this, [this](int r, int) { pick(r); });

    button_ = new QPushButton("Save", this);
    button_->setObjectName("save");
    grid->addWidget(button_, row++, 0, 1, 2, Qt::AlignCenter);
    // Returns null when the name is filled, otherwise the box to correct. The mode is not
    // considered, so a Delete also needs a name, which pick() fills in.
    ui::onFocusCheck(button_, [this, name]() -> QWidget* {
        if (!taxengine::rows::trimmed(ui::toCp1252(name->text())).empty()) return nullptr;
        ui::messagebox(QString::fromLatin1(kOthempNameMissing), ui::style::Exclamation);
        return name;
    });
    ui::connectChecked(button_, [this] { act(); });

    ui::guarded([&] {
        // List row r shows lines_[r]; pick() relies on this, so the list must not be sorted or
        // filtered on its own.
        lines_ = logic_.lines();
        list_->setRowCount(int(lines_.size()));
        for (int r = 0; r < int(lines_.size()); ++r) {
            list_->setItem(r, 0, new QTableWidgetItem(ui::fromCp1252(lines_[size_t(r)].name)));
            auto* amount = new QTableWidgetItem(formkit::rupees(lines_[size_t(r)].amount));
            amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            list_->setItem(r, 1, amount);
            list_->setItem(r, 2, new QTableWidgetItem(QString::number(lines_[size_t(r)].eno)));
        }
    });
    list_->resizeColumnsToContents();
    shell::Globals& g = shell::globals();
    g.xchoice = 1;
    // Only shown to the rest of the program while adding: add() takes the serial from the logic
    // object, not from here.
    g.xslno = logic_.newSerial();
    tabs_[0]->setChecked(true);
    // Add cannot be chosen again in this window: the tab stays disabled and chooseMode() turns
    // mode 1 away.
    tabs_[0]->setEnabled(false);
    if (lines_.empty()) {
        tabs_[1]->setEnabled(false);
        tabs_[2]->setEnabled(false);
    }
    name->setFocus();
}

// Gives null for a name that no edit carries.
QLineEdit* OthempForm::box(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

OtherEmployer OthempForm::entered() const {
    OtherEmployer e;
    e.name = ui::toCp1252(box("name")->text());
    e.address = ui::toCp1252(box("address")->text());
    e.town = ui::toCp1252(box("town")->text());
    std::tie(e.state, e.statePos) = chosenState(state_);
    e.pin = Decimal::parseOrZero(box("pin")->text().toStdString());
    e.pan = ui::toCp1252(box("pan")->text().toUpper());
    // Indexes 0..3 become categories 1..4; pick() does the reverse.
    e.category = category_->currentIndex() + 1;
    e.salary = Decimal::parseOrZero(box("salary")->text().toStdString());
    e.total = Decimal::parseOrZero(box("total")->text().toStdString());
    e.tds = Decimal::parseOrZero(box("tds")->text().toStdString());
    return e;
}

void OthempForm::chooseMode(int mode) {
    // Testing the mode first keeps a value below 1 from indexing before the start of tabs_.
    if (mode < 2 || !tabs_[size_t(mode - 1)]->isEnabled()) return;
    shell::globals().xchoice = mode;
    // A click has already toggled the checkable button, so a second click on the current tab would
    // leave it unchecked; the loop sets all three again.
    for (int m = 1; m <= 3; ++m) tabs_[size_t(m - 1)]->setChecked(m == mode);
    button_->setText(mode == 3 ? "Delete" : "Save");
    list_->show();
    list_->setFocus();
    // A current cell lets the keyboard activate the first row at once.
    if (list_->rowCount() > 0) list_->setCurrentCell(0, 0);
}

void OthempForm::pick(int row) {
    if (row < 0 || row >= int(lines_.size())) return;
    shell::Globals& g = shell::globals();
    g.xslno = lines_[size_t(row)].eno;
    list_->hide();
    std::optional<uint32_t> found;
    // The serial is looked up in the table again. Without a named row for it, the window refuses
    // and closes, which still runs the recomputation.
    ui::guarded([&] { found = logic_.find(g.xslno); });
    if (!found) {
        ui::messagebox(QString::fromLatin1(kOthempOwnRowRefused), ui::style::Stop);
        close();
        return;
    }
    picked_ = *found;
    ui::guarded([&] {
        const OtherEmployer e = logic_.load(picked_);
        box("name")->setText(ui::fromCp1252(e.name));
        box("address")->setText(ui::fromCp1252(e.address));
        box("town")->setText(ui::fromCp1252(e.town));
        showState(state_, e.state, e.statePos);
        box("pin")->setText(e.pin.isZero() ? QString() : QString::number(qlonglong(e.pin.toInt())));
        box("pan")->setText(ui::fromCp1252(e.pan));
        // A stored category outside 1..4, such as 0 in an unfilled row, shows as "Private Sector".
        category_->setCurrentIndex(e.category >= 1 && e.category <= 4 ? e.category - 1 : 2);
        box("salary")->setText(formkit::rupees(e.salary));
        box("total")->setText(formkit::rupees(e.total));
        box("tds")->setText(formkit::rupees(e.tds));
    });
    box("name")->setFocus();
}

// Deleting goes by serial and modifying by the record number from pick(). In Modify mode with
// nothing picked, picked_ is 0 and no row is written; the window closes all the same.
void OthempForm::act() {
    const shell::Globals& g = shell::globals();
    ui::guarded([&] {
        if (g.xchoice == 3) logic_.remove(g.xslno);
        else if (g.xchoice == 2) {
            if (picked_) logic_.modify(picked_, entered());
        } else {
            logic_.add(entered());
        }
    });
    close();
}

void OthempForm::closeEvent(QCloseEvent* e) {
    if (!closing_) {
        // Set before the work starts, because a message box runs its own event loop and a second
        // close event may arrive meanwhile; that one is simply accepted.
        closing_ = true;
        ui::guarded([&] {
            for (const std::string& m : logic_.close()) ui::messagebox(ui::fromCp1252(m), ui::style::Exclamation);
        });
        releaseSalaryForm();
    }
    e->accept();
}

OthempForm* openOthemp() { return openWindow(open_, OtherEmployers(windowRun())); }

}  // namespace tav::incomeheads
