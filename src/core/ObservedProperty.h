#pragma once

#include <utility>

namespace velmora {

// Stores `value` into `field` only when it differs; answers whether it did.
// Setters use it to emit their change signal only on a change and then run
// their change handler on every assignment.
template <class T, class U> bool storeIfChanged(T &field, U &&value) {
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace velmora
