#pragma once
// Two f64 lanes: one stereo frame (left, right). The x86_64 baseline.
#include <emmintrin.h>
#include <sleef.h>

#include <cstddef>

namespace quenmira {
namespace { // internal: each user has its own copy, built with its own flags

struct Sse2Register {
    static constexpr std::size_t lanes = 2;
    // The silence test decides for each register of one frame.
    static constexpr std::size_t frames_per_silence_test = 1;

    __m128d v;

    static Sse2Register load(const double* p) { return {_mm_load_pd(p)}; }
    void store(double* p) const { _mm_store_pd(p, v); }
    static Sse2Register load_unaligned(const double* p) { return {_mm_loadu_pd(p)}; }
    void store_unaligned(double* p) const { _mm_storeu_pd(p, v); }
    static Sse2Register broadcast(double x) { return {_mm_set1_pd(x)}; }
    static Sse2Register zero() { return {_mm_setzero_pd()}; }
    static Sse2Register first_frame_numbers() { return {_mm_setr_pd(1.0, 2.0)}; }
    // [c0, c1]: a value per channel.
    static Sse2Register per_channel(const double (&c)[2]) { return {_mm_setr_pd(c[0], c[1])}; }
    // [f0, f0]: the frame's value for both of its channels.
    static Sse2Register per_frame(const double* f) { return {_mm_load1_pd(f)}; }
    Sse2Register swap_channels() const { return {_mm_shuffle_pd(v, v, 1)}; }
    static Sse2Register sine(Sse2Register x) { return {Sleef_cinz_sind2_u35sse2(x.v)}; }
    // Bit i: lane i of a is above lane i of b.
    static unsigned above(Sse2Register a, Sse2Register b) {
        return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(a.v, b.v)));
    }
    // a < b ? a : b in each lane.
    static Sse2Register min(Sse2Register a, Sse2Register b) { return {_mm_min_pd(a.v, b.v)}; }
    // For i = each lane of x truncated (0 ≤ x < 2^31): entries i and i + 1 of table,
    // and i itself.
    static Sse2Register interpolation_points(const double* table, Sse2Register x, Sse2Register& at,
                                             Sse2Register& next) {
        const __m128i i = _mm_cvttpd_epi32(x.v);
        const __m128d first = _mm_loadu_pd(&table[_mm_cvtsi128_si32(i)]);
        const __m128d second = _mm_loadu_pd(&table[_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1))]);
        at = {_mm_unpacklo_pd(first, second)};
        next = {_mm_unpackhi_pd(first, second)};
        return {_mm_cvtepi32_pd(i)};
    }

    friend Sse2Register operator+(Sse2Register a, Sse2Register b) { return {_mm_add_pd(a.v, b.v)}; }
    friend Sse2Register operator-(Sse2Register a, Sse2Register b) { return {_mm_sub_pd(a.v, b.v)}; }
    friend Sse2Register operator*(Sse2Register a, Sse2Register b) { return {_mm_mul_pd(a.v, b.v)}; }
    friend Sse2Register operator/(Sse2Register a, Sse2Register b) { return {_mm_div_pd(a.v, b.v)}; }
};

} // namespace
} // namespace quenmira
