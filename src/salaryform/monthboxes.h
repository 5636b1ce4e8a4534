#pragma once
// What the month detail sheets ask of the month page they were opened from: its boxes
// by control name, the focus, and the month it shows. The month page implements it;
// a sheet reaches the page of the active month through activeMonth().
#include <string_view>

#include "platform/money/decimal.h"

namespace tav::salaryform {

class MonthBoxes {
public:
    virtual ~MonthBoxes() = default;
    // 1 = April .. 12 = March
    virtual int month() const = 0;
    virtual Decimal value(std::string_view control) const = 0;
    // Sets a box as a sheet's hand-back does, then recomputes the page's totals.
    virtual void setValue(std::string_view control, const Decimal& v) = 0;
    // Puts the keyboard on a box of the page.
    virtual void focus(std::string_view control) = 0;
};

// The open salary form's active month page; null while no salary form is open.
MonthBoxes* activeMonth();
void setActiveMonth(MonthBoxes* page);

}  // namespace tav::salaryform
