#pragma once
// Spectra of rendered sound for the tests that measure it: a radix-2 FFT and the
// spectral centroid built on it.
#include <complex>
#include <vector>

namespace quenmira::test {

// In-place FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& x);

// Magnitude-weighted mean frequency (Hz) of the Hann-windowed samples, from an FFT
// of them padded with zeros to a power of two.
double spectral_centroid(const std::vector<float>& samples, double rate);

} // namespace quenmira::test
