#pragma once
// What the plug-in tells a host about itself.
#include <cstdint>
#include <string_view>

namespace quenmira::plugin_info {

constexpr std::string_view name = "Quenmira";
constexpr std::string_view vendor = "Trelvane";
constexpr std::string_view release = "0.5.1";
constexpr std::int32_t unique_id = 0x55B6E16F;
constexpr std::int32_t num_programs = 128;
constexpr std::int32_t num_inputs = 0;
constexpr std::int32_t num_outputs = 2;
constexpr std::int32_t initial_delay = 0;
constexpr std::int32_t vst_version = 2400;
constexpr std::int32_t tail_size = 1; // the host reads 1 as "no tail"

// The release number with its dots removed, read as a decimal integer: "0.5.1" -> 51.
constexpr std::int32_t version_from_release(std::string_view text) {
    std::int32_t value = 0;
    for (const char c : text)
        if (c != '.')
            value = value * 10 + (c - '0');
    return value;
}

constexpr std::int32_t version = version_from_release(release);
static_assert(version == 51);

} // namespace quenmira::plugin_info
