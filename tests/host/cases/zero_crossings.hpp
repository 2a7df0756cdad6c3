#pragma once
// The pitch of a rendered note, measured as a tuner would.
#include <cstddef>
#include <vector>

namespace quenmira::test {

// Frequency (Hz) from the rising zero crossings, each placed between its two samples.
inline double frequency_of(const std::vector<float>& samples, double rate = 44100.0) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double a = samples[i - 1], b = samples[i];
        if (a < 0.0 && b >= 0.0) {
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (crossings == 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

} // namespace quenmira::test
