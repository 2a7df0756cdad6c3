#pragma once
// The volumes along one envelope stage for a run of frames, a register of frames at
// a time, written once over the generators' register types (which add to them
// load_unaligned, store_unaligned, − and ÷, min and interpolation_points). Every lane
// does the operations of stage_volume_at, in its order.
#include "engine/stage_course.hpp"

#include <cstddef>

namespace quenmira {
// Internal linkage, as the synthesis: each generator's translation unit has its own.
namespace {

template <class R>
void store_stage_volumes_with(const StageCourse& course, const double* table, const double* durations,
                              std::size_t begin, std::size_t end, double* values) {
    const R start = R::broadcast(course.start);
    const R length = R::broadcast(course.length);
    const R from = R::broadcast(course.from);
    const R span = R::broadcast(course.span);
    const R linear_share = R::broadcast(course.linear_share);
    const R logarithmic_share = R::broadcast(course.logarithmic_share);
    const R points = R::broadcast(31.0);
    const R last_segment = R::broadcast(30.0);
    std::size_t k = begin;
    for (; k + R::lanes <= end; k += R::lanes) {
        const R r = (R::load_unaligned(&durations[k]) - start) / length;
        const R f = points * r;
        R at, next;
        const R floor_f = R::interpolation_points(table, R::min(f, last_segment), at, next);
        const R shaped = at + (next - at) * (f - floor_f);
        (from + span * (r * linear_share + shaped * logarithmic_share)).store_unaligned(&values[k]);
    }
    for (; k < end; ++k) {
        values[k] = stage_volume_at(course, table, durations[k]);
    }
}

} // namespace
} // namespace quenmira
