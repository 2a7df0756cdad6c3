/*
 * Turns the text of a keyboard mapping into a checked structure, then combines it with a scale
 * into a pitch for each MIDI key. Reading stops at the first value that does not fit and returns a
 * message instead of a mapping. Building the table asks the mapping for each key's degree and the
 * scale for that degree's ratio, then scales the result so that the reference key's degree lands
 * on the reference frequency.
 */
#include "tuning/keyboard_mapping.hpp"

#include "tuning/tuning_text.hpp"

#include <array>
#include <cmath>

namespace quenmira {

namespace {

using tuning_text::at_line;
using tuning_text::floor_divide;
using tuning_text::quoted;

// With keys 0-127 a map repeats at most 127 times away from the middle key, so degree() stays
// within about 2^47, well inside 64 bits.
constexpr std::int64_t max_degree_number = std::int64_t{1} << 40; // far beyond any scale, far from overflow

KeyboardMappingRead refused(std::string error) { return {std::nullopt, "keyboard mapping: " + std::move(error)}; }

constexpr std::array<std::string_view, 7> header_names{
    "the map size",  "the first key",           "the last key",   "the middle key",
    "the reference key", "the reference frequency", "the formal octave"};

} // namespace

std::optional<std::int64_t> KeyboardMapping::degree(int key, std::size_t scale_size) const {
    if (key < first_key || key > last_key)
        return std::nullopt;
    const std::int64_t offset = key - middle_key;
    if (size == 0)
        return offset;
    // The division rounds down, so keys below the middle key still get an entry from 0 to size −
    // 1. With size 12 and middle key 60, key 59 has offset −1, giving repeat −1 and entry 11.
    const auto [repeat, entry] = floor_divide(offset, size);
    if (static_cast<std::size_t>(entry) >= entries.size() || !entries[static_cast<std::size_t>(entry)])
        return std::nullopt;
    const std::int64_t octave = formal_octave != 0 ? formal_octave : static_cast<std::int64_t>(scale_size);
    // Continuing that example, if entry 11 holds degree 11 and the octave is 12, key 59 plays
    // degree 11 − 12 = −1.
    return *entries[static_cast<std::size_t>(entry)] + repeat * octave;
}

KeyboardMappingRead read_keyboard_mapping(std::string_view text) {
    if (text.size() > tuning_text::max_file_bytes)
        return refused("the file is over 1 MB (" + std::to_string(text.size()) + " bytes)");
    tuning_text::Lines lines(text);
    // The tokens are kept so that the mapping is filled only after all seven have passed their
    // checks.
    std::array<std::string_view, header_names.size()> tokens;
    for (std::size_t value = 0; value < tokens.size(); ++value) {
        const std::optional<std::string_view> line = lines.next();
        if (!line)
            return refused("the file ends after " + std::to_string(value) + " of the 7 header values, before " +
                           std::string(header_names[value]) + " (line " + std::to_string(lines.line_number()) +
                           ")");
        tokens[value] = tuning_text::first_token(*line);
        // Each header value is checked once its line number is known.
        const std::string at = at_line(lines.line_number());
        const std::string_view name = header_names[value];
        // Index 5 is the reference frequency, the one header value that may have a fraction.
        if (value == 5) {
            const std::optional<double> hz = tuning_text::decimal_number(tokens[value]);
            if (!hz || *hz <= 0.0)
                return refused(at + std::string(name) + " " + quoted(tokens[value]) + " is not a frequency above 0 Hz");
            continue;
        }
        const std::optional<std::int64_t> number = tuning_text::whole_number(tokens[value]);
        if (!number)
            return refused(at + std::string(name) + " " + quoted(tokens[value]) + " is not a whole number");
        const bool is_key = value >= 1 && value <= 4;
        if (is_key && (*number < 0 || *number > 127))
            return refused(at + std::string(name) + " " + std::to_string(*number) + " is not a MIDI key 0-127");
        // The map size may not be negative, but a negative formal octave is accepted. The limit
        // keeps the arithmetic in degree() from overflowing.
        if ((value == 0 && *number < 0) || std::llabs(*number) > max_degree_number)
            return refused(at + std::string(name) + " " + std::to_string(*number) + " is out of range");
    }
    KeyboardMapping mapping;
    // These dereferences rely on the loop above, which has already read the same tokens with the
    // same functions and returned on failure.
    mapping.size = *tuning_text::whole_number(tokens[0]);
    mapping.first_key = static_cast<int>(*tuning_text::whole_number(tokens[1]));
    mapping.last_key = static_cast<int>(*tuning_text::whole_number(tokens[2]));
    mapping.middle_key = static_cast<int>(*tuning_text::whole_number(tokens[3]));
    mapping.reference_key = static_cast<int>(*tuning_text::whole_number(tokens[4]));
    mapping.reference_hz = *tuning_text::decimal_number(tokens[5]);
    mapping.formal_octave = *tuning_text::whole_number(tokens[6]);

    // Entries left out at the end are unmapped, as the format allows; lines past
    // the map size are ignored.
    while (static_cast<std::int64_t>(mapping.entries.size()) < mapping.size) {
        const std::optional<std::string_view> line = lines.next();
        // The declared size can be huge, so nothing is reserved for it. The length of the text
        // limits how many entries are stored.
        if (!line)
            break;
        const std::string_view token = tuning_text::first_token(*line);
        if (token == "x" || token == "X") {
            mapping.entries.emplace_back();
            continue;
        }
        // Negative degrees are accepted; they play below the scale's unison.
        const std::optional<std::int64_t> degree = tuning_text::whole_number(token);
        if (!degree || std::llabs(*degree) > max_degree_number)
            return refused(at_line(lines.line_number()) + "map entry " + std::to_string(mapping.entries.size()) +
                           " " + quoted(token) + " is neither a scale degree nor x");
        mapping.entries.emplace_back(*degree);
    }
    return {std::move(mapping), {}};
}

std::optional<KeyTable> map_keys(const ScalaScale& scale, const KeyboardMapping& mapping) {
    // An unmapped reference key still fixes the pitch: its degree is taken as if
    // the mapping were linear, as most readers do.
    const std::int64_t reference_degree = mapping.degree(mapping.reference_key, scale.size())
                                              .value_or(mapping.reference_key - mapping.middle_key);
    const double reference_ratio = scale.ratio(reference_degree);
    // Written as a negated test so that NaN is refused along with zero and infinity, before
    // anything is divided by it.
    if (!(reference_ratio > 0.0 && std::isfinite(reference_ratio)))
        return std::nullopt;
    KeyTable table;
    for (std::size_t key = 0; key < key_count; ++key) {
        // With the default mapping and a scale of 12 degrees whose period is 2, key 72 is degree
        // 12, so it gets 261.6255653 × 2 / 1 = 523.2511306 Hz. A product that overflows or falls
        // to 0 leaves the key unmapped, because set_frequency checks it.
        const std::optional<std::int64_t> degree = mapping.degree(static_cast<int>(key), scale.size());
        if (degree)
            table.set_frequency(key, mapping.reference_hz * scale.ratio(*degree) / reference_ratio);
        else
            table.unmap(key);
    }
    return table;
}

} // namespace quenmira
