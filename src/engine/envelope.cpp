#include "engine/envelope.hpp"

#include "engine/voice_chunk.hpp"

#include <emmintrin.h>

#include <algorithm>

namespace quenmira {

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

// An attack, decay or release: its volume goes from `from` towards from + span,
// along the curve table blended with a straight line for stages under 10 ms.
struct StageCourse {
    double start;   // voice duration (s) at which the stage began
    double length;  // s
    double from;
    double span;
    double linear_share;
    double logarithmic_share;
};

StageCourse course_of(double start, double from, double length, double target) {
    const double logarithmic_share = std::min(length * 100.0, 1.0);
    return {start, length, from, target - from, 1.0 - logarithmic_share, logarithmic_share};
}

StageCourse course_of(const VoiceOperatorVolumeEnvelope& envelope, const EnvelopeParameters& parameters) {
    return course_of(envelope.duration_at_state_change, envelope.volume_at_state_change,
                     stage_duration(parameters, envelope.stage), stage_target(parameters, envelope.stage));
}

// The volume at voice duration x, before the stage is complete (x − start < length),
// so 0 ≤ r ≤ 1 and 0 ≤ f ≤ 31: the table is interpolated between entries i and
// i + 1 for i = min(⌊f⌋, 30): at f = 31 the weight 1 on entry 31 gives it exactly,
// as ⌊f⌋ = 31 with weight 0 would (entry 31 − entry 30 is exact).
inline double volume_at(const StageCourse& course, const EnvelopeCurveTable& table, double x) {
    const double r = (x - course.start) / course.length;
    const double f = 31.0 * r;
    const int i = static_cast<int>(std::min(f, 30.0));
    const double shaped = table[i] + (table[i + 1] - table[i]) * (f - static_cast<double>(i));
    return course.from + course.span * (r * course.linear_share + shaped * course.logarithmic_share);
}

// The volumes of frames begin … end − 1: volume_at two frames at a time, operation
// for operation the same in each lane.
void store_volumes(const StageCourse& course, const EnvelopeCurveTable& table, const double* durations,
                   std::size_t begin, std::size_t end, double* values) {
    const __m128d start = _mm_set1_pd(course.start);
    const __m128d length = _mm_set1_pd(course.length);
    const __m128d from = _mm_set1_pd(course.from);
    const __m128d span = _mm_set1_pd(course.span);
    const __m128d linear_share = _mm_set1_pd(course.linear_share);
    const __m128d logarithmic_share = _mm_set1_pd(course.logarithmic_share);
    std::size_t k = begin;
    for (; k + 1 < end; k += 2) {
        const __m128d r = _mm_div_pd(_mm_sub_pd(_mm_loadu_pd(&durations[k]), start), length);
        const __m128d f = _mm_mul_pd(_mm_set1_pd(31.0), r);
        const __m128i i = _mm_cvttpd_epi32(_mm_min_pd(f, _mm_set1_pd(30.0)));
        // Entries i and i + 1 of each lane, side by side.
        const __m128d first = _mm_loadu_pd(&table[static_cast<std::size_t>(_mm_cvtsi128_si32(i))]);
        const __m128d second = _mm_loadu_pd(&table[static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1)))]);
        const __m128d at = _mm_unpacklo_pd(first, second);
        const __m128d next = _mm_unpackhi_pd(first, second);
        const __m128d shaped = _mm_add_pd(at, _mm_mul_pd(_mm_sub_pd(next, at), _mm_sub_pd(f, _mm_cvtepi32_pd(i))));
        const __m128d curve = _mm_add_pd(_mm_mul_pd(r, linear_share), _mm_mul_pd(shaped, logarithmic_share));
        _mm_storeu_pd(&values[k], _mm_add_pd(from, _mm_mul_pd(span, curve)));
    }
    if (k < end) {
        values[k] = volume_at(course, table, durations[k]);
    }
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
    envelope.last_volume =
        volume_at(course_of(unread.start, unread.from, unread.length, unread.target), table, unread.duration);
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
    const bool runs_on = stage == VolumeEnvelopeStage::Release ||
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
                       double* values) {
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
            if (values != nullptr) {
                store_volumes(course, table, durations, n, end, values);
                envelope.last_volume = values[end - 1];
            } else {
                envelope.last_volume = volume_at(course, table, durations[end - 1]);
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
                                   bool, const double (&)[1], double*);
template void evaluate_envelope<chunk_frames>(VoiceOperatorVolumeEnvelope&, const EnvelopeCurveTable&,
                                              const EnvelopeParameters&, bool, const double (&)[chunk_frames],
                                              double*);

double get_volume(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& table,
                  const EnvelopeParameters& parameters, bool key_pressed, double duration) {
    const double durations[1] = {duration};
    double value = 0.0;
    evaluate_envelope<1>(envelope, table, parameters, key_pressed, durations, &value);
    return value;
}

} // namespace quenmira
