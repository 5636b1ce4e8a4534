#pragma once
// Cancelling links between challans and deductions: one deduction's link to one
// challan, every link of the section's challans of one financial-year month, or every
// link of the section in the year. A cancelled deduction is pending again (`ddno`
// blank, `adj_amt` 0, `dp_date` empty); the month-wise way also blanks its `challan`;
// no way clears its bank fields or cheque. Tables that cannot be read or written
// throw dbf::DbfError.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/adjust.h"

namespace tav::ledger {

// Deletes every `dep_adj` row whose `adj_amt` is 0 (all years and sections, salary
// too) and packs the table. Returns the message to show when `dep_adj` cannot be had
// for exclusive use (nothing is purged then), else empty.
std::string purgeZeroLinks();

// A challan of the section with what is linked to it.
struct LinkedChallanLine {
    std::string dno;
    dbf::Date dpDate;
    Decimal amount;     // the stored total deposited
    Decimal adjusted;   // its links of the section; of a "CONS" challan, of every section
    std::string text;   // the pick-list line
    // Lines with nothing linked are shown but cannot be chosen.
    bool choosable() const { return !adjusted.isZero(); }
};

// A deduction linked to the challan.
struct LinkedDeductionLine {
    std::string dno;
    dbf::Date date;
    Decimal adjusted;
    std::string oname;
    std::string text;
};

inline constexpr PickColumn kLinkedChallanColumns[] = {
    {10, "    Deposit Document No"},
    {10, "Deposit     Date"},
    {10, "Deposit Amount"},
    {0, "Amount Adjusted"},
};
inline constexpr PickColumn kLinkedDeductionColumns[] = {
    {10, "    Payment Document No"},
    {10, "Payment     Date"},
    {10, "Amount"},
    {0, "Party Name"},
};

// Every challan of the section ("CONS" for the consolidated ones) and year, by
// deposit date.
std::vector<LinkedChallanLine> linkedChallanLines(std::string_view year, std::string_view xsec);
// The line of one challan of the section, as the list shows it.
std::optional<LinkedChallanLine> linkedChallanLine(std::string_view year, std::string_view xsec,
                                                   std::string_view dno);

// The deductions of the section table linked to the challan, by payee name.
struct ChallanLinks {
    enum State { NoLinks, NoDeductions, Listed } state = NoLinks;
    std::vector<LinkedDeductionLine> lines;
};
ChallanLinks linkedDeductions(std::string_view year, std::string_view xsec, std::string_view challanDno);

// Cancels the deduction's link to the challan: its `dep_adj` rows of the section
// and the deduction's link fields. The number of `dep_adj` rows deleted.
int cancelEntry(std::string_view year, std::string_view xsec, std::string_view challanDno,
                std::string_view deductionDno);

// Cancels every link of the section's challans whose month (1 = April) is `month`,
// whatever their deposit date; a copy of those challans is left in the scratch table
// `tdp` of the application folder. The number of challans of that month.
int cancelMonth(std::string_view year, std::string_view xsec, int month);

// Cancels every link of the section in the year, the consolidated challan's links to
// the section's deductions included.
void cancelSection(std::string_view year, std::string_view xsec);

// The link fields a cancellation clears in a deduction's row (`challan` too when
// `withSerial`), written only where something is set.
void clearLink(dbf::Table& section, uint32_t recno, bool withSerial);

namespace unadjusttext {
inline constexpr const char* NoTds = "No TDS to unadjust !";
inline constexpr const char* NoAdjustment = "No adjustment";
inline constexpr const char* SelectMonth = "Please select Month";
inline constexpr const char* SelectSection = "Please select Section";
inline constexpr const char* AskSection = "This will CANCEL ALL Adjustment for this Section, Are you Sure";
// The month-wise question; `xsec` keeps its trailing blank ("195 ").
std::string askMonth(std::string_view xsec, int month);
}  // namespace unadjusttext

// The names of the financial-year months, April first.
inline constexpr const char* kFyMonths[] = {"April",   "May",      "June",     "July",    "August",   "September",
                                            "October", "November", "December", "January", "February", "March"};

}  // namespace tav::ledger
