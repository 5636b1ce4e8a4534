/*
 * Runs the entry window for one employee's twelve months of salary and tax. A click in the list
 * loads an employee into the boxes and sets code_; until then saving, opening deductions and the
 * refresh on activation do nothing. Saving reads the boxes, hands the amounts to saveSummary, then
 * recomputes the panel and refills the list. The totals are derived from the text in the boxes,
 * and the tax total in turn feeds summaryPanel, so totals must run before the panel is recomputed.
 */
#include "ledger/empayment_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "company/tablekit.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::ledger {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
void say(const std::string& text, int icon) { ui::messagebox(ui::fromCp1252(text), ui::style::Ok + icon); }

// The year runs from April to March, so month m of 1 to 12 is entry m - 1: month 10 is January.
constexpr const char* kMonthNames[kSummaryMonths] = {"April",   "May",      "June",     "July",
                                                     "August",  "September", "October",  "November",
                                                     "December", "January", "February", "March"};
// Each text serves as the visible label, as the box's object name and so as its key in panelBox.
// showPanel pairs its values with this order, so a change here needs the same change there.
constexpr const char* kPanelLabels[] = {"Total Salary Income",
                                        "Standard Deduction",
                                        "Income from House Property",
                                        "Income from Other Sources",
                                        "Gross Total Income",
                                        "Deduction u/s 80C to 80U",
                                        "Total Income",
                                        "Tax",
                                        "Surcharge",
                                        "Education Cess",
                                        "Tax Payable",
                                        "Relief u/s 89",
                                        "Total Tax Deducted on Salary",
                                        "Balance"};

// Must stay the same text as its entry in kPanelLabels, or no box would open the deduction form.
constexpr const char* kDeductionsLabel = "Deduction u/s 80C to 80U";

QString rupees(Decimal d) { return QString::number(qlonglong(d.toInt())); }

// A box's amount; an empty box is 0, a text that is no number is nothing.
std::optional<Decimal> amountOf(const QLineEdit* e) {
    const QString t = e->text().trimmed();
    if (t.isEmpty()) return Decimal(0);
    return Decimal::parse(t.toStdString());
}

}  // namespace

SummaryWindow::SummaryWindow(QWidget* parent) : QWidget(parent) {
    // Taken once, so loads and saves keep to this year even if the global one changes while the
    // window is open.
    year_ = shell::globals().xyear;
    setWindowTitle(summarytext::Caption);

    searchBy_ = new QComboBox(this);
    searchBy_->addItems({"NAME", "CODE"});
    list_ = new QTableWidget(0, 2, this);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);

    auto* months = new QGridLayout;
    months->addWidget(new QLabel("Month", this), 0, 0);
    months->addWidget(new QLabel("Salary", this), 0, 1);
    months->addWidget(new QLabel("T D S", this), 0, 2);
    for (int m = 1; m <= kSummaryMonths; ++m) {
        auto* s = new QLineEdit(this);
        auto* t = new QLineEdit(this);
        s->setObjectName(QString("salary%1").arg(m));
        t->setObjectName(QString("tax%1").arg(m));
        for (QLineEdit* e : {s, t}) e->setAlignment(Qt::AlignRight);
        // editingFinished comes on Enter or loss of focus and not from setText, so choose calls
        // totals itself after filling the boxes.
        connect(s, &QLineEdit::editingFinished, this, &SummaryWindow::totals);
        connect(t, &QLineEdit::editingFinished, this, &SummaryWindow::totals);
        salary_[size_t(m - 1)] = s;
        tds_[size_t(m - 1)] = t;
        months->addWidget(new QLabel(kMonthNames[m - 1], this), m, 0);
        months->addWidget(s, m, 1);
        months->addWidget(t, m, 2);
    }
    salaryTotal_ = new QLineEdit(this);
    tdsTotal_ = new QLineEdit(this);
    for (QLineEdit* e : {salaryTotal_, tdsTotal_}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
    }
    months->addWidget(new QLabel("TOTAL", this), kSummaryMonths + 1, 0);
    months->addWidget(salaryTotal_, kSummaryMonths + 1, 1);
    months->addWidget(tdsTotal_, kSummaryMonths + 1, 2);
    save_ = new QPushButton("SAVE", this);
    months->addWidget(save_, kSummaryMonths + 2, 1, 1, 2);

    auto* panel = new QGridLayout;
    int row = 0;
    for (const char* label : kPanelLabels) {
        auto* e = new QLineEdit(this);
        e->setObjectName(label);
        if (std::string_view(label) == kDeductionsLabel) {
            // results only, but a click opens the deduction form
            e->setReadOnly(true);
            // A line edit has no click signal and a disabled one gets no mouse press, so this box
            // is read-only and watched through eventFilter.
            e->installEventFilter(this);
        } else {
            e->setEnabled(false);   // results only: nothing here is typed or opens anything
        }
        e->setAlignment(Qt::AlignRight);
        panel->addWidget(new QLabel(label, this), row, 0);
        panel->addWidget(e, row++, 1);
    }

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Search By", this));
    left->addWidget(searchBy_);
    left->addWidget(list_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(months, 2);
    layout->addLayout(panel, 2);

    // activated comes only from the user's choice, so setCurrentIndex in save does not fill the
    // list a second time.
    connect(searchBy_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { fillList(i == 1 ? SummaryOrder::Code : SummaryOrder::Name); });
    connect(list_, &QTableWidget::cellClicked, this, [this](int r, int) { choose(r); });
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        choose(r);
        salary_[0]->setFocus();
    });
    connect(save_, &QPushButton::clicked, this, &SummaryWindow::save);

    fillList(SummaryOrder::Name);
    list_->setFocus();
}

