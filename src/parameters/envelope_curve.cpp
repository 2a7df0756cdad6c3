/*
 * Computes the 32-entry curve afresh on each call, taking one logarithm per entry.
 */
#include "parameters/envelope_curve.hpp"

#include <cmath>
#include <cstddef>

namespace quenmira {

EnvelopeCurveTable make_envelope_curve_table() {
    EnvelopeCurveTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = std::log10(1.0 + 9.0 * static_cast<double>(i) / 31.0);
    }
    return table;
}

} // namespace quenmira
