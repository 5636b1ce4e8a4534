/*
 * Keeps a table from names to callable openers, and answers whether a name can be run together
 * with the others it needs.
 */
#include "shell/openers.h"

#include <map>
#include <set>

namespace tav::shell {
namespace {
struct Entry {
    Opener opener;
    std::vector<std::string> needs;
};

std::map<std::string, Entry, std::less<>>& registry() {
    // Created on first use, so registering works even during static initialisation.
    static std::map<std::string, Entry, std::less<>> r;
    return r;
}

// `seen` ends circular needs: if A needs B and B needs A, the second visit to A returns true and
// both count as available.
bool available(std::string_view name, std::set<std::string, std::less<>>& seen) {
    auto it = registry().find(name);
    if (it == registry().end()) return false;
    if (!seen.insert(it->first).second) return true;   // a cycle needs nothing more
    for (const std::string& n : it->second.needs)
        if (!available(n, seen)) return false;
    return true;
}
}  // namespace

void registerOpener(const std::string& name, Opener opener, std::vector<std::string> needs) {
    // Registering a name again replaces its opener and its needs.
    registry()[name] = Entry{std::move(opener), std::move(needs)};
}

bool hasOpener(std::string_view name) {
    std::set<std::string, std::less<>> seen;
    return available(name, seen);
}

bool runOpener(std::string_view name) {
    auto it = registry().find(name);
    // Checks this name alone, not its needs; hasOpener() does that.
    if (it == registry().end() || !it->second.opener) return false;
    Opener copy = it->second.opener;   // the opener may register or clear others
    copy();
    return true;
}

std::vector<std::string> openerNames() {
    std::vector<std::string> out;
    for (const auto& [name, entry] : registry()) out.push_back(name);
    return out;
}

void clearOpeners() { registry().clear(); }

}  // namespace tav::shell
