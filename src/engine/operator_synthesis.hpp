#pragma once
// The operator synthesis of one voice for one chunk, written once over a register
// of 2, 4 or 8 f64 lanes that holds 1, 2 or 4 consecutive stereo frames (left,
// right, left, right, …). Each generator kind instantiates it in its own
// translation unit, built for its own instruction set; the kinds differ only in
// their register type. The arithmetic of every frame and channel is the same in
// all of them, operation for operation, so the kinds agree bit for bit wherever
// their silence tests skip the same frames.
//
// A register type R provides: lanes, frames_per_silence_test, load, store,
// broadcast, zero, first_frame_numbers, per_channel, per_frame, swap_channels, sine,
// + and ×, above (a bit per lane); and, when a register holds two spans of the
// silence test, add_in_pairs.
#include "engine/voice_chunk.hpp"

#include <cstddef>
#include <cstdint>

namespace quenmira {
// Internal linkage: every generator's translation unit has its own copy, compiled
// with its own flags, so no code of one instruction set can stand in for another's.
namespace {

using ModulationInput = double[chunk_frames][2];

template <class R>
struct Layout {
    static constexpr std::size_t frames_per_register = R::lanes / 2;
    static constexpr std::size_t registers = chunk_frames / frames_per_register;
    // Per-frame values (envelopes, phases, shared sines) are taken R::lanes frames,
    // one block, at a time.
    static constexpr std::size_t blocks = chunk_frames / R::lanes;
    // The silence test looks at spans of frames: the first frame of a span decides
    // for the whole span, and a register holds one or two spans.
    static constexpr std::size_t span_frames = R::frames_per_silence_test;
    static constexpr std::size_t spans_per_register = frames_per_register / span_frames;
    static_assert(spans_per_register == 1 || spans_per_register == 2);
    // Bit n: frame n opens a span.
    static constexpr unsigned span_openers = span_frames == 1 ? 0xFFFFu : 0x5555u;
    static_assert(span_frames <= 2 && chunk_frames == 16);
};

// Bit n of `heard` is set when frame n opens a span that is heard (see
// heard_frames): whether one of `count` frames from `first` on is.
inline bool any_heard(std::uint64_t heard, std::size_t first, std::size_t count) {
    return ((heard >> first) & ((std::uint64_t{1} << count) - 1)) != 0;
}

// One operator's values as registers, set up once per operator and chunk.
template <class R>
struct OperatorRegisters {
    OperatorRegisters(const OperatorChunk& op, double voice_gain)
        : gain(R::per_channel(op.gain)),
          spread(R::per_channel(op.spread)),
          volume(R::broadcast(op.volume)),
          feedback(R::broadcast(op.feedback)),
          modulation_index(R::broadcast(op.modulation_index)),
          additive(R::broadcast(op.additive)),
          sent_share(R::broadcast(1.0 - op.additive)),
          voice_gain(R::broadcast(voice_gain)) {}

