#pragma once
// A set of parameter indices that several threads mark and one reader takes,
// lock-free: whole 64-bit words, index i is bit (i mod 64) of word (i / 64).
// The bank's sets hold every index of the catalogue, rounded up to whole words.
#include "parameters/parameter_catalogue.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quenmira {

template <std::size_t Capacity>
class IndexChangeSet {
public:
    static constexpr std::size_t word_count = (Capacity + 63) / 64;
    // Indices below this can be tracked: Capacity rounded up to whole words.
    static constexpr std::size_t capacity = 64 * word_count;
    using Words = std::array<std::uint64_t, word_count>;

    // Indices of `capacity` or more cannot be tracked and are ignored.
    void mark(std::size_t index) {
        if (index < capacity)
            bits_[index / 64].fetch_or(masks[index % 64]);
    }
    // Sets every bit, including those beyond the parameter count; readers skip them.
    void mark_all() {
        for (std::atomic<std::uint64_t>& word : bits_)
            word.exchange(~std::uint64_t{0});
    }
    // Empties the set and returns what it held. A word seen empty is left alone (a
    // mark landing just after the look is taken next time, as after an exchange), so
    // the reader of a quiet set, every chunk, pays loads rather than exchanges.
    Words take() {
        Words words{};
        for (std::size_t k = 0; k < word_count; ++k)
            if (bits_[k].load(std::memory_order_relaxed) != 0)
                words[k] = bits_[k].exchange(0);
        return words;
    }

    static bool contains(const Words& words, std::size_t index) {
        return index < capacity && (words[index / 64] & masks[index % 64]) != 0;
    }
    static bool is_empty(const Words& words) {
        return std::all_of(words.begin(), words.end(), [](std::uint64_t word) { return word == 0; });
    }

private:
    static constexpr std::array<std::uint64_t, 64> masks = [] {
        std::array<std::uint64_t, 64> table{};
        for (std::size_t k = 0; k < table.size(); ++k)
            table[k] = std::uint64_t{1} << k;
        return table;
    }();

    std::array<std::atomic<std::uint64_t>, word_count> bits_{};
};

// Every parameter index can be marked.
using ParameterChangeSet = IndexChangeSet<parameter_count>;

} // namespace quenmira
