#pragma once
// What a host sets on the modulation slots' targets beside their values (CLAP),
// in sync units and never stored: offsets on top of the value, one set for every
// voice and one per voice for the modulation of one note (which replaces the
// global offset of its target on that voice); and per voice, a note's own value
// of a target, which stands in for the value set while that note sounds.
#include "engine/lfo.hpp"
#include "parameters/lfo_target.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quenmira {

class ProcessingParameters;

static_assert(modulation_target_count <= 64, "one bit per target");

struct HostModulation {
    std::array<double, modulation_target_count> offsets{};
    std::array<double, modulation_target_count> values{};
    std::uint64_t offset_held = 0; // bit t: offsets[t] is set
    std::uint64_t value_held = 0;  // bit t: values[t] is set

    void assign_offset(std::size_t target, double offset) {
        offsets[target] = offset;
        offset_held |= std::uint64_t{1} << target;
    }
    void assign_value(std::size_t target, double value) {
        values[target] = value;
        value_held |= std::uint64_t{1} << target;
    }
    std::uint64_t held() const { return offset_held | value_held; }
    void clear() { offset_held = value_held = 0; }
};

// Adds to `additions` what a host sets on a voice: its own offset of a target
// where it has one, else the global one; and for a value of its own, the step
// from what the target plays now to that value. Offsets of 0 add nothing, so the
// reads stay as they are without modulation.
void add_host_modulation(const HostModulation& global, const HostModulation& voice,
                         const ProcessingParameters& parameters, LfoTargetValues& additions);

} // namespace quenmira
