#pragma once
// The decimal text of a sync value in the exchange format.
#include <optional>
#include <string>
#include <string_view>

namespace quenmira {

// The shortest text that reads back as the same double, in positional notation
// ("0", "1", "0.5", "0.001", "0.3333333333333333"), never with an exponent.
std::string number_text(double value);

// A decimal number: optional sign, digits with an optional fraction (".5" and "5."
// included), optional exponent; rounded to the nearest double. Anything else,
// including "inf", "nan", surrounding spaces and numbers beyond the double range,
// gives no value.
std::optional<double> parse_number_text(std::string_view text);

} // namespace quenmira
