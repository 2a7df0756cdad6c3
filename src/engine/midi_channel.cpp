/*
 * Turns channel messages into calls on the voices and the controller state. handle drops what the
 * listened channel does not hear, then switches on the kind of message, taking the key number as
 * the index into the voices. The pedal flag ties the parts together: note_off reads it to choose
 * between holding and releasing a key, and set_pedal releases the held voices when it falls.
 */
#include "engine/midi_channel.hpp"

namespace quenmira {

namespace {

// The kinds of channel message, the status byte's upper half.
constexpr std::uint8_t note_off_message = 0x80;
constexpr std::uint8_t note_on_message = 0x90;
constexpr std::uint8_t key_pressure_message = 0xA0;
constexpr std::uint8_t control_change_message = 0xB0;
constexpr std::uint8_t channel_pressure_message = 0xD0;
constexpr std::uint8_t pitch_bend_message = 0xE0;

constexpr std::uint8_t sustain_pedal = 64;
constexpr std::uint8_t all_sound_off = 120;
constexpr std::uint8_t reset_all_controllers = 121;
constexpr std::uint8_t all_notes_off = 123;

} // namespace

void MidiChannel::listen(MidiChannelSetting channel, Voices& voices) {
    // Setting the same channel again must not cut off notes that are sounding.
    if (channel == listened_) {
        return;
    }
    listened_ = channel;
    // Lifts the pedal and clears the controllers, then releases every voice; both calls bypass the
    // channel check in handle.
    controller(reset_all_controllers, 0, voices);
    controller(all_notes_off, 0, voices);
}

bool MidiChannel::handle(const MidiMessage& message, Voices& voices, const KeyTable& keys) {
    if (!listened_.hears(message.status)) {
        return false;
    }
    const auto kind = static_cast<std::uint8_t>(message.status & 0xF0);
    switch (kind) {
    case note_on_message:
    case note_off_message:
        if (message.data1 < voices.size()) {
            Voice& voice = voices[message.data1];
            // A note-on of velocity 0 is a note-off (MIDI 1.0), as keyboards send it.
            if (kind == note_on_message && message.data2 > 0) {
                // Leaves through the break, so the caller gets false: no voice was started.
                if (!keys.mapped(message.data1))
                    break;
                if (message.value >= 0.0)
                    voice.press_key_with_velocity(message.value);
                else
                    voice.press_key(message.data2);
                voice.key_frequency_factor = keys.factor(message.data1);
                voice.random = note_random_.next();
                return true;
            } else {
                note_off(voice);
            }
        }
        break;
    case key_pressure_message:
        if (message.data1 < voices.size() && message.data2 < 0x80) {
            voices[message.data1].set_key_pressure(message.data2);
        }
        break;
    case control_change_message: controller(message.data1, message.data2, voices); break;
    case channel_pressure_message:
        if (message.data1 < 0x80) {
            controllers_.channel_pressure(message.data1);
        }
        break;
    case pitch_bend_message:
        if (message.data1 < 0x80 && message.data2 < 0x80) {
            // data1 holds the low seven bits: bytes 0 and 64 give 64 << 7 = 8192, the centre.
            controllers_.pitch_bend(message.data1 | message.data2 << 7);
        }
        break;
    default: break;
    }
    return false;
}

void MidiChannel::choke(std::uint8_t key, std::uint8_t channel, Voices& voices) const {
    // any_channel is a marker, not a channel, so it skips the hears test.
    if (channel != any_channel && !listened_.hears(channel)) {
        return;
    }
    for (Voice& voice : voices) {
        if (key == any_key || voice.key == key)
            voice.silence();
    }
}

void MidiChannel::note_off(Voice& voice) const {
    if (pedal_down_) {
        voice.sustain_key();
    } else {
        voice.release_key();
    }
}

void MidiChannel::controller(std::uint8_t number, std::uint8_t value, Voices& voices) {
    switch (number) {
    // 63 lifts the pedal, 64 presses it.
    case sustain_pedal: set_pedal(value >= 64, voices); break;
    case all_sound_off:
        for (Voice& voice : voices)
            voice.silence();
        break;
    case reset_all_controllers:
        // Goes through set_pedal so that the voices the pedal holds are released too.
        set_pedal(false, voices);
        controllers_.reset();
        for (Voice& voice : voices)
            voice.set_key_pressure(0);
        break;
    case all_notes_off:
        // Calls release_key rather than note_off, so a pressed pedal does not hold the keys.
        for (Voice& voice : voices)
            voice.release_key();
        break;
    default:
        if (value < 0x80) {
            controllers_.control_change(number, value);
        }
        break;
    }
}

void MidiChannel::set_pedal(bool down, Voices& voices) {
    // Only the change from down to up releases voices; a repeated lift does nothing.
    if (pedal_down_ && !down) {
        for (Voice& voice : voices) {
            if (voice.sustained)
                voice.release_key();
        }
    }
    pedal_down_ = down;
}

} // namespace quenmira
