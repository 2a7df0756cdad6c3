#pragma once
// UTF-8 helpers for texts that cross the host boundary.
#include <cstddef>
#include <string>
#include <string_view>

namespace quenmira {

// A copy of `bytes` in which every invalid UTF-8 sequence (bad lead or continuation
// bytes, overlong forms, surrogates, code points above U+10FFFF, a cut-off
// sequence) is replaced by U+FFFD, one replacement per maximal invalid subpart.
std::string utf8_lossy(std::string_view bytes);

// The longest prefix of `text` of at most `max_bytes` bytes that does not end inside
// a multi-byte character. `text` is expected to be valid UTF-8.
std::string_view utf8_truncate(std::string_view text, std::size_t max_bytes);

} // namespace quenmira
