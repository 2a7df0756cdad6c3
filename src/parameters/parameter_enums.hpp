#pragma once
// The closed sets the parameters choose from. Declaration order is fixed: the
// engine switches on these, and the step tables (parameter_tables.hpp) list the
// members in their own, different order where the knob order differs.
#include <cstddef>
#include <cstdint>

namespace quenmira {

inline constexpr std::size_t operator_count = 4;
inline constexpr std::size_t lfo_count = 4;

enum class WaveType : std::uint8_t { Sine, Noise };

enum class LfoShape : std::uint8_t { Saw, ReverseSaw, Triangle, Square, ReverseSquare };

enum class LfoMode : std::uint8_t { Once, Forever };

// The kinds of parameter an LFO can aim at (see LfoTargetParameter).
enum class MasterParameter : std::uint8_t { Volume, Frequency };

enum class OperatorParameter : std::uint8_t {
    Volume,
    Panning,
    Additive,
    ModulationIndex,
    Feedback,
    FrequencyRatio,
    FrequencyFree,
    FrequencyFine,
};

// How an operator's velocity sensitivity follows the velocity: in a straight line,
// steeply (soft notes stay much softer: the square) or gently (a light touch
// already goes far: the square root).
enum class VelocityCurve : std::uint8_t { Linear, Steep, Gentle };

enum class LfoParameter : std::uint8_t { Shape, FrequencyRatio, FrequencyFree, Amount };

} // namespace quenmira
