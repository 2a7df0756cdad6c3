// Feeds arbitrary bytes to the keyboard mapping reader and maps a scale of
// awkward size through what it reads: keys stay in range, degrees never
// overflow (UBSan watches), frequencies are positive and finite or none.
#include "tuning/keyboard_mapping.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
void check(bool condition) {
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quenmira::KeyboardMappingRead read = quenmira::read_keyboard_mapping(text);
    if (!read.mapping) {
        check(!read.error.empty() && read.error.find('\n') == std::string::npos);
        return 0;
    }
    const quenmira::KeyboardMapping& mapping = *read.mapping;
    check(mapping.first_key >= 0 && mapping.first_key <= 127 && mapping.last_key >= 0 && mapping.last_key <= 127);
    check(mapping.reference_hz > 0.0 && std::isfinite(mapping.reference_hz));
    const quenmira::ScalaScale scale{"seven", {1.1, 1.25, 1.3, 1.5, 1.6, 1.9, 2.0}};
    const std::optional<quenmira::KeyTable> table = quenmira::map_keys(scale, mapping);
    if (table) {
        for (std::size_t key = 0; key < quenmira::key_count; ++key)
            check(table->factor(key) >= 0.0 && std::isfinite(table->factor(key)));
    }
    return 0;
}
