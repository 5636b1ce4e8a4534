#pragma once
// The window `115bac`: the new-regime income of the current employee, read-only.
#include <QWidget>

#include "taxengine/incomewindow.h"

class QLineEdit;

namespace tav::taxengine {

class IncomeWindow : public QWidget {
public:
    explicit IncomeWindow(const IncomeDetail& detail, QWidget* parent = nullptr);
    // The box beside a caption (tests).
    QLineEdit* box(const QString& caption) const;

protected:
    void closeEvent(QCloseEvent* e) override;
};

// Opens the window for the current employee and year (globals); the salary form
// is disabled while it is open.
IncomeWindow* open115bac();

}  // namespace tav::taxengine
