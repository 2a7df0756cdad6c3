/*
 * Works out which grid lines a view shows, where they stand and which carry a label. The step
 * follows from the visible span alone, while the loop covers the whole time range and skips what
 * is scrolled out.
 */
#include "gui/envelope_time_grid.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

namespace quenmira {

namespace {

constexpr float whole_time_range = 3.0f; // sync units
constexpr float seconds_per_sync_unit = 4.0f;

std::string seconds_label(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fs", static_cast<double>(seconds));
    return text;
}

} // namespace

float envelope_grid_step(float zoom) {
    const float span = whole_time_range * zoom;
    float step = 0.0025f;
    // At zoom 0.25 the span is 0.75: about 300 steps of 0.0025 are too many, about 30 of 0.025
    // fit.
    while (std::floor(span / step) > 110.0f) {
        step *= 10.0f;
    }
    return step;
}

std::vector<EnvelopeGridLine> envelope_time_grid(const EnvelopePlot& plot) {
    const float span = whole_time_range * plot.zoom;
    const float step = envelope_grid_step(plot.zoom);
    const auto count = static_cast<unsigned>(std::floor(whole_time_range * plot.max_zoom / step));
    const float w = plot.width;

    std::vector<EnvelopeGridLine> lines;
    for (unsigned i = 0; i <= count; ++i) {
        // Position across the canvas width before the plot margins are applied.
        const float c = (step * static_cast<float>(i) / span + plot.offset / plot.zoom) * w;
        // c is 0 at the left plot edge and w at the right, so the lines kept all fall inside the
        // margins.
        if (c < 0.0f || c > w) {
            continue;
        }
        EnvelopeGridLine line;
        line.x = std::floor(c * 17.0f / 19.0f + w / 19.0f) + 0.5f;
        if (i != 0 && i % 10 == 0) {
            line.major = true;
            line.label = seconds_label(static_cast<float>(i) * seconds_per_sync_unit * step);
            line.label_position = {(c - 10.0f) * 17.0f / 19.0f + w / 19.0f, plot.height};
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace quenmira
