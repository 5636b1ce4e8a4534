#include "salaryform/monthboxes.h"

namespace tav::salaryform {

namespace {
MonthBoxes* active = nullptr;
}

MonthBoxes* activeMonth() { return active; }
void setActiveMonth(MonthBoxes* page) { active = page; }

}  // namespace tav::salaryform
