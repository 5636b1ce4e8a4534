/*
 * Registers the text openers and the workbook openers in one call.
 */
#include "computation/openers.h"

#include "computation/comptext.h"
#include "computation/ecomput.h"

namespace tav::computation {

void registerComputationOpeners() {
    registerTextComputationOpeners();
    registerWorkbookOpeners();
}

}  // namespace tav::computation
