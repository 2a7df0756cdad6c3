// The two-lane generator: one register holds one stereo frame (left, right).
#include "engine/audio_gen.hpp"

#include <emmintrin.h>
#include <sleef.h>

namespace quenmira {
namespace {

using ModulationInput = double[chunk_frames][2];

// Adds an operator's frame to its target's modulation input and to the mix.
inline void add_output(__m128d s, const OperatorChunk& op, std::size_t n, ModulationInput* target,
                       StereoChunk& mix, double voice_gain) {
    if (target != nullptr) {
        const __m128d sent = _mm_mul_pd(s, _mm_set1_pd(1.0 - op.additive));
        _mm_store_pd((*target)[n], _mm_add_pd(_mm_load_pd((*target)[n]), sent));
    }
    const __m128d heard = _mm_mul_pd(_mm_mul_pd(s, _mm_set1_pd(op.additive)), _mm_set1_pd(voice_gain));
    _mm_store_pd(mix.frames[n], _mm_add_pd(_mm_load_pd(mix.frames[n]), heard));
}

void render_noise(const OperatorChunk& op, ModulationInput* target, StereoChunk& mix, double voice_gain) {
    const __m128d gain = _mm_setr_pd(op.gain[0], op.gain[1]);
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        const double level = op.volume * op.envelope[n] * op.noise_samples[n];
        add_output(_mm_mul_pd(_mm_set1_pd(level), gain), op, n, target, mix, voice_gain);
    }
}

inline __m128d lane(__m128d v, int index) {
    return index == 0 ? _mm_unpacklo_pd(v, v) : _mm_unpackhi_pd(v, v);
}

// Frames are taken in pairs so that one call gives the feedback sine of both; that
// sine is the same for the left and the right channel of a frame.
void render_sine(const OperatorChunk& op, const ModulationInput& input, ModulationInput* target,
                 StereoChunk& mix, double voice_gain) {
    const __m128d gain = _mm_setr_pd(op.gain[0], op.gain[1]);
    const __m128d spread = _mm_setr_pd(op.spread[0], op.spread[1]);
    const __m128d feedback = _mm_set1_pd(op.feedback);
    const __m128d index = _mm_set1_pd(op.modulation_index);
    const __m128d volume = _mm_set1_pd(op.volume);
    for (std::size_t pair = 0; pair < chunk_frames; pair += 2) {
        const bool audible[2] = {op.volume * op.envelope[pair] > audible_threshold,
                                 op.volume * op.envelope[pair + 1] > audible_threshold};
        if (!audible[0] && !audible[1]) {
            continue;
        }
        const __m128d angles = _mm_mul_pd(_mm_set1_pd(two_pi), _mm_load_pd(&op.phase[pair]));
        // sin(a) × 0 adds nothing to a positive angle, so without feedback it is skipped.
        const __m128d feedback_sines = op.feedback != 0.0 ? Sleef_cinz_sind2_u35sse2(angles) : _mm_setzero_pd();
        for (int k = 0; k < 2; ++k) {
            if (!audible[k]) {
                continue;
            }
            const std::size_t n = pair + static_cast<std::size_t>(k);
            const __m128d own = _mm_load_pd(input[n]);
            const __m128d other = _mm_shuffle_pd(own, own, 1);
            const __m128d modulation = _mm_add_pd(own, _mm_mul_pd(other, spread));
            const __m128d phase_term = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(lane(feedback_sines, k), feedback), modulation), index);
            const __m128d sine = Sleef_cinz_sind2_u35sse2(_mm_add_pd(phase_term, lane(angles, k)));
            const __m128d s = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(sine, volume), _mm_set1_pd(op.envelope[n])), gain);
            add_output(s, op, n, target, mix, voice_gain);
        }
    }
}

} // namespace

void Fallback::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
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
