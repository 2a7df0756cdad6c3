#include "tuning/key_table.hpp"

#include <cmath>

namespace quenmira {

KeyTable::KeyTable() {
    // The same expression a voice used before tunings existed, so that the
    // default table plays the same bits.
    for (std::size_t key = 0; key < key_count; ++key) {
        factors_[key] = std::exp2((static_cast<double>(key) - 69.0) / 12.0);
        frequencies_[key] = factors_[key] * concert_pitch_hz;
    }
}

void KeyTable::set_frequency(std::size_t key, double hz) {
    if (key >= key_count)
        return;
    const double factor = hz / concert_pitch_hz;
    const bool pitched = std::isfinite(hz) && std::isfinite(factor) && factor > 0.0;
    factors_[key] = pitched ? factor : 0.0;
    frequencies_[key] = pitched ? hz : 0.0;
}

} // namespace quenmira
