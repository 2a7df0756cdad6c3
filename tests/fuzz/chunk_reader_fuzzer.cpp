// Feeds arbitrary bytes to the preset and bank chunk loaders and checks what a
// load must guarantee: a failed load changes nothing; a successful one leaves
// every value normalised, and the preset then writes a chunk that reads back to
// the same bytes.
#include "bank_fingerprint.hpp"
#include "preset_bank/sync_state.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void check_loaded_values(const quenmira::SyncState& state) {
    for (std::size_t slot = 0; slot < quenmira::PresetBank::preset_count; ++slot) {
        for (const quenmira::SyncParameter& parameter : state.bank.preset(slot).parameters) {
            const double value = parameter.value.get();
            check(value >= 0.0 && value <= 1.0);
        }
    }
}

void check_preset_round_trip(quenmira::SyncState& state) {
    const std::vector<char> written = state.get_chunk(true);
    check(state.set_chunk(written, true));
    check(state.get_chunk(true) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One state for the whole run: loading the built-in bank per input would
    // dominate the time.
    static const std::shared_ptr<quenmira::SyncState> state = quenmira::create_sync_state();
    check(state != nullptr);
    const std::span<const char> input(reinterpret_cast<const char*>(data), size);

    for (const bool preset_only : {true, false}) {
        const std::uint64_t before = quenmira::fuzz::fingerprint(*state);
        if (!state->set_chunk(input, preset_only)) {
            check(quenmira::fuzz::fingerprint(*state) == before);
            continue;
        }
        check_loaded_values(*state);
        check_preset_round_trip(*state);
    }
    return 0;
}
