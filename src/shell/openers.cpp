#include "shell/openers.h"

#include <map>

namespace tav::shell {
namespace {
std::map<std::string, Opener, std::less<>>& registry() {
    static std::map<std::string, Opener, std::less<>> r;
    return r;
}
}  // namespace

void registerOpener(const std::string& name, Opener opener) { registry()[name] = std::move(opener); }

bool hasOpener(std::string_view name) { return registry().find(name) != registry().end(); }

bool runOpener(std::string_view name) {
    auto it = registry().find(name);
    if (it == registry().end() || !it->second) return false;
    Opener copy = it->second;   // the opener may register or clear others
    copy();
    return true;
}

void clearOpeners() { registry().clear(); }

}  // namespace tav::shell
