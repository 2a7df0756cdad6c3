/*
 * Declares a file's bytes and length as C symbols and wraps both in a span, without copying.
 */
#pragma once
// Binary files compiled into the library by quenmira_embed() (cmake/Embed.cmake).
#include <cstddef>
#include <span>

// Use at namespace scope, where linkage blocks are allowed; `name` must match the symbols' suffix,
// or linking fails once the accessor is used.
#define QUENMIRA_EMBEDDED(name)                                                                                      \
    extern "C" const unsigned char quenmira_embedded_##name[];                                                       \
    extern "C" const unsigned long quenmira_embedded_##name##_size;                                                  \
    inline std::span<const unsigned char> embedded_##name() {                                                        \
        return {quenmira_embedded_##name, quenmira_embedded_##name##_size};                                          \
    }
