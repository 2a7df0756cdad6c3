// The generators of every width must sound the same, so their sine routines must
// give the same bits: SLEEF's cinz sines are deterministic, with the same result in
// every lane and at every width. Checked over the phases the engine reaches and
// beyond: huge arguments, ±0, subnormals, infinities and NaNs.
#include "engine/audio_gen.hpp"
#include "engine/register_sse2.hpp"
#include "sleef_sines.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace quenmira::test {

void sines_two_lanes(const double* in, double* out, std::size_t count) { sines_with<Sse2Register>(in, out, count); }

namespace {

using Limits = std::numeric_limits<double>;

std::vector<double> wide_inputs() {
    std::vector<double> x = {0.0,
                             -0.0,
                             Limits::denorm_min(),
                             -Limits::denorm_min(),
                             Limits::min(),
                             -Limits::min(),
                             Limits::max(),
                             -Limits::max(),
                             Limits::infinity(),
                             -Limits::infinity(),
                             Limits::quiet_NaN(),
                             -Limits::quiet_NaN(),
                             Limits::signaling_NaN(),
                             1e14,
                             1e15,
                             1e22,
                             1e300,
                             -1e300,
                             0x1p52,
                             0x1p53,
                             0x1p63,
                             0x1p1023,
                             M_PI,
                             -M_PI,
                             M_PI_2,
                             2.0 * M_PI};
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto add = [&](std::size_t count, auto draw) {
        for (std::size_t i = 0; i < count; ++i) {
            const double value = draw();
            x.push_back(value);
            x.push_back(-value);
        }
    };
    // Arguments as the operators make them: 2π · phase, the phase never wrapped
    // (a 20 kHz operator passes 10^9 cycles in under 14 hours).
    add(1 << 18, [&] { return 6.283185307179586 * std::pow(10.0, 9.0 * unit(random) - 3.0); });
    add(1 << 18, [&] { return 5000.0 * unit(random); });
    // Near multiples of π/2, where the reduction of the argument is hardest.
    add(1 << 16, [&] {
        const double k = std::floor(unit(random) * 0x1p24);
        return std::nextafter(k * M_PI_2, unit(random) < 0.5 ? 0.0 : Limits::infinity());
    });
    // Huge arguments, far past any phase.
    add(1 << 16, [&] { return std::pow(10.0, 9.0 + 299.0 * unit(random)); });
    // Subnormals.
    add(1 << 14, [&] { return std::bit_cast<double>(random() >> 12); });
    // Every bit pattern: all exponents, and NaNs with many payloads.
    add(1 << 18, [&] { return std::bit_cast<double>(random()); });
    x.resize((x.size() + 7) / 8 * 8, 1.0);
    return x;
}

const std::vector<double>& inputs() {
    static const std::vector<double> x = wide_inputs();
    return x;
}

std::vector<double> sines(void (*routine)(const double*, double*, std::size_t), const std::vector<double>& x) {
    std::vector<double> out(x.size());
    routine(x.data(), out.data(), x.size());
    return out;
}

// Counts the results a[i], b[i] of sin(x[i]) whose bits differ, and names the first.
::testing::AssertionResult same_bits(const std::vector<double>& x, const std::vector<double>& a,
                                     const std::vector<double>& b) {
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i]) && differing++ == 0)
            first = i;
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " of " << a.size() << " differ, first sin(" << x[first]
                                         << ") = " << a[first] << " against " << b[first];
}

TEST(SleefSines, TwoAndFourLanesGiveTheSameBits) {
    if (!audio_gen_supported(AudioGenKind::Avx)) {
        GTEST_SKIP() << "no AVX on this processor";
    }
    const std::vector<double>& x = inputs();
    EXPECT_TRUE(same_bits(x, sines(sines_two_lanes, x), sines(sines_four_lanes, x)));
}

TEST(SleefSines, EightLanesGiveTheBitsOfFour) {
    if (!audio_gen_supported(AudioGenKind::Avx512)) {
        GTEST_SKIP() << "no AVX-512 on this processor";
    }
    const std::vector<double>& x = inputs();
    EXPECT_TRUE(same_bits(x, sines(sines_eight_lanes, x), sines(sines_four_lanes, x)));
}

// A value gives the same sine in every lane of a register: shifted by one place
// at a time, every input visits every lane.
TEST(SleefSines, ResultsDoNotDependOnTheLane) {
    const std::vector<double> x(inputs().begin(), inputs().begin() + (1 << 16));
    const auto check = [&x](void (*routine)(const double*, double*, std::size_t), std::size_t lanes) {
        const std::vector<double> unshifted = sines(routine, x);
        for (std::size_t shift = 1; shift < lanes; ++shift) {
            const auto by = static_cast<std::ptrdiff_t>(shift);
            std::vector<double> shifted(x.begin() + by, x.end());
            shifted.resize(x.size(), 1.0);
            std::vector<double> out = sines(routine, shifted);
            out.resize(x.size() - shift);
            const std::vector<double> expected(unshifted.begin() + by, unshifted.end());
            EXPECT_TRUE(same_bits(shifted, out, expected)) << lanes << " lanes, shifted by " << shift;
        }
    };
    check(sines_two_lanes, 2);
    if (audio_gen_supported(AudioGenKind::Avx))
        check(sines_four_lanes, 4);
    if (audio_gen_supported(AudioGenKind::Avx512))
        check(sines_eight_lanes, 8);
}

// Agreement alone would also hold for a routine that is wrong everywhere: the
// results are sines, within 4 ULP of the C library's up to 10^14, in [-1, 1]
// beyond, NaN for infinities and NaNs, and x itself for ±0 and subnormals.
TEST(SleefSines, ResultsAreSines) {
    const std::vector<double>& x = inputs();
    const std::vector<double> s = sines(sines_two_lanes, x);
    std::size_t checked_ulps = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double a = std::abs(x[i]);
        if (!std::isfinite(x[i])) {
            ASSERT_TRUE(std::isnan(s[i])) << "sin(" << x[i] << ") = " << s[i];
        } else if (a < Limits::min()) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(s[i]), std::bit_cast<std::uint64_t>(x[i]))
                << "sin(" << x[i] << ")";
        } else if (a <= 1e14) {
            const double expected = std::sin(x[i]);
            const double ulp = std::nextafter(std::abs(expected), Limits::infinity()) - std::abs(expected);
            ASSERT_LE(std::abs(s[i] - expected), 4.0 * ulp)
                << "sin(" << x[i] << ") = " << s[i] << ", not " << expected;
            ++checked_ulps;
        } else {
            ASSERT_LE(std::abs(s[i]), 1.0) << "sin(" << x[i] << ") = " << s[i];
        }
    }
    EXPECT_GT(checked_ulps, x.size() / 2);
}

} // namespace
} // namespace quenmira::test
