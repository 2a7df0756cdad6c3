#pragma once
// Eight f64 lanes: four stereo frames. Only for the translation unit built with
// -mavx512f.
#include <immintrin.h>
#include <sleef.h>

#include <cstddef>

namespace quenmira {
namespace { // internal: each user has its own copy, built with its own flags

struct Avx512Register {
    static constexpr std::size_t lanes = 8;
    // The silence test decides for each pair of frames, as with Avx, so that both
    // kinds skip the same frames and sound the same.
    static constexpr std::size_t frames_per_silence_test = 2;

    static constexpr __mmask8 all_lanes = 0xFF;

    __m512d v;

    static Avx512Register load(const double* p) { return {_mm512_load_pd(p)}; }
    void store(double* p) const { _mm512_store_pd(p, v); }
    static Avx512Register load_unaligned(const double* p) { return {_mm512_loadu_pd(p)}; }
    void store_unaligned(double* p) const { _mm512_storeu_pd(p, v); }
    static Avx512Register broadcast(double x) { return {_mm512_set1_pd(x)}; }
    static Avx512Register zero() { return {_mm512_setzero_pd()}; }
    static Avx512Register first_frame_numbers() { return {_mm512_setr_pd(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0)}; }
    // [c0, c1, c0, c1, …]: a value per channel.
    static Avx512Register per_channel(const double (&c)[2]) {
        return {_mm512_setr_pd(c[0], c[1], c[0], c[1], c[0], c[1], c[0], c[1])};
    }
    // [f0, f0, f1, f1, f2, f2, f3, f3]: a value per frame, for both of its channels;
    // the load reads f0 … f3 only. (The masked forms spare GCC's unmasked ones
    // their undefined pass-through operand, which it warns about.)
    static Avx512Register per_frame(const double* f) {
        const __m512i twice = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
        return {_mm512_maskz_permutexvar_pd(all_lanes, twice, _mm512_maskz_loadu_pd(0x0F, f))};
    }
    Avx512Register swap_channels() const { return {_mm512_maskz_permute_pd(all_lanes, v, 0b01010101)}; }
    static Avx512Register sine(Avx512Register x) { return {Sleef_cinz_sind8_u35avx512fnofma(x.v)}; }
    // Bit i: lane i of a is above lane i of b.
    static unsigned above(Avx512Register a, Avx512Register b) { return _mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ); }
    // a < b ? a : b in each lane.
    static Avx512Register min(Avx512Register a, Avx512Register b) {
        return {_mm512_maskz_min_pd(all_lanes, a.v, b.v)};
    }
    // For i = each lane of x truncated (0 ≤ x < 2^31): entries i and i + 1 of table,
    // and i itself.
    static Avx512Register interpolation_points(const double* table, Avx512Register x, Avx512Register& at,
                                               Avx512Register& next) {
        const __m256i i = _mm512_maskz_cvttpd_epi32(all_lanes, x.v);
        at = {_mm512_mask_i32gather_pd(_mm512_setzero_pd(), all_lanes, i, table, 8)};
        next = {_mm512_mask_i32gather_pd(_mm512_setzero_pd(), all_lanes, i, table + 1, 8)};
        return {_mm512_maskz_cvtepi32_pd(all_lanes, i)};
    }

    // a + b in the lanes of the frame pairs whose bit is set in `pairs` (bit 0:
    // frames 0 and 1), a elsewhere.
    static Avx512Register add_in_pairs(unsigned pairs, Avx512Register a, Avx512Register b) {
        const auto lanes_of = static_cast<__mmask8>((pairs & 1u ? 0x0Fu : 0u) | (pairs & 2u ? 0xF0u : 0u));
        return {_mm512_mask_add_pd(a.v, lanes_of, a.v, b.v)};
    }

    friend Avx512Register operator+(Avx512Register a, Avx512Register b) { return {_mm512_add_pd(a.v, b.v)}; }
    friend Avx512Register operator-(Avx512Register a, Avx512Register b) { return {_mm512_sub_pd(a.v, b.v)}; }
    friend Avx512Register operator*(Avx512Register a, Avx512Register b) { return {_mm512_mul_pd(a.v, b.v)}; }
    friend Avx512Register operator/(Avx512Register a, Avx512Register b) { return {_mm512_div_pd(a.v, b.v)}; }
};

} // namespace
} // namespace quenmira
