/*
 * Builds the tuning value that the rest of the program plays and saves. Scala text is parsed into
 * a scale and, when given, a keyboard mapping, and the two are combined into one key table. The
 * first step that fails ends the read with its error and no tuning. Which source made the value
 * later decides how its name is shown.
 */
#include "tuning/tuning.hpp"

#include "tuning/keyboard_mapping.hpp"
#include "tuning/scala_scale.hpp"
#include "tuning/tuning_text.hpp"

namespace quenmira {

TuningRead Tuning::from_scala(std::string scale_text, std::string keymap_text) {
    ScalaScaleRead scale = read_scala_scale(scale_text);
    if (!scale.scale)
        return {std::nullopt, std::move(scale.error)};
    // With an empty keymap text this default mapping goes to map_keys as it is.
    KeyboardMapping mapping;
    if (!keymap_text.empty()) {
        KeyboardMappingRead read = read_keyboard_mapping(keymap_text);
        if (!read.mapping)
            return {std::nullopt, std::move(read.error)};
        mapping = std::move(*read.mapping);
    }
    const std::optional<KeyTable> table = map_keys(*scale.scale, mapping);
    // read_tuning_files looks for the opening words "keyboard mapping" to decide which file to
    // name, so this text has to keep them.
    if (!table)
        return {std::nullopt, "keyboard mapping: the reference key falls on a degree of the scale with no pitch"};
    Tuning tuning;
    tuning.source_ = Source::Scala;
    tuning.table_ = *table;
    // Kept as UTF-8 (a Latin-1 file's bytes converted), so that the state text,
    // which is JSON, holds it unchanged and a reopened session shows the same.
    tuning.scale_text_ = tuning_text::display_text(scale_text);
    tuning.keymap_text_ = tuning_text::display_text(keymap_text);
    // Moved out only here, since map_keys still needed the whole scale above.
    tuning.name_ = std::move(scale.scale->description);
    return {std::move(tuning), {}};
}

Tuning Tuning::from_keys(const KeyTable& table, std::string name) {
    Tuning tuning;
    tuning.source_ = Source::Keys;
    tuning.table_ = table;
    tuning.name_ = std::move(name);
    return tuning;
}

std::string Tuning::description() const {
    switch (source_) {
    case Source::EqualTemperament: return std::string(equal_temperament_description);
    case Source::Scala: return name_;
    case Source::Keys:
        return name_.empty() ? std::string(midi_tuning_description)
                             : std::string(midi_tuning_description) + ": " + name_;
    }
    return {};
}

} // namespace quenmira
