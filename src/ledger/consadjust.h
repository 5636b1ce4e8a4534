#pragma once
// The consolidated challan (section "CONS") pays the tax of several sections at
// once. Its links name the section table of each deduction, never "CONS"; its balance
// counts the links of every section. Tables that cannot be read or written throw
// dbf::DbfError.
#include <string>
#include <string_view>
#include <vector>

#include "ledger/adjust.h"
#include "ledger/unadjust.h"

namespace tav::ledger {

inline constexpr const char* kConsolidated = "CONS";
// The sections whose deductions a consolidated challan can pay, in the order offered.
inline constexpr const char* kConsSections[] = {"194A", "194C", "194H", "194I", "194J", "194Q", "194R", "194", "194T"};
bool isConsSection(std::string_view xxsec);

// Every consolidated challan of the year by deposit date, fully linked ones with a
// blank balance.
std::vector<ChallanLine> consChallanLines(std::string_view year);
// A line can be chosen when tax or interest was deposited on it.
bool consChoosable(const ChallanLine& line);

// The deductions of section `xxsec` the challan can take: dated within the quarter of
// its month, pending and not above its balance, oldest first, all of them.
std::vector<DeductionLine> consDeductionsFor(std::string_view year, std::string_view xxsec, int month,
                                             Decimal balance);

// Links the deduction of section `xxsec` to the consolidated challan; refused
// (nothing written) for a section it cannot pay and as linkDeduction refuses.
ChallanRefusal linkConsolidated(std::string_view year, std::string_view xxsec, std::string_view challanDno,
                                std::string_view deductionDno);

// Cancels every link of the consolidated challan: the deductions' link fields and
// `challan` in each of the nine section tables, then its `dep_adj` rows of the year.
// Refused with "No TDS to unadjust !" when it has none.
ChallanRefusal cancelConsolidated(std::string_view year, std::string_view challanDno);

}  // namespace tav::ledger
