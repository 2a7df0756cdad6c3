#pragma once
// What the operator generators need to synthesise one voice for one chunk, prepared
// by the scalar part of the renderer: per-operator values read once per chunk, the
// phase the chunk starts from, and per-frame envelopes and noise. Plain arrays only, so the generators'
// translation units, built for other instruction sets, include no library templates.
#include "parameters/parameter_enums.hpp"

#include <cstddef>

namespace quenmira {

inline constexpr std::size_t chunk_frames = 16;

// One chunk of stereo frames, left then right; 64-byte aligned so that a register
// of any generator holds whole frames (four with AVX-512).
struct StereoChunk {
    alignas(64) double frames[chunk_frames][2];
};

struct OperatorChunk {
    bool generate;
    bool noise;
    bool target_listens;      // the modulation target is a rendered sine, which reads its input
    bool receives_modulation; // a rendered operator sends modulation here
    int target;               // zero-based operator index, -1 for operator 1
    double volume; // after velocity and key scaling
    double additive;
    double modulation_index;
    double feedback;
    double gain[2];   // pan gains, left and right
    double spread[2]; // share of the other channel's modulation input taken, left and right
    // Cycles, never wrapped: frame n is at phase + ((n + 1) · frequency) · time per sample.
    double phase;
    double frequency; // Hz
    alignas(64) double envelope[chunk_frames];
    alignas(64) double noise_samples[chunk_frames];
};

struct VoiceChunk {
    OperatorChunk operators[operator_count];
    double voice_gain;      // master volume × 0.1 × ((1 − velocity to volume) + velocity to volume × velocity)
    double time_per_sample; // s
};

// Below this an operator volume, or a sine register's volume × envelope, is not rendered.
inline constexpr double audible_threshold = 0.001;
inline constexpr double two_pi = 6.283185307179586;

} // namespace quenmira
