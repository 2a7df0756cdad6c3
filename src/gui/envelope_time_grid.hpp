#pragma once
// The vertical time grid behind the envelope curves, with second labels under
// the canvas.
#include <string>
#include <vector>

#include "gui/envelope_stage_path.hpp"

namespace quenmira {

struct EnvelopeGridLine {
    float x = 0.0f;                // pixel centre
    bool major = false;            // every tenth line after the first: darker, labelled
    std::string label;             // seconds, such as "1.0s"; empty for minor lines
    toolkit::Point label_position; // top-left of the label, just below the canvas
};

// Grid step in sync units: the first of 0.0025, 0.025, 0.25, ... that puts at
// most 110 steps into the visible span, so a view shows at most 111 lines.
float envelope_grid_step(float zoom);

// The visible lines of the view, left to right.
std::vector<EnvelopeGridLine> envelope_time_grid(const EnvelopePlot& plot);

} // namespace quenmira
