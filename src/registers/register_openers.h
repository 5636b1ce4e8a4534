#pragma once
// Puts the register windows behind their bars of the Report pad.
namespace tav::registers {

void registerRegisterOpeners();

}  // namespace tav::registers
