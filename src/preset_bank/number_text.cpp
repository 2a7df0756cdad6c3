/*
 * Converts doubles to decimal text and back. Parsing first checks the whole text against a strict
 * grammar, then lets from_chars do the rounding. When from_chars reports a number out of range,
 * its decimal exponent decides between a signed zero and no value.
 */
#include "preset_bank/number_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace quenmira {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at]))
        ++at;
    return at;
}

bool is_decimal_number(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t integer_end = skip_digits(text, at);
    std::size_t digits = integer_end - at;
    at = integer_end;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction_end = skip_digits(text, at + 1);
        digits += fraction_end - (at + 1);
        at = fraction_end;
    }
    // Digits on either side of the point count together, so "5." and ".5" pass while "." and a
    // lone sign do not.
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const std::size_t exponent_end = skip_digits(text, at);
        // An exponent mark needs at least one digit: "1e" and "1e+" are refused.
        if (exponent_end == at)
            return false;
        at = exponent_end;
    }
    return at == text.size();
}

// Whether a well-formed decimal number that from_chars found out of range is
// tiny rather than huge: the decimal exponent of its leading non-zero digit
// ("0.002" is -3, "12e3" is 4) is negative.
bool is_underflow(std::string_view text) {
    const std::size_t exponent_at = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponent_at);
    const std::size_t first = mantissa.find_first_of("123456789");
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    // The two cases differ by one because the point takes up a position: "12" gives 2 - 0 - 1 = 1,
    // "0.002" gives -(4 - 1) = -3.
    const long magnitude = first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
    if (exponent_at == std::string_view::npos)
        return magnitude < 0;
    std::string_view exponent = text.substr(exponent_at + 1);
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '+' || negative)
        exponent.remove_prefix(1);
    // An exponent this large outweighs any mantissa that fits in memory.
    constexpr long decisive_exponent = 1'000'000'000'000'000;
    long value = 0;
    const auto result = std::from_chars(exponent.data(), exponent.data() + exponent.size(), value);
    // An exponent too long even for a long is settled by its sign alone, which also keeps the sum
    // below from overflowing.
    if (result.ec != std::errc() || value > decisive_exponent)
        return negative;
    return magnitude + (negative ? -value : value) < 0;
}

} // namespace

std::string number_text(double value) {
    // Enough for the longest fixed form of a double (about 330 characters).
    std::array<char, 400> buffer{};
    // Without a precision argument to_chars writes the shortest digits that read back as the same
    // double. It adds no terminator, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

std::optional<double> parse_number_text(std::string_view text) {
    // Also rules out empty text, which front() below relies on, and "+-5", which would pass once
    // its plus is removed.
    if (!is_decimal_number(text))
        return std::nullopt;
    // from_chars takes no leading '+'.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1e-400" has exponent 0 - 400 and becomes zero; "1e400" is not tiny and falls through to the
    // refusal below.
    if (result.ec == std::errc::result_out_of_range && is_underflow(text))
        return text.front() == '-' ? -0.0 : 0.0;
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace quenmira
