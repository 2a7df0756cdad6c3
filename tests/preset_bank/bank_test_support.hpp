#pragma once
// Small helpers shared by the preset bank tests.
#include "preset_bank/preset_bank.hpp"
#include "preset_bank/sync_state.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quenmira::testing {

// The indices present in a take, in increasing order.
inline std::vector<std::size_t> present_indices(const ParameterChanges& changes) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (changes[i])
            indices.push_back(i);
    }
    return indices;
}

// Empties both change sets: applies everything pending, as the first audio chunk
// and the first editor frame would.
inline void drain(PresetBank& bank) {
    ParameterChanges changes;
    bank.get_changed_parameters_from_processing(changes);
    bank.take_editor_changes(changes);
}

// A state with the built-in bank loaded and nothing pending.
inline std::shared_ptr<SyncState> drained_state() {
    auto state = create_sync_state();
    if (state) {
        drain(state->bank);
        state->bank.take_preset_list_changed();
    }
    return state;
}

} // namespace quenmira::testing
