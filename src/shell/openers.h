#pragma once
// Windows and programs of later parts of the program are reached by name through
// this registry, so that earlier folders (the menu opens everything) never include
// later ones. A folder registers its openers when the program starts.
#include <functional>
#include <string>
#include <string_view>

namespace tav::shell {

using Opener = std::function<void()>;

void registerOpener(const std::string& name, Opener opener);
bool hasOpener(std::string_view name);
// Runs the opener; false when none is registered under that name.
bool runOpener(std::string_view name);
// Tests: forget every opener.
void clearOpeners();

}  // namespace tav::shell
