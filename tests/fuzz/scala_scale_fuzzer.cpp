// Feeds arbitrary bytes to the Scala scale reader: a scale it reads has 1 to
// 1024 positive finite ratios and places every key at a positive finite
// frequency or none; a refusal is one line.
#include "tuning/keyboard_mapping.hpp"
#include "tuning/scala_scale.hpp"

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
    const quenmira::ScalaScaleRead read = quenmira::read_scala_scale(text);
    if (!read.scale) {
        check(!read.error.empty() && read.error.find('\n') == std::string::npos);
        return 0;
    }
    check(read.scale->size() >= 1 && read.scale->size() <= quenmira::ScalaScale::max_degrees);
    for (const double ratio : read.scale->ratios)
        check(ratio > 0.0 && std::isfinite(ratio));
    const std::optional<quenmira::KeyTable> table = quenmira::map_keys(*read.scale, quenmira::KeyboardMapping{});
    if (table) {
        for (std::size_t key = 0; key < quenmira::key_count; ++key)
            check(table->factor(key) >= 0.0 && std::isfinite(table->factor(key)));
    }
    return 0;
}
