#include "preset_bank/utf8.hpp"

#include <cstdint>

namespace quenmira {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid sequence starting at `at`, or the length of the maximal
// invalid subpart (at least 1) with `valid` set to false.
std::size_t sequence_length(std::string_view bytes, std::size_t at, bool& valid) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    valid = true;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Allowed range of the second byte excludes overlong forms, surrogates and
    // code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        valid = false;
        return 1;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= bytes.size()) {
            valid = false;
            return k;
        }
        const auto byte = static_cast<unsigned char>(bytes[at + k]);
        const bool in_range = k == 1 ? (byte >= low && byte <= high) : is_continuation(byte);
        if (!in_range) {
            valid = false;
            return k;
        }
    }
    return length;
}

} // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        bool valid = false;
        const std::size_t length = sequence_length(bytes, at, valid);
        if (valid)
            text.append(bytes.substr(at, length));
        else
            text.append(replacement_character);
        at += length;
    }
    return text;
}

std::string_view utf8_truncate(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes)
        return text;
    std::size_t end = max_bytes;
    // Step back over continuation bytes to the start of the character that the
    // cut would split.
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end])))
        --end;
    return text.substr(0, end);
}

} // namespace quenmira
