#pragma once
// Measurements of rendered sound as the factory checks read it: level, spectral
// centroid, the strength of a harmonic, and the pitch of a note over time.
#include "support/spectrum.hpp"

#include <cstddef>
#include <vector>

namespace quenmira::render::measure {

double decibels(double amplitude);
double energy(const std::vector<float>& samples);
// The samples from `from` to `to` seconds (clipped to the end).
std::vector<float> excerpt(const std::vector<float>& samples, double rate, double from, double to);

using test::spectral_centroid;

// Amplitude (Hann-windowed, so a steady sine reads as its amplitude) of the
// strongest component within 3 % of `hz`.
double component_near(const std::vector<float>& samples, double rate, double hz);
// The same for several frequencies, from one spectrum.
std::vector<double> components_near(const std::vector<float>& samples, double rate, const std::vector<double>& hz);

// The share of the samples' energy above `hz`, in dB.
double energy_above_db(const std::vector<float>& samples, double rate, double hz);

// The pitch of a note over time, in cents against `reference_hz`: in frames of
// 2048 samples every 1024, the strongest spectral peak within a semitone of
// `partial_hz` (a partial of the note), placed between its bins by a parabola
// through the log magnitudes. Frames more than 30 dB below the loudest are left
// out, so a decayed tail does not count.
std::vector<double> pitch_track(const std::vector<float>& samples, double rate, double partial_hz,
                                double reference_hz);

// Half the spread of the middle 90 % of a pitch track (cents): the depth of a
// vibrato, either way about its centre.
double vibrato_depth(std::vector<double> cents);
double mean(const std::vector<double>& values);

} // namespace quenmira::render::measure
