#pragma once
// One voice per MIDI key: its four operators (phase and volume envelope), its own
// copy of the four LFOs, its operators' key scaling, the per-note modulation
// sources, and whether it is sounding.
#include "engine/envelope.hpp"
#include "engine/lfo.hpp"
#include "engine/operator_scaling.hpp"
#include "parameters/parameter_enums.hpp"

#include <array>
#include <cstdint>

namespace quenmira {

inline constexpr std::size_t voice_count = 128;

struct VoiceOperator {
    double phase = 0.0; // cycles at the end of the last rendered chunk; never wrapped
    VoiceOperatorVolumeEnvelope volume_envelope;
};

// A host's expressions of one note (CLAP), neutral after each note-on.
struct NoteExpressions {
    double tuning = 0.0; // semitones on top of the key's pitch
    double volume = 1.0; // a gain
    double pan = 0.5;    // 0 left, 0.5 centre, 1 right
    // The note's own Expression and Brightness sources, 0-1; negative: the channel's.
    double expression = -1.0;
    double brightness = -1.0;
    // Whether any differs from neutral, so neutral voices skip them.
    bool any() const {
        return tuning != 0.0 || volume != 1.0 || pan != 0.5 || expression >= 0.0 || brightness >= 0.0;
    }
};

struct Voice {
    static constexpr double default_velocity = 100.0 / 127.0;

    explicit Voice(std::uint8_t key);

    std::uint8_t key;                   // MIDI key 0–127
    // Key frequency ÷ 440 Hz, from the tuning at the note-on (and retuned by a
    // real-time MIDI tuning change); 2^((key − 69) / 12) in equal temperament.
    double key_frequency_factor;
    double duration = 0.0;              // seconds since the last note-on
    double velocity = default_velocity; // 0–1
    double key_pressure = 0.0;          // polyphonic key pressure, 0–1; a note-on clears it
    double random = 0.0;                // the note's random value, 0–1, drawn at its note-on
    std::array<VoiceOperator, operator_count> operators{};
    VoiceLfos lfos{};
    // Per operator; apart from the rest, as only operators that scale by the key read them.
    std::array<KeyScalingFactors, operator_count> key_scaling{};
    NoteExpressions expressions{};
    bool active = false;
    bool key_pressed = false; // the envelopes hold: the key is down, or let go under the pedal
    bool sustained = false;   // let go under the sustain pedal, which holds it
    bool silencing = false;   // all sound off: fades out over the next rendered chunk

    // Note-on with MIDI velocity 1–127 (0 plays at the default velocity). Envelopes
    // restart from the level they had reached and phases run on, so a retrigger
    // does not click.
    void press_key(std::uint8_t velocity_byte);
    // The same with the velocity 0-1 itself, as CLAP sends it (0 is a real note).
    void press_key_with_velocity(double velocity_0_to_1);
    // Polyphonic key pressure, a MIDI data byte.
    void set_key_pressure(std::uint8_t value) { key_pressure = value / 127.0; }
    // Note-off: the envelopes enter their release at their next evaluation.
    void release_key() {
        key_pressed = false;
        sustained = false;
    }
    // Note-off under the sustain pedal: a held key sounds on as if still held.
    void sustain_key() { sustained = key_pressed; }
    // All sound off: released, and cut after one more chunk (end_silenced).
    void silence() {
        release_key();
        silencing = active;
    }

    bool all_envelopes_ended() const;
    // Voice end: no longer rendered; its LFOs stop.
    void end();
    // The end of all sound off, once its last chunk is prepared: envelopes ended.
    void end_silenced();
};

using Voices = std::array<Voice, voice_count>;
Voices make_voices();

} // namespace quenmira
