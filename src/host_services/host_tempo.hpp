#pragma once
// The tempo a format's wrapper reads from its host's transport, for the engine to
// ask once per chunk: written by the audio thread, read lock-free by any thread.
#include "host_services/host_services.hpp"

#include <atomic>
#include <cmath>

namespace quenmira {

class HostTempo {
public:
    double get() const { return beats_per_minute_.load(std::memory_order_relaxed); }
    // Tempos that are not finite or not above 0 are ignored.
    void set(double beats_per_minute) {
        if (std::isfinite(beats_per_minute) && beats_per_minute > 0.0) {
            beats_per_minute_.store(beats_per_minute, std::memory_order_relaxed);
        }
    }

private:
    std::atomic<double> beats_per_minute_{default_tempo};
};

} // namespace quenmira
