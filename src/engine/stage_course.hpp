#pragma once
// The course of an envelope's attack, decay or release, and the volume along it.
// Plain data and inline arithmetic only, so that the generators' translation units,
// built for other instruction sets, can take it.
#include <cstddef>

namespace quenmira {

// The volume goes from `from` towards from + span over `length` seconds from the
// voice duration `start`, along the curve table blended with a straight line for
// stages under 10 ms.
struct StageCourse {
    double start;  // voice duration (s) at which the stage began
    double length; // s
    double from;
    double span;
    double linear_share;
    double logarithmic_share;
};

inline constexpr std::size_t envelope_curve_points = 32;

// Internal linkage: translation units of other instruction sets each have their own.
namespace {

// The volume at voice duration x, before the stage is complete (x − start < length),
// so 0 ≤ r ≤ 1 and 0 ≤ f ≤ 31: the table (envelope_curve_points entries) is
// interpolated between entries i and i + 1 for i = min(⌊f⌋, 30). At f = 31 that is
// entry 30 plus all of entry 31 − entry 30, exactly entry 31, as ⌊f⌋ = 31 with
// weight 0 would give.
inline double stage_volume_at(const StageCourse& course, const double* table, double x) {
    const double r = (x - course.start) / course.length;
    const double f = 31.0 * r;
    const int i = static_cast<int>(f < 30.0 ? f : 30.0);
    const double shaped = table[i] + (table[i + 1] - table[i]) * (f - static_cast<double>(i));
    return course.from + course.span * (r * course.linear_share + shaped * course.logarithmic_share);
}

} // namespace
} // namespace quenmira
