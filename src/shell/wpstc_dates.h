#pragma once
// Years, dates and months of the procedure library: the bounds of the financial
// year of an assessment year, its neighbouring years, date checks, age tests,
// month numbers and names, and month arithmetic.
//
// An assessment year is a label "2026-27"; Y below is its first four digits. The
// procedures without a year read `xyear` from globals(); each has an overload that
// takes the label, for code that works on another year. Labels are not checked.
#include <string>

#include "platform/dbf/value.h"

namespace tav::shell {

// ---- year labels ----
// Y+1 "-" last two digits of Y+2: "2027-28" for "2026-27".
std::string nyear();
std::string nyear(const std::string& year);
// Y-1 "-" characters 3-4 of the label: "2025-26" for "2026-27" (the financial year).
std::string prev();
std::string prev(const std::string& year);
// The label after `xxyear`, built as nyear builds it.
std::string nxyear(const std::string& xxyear);
std::string nxyear();   // of globals().xxyear
// "2026-2027" for "2026-27"; only for the years of the calendar, an empty text otherwise.
std::string yconv();
std::string yconv(const std::string& year);

// ---- bounds of the year ----
dbf::Date fydate();                         // 1 April of Y-1
dbf::Date fydate(const std::string& year);
dbf::Date fbdate();                         // 1 April of the first year of prev()
dbf::Date fbdate(const std::string& year);
dbf::Date fcdate();                         // 31 March of Y
dbf::Date fcdate(const std::string& year);
dbf::Date aysdate();                        // 1 April of Y
dbf::Date aysdate(const std::string& year);
dbf::Date ayedate();                        // 31 March of Y+1
dbf::Date ayedate(const std::string& year);

// ---- date checks: true when accepted; a refusal with a message shows it (flags 64) ----
// Only dates inside the financial year pass; "Previous Year is 2025-26" otherwise.
bool pdates(const dbf::Date& d);
bool pdates(const dbf::Date& d, const std::string& year);
// Refuses a date before 1 April of Y.
bool ucdates(const dbf::Date& d);
bool ucdates(const dbf::Date& d, const std::string& year);
// Refuses a date on or after 1 April of Y.
bool cdates(const dbf::Date& d);
bool cdates(const dbf::Date& d, const std::string& year);
// Refuses, silently, a date on or after 2 April of Y-1.
bool zdates(const dbf::Date& d);
bool zdates(const dbf::Date& d, const std::string& year);
// Refuses, silently, a date after 31 March of Y-1.
bool betdat(const dbf::Date& d);
bool betdat(const dbf::Date& d, const std::string& year);
// Refuses a date before 01/01/1900.
bool cent(const dbf::Date& d);

// ---- age tests on a date of birth (an empty date counts as earlier than any) ----
bool ssenior(const dbf::Date& dob);         // on or before 1 April of Y-60
bool ssenior(const dbf::Date& dob, const std::string& year);
bool susenior(const dbf::Date& dob);        // on or before 1 April of Y-80
bool susenior(const dbf::Date& dob, const std::string& year);
bool seniorty(const dbf::Date& dob);        // on or before 1 April of Y-65
bool seniorty(const dbf::Date& dob, const std::string& year);

// ---- month numbers and names (names padded with blanks to 10 characters) ----
// Calendar month to financial-year month (January 10 ... April 1 ... December 9); 0
// for a number outside 1 to 12.
int amn(int calendarMonth);
// Financial-year month to calendar month; 0 outside 1 to 12.
int cmn(int fyMonth);
// Calendar month's name; an empty text outside 1 to 12.
std::string mconv(int calendarMonth);
// Financial-year month's name ("April     " for 1); an empty text outside 1 to 12.
std::string mntconv(int fyMonth);
// As mntconv, and 13 gives "Full Year ".
std::string mtconv(int fyMonth);

// ---- month arithmetic and date texts ----
// The last day of the span of n months that begins on `start`.
dbf::Date months(const dbf::Date& start, int n);
// The first day of the span of n months that ends on `end`.
dbf::Date dmonths(const dbf::Date& end, int n);
// Calendar months touched from `first` to `second`, both included; 1 when `second`
// lies before `first` or either date is empty.
int mdifdate(const dbf::Date& first, const dbf::Date& second);
// Months of interest on a late deposit: 2 for a deposit in the due date's month, one
// more for each later month. A deposit in an earlier month (or an empty date) gives 2.
int latedpmo(const dbf::Date& due, const dbf::Date& deposit);
// "05-Jan-2026"; 11 blanks for an empty date.
std::string mondate(const dbf::Date& d);
// "05012026"; 8 blanks for an empty date.
std::string DTOSS(const dbf::Date& d);

}  // namespace tav::shell
