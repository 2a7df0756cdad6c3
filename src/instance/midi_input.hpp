#pragma once
// MIDI as every format hands it over: a message's bytes and their length, read
// here once, so a message cut short or a byte that starts no message is treated
// alike whichever format it came through. Allocation-free (audio thread).
#include "engine/midi_message.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quenmira {

enum class MidiInputKind : std::uint8_t {
    Channel,         // a whole channel message: `message` holds it
    SystemExclusive, // F0 ... (any length): read in place by the caller, never copied
    Ignored,         // empty, a data byte first, another system message, or cut short
};

struct MidiInput {
    MidiInputKind kind = MidiInputKind::Ignored;
    MidiMessage message; // Channel only; a two-byte message has data2 0
};

// What the bytes hold; `frame` goes into the channel message. Bytes past the
// message's own length are not read.
MidiInput read_midi(std::int32_t frame, std::span<const std::uint8_t> bytes);

} // namespace quenmira
