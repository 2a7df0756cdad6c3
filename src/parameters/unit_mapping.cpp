/*
 * Converts between a parameter's sync value and a value in its own unit, using the constants and
 * function pointers of a UnitMapping. Both directions clamp to minimum..maximum: the forward one
 * after converting, the inverse one before, so its conversions start from a value in range. In
 * both switches Choice breaks out to the return at the end.
 */
#include "parameters/unit_mapping.hpp"

#include <cmath>
#include <limits>

namespace quenmira {

namespace {

// Into [minimum, maximum]; NaN gives the minimum.
double clamp_to(double value, double minimum, double maximum) {
    // Negated so that NaN, which fails every comparison, is caught here as well.
    if (!(value > minimum)) {
        return minimum;
    }
    return value < maximum ? value : maximum;
}

double gain_db(double gain) {
    // The logarithm of 0 is avoided; the caller's clamp turns minus infinity into the mapping's
    // minimum.
    return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

double unclamped_unit_value(const UnitMapping& mapping, double sync) {
    switch (mapping.kind) {
    case UnitMapping::Kind::Decibels: return gain_db(mapping.value_of_sync(sync));
    case UnitMapping::Kind::Linear: return mapping.scale * sync + mapping.offset;
    case UnitMapping::Kind::Table:
    case UnitMapping::Kind::Steps:
    case UnitMapping::Kind::Toggle: return mapping.value_of_sync(sync);
    case UnitMapping::Kind::Choice: break;
    }
    return mapping.first + mapping.value_of_sync(sync);
}

} // namespace

double unit_value_from_sync(const UnitMapping& mapping, double sync) {
    return clamp_to(unclamped_unit_value(mapping, sync), mapping.minimum, mapping.maximum);
}

double sync_from_unit_value(const UnitMapping& mapping, double unit_value) {
    const double value = clamp_to(unit_value, mapping.minimum, mapping.maximum);
    switch (mapping.kind) {
    case UnitMapping::Kind::Decibels:
        // The minimum stands for silence, so it must give sync 0; a floor of -60 dB would
        // otherwise become a gain of 0.001.
        if (value <= mapping.minimum) {
            return 0.0;
        }
        return mapping.sync_of_value(std::pow(10.0, value / 20.0));
    case UnitMapping::Kind::Linear: return (value - mapping.offset) / mapping.scale;
    case UnitMapping::Kind::Table:
    case UnitMapping::Kind::Steps: return mapping.sync_of_value(value);
    case UnitMapping::Kind::Toggle: return mapping.sync_of_value(value > 0.0 ? 1.0 : 0.0);
    case UnitMapping::Kind::Choice: break;
    }
    // With first = 1, a value of 2.6 rounds to position 2, which reads back as 3.
    return mapping.sync_of_value(std::round(value - mapping.first));
}

double position_sync(const UnitMapping& mapping, std::size_t position) {
    // For Steps, sync_of_value expects a step's typed value, not its position.
    if (mapping.kind == UnitMapping::Kind::Steps) {
        return stepped_sync(position, mapping.count);
    }
    return mapping.sync_of_value(static_cast<double>(position));
}

} // namespace quenmira
