#pragma once
// One MIDI channel message as a plug-in format's wrapper hands it to the engine:
// the three bytes as they came, and where in its block it is meant to sound.
#include <cstdint>

namespace quenmira {

struct MidiMessage {
    std::int32_t frame = 0; // delta frames within the block it arrives with
    std::uint8_t status = 0, data1 = 0, data2 = 0;
};

// The data bytes after a channel message's status byte: one for program change and
// channel pressure, two for the rest.
constexpr int channel_data_bytes(std::uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

} // namespace quenmira
