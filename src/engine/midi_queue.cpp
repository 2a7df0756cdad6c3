/*
 * A ring in arrival order, whose messages become due only once place has given them a stream
 * frame.
 */
#include "engine/midi_queue.hpp"

#include <algorithm>

namespace quenmira {

void MidiQueue::push(const MidiMessage& message) {
    if (full()) {
        return;
    }
    entries_[(head_ + size_) % capacity] = {0, message};
    ++size_;
}

void MidiQueue::place(std::int64_t block_start, std::int32_t frames) {
    // Messages placed before belong to earlier blocks and lie before this one.
    std::int64_t earliest = block_start;
    const std::int32_t last_frame = std::max(frames, 1) - 1;
    for (; placed_ < size_; ++placed_) {
        Entry& entry = entries_[(head_ + placed_) % capacity];
        // With block_start 1000 and 64 frames, a delta of 70 becomes 1063.
        const std::int64_t frame = block_start + std::clamp(entry.message.frame, 0, last_frame);
        entry.stream_frame = std::max(frame, earliest);
        earliest = entry.stream_frame;
    }
}

// place keeps the list order, so testing the head is enough.
bool MidiQueue::due(std::int64_t frame) const { return placed_ > 0 && entries_[head_].stream_frame <= frame; }

MidiMessage MidiQueue::pop() {
    if (empty()) {
        return {};
    }
    const MidiMessage message = entries_[head_].message;
    head_ = (head_ + 1) % capacity;
    --size_;
    // An unplaced message can be popped too; the unsigned count must not wrap below 0.
    placed_ -= placed_ > 0 ? 1 : 0;
    return message;
}

} // namespace quenmira
