#pragma once
// Number text and the small parsers shared by the value types. These build
// strings: never call them on the audio thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenmira {

// Fixed point with exactly `decimals` digits, correctly rounded from the exact
// double; infinities read "inf" and "-inf".
std::string format_decimals(double value, int decimals);

// The fewest digits that read back as the same double: "0.0625", "1000".
std::string format_shortest(double value);

// A decimal floating-point number filling the whole text: optional sign, digits,
// optional fraction and exponent; also "inf", "infinity" and "nan" in any case.
// No spaces. Magnitudes beyond the double range are refused.
std::optional<double> parse_decimal_number(std::string_view text);

// Digits only, at most one leading '+', no spaces, no overflow.
std::optional<std::uint64_t> parse_unsigned_integer(std::string_view text);

// Lower-cases ASCII letters; every other byte is kept as it is.
std::string ascii_lower(std::string_view text);

// The text without the spaces and tabs at either end.
std::string_view trim_spaces(std::string_view text);

// Lower-cased words, one space between each: "  Reverse   SAW " -> "reverse saw".
std::string normalised_words(std::string_view text);

// A number as a musician types it, followed by what comes after it: spaces
// around both are dropped and the rest is lower-cased ("-6dB" and " -6 dB "
// give -6 and "db"). The number is as parse_decimal_number reads it, and the
// typographic minus and infinity signs (U+2212, U+221E) read as '-' and "inf".
struct NumberAndUnit {
    double number;
    std::string unit;
};
std::optional<NumberAndUnit> parse_number_and_unit(std::string_view text);

// The number of a text whose unit, if it has one, is `unit` (compared without
// letter case): "-6", "-6 dB", "-6dB" for "dB". NaN is refused.
std::optional<double> parse_number_in_unit(std::string_view text, std::string_view unit);

// A typed number checked against the range a parameter shows: accepted inside
// [low, high], and within half a unit of the last decimal shown beyond either
// end (so the rounded text of an end reads back), where it is taken as that end.
// None outside, and for NaN.
std::optional<double> within_shown_range(double value, double low, double high, int decimals);

// Note names with key 60 = "C4", sharps for the black keys: "C-1" (0) to "G9" (127).
std::string note_name(int key);

// A key from its note name, letter in either case, '#' or 'b' for a sharp or
// flat ("C#4", "Db4", "c-1"), or from its number ("60"); keys 0-127 only.
std::optional<int> parse_note_name(std::string_view text);

} // namespace quenmira
