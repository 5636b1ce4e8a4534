/*
 * Offers the twelve months of the financial year and cancels the chosen month's salary links once
 * the user confirms. The list row gives the month number, and the year is taken from the shared
 * globals at the moment of the answer.
 */
#include "ledger/cansal_form.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "ledger/sadjust.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"

namespace tav::ledger {

CancelSalaryMonthWindow::CancelSalaryMonthWindow(QWidget* parent) : QWidget(parent) {
    // Changes the section for the whole program, not just for this window, and nothing here puts
    // the former one back.
    shell::globals().xsec = kSalarySection;
    setWindowTitle("Cancel all adjustment of Salary for a Month");
    months_ = new QListWidget(this);
    // Added in order from 1, so row 0 is April and row 11 is March; the click handler depends on
    // this when it adds 1 to the row.
    for (int m = 1; m <= 12; ++m) months_->addItem(QString::fromStdString(monthLine(m)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select Month", this));
    layout->addWidget(months_);
    setMinimumWidth(380);   // room for the caption
    connect(months_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseMonth(months_->row(item) + 1); });
}

void CancelSalaryMonthWindow::chooseMonth(int month) {
    if (month < 1 || month > 12) return;
    const int answer =
        ui::messagebox(ui::fromCp1252(cancelMonthQuestion(month)), ui::style::YesNo + ui::style::Question);
    if (answer == ui::answer::Yes)
        ui::guarded([&] { cancelSalaryMonth(shell::globals().xyear, month); });
    // Reached after a No as well; only a month out of range leaves the window open.
    close();
}

}  // namespace tav::ledger
