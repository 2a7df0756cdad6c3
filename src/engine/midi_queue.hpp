#pragma once
// MIDI messages waiting for the chunk they act in. A fixed ring filled between
// process() calls and drained chunk by chunk, so nothing allocates. Each message is
// placed on the output stream when the block it came with is rendered.
#include "engine/midi_message.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quenmira {

class MidiQueue {
public:
    // A thousand messages a block is far more than a keyboard sends; only dense
    // automation of controllers or pitch bend comes near it.
    static constexpr std::size_t capacity = 1024;

    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity; }

    // Appends a message whose frame is still its delta within the coming block.
    // The caller makes room first: a push to a full queue is dropped.
    void push(const MidiMessage& message);

    // The messages pushed since the last call came with the block of `frames` that
    // starts at stream frame `block_start`: each gets its stream frame, clamped into
    // the block and never before the message ahead of it, so list order is kept.
    void place(std::int64_t block_start, std::int32_t frames);

    // Whether the oldest message is placed at or before stream frame `frame`.
    bool due(std::int64_t frame) const;

    // Drops every message.
    void clear() {
        head_ = 0;
        size_ = 0;
        placed_ = 0;
    }

    // Removes and returns the oldest message, placed or not (an empty message when
    // there is none).
    MidiMessage pop();

private:
    struct Entry {
        std::int64_t stream_frame;
        MidiMessage message;
    };
    std::array<Entry, capacity> entries_{};
    std::size_t head_ = 0; // oldest entry
    std::size_t size_ = 0;
    std::size_t placed_ = 0; // entries from the head on that have their stream frame
};

} // namespace quenmira
