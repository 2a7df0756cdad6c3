/*
 * Measures sound by way of windowed spectra, taking the samples as one channel. `magnitudes` is
 * the shared core: `components_near` and `energy_above_db` apply it once to the whole input, while
 * `pitch_track` applies it to overlapping frames and follows one peak through them. The resulting
 * list of cents is what `vibrato_depth` condenses to one number. Nothing is kept between calls,
 * and the logarithms of levels have small floors so that silence gives finite values.
 */
#include "signal_measures.hpp"

#include "support/spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>

namespace quenmira::render::measure {
namespace {

// Magnitudes of the Hann-windowed samples, padded to `size` (a power of two at
// least as long), scaled so that a steady sine reads as its amplitude.
std::vector<double> magnitudes(const float* samples, std::size_t count, std::size_t size) {
    std::vector<std::complex<double>> x(size);
    const double n = static_cast<double>(count);
    // Only the first `count` entries are filled; the rest stay zero and are the padding, which
    // places bins more closely without adding detail.
    for (std::size_t i = 0; i < count; ++i)
        x[i] = samples[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n));
    test::fft(x);
    std::vector<double> out(size / 2);
    // A sine's amplitude A is split between a positive and a negative frequency, and the Hann
    // window averages one half, so its bin holds A * n / 4. Multiplying by 4 / n undoes that; n is
    // the unpadded length, as zeros add nothing to the sum.
    for (std::size_t k = 0; k < size / 2; ++k)
        out[k] = 4.0 * std::abs(x[k]) / n;
    return out;
}

// A count that is already a power of two is returned unchanged: 1000 gives 1024, and 1024 gives
// 1024.
std::size_t power_of_two_above(std::size_t count) {
    std::size_t size = 1;
    while (size < count)
        size *= 2;
    return size;
}

} // namespace

// The floor makes an amplitude of zero read as -600 dB instead of minus infinity.
double decibels(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-30)); }

double energy(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return sum;
}

// Times must satisfy 0 <= from <= to. They are cut down to whole samples, and a start past the end
// gives an empty result.
std::vector<float> excerpt(const std::vector<float>& samples, double rate, double from, double to) {
    const auto first = std::min(samples.size(), static_cast<std::size_t>(from * rate));
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * rate));
    return {samples.begin() + static_cast<std::ptrdiff_t>(first), samples.begin() + static_cast<std::ptrdiff_t>(last)};
}

std::vector<double> components_near(const std::vector<float>& samples, double rate, const std::vector<double>& hz) {
    // Doubling the size halves the bin spacing, so a sine between two bins loses less of its
    // level.
    const std::size_t size = power_of_two_above(samples.size()) * 2;
    const std::vector<double> bins = magnitudes(samples.data(), samples.size(), size);
    const double bin_hz = rate / static_cast<double>(size);
    std::vector<double> strongest;
    for (const double frequency : hz) {
        // One second at 44.1 kHz has 131072 points and bins of about 0.336 Hz, so 440 Hz searches
        // bins 1268 to 1347. A band wholly above half the sample rate has low > high and reads 0.
        const auto low = static_cast<std::size_t>(frequency * 0.97 / bin_hz);
        const auto high = std::min(bins.size() - 1, static_cast<std::size_t>(frequency * 1.03 / bin_hz) + 1);
        double level = 0.0;
        for (std::size_t k = low; k <= high; ++k)
            level = std::max(level, bins[k]);
        strongest.push_back(level);
    }
    return strongest;
}

double component_near(const std::vector<float>& samples, double rate, double hz) {
    return components_near(samples, rate, {hz}).front();
}

double energy_above_db(const std::vector<float>& samples, double rate, double hz) {
    const std::size_t size = power_of_two_above(samples.size());
    const std::vector<double> bins = magnitudes(samples.data(), samples.size(), size);
    double above = 0.0, total = 0.0;
    // Bin 0 is left out, so a constant offset counts neither as energy above nor in the total.
    for (std::size_t k = 1; k < bins.size(); ++k) {
        total += bins[k] * bins[k];
        if (static_cast<double>(k) * rate / static_cast<double>(size) >= hz)
            above += bins[k] * bins[k];
    }
    // A quarter of the energy above `hz` gives about -6 dB. For silence both floors apply and the
    // ratio is 1, which reads as 0 dB.
    return 10.0 * std::log10(std::max(above, 1e-30) / std::max(total, 1e-30));
}

std::vector<double> pitch_track(const std::vector<float>& samples, double rate, double partial_hz,
                                double reference_hz) {
    constexpr std::size_t frame = 2048, hop = 1024, size = 4096; // padded: 10.8 Hz bins at 44.1 kHz
    const double bin_hz = rate / static_cast<double>(size);
    // One semitone either way: for 440 Hz at 44.1 kHz, bins 38 to 44. The partial must lie high
    // enough for `low` to be at least 1, since the peak's lower neighbour is read below.
    const auto low = static_cast<std::size_t>(partial_hz / std::pow(2.0, 1.0 / 12.0) / bin_hz);
    const auto high = static_cast<std::size_t>(partial_hz * std::pow(2.0, 1.0 / 12.0) / bin_hz) + 1;
    struct Peak {
        double hz, level;
    };
    std::vector<Peak> peaks;
    // Only whole frames are measured, so fewer than 2048 samples give an empty track.
    for (std::size_t start = 0; start + frame <= samples.size(); start += hop) {
        const std::vector<double> bins = magnitudes(samples.data() + start, frame, size);
        std::size_t best = low;
        for (std::size_t k = low; k <= high && k + 1 < bins.size(); ++k)
            if (bins[k] > bins[best])
                best = k;
        // The tiny addend keeps the logarithm of an empty bin finite.
        const double a = std::log(bins[best - 1] + 1e-300), b = std::log(bins[best] + 1e-300),
                     c = std::log(bins[best + 1] + 1e-300);
        const double denominator = a - 2.0 * b + c;
        // The vertex of the parabola through the three points, in bins from the middle one. With a
        // = -1, b = 0, c = -2 it is -1/6, towards the stronger neighbour. Points that do not curve
        // downwards have no maximum, so the bin's centre is used.
        const double offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
        peaks.push_back({(static_cast<double>(best) + offset) * bin_hz, bins[best]});
    }
    double loudest = 0.0;
    for (const Peak& peak : peaks)
        loudest = std::max(loudest, peak.level);
    std::vector<double> cents;
    // A second pass, because the loudest frame is known only once all are measured. The limit is
    // about 0.032 of its level; in silence nothing exceeds 0 and the track is empty.
    for (const Peak& peak : peaks)
        if (peak.level > loudest * std::pow(10.0, -30.0 / 20.0))
            cents.push_back(1200.0 * std::log2(peak.hz / reference_hz));
    return cents;
}

// Takes its own copy because it sorts. Of 101 values it uses those at indices 5 and 95, so a few
// stray frames do not widen the result; if these are -20 and 20, the depth is 20.
double vibrato_depth(std::vector<double> cents) {
    if (cents.size() < 2)
        return 0.0;
    std::sort(cents.begin(), cents.end());
    const auto at = [&](double share) { return cents[static_cast<std::size_t>(share * double(cents.size() - 1))]; };
    return 0.5 * (at(0.95) - at(0.05));
}

// An empty list, such as the pitch track of silence, gives 0 instead of dividing by zero.
double mean(const std::vector<double>& values) {
    return values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

} // namespace quenmira::render::measure
