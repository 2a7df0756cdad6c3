/*
 * Cuts a text into lines, tokens and numbers, and makes bytes fit to show in messages. A reader
 * pulls lines from Lines, takes the first token of one and passes it to a number reader, which
 * answers nullopt instead of a partly read value. Lines and tokens are views into the caller's
 * text, so that text must outlive them.
 */
#include "tuning/tuning_text.hpp"

#include <charconv>
#include <cmath>

namespace quenmira::tuning_text {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could only start overlong two-byte forms, so leads begin at C2 and the
        // overlong test below needs only lengths 3 and 4.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3Fu);
        }
        // The bit patterns alone let some bad sequences through: E0 80 80 decodes to 0 (overlong),
        // ED A0 80 to D800 (a surrogate) and F4 90 80 80 to 110000 (past the last code point).
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

std::optional<std::string_view> Lines::next() {
    while (!ended_) {
        const std::size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        if (end == std::string_view::npos) {
            ended_ = true;
            rest_ = {};
        } else {
            rest_.remove_prefix(end + 1);
        }
        // Counted before the comment test, so skipped '!' lines still advance the number and it
        // matches the file.
        ++line_number_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only an empty last piece ends the walk; an empty line in the middle of the text is
        // returned as a line.
        if (ended_ && line.empty())
            return std::nullopt; // the text ended with a line feed
        if (!line.starts_with('!'))
            return line;
    }
    return std::nullopt;
}

std::string_view first_token(std::string_view line) {
    std::size_t begin = 0;
    while (begin < line.size() && is_space(line[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !is_space(line[end]))
        ++end;
    return line.substr(begin, end - begin);
}

std::optional<std::int64_t> whole_number(std::string_view token) {
    // from_chars takes a minus but no plus, so one plus is dropped here. "+5" reads as 5, while
    // "+-5" keeps its plus and is refused.
    if (token.starts_with('+') && !token.starts_with("+-"))
        token.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // from_chars stops quietly at the first character it cannot use, so "12x" is caught only by
    // comparing `end` with the token's end. A value too large for 64 bits comes back as an error.
    if (token.empty() || error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

std::optional<double> decimal_number(std::string_view token) {
    if (token.starts_with('+') && !token.starts_with("+-"))
        token.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which the last test refuses.
    if (token.empty() || error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view token) {
    constexpr std::size_t shown = 40;
    std::string text = display_text(token.substr(0, shown));
    if (token.size() > shown)
        text += "...";
    return "\"" + text + "\"";
}

std::string at_line(std::size_t line) { return "line " + std::to_string(line) + ": "; }

std::pair<std::int64_t, std::int64_t> floor_divide(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    std::int64_t r = a % b;
    // C++ division rounds toward zero and gives the remainder the sign of a. For -1 and 12 it
    // yields 0 and -1, corrected here to -1 and 11; for -12 and 12 the remainder is 0 and nothing
    // changes.
    if (r < 0) {
        r += b;
        --q;
    }
    return {q, r};
}

std::string display_text(std::string_view bytes) {
    if (valid_utf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Latin-1 values equal code points, so each high byte becomes a two-byte sequence: E9
            // turns into C3 A9.
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

} // namespace quenmira::tuning_text
