#pragma once
// One MIDI channel message as a plug-in format's wrapper hands it to the engine:
// the three bytes as they came, and where in its block it is meant to sound.
#include <cstdint>

namespace quenmira {

struct MidiMessage {
    std::int32_t frame = 0; // delta frames within the block it arrives with
    std::uint8_t status = 0, data1 = 0, data2 = 0;
    // A note-on's velocity 0-1 where a format sends it exactly (CLAP; negative:
    // the velocity is data2 / 127), a modulation marker's offset or a note value.
    double value = -1.0;
};

// Not MIDI: a note stopped at once, without its release (CLAP's choke), queued
// with the MIDI. data1 is the key (any_key: every key), data2 the channel 0-15
// (any_channel: whichever is heard).
inline constexpr std::uint8_t note_choke_marker = 0xF1;
inline constexpr std::uint8_t any_key = 0xFF;
inline constexpr std::uint8_t any_channel = 0xFF;

// Not MIDI: a host's modulation of a modulation slots' target (CLAP), queued with
// the MIDI. data1 is the key whose voice it modulates (any_key: every voice that
// has none of its own), data2 the target's position in lfo_target_list, value
// the offset in sync units.
inline constexpr std::uint8_t modulation_marker = 0xF2;

// Not MIDI: a host's value of a modulation slots' target for one note (CLAP),
// queued with the MIDI. data1 is the key, data2 the target's position in
// lfo_target_list, value the sync value the voice plays in place of the one set.
inline constexpr std::uint8_t note_value_marker = 0xF4;

// Not MIDI: a host's expression of one note (CLAP), queued with the MIDI. data1
// is the key, data2 the NoteExpression, value its value.
inline constexpr std::uint8_t note_expression_marker = 0xF3;
enum class NoteExpression : std::uint8_t { Volume, Pan, Tuning, Vibrato, Expression, Brightness, Pressure };

// The data bytes after a channel message's status byte: one for program change and
// channel pressure, two for the rest.
constexpr int channel_data_bytes(std::uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

} // namespace quenmira
