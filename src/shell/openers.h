#pragma once
// Windows and programs of later parts of the program are reached by name through
// this registry, so that earlier folders (the menu opens everything) never include
// later ones. A folder registers its openers when the program starts.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tav::shell {

using Opener = std::function<void()>;

// `needs`: the openers this one hands over to (a procedure that guards a window,
// say). Until each of them is registered this one counts as missing too, so its bar
// stays greyed instead of doing nothing.
void registerOpener(const std::string& name, Opener opener, std::vector<std::string> needs = {});
// Registered, with everything it needs.
bool hasOpener(std::string_view name);
// Runs the opener; false when none is registered under that name.
bool runOpener(std::string_view name);
// The names registered, in name order.
std::vector<std::string> openerNames();
// Tests: forget every opener.
void clearOpeners();

}  // namespace tav::shell
