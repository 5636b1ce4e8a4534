/*
 * Ties four window names to the functions that open them, so that the shell can open each by name
 * without knowing its form class.
 */
#include "incomeheads/othemp_openers.h"

#include "incomeheads/landlord_form.h"
#include "incomeheads/ndeposit_form.h"
#include "incomeheads/othemp_form.h"
#include "incomeheads/tds16a_form.h"
#include "shell/openers.h"

namespace tav::incomeheads {

void registerCreditOpeners() {
    shell::registerOpener("othemp", [] { openOthemp(); });
    shell::registerOpener("ndeposit", [] { openNdeposit(); });
    shell::registerOpener("tds16a", [] { openTds16a(); });
    shell::registerOpener("landlord", [] { openLandlords(); });
}

}  // namespace tav::incomeheads
