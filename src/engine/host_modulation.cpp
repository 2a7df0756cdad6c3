/*
 * Merges the host's global and per-voice modulation into one voice's additions, visiting only the
 * targets with a held bit.
 */
#include "engine/host_modulation.hpp"

#include "parameters/processing_parameters.hpp"

namespace quenmira {

void add_host_modulation(const HostModulation& global, const HostModulation& voice,
                         const ProcessingParameters& parameters, LfoTargetValues& additions) {
    // Of the global set only the offsets count; its values are not read here.
    std::uint64_t targets = global.offset_held | voice.held();
    while (targets != 0) {
        const auto target = static_cast<std::size_t>(__builtin_ctzll(targets));
        // Clears the lowest set bit, 0b1100 to 0b1000, so each held target is visited once.
        targets &= targets - 1;
        const std::uint64_t bit = std::uint64_t{1} << target;
        const LfoTargetParameter parameter = lfo_target_list[target].target;
        double addition = 0.0;
        if ((voice.offset_held & bit) != 0) {
            addition = voice.offsets[target];
        } else if ((global.offset_held & bit) != 0) {
            addition = global.offsets[target];
        }
        if ((voice.value_held & bit) != 0) {
            // A note value of 0.7 over a current 0.5 adds 0.2, on top of the offset.
            addition += voice.values[target] - parameters.current_sync(parameter);
        }
        if (addition != 0.0) {
            additions.add(parameter, addition);
        }
    }
}

} // namespace quenmira
