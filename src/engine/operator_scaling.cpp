/*
 * Turns a note's velocity and key into plain multipliers, keeping nothing between calls.
 */
#include "engine/operator_scaling.hpp"

#include <cmath>

namespace quenmira {

double velocity_factor(double velocity, double sensitivity, VelocityCurve curve) {
    double shaped = velocity;
    switch (curve) {
    case VelocityCurve::Linear: break;
    case VelocityCurve::Steep: shaped = velocity * velocity; break;
    case VelocityCurve::Gentle: shaped = std::sqrt(velocity); break;
    }
    return (1.0 - sensitivity) + sensitivity * shaped;
}

double key_level_factor(int key, const KeyScaling& scaling) {
    const int distance = key - scaling.break_key;
    double decibels = 0.0;
    if (distance > 0) {
        decibels = scaling.high_db_per_octave * static_cast<double>(distance) / 12.0;
    } else if (distance < 0) {
        // The distance is negated so the slope keeps its sign: 12 keys below at -6 dB per octave
        // gives -6 dB, about 0.5.
        decibels = scaling.low_db_per_octave * static_cast<double>(-distance) / 12.0;
    }
    const double factor = std::pow(10.0, decibels / 20.0);
    return factor < maximum_key_level_factor ? factor : maximum_key_level_factor;
}

double stage_time_factor(int key, const KeyScaling& scaling) {
    // Keys below the break key lengthen the stages: rate 1, 12 keys down gives 2.
    return std::exp2(-scaling.rate * static_cast<double>(key - scaling.break_key) / 12.0);
}

} // namespace quenmira
