#pragma once
// The generators' sines over 2, 4 and 8 lanes (SLEEF's deterministic 3.5-ULP double
// sines, as each register type calls them), applied to whole arrays (any alignment;
// the count a multiple of 8). The four- and eight-lane forms live in translation
// units built for AVX and AVX-512 and may only be called where the processor runs
// them.
#include <cstddef>

namespace quenmira::test {

// Register::sine over in[0, count) into out, one register at a time: Register is
// one of the engine's register types (engine/register_*.hpp), which the
// translation unit that instantiates this includes.
template <class Register>
void sines_with(const double* in, double* out, std::size_t count) {
    for (std::size_t i = 0; i < count; i += Register::lanes) {
        Register::sine(Register::load_unaligned(&in[i])).store_unaligned(&out[i]);
    }
}

void sines_two_lanes(const double* in, double* out, std::size_t count);
void sines_four_lanes(const double* in, double* out, std::size_t count);  // needs AVX
void sines_eight_lanes(const double* in, double* out, std::size_t count); // needs AVX-512F

} // namespace quenmira::test