// Finds the box by its object name among the window's children; a label that no box carries gives
// null.
QLineEdit* SummaryWindow::panelBox(const QString& label) const { return findChild<QLineEdit*>(label); }

// Reads the employees, lays out the two columns in the chosen order and highlights the row with
// the code in select, or the first row if there is none. Highlighting does not emit cellClicked,
// so the employee loaded in the boxes stays as it was.
void SummaryWindow::fillList(SummaryOrder order, const std::string& select) {
    order_ = order;
    std::vector<SummaryPick> rows;
    if (!ui::guarded([&] { rows = summaryEmployees(order); })) rows.clear();
    const bool byCode = order == SummaryOrder::Code;
    list_->setHorizontalHeaderLabels(byCode ? QStringList{"Code", "Name"} : QStringList{"Name", "Code"});
    list_->setRowCount(int(rows.size()));
    int chosen = rows.empty() ? -1 : 0;
    for (int r = 0; r < int(rows.size()); ++r) {
        auto* name = new QTableWidgetItem(ui::fromCp1252(rows[size_t(r)].name));
        auto* code = new QTableWidgetItem(q(rows[size_t(r)].code));
        list_->setItem(r, byCode ? 1 : 0, name);
        list_->setItem(r, byCode ? 0 : 1, code);
        if (!select.empty() && rows[size_t(r)].code == select) chosen = r;
    }
    if (chosen >= 0) list_->selectRow(chosen);
    list_->setFocus();
}

// Loads the employee of a row into the boxes, totals and panel. A failed read or a missing row of
// the year returns before code_ is set, so the employee loaded before stays in place.
void SummaryWindow::choose(int row) {
    if (row < 0 || row >= list_->rowCount()) return;
    // The code is read back from the cell, so the column must follow the order the list was last
    // filled in: 0 for Code, 1 for Name.
    const int codeColumn = order_ == SummaryOrder::Code ? 0 : 1;
    const std::string code = list_->item(row, codeColumn)->text().toStdString();
    std::optional<SummaryEmployee> e;
    if (!ui::guarded([&] { e = loadSummaryEmployee(year_, code); })) return;
    if (!e) {
        say("Employee " + code + " has no row of the year " + year_ + ".", ui::style::Exclamation);
        return;
    }
    code_ = code;
    shell::Globals& g = shell::globals();
    g.xcode = code;
    g.xdob = e->dob;
    setWindowTitle(ui::fromCp1252(e->caption()));
    for (int m = 0; m < kSummaryMonths; ++m) {
        salary_[size_t(m)]->setText(rupees(e->salary[size_t(m)]));
        // Salary is open or closed for the whole year and takes SAVE with it, while tax is locked
        // month by month.
        salary_[size_t(m)]->setEnabled(e->salaryEditable);
        tds_[size_t(m)]->setText(rupees(e->tds[size_t(m)]));
        tds_[size_t(m)]->setEnabled(!e->tdsLocked[size_t(m)]);
    }
    save_->setEnabled(e->salaryEditable);
    totals();
    showPanel(e->panel);
}

