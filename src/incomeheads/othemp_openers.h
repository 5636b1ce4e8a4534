#pragma once
// The salary panel opens these windows by name: "othemp", "ndeposit", "tds16a" and
// "landlord" (the roll-up asks for the landlords too).
namespace tav::incomeheads {

void registerCreditOpeners();

}  // namespace tav::incomeheads
