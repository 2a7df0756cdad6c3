/*
 * Sorts a message by its first byte, then checks its length before reading a data byte.
 */
#include "instance/midi_input.hpp"

namespace quenmira {

namespace {

constexpr std::uint8_t system_exclusive_start = 0xF0;

bool is_channel_status(std::uint8_t status) { return status >= 0x80 && status < 0xF0; }

} // namespace

MidiInput read_midi(std::int32_t frame, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return {};
    }
    const std::uint8_t status = bytes[0];
    if (status == system_exclusive_start) {
        return {MidiInputKind::SystemExclusive, {}};
    }
    if (!is_channel_status(status)) {
        return {};
    }
    // A note-on (0x90) needs 3 bytes, so one that arrives with 2 is ignored.
    const std::size_t data_bytes = static_cast<std::size_t>(channel_data_bytes(status));
    if (bytes.size() < 1 + data_bytes) {
        return {};
    }
    // bytes[2] is read only when the status has two data bytes.
    return {MidiInputKind::Channel, {frame, status, bytes[1], data_bytes > 1 ? bytes[2] : std::uint8_t{0}}};
}

} // namespace quenmira
