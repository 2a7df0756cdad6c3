#pragma once
// The index a VST 2.4 host passes (a signed 32-bit index, or a pointer-sized value
// for effSetProgram) as the instance's unsigned one.
#include <cstddef>
#include <cstdint>

namespace quenmira {

// Widened with its sign, so a negative index becomes one far past every end and
// is never valid.
constexpr std::size_t host_index(std::int64_t index) { return static_cast<std::size_t>(index); }

} // namespace quenmira
