/*
 * Runs the window that links salary tax to challans. A double-click on a challan sets the working
 * challan, limits the month list to that challan's quarter and goes straight on to list the
 * employees of one month. A double-click on an employee calls linkSalary, after which both lists
 * are read again from the tables. The working challan and month are the state these steps share,
 * and refilling the challan list clears the working challan once it has no balance left. Nothing
 * can be linked until a challan and then a month are set.
 */
#include "ledger/sadjust_form.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QStandardItemModel>

#include <algorithm>
#include <QVBoxLayout>

#include "ledger/adjust_form.h"
#include "ledger/cansal_form.h"
#include "ledger/sunadjust_form.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::ledger {

namespace {

const char* const kChooseChallan = "Double-click a challan of the list first: its balance is what is adjusted.";

void say(const std::string& text, int icon) { ui::messagebox(ui::fromCp1252(text), ui::style::Ok + icon); }

// The list lines are padded text, so they line up with the headings only while both use this same
// fixed-pitch font.
QFont fixedPitch() {
    QFont f("Courier");
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(8);
    return f;
}

}  // namespace

SalaryAdjustWindow::SalaryAdjustWindow(QWidget* parent) : QWidget(parent) {
    shell::Globals& g = shell::globals();
    g.xsec = kSalarySection;
    // The year is copied once, so every later read and link of this window stays on it even if the
    // global year changes.
    year_ = g.xyear;
    setWindowTitle(QString("Adjustment of Tax Deducted with Deposits - Sec(%1)").arg(kSalarySection));
    challans_ = new QListWidget(this);
    employees_ = new QListWidget(this);
    for (QListWidget* l : {challans_, employees_}) {
        l->setFont(fixedPitch());
        l->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    monthLabel_ = new QLabel("Select Month", this);
    months_ = new QComboBox(this);
    for (int m = 1; m <= 12; ++m) months_->addItem(QString::fromStdString(monthLine(m)));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Click on the Document Number you want to adjust than click on the Tax Deducted "
                                 "Amount which are to be adjusted",
                                 this));
    layout->addWidget(new QLabel("Amount Deposited", this));
    // headings over the columns of the fixed-width lines
    auto* heads = new QLabel("Document  |Deposit   |Deposit   |Unadjusted|Interest  |Month\n"
                             "No        |Date      |Amount    |Deposit   |          |(FY)",
                             this);
    heads->setFont(fixedPitch());
    layout->addWidget(heads);
    layout->addWidget(challans_);
    layout->addWidget(monthLabel_);
    layout->addWidget(months_);
    layout->addWidget(new QLabel("Tax Deducted", this));
    layout->addWidget(new QLabel("(Pending for Adjustment)", this));
    auto* empHeads = new QLabel("Code      |    Amount|Employee Name", this);
    empHeads->setFont(fixedPitch());
    layout->addWidget(empHeads);
    layout->addWidget(employees_);
    monthLabel_->hide();
    months_->hide();
    // The employee list stays disabled until chooseMonth has filled it for a valid month.
    employees_->setEnabled(false);

    connect(challans_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { chooseChallan(challans_->row(item)); });
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, which is why
    // chooseChallan has to call chooseMonth itself.
    connect(months_, qOverload<int>(&QComboBox::activated), this, &SalaryAdjustWindow::chooseMonth);
    connect(employees_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { linkRow(employees_->row(item)); });

    ui::guarded([] { prepareSalaryEmployees(); });
    ui::guarded([&] {
        // This counts fully linked challans too, so it can be true while the challan list, which
        // shows only those with a balance, is empty.
        hasDeposits_ = !salaryLinkedLines(year_).empty();
        fillChallans();
    });
    challans_->setFocus();
}

// Rebuilds the list and finds the working challan again by its number, since row positions shift
// when another challan drops out.
void SalaryAdjustWindow::fillChallans() {
    challans_->clear();
    int select = -1;
    for (const SalaryChallanLine& l : salaryChallanLines(year_)) {
        // The count is taken before the line is added, so it equals the row the line is about to
        // get.
        if (challan_ && l.dno == *challan_) select = challans_->count();
        challans_->addItem(ui::fromCp1252(l.text));
    }
    // a challan that is now fully linked has left the list
    if (select >= 0) challans_->setCurrentRow(select);
    else challan_.reset();
}

