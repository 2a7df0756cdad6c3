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
    if (message.status == note_on_channel_1) {
        voices[key].press_key(message.data2);
    } else if (message.status == note_off_channel_1) {
        voices[key].release_key();
    }
}

} // namespace quenmira
