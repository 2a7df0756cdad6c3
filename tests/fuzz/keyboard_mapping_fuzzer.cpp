// Feeds arbitrary bytes to the keyboard mapping reader and maps a scale of
// awkward size through what it reads: keys stay in range, degrees never
// overflow (UBSan watches), frequencies are positive and finite or none.
#include "tuning_fuzz_checks.hpp"

#include <cstdint>
#include <string_view>

using quenmira::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quenmira::KeyboardMappingRead read = quenmira::read_keyboard_mapping(text);
    if (!read.mapping) {
        quenmira::fuzz::check_refusal(read.error);
        return 0;
    }
    const quenmira::KeyboardMapping& mapping = *read.mapping;
    check(mapping.first_key >= 0 && mapping.first_key <= 127 && mapping.last_key >= 0 && mapping.last_key <= 127);
    check(mapping.reference_hz > 0.0 && std::isfinite(mapping.reference_hz));
    quenmira::fuzz::check_mapped({"seven", {1.1, 1.25, 1.3, 1.5, 1.6, 1.9, 2.0}}, mapping);
    return 0;
}
