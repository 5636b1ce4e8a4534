#include "shell/globals.h"

namespace tav::shell {

Globals& globals() {
    static Globals g;
    return g;
}

void resetGlobals() { globals() = Globals(); }

}  // namespace tav::shell
