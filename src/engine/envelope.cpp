#include "engine/envelope.hpp"

#include <algorithm>
#include <cmath>

namespace quenmira {

namespace {

// Share 0–1 of a stage's way from its start to its end volume after the fraction r
// (0 ≤ r ≤ 1) of its duration. Stages under 10 ms blend towards a straight line.
double curve(const EnvelopeCurveTable& table, double r, double stage_duration) {
    const double f = 31.0 * r;
    const double floor_f = std::floor(f);
    const auto i = static_cast<std::size_t>(floor_f);
    const double shaped = table[i] + (table[std::min<std::size_t>(i, 30) + 1] - table[i]) * (f - floor_f);
    const double logarithmic_share = std::min(stage_duration * 100.0, 1.0);
    return r * (1.0 - logarithmic_share) + shaped * logarithmic_share;
}

void enter_stage(VoiceOperatorVolumeEnvelope& envelope, VolumeEnvelopeStage stage, double duration) {
    envelope.stage = stage;
    envelope.duration_at_state_change = duration;
    envelope.volume_at_state_change = envelope.last_volume;
}

double stage_duration(const EnvelopeParameters& parameters, VolumeEnvelopeStage stage) {
    switch (stage) {
    case VolumeEnvelopeStage::Attack: return parameters.attack_duration;
    case VolumeEnvelopeStage::Decay: return parameters.decay_duration;
    default: return parameters.release_duration;
    }
}

double stage_target(const EnvelopeParameters& parameters, VolumeEnvelopeStage stage) {
    switch (stage) {
    case VolumeEnvelopeStage::Attack: return parameters.attack_volume;
    case VolumeEnvelopeStage::Decay: return parameters.decay_volume;
    default: return 0.0;
    }
}

} // namespace

double get_volume(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& table,
                  const EnvelopeParameters& parameters, bool key_pressed, double duration) {
    if (envelope.stage == VolumeEnvelopeStage::Ended) {
        return 0.0;
    }
    if (!key_pressed && envelope.stage != VolumeEnvelopeStage::Release) {
        enter_stage(envelope, VolumeEnvelopeStage::Release, duration);
    }
    double value;
    if (envelope.stage == VolumeEnvelopeStage::Sustain) {
        value = parameters.decay_volume;
    } else {
        const double elapsed = duration - envelope.duration_at_state_change;
        const double length = stage_duration(parameters, envelope.stage);
        if (elapsed >= length) {
            switch (envelope.stage) {
            case VolumeEnvelopeStage::Attack:
                enter_stage(envelope, VolumeEnvelopeStage::Decay, duration);
                value = envelope.last_volume;
                break;
            case VolumeEnvelopeStage::Decay:
                enter_stage(envelope, VolumeEnvelopeStage::Sustain, duration);
                value = parameters.decay_volume;
                break;
            default:
                envelope = VoiceOperatorVolumeEnvelope{};
                envelope.stage = VolumeEnvelopeStage::Ended;
                value = 0.0;
                break;
            }
        } else {
            const double from = envelope.volume_at_state_change;
            const double to = stage_target(parameters, envelope.stage);
            value = from + (to - from) * curve(table, elapsed / length, length);
        }
    }
    envelope.last_volume = value;
    return value;
}

} // namespace quenmira
