#include "engine/envelope.hpp"

#include "engine/audio_gen.hpp"
#include "engine/stage_course.hpp"
#include "engine/voice_chunk.hpp"

#include <algorithm>
#include <tuple>

namespace quenmira {

static_assert(std::tuple_size_v<EnvelopeCurveTable> == envelope_curve_points);

namespace {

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

StageCourse course_of(double start, double from, double length, double target) {
    const double logarithmic_share = std::min(length * 100.0, 1.0);
    return {start, length, from, target - from, 1.0 - logarithmic_share, logarithmic_share};
}

StageCourse course_of(const VoiceOperatorVolumeEnvelope& envelope, const EnvelopeParameters& parameters) {
    return course_of(envelope.duration_at_state_change, envelope.volume_at_state_change,
                     stage_duration(parameters, envelope.stage), stage_target(parameters, envelope.stage));
}

// The first of the frames begin … frames − 1 at which the stage is complete, or
// `frames`. The elapsed time never falls from one frame to the next, so when the
// last frame has not completed the stage, none has.
std::size_t completing_frame(const StageCourse& course, const double* durations, std::size_t begin,
                             std::size_t frames) {
    if (!(durations[frames - 1] - course.start >= course.length)) {
        return frames;
    }
    std::size_t n = begin;
    while (!(durations[n] - course.start >= course.length)) {
        ++n;
    }
    return n;
}

// The stage completes at voice duration x: the next one begins. Returns the volume
// of that sample.
double complete_stage(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeParameters& parameters, double x) {
    switch (envelope.stage) {
    case VolumeEnvelopeStage::Attack:
        // The decay formula at elapsed time 0 is the volume reached.
        enter_stage(envelope, VolumeEnvelopeStage::Decay, x);
        return envelope.last_volume;
    case VolumeEnvelopeStage::Decay:
        enter_stage(envelope, VolumeEnvelopeStage::Sustain, x);
        return parameters.decay_volume;
    default:
        envelope = VoiceOperatorVolumeEnvelope{};
        envelope.stage = VolumeEnvelopeStage::Ended;
        return 0.0;
    }
}

template <std::size_t frames>
void fill(double* values, std::size_t begin, double value) {
    if (values != nullptr) {
        for (std::size_t n = begin; n < frames; ++n) {
            values[n] = value;
        }
    }
}

// Works out the last volume the envelope left unread.
void read_last_volume(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& table) {
    const UnreadEnvelopeVolume& unread = *envelope.unread;
    envelope.last_volume = stage_volume_at(course_of(unread.start, unread.from, unread.length, unread.target),
                                           table.data(), unread.duration);
    envelope.unread.reset();
    if (envelope.restarted_unread) {
        envelope.volume_at_state_change = envelope.last_volume;
        envelope.restarted_unread = false;
    }
}

// Without samples to write, an attack, decay or release that goes on through all
// the frames leaves its last volume unread. Returns false where the frames hold
// more than that: a stage change, the start of the release, or a retrigger whose
// attack must know the volume it starts from.
template <std::size_t frames>
bool leave_unread(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeParameters& parameters, bool key_pressed,
                  const double (&durations)[frames]) {
    const VolumeEnvelopeStage stage = envelope.stage;
    const bool runs_on =
        stage == VolumeEnvelopeStage::Release ||
        (key_pressed && (stage == VolumeEnvelopeStage::Attack || stage == VolumeEnvelopeStage::Decay));
    if (!runs_on || envelope.restarted_unread) {
        return false;
    }
    const double length = stage_duration(parameters, stage);
    const double start = envelope.duration_at_state_change;
    if (durations[frames - 1] - start >= length) {
        return false;
    }
    envelope.unread = {durations[frames - 1], start, envelope.volume_at_state_change, length,
                       stage_target(parameters, stage)};
    return true;
}

} // namespace

template <std::size_t frames>
void evaluate_envelope(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& table,
                       const EnvelopeParameters& parameters, bool key_pressed, const double (&durations)[frames],
                       double* values, const AudioGen* generator) {
    // An ended envelope, and a held note in sustain, stay as they are.
    if (envelope.stage == VolumeEnvelopeStage::Ended) {
        fill<frames>(values, 0, 0.0);
        return;
    }
    if (envelope.stage == VolumeEnvelopeStage::Sustain && key_pressed) {
        // The decay volume itself: a change of it is heard at once.
        fill<frames>(values, 0, parameters.decay_volume);
        envelope.last_volume = parameters.decay_volume;
        return;
    }
    if (values == nullptr && leave_unread(envelope, parameters, key_pressed, durations)) {
        return;
    }
    if (envelope.unread) {
        read_last_volume(envelope, table);
    }
    // The key does not change within the frames: a release begins at the first.
    if (!key_pressed && envelope.stage != VolumeEnvelopeStage::Release) {
        enter_stage(envelope, VolumeEnvelopeStage::Release, durations[0]);
    }
    std::size_t n = 0;
    while (n < frames) {
        if (envelope.stage == VolumeEnvelopeStage::Ended) {
            fill<frames>(values, n, 0.0);
            return;
        }
        if (envelope.stage == VolumeEnvelopeStage::Sustain) {
            fill<frames>(values, n, parameters.decay_volume);
            envelope.last_volume = parameters.decay_volume;
            return;
        }
        const StageCourse course = course_of(envelope, parameters);
        const std::size_t end = completing_frame(course, durations, n, frames);
        if (end > n) {
            if (values == nullptr) {
                envelope.last_volume = stage_volume_at(course, table.data(), durations[end - 1]);
            } else {
                if (generator != nullptr) {
                    generator->store_stage_volumes(course, table.data(), durations, n, end, values);
                } else {
                    for (std::size_t k = n; k < end; ++k) {
                        values[k] = stage_volume_at(course, table.data(), durations[k]);
                    }
                }
                envelope.last_volume = values[end - 1];
            }
        }
        if (end == frames) {
            return;
        }
        const double value = complete_stage(envelope, parameters, durations[end]);
        envelope.last_volume = value;
        if (values != nullptr) {
            values[end] = value;
        }
        n = end + 1;
    }
}

template void evaluate_envelope<1>(VoiceOperatorVolumeEnvelope&, const EnvelopeCurveTable&, const EnvelopeParameters&,
                                   bool, const double (&)[1], double*, const AudioGen*);
template void evaluate_envelope<chunk_frames>(VoiceOperatorVolumeEnvelope&, const EnvelopeCurveTable&,
                                              const EnvelopeParameters&, bool, const double (&)[chunk_frames],
                                              double*, const AudioGen*);

double get_volume(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& table,
                  const EnvelopeParameters& parameters, bool key_pressed, double duration) {
    const double durations[1] = {duration};
    double value = 0.0;
    evaluate_envelope<1>(envelope, table, parameters, key_pressed, durations, &value, nullptr);
    return value;
}

} // namespace quenmira
