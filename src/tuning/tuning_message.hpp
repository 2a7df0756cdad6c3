#pragma once
// MIDI Tuning Standard messages (universal system exclusive, sub-ID 08): bulk
// tuning dump, single note tuning change (real-time, and with bank in either
// form) and scale/octave tuning (1- and 2-byte forms). Read in place on the
// audio thread into fixed-size plain data; texts about them are made elsewhere.
//
// Choices where the standard leaves them to the receiver: device ids 7F (all)
// and 00 are heard, others are for other devices; a bulk dump whose checksum is
// wrong is taken all the same and said so (many senders write a wrong one); the
// instrument has one tuning, which every tuning program and bank number selects.
#include "tuning/key_table.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quenmira {

// The new pitches of the keys a message names.
struct TuningChange {
    // Per key, the pitch as a MIDI key number with a fraction (69 = 440 Hz, one
    // per equal-tempered semitone); NaN where the key keeps its pitch.
    std::array<double, key_count> pitches{};
    bool real_time = false;          // sounding notes follow at once
    std::uint16_t channels = 0xFFFF; // bit n: meant for MIDI channel n + 1
    std::array<char, 17> name{};     // a bulk dump's name, zero-terminated
};

enum class TuningMessageOutcome : std::uint8_t {
    Tuning,  // a tuning change for this instrument: `change` holds it
    Other,   // another kind of system exclusive, or for another device
    Refused, // a tuning message that breaks its own layout: nothing changes
};

enum class TuningMessageFault : std::uint8_t {
    None,
    EndsEarly,        // fewer bytes than the layout needs
    NotADataByte,     // a byte with its top bit set where a data byte belongs
    NoEnd,            // the byte after the layout is not F7
};

struct TuningMessageRead {
    TuningMessageOutcome outcome = TuningMessageOutcome::Other;
    TuningMessageFault fault = TuningMessageFault::None;
    std::uint8_t form = 0;       // the sub-ID 2 (01 bulk dump, 02, 07, 08, 09)
    std::uint32_t byte = 0;      // where the fault is, F0 being byte 0
    std::uint8_t value = 0;      // the byte found there
    std::uint32_t needed = 0;    // EndsEarly: the length the layout needs
    bool checksum_wrong = false; // a bulk dump taken despite its checksum
    std::uint8_t checksum = 0;   // the checksum the dump carries
    std::uint8_t computed = 0;   // the checksum its bytes give
};

// Reads one system exclusive message, F0 to F7. Fills `change` only when the
// outcome is Tuning. Allocates nothing.
TuningMessageRead read_tuning_message(std::span<const std::uint8_t> bytes, TuningChange& change);

// The pitch of a key number with a fraction, in Hz: 440 × 2^((pitch − 69) / 12).
double pitch_frequency(double pitch);

// One line about a refused message, or about a dump taken despite its checksum
// (empty for anything else). Allocates: not on the audio thread.
std::string tuning_message_note(const TuningMessageRead& read, std::string_view dump_name = {});

} // namespace quenmira
