// The four-lane generator: one register holds two consecutive stereo frames
// (left, right, left, right). Built with -mavx; it includes no library templates so
// that no AVX code can stand in for an inline function of the baseline build.
#include "engine/audio_gen.hpp"

#include <immintrin.h>
#include <sleef.h>

namespace quenmira {
namespace {

using ModulationInput = double[chunk_frames][2];

// [v0, v0, v1, v1] from two consecutive values: a per-frame value for both
// channels of two frames.
inline __m256d load_frame_pair(const double* values) {
    return _mm256_permute_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(values)), 0b1100);
}

inline __m256d per_channel(const double (&values)[2]) { return _mm256_setr_pd(values[0], values[1], values[0], values[1]); }

// One operator's values as registers, set up once per operator and chunk.
struct OperatorRegisters {
    explicit OperatorRegisters(const OperatorChunk& op, double voice_gain)
        : gain(per_channel(op.gain)),
          spread(per_channel(op.spread)),
          volume(_mm256_set1_pd(op.volume)),
          feedback(_mm256_set1_pd(op.feedback)),
          modulation_index(_mm256_set1_pd(op.modulation_index)),
          additive(_mm256_set1_pd(op.additive)),
          sent_share(_mm256_set1_pd(1.0 - op.additive)),
          voice_gain(_mm256_set1_pd(voice_gain)) {}

    __m256d gain, spread, volume, feedback, modulation_index, additive, sent_share, voice_gain;
};

// Adds two frames of an operator to its target's modulation input and to the mix.
template <bool has_target>
inline void add_output(__m256d s, const OperatorRegisters& r, std::size_t n, ModulationInput* target, StereoChunk& mix) {
    if constexpr (has_target) {
        _mm256_store_pd((*target)[n], _mm256_add_pd(_mm256_load_pd((*target)[n]), _mm256_mul_pd(s, r.sent_share)));
    }
    const __m256d heard = _mm256_mul_pd(_mm256_mul_pd(s, r.additive), r.voice_gain);
    _mm256_store_pd(mix.frames[n], _mm256_add_pd(_mm256_load_pd(mix.frames[n]), heard));
}

template <bool has_target>
void render_noise(const OperatorChunk& op, const OperatorRegisters& r, ModulationInput* target, StereoChunk& mix) {
    alignas(32) double levels[chunk_frames];
    for (std::size_t n = 0; n < chunk_frames; n += 4) {
        const __m256d envelopes = _mm256_load_pd(&op.envelope[n]);
        const __m256d noise = _mm256_load_pd(&op.noise_samples[n]);
        _mm256_store_pd(&levels[n], _mm256_mul_pd(_mm256_mul_pd(r.volume, envelopes), noise));
    }
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        add_output<has_target>(_mm256_mul_pd(load_frame_pair(&levels[n]), r.gain), r, n, target, mix);
    }
}

// Bit n set when volume × envelope of frame n is above the silence threshold; a
// register of frames n, n + 1 (n even) is rendered when bit n is set.
inline unsigned audible_frames(const OperatorChunk& op) {
    const __m256d volume = _mm256_set1_pd(op.volume);
    const __m256d threshold = _mm256_set1_pd(audible_threshold);
    unsigned frames = 0;
    for (std::size_t n = 0; n < chunk_frames; n += 4) {
        const __m256d level = _mm256_mul_pd(volume, _mm256_load_pd(&op.envelope[n]));
        frames |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(level, threshold, _CMP_GT_OQ))) << n;
    }
    return frames;
}

// Sine of every selected block of four values (bit b selects values 4b … 4b + 3).
// Out of line, so that nothing but the loop itself is live across the calls.
__attribute__((noinline)) void sines_of_blocks(const double* in, double* out, std::size_t blocks, unsigned selected) {
    for (std::size_t b = 0; b < blocks; ++b) {
        if (selected & (1u << b)) {
            _mm256_store_pd(&out[4 * b], Sleef_cinz_sind4_u35avx(_mm256_load_pd(&in[4 * b])));
        }
    }
}

