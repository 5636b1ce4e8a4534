#include "masters/sectionpicker.h"

#include "shell/globals.h"

namespace tav::masters {

std::string masterFor(std::string_view xsec) { return xsec == "195 " ? "95otmast" : "otmast"; }

void pickSection(const SectionEntry& row) {
    shell::Globals& g = shell::globals();
    g.xsec = row.code;
    g.xsecd = row.desc;
}

}  // namespace tav::masters
