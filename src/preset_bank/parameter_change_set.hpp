#pragma once
// A set of up to 128 parameter indices that several threads mark and one reader
// takes, lock-free: two 64-bit words, index i is bit (i mod 64) of word (i / 64).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quenmira {

constexpr std::size_t max_tracked_parameters = 128;

class ParameterChangeSet {
public:
    using Words = std::array<std::uint64_t, 2>;

    // Indices of 128 or more cannot be tracked and are ignored.
    void mark(std::size_t index);
    // Sets every bit, including those beyond the parameter count; readers skip them.
    void mark_all();
    // Empties the set and returns what it held.
    Words take();

    static bool contains(const Words& words, std::size_t index) {
        return (words[index / 64] & masks[index % 64]) != 0;
    }

private:
    static constexpr std::array<std::uint64_t, 64> masks = [] {
        std::array<std::uint64_t, 64> table{};
        for (std::size_t k = 0; k < table.size(); ++k)
            table[k] = std::uint64_t{1} << k;
        return table;
    }();

    std::array<std::atomic<std::uint64_t>, 2> bits{};
};

} // namespace quenmira
