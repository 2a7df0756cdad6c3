/*
 * Converts numbers, keys and words to text and back through std::to_chars and std::from_chars, so
 * the results do not depend on the locale. Typed text passes through trim_spaces and plain_signs,
 * then parse_decimal_number; parse_number_in_unit adds the check of the unit. Text that cannot be
 * read gives an empty optional instead of a default. within_shown_range runs after parsing and is
 * the step that may move a number, to the nearest end of its range.
 */
#include "parameters/parameter_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace quenmira {

std::string format_decimals(double value, int decimals) {
    // Room for the longest fixed-point double: 309 integer digits, sign, point, decimals.
    std::array<char, 352> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    // Up to 41 decimals fit even the largest double (1 + 309 + 1 + 41 = 352 characters); a longer
    // result gives an empty string.
    if (result.ec != std::errc{}) {
        return {};
    }
    return std::string(buffer.data(), result.ptr);
}

std::string format_shortest(double value) {
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return result.ec == std::errc{} ? std::string(buffer.data(), result.ptr) : std::string{};
}

std::optional<double> parse_decimal_number(std::string_view text) {
    // std::from_chars does not take a leading '+', so it is removed here. A second sign must then
    // be refused, or "+-5" would read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Stopping short of the end refuses "1.5x"; the error code refuses "1e999".
    if (result.ec != std::errc{} || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> parse_unsigned_integer(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // Asking for a digit after the one optional '+' refuses "-1", "++1" and a lone "+".
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, 10);
    if (result.ec != std::errc{} || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Compared by range instead of with std::tolower: the bytes of a multi-byte UTF-8
        // character lie outside A to Z and stay whole.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string_view trim_spaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // The result views the caller's characters, which must outlive it. A character that is no
    // blank exists here, so the second search cannot fail.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string normalised_words(std::string_view text) {
    std::string words;
    std::string_view rest = trim_spaces(text);
    while (!rest.empty()) {
        // The last word has no blank after it; npos is cut to the size because substr(npos) below
        // would throw.
        const auto end = std::min(rest.find_first_of(" \t"), rest.size());
        if (!words.empty()) {
            words += ' ';
        }
        words += ascii_lower(rest.substr(0, end));
        rest = trim_spaces(rest.substr(end));
    }
    return words;
}

namespace {

constexpr std::string_view typographic_minus = "\xE2\x88\x92"; // U+2212
constexpr std::string_view infinity_sign = "\xE2\x88\x9E";     // U+221E

// The text with the typographic signs spelled as the number parser reads them.
std::string plain_signs(std::string_view text) {
    std::string plain;
    while (!text.empty()) {
        // substr shortens itself near the end of the text, so the comparison cannot read past it.
        if (text.substr(0, typographic_minus.size()) == typographic_minus) {
            plain += '-';
            text.remove_prefix(typographic_minus.size());
        } else if (text.substr(0, infinity_sign.size()) == infinity_sign) {
            plain += "inf";
            text.remove_prefix(infinity_sign.size());
        } else {
            plain += text.front();
            text.remove_prefix(1);
        }
    }
    return plain;
}

} // namespace

std::optional<NumberAndUnit> parse_number_and_unit(std::string_view text) {
    const std::string plain = plain_signs(trim_spaces(text));
    std::string_view rest = plain;
    // The number is the longest prefix parse_decimal_number takes whole.
    const char* begin = rest.data();
    // The '+' is stepped over only to find where the number ends. The prefix handed to
    // parse_decimal_number still includes it, so that "+-5" is refused there.
    std::size_t skipped = 0;
    if (!rest.empty() && rest.front() == '+') {
        skipped = 1;
    }
    double value = 0.0;
    const auto result = std::from_chars(begin + skipped, begin + rest.size(), value, std::chars_format::general);
    if (result.ec != std::errc{} || result.ptr == begin + skipped) {
        return std::nullopt;
    }
    const auto number = parse_decimal_number(std::string_view(begin, static_cast<std::size_t>(result.ptr - begin)));
    if (!number) {
        return std::nullopt;
    }
    rest.remove_prefix(static_cast<std::size_t>(result.ptr - begin));
    // rest views the local string, but ascii_lower makes a new one, so the unit returned outlives
    // this call.
    return NumberAndUnit{*number, ascii_lower(trim_spaces(rest))};
}

std::optional<double> parse_number_in_unit(std::string_view text, std::string_view unit) {
    const auto parsed = parse_number_and_unit(text);
    if (!parsed || std::isnan(parsed->number) || (!parsed->unit.empty() && parsed->unit != ascii_lower(unit))) {
        return std::nullopt;
    }
    return parsed->number;
}

std::optional<double> within_shown_range(double value, double low, double high, int decimals) {
    // With 2 decimals this is 0.005: for a range of 0 to 100, 100.004 is taken as 100 and 100.01
    // is refused.
    const double half_unit = 0.5 * std::pow(10.0, -decimals);
    if (!(value >= low - half_unit && value <= high + half_unit)) {
        return std::nullopt;
    }
    return std::min(std::max(value, low), high);
}

namespace {

constexpr std::array<std::string_view, 12> pitch_names{"C",  "C#", "D",  "D#", "E",  "F",
                                                       "F#", "G",  "G#", "A",  "A#", "B"};
// Semitones above C of the letters A to G.
constexpr std::array<int, 7> letter_semitones{9, 11, 0, 2, 4, 5, 7};
constexpr int highest_key = 127;

} // namespace

std::string note_name(int key) {
    // Key 61 gives 61 / 12 - 1 = 4 and 61 % 12 = 1, so "C#4". The key must not be negative, since
    // the remainder indexes the names.
    const int octave = key / 12 - 1;
    return std::string(pitch_names[static_cast<std::size_t>(key % 12)]) + std::to_string(octave);
}

std::optional<int> parse_note_name(std::string_view text) {
    text = trim_spaces(text);
    if (const auto number = parse_unsigned_integer(text)) {
        return *number <= highest_key ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    const char letter = ascii_lower(text.substr(0, 1)).front();
    if (letter < 'a' || letter > 'g') {
        return std::nullopt;
    }
    int semitone = letter_semitones[static_cast<std::size_t>(letter - 'a')];
    text.remove_prefix(1);
    // The letter is already gone, so a 'b' here is a flat: "b4" is B4, "bb4" is B flat 4.
    if (!text.empty() && (text.front() == '#' || text.front() == 'b')) {
        // This may leave 0-11 on purpose: "Cb4" gives -1 and key 5 * 12 - 1 = 59, which is B3.
        semitone += text.front() == '#' ? 1 : -1;
        text.remove_prefix(1);
    }
    int octave = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), octave);
    // The octave is bounded before it is multiplied, so a huge one cannot overflow the key.
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size() || octave < -1 ||
        octave > 9) {
        return std::nullopt;
    }
    // "G9" gives 10 * 12 + 7 = 127; "G#9" gives 128 and "Cb-1" gives -1, both refused.
    const int key = (octave + 1) * 12 + semitone;
    if (key < 0 || key > highest_key) {
        return std::nullopt;
    }
    return key;
}

} // namespace quenmira
