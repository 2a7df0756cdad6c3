#include "plugin/host_text.hpp"

#include <cstring>

namespace quenmira {

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes)
{
    if (text.size() <= max_bytes)
        return text;
    std::size_t end = max_bytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

void copy_to_host_buffer(std::string_view text, void* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return;
    const std::string_view fitting = utf8_prefix(text, capacity - 1);
    auto* out = static_cast<char*>(buffer);
    std::memcpy(out, fitting.data(), fitting.size());
    out[fitting.size()] = '\0';
}

} // namespace quenmira
