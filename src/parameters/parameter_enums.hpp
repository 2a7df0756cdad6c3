#pragma once
// The closed sets the parameters choose from. Declaration order is fixed: the
// engine switches on these, and the step tables (parameter_tables.hpp) list the
// members in their own, different order where the knob order differs.
#include <cstddef>
#include <cstdint>

namespace quenmira {

inline constexpr std::size_t operator_count = 4;
inline constexpr std::size_t lfo_count = 4;
inline constexpr std::size_t modulation_slot_count = 6;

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

// Which way an LFO swings: up from its target's value only (today's LFOs), or
// around it, starting at its zero crossing.
enum class LfoPolarity : std::uint8_t { OneWay, Bipolar };

// What a modulation slot reads. The order is stored in presets (a choice maps to
// its position), so sources are only ever added at the end, into the room left
// for them (modulation_source_positions).
enum class ModulationSource : std::uint8_t {
    Off,
    Velocity,        // 0-1, of the note
    Key,             // -1-1, 0 at key 60, per note
    ModWheel,        // CC 1 (14-bit with CC 33)
    Breath,          // CC 2 (with CC 34)
    Foot,            // CC 4 (with CC 36)
    Expression,      // CC 11 (with CC 43)
    Brightness,      // CC 74
    ChannelPressure, // 0-1
    KeyPressure,     // polyphonic, 0-1, per note
    PitchBend,       // -1-1
    Random,          // 0-1, drawn at each note-on
};

enum class LfoParameter : std::uint8_t { Shape, FrequencyRatio, FrequencyFree, Amount };

} // namespace quenmira
