#pragma once
// How the month detail sheets value a month's allowances, perquisites and terminal
// benefits: plain functions over amounts and an assessment year. Every limit that
// changes with the year lives in a table keyed by the year (valuation.cpp); a year
// that a table lacks is refused with taxengine::NoTaxRules, never given another
// year's figure. Every refusal is a std::runtime_error whose text names the year.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "taxengine/calc.h"

namespace tav::salarysheets {

using taxengine::Ay;

// A taken off B, never more than A: A - min(A, B).
Decimal lessUpTo(Decimal a, Decimal b);
// Nearest rupee, halves away from zero.
Decimal rupee(Decimal d);

// The year of a label; refused ("No tax rules for assessment year ...") when it is none.
Ay requireYear(std::string_view label);

// ---- allowances (one month each) ----

struct Split {
    Decimal exempt, taxable;
};
// Academic: exempt the lesser of received and spent.
Split academic(Decimal received, Decimal spent);
// Children education (positions 1 "No Child", 2 "01 Child", 3 "More than 1") and
// hostel expenses (1 "No Child", 2 "One Child", 3 "More than one"); nothing for
// position 0, where no number of children was chosen.
std::optional<Decimal> childrenEducationTaxable(Decimal received, int position);
std::optional<Decimal> hostelTaxable(Decimal received, int position);
Decimal counterInsurgencyTaxable(Decimal received);
// The year's transport rule by disability.
Decimal transportTaxable(std::string_view year, bool disabled, Decimal received);
// Foreign allowance: nothing taxable when the condition of section 10(7) is met.
Decimal foreignTaxable(Decimal received, bool conditionMet);
// An exempt amount typed for the washing allowance, held within 0 and received.
Decimal washingExempt(Decimal received, Decimal typed);
// House rent: the least of received, the metro (50 %) or other (40 %) share of the
// salary base and rent paid less 10 % of it; never below 0. Unrounded.
Split houseRent(Decimal received, Decimal rentPaid, Decimal salaryBase, bool metro);

// The allowance sheet's figures of a month, from the allowance fields a1 .. a74.
using FieldReader = std::function<Decimal(std::string_view field)>;
struct AllowanceTotals {
    Decimal received, exempt, taxable;
};
AllowanceTotals allowanceTotals(const FieldReader& a);
Decimal totalTaxable(const FieldReader& a);
// The 22 heads' taxable fields, in the sheet's order.
extern const std::array<const char*, 22> kTaxableFields;

// ---- perquisites ----

// Employer's cost less what the employee pays, never below 0 for amounts >= 0.
Decimal employerLessEmployee(Decimal employer, Decimal employee);

// Motor car: kind 1..5 of the list of uses, class 1..4 of the capacity list.
// The year's fixed monthly amount of kinds 2 and 3 (taxable) and 4 (recovered);
// nothing for the others. A year outside the table is refused.
std::optional<Decimal> carFixedAmount(std::string_view year, int kind, int carClass);
std::string carDescription(int kind, int carClass);
inline Decimal carTaxable(Decimal netExpenses, Decimal recovered) { return netExpenses - recovered; }

Decimal stockOptionTaxable(Decimal shares, Decimal marketPrice, Decimal offerPrice);

// Accommodation.
enum class Lodging { Rented = 1, Owned = 2, Hotel = 3 };
struct AccommodationInput {
    int xcat = 0;
    Lodging kind = Lodging::Owned;
    int band = 1;            // population band 1..3, for owned accommodation
    Decimal salaryBase;
    Decimal rentPaid, licenceFee;
    bool ownFurniture = false;
    Decimal furnitureCost, furnitureHire, paidByEmployee;
};
// The value for month 1 (April) .. 12 (March) of the year, unrounded, never below 0.
// The salary base leaves out lump sums paid on leaving.
Decimal accommodationValue(std::string_view year, int month, const AccommodationInput& in);
// The month's three population bands, "<15,00,000" .. ">40,00,000".
std::array<std::string, 3> populationBands(std::string_view year, int month);
// Deductor categories 1 to 3: central and state government, central statutory body.
inline bool governmentEmployer(int xcat) { return xcat >= 1 && xcat <= 3; }

// Loans: the twelve month balances of each kind at its yearly rate in per cent,
// one twelfth a month, less interest paid; nearest rupee, never below 0. Nothing
// when the three kinds together stay at most 20000 in every month.
inline constexpr int kSmallLoans = 20000;
struct LoanBalances {
    std::array<Decimal, 12> housing{}, other{}, vehicle{};
};
Decimal loanTaxable(const LoanBalances& b, Decimal rateHousing, Decimal rateOther, Decimal rateVehicle,
                    Decimal interestPaid);

// ---- full and final settlement ----

struct ServiceLength {
    int days = 0;
    Decimal years;        // days / 365
    int rounded = 0;      // nearest whole year, a half up
    int completed = 0;    // years to two decimals, then cut
};
// Empty dates, or a leaving date before joining, give no service.
ServiceLength serviceLength(const dbf::Date& joined, const dbf::Date& left);

// The year's limit of exempt leave encashment ("Amount Specified").
Decimal leaveEncashmentLimit(std::string_view year);
struct LeaveValue {
    Decimal calculated, exempt, taxable;
};
// A Central or State Government employee (deductor category 1 or 2) has it all exempt.
LeaveValue leaveEncashment(int xcat, Decimal received, int completedYears, Decimal daysTaken, Decimal averageSalary,
                           Decimal amountSpecified);

Decimal gratuityCeiling(std::string_view year);
// kind 1: covered by the Gratuity Act; 2: any other. Rounded to the rupee.
Split gratuity(std::string_view year, int xcat, int kind, Decimal received, const ServiceLength& service,
               Decimal salary);

// The last month of service in the year (1 = April .. 12 = March), 0 for none.
int lastMonthOfService(Ay ay, const dbf::Date& joined, const dbf::Date& left);
// Financial-year month of a calendar month: April 1 .. March 12.
int amn(int calendarMonth);

}  // namespace tav::salarysheets
