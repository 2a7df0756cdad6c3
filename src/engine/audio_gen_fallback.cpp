// The two-lane generator: one register holds one stereo frame (left, right).
#include "engine/audio_gen.hpp"

#include <emmintrin.h>
#include <sleef.h>

namespace quenmira {
namespace {

using ModulationInput = double[chunk_frames][2];

// One operator's values as registers, set up once per operator and chunk.
struct OperatorRegisters {
    explicit OperatorRegisters(const OperatorChunk& op, double voice_gain)
        : gain(_mm_setr_pd(op.gain[0], op.gain[1])),
          spread(_mm_setr_pd(op.spread[0], op.spread[1])),
          volume(_mm_set1_pd(op.volume)),
          feedback(_mm_set1_pd(op.feedback)),
          modulation_index(_mm_set1_pd(op.modulation_index)),
          additive(_mm_set1_pd(op.additive)),
          sent_share(_mm_set1_pd(1.0 - op.additive)),
          voice_gain(_mm_set1_pd(voice_gain)) {}

    __m128d gain, spread, volume, feedback, modulation_index, additive, sent_share, voice_gain;
};

// Adds an operator's frame to its target's modulation input and to the mix.
template <bool has_target>
inline void add_output(__m128d s, const OperatorRegisters& r, std::size_t n, ModulationInput* target, StereoChunk& mix) {
    if constexpr (has_target) {
        _mm_store_pd((*target)[n], _mm_add_pd(_mm_load_pd((*target)[n]), _mm_mul_pd(s, r.sent_share)));
    }
    const __m128d heard = _mm_mul_pd(_mm_mul_pd(s, r.additive), r.voice_gain);
    _mm_store_pd(mix.frames[n], _mm_add_pd(_mm_load_pd(mix.frames[n]), heard));
}

template <bool has_target>
void render_noise(const OperatorChunk& op, const OperatorRegisters& r, ModulationInput* target, StereoChunk& mix) {
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        const double level = op.volume * op.envelope[n] * op.noise_samples[n];
        add_output<has_target>(_mm_mul_pd(_mm_set1_pd(level), r.gain), r, n, target, mix);
    }
}

// Bit n set when volume × envelope of frame n is above the silence threshold; each
// frame is a register of its own.
inline unsigned audible_frames(const OperatorChunk& op) {
    const __m128d volume = _mm_set1_pd(op.volume);
    const __m128d threshold = _mm_set1_pd(audible_threshold);
    unsigned frames = 0;
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        const __m128d level = _mm_mul_pd(volume, _mm_load_pd(&op.envelope[n]));
        frames |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(level, threshold))) << n;
    }
    return frames;
}

// Sine of every selected pair of values (bit b selects values 2b and 2b + 1). Out
// of line, so that nothing but the loop itself is live across the calls.
__attribute__((noinline)) void sines_of_pairs(const double* in, double* out, std::size_t pairs, unsigned selected) {
    for (std::size_t b = 0; b < pairs; ++b) {
        if (selected & (1u << b)) {
            _mm_store_pd(&out[2 * b], Sleef_cinz_sind2_u35sse2(_mm_load_pd(&in[2 * b])));
        }
    }
}

// The sine calls of an operator are made in one tight loop over its registers, with
// the arguments prepared before and the outputs used after, so that no register
// values have to survive a call. The feedback sine of a frame is the same for both
// channels and is computed once, for two frames per call. Without input the
// modulation term is 0 and adds nothing to a positive angle.
template <bool has_input, bool has_target>
void render_sine(const OperatorChunk& op, const OperatorRegisters& r, const ModulationInput& input,
                 ModulationInput* target, StereoChunk& mix) {
    const unsigned audible = audible_frames(op);
    if (audible == 0) {
        return;
    }
    alignas(16) double angles[chunk_frames];
    alignas(16) double feedback_sines[chunk_frames];
    const __m128d turn = _mm_set1_pd(two_pi);
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        _mm_store_pd(&angles[n], _mm_mul_pd(turn, _mm_load_pd(&op.phase[n])));
    }
    // Each frame is a register; a pair of frames shares one feedback call.
    unsigned feedback_pairs = 0;
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        if (audible & (0b11u << n)) {
            feedback_pairs |= 1u << (n / 2);
        }
    }
    // sin(a) × 0 adds nothing to a positive angle, so without feedback it is skipped.
    if (op.feedback != 0.0) {
        sines_of_pairs(angles, feedback_sines, chunk_frames / 2, feedback_pairs);
    }
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        if (op.feedback == 0.0 || !(feedback_pairs & (1u << (n / 2)))) {
            _mm_store_pd(&feedback_sines[n], _mm_setzero_pd());
        }
    }
    alignas(16) double values[2 * chunk_frames];  // frame n at 2n
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        __m128d phase_term = _mm_mul_pd(_mm_load1_pd(&feedback_sines[n]), r.feedback);
        if constexpr (has_input) {
            const __m128d own = _mm_load_pd(input[n]);
            const __m128d other = _mm_shuffle_pd(own, own, 1);
            phase_term = _mm_add_pd(phase_term, _mm_add_pd(own, _mm_mul_pd(other, r.spread)));
        }
        _mm_store_pd(&values[2 * n], _mm_add_pd(_mm_mul_pd(phase_term, r.modulation_index), _mm_load1_pd(&angles[n])));
    }
    sines_of_pairs(values, values, chunk_frames, audible);
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        if (audible & (1u << n)) {
            const __m128d sine = _mm_load_pd(&values[2 * n]);
            const __m128d s = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(sine, r.volume), _mm_load1_pd(&op.envelope[n])), r.gain);
            add_output<has_target>(s, r, n, target, mix);
        }
    }
}

// Register stores; a memset of this size costs a string instruction's start-up.
inline void clear(ModulationInput& input) {
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        _mm_store_pd(input[n], _mm_setzero_pd());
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

void Fallback::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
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
