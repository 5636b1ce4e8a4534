#pragma once
// Preferences of the open company for the open assessment year: the last date of
// the financial year, the provident-fund setting, the salary dates of the `192` row
// and the loan-perquisite interest rates.
//
// Each works on the rows of `xccode` and `xyear`: `company` and `int` of the
// application folder, `192` of the company folder. A table that cannot be read or
// written throws dbf::DbfError, and so does a company code that is not letters and
// digits.
#include <array>
#include <optional>
#include <string>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"

namespace tav::company {

// ---- Last Date ----
// `l_date` of the company row; nothing when there is no row.
std::optional<dbf::Date> loadLastDate();
// Save's focus check: an empty date shows "Last Date of Financial Year cannot be
// Blank !", then the date must lie in the financial year (pdates, with its own
// message). True when the date passes both.
bool checkLastDate(const dbf::Date& d, const ui::Ask& ask);
// Stores the date in `l_date` of the company row; false when there is no row.
// `xl_date` keeps its value until the company is opened again.
bool saveLastDate(const dbf::Date& d);

// ---- PF Setting ----
struct PfSetting {
    bool fixed = false;          // pf_fix: the provident fund is typed as an amount
    Decimal rate = Decimal(12);  // pf_rate
};
// The company row's setting: a fixed setting shows a rate of 0. Without a row the
// form's defaults (No, 12).
PfSetting loadPfSetting();
// Stores pf_fix and pf_rate in the row and copies them into xpffix and xpfrate;
// false (and nothing stored) when there is no row.
bool savePfSetting(const PfSetting& s);

// ---- Salary Dates ----
struct SalaryDates {
    std::array<Decimal, 12> taxDeducted{};   // t_ded1..t_ded12, April to March
    std::array<dbf::Date, 12> dates{};       // d_date1..d_date12; an empty one shows the month's last day
    bool rowFound = false;                   // the row was there before opening
};
// The `192` row of the year (its tag `year` rebuilt first when the table is free);
// a year without one gets it, with the year alone, appended.
SalaryDates loadSalaryDates();
// The due dates of the deposits: the month's date plus 7 days for April to
// February; for March 30 April of the year in which the financial year ends.
std::array<dbf::Date, 12> dueDates(const std::array<dbf::Date, 12>& dates, const std::string& year);
// Stores the twelve dates and their due dates in the year's `192` row, appending
// the row (with `year`) when there is none.
void saveSalaryDates(const std::array<dbf::Date, 12>& dates);

// ---- Interest Rate ----
struct InterestRates {
    Decimal housing;   // hra_rate
    Decimal other;     // pf_rate
    Decimal vehicle;   // vh_rate
};
// The `int` row of the company and year; zeros when there is none (or no table).
InterestRates loadInterestRates();
// Writes the rates into the row, or appends one with year, ccode and the rates
// (making `int`, or its `vh_rate` column, when missing); sets int_hou, int_oth and
// int_veh from them.
void saveInterestRates(const InterestRates& r);

// The messages of these windows.
namespace preftext {
inline constexpr const char* LastDateBlank = "Last Date of Financial Year cannot be Blank !";
inline constexpr const char* NoCompany = "No company is open. Open a company first.";
}  // namespace preftext

// Registers the windows of Company > Preference: "bankmaster", "lastdate",
// "pfsetting", "sdates" and "intrate".
void registerPreferenceOpeners();

}  // namespace tav::company
