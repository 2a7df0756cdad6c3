/*
 * Places a handle's hit box, tracks hover over it and records the state at a press, from which a
 * drag can be measured.
 */
#include "gui/envelope_dragger.hpp"

#include <algorithm>

namespace quenmira {

void EnvelopeDragger::set_centre(toolkit::Point c) {
    centre = c;
    // The clamp moves the box at the canvas edge without shrinking it: with radius 5, a centre at
    // x 1 gives 0 to 10.
    hit_box = {std::max(c.x - radius / 2.0f, 0.0f), std::max(c.y - radius / 2.0f, 0.0f), 2.0f * radius,
               2.0f * radius};
}

bool EnvelopeDragger::update_hover(toolkit::Point p) {
    const bool over = hit_box.contains(p);
    // A dragged handle matches neither branch, so hover tests can't end a drag.
    if (status == DraggerStatus::Normal && over) {
        status = DraggerStatus::Hover;
        return true;
    }
    if (status == DraggerStatus::Hover && !over) {
        status = DraggerStatus::Normal;
        return true;
    }
    return false;
}

void EnvelopeDragger::start_drag(toolkit::Point window_position, float duration, float end_value) {
    status = DraggerStatus::Dragging;
    press_position = window_position;
    duration_at_press = duration;
    end_value_at_press = end_value;
}

} // namespace quenmira
