#include "vst2/vst2_midi_input.hpp"

namespace quenmira {

namespace {

// A VstMidiEvent carries up to three bytes; the instance reads as many as the
// status byte says.
constexpr std::size_t midi_event_bytes = 3;

void send_event(const vst2::VstEvent& event, PluginInstance& instance) {
    if (event.type == vst2::kVstMidiType) {
        const auto& midi = reinterpret_cast<const vst2::VstMidiEvent&>(event);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(midi.midiData);
        instance.receive_midi(midi.deltaFrames, {bytes, midi_event_bytes});
    } else if (event.type == vst2::kVstSysExType &&
               event.byteSize >= static_cast<vst2::int32>(sizeof(vst2::VstMidiSysexEvent))) {
        const auto& sysex = reinterpret_cast<const vst2::VstMidiSysexEvent&>(event);
        if (sysex.sysexDump != nullptr && sysex.dumpBytes > 0)
            instance.receive_midi(sysex.deltaFrames, {reinterpret_cast<const std::uint8_t*>(sysex.sysexDump),
                                                      static_cast<std::size_t>(sysex.dumpBytes)});
    }
}

} // namespace

void send_midi_events(const vst2::VstEvents* events, PluginInstance& instance) {
    if (events == nullptr)
        return;
    // Hosts allocate numEvents entries behind the declared two.
    const vst2::VstEvent* const* list = events->events;
    for (vst2::int32 i = 0; i < events->numEvents; ++i)
        if (list[i] != nullptr)
            send_event(*list[i], instance);
}

} // namespace quenmira
