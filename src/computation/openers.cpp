#include "computation/openers.h"

#include "computation/comptext.h"

namespace tav::computation {

void registerComputationOpeners() {
    registerTextComputationOpeners();
}

}  // namespace tav::computation
