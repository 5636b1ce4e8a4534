/*
 * Ties the name of each register window to an opener for that window. Each opener holds its own
 * copy of the name, as it runs after the loop has ended.
 */
#include "registers/register_openers.h"

#include "registers/register_form.h"
#include "shell/openers.h"

namespace tav::registers {

void registerRegisterOpeners() {
    for (const char* name : {"ptdsdw", "ptdssw", "ptdspw", "ptdslower", "ptdsdpd", "ptdsdps", "ppend_ad", "ptbd_dw",
                             "ptbd_sw", "platedp", "platedpsw", "ptds94c", "summary", "ptdsemp", "ptdsm", "psdetail",
                             "podetail"})
        shell::registerOpener(name, [n = std::string(name)] { openRegisterWindow(n); });
}

}  // namespace tav::registers
