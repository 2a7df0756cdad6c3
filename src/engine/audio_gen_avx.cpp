// The four-lane generator: one register holds two consecutive stereo frames
// (left, right, left, right). Built with -mavx; it includes no library templates so
// that no AVX code can stand in for an inline function of the baseline build.
#include "engine/audio_gen.hpp"

#include <immintrin.h>
#include <sleef.h>

namespace quenmira {
namespace {

using ModulationInput = double[chunk_frames][2];

// [v0, v0, v1, v1] from the first (half 0) or [v2, v2, v3, v3] from the second half
// of [v0, v1, v2, v3]: a per-frame value for both channels of two frames.
template <int half>
inline __m256d frame_pairs(__m256d v) {
    const __m256d halves = _mm256_permute2f128_pd(v, v, half == 0 ? 0x00 : 0x11);
    return _mm256_permute_pd(halves, 0b1100);
}

// Adds two frames of an operator to its target's modulation input and to the mix.
inline void add_output(__m256d s, const OperatorChunk& op, std::size_t n, ModulationInput* target,
                       StereoChunk& mix, double voice_gain) {
    if (target != nullptr) {
        const __m256d sent = _mm256_mul_pd(s, _mm256_set1_pd(1.0 - op.additive));
        _mm256_store_pd((*target)[n], _mm256_add_pd(_mm256_load_pd((*target)[n]), sent));
    }
    const __m256d heard = _mm256_mul_pd(_mm256_mul_pd(s, _mm256_set1_pd(op.additive)), _mm256_set1_pd(voice_gain));
    _mm256_store_pd(mix.frames[n], _mm256_add_pd(_mm256_load_pd(mix.frames[n]), heard));
}

void render_noise(const OperatorChunk& op, ModulationInput* target, StereoChunk& mix, double voice_gain) {
    const __m256d gain = _mm256_setr_pd(op.gain[0], op.gain[1], op.gain[0], op.gain[1]);
    const __m256d volume = _mm256_set1_pd(op.volume);
    for (std::size_t n = 0; n < chunk_frames; n += 4) {
        const __m256d envelopes = _mm256_load_pd(&op.envelope[n]);
        const __m256d noise = _mm256_load_pd(&op.noise_samples[n]);
        const __m256d levels = _mm256_mul_pd(_mm256_mul_pd(volume, envelopes), noise);
        add_output(_mm256_mul_pd(frame_pairs<0>(levels), gain), op, n, target, mix, voice_gain);
        add_output(_mm256_mul_pd(frame_pairs<1>(levels), gain), op, n + 2, target, mix, voice_gain);
    }
}

template <int half>
inline void render_sine_register(const OperatorChunk& op, const ModulationInput& input, ModulationInput* target,
                                 StereoChunk& mix, double voice_gain, std::size_t group, __m256d angles,
                                 __m256d feedback_sines) {
    const std::size_t n = group + 2 * half;
    const __m256d gain = _mm256_setr_pd(op.gain[0], op.gain[1], op.gain[0], op.gain[1]);
    const __m256d spread = _mm256_setr_pd(op.spread[0], op.spread[1], op.spread[0], op.spread[1]);
    const __m256d own = _mm256_load_pd(input[n]);
    const __m256d other = _mm256_permute_pd(own, 0b0101);
    const __m256d modulation = _mm256_add_pd(own, _mm256_mul_pd(other, spread));
    const __m256d feedback_term = _mm256_mul_pd(frame_pairs<half>(feedback_sines), _mm256_set1_pd(op.feedback));
    const __m256d phase_term = _mm256_mul_pd(_mm256_add_pd(feedback_term, modulation), _mm256_set1_pd(op.modulation_index));
    const __m256d sine = Sleef_cinz_sind4_u35avx(_mm256_add_pd(phase_term, frame_pairs<half>(angles)));
    const __m256d envelopes = frame_pairs<half>(_mm256_load_pd(&op.envelope[group]));
    const __m256d s = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(sine, _mm256_set1_pd(op.volume)), envelopes), gain);
    add_output(s, op, n, target, mix, voice_gain);
}

// Frames are taken four at a time so that one call gives the feedback sine of both
// registers; that sine is the same for the left and the right channel of a frame.
void render_sine(const OperatorChunk& op, const ModulationInput& input, ModulationInput* target,
                 StereoChunk& mix, double voice_gain) {
    for (std::size_t group = 0; group < chunk_frames; group += 4) {
        const bool audible_first = op.volume * op.envelope[group] > audible_threshold;
        const bool audible_second = op.volume * op.envelope[group + 2] > audible_threshold;
        if (!audible_first && !audible_second) {
            continue;
        }
        const __m256d angles = _mm256_mul_pd(_mm256_set1_pd(two_pi), _mm256_load_pd(&op.phase[group]));
        // sin(a) × 0 adds nothing to a positive angle, so without feedback it is skipped.
        const __m256d feedback_sines = op.feedback != 0.0 ? Sleef_cinz_sind4_u35avx(angles) : _mm256_setzero_pd();
        if (audible_first) {
            render_sine_register<0>(op, input, target, mix, voice_gain, group, angles, feedback_sines);
        }
        if (audible_second) {
            render_sine_register<1>(op, input, target, mix, voice_gain, group, angles, feedback_sines);
        }
    }
}

} // namespace

void Avx::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
    alignas(32) ModulationInput modulation[operator_count];
    for (std::size_t o = 0; o < operator_count; ++o) {
        if (voice.operators[o].generate && !voice.operators[o].noise) {
            __builtin_memset(modulation[o], 0, sizeof(modulation[o]));
        }
    }
    for (std::size_t o = operator_count; o-- > 0;) {
        const OperatorChunk& op = voice.operators[o];
        if (!op.generate) {
            continue;
        }
        ModulationInput* target = op.target_listens ? &modulation[op.target] : nullptr;
        if (op.noise) {
            render_noise(op, target, mix, voice.voice_gain);
        } else {
            render_sine(op, modulation[o], target, mix, voice.voice_gain);
        }
    }
}

} // namespace quenmira
