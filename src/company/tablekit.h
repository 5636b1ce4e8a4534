#pragma once
// Small helpers the company windows share: texts as the tables hold them, and the
// folders of the open company.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"

namespace tav::company::kit {

using strings::trimmed;
using strings::upper;
// the name later folders call it by
inline constexpr auto trim = strings::trimmed;

inline bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// The application folder: `xwdir`, or the program's folder before start-up set it.
inline std::string appFolder() {
    const std::string& w = shell::globals().xwdir;
    return w.empty() ? paths::appDir() : w;
}

// A folder below the application folder, in the spelling found on disk.
inline std::string below(std::initializer_list<std::string_view> parts) {
    std::string p = appFolder();
    for (std::string_view part : parts) p = paths::join({p, part});
    return paths::resolve(p);
}

}  // namespace tav::company::kit
