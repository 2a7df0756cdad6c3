#pragma once
// The draggable handles of the envelope editor and the background drag that
// scrolls its view.
#include <cstdint>

#include "gui/envelope_stage_path.hpp"

namespace quenmira {

enum class DraggerStatus : std::uint8_t { Normal = 0, Hover = 1, Dragging = 2 };

// A handle at the end of a stage. Its hit box is 2 radii square with the
// top-left corner half a radius above and left of the centre, so it reaches
// further right and down than left and up; the hit tests rely on that shape.
struct EnvelopeDragger {
    toolkit::Point centre;
    float radius = 5.0f;
    toolkit::Rectangle hit_box; // canvas coordinates, edges inside
    DraggerStatus status = DraggerStatus::Normal;
    toolkit::Point press_position;  // window coordinates
    float duration_at_press = 0.0f; // sync units
    float end_value_at_press = 0.0f;

    void set_centre(toolkit::Point c);
    // Normal <-> Hover from whether `p` (canvas coordinates) is over the hit box;
    // true when the status changed.
    bool update_hover(toolkit::Point p);
    void start_drag(toolkit::Point window_position, float duration, float end_value);
};

// Dragging the empty background scrolls the view.
struct ViewportDrag {
    bool active = false;
    toolkit::Point press_position; // window coordinates
    float offset_at_press = 0.0f;
};

} // namespace quenmira
