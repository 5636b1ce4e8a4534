/*
 * Holds the two links between salary form parts, the active month page and the maker of month
 * pages, and names the months.
 */
#include "salaryform/monthboxes.h"

#include "salaryform/monthpages.h"

namespace tav::salaryform {

namespace {
// Not owned here; the page withdraws itself when destroyed.
MonthBoxes* active = nullptr;
// Built on first use, so the start-up order of source files doesn't matter.
MonthPageFactory& factory() {
    static MonthPageFactory f;
    return f;
}
}  // namespace

const char* monthCaption(int eno) {
    static const char* const names[] = {"April",   "May",      "June",     "July",    "August",   "September",
                                        "October", "November", "December", "January", "February", "March"};
    return eno >= 1 && eno <= 12 ? names[eno - 1] : "";
}

MonthBoxes* activeMonth() { return active; }
void setActiveMonth(MonthBoxes* page) { active = page; }

void setMonthPageFactory(MonthPageFactory f) { factory() = std::move(f); }
const MonthPageFactory& monthPageFactory() { return factory(); }

}  // namespace tav::salaryform
