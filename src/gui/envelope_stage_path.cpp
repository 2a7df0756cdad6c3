/*
 * Turns one stage's times and levels into the four canvas points of its Bezier curve. The curve
 * function gives the progress at each third of the stage; this is scaled between the two levels,
 * then mapped through the plot's zoom and offset.
 */
#include "gui/envelope_stage_path.hpp"

#include <algorithm>
#include <cmath>

namespace quenmira {

double envelope_curve(const EnvelopeCurveTable& table, double r, double duration) {
    // Linear interpolation between 32 entries: r 0.5 gives f 15.5, halfway between entries 15 and
    // 16. At r 1, i is 31 and the min keeps the next index inside the table.
    const double f = 31.0 * std::clamp(r, 0.0, 1.0);
    const auto i = static_cast<std::size_t>(std::floor(f));
    const double next = table[std::min<std::size_t>(i + 1, 31)];
    const double shaped = table[i] + (next - table[i]) * (f - std::floor(f));
    // A duration of 0.005 mixes table and straight line in equal parts.
    const double blend = std::min(duration * 100.0, 1.0);
    return r * (1.0 - blend) + shaped * blend;
}

// The plot leaves W/19 on each side and 3H/32 above and below; floor + 0.5
// puts every line on a pixel centre so 1-unit strokes stay sharp.
float EnvelopePlot::x(float time) const {
    // u is 0 at the left plot edge and 1 at the right: at zoom 0.25 and offset 0, time 0.75 gives
    // u 1 and x 252.5.
    const float u = (time / 3.0f + offset) / zoom;
    return std::floor(u * width * 17.0f / 19.0f + width / 19.0f) + 0.5f;
}

float EnvelopePlot::y(double volume) const {
    const double h = height;
    return static_cast<float>(std::floor((1.0 - volume) * h * 13.0 / 16.0 + 3.0 * h / 32.0) + 0.5);
}

float EnvelopePlot::left() const { return std::floor(width / 19.0f) + 0.5f; }

float EnvelopePlot::right() const { return std::floor(width * 17.0f / 19.0f + width / 19.0f) + 0.5f; }

float EnvelopePlot::top_line() const { return std::floor(3.0f * height / 32.0f) + 0.5f; }

float EnvelopePlot::bottom_line() const { return std::floor(height * 13.0f / 16.0f + 3.0f * height / 32.0f) + 0.5f; }

EnvelopeStagePath make_stage_path(const EnvelopeCurveTable& table, const EnvelopePlot& plot, float start_time,
                                  float duration, float from, float to) {
    const auto at = [&](float time, double fraction) {
        const double volume = from + (to - from) * envelope_curve(table, fraction, duration);
        return plot.point(time, volume);
    };
    return {at(start_time, 0.0), at(start_time + duration / 3.0f, 1.0 / 3.0),
            at(start_time + 2.0f * duration / 3.0f, 2.0 / 3.0), at(start_time + duration, 1.0)};
}

} // namespace quenmira
