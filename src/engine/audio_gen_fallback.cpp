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

// Which frames of an operator are heard, each a register of its own: volume ×
// envelope above the silence threshold; and which pairs of frames hold one.
struct AudibleFrames {
    unsigned frames;  // bit n: frame n
    unsigned pairs;   // bit p: frames 2p, 2p + 1
};

inline AudibleFrames audible_frames(const OperatorChunk& op) {
    const __m128d volume = _mm_set1_pd(op.volume);
    const __m128d threshold = _mm_set1_pd(audible_threshold);
    AudibleFrames audible{0, 0};
    for (std::size_t p = 0; p < chunk_frames / 2; ++p) {
        const __m128d level = _mm_mul_pd(volume, _mm_load_pd(&op.envelope[2 * p]));
        const auto frames = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(level, threshold)));
        audible.frames |= frames << (2 * p);
        audible.pairs |= (frames != 0 ? 1u : 0u) << p;
    }
    return audible;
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

// What the sine operators of a voice need before any of them is rendered: the
// heard frames, the angles 2π · phase and the feedback sines. A frame's feedback
// sine is the same for both channels, so it is taken once, two frames per call;
// and it depends on nothing but the phase, so those of all operators are taken in
// one run of calls that do not wait on each other.
struct SinePreparation {
    alignas(16) double angles[operator_count][chunk_frames];
    alignas(16) double feedback_sines[operator_count][chunk_frames];
    AudibleFrames audible[operator_count];
};

void prepare_sines(const VoiceChunk& voice, SinePreparation& sines) {
    const __m128d turn = _mm_set1_pd(two_pi);
    unsigned feedback_pairs = 0;  // bit 8o + p: pair p of operator o
    for (std::size_t o = 0; o < operator_count; ++o) {
        const OperatorChunk& op = voice.operators[o];
        sines.audible[o] = op.generate && !op.noise ? audible_frames(op) : AudibleFrames{0, 0};
        if (sines.audible[o].frames == 0) {
            continue;
        }
        for (std::size_t n = 0; n < chunk_frames; n += 2) {
            _mm_store_pd(&sines.angles[o][n], _mm_mul_pd(turn, _mm_load_pd(&op.phase[n])));
        }
        // sin(a) × 0 adds nothing to a positive angle, so without feedback it is 0;
        // pairs nobody hears are 0 too, so no stale value enters the arithmetic.
        const unsigned pairs = op.feedback != 0.0 ? sines.audible[o].pairs : 0u;
        feedback_pairs |= pairs << (chunk_frames / 2 * o);
        for (std::size_t p = 0; p < chunk_frames / 2; ++p) {
            if (!(pairs & (1u << p))) {
                _mm_store_pd(&sines.feedback_sines[o][2 * p], _mm_setzero_pd());
            }
        }
    }
    sines_of_pairs(&sines.angles[0][0], &sines.feedback_sines[0][0], operator_count * chunk_frames / 2,
                   feedback_pairs);
}

// Adds the heard frames of a sine operator; `sines` holds the sine of frame n at
// 2n, or, when `shared` is set, at n for both channels.
template <bool shared, bool has_target>
void add_sine_outputs(const OperatorChunk& op, const OperatorRegisters& r, unsigned audible, const double* sines,
                      ModulationInput* target, StereoChunk& mix) {
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        if (audible & (1u << n)) {
            const __m128d sine = shared ? _mm_load1_pd(&sines[n]) : _mm_load_pd(&sines[2 * n]);
            const __m128d s = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(sine, r.volume), _mm_load1_pd(&op.envelope[n])), r.gain);
            add_output<has_target>(s, r, n, target, mix);
        }
    }
}

// An operator without modulation input has the same sine argument on both channels
// of a frame, (sin(a) × feedback) × index + a (the input term is 0 and adds nothing
// to a positive angle), so its sines too are taken two frames per call.
template <bool has_target>
void render_unmodulated_sine(const OperatorChunk& op, const OperatorRegisters& r, const SinePreparation& sines,
                             std::size_t o, ModulationInput* target, StereoChunk& mix) {
    alignas(16) double values[chunk_frames];
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        const __m128d phase_term = _mm_mul_pd(_mm_load_pd(&sines.feedback_sines[o][n]), r.feedback);
        _mm_store_pd(&values[n], _mm_add_pd(_mm_mul_pd(phase_term, r.modulation_index), _mm_load_pd(&sines.angles[o][n])));
    }
    sines_of_pairs(values, values, chunk_frames / 2, sines.audible[o].pairs);
    add_sine_outputs<true, has_target>(op, r, sines.audible[o].frames, values, target, mix);
}

// The sine calls of an operator are made in one tight loop over its frames, with
// the arguments prepared before and the outputs used after, so that no register
// values have to survive a call.
template <bool has_target>
void render_modulated_sine(const OperatorChunk& op, const OperatorRegisters& r, const SinePreparation& sines,
                           std::size_t o, const ModulationInput& input, ModulationInput* target, StereoChunk& mix) {
    alignas(16) double values[2 * chunk_frames];  // frame n at 2n
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        const __m128d own = _mm_load_pd(input[n]);
        const __m128d other = _mm_shuffle_pd(own, own, 1);
        const __m128d phase_term = _mm_add_pd(_mm_mul_pd(_mm_load1_pd(&sines.feedback_sines[o][n]), r.feedback),
                                              _mm_add_pd(own, _mm_mul_pd(other, r.spread)));
        _mm_store_pd(&values[2 * n],
                     _mm_add_pd(_mm_mul_pd(phase_term, r.modulation_index), _mm_load1_pd(&sines.angles[o][n])));
    }
    sines_of_pairs(values, values, chunk_frames, sines.audible[o].frames);
    add_sine_outputs<false, has_target>(op, r, sines.audible[o].frames, values, target, mix);
}

// Register stores; a memset of this size costs a string instruction's start-up.
inline void clear(ModulationInput& input) {
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        _mm_store_pd(input[n], _mm_setzero_pd());
    }
}

template <bool has_target>
void render_operator(const OperatorChunk& op, const OperatorRegisters& r, const SinePreparation& sines, std::size_t o,
                     const ModulationInput& input, ModulationInput* target, StereoChunk& mix) {
    if (op.noise) {
        render_noise<has_target>(op, r, target, mix);
    } else if (sines.audible[o].frames == 0) {
        return;
    } else if (op.receives_modulation) {
        render_modulated_sine<has_target>(op, r, sines, o, input, target, mix);
    } else {
        render_unmodulated_sine<has_target>(op, r, sines, o, target, mix);
    }
}

} // namespace

void Fallback::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
    SinePreparation sines;
    prepare_sines(voice, sines);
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
            render_operator<true>(op, registers, sines, o, modulation[o], &modulation[op.target], mix);
        } else {
            render_operator<false>(op, registers, sines, o, modulation[o], nullptr, mix);
        }
    }
}

} // namespace quenmira
