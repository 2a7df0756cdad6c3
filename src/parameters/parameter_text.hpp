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

// A decimal floating-point number filling the whole text: optional sign, digits,
// optional fraction and exponent; also "inf", "infinity" and "nan" in any case.
// No spaces. Magnitudes beyond the double range are refused.
std::optional<double> parse_decimal_number(std::string_view text);

// Digits only, at most one leading '+', no spaces, no overflow.
std::optional<std::uint64_t> parse_unsigned_integer(std::string_view text);

// Lower-cases ASCII letters; every other byte is kept as it is.
std::string ascii_lower(std::string_view text);

} // namespace quenmira
