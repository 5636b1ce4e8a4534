#pragma once
// `pcompute`, the Computation window: the year's employees with salary to tick, and
// the output "NotePad", "Printer" (the text computation sheet) or "Excel" (the
// computation workbook), on the pick-window base of the certificate windows.
#include "certificates/pickwindow_form.h"

namespace tav::computation {

class ComputationWindow : public certificates::PickWindow {
    Q_OBJECT
public:
    ComputationWindow(certificates::Context context, certificates::PickList list);
};

}  // namespace tav::computation
