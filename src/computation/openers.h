#pragma once
// The computation sheets (text and workbook), registered by the names the menu and the windows use.
namespace tav::computation {

void registerComputationOpeners();

}  // namespace tav::computation
