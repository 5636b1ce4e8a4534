#include "salaryform/monthboxes.h"

#include "salaryform/monthpages.h"

namespace tav::salaryform {

namespace {
MonthBoxes* active = nullptr;
MonthPageFactory& factory() {
    static MonthPageFactory f;
    return f;
}
}  // namespace

MonthBoxes* activeMonth() { return active; }
void setActiveMonth(MonthBoxes* page) { active = page; }

void setMonthPageFactory(MonthPageFactory f) { factory() = std::move(f); }
const MonthPageFactory& monthPageFactory() { return factory(); }

}  // namespace tav::salaryform
