#include "engine/midi_events.hpp"

namespace quenmira {

namespace {
// The whole status byte is compared, so only channel 1 is heard.
constexpr std::uint8_t note_on_channel_1 = 0x90;
constexpr std::uint8_t note_off_channel_1 = 0x80;
} // namespace

void handle_midi_message(Voices& voices, std::uint8_t status, std::uint8_t key, std::uint8_t velocity) {
    if (key >= voices.size()) {
        return;
    }
    if (status == note_on_channel_1) {
        voices[key].press_key(velocity);
    } else if (status == note_off_channel_1) {
        voices[key].release_key();
    }
}

void handle_events(Voices& voices, const vst2::VstEvents* events) {
    if (events == nullptr) {
        return;
    }
    // Hosts allocate numEvents entries behind the declared two.
    const vst2::VstEvent* const* list = events->events;
    for (vst2::int32 i = 0; i < events->numEvents; ++i) {
        const vst2::VstEvent* event = list[i];
        if (event == nullptr || event->type != vst2::kVstMidiType) {
            continue;
        }
        const auto* midi = reinterpret_cast<const vst2::VstMidiEvent*>(event);
        handle_midi_message(voices, static_cast<std::uint8_t>(midi->midiData[0]),
                            static_cast<std::uint8_t>(midi->midiData[1]),
                            static_cast<std::uint8_t>(midi->midiData[2]));
    }
}

} // namespace quenmira
