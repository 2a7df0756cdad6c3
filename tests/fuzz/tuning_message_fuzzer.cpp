// Feeds arbitrary bytes to the MIDI Tuning Standard reader, as a host's system
// exclusive event: it reads only the bytes it is given, a change it takes holds
// pitches of keys 0-127 (or none), and a refusal names a byte of the message.
#include "tuning/tuning_message.hpp"
#include "tuning_fuzz_checks.hpp"

#include <cstdint>
#include <vector>

using quenmira::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that ASan sees any read past them.
    const std::vector<std::uint8_t> bytes(data, data + size);
    quenmira::TuningChange change;
    const quenmira::TuningMessageRead read = quenmira::read_tuning_message(bytes, change);
    switch (read.outcome) {
    case quenmira::TuningMessageOutcome::Tuning:
        for (const double pitch : change.pitches)
            check(std::isnan(pitch) || (pitch >= -1.0 && pitch < 128.0));
        for (std::size_t key = 0; key < quenmira::key_count; ++key)
            check(std::isnan(change.pitches[key]) || std::isfinite(quenmira::pitch_frequency(change.pitches[key])));
        break;
    case quenmira::TuningMessageOutcome::Refused:
        check(read.byte <= size);
        check(!quenmira::tuning_message_note(read).empty());
        break;
    case quenmira::TuningMessageOutcome::Other: break;
    }
    return 0;
}
