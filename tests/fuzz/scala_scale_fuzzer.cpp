// Feeds arbitrary bytes to the Scala scale reader: a scale it reads has 1 to
// 1024 positive finite ratios and places every key at a positive finite
// frequency or none; a refusal is one line.
#include "tuning_fuzz_checks.hpp"

#include <cstdint>
#include <string_view>

using quenmira::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quenmira::ScalaScaleRead read = quenmira::read_scala_scale(text);
    if (!read.scale) {
        quenmira::fuzz::check_refusal(read.error);
        return 0;
    }
    check(read.scale->size() >= 1 && read.scale->size() <= quenmira::ScalaScale::max_degrees);
    for (const double ratio : read.scale->ratios)
        check(ratio > 0.0 && std::isfinite(ratio));
    quenmira::fuzz::check_mapped(*read.scale, quenmira::KeyboardMapping{});
    return 0;
}
