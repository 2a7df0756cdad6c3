#pragma once
// What the bank loaders' fuzz targets compare before and after a load.
#include "preset_bank/sync_state.hpp"

#include <cstdint>

namespace quenmira::fuzz {

// A hash of everything a load may change: current index, names and value words.
inline std::uint64_t fingerprint(const quenmira::SyncState& state) {
    std::uint64_t hash = 14695981039346656037u;
    const auto mix = [&hash](std::uint64_t word) { hash = (hash ^ word) * 1099511628211u; };
    mix(static_cast<std::uint64_t>(state.program()));
    for (std::size_t slot = 0; slot < quenmira::PresetBank::preset_count; ++slot) {
        const quenmira::Preset& preset = state.bank.preset(slot);
        const quenmira::AtomicSharedString::Snapshot name = preset.name.load();
        mix(name.view().size());
        for (const char c : name.view())
            mix(static_cast<unsigned char>(c));
        for (const quenmira::SyncParameter& parameter : preset.parameters)
            mix(parameter.value.load_bits());
    }
    return hash;
}

} // namespace quenmira::fuzz
