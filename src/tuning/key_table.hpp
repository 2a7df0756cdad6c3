#pragma once
// The pitch of every MIDI key as the engine plays it: a factor on the master
// frequency (key frequency ÷ 440 Hz), or no pitch at all for a key the tuning
// leaves unmapped, which then starts no note. Plain data of fixed size, so the
// audio thread copies and edits it without allocating.
#include <array>
#include <cstddef>
#include <cstdint>

namespace quenmira {

inline constexpr std::size_t key_count = 128;
// The frequency the master frequency parameter is measured against: a key whose
// factor is 1 sounds at the master frequency.
inline constexpr double concert_pitch_hz = 440.0;

class KeyTable {
public:
    // Twelve-tone equal temperament, A4 (key 69) at factor 1: 2^((key − 69) / 12).
    KeyTable();

    bool mapped(std::size_t key) const { return key < key_count && factors_[key] > 0.0; }
    double factor(std::size_t key) const { return key < key_count ? factors_[key] : 0.0; }
    // Hz at a master frequency of 440 Hz; 0 for an unmapped key. A frequency set
    // is kept as it was given, so that a state stored as frequencies reads back
    // to the same factors, and writes the same text again.
    double frequency(std::size_t key) const { return key < key_count ? frequencies_[key] : 0.0; }

    // A frequency that is not finite and above 0 leaves the key unmapped.
    void set_frequency(std::size_t key, double hz);
    void unmap(std::size_t key) {
        if (key < key_count)
            factors_[key] = frequencies_[key] = 0.0;
    }

    friend bool operator==(const KeyTable&, const KeyTable&) = default;

private:
    std::array<double, key_count> factors_;
    std::array<double, key_count> frequencies_;
};

// Twelve-tone equal temperament, for callers that play no other tuning.
inline const KeyTable equal_tempered_keys{};

} // namespace quenmira
