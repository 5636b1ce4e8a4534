#include "computation/openers.h"

#include "computation/ecomput.h"

namespace tav::computation {

void registerComputationOpeners() {
    registerWorkbookOpeners();
}

}  // namespace tav::computation
