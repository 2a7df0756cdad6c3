#pragma once
// One writer hands values to one reader without locks or allocation: three
// preallocated slots, one the writer fills, one the reader holds, and one in
// between that they swap with through an atomic index. The reader always holds
// the latest complete value; values it never took are skipped.
#include <array>
#include <atomic>
#include <cstdint>

namespace quenmira {

template <typename T>
class TripleBuffer {
public:
    // Writer: fill this slot, then publish it.
    T& back() { return slots_[back_]; }
    void publish() { back_ = middle_.exchange(back_ | fresh, std::memory_order_acq_rel) & index; }

    // Reader: takes the latest published value, if one came since the last take.
    bool take() {
        if ((middle_.load(std::memory_order_relaxed) & fresh) == 0)
            return false;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & index;
        return true;
    }
    const T& front() const { return slots_[front_]; }
    // Any thread: whether a value was published that the reader has not taken.
    bool has_fresh() const { return (middle_.load(std::memory_order_acquire) & fresh) != 0; }

private:
    static constexpr std::uint8_t index = 0x03;
    static constexpr std::uint8_t fresh = 0x04;

    std::array<T, 3> slots_{};
    std::atomic<std::uint8_t> middle_{1};
    std::uint8_t back_ = 0;  // the writer's
    std::uint8_t front_ = 2; // the reader's
};

} // namespace quenmira
