#include "computation/openers.h"

namespace tav::computation {

void registerComputationOpeners() {
}

}  // namespace tav::computation
