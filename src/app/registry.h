#pragma once
// Every window and program reached through the menu, registered by the name the menu
// uses: the program does this once at start; tests of the whole menu do it too.
namespace tav {

void registerOpeners();

}  // namespace tav
