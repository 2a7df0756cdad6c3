#include "vst2/chunk_buffers.hpp"

#include <algorithm>

namespace quenmira {

std::span<const char> ChunkBuffers::keep(std::vector<char> bytes)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    const auto mine = std::find_if(buffers_.begin(), buffers_.end(),
                                   [caller](const auto& buffer) { return buffer.first == caller; });
    // Moving a vector keeps its storage, so the table may grow without moving
    // bytes that other threads are still reading.
    std::vector<char>& kept =
        mine != buffers_.end() ? mine->second : buffers_.emplace_back(caller, std::vector<char>{}).second;
    kept.swap(bytes); // the previous buffer goes with `bytes`
    return kept;
}

} // namespace quenmira