// Takes the challan number back from the displayed line. For a challan of month 5 the quarter is
// 4, 5 and 6, so positions 3 to 5 stay readable and the list opens on position 4. The employees
// are cleared first so that none from the previous challan stay on show.
void SalaryAdjustWindow::chooseChallan(int row) {
    if (row < 0 || row >= challans_->count()) return;
    employees_->clear();
    const std::string line = ui::toCp1252(challans_->item(row)->text());
    const std::string dno = readSalaryChallanNumber(line);
    if (dno.empty()) return;
    // This must be set before challanMonth() is called, because that looks the month up by the
    // working challan.
    challan_ = dno;
    const std::array<int, 3> quarter = quarterMonths(challanMonth());
    auto* model = qobject_cast<QStandardItemModel*>(months_->model());
    for (int i = 0; i < 12; ++i) {
        const bool in = std::find(quarter.begin(), quarter.end(), i + 1) != quarter.end();
        // Months outside the quarter are dashed out rather than removed, so that a position plus
        // one is still the month number.
        months_->setItemText(i, in ? QString::fromStdString(monthLine(i + 1)) : QString("------------"));
        if (model) model->item(i)->setEnabled(in);
    }
    // the list opens on the challan's own month (a month 0 on the quarter's first),
    // with that month's employees listed at once
    const int month = challanMonth();
    const int open = std::find(quarter.begin(), quarter.end(), month) != quarter.end() ? month : quarter[0];
    months_->setCurrentIndex(open - 1);
    monthLabel_->show();
    months_->show();
    chooseMonth(open - 1);
    months_->setFocus();
}

// Looks the month up afresh among the challans that still have a balance. A challan no longer
// there gives 0, which quarterMonths treats as the first quarter.
int SalaryAdjustWindow::challanMonth() const {
    if (!challan_) return 0;
    for (const SalaryChallanLine& l : salaryChallanLines(year_))
        if (l.dno == *challan_) return l.month;
    return 0;
}

void SalaryAdjustWindow::chooseMonth(int index) {
    if (!challan_) {
        say(kChooseChallan, ui::style::Information);
        challans_->setFocus();
        return;
    }
    const std::array<int, 3> quarter = quarterMonths(challanMonth());
    // The quarter is tested again here, so a position outside it changes neither the month nor the
    // employee list.
    if (std::find(quarter.begin(), quarter.end(), index + 1) == quarter.end()) return;
    month_ = index + 1;
    shell::globals().xmnth = month_;
    ui::guarded([&] { fillEmployees(); });
    employees_->setEnabled(true);
}

void SalaryAdjustWindow::fillEmployees() {
    employees_->clear();
    for (const PendingEmployee& e : pendingEmployees(year_, month_)) employees_->addItem(ui::fromCp1252(e.text));
}

// Links one employee's tax to the working challan. With 500 pending and a balance of 300,
// linkSalary links 300: the employee stays listed with 200, while the challan leaves its list and
// the month controls are hidden.
void SalaryAdjustWindow::linkRow(int row) {
    if (row < 0 || row >= employees_->count()) return;
    if (!challan_) {
        // the challan of the last link was used up and has left the list
        say(kChooseChallan, ui::style::Information);
        challans_->setFocus();
        return;
    }
    if (month_ == 0) {
        say("Select Month first: the month of the tax to adjust.", ui::style::Information);
        months_->setFocus();
        return;
    }
    const std::string code = readEmployeeCode(ui::toCp1252(employees_->item(row)->text()));
    ui::guarded([&] {
        if (!code.empty()) {
            const SalaryLinkOutcome out = linkSalary(year_, *challan_, month_, code);
            if (!out.ok()) say(out.refusal, ui::style::Exclamation);
        }
        // Both lists are refilled after a refusal as well, so they show what the tables hold now.
        // The employee list depends only on year and month, so it can still be filled when the
        // challan has just been cleared.
        fillChallans();
        fillEmployees();
    });
    if (!challan_) {
        // used up: the months of another challan come with its double-click
        monthLabel_->hide();
        months_->hide();
    }
    if (employees_->count() == 0) {
        say(sadjusttext::NoTds, ui::style::Information);
        employees_->clear();
        challans_->setFocus();
    }
}

void openSalaryAdjustWindow() { openIfDeposits<SalaryAdjustWindow>(); }

void registerSalaryAdjustOpeners() {
    shell::registerOpener("sadjust", [] { openSalaryAdjustWindow(); });
    shell::registerOpener("sunadjust", [] { openSalaryUnadjustWindow(); });
    shell::registerOpener("cansal", [] {
        auto* w = new CancelSalaryMonthWindow;
        // The window has no parent and no pointer to it is kept, so Qt must free it when it
        // closes.
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
}

}  // namespace tav::ledger
