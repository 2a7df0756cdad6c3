#pragma once
#include <string>
#include <string_view>

namespace quenmira {

// Upper case for the editor's captions. The texts it is given (value type and
// LFO target texts) are ASCII; other bytes are kept as they are.
std::string to_upper_ascii(std::string_view text);

} // namespace quenmira
