#pragma once
// A layout shown in a print preview over the main window. The renderer paints into
// the dialog; a fault of the layout is thrown before anything is shown.
#include <functional>

#include "platform/report/render.h"

namespace tav::ledger {

void previewReport(const std::function<void(const report::Target&)>& render);

}  // namespace tav::ledger
