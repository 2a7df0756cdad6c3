#pragma once
// One MIDI channel message as a plug-in format's wrapper hands it to the engine:
// the three bytes as they came, and where in its block it is meant to sound.
#include <cstdint>

namespace quenmira {

struct MidiMessage {
    std::int32_t frame = 0;  // delta frames within the block it arrives with
    std::uint8_t status = 0, data1 = 0, data2 = 0;
};

} // namespace quenmira
