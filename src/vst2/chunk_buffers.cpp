/*
 * Keeps byte vectors in a fixed set of slots and hands out views into them. Every public method
 * takes the mutex itself; keep_locked and slot_for expect it to be held already, and since it is
 * not recursive they must not lock it again.
 */
#include "vst2/chunk_buffers.hpp"

#include <algorithm>

namespace quenmira {

std::span<const char> ChunkBuffers::keep(std::vector<char> bytes) {
    std::lock_guard lock(mutex_);
    return keep_locked(std::move(bytes));
}

std::span<const char> ChunkBuffers::keep_locked(std::vector<char> bytes) {
    const std::thread::id caller = std::this_thread::get_id();
    Slot& slot = slot_for(caller);
    slot.owner = caller;
    // Numbers start at 1, because 0 marks a slot never used for both slot_for and live_count.
    slot.handed_out = ++calls_;
    slot.bytes.swap(bytes); // the replaced bytes go with `bytes`
    return slot.bytes;
}

// The caller's own slot, else the one handed out longest ago: a slot never used
// first, otherwise one that `capacity - 1` later calls have passed over.
ChunkBuffers::Slot& ChunkBuffers::slot_for(std::thread::id caller) {
    const auto mine =
        std::find_if(slots_.begin(), slots_.end(), [caller](const Slot& slot) { return slot.owner == caller; });
    if (mine != slots_.end())
        return *mine;
    // If threads A, B, C and D hold calls 1 to 4 and A asks again as call 5, a fifth thread
    // replaces B's slot, now the oldest with 2.
    return *std::min_element(slots_.begin(), slots_.end(),
                             [](const Slot& a, const Slot& b) { return a.handed_out < b.handed_out; });
}

std::size_t ChunkBuffers::live_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.handed_out != 0; }));
}

std::size_t ChunkBuffers::live_bytes() const {
    std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    // Capacity, not size, since it measures the memory held.
    for (const Slot& slot : slots_)
        bytes += slot.bytes.capacity();
    return bytes;
}

bool ChunkBuffers::keeps_for_caller(const char* data) const {
    const std::thread::id caller = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    return std::any_of(slots_.begin(), slots_.end(), [caller, data](const Slot& slot) {
        return slot.owner == caller && slot.bytes.data() == data;
    });
}

} // namespace quenmira