// The sine calls of an operator are made in one tight loop over its registers, with
// the arguments prepared before and the outputs used after, so that no register
// values have to survive a call. The feedback sine of a frame is the same for both
// channels and is computed once, for four frames per call. Without input the
// modulation term is 0 and adds nothing to a positive angle.
template <bool has_input, bool has_target>
void render_sine(const OperatorChunk& op, const OperatorRegisters& r, const ModulationInput& input,
                 ModulationInput* target, StereoChunk& mix) {
    constexpr std::size_t registers = chunk_frames / 2;
    const unsigned audible = audible_frames(op);
    if (audible == 0) {
        return;
    }
    alignas(32) double angles[chunk_frames];
    alignas(32) double feedback_sines[chunk_frames];
    const __m256d turn = _mm256_set1_pd(two_pi);
    for (std::size_t n = 0; n < chunk_frames; n += 4) {
        _mm256_store_pd(&angles[n], _mm256_mul_pd(turn, _mm256_load_pd(&op.phase[n])));
    }
    // Register k holds frames 2k and 2k + 1; a group of four frames is two registers.
    unsigned audible_registers = 0;
    unsigned feedback_groups = 0;
    for (std::size_t k = 0; k < registers; ++k) {
        if (audible & (1u << (2 * k))) {
            audible_registers |= 1u << k;
            feedback_groups |= 1u << (k / 2);
        }
    }
    // sin(a) × 0 adds nothing to a positive angle, so without feedback it is skipped.
    if (op.feedback != 0.0) {
        sines_of_blocks(angles, feedback_sines, chunk_frames / 4, feedback_groups);
    }
    for (std::size_t n = 0; n < chunk_frames; n += 4) {
        if (op.feedback == 0.0 || !(feedback_groups & (1u << (n / 4)))) {
            _mm256_store_pd(&feedback_sines[n], _mm256_setzero_pd());
        }
    }
    alignas(32) double values[4 * registers];  // register k at 4k
    for (std::size_t k = 0; k < registers; ++k) {
        const std::size_t n = 2 * k;
        __m256d phase_term = _mm256_mul_pd(load_frame_pair(&feedback_sines[n]), r.feedback);
        if constexpr (has_input) {
            const __m256d own = _mm256_load_pd(input[n]);
            const __m256d other = _mm256_permute_pd(own, 0b0101);
            phase_term = _mm256_add_pd(phase_term, _mm256_add_pd(own, _mm256_mul_pd(other, r.spread)));
        }
        const __m256d argument = _mm256_add_pd(_mm256_mul_pd(phase_term, r.modulation_index), load_frame_pair(&angles[n]));
        _mm256_store_pd(&values[4 * k], argument);
    }
    sines_of_blocks(values, values, registers, audible_registers);
    for (std::size_t k = 0; k < registers; ++k) {
        if (audible & (1u << (2 * k))) {
            const __m256d envelopes = load_frame_pair(&op.envelope[2 * k]);
            const __m256d sine = _mm256_load_pd(&values[4 * k]);
            const __m256d s = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(sine, r.volume), envelopes), r.gain);
            add_output<has_target>(s, r, 2 * k, target, mix);
        }
    }
}

// Eight register stores; a memset of this size costs a string instruction's start-up.
inline void clear(ModulationInput& input) {
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        _mm256_store_pd(input[n], _mm256_setzero_pd());
    }
}

template <bool has_target>
void render_operator(const OperatorChunk& op, const OperatorRegisters& r, const ModulationInput& input,
                     ModulationInput* target, StereoChunk& mix) {
    if (op.noise) {
        render_noise<has_target>(op, r, target, mix);
    } else if (op.receives_modulation) {
        render_sine<true, has_target>(op, r, input, target, mix);
    } else {
        render_sine<false, has_target>(op, r, input, target, mix);
    }
}

} // namespace

void Avx::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
    alignas(32) ModulationInput modulation[operator_count];
    for (std::size_t o = 0; o < operator_count; ++o) {
        if (voice.operators[o].receives_modulation) {
            clear(modulation[o]);
        }
    }
    for (std::size_t o = operator_count; o-- > 0;) {
        const OperatorChunk& op = voice.operators[o];
        if (!op.generate) {
            continue;
        }
        const OperatorRegisters registers(op, voice.voice_gain);
        if (op.target_listens) {
            render_operator<true>(op, registers, modulation[o], &modulation[op.target], mix);
        } else {
            render_operator<false>(op, registers, modulation[o], nullptr, mix);
        }
    }
}

} // namespace quenmira
