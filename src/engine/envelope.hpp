#pragma once
// The volume envelope every operator of a voice follows: attack, decay, sustain and
// release stages shaped by a logarithmic curve table, with a value for every sample.
#include "parameters/envelope_curve.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quenmira {

class AudioGen;

enum class VolumeEnvelopeStage : std::uint8_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Ended = 4 };

// The operator's envelope settings as stored (durations in seconds, volumes 0–1).
struct EnvelopeParameters {
    double attack_duration;
    double attack_volume;
    double decay_duration;
    double decay_volume;
    double release_duration;
};

// The course of an attack, decay or release as the envelope was last evaluated
// without its samples: the volume at voice duration `duration` (s) of the stage that
// began at `start` (s) from `from` and heads for `target` over `length` (s).
struct UnreadEnvelopeVolume {
    double duration;
    double start;
    double from;
    double length;
    double target;
};

struct VoiceOperatorVolumeEnvelope {
    double duration_at_state_change = 0.0; // voice duration (s) at which the stage began
    double volume_at_state_change = 0.0;
    double last_volume = 0.0; // not up to date while `unread` is set
    VolumeEnvelopeStage stage = VolumeEnvelopeStage::Attack;
    // Set while the last volume is not yet worked out: evaluated without samples,
    // an envelope leaves it until a later evaluation needs it.
    std::optional<UnreadEnvelopeVolume> unread;
    // A retrigger while unread: the attack starts from the last volume once known.
    bool restarted_unread = false;

    // Note-on: a new attack from the level already reached, so a retrigger never jumps.
    void restart() {
        stage = VolumeEnvelopeStage::Attack;
        duration_at_state_change = 0.0;
        volume_at_state_change = last_volume;
        restarted_unread = unread.has_value();
    }

    bool ended() const { return stage == VolumeEnvelopeStage::Ended; }
};

// The envelope at the voice durations durations[0 … frames − 1] (s, rising), one
// sample each: moves it through its stages as time passes or the key is let go and
// writes each sample's volume to `values`. Without `values` (an operator nobody
// hears) it keeps the envelope only: every stage change at the exact sample where it
// happens, and the last volume, which a later stage or a retrigger starts from and
// which is worked out only when one needs it. The frames between two stage changes
// are taken in one run; either way the envelope continues as sample-by-sample
// evaluation would, bit for bit.
// The runs take the generator's registers (AudioGen::store_stage_volumes), or
// one frame after the other without a generator. Built for one frame (get_volume)
// and for a chunk of frames.
template <std::size_t frames>
void evaluate_envelope(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& table,
                       const EnvelopeParameters& parameters, bool key_pressed, const double (&durations)[frames],
                       double* values, const AudioGen* generator);

// Envelope volume at voice duration `duration` (s): one sample of evaluate_envelope.
double get_volume(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& table,
                  const EnvelopeParameters& parameters, bool key_pressed, double duration);

} // namespace quenmira
