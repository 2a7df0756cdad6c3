#pragma once
// What the modulation slots read. The per-channel sources (the controllers, channel
// pressure, pitch bend) are one state for every channel the instrument hears, kept
// by ChannelControllers from the MIDI it is given; the per-note sources (velocity,
// key, key pressure, the note's random value) live in the voice. A note random is
// drawn from a generator of its own, so the noise operators' sequence is untouched.
#include "engine/noise_generator.hpp"
#include "parameters/parameter_enums.hpp"

#include <array>
#include <cstdint>

namespace quenmira {

struct Voice;

// The per-channel sources as the slots read them: 0–1, pitch bend −1–1.
struct ChannelSources {
    double mod_wheel = 0.0;
    double breath = 0.0;
    double foot = 0.0;
    double expression = 1.0; // a pedal not yet moved leaves the sound open
    double brightness = 0.0;
    double channel_pressure = 0.0;
    double pitch_bend = 0.0;
};

// MIDI controller state behind ChannelSources. The mod wheel, breath, foot and
// expression controllers read MSB / 127; their LSB (controller number + 32)
// combines with the MSB last received (the start value before any) into
// (MSB·128 + LSB) / 16383, and a new MSB drops it.
class ChannelControllers {
public:
    // Controller `number` with a data byte; false for controllers that are no source.
    bool control_change(std::uint8_t number, std::uint8_t value);
    void channel_pressure(std::uint8_t value) { sources_.channel_pressure = value / 127.0; }
    // 14 bits, 8192 the centre.
    void pitch_bend(int value);
    // Start state, and what "reset all controllers" (CC 121) restores.
    void reset() { *this = ChannelControllers{}; }

    const ChannelSources& sources() const { return sources_; }

private:
    // The MSBs of the mod wheel, breath, foot and expression: the controllers with an LSB.
    std::array<std::uint8_t, 4> fine_msb_{0, 0, 0, 127};
    ChannelSources sources_;
};

// The note random: 0 ≤ r < 1, one per note-on, seeded from the instance's noise seed
// so that a render with a given seed is reproducible.
class NoteRandom {
public:
    explicit NoteRandom(std::uint64_t noise_seed = 0) : generator_(NoiseGenerator::from_seed(stream_seed(noise_seed))) {}
    double next() { return generator_.next_u32() / 4294967296.0; }

private:
    // Apart from the noise stream of the same seed.
    static constexpr std::uint64_t stream_seed(std::uint64_t seed) { return seed ^ 0x6a09e667f3bcc909ULL; }
    NoiseGenerator generator_;
};

// The key as a source: 0 at key 60, ±1 at keys 0 and 120, clamped above.
double key_source_value(std::uint8_t key);

// Whether a source has one value for every voice of a chunk.
constexpr bool is_channel_source(ModulationSource source) {
    return source != ModulationSource::Velocity && source != ModulationSource::Key &&
           source != ModulationSource::KeyPressure && source != ModulationSource::Random;
}

// The value of a per-channel source (Off, and any per-note source, reads 0).
double channel_source_value(ModulationSource source, const ChannelSources& channel);
// Whether `voice` has its own value of a per-channel source (a host's note
// expression of Expression or Brightness).
bool voice_overrides(ModulationSource source, const Voice& voice);
// The value of a per-note source for `voice`, or of a source it overrides (any
// other reads 0).
double voice_source_value(ModulationSource source, const Voice& voice);

} // namespace quenmira
