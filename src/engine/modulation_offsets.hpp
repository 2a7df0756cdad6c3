#pragma once
// Offsets a host adds to the modulation slots' targets (CLAP parameter
// modulation), in sync units, on top of the values and never stored: one set
// for every voice, and one per voice for the modulation of one note, which
// replaces the global offset of its target on that voice.
#include "engine/lfo.hpp"
#include "parameters/lfo_target.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quenmira {

static_assert(modulation_target_count <= 64, "one bit per target");

struct ModulationOffsets {
    std::array<double, modulation_target_count> offsets{};
    std::uint64_t held = 0; // bit t: offsets[t] is set

    void assign(std::size_t target, double offset) {
        offsets[target] = offset;
        held |= std::uint64_t{1} << target;
    }
    void clear() { held = 0; }
};

// Adds to `additions` what a voice plays: its own offset of a target where it has
// one, else the global one. Offsets of 0 add nothing, so the reads stay as they
// are without modulation.
void add_modulation_offsets(const ModulationOffsets& global, const ModulationOffsets& voice,
                            LfoTargetValues& additions);

} // namespace quenmira
