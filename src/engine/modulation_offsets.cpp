/*
 * Walks the set bits of both masks, so targets without an offset cost nothing.
 */
#include "engine/modulation_offsets.hpp"

namespace quenmira {

void add_modulation_offsets(const ModulationOffsets& global, const ModulationOffsets& voice,
                            LfoTargetValues& additions) {
    std::uint64_t targets = global.held | voice.held;
    while (targets != 0) {
        const auto target = static_cast<std::size_t>(__builtin_ctzll(targets));
        // Clears the lowest set bit, 0b1100 to 0b1000, which ends the loop.
        targets &= targets - 1;
        // An own offset of 0 still hides the global one.
        const bool own = ((voice.held >> target) & 1) != 0;
        const double offset = own ? voice.offsets[target] : global.offsets[target];
        if (offset != 0.0) {
            additions.add(lfo_target_list[target].target, offset);
        }
    }
}

} // namespace quenmira
