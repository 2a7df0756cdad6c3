#pragma once
// What the instrument hears of MIDI: the channel it listens to, or every channel
// (omni), all of them playing one set of voices with one pedal, one bend and one
// state of the controllers the modulation slots read. Note-on and note-off start
// and release the key's voice (a note-on of velocity 0 is a note-off; a note-on
// draws the note's random value and takes the key's pitch from the tuning; a key
// the tuning leaves unmapped starts nothing), the sustain pedal (controller 64) holds keys
// that are let go, pitch bend shifts every voice (by the preset's bend range,
// applied where the chunk's parameters are read), polyphonic key pressure goes to
// its key's voice, and controllers 120, 121 and 123 silence it or reset it.
// Everything else is ignored.
#include "engine/midi_message.hpp"
#include "engine/modulation_sources.hpp"
#include "engine/voice.hpp"
#include "preset_bank/instance_settings.hpp"
#include "tuning/key_table.hpp"

namespace quenmira {

class MidiChannel {
public:
    // The channel heard from now on. A change lets go of every key and resets the
    // pedal, the bend and the controllers: their note-offs and releases may come on a channel no
    // longer heard.
    void listen(MidiChannelSetting channel, Voices& voices);
    MidiChannelSetting listened() const { return listened_; }

    // True when the message started a note (a voice that may have been silent).
    bool handle(const MidiMessage& message, Voices& voices, const KeyTable& keys = equal_tempered_keys);

    // Stops the key's voice (every voice for any_key) within one chunk, without
    // its release, when `channel` (0-15, or any_channel) is heard.
    void choke(std::uint8_t key, std::uint8_t channel, Voices& voices) const;

    // The per-channel modulation sources.
    const ChannelSources& sources() const { return controllers_.sources(); }

    // Restarts the note randoms from the instance's noise seed.
    void seed_note_random(std::uint64_t noise_seed) { note_random_ = NoteRandom(noise_seed); }

private:
    void note_off(Voice& voice) const;
    void controller(std::uint8_t number, std::uint8_t value, Voices& voices);
    void set_pedal(bool down, Voices& voices);

    MidiChannelSetting listened_; // omni
    bool pedal_down_ = false;
    ChannelControllers controllers_;
    NoteRandom note_random_;
};

} // namespace quenmira
