#pragma once
// MIDI tuning messages waiting for their place in the MIDI stream. Each one also
// stands in the MidiQueue as a marker, so that it acts between the notes it came
// between; both queues are first in, first out. Fixed size: nothing allocates.
#include "engine/midi_message.hpp"
#include "tuning/tuning_message.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quenmira {

// The MidiQueue entry that stands for the oldest waiting tuning change (the
// status byte of system exclusive, which no channel message has).
inline constexpr std::uint8_t tuning_change_marker = 0xF0;

class TuningChangeQueue {
public:
    static constexpr std::size_t capacity = 16;

    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity; }
    // The slot the next change is read into; push() keeps it.
    TuningChange& back() { return changes_[(head_ + size_) % capacity]; }
    void push() {
        if (!full())
            ++size_;
    }
    const TuningChange& front() const { return changes_[head_]; }
    void pop() {
        if (empty())
            return;
        head_ = (head_ + 1) % capacity;
        --size_;
    }
    void clear() {
        head_ = 0;
        size_ = 0;
    }

private:
    std::array<TuningChange, capacity> changes_{};
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

} // namespace quenmira
