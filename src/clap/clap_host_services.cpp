#include "clap/clap_host_services.hpp"

#include <cmath>

namespace quenmira::clap {

void ClapHostServices::set_tempo(double beats_per_minute) {
    if (std::isfinite(beats_per_minute) && beats_per_minute > 0.0) {
        tempo_.store(beats_per_minute, std::memory_order_relaxed);
    }
}

} // namespace quenmira::clap
