/*
 * Measures where the weight of a sound's spectrum lies: spectral_centroid windows the samples into
 * a zero-padded buffer, fft overwrites that buffer with its spectrum, and the magnitudes of the
 * bins then weight their frequencies.
 */
#include "support/spectrum.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace quenmira::test {

void fft(std::vector<std::complex<double>>& x) {
    const std::size_t size = x.size();
    // j holds i with its bits reversed, by adding 1 at the top bit and carrying downwards: for
    // size 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being
    // swapped back.
    for (std::size_t i = 1, j = 0; i < size; ++i) {
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= size; length *= 2) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < size; start += length) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k, w *= turn) {
                const std::complex<double> even = x[start + k], odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
            }
        }
    }
}

double spectral_centroid(const std::vector<float>& samples, double rate) {
    std::size_t size = 1;
    while (size < samples.size())
        size *= 2;
    std::vector<std::complex<double>> x(size);
    const double n = static_cast<double>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        x[i] = samples[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n));
    fft(x);
    double weighted = 0.0, total = 0.0;
    // Bin 0 is left out: it would raise total without adding any frequency. Silence leaves total
    // at 0 and answers 0.
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double magnitude = std::abs(x[k]);
        weighted += magnitude * static_cast<double>(k) * rate / static_cast<double>(size);
        total += magnitude;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

} // namespace quenmira::test
