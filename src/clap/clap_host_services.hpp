#pragma once
// The host services of a CLAP instance. The tempo comes from the transport that
// process() is given; the editor's reports are not passed on yet (they belong in
// CLAP output events, never in direct calls from the editor's thread).
#include "host_services/host_services.hpp"

#include <atomic>

namespace quenmira::clap {

class ClapHostServices final : public HostServices {
public:
    double tempo() override { return tempo_.load(std::memory_order_relaxed); }
    // Tempos that are not finite or not above 0 are ignored.
    void set_tempo(double beats_per_minute);

private:
    std::atomic<double> tempo_{default_tempo};
};

} // namespace quenmira::clap
