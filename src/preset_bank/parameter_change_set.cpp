/*
 * Updates the set with atomic read-modify-writes on whole words; take() empties the words one
 * after another, not as a single snapshot.
 */
#include "preset_bank/parameter_change_set.hpp"

namespace quenmira {

void ParameterChangeSet::mark(std::size_t index) {
    if (index >= max_tracked_parameters)
        return;
    bits[index / 64].fetch_or(masks[index % 64]);
}

void ParameterChangeSet::mark_all() {
    for (auto& word : bits)
        word.exchange(~std::uint64_t{0});
}

ParameterChangeSet::Words ParameterChangeSet::take() { return {bits[0].exchange(0), bits[1].exchange(0)}; }

} // namespace quenmira
