#pragma once
// One action's writes below a folder as one write group: committed when the action
// returns, dropped when it throws.
#include <string>
#include <type_traits>

#include "platform/dbf/writegroup.h"

namespace tav::dbf {

template <class Fn>
auto storedTogether(const std::string& folder, Fn&& fn) -> decltype(fn()) {
    WriteGroup group(folder);
    if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        group.commit();
    } else {
        auto result = fn();
        group.commit();
        return result;
    }
}

}  // namespace tav::dbf
