#pragma once
// The volume envelope every operator of a voice follows: attack, decay, sustain and
// release stages shaped by a logarithmic curve table, evaluated once per sample.
#include "parameters/envelope_curve.hpp"

#include <cstdint>

namespace quenmira {

enum class VolumeEnvelopeStage : std::uint8_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Ended = 4 };

// The operator's envelope settings as stored (durations in seconds, volumes 0–1).
struct EnvelopeParameters {
    double attack_duration;
    double attack_volume;
    double decay_duration;
    double decay_volume;
    double release_duration;
};

struct VoiceOperatorVolumeEnvelope {
    double duration_at_state_change = 0.0;  // voice duration (s) at which the stage began
    double volume_at_state_change = 0.0;
    double last_volume = 0.0;
    VolumeEnvelopeStage stage = VolumeEnvelopeStage::Attack;

    // Note-on: a new attack from the level already reached, so a retrigger never jumps.
    void restart() {
        stage = VolumeEnvelopeStage::Attack;
        duration_at_state_change = 0.0;
        volume_at_state_change = last_volume;
    }

    bool ended() const { return stage == VolumeEnvelopeStage::Ended; }
};

// Envelope volume at voice duration `duration` (s); moves the envelope through its
// stages as time passes or the key is let go.
double get_volume(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& table,
                  const EnvelopeParameters& parameters, bool key_pressed, double duration);

} // namespace quenmira