// Text that is no amount counts as 0 here, so a sum can be shown while an entry is still wrong;
// save is the place that refuses it.
void SummaryWindow::totals() {
    Decimal s, t;
    for (int m = 0; m < kSummaryMonths; ++m) {
        s += amountOf(salary_[size_t(m)]).value_or(Decimal(0));
        t += amountOf(tds_[size_t(m)]).value_or(Decimal(0));
    }
    salaryTotal_->setText(rupees(s));
    tdsTotal_->setText(rupees(t));
}

void SummaryWindow::showPanel(const SummaryPanel& p) {
    const Decimal values[] = {p.totalSalary, p.standardDeduction, p.houseProperty, p.otherSources, p.grossTotal,
                              p.chapterVIA,  p.totalIncome,       p.tax,           p.surcharge,    p.cess,
                              p.taxPayable,  p.relief89,          p.taxDeducted,   p.balance};
    int i = 0;
    for (const char* label : kPanelLabels) panelBox(label)->setText(rupees(values[i++]));
}

// Checks every month before anything is written and stops at the first bad box with the focus on
// it. After a good save the panel is recomputed and the list returns to name order with the same
// employee highlighted.
void SummaryWindow::save() {
    if (!code_) return;
    MonthAmounts salary{}, tds{};
    for (int m = 1; m <= kSummaryMonths; ++m) {
        const std::optional<Decimal> s = amountOf(salary_[size_t(m - 1)]);
        const std::optional<Decimal> t = amountOf(tds_[size_t(m - 1)]);
        if (!s || !t) {
            say(std::string("=> ") + (s ? "T D S" : "Salary") + " of " + kMonthNames[m - 1] + " is not an amount",
                ui::style::Stop);
            (s ? tds_ : salary_)[size_t(m - 1)]->setFocus();
            return;
        }
        salary[size_t(m - 1)] = *s;
        tds[size_t(m - 1)] = *t;
    }
    SummaryOutcome out;
    if (!ui::guarded([&] { out = saveSummary(year_, *code_, salary, tds); })) return;
    if (!out.ok()) {
        say(out.fault, ui::style::Stop);
        // A fault need not belong to a month; outside 1 to 12 there is no box to move to.
        if (out.month >= 1 && out.month <= kSummaryMonths)
            (out.box == SummaryBox::Tds ? tds_ : salary_)[size_t(out.month - 1)]->setFocus();
        return;
    }
    if (!out.engineNotice.empty()) say(out.engineNotice, ui::style::Exclamation);
    totals();
    Decimal taxDeducted;
    // This sum of the amounts just saved is used only if the text of the total box cannot be read
    // as a number.
    for (const Decimal& d : tds) taxDeducted += d;
    const std::string code = *code_;
    SummaryPanel p;
    if (ui::guarded([&] { p = summaryPanel(year_, code, amountOf(tdsTotal_).value_or(taxDeducted)); })) showPanel(p);
    searchBy_->setCurrentIndex(0);
    fillList(SummaryOrder::Name, code);
}

void SummaryWindow::openDeductions() {
    // Both conditions are tested before the window is disabled, because without an opener no form
    // would come up to enable it again.
    if (!code_ || !shell::hasOpener("ded1")) return;
    // the deduction form enables this window again when it closes
    setEnabled(false);
    shell::globals().msalshow = false;
    shell::runOpener("ded1");
}

bool SummaryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched == panelBox(kDeductionsLabel)) {
        openDeductions();
        // True ends the press here, so the line edit does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// While the deduction form is open this window is disabled and the refresh is skipped. Only the
// panel is redrawn, so month amounts typed but not saved stay in their boxes, and the tax total
// shown for them goes into the computation.
bool SummaryWindow::event(QEvent* event) {
    // back from the deduction form: show what it changed
    if (event->type() == QEvent::WindowActivate && code_ && isEnabled()) {
        const std::string code = *code_;
        SummaryPanel p;
        if (ui::guarded([&] { p = summaryPanel(year_, code, amountOf(tdsTotal_).value_or(Decimal(0))); })) showPanel(p);
    }
    return QWidget::event(event);
}

void SummaryWindow::closeEvent(QCloseEvent* event) {
    std::error_code ec;
    // The error code keeps a folder that cannot be entered from throwing during the close.
    std::filesystem::current_path(company::kit::appFolder(), ec);
    event->accept();
}

void registerSummaryOpeners() {
    shell::registerOpener("empayment", [] {
        auto* w = new SummaryWindow;
        // The window has no parent, so it must delete itself on closing; each call opens a new
        // one.
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
}

}  // namespace tav::ledger
