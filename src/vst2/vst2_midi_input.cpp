#include "vst2/vst2_midi_input.hpp"

namespace quenmira {

void send_midi_events(const vst2::VstEvents* events, AudioEngine& engine)
{
    if (events == nullptr)
        return;
    // Hosts allocate numEvents entries behind the declared two.
    const vst2::VstEvent* const* list = events->events;
    for (vst2::int32 i = 0; i < events->numEvents; ++i) {
        const vst2::VstEvent* event = list[i];
        if (event == nullptr || event->type != vst2::kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const vst2::VstMidiEvent*>(event);
        engine.receive_midi({midi->deltaFrames, static_cast<std::uint8_t>(midi->midiData[0]),
                             static_cast<std::uint8_t>(midi->midiData[1]),
                             static_cast<std::uint8_t>(midi->midiData[2])});
    }
}

} // namespace quenmira
