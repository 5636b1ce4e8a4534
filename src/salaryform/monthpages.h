#pragma once
// The salary form's frame and its twelve month pages meet here: the frame makes the
// pages through the factory that the month page registers at start-up, and each page
// reaches the frame through its host.
#include <functional>
#include <memory>

#include <QString>

#include "salaryform/monthboxes.h"

class QWidget;

namespace tav::salaryform {

// What a month page asks of the salary form that holds it.
class MonthPageHost {
public:
    virtual ~MonthPageHost() = default;
    virtual void setCaption(const QString& caption) = 0;
    // A save has stored the month and recomputed the year: refresh the summary panel
    // (it runs the engine once more), before the save's confirmation is shown.
    virtual void refreshAfterSave() = 0;
    // The form is disabled while a detail sheet of a page is open.
    virtual void setFormEnabled(bool enabled) = 0;
};

// One month page: its loaders, its widget, and its boxes.
class MonthPage : public MonthBoxes {
public:
    // Once per page when the form is made.
    virtual void prepare() = 0;
    // While the form opens, for each month of service, first to last.
    virtual void openLoad() = 0;
    // When the user picks the month's tab.
    virtual void tabLoad() = 0;
    virtual QWidget* widget() = 0;
};

// The tab caption of month 1 (April) .. 12 (March).
const char* monthCaption(int eno);

// eno: 1 = April .. 12 = March; parent: the page's place in the form's tabs.
using MonthPageFactory = std::function<std::unique_ptr<MonthPage>(int eno, MonthPageHost& host, QWidget* parent)>;

void setMonthPageFactory(MonthPageFactory factory);
// Null until the month page has registered itself.
const MonthPageFactory& monthPageFactory();

}  // namespace tav::salaryform
