#pragma once
// Adjustment: linking the section's deductions to the challans that paid them. A link
// takes a deduction's whole tax: one `dep_adj` row plus the deduction's link fields.
// By hand a challan takes deductions dated in the quarter of its month; the
// automatic pass takes those dated in its month, oldest first, while its balance
// lasts. Tables that cannot be read or written throw dbf::DbfError.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledger/deposit.h"
#include "platform/dbf/field.h"
#include "platform/dbf/table.h"

namespace tav::ledger {

// A challan of the section that still has a balance to assign.
struct ChallanLine {
    std::string dno;
    dbf::Date dpDate;
    Decimal deposited;   // tds + surcharge + cess + interest
    Decimal balance;     // tds + surcharge + cess less what is linked
    Decimal interest;
    int month = 0;
    std::string text;    // the pick-list line
};

// A deduction a challan can take.
struct DeductionLine {
    std::string dno;
    dbf::Date date;
    Decimal totalTds;
    std::string oname;
    std::string text;
};

// The section table's index of the deductions whose tax is not all linked, by year
// and date. Both ways of adjusting read a month through it, so linked rows cost
// nothing; the engine moves a row out and back in as links are made and cancelled.
// A section table without it gets it when it is first adjusted.
inline const dbf::TagDef kPendingTag{"yearpend", "year+DTOS(date)", "total_tds<>adj_amt"};

// The columns of the two pick lists: width in characters (0: the rest of the line)
// and heading.
struct PickColumn {
    int width;
    const char* heading;
};
inline constexpr PickColumn kChallanColumns[] = {
    {10, "Document         No"},
    {10, "Deposit     Date"},
    {10, "Deposit Amount"},
    {10, "Unadjusted      Deposit\n(Pending for Adjustment)"},
    {10, "Interest"},
    {2, "Month (F.Y.)"},
};
inline constexpr PickColumn kDeductionColumns[] = {
    {10, "  Date of Deduction"},
    {10, "Amount"},
    {10, "Document         No"},
    {0, "Party Name"},
};

inline constexpr int kDeductionListLimit = 100;
inline constexpr int kEmptyLines = 20;

// Right-aligned whole rupees in `width`, blanks for 0.
std::string amountColumn(Decimal amount, int width = 10);
// Text cut or filled with blanks to `width`.
std::string textColumn(std::string_view text, int width = 10);

// The first and last day of the quarter, and of the calendar month, of a
// financial-year month (1 = April) of the assessment year.
std::pair<dbf::Date, dbf::Date> quarterRange(std::string_view year, int month);
std::pair<dbf::Date, dbf::Date> monthRange(std::string_view year, int month);

// The live `dep_adj` rows of the year linked to the challan (any section).
std::vector<uint32_t> linksOf(const dbf::Table& depAdj, std::string_view year, std::string_view ddno);
// The live row of the year with the document number (section table or `dp_trans`).
std::optional<uint32_t> findByNumber(const dbf::Table& t, std::string_view year, std::string_view dno);
// The challan of the year with the number when it is one of section `xsec` ("CONS" too).
std::optional<Challan> sectionChallan(std::string_view year, std::string_view xsec, std::string_view dno);

// The unadjusted balance of the section's challan; of a "CONS" challan, less its
// links of every section.
Decimal challanBalance(std::string_view year, std::string_view xsec, const Challan& c);
// The section's challans whose balance is not 0, by deposit date.
std::vector<ChallanLine> challanLines(std::string_view year, std::string_view xsec);
// Reads the number, month and balance back from a challan line.
std::optional<ChallanLine> readChallanLine(std::string_view line);
// Reads the deduction's number back from a deduction line; empty for a blank line.
std::string readDeductionNumber(std::string_view line);

// The deductions a challan of month `month` with balance `balance` can take by hand:
// dated within its quarter, pending and not above the balance, oldest first, at most
// `limit`.
std::vector<DeductionLine> deductionsFor(std::string_view year, std::string_view xsec, int month, Decimal balance,
                                         int limit = kDeductionListLimit);

// Links the deduction to the challan. Refused (nothing written) when either is
// missing, the deduction has no tax or is already linked, or its tax exceeds the
// challan's balance.
ChallanRefusal linkDeduction(std::string_view year, std::string_view xsec, std::string_view challanDno,
                      std::string_view deductionDno);

// The same for a challan of section `challanSection` ("CONS" or the table's own)
// and a deduction of the section table `table`.
ChallanRefusal linkToChallan(std::string_view year, std::string_view challanSection, std::string_view table,
                             std::string_view challanDno, std::string_view deductionDno);

// The automatic pass for the challan: the number of deductions linked.
int autoAdjust(std::string_view year, std::string_view xsec, std::string_view challanDno);

namespace adjusttext {
inline constexpr const char* NoDeposits = "No Deposits for adjustment !";
inline constexpr const char* NoTds = "No TDS for adjustment !";
inline constexpr const char* AskAuto = "Do you want to auto adjust this ?";
}  // namespace adjusttext

}  // namespace tav::ledger
