#pragma once
// The tuning an instance plays, as its state stores it: twelve-tone equal
// temperament (the default), a Scala scale with an optional keyboard mapping
// (kept as the files' text, so a session reopens in tune on any machine), or a
// table of 128 key frequencies (what MIDI Tuning Standard messages leave).
#include "tuning/key_table.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quenmira {

struct TuningRead;

class Tuning {
public:
    enum class Source : std::uint8_t { EqualTemperament, Scala, Keys };

    Tuning() = default; // twelve-tone equal temperament

    // A scale's text and a mapping's (empty: Scala's default mapping), kept as
    // UTF-8: bytes that are not are read as Latin-1.
    static TuningRead from_scala(std::string scale_text, std::string keymap_text = {});
    // Key frequencies in Hz (0: unmapped), with the name a bulk dump gave.
    static Tuning from_keys(const KeyTable& table, std::string name = {});

    Source source() const { return source_; }
    bool is_equal_temperament() const { return source_ == Source::EqualTemperament; }
    const KeyTable& table() const { return table_; }
    // What the editor shows: the scale's description line, a dump's name, or
    // the name of the default.
    std::string description() const;
    const std::string& scale_text() const { return scale_text_; }
    const std::string& keymap_text() const { return keymap_text_; }
    const std::string& name() const { return name_; } // Keys: the dump's name

    friend bool operator==(const Tuning&, const Tuning&) = default;

private:
    Source source_ = Source::EqualTemperament;
    KeyTable table_;
    std::string scale_text_;
    std::string keymap_text_;
    std::string name_; // Scala: the scale's description
};

struct TuningRead {
    std::optional<Tuning> tuning;
    std::string error; // one line: which file, which line, what is wrong
};

inline constexpr std::string_view equal_temperament_description = "12-tone equal temperament";
inline constexpr std::string_view midi_tuning_description = "MIDI tuning";

} // namespace quenmira
