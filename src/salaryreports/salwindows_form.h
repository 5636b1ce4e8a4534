#pragma once
// The Salary Detail (`psaldet`) and Year Salary (`psal_det`) windows: the employee
// pick window with the output list "Screen" / "Printer" and, for the slips, the
// month list, which sets `xmonth` (April when the window opens).
#include <QPointer>

#include "certificates/pickwindow_form.h"

class QComboBox;

namespace tav::salaryreports {

class SalaryDetailWindow : public certificates::PickWindow {
    Q_OBJECT
public:
    SalaryDetailWindow(certificates::Context context, certificates::PickList list);
    QComboBox* monthList() const { return months_; }

private:
    QComboBox* months_ = nullptr;
};

class YearSalaryWindow : public certificates::PickWindow {
    Q_OBJECT
public:
    YearSalaryWindow(certificates::Context context, certificates::PickList list);
};

// "psaldet", "psal_det", their programs "saldet" and "sal_det", and "sal_det_b", the
// statement of the employee open in the salary form.
void registerSlipOpeners();

}  // namespace tav::salaryreports
