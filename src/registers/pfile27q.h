#pragma once
// The paper Form 27Q: the section 195 challans, and under every deductee of their
// annexures the particulars of the remittance.
#include "registers/paper.h"

namespace tav::registers {

PaperOutput pfile27q(const PaperContext& c);

// The text of a nature of remittance (its position in the list).
std::string natureText(int64_t nature);
// The reason flag of a deduction: "A" when the rate type is not full rate, "B" when
// nothing was deducted (and no certificate issued), else blank.
std::string reason27q(int64_t rateType, Decimal totalTds, bool issued);
// What column 731 shows for a rate type.
std::string rateBasis(int64_t rateType);
// True when the deductee gets the four lines of contact particulars.
bool contactLines(Decimal rate, const std::string& pan, int64_t nature);

}  // namespace tav::registers
