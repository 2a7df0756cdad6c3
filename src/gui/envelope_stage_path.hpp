#pragma once
// Geometry of the envelope drawing: the shared curve shape, the mapping from
// (time, volume) in sync units to canvas units, and the drawn curve of one stage.
#include <cstddef>

#include "gui/toolkit/geometry.hpp"
#include "parameters/envelope_curve.hpp"

namespace quenmira {

// Shape of a stage at fraction r (0-1) of a stage lasting `duration` sync
// units: the table, blended toward a straight line for stages under 1/100.
double envelope_curve(const EnvelopeCurveTable& table, double r, double duration);

// The plot area of an envelope canvas and its view along the time axis, in
// real time (sync units of 4 seconds). `zoom` is the visible span as a
// fraction of 3 sync units (three stages of x1 range at their longest) and
// `offset` the scroll position; the whole time range is 3 x max_zoom units,
// which longer stage ranges widen (x10 on every stage: max_zoom 10, 120 s).
// Every result lies on a pixel centre.
struct EnvelopePlot {
    float width = 266.0f;
    float height = 70.0f;
    float zoom = 0.25f;
    float offset = 0.0f;
    float max_zoom = 1.0f;

    // Horizontal position of a time in sync units from the note start.
    float x(float time) const;
    // Vertical position of a volume sync value (1 at the top line, 0 at the bottom).
    float y(double volume) const;
    toolkit::Point point(float time, double volume) const { return {x(time), y(volume)}; }
    // Left and right edges of the plot area.
    float left() const;
    float right() const;
    float top_line() const;    // volume 1
    float bottom_line() const; // volume 0
};

// One stage as drawn: a move to `start`, then one cubic Bezier whose control
// points are the curve at 1/3 and 2/3 of the stage, ending at `end`, where the
// stage's handle sits.
struct EnvelopeStagePath {
    toolkit::Point start;
    toolkit::Point control_1;
    toolkit::Point control_2;
    toolkit::Point end;
    friend bool operator==(const EnvelopeStagePath&, const EnvelopeStagePath&) = default;
};

// The stage from `start_time` lasting `duration` (sync units), moving from
// volume `from` to volume `to`.
EnvelopeStagePath make_stage_path(const EnvelopeCurveTable& table, const EnvelopePlot& plot, float start_time,
                                  float duration, float from, float to);

} // namespace quenmira
