#pragma once
// The fixed line that starts every preset and bank chunk.
#include <string_view>

namespace quenmira {

inline constexpr std::string_view chunk_header = "\n\n| vst2 preset data below | format version: 2 |\n\n";
static_assert(chunk_header.size() == 50);

// The JSON text of a chunk: everything after the first complete header, or the
// whole input when it holds no header (plain JSON, or a header of another version).
std::string_view locate_chunk_json(std::string_view chunk);

} // namespace quenmira
