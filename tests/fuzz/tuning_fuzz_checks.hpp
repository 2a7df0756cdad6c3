#pragma once
// What the tuning readers' fuzz targets check alike.
#include "tuning/keyboard_mapping.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace quenmira::fuzz {

inline void check(bool condition) {
    if (!condition)
        std::abort();
}

// A refusal is one line.
inline void check_refusal(const std::string& error) { check(!error.empty() && error.find('\n') == std::string::npos); }

// Every key of a mapped scale plays a positive finite frequency, or none.
inline void check_mapped(const ScalaScale& scale, const KeyboardMapping& mapping) {
    const std::optional<KeyTable> table = map_keys(scale, mapping);
    if (!table)
        return;
    for (std::size_t key = 0; key < key_count; ++key)
        check(table->factor(key) >= 0.0 && std::isfinite(table->factor(key)));
}

} // namespace quenmira::fuzz
