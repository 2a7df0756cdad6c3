#pragma once
// Extensions of our own that a CLAP host (our test host, quenmira-render) may ask
// for by id; other hosts never see them.
#include "clap/clap_abi.hpp"

#include <cstdint>

extern "C" {

// The noise restarts from `seed` before the next block, so that two renders with
// noise operators can be compared (the VST 2.4 build's 'QmSd' call). Any thread.
inline constexpr char QUENMIRA_EXT_NOISE_SEED[] = "com.trelvane.quenmira.noise-seed/1";
struct quenmira_plugin_noise_seed {
    void (*set)(const clap_plugin* plugin, std::uint64_t seed);
};

} // extern "C"
