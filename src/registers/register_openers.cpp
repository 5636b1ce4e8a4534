#include "registers/register_openers.h"

#include "registers/register_form.h"
#include "shell/openers.h"

namespace tav::registers {

void registerRegisterOpeners() {
    for (const char* name : {"ptdsdw", "ptdssw", "ptdspw", "ptdslower", "ptdsdpd", "ptdsdps", "ppend_ad"})
        shell::registerOpener(name, [n = std::string(name)] { openRegisterWindow(n); });
}

}  // namespace tav::registers
