#include "shell/wpstc_dates.h"

#include <QString>

#include "platform/ui/messagebox.h"
#include "schema/calendar.h"
#include "shell/globals.h"

namespace tav::shell {
namespace {

using dbf::Date;

// The number formed by the label's first four characters (Y).
int firstYear(const std::string& year) {
    int y = 0;
    for (size_t i = 0; i < year.size() && i < 4; ++i) {
        char c = year[i];
        if (c < '0' || c > '9') break;
        y = y * 10 + (c - '0');
    }
    return y;
}

std::string digits(int value, int count) {
    if (value < 0) value = -value;
    std::string out(size_t(count), '0');
    for (int i = count - 1; i >= 0; --i) {
        out[size_t(i)] = char('0' + value % 10);
        value /= 10;
    }
    return out;
}

// Y-1 .. Y+1 and so on, written with four digits.
std::string yearText(int y) { return digits(y, 4); }

void inform(const std::string& text) {
    ui::messagebox(QString::fromStdString(text), ui::style::Information);
}

// Months counted from year 0: makes month differences a subtraction.
int monthIndex(const Date& d) { return d.year() * 12 + (d.month() - 1); }

const char* const kMonthNames[12] = {
    "January   ", "February  ", "March     ", "April     ", "May       ", "June      ",
    "July      ", "August    ", "September ", "October   ", "November  ", "December  ",
};
const char* const kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const std::string& currentYear() { return globals().xyear; }

}  // namespace

// ---- year labels ----

std::string nyear(const std::string& year) {
    int y = firstYear(year);
    return yearText(y + 1) + "-" + digits((y + 2) % 100, 2);
}
std::string nyear() { return nyear(currentYear()); }

std::string prev(const std::string& year) {
    std::string tail = year.size() >= 4 ? year.substr(2, 2) : std::string();
    return yearText(firstYear(year) - 1) + "-" + tail;
}
std::string prev() { return prev(currentYear()); }

std::string nxyear(const std::string& xxyear) { return nyear(xxyear); }
std::string nxyear() { return nyear(globals().xxyear); }

std::string yconv(const std::string& year) {
    int y = firstYear(year);
    if (!calendar::known(y)) return {};
    return yearText(y) + "-" + yearText(y + 1);
}
std::string yconv() { return yconv(currentYear()); }

// ---- bounds of the year ----

Date fydate(const std::string& year) { return Date(firstYear(year) - 1, 4, 1); }
Date fydate() { return fydate(currentYear()); }
Date fbdate(const std::string& year) { return Date(firstYear(prev(year)), 4, 1); }
Date fbdate() { return fbdate(currentYear()); }
Date fcdate(const std::string& year) { return Date(firstYear(year), 3, 31); }
Date fcdate() { return fcdate(currentYear()); }
Date aysdate(const std::string& year) { return Date(firstYear(year), 4, 1); }
Date aysdate() { return aysdate(currentYear()); }
Date ayedate(const std::string& year) { return Date(firstYear(year) + 1, 3, 31); }
Date ayedate() { return ayedate(currentYear()); }

// ---- date checks ----
// An empty date is earlier than every date, so the checks that refuse early dates
// refuse it too.

bool pdates(const Date& d, const std::string& year) {
    int y = firstYear(year);
    if (d >= Date(y, 4, 1) || d <= Date(y - 1, 3, 31)) {
        inform("Previous Year is " + prev(year));
        return false;
    }
    return true;
}
bool pdates(const Date& d) { return pdates(d, currentYear()); }

bool ucdates(const Date& d, const std::string& year) {
    int y = firstYear(year);
    if (d < Date(y, 4, 1)) {
        inform("This Date should be after 31/03/" + yearText(y));
        return false;
    }
    return true;
}
bool ucdates(const Date& d) { return ucdates(d, currentYear()); }

bool cdates(const Date& d, const std::string& year) {
    int y = firstYear(year);
    if (d >= Date(y, 4, 1)) {
        inform("This Date should be before 01/04/" + yearText(y));
        return false;
    }
    return true;
}
bool cdates(const Date& d) { return cdates(d, currentYear()); }

bool zdates(const Date& d, const std::string& year) { return d < Date(firstYear(year) - 1, 4, 2); }
bool zdates(const Date& d) { return zdates(d, currentYear()); }

bool betdat(const Date& d, const std::string& year) { return d <= Date(firstYear(year) - 1, 3, 31); }
bool betdat(const Date& d) { return betdat(d, currentYear()); }

bool cent(const Date& d) {
    if (d < Date(1900, 1, 1)) {
        inform("Please check Century !");
        return false;
    }
    return true;
}

// ---- age tests ----

bool ssenior(const Date& dob, const std::string& year) { return dob <= Date(firstYear(year) - 60, 4, 1); }
bool ssenior(const Date& dob) { return ssenior(dob, currentYear()); }
bool susenior(const Date& dob, const std::string& year) { return dob <= Date(firstYear(year) - 80, 4, 1); }
bool susenior(const Date& dob) { return susenior(dob, currentYear()); }
bool seniorty(const Date& dob, const std::string& year) { return dob <= Date(firstYear(year) - 65, 4, 1); }
bool seniorty(const Date& dob) { return seniorty(dob, currentYear()); }

// ---- months ----

int amn(int calendarMonth) {
    if (calendarMonth < 1 || calendarMonth > 12) return 0;
    return calendarMonth >= 4 ? calendarMonth - 3 : calendarMonth + 9;
}

int cmn(int fyMonth) {
    if (fyMonth < 1 || fyMonth > 12) return 0;
    return fyMonth <= 9 ? fyMonth + 3 : fyMonth - 9;
}

std::string mconv(int calendarMonth) {
    if (calendarMonth < 1 || calendarMonth > 12) return {};
    return kMonthNames[calendarMonth - 1];
}

std::string mntconv(int fyMonth) { return mconv(cmn(fyMonth)); }

std::string mtconv(int fyMonth) { return fyMonth == 13 ? std::string("Full Year ") : mntconv(fyMonth); }

// The day D of the start in the month n months on; when that day exists the span ends
// the day before it, otherwise on the last day of that shorter month.
Date months(const Date& start, int n) {
    if (start.isEmpty()) return {};
    int index = monthIndex(start) + n;
    if (index < 12) return {};
    int y = index / 12, m = index % 12 + 1;
    Date target(y, m, start.day());
    if (!target.isEmpty()) return target.addDays(-1);
    return Date(y, m, Date::daysInMonth(y, m));
}

// The end date's day carried back n months must exist in every month passed; until
// it does the end moves forward a day (k days), and the answer is taken back by k.
Date dmonths(const Date& end, int n) {
    if (end.isEmpty()) return {};
    for (int k = 0;; ++k) {
        Date e = end.addDays(k);
        if (e.isEmpty()) return {};
        int d = e.day(), m = e.month(), y = e.year();
        bool fits = true;
        for (int i = 0; i < n && fits; ++i) {
            if (--m == 0) { m = 12; --y; }
            fits = Date::isValid(y, m, d);
        }
        if (fits) return Date(y, m, d).addDays(1 - k);
        // The first of a month fits every month; failing there, the span leaves the calendar.
        if (d == 1) return {};
    }
}

int mdifdate(const Date& first, const Date& second) {
    if (first.isEmpty() || second.isEmpty() || second < first) return 1;
    return monthIndex(second) - monthIndex(first) + 1;
}

int latedpmo(const Date& due, const Date& deposit) {
    if (due.isEmpty() || deposit.isEmpty()) return 2;
    int steps = monthIndex(deposit) - monthIndex(due);
    return 2 + (steps > 0 ? steps : 0);
}

std::string mondate(const Date& d) {
    if (d.isEmpty()) return std::string(11, ' ');
    return digits(d.day(), 2) + "-" + kMonthAbbrev[d.month() - 1] + "-" + digits(d.year(), 4);
}

std::string DTOSS(const Date& d) {
    if (d.isEmpty()) return std::string(8, ' ');
    return digits(d.day(), 2) + digits(d.month(), 2) + digits(d.year(), 4);
}

}  // namespace tav::shell
