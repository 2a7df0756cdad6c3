/*
 * Turns a channel setting into text and typed text back into a setting, refusing what does not
 * read as a whole.
 */
#include "preset_bank/instance_settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quenmira {

std::string MidiChannelSetting::text() const { return is_omni() ? "Omni" : std::to_string(number_); }

std::optional<MidiChannelSetting> parse_midi_channel(std::string_view text) {
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    if (std::ranges::equal(text, std::string_view("omni"), {}, lower))
        return MidiChannelSetting();
    // Wider than the stored byte, so 257 reaches channel() as 257 and is refused rather than
    // wrapping to 1.
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return MidiChannelSetting::channel(number);
}

} // namespace quenmira
