/*
 * Fits a text into a fixed-size buffer by cutting it first, then copying and terminating it.
 */
#include "instance/host_text.hpp"

#include "preset_bank/utf8.hpp"

#include <cstring>

namespace quenmira {

void copy_to_host_buffer(std::string_view text, void* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0)
        return;
    // One byte is kept for the terminator: capacity 8 leaves 7 for text.
    const std::string_view fitting = utf8_truncate(text, capacity - 1);
    auto* out = static_cast<char*>(buffer);
    std::memcpy(out, fitting.data(), fitting.size());
    out[fitting.size()] = '\0';
}

} // namespace quenmira
