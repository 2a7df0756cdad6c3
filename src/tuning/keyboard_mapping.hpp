#pragma once
// A Scala keyboard mapping (.kbm): which keys play which degree of a scale, and
// the frequency of one reference key. Without one, Scala's own default holds:
// degree 0 on key 60 at 261.6255653 Hz, every key one degree above the last.
#include "tuning/key_table.hpp"
#include "tuning/scala_scale.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmira {

struct KeyboardMapping {
    static constexpr double default_reference_hz = 261.6255653;

    std::int64_t size = 0; // 0: linear, key − middle key is the degree
    int first_key = 0;
    int last_key = 127;
    int middle_key = 60;
    int reference_key = 60;
    double reference_hz = default_reference_hz;
    std::int64_t formal_octave = 0; // degrees per repetition; 0: the scale's size
    // Map entries 0 ... (those the file lists); nullopt is unmapped ("x"), and so
    // is every entry past the listed ones.
    std::vector<std::optional<std::int64_t>> entries;

    // The scale degree key `key` plays, nullopt when unmapped.
    std::optional<std::int64_t> degree(int key, std::size_t scale_size) const;
};

struct KeyboardMappingRead {
    std::optional<KeyboardMapping> mapping;
    std::string error; // one line, naming the line that does not read
};

// Reads the text of a .kbm file. Refused: a text over 1 MB, fewer than the 7
// header values, a value that does not read or a key outside 0-127, a reference
// frequency that is not above 0, a map entry that is neither a whole number nor x.
KeyboardMappingRead read_keyboard_mapping(std::string_view text);

// The key table of a scale under a mapping. Nullopt when the reference key's
// degree has no finite pitch, so no key could be placed.
std::optional<KeyTable> map_keys(const ScalaScale& scale, const KeyboardMapping& mapping);

} // namespace quenmira
