#pragma once
// SLEEF's deterministic 3.5-ULP double sines over 2, 4 and 8 lanes, applied to
// whole arrays (any alignment; the count a multiple of 8). The four- and eight-lane
// forms live in translation units built for AVX and AVX-512 and may only be called
// where the processor runs them.
#include <cstddef>

namespace quenmira::test {

void sines_two_lanes(const double* in, double* out, std::size_t count);
void sines_four_lanes(const double* in, double* out, std::size_t count);   // needs AVX
void sines_eight_lanes(const double* in, double* out, std::size_t count);  // needs AVX-512F

} // namespace quenmira::test
