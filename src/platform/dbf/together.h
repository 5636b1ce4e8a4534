#pragma once
// One action's writes below a folder as one write group: committed when the action
// returns, dropped when it throws.
#include <exception>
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

// What is written below `folder` while it lives, stored as one write group when the
// scope it guards ends normally (a failing commit throws from that end); an exception
// leaving the scope drops it. For a writer that runs inside an action's group (it
// joins it) or on its own, whatever the number of its returns.
class StoredAtEnd {
public:
    explicit StoredAtEnd(const std::string& folder) : group_(folder), unwinding_(std::uncaught_exceptions()) {}
    ~StoredAtEnd() noexcept(false) {
        if (std::uncaught_exceptions() > unwinding_) return;   // the group drops the change
        group_.commit();
    }
    StoredAtEnd(const StoredAtEnd&) = delete;
    StoredAtEnd& operator=(const StoredAtEnd&) = delete;

private:
    WriteGroup group_;
    int unwinding_;
};

}  // namespace tav::dbf
