#pragma once
// Four f64 lanes: two stereo frames (left, right, left, right). Only for the
// translation units built with -mavx.
#include <immintrin.h>
#include <sleef.h>

#include <cstddef>

namespace quenmira {
namespace { // internal: each user has its own copy, built with its own flags

struct AvxRegister {
    static constexpr std::size_t lanes = 4;
    // The silence test decides for each register of two frames.
    static constexpr std::size_t frames_per_silence_test = 2;

    __m256d v;

    static AvxRegister load(const double* p) { return {_mm256_load_pd(p)}; }
    void store(double* p) const { _mm256_store_pd(p, v); }
    static AvxRegister load_unaligned(const double* p) { return {_mm256_loadu_pd(p)}; }
    void store_unaligned(double* p) const { _mm256_storeu_pd(p, v); }
    static AvxRegister broadcast(double x) { return {_mm256_set1_pd(x)}; }
    static AvxRegister zero() { return {_mm256_setzero_pd()}; }
    static AvxRegister first_frame_numbers() { return {_mm256_setr_pd(1.0, 2.0, 3.0, 4.0)}; }
    // [c0, c1, c0, c1]: a value per channel.
    static AvxRegister per_channel(const double (&c)[2]) { return {_mm256_setr_pd(c[0], c[1], c[0], c[1])}; }
    // [f0, f0, f1, f1]: a value per frame, for both of its channels.
    static AvxRegister per_frame(const double* f) {
        return {_mm256_permute_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(f)), 0b1100)};
    }
    AvxRegister swap_channels() const { return {_mm256_permute_pd(v, 0b0101)}; }
    static AvxRegister sine(AvxRegister x) { return {Sleef_cinz_sind4_u35avx(x.v)}; }
    // Bit i: lane i of a is above lane i of b.
    static unsigned above(AvxRegister a, AvxRegister b) {
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)));
    }
    // a < b ? a : b in each lane.
    static AvxRegister min(AvxRegister a, AvxRegister b) { return {_mm256_min_pd(a.v, b.v)}; }
    // For i = each lane of x truncated (0 ≤ x < 2^31): entries i and i + 1 of table,
    // and i itself.
    static AvxRegister interpolation_points(const double* table, AvxRegister x, AvxRegister& at, AvxRegister& next) {
        const __m128i i = _mm256_cvttpd_epi32(x.v);
        const __m128d p0 = _mm_loadu_pd(&table[_mm_cvtsi128_si32(i)]);
        const __m128d p1 = _mm_loadu_pd(&table[_mm_extract_epi32(i, 1)]);
        const __m128d p2 = _mm_loadu_pd(&table[_mm_extract_epi32(i, 2)]);
        const __m128d p3 = _mm_loadu_pd(&table[_mm_extract_epi32(i, 3)]);
        at = {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_unpacklo_pd(p0, p1)), _mm_unpacklo_pd(p2, p3), 1)};
        next = {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_unpackhi_pd(p0, p1)), _mm_unpackhi_pd(p2, p3), 1)};
        return {_mm256_cvtepi32_pd(i)};
    }

    friend AvxRegister operator+(AvxRegister a, AvxRegister b) { return {_mm256_add_pd(a.v, b.v)}; }
    friend AvxRegister operator-(AvxRegister a, AvxRegister b) { return {_mm256_sub_pd(a.v, b.v)}; }
    friend AvxRegister operator*(AvxRegister a, AvxRegister b) { return {_mm256_mul_pd(a.v, b.v)}; }
    friend AvxRegister operator/(AvxRegister a, AvxRegister b) { return {_mm256_div_pd(a.v, b.v)}; }
};

} // namespace
} // namespace quenmira
