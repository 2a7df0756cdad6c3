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

// Which registers of an operator are heard: register k (frames 2k, 2k + 1) when
// volume × envelope of its first frame is above the silence threshold; and which
// blocks of four frames hold a heard register.
struct AudibleRegisters {
    unsigned registers;  // bit k: register k
    unsigned blocks;     // bit g: frames 4g … 4g + 3
};

// The two registers of a block of four frames that are heard, from the block's
// frame mask: frames 0 and 2 open registers 0 and 1.
constexpr unsigned char registers_opened[16] = {0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3};

inline AudibleRegisters audible_registers(const OperatorChunk& op) {
    const __m256d volume = _mm256_set1_pd(op.volume);
    const __m256d threshold = _mm256_set1_pd(audible_threshold);
    AudibleRegisters audible{0, 0};
    for (std::size_t g = 0; g < chunk_frames / 4; ++g) {
        const __m256d level = _mm256_mul_pd(volume, _mm256_load_pd(&op.envelope[4 * g]));
        const auto frames = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(level, threshold, _CMP_GT_OQ)));
        const unsigned registers = registers_opened[frames];
        audible.registers |= registers << (2 * g);
        audible.blocks |= (registers != 0 ? 1u : 0u) << g;
    }
    return audible;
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

// What the sine operators of a voice need before any of them is rendered: the
// heard registers, the angles 2π · phase and the feedback sines. A frame's feedback
// sine is the same for both channels, so it is taken once, four frames per call;
// and it depends on nothing but the phase, so those of all operators are taken in
// one run of calls that do not wait on each other.
struct SinePreparation {
    alignas(32) double angles[operator_count][chunk_frames];
    alignas(32) double feedback_sines[operator_count][chunk_frames];
    AudibleRegisters audible[operator_count];
};

void prepare_sines(const VoiceChunk& voice, SinePreparation& sines) {
    const __m256d turn = _mm256_set1_pd(two_pi);
    unsigned feedback_blocks = 0;  // bit 4o + g: block g of operator o
    for (std::size_t o = 0; o < operator_count; ++o) {
        const OperatorChunk& op = voice.operators[o];
        sines.audible[o] = op.generate && !op.noise ? audible_registers(op) : AudibleRegisters{0, 0};
        if (sines.audible[o].registers == 0) {
            continue;
        }
        for (std::size_t n = 0; n < chunk_frames; n += 4) {
            _mm256_store_pd(&sines.angles[o][n], _mm256_mul_pd(turn, _mm256_load_pd(&op.phase[n])));
        }
        // sin(a) × 0 adds nothing to a positive angle, so without feedback it is 0;
        // blocks nobody hears are 0 too, so no stale value enters the arithmetic.
        const unsigned blocks = op.feedback != 0.0 ? sines.audible[o].blocks : 0u;
        feedback_blocks |= blocks << (4 * o);
        for (std::size_t g = 0; g < chunk_frames / 4; ++g) {
            if (!(blocks & (1u << g))) {
                _mm256_store_pd(&sines.feedback_sines[o][4 * g], _mm256_setzero_pd());
            }
        }
    }
    sines_of_blocks(&sines.angles[0][0], &sines.feedback_sines[0][0], operator_count * chunk_frames / 4,
                    feedback_blocks);
}

// Adds the heard registers of a sine operator; `sines` holds the sine of register k
// at 4k, or, when `shared` is set, that of frame n at n for both channels.
template <bool shared, bool has_target>
void add_sine_outputs(const OperatorChunk& op, const OperatorRegisters& r, unsigned audible, const double* sines,
                      ModulationInput* target, StereoChunk& mix) {
    for (std::size_t k = 0; k < chunk_frames / 2; ++k) {
        if (audible & (1u << k)) {
            const __m256d envelopes = load_frame_pair(&op.envelope[2 * k]);
            const __m256d sine = shared ? load_frame_pair(&sines[2 * k]) : _mm256_load_pd(&sines[4 * k]);
            const __m256d s = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(sine, r.volume), envelopes), r.gain);
            add_output<has_target>(s, r, 2 * k, target, mix);
        }
    }
}

// An operator without modulation input has the same sine argument on both channels
// of a frame, (sin(a) × feedback) × index + a (the input term is 0 and adds nothing
// to a positive angle), so its sines too are taken four frames per call.
template <bool has_target>
void render_unmodulated_sine(const OperatorChunk& op, const OperatorRegisters& r, const SinePreparation& sines,
                             std::size_t o, ModulationInput* target, StereoChunk& mix) {
    alignas(32) double values[chunk_frames];
    for (std::size_t n = 0; n < chunk_frames; n += 4) {
        const __m256d phase_term = _mm256_mul_pd(_mm256_load_pd(&sines.feedback_sines[o][n]), r.feedback);
        const __m256d argument = _mm256_add_pd(_mm256_mul_pd(phase_term, r.modulation_index),
                                               _mm256_load_pd(&sines.angles[o][n]));
        _mm256_store_pd(&values[n], argument);
    }
    sines_of_blocks(values, values, chunk_frames / 4, sines.audible[o].blocks);
    add_sine_outputs<true, has_target>(op, r, sines.audible[o].registers, values, target, mix);
}

// The sine calls of an operator are made in one tight loop over its registers, with
// the arguments prepared before and the outputs used after, so that no register
// values have to survive a call.
template <bool has_target>
void render_modulated_sine(const OperatorChunk& op, const OperatorRegisters& r, const SinePreparation& sines,
                           std::size_t o, const ModulationInput& input, ModulationInput* target, StereoChunk& mix) {
    constexpr std::size_t registers = chunk_frames / 2;
    alignas(32) double values[4 * registers];  // register k at 4k
    for (std::size_t k = 0; k < registers; ++k) {
        const std::size_t n = 2 * k;
        const __m256d own = _mm256_load_pd(input[n]);
        const __m256d other = _mm256_permute_pd(own, 0b0101);
        const __m256d phase_term = _mm256_add_pd(_mm256_mul_pd(load_frame_pair(&sines.feedback_sines[o][n]), r.feedback),
                                                 _mm256_add_pd(own, _mm256_mul_pd(other, r.spread)));
        const __m256d argument =
            _mm256_add_pd(_mm256_mul_pd(phase_term, r.modulation_index), load_frame_pair(&sines.angles[o][n]));
        _mm256_store_pd(&values[4 * k], argument);
    }
    sines_of_blocks(values, values, chunk_frames / 2, sines.audible[o].registers);
    add_sine_outputs<false, has_target>(op, r, sines.audible[o].registers, values, target, mix);
}

// Eight register stores; a memset of this size costs a string instruction's start-up.
inline void clear(ModulationInput& input) {
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        _mm256_store_pd(input[n], _mm256_setzero_pd());
    }
}

template <bool has_target>
void render_operator(const OperatorChunk& op, const OperatorRegisters& r, const SinePreparation& sines, std::size_t o,
                     const ModulationInput& input, ModulationInput* target, StereoChunk& mix) {
    if (op.noise) {
        render_noise<has_target>(op, r, target, mix);
    } else if (sines.audible[o].registers == 0) {
        return;
    } else if (op.receives_modulation) {
        render_modulated_sine<has_target>(op, r, sines, o, input, target, mix);
    } else {
        render_unmodulated_sine<has_target>(op, r, sines, o, target, mix);
    }
}

} // namespace

void Avx::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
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
