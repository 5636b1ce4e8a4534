#pragma once
// The section picker for masters (`secselcm`): the user picks the section whose
// deductee masters are to be entered; the picker sets `xsec` and `xsecd` and, when it
// closes after a pick, opens the master that fits the section.
#include <string>
#include <string_view>

#include "masters/shippedlists.h"

namespace tav::masters {

// The master window for a section: "95otmast" for "195 ", "otmast" for every other.
std::string masterFor(std::string_view xsec);
// Sets `xsec` (the row's four characters, "194 " with its blank) and `xsecd`.
void pickSection(const SectionEntry& row);

}  // namespace tav::masters
