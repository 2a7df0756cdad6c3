#include "engine/midi_events.hpp"

namespace quenmira {

namespace {
// The whole status byte is compared, so only channel 1 is heard.
constexpr std::uint8_t note_on_channel_1 = 0x90;
constexpr std::uint8_t note_off_channel_1 = 0x80;
} // namespace

void handle_midi_message(Voices& voices, const MidiMessage& message) {
    const std::uint8_t key = message.data1;
    if (key >= voices.size()) {
        return;
    }
    // A note-on of velocity 0 is a note-off (MIDI 1.0), as most keyboards send it.
    if (message.status == note_on_channel_1 && message.data2 > 0) {
        voices[key].press_key(message.data2);
    } else if (message.status == note_on_channel_1 || message.status == note_off_channel_1) {
        voices[key].release_key();
    }
}

} // namespace quenmira
