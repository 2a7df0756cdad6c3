/*
 * Turns mouse events into a knob position between 0 and 1. A left press inside the bounds starts a
 * drag or, as a double click, restores the default; moves then change the position until the
 * release, and the wheel works without a drag. A returned value is the position after the event,
 * even if clamping left it unchanged, and nullopt means none was set.
 */
#include "gui/toolkit/knob_state.hpp"

#include <algorithm>

namespace quenmira::toolkit {
namespace {

float clamp_unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

KnobState::KnobState(float position, float default_position)
    : position_(clamp_unit(position)),
      default_position_(clamp_unit(default_position)) {}

void KnobState::set_position(float position) { position_ = clamp_unit(position); }

void KnobState::set_default_position(float position) { default_position_ = clamp_unit(position); }

std::optional<float> KnobState::handle_event(const Event& event, Rectangle bounds, const KnobSettings& settings) {
    const float factor = event.modifiers.shift ? settings.fine_factor : 1.0f;
    switch (event.kind) {
    case Event::Kind::ButtonPressed: {
        if (event.button != MouseButton::Left || !bounds.contains(event.position)) {
            return std::nullopt;
        }
        // The time order is checked before subtracting, as the unsigned difference would wrap for
        // an earlier event. The position must match exactly, so a cursor that moved between
        // presses doesn't count.
        const bool double_click = last_press_time_ && event.time_ms >= *last_press_time_ &&
                                  event.time_ms - *last_press_time_ <= settings.double_click_ms &&
                                  event.position == last_press_position_;
        if (double_click) {
            last_press_time_.reset(); // a third press starts a new count
            dragging_ = false;
            position_ = default_position_;
            return position_;
        }
        last_press_time_ = event.time_ms;
        last_press_position_ = event.position;
        dragging_ = true;
        last_drag_y_ = event.position.y;
        return std::nullopt;
    }
    case Event::Kind::ButtonReleased:
        if (event.button == MouseButton::Left) {
            dragging_ = false;
        }
        return std::nullopt;
    case Event::Kind::CursorMoved: {
        // Bounds aren't checked here, so a drag goes on outside the knob.
        if (!dragging_) {
            return std::nullopt;
        }
        const float upward = last_drag_y_ - event.position.y;
        // Each move counts from the previous one, so pressing Shift mid-drag changes only later
        // steps. From y 100 to 90 is 10 upward; at a step of 0.005 that adds 0.05.
        last_drag_y_ = event.position.y;
        position_ = clamp_unit(position_ + upward * settings.drag_step * factor);
        return position_;
    }
    case Event::Kind::WheelScrolled: {
        if (!bounds.contains(event.position) || event.scroll.y == 0.0f) {
            return std::nullopt;
        }
        float lines = event.scroll.y;
        // Pixel deltas count as one line per event, whatever their size; only the direction is
        // kept.
        if (event.scroll.unit == ScrollDelta::Unit::Pixels) {
            lines = event.scroll.y > 0.0f ? 1.0f : -1.0f;
        }
        position_ = clamp_unit(position_ + lines * settings.wheel_step * factor);
        return position_;
    }
    default: return std::nullopt;
    }
}

} // namespace quenmira::toolkit
