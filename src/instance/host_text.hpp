#pragma once
// Copying the plug-in's texts into buffers the host provides.
#include <cstddef>
#include <string_view>

namespace quenmira {

// Writes text into the host's buffer of `capacity` bytes, zero-terminated within it.
// A text that does not fit is cut at a UTF-8 character boundary, so the host never
// receives half a character. A null buffer or zero capacity writes nothing.
void copy_to_host_buffer(std::string_view text, void* buffer, std::size_t capacity);

} // namespace quenmira
