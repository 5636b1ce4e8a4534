#pragma once
// The paper Form 26Q: page 1, the challan continuation pages and one deductee
// annexure per challan, the zero-tax rows under the last.
#include "registers/paper.h"

namespace tav::registers {

PaperOutput pfile26q(const PaperContext& c);

}  // namespace tav::registers
