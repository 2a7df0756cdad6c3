#pragma once
// Settings of an instance rather than of a preset: they belong to the session a
// host saves, travel in the bank chunk only (never in a preset chunk), and stay
// when a preset or a program is loaded.
#include "tuning/tuning.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenmira {

// The MIDI channel an instance hears: every channel (omni, the default) or one of
// 1-16. Stored as one byte, 0 for omni, so it crosses threads as one atomic.
class MidiChannelSetting {
public:
    static constexpr std::uint8_t channel_count = 16;

    constexpr MidiChannelSetting() = default; // omni
    // Channel 1-16; anything else is no channel.
    static constexpr std::optional<MidiChannelSetting> channel(long long number) {
        if (number < 1 || number > channel_count)
            return std::nullopt;
        return MidiChannelSetting(static_cast<std::uint8_t>(number));
    }
    // 0 omni, 1-16 a channel; other bytes read as omni.
    static constexpr MidiChannelSetting from_byte(std::uint8_t byte) {
        return byte <= channel_count ? MidiChannelSetting(byte) : MidiChannelSetting();
    }

    constexpr bool is_omni() const { return number_ == 0; }
    constexpr std::uint8_t number() const { return number_; } // 0 for omni
    // Whether a channel message with this status byte is heard.
    constexpr bool hears(std::uint8_t status) const { return number_ == 0 || (status & 0x0F) + 1 == number_; }
    // "Omni", "1" ... "16": what the editor shows and --channel takes.
    std::string text() const;

    friend constexpr bool operator==(MidiChannelSetting, MidiChannelSetting) = default;

private:
    constexpr explicit MidiChannelSetting(std::uint8_t number) : number_(number) {}
    std::uint8_t number_ = 0;
};

// "omni" (any case) or a whole number 1-16, as a user types it.
std::optional<MidiChannelSetting> parse_midi_channel(std::string_view text);

struct InstanceSettings {
    MidiChannelSetting midi_channel;
    Tuning tuning; // twelve-tone equal temperament by default

    bool is_default() const { return *this == InstanceSettings{}; }
    friend bool operator==(const InstanceSettings&, const InstanceSettings&) = default;
};

// The settings a bank chunk held, and why one that did not read took its default.
struct InstanceSettingsRead {
    InstanceSettings settings;
    std::string problem;        // the MIDI channel's; empty when it read
    std::string tuning_problem; // the tuning's; empty when it read
};

} // namespace quenmira