    R gain, spread, volume, feedback, modulation_index, additive, sent_share, voice_gain;
};

// Adds x to the register of frames n … at `to`; where a register holds two spans of
// the silence test, only in the lanes of those that are heard.
template <class R>
inline void accumulate(double* to, R x, unsigned heard, std::size_t n) {
    if constexpr (Layout<R>::spans_per_register == 1) {
        (R::load(to) + x).store(to);
    } else {
        const unsigned pairs = ((heard >> n) & 1u) | (((heard >> (n + Layout<R>::span_frames)) & 1u) << 1);
        R::add_in_pairs(pairs, R::load(to), x).store(to);
    }
}

// Adds register k of an operator to its target's modulation input and to the mix.
template <class R, bool has_target>
inline void add_output(R s, const OperatorRegisters<R>& r, std::size_t k, unsigned heard, ModulationInput* target,
                       StereoChunk& mix) {
    const std::size_t n = k * Layout<R>::frames_per_register;
    if constexpr (has_target) {
        accumulate((*target)[n], s * r.sent_share, heard, n);
    }
    accumulate(mix.frames[n], (s * r.additive) * r.voice_gain, heard, n);
}

template <class R, bool has_target>
void render_noise(const OperatorChunk& op, const OperatorRegisters<R>& r, ModulationInput* target, StereoChunk& mix) {
    using L = Layout<R>;
    alignas(64) double levels[chunk_frames];
    for (std::size_t n = 0; n < chunk_frames; n += R::lanes) {
        ((r.volume * R::load(&op.envelope[n])) * R::load(&op.noise_samples[n])).store(&levels[n]);
    }
    // Noise has no silence test: every span counts as heard.
    for (std::size_t k = 0; k < L::registers; ++k) {
        const R s = R::per_frame(&levels[k * L::frames_per_register]) * r.gain;
        add_output<R, has_target>(s, r, k, L::span_openers, target, mix);
    }
}

// Which spans of a sine operator are heard: bit n when frame n opens a span and
// volume × envelope there is above the silence threshold.
template <class R>
unsigned heard_frames(const OperatorChunk& op) {
    const R volume = R::broadcast(op.volume);
    const R threshold = R::broadcast(audible_threshold);
    unsigned above = 0;
    for (std::size_t n = 0; n < chunk_frames; n += R::lanes) {
        above |= R::above(volume * R::load(&op.envelope[n]), threshold) << n;
    }
    return above & Layout<R>::span_openers;
}

// Sine of every register of values whose frames hold a heard span: register b,
// values lanes·b … lanes·b + lanes − 1, stands for frames_per_item frames from
// frames_per_item·b on. Out of line, so that nothing but the loop itself is live
// across the calls.
template <class R, std::size_t frames_per_item>
__attribute__((noinline)) void sines_of_registers(const double* in, double* out, std::size_t count,
                                                  std::uint64_t heard) {
    constexpr std::uint64_t item = (std::uint64_t{1} << frames_per_item) - 1;
    for (std::size_t b = 0; b < count; ++b, heard >>= frames_per_item) {
        if (heard & item) {
            R::sine(R::load(&in[b * R::lanes])).store(&out[b * R::lanes]);
        }
    }
}

// What the sine operators of a voice need before any of them is rendered: the
// heard parts, the angles 2π · phase and the feedback sines. A frame's feedback
// sine is the same for both channels, so it is taken once, a block of frames per
// call; and it depends on nothing but the phase, so those of all operators are
// taken in one run of calls that do not wait on each other.
struct SinePreparation {
    alignas(64) double angles[operator_count][chunk_frames];
    alignas(64) double feedback_sines[operator_count][chunk_frames];
    unsigned heard[operator_count]; // heard_frames
};

// 2π · phase of every frame.
template <class R>
void store_angles(const OperatorChunk& op, double time_per_sample, double (&angles)[chunk_frames]) {
    const R turn = R::broadcast(two_pi);
    const R start = R::broadcast(op.phase);
    const R frequency = R::broadcast(op.frequency);
    const R period = R::broadcast(time_per_sample);
    R frame_numbers = R::first_frame_numbers(); // n + 1 for the frames of a block
    for (std::size_t n = 0; n < chunk_frames; n += R::lanes) {
        (turn * (start + (frame_numbers * frequency) * period)).store(&angles[n]);
        frame_numbers = frame_numbers + R::broadcast(static_cast<double>(R::lanes));
    }
}

template <class R>
void prepare_sines(const VoiceChunk& voice, SinePreparation& sines) {
    using L = Layout<R>;
    std::uint64_t feedback_heard = 0; // bit 16 · o + n: frame n of operator o
    for (std::size_t o = 0; o < operator_count; ++o) {
        const OperatorChunk& op = voice.operators[o];
        sines.heard[o] = op.generate && !op.noise ? heard_frames<R>(op) : 0u;
        if (sines.heard[o] == 0) {
            continue;
        }
        store_angles<R>(op, voice.time_per_sample, sines.angles[o]);
        // sin(a) × 0 adds nothing to a positive angle, so without feedback it is 0;
        // blocks nobody hears are 0 too, so no stale value enters the arithmetic.
        const unsigned heard = op.feedback != 0.0 ? sines.heard[o] : 0u;
        feedback_heard |= std::uint64_t{heard} << (chunk_frames * o);
        for (std::size_t b = 0; b < L::blocks; ++b) {
            if (!any_heard(heard, b * R::lanes, R::lanes)) {
                R::zero().store(&sines.feedback_sines[o][b * R::lanes]);
            }
        }
    }
    sines_of_registers<R, R::lanes>(&sines.angles[0][0], &sines.feedback_sines[0][0], operator_count * L::blocks,
                                    feedback_heard);
}

// Adds the heard registers of a sine operator; `sines` holds the sine of register k
// at lanes · k, or, when `per_frame` is set, that of frame n at n for both channels.
template <class R, bool per_frame, bool has_target>
void add_sine_outputs(const OperatorChunk& op, const OperatorRegisters<R>& r, unsigned heard, const double* sines,
                      ModulationInput* target, StereoChunk& mix) {
    using L = Layout<R>;
    for (std::size_t k = 0; k < L::registers; ++k) {
        const std::size_t n = k * L::frames_per_register;
        if (any_heard(heard, n, L::frames_per_register)) {
            const R envelopes = R::per_frame(&op.envelope[n]);
            const R sine = per_frame ? R::per_frame(&sines[n]) : R::load(&sines[k * R::lanes]);
            const R s = ((sine * r.volume) * envelopes) * r.gain;
            add_output<R, has_target>(s, r, k, heard, target, mix);
        }
    }
}

// An operator without modulation input has the same sine argument on both channels
// of a frame, (sin(a) × feedback) × index + a (the input term is 0 and adds nothing
// to a positive angle), so its sines too are taken a block of frames per call.
template <class R, bool has_target>
void render_unmodulated_sine(const OperatorChunk& op, const OperatorRegisters<R>& r, const SinePreparation& sines,
                             std::size_t o, ModulationInput* target, StereoChunk& mix) {
    alignas(64) double values[chunk_frames];
    for (std::size_t n = 0; n < chunk_frames; n += R::lanes) {
        const R phase_term = R::load(&sines.feedback_sines[o][n]) * r.feedback;
        ((phase_term * r.modulation_index) + R::load(&sines.angles[o][n])).store(&values[n]);
    }
    sines_of_registers<R, R::lanes>(values, values, Layout<R>::blocks, sines.heard[o]);
    add_sine_outputs<R, true, has_target>(op, r, sines.heard[o], values, target, mix);
}

// The sine calls of an operator are made in one tight loop over its registers, with
// the arguments prepared before and the outputs used after, so that no register
// values have to survive a call.
template <class R, bool has_target>
void render_modulated_sine(const OperatorChunk& op, const OperatorRegisters<R>& r, const SinePreparation& sines,
                           std::size_t o, const ModulationInput& input, ModulationInput* target, StereoChunk& mix) {
    using L = Layout<R>;
    alignas(64) double values[2 * chunk_frames]; // register k at lanes · k
    for (std::size_t k = 0; k < L::registers; ++k) {
        const std::size_t n = k * L::frames_per_register;
        const R own = R::load(input[n]);
        const R other = own.swap_channels();
        const R phase_term = (R::per_frame(&sines.feedback_sines[o][n]) * r.feedback) + (own + other * r.spread);
        ((phase_term * r.modulation_index) + R::per_frame(&sines.angles[o][n])).store(&values[k * R::lanes]);
    }
    sines_of_registers<R, L::frames_per_register>(values, values, L::registers, sines.heard[o]);
    add_sine_outputs<R, false, has_target>(op, r, sines.heard[o], values, target, mix);
}

// Register stores; a memset of this size costs a string instruction's start-up.
template <class R>
inline void clear(ModulationInput& input) {
    for (std::size_t n = 0; n < chunk_frames; n += Layout<R>::frames_per_register) {
        R::zero().store(input[n]);
    }
}

template <class R, bool has_target>
void render_operator(const OperatorChunk& op, const OperatorRegisters<R>& r, const SinePreparation& sines,
                     std::size_t o, const ModulationInput& input, ModulationInput* target, StereoChunk& mix) {
    if (op.noise) {
        render_noise<R, has_target>(op, r, target, mix);
    } else if (sines.heard[o] == 0) {
        return;
    } else if (op.receives_modulation) {
        render_modulated_sine<R, has_target>(op, r, sines, o, input, target, mix);
    } else {
        render_unmodulated_sine<R, has_target>(op, r, sines, o, target, mix);
    }
}

// Synthesises operators 4 to 1 of one prepared voice and adds its output to `mix`.
template <class R>
void synthesise_voice(const VoiceChunk& voice, StereoChunk& mix) {
    SinePreparation sines;
    prepare_sines<R>(voice, sines);
    alignas(64) ModulationInput modulation[operator_count];
    for (std::size_t o = 0; o < operator_count; ++o) {
        if (voice.operators[o].receives_modulation) {
            clear<R>(modulation[o]);
        }
    }
    for (std::size_t o = operator_count; o-- > 0;) {
        const OperatorChunk& op = voice.operators[o];
        if (!op.generate) {
            continue;
        }
        const OperatorRegisters<R> registers(op, voice.voice_gain);
        if (op.target_listens) {
            render_operator<R, true>(op, registers, sines, o, modulation[o], &modulation[op.target], mix);
        } else {
            render_operator<R, false>(op, registers, sines, o, modulation[o], nullptr, mix);
        }
    }
}

} // namespace
} // namespace quenmira
