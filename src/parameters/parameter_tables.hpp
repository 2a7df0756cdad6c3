#pragma once
// The step tables behind the value types and the lookups over them. A sync value
// is the normalised parameter value (nominally 0-1) that presets store and the
// host exchanges. Everything here is allocation-free and safe on the audio thread.
#include "parameters/parameter_enums.hpp"

#include <array>
#include <cstddef>

namespace quenmira {

inline constexpr std::array<double, 12> master_frequency_steps{20.0,  110.0, 220.0, 400.0, 435.0, 438.0,
                                                               440.0, 442.0, 445.0, 480.0, 880.0, 20000.0};

inline constexpr std::array<double, 28> operator_frequency_ratio_steps{
    0.0625, 0.125, 0.2, 0.25, 0.33,  0.5, 0.55, 0.66, 0.6896, 0.8, 0.8333, 1.0,  1.2,  1.25,
    1.33,   1.45,  1.5, 1.8,  1.875, 2.0, 2.5,  3.0,  3.5,    4.0, 8.0,    16.0, 32.0, 64.0};

inline constexpr std::array<double, 14> operator_frequency_free_steps{0.001, 0.0625, 0.125, 0.25, 0.5,  0.75, 1.0,
                                                                      1.5,   2.0,    3.0,   4.0,  16.0, 64.0, 256.0};

inline constexpr std::array<double, 17> operator_frequency_fine_steps{
    0.8, 0.85, 0.9, 0.95, 0.97, 0.98, 0.99, 0.995, 1.0, 1.005, 1.01, 1.02, 1.03, 1.05, 1.1, 1.15, 1.2};

inline constexpr std::array<double, 16> modulation_index_steps{0.0, 0.01, 0.1,  0.2,  0.5,  1.0,  2.0,   3.0,
                                                               5.0, 10.0, 20.0, 35.0, 50.0, 75.0, 100.0, 1000.0};

inline constexpr std::array<double, 9> lfo_frequency_ratio_steps{0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0};

inline constexpr std::array<double, 7> lfo_frequency_free_steps{0.0625, 0.5, 0.9, 1.0, 1.1, 2.0, 16.0};

inline constexpr std::array<double, 2> lfo_amount_steps{-2.0, 2.0};

inline constexpr std::array<LfoShape, 5> lfo_shape_steps{LfoShape::Triangle, LfoShape::Saw, LfoShape::ReverseSaw,
                                                         LfoShape::Square, LfoShape::ReverseSquare};

inline constexpr std::array<LfoMode, 2> lfo_mode_steps{LfoMode::Forever, LfoMode::Once};

// Zero-based indices of the operators that operators 3 and 4 can modulate.
inline constexpr std::array<std::size_t, 2> operator3_modulation_targets{0, 1};
inline constexpr std::array<std::size_t, 3> operator4_modulation_targets{0, 1, 2};

// Into 0-1: negatives and NaN become 0.
constexpr double clamp_sync(double x) {
    if (!(x > 0.0)) {
        return 0.0;
    }
    return x < 1.0 ? x : 1.0;
}

// Into 0-1 for LFO-shifted values: above 1 and NaN become 1, negatives 0.
constexpr double limit_sync(double x) {
    if (!(x < 1.0)) {
        return 1.0;
    }
    return x > 0.0 ? x : 0.0;
}

// Stepped lookup: each of the n steps owns an equal share of 0-1.
constexpr std::size_t stepped_position(double x, std::size_t step_count) {
    const auto position = static_cast<std::size_t>(clamp_sync(x) * static_cast<double>(step_count));
    return position < step_count ? position : step_count - 1;
}

template <class T, std::size_t N>
constexpr T stepped_lookup(const std::array<T, N>& steps, double x) {
    return steps[stepped_position(x, N)];
}

// Sync value of step `position`; it lies inside that step's share.
constexpr double stepped_sync(std::size_t position, std::size_t step_count) {
    return static_cast<double>(position) * (1.0 / static_cast<double>(step_count - 1));
}

// Position of the step nearest to `value` among increasing `steps`, ties going to
// the larger step: the first step at or below it, the last above it or for NaN.
template <std::size_t N>
constexpr std::size_t nearest_step_position(const std::array<double, N>& steps, double value) {
    if (value <= steps.front()) {
        return 0;
    }
    for (std::size_t k = 1; k < N; ++k) {
        if (steps[k] >= value) {
            return (value - steps[k - 1] < steps[k] - value) ? k - 1 : k;
        }
    }
    return N - 1;
}

// Linear interpolation over the N - 1 equal segments between the entries.
template <std::size_t N>
constexpr double interpolated_lookup(const std::array<double, N>& entries, double x) {
    constexpr std::size_t segments = N - 1;
    const double scaled = clamp_sync(x) * static_cast<double>(segments);
    const auto segment = static_cast<std::size_t>(scaled);
    if (segment >= segments) {
        return entries[segments];
    }
    const double fraction = scaled - static_cast<double>(segment);
    return entries[segment] + (entries[segment + 1] - entries[segment]) * fraction;
}

// Inverse of interpolated_lookup for increasing entries: the first segment whose
// upper entry reaches `value`; above the last entry (or NaN) gives 1.0.
template <std::size_t N>
constexpr double interpolated_inverse(const std::array<double, N>& entries, double value) {
    constexpr std::size_t segments = N - 1;
    constexpr double share = 1.0 / static_cast<double>(segments);
    for (std::size_t segment = 0; segment < segments; ++segment) {
        const double lower = entries[segment];
        const double upper = entries[segment + 1];
        if (upper >= value) {
            return static_cast<double>(segment) * share + (value - lower) / (upper - lower) * share;
        }
    }
    return 1.0;
}

constexpr double modulation_index_from_sync(double x) { return interpolated_lookup(modulation_index_steps, x); }

constexpr double modulation_index_to_sync(double modulation_index) {
    return interpolated_inverse(modulation_index_steps, modulation_index);
}

} // namespace quenmira
