/*
 * Strips a chunk down to its JSON, returned as a view into the caller's bytes without copying.
 */
#include "preset_bank/chunk_header.hpp"

namespace quenmira {

std::string_view locate_chunk_json(std::string_view chunk) {
    const std::size_t at = chunk.find(chunk_header);
    if (at == std::string_view::npos)
        return chunk;
    return chunk.substr(at + chunk_header.size());
}

} // namespace quenmira
