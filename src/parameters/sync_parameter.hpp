#pragma once
// One parameter of one preset: its value word, shared lock-free by the host's
// threads, the audio thread and the editor, and its fixed name and text
// conversions.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenmira {

// A normalised value (never negative) in bits 0-62 of one atomic word; bit 63,
// the sign bit, is the pending flag: set when the value was written after the
// audio side last applied it. Stores are relaxed, read-modify-writes
// sequentially consistent; the change sets' marks order them for readers.
class AtomicParameterValue {
public:
    static constexpr std::uint64_t pending_flag = std::uint64_t{1} << 63;
    static constexpr std::uint64_t value_mask = ~pending_flag;

    // A fresh value is not pending.
    explicit AtomicParameterValue(double value) : bits_(std::bit_cast<std::uint64_t>(value) & value_mask) {}

    AtomicParameterValue(const AtomicParameterValue&) = delete;
    AtomicParameterValue& operator=(const AtomicParameterValue&) = delete;

    // The value with the flag masked off.
    double get() const { return value_from_bits(load_bits()); }

    // Stores the value and marks it pending (a negative value loses its sign).
    void set(double value) {
        bits_.store(std::bit_cast<std::uint64_t>(value) | pending_flag, std::memory_order_relaxed);
    }

    std::uint64_t load_bits() const { return bits_.load(std::memory_order_acquire); }

    // The audio side's take: clears the flag and returns the previous word.
    std::uint64_t fetch_clear_flag() { return bits_.fetch_and(value_mask, std::memory_order_seq_cst); }

    // Marks the value pending again (preset selection) without changing it.
    void set_flag() { bits_.fetch_or(pending_flag, std::memory_order_seq_cst); }

    static constexpr double value_from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits & value_mask); }
    static constexpr bool is_pending(std::uint64_t bits) { return (bits & pending_flag) != 0; }

private:
    std::atomic<std::uint64_t> bits_;
};

// A value as the bank stores it: within 0..1, with -0 as +0 (the sign bit is the
// pending flag). NaN is returned as NaN: each writer decides what it means.
inline double clamped_sync_value(double value) { return std::clamp(value, 0.0, 1.0) + 0.0; }

// Parses host text into a sync value; none when the text is not accepted.
using ValueFromText = std::optional<double> (*)(std::string_view text);
// Display text of a sync value.
using TextFromValue = std::string (*)(double sync_value);
// What the parser takes, in words with examples, for the message of a refusal.
using TextForms = std::string (*)();

// Not copyable or movable (the value word is atomic): presets hold their
// parameters in place for their whole life.
struct SyncParameter {
    AtomicParameterValue value;
    std::string name;
    ValueFromText value_from_text;
    TextFromValue text_from_value;
    TextForms text_forms;
};

} // namespace quenmira
