/*
 * Carries a voice from note-on to idle. A note-on resets the per-note state and sets active; once
 * all envelopes have ended, or a silenced voice has had its last chunk, end() clears active and
 * stops the LFOs.
 */
#include "engine/voice.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quenmira {

// Key 81 gives 2^(12 / 12) = 2, an octave above key 69.
Voice::Voice(std::uint8_t midi_key)
    : key(midi_key),
      key_frequency_factor(std::exp2((static_cast<double>(midi_key) - 69.0) / 12.0)) {}

void Voice::press_key(std::uint8_t velocity_byte) {
    press_key_with_velocity(velocity_byte > 0 ? static_cast<double>(velocity_byte) / 127.0 : default_velocity);
}

void Voice::press_key_with_velocity(double velocity_0_to_1) {
    velocity = velocity_0_to_1;
    expressions = {};
    key_pressure = 0.0;
    key_pressed = true;
    sustained = false;
    silencing = false;
    duration = 0.0;
    for (VoiceOperator& op : operators) {
        op.volume_envelope.restart();
    }
    restart_voice_lfos(lfos);
    active = true;
}

bool Voice::all_envelopes_ended() const {
    return std::all_of(operators.begin(), operators.end(),
                       [](const VoiceOperator& op) { return op.volume_envelope.ended(); });
}

void Voice::end() {
    active = false;
    stop_voice_lfos(lfos);
}

void Voice::end_silenced() {
    for (VoiceOperator& op : operators) {
        // A fresh envelope drops the level reached, so the next note-on does not restart from it.
        op.volume_envelope = VoiceOperatorVolumeEnvelope{};
        op.volume_envelope.stage = VolumeEnvelopeStage::Ended;
    }
    silencing = false;
    end();
}

namespace {
// Voice has no default constructor, so the pack constructs each element, with its index as its
// key.
template <std::size_t... keys>
Voices make_voices(std::index_sequence<keys...>) {
    return Voices{Voice(static_cast<std::uint8_t>(keys))...};
}
} // namespace

Voices make_voices() { return make_voices(std::make_index_sequence<voice_count>{}); }

} // namespace quenmira
