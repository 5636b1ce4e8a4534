#pragma once
// The transporter register, the section summary, the employees' tax of a month (tax
// deducted, tax still to be deducted) and the listings of the two masters: what each
// gathers into its scratch table. None writes the ledger or the masters.
#include <cstdint>
#include <string_view>

#include "registers/register.h"

namespace tav::registers {

// The test of "Without PAN": true for a PAN that is one of the three placeholders,
// empty, shorter than ten characters, or refused by the PAN check; `misshapen` is
// then set for the last kind, which the listing names in one message after the run.
bool withoutPan(std::string_view panno, bool* misshapen = nullptr);

// `ptds94c`: the 194C deductions of the period in `otrans`, with a tag on the date.
uint32_t buildTransporter(const Run& run);
// `summary`: one SUMMARY row per section with tax in the period, each deduction in one
// column pair (non-corporate or corporate).
uint32_t buildSummary(const Run& run);
// `ptdsemp` (tax deducted) and `ptdsm` (tax to be deducted) of the month in `temp`.
uint32_t buildEmployeeMonth(Register r, const Run& run);
// `psdetail` in `temp`, `podetail` in `tot_mast`.
uint32_t buildEmployeeDetail(const Run& run);
uint32_t buildOtherDetail(const Run& run);

}  // namespace tav::registers
