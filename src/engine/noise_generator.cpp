#include "engine/noise_generator.hpp"

#include <chrono>
#include <exception>
#include <random>

namespace quenmira {

std::uint64_t random_seed() {
    try {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No entropy source: the clock still gives every instance its own noise.
        return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

} // namespace quenmira
