#pragma once
// The white-noise source shared by every noise operator of every voice: PCG32
// (XSH-RR 64/32). One generator for all voices, so two voices never play the same
// noise.
#include <bit>
#include <cstdint>

namespace quenmira {

class NoiseGenerator {
public:
    static constexpr std::uint64_t multiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t increment = 1442695040888963407ULL;

    // The state a fresh generator takes from a 64-bit seed: one step past seed + increment.
    static constexpr NoiseGenerator from_seed(std::uint64_t seed) {
        return NoiseGenerator((seed + increment) * multiplier + increment);
    }

    // Next 32-bit output, permuted from the state before the step.
    constexpr std::uint32_t next_u32() {
        const std::uint64_t old = state_;
        state_ = old * multiplier + increment;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
        const auto rotation = static_cast<int>(old >> 59);
        return std::rotr(xorshifted, rotation);
    }

    // One noise sample in [-1, 1): two outputs (first in the high half) give the top
    // 52 mantissa bits of a double in [1, 2).
    double next_sample() {
        const std::uint64_t high = next_u32();
        const std::uint64_t word = (high << 32) | next_u32();
        const double one_to_two = std::bit_cast<double>(0x3FF0000000000000ULL | (word >> 12));
        return ((one_to_two - 1.0) - 0.5) * 2.0;
    }

    constexpr std::uint64_t state() const { return state_; }

private:
    constexpr explicit NoiseGenerator(std::uint64_t state) : state_(state) {}
    std::uint64_t state_;
};

// One random 64-bit value for a fresh instance's noise seed.
std::uint64_t random_seed();

} // namespace quenmira
