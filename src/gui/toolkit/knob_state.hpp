#pragma once
// The interaction state of one rotary knob, owned by the widget that shows
// it: position, default position, drag and double-click bookkeeping.
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/toolkit/event.hpp"
#include "gui/toolkit/geometry.hpp"

namespace quenmira::toolkit {

// How a knob turns. Steps are in positions (0.0-1.0) per logical unit of
// vertical pointer movement or per wheel line; the fine factor applies while
// Shift is held. A wheel delta given in pixels counts as one line.
struct KnobSettings {
    float drag_step = 0.00385f;
    float wheel_step = 0.01f;
    float fine_factor = 0.02f;
    std::uint64_t double_click_ms = 300;
};

enum class TickTier { One, Two, Three };

struct TickMark {
    float position = 0.0f; // 0.0-1.0
    TickTier tier = TickTier::Two;
    friend bool operator==(const TickMark&, const TickMark&) = default;
};

class KnobState {
public:
    explicit KnobState(float position = 0.0f, float default_position = 0.0f);

    float position() const { return position_; }
    void set_position(float position); // clamped to 0.0-1.0
    float default_position() const { return default_position_; }
    void set_default_position(float position); // clamped to 0.0-1.0
    bool is_dragging() const { return dragging_; }

    // One event for a knob laid out at bounds. Returns the new position when
    // the event moved the knob (a drag step, a wheel step, a double click),
    // also when clamping left it where it was.
    std::optional<float> handle_event(const Event& event, Rectangle bounds, const KnobSettings& settings);

private:
    float position_;
    float default_position_;
    bool dragging_ = false;
    float last_drag_y_ = 0.0f;
    std::optional<std::uint64_t> last_press_time_;
    Point last_press_position_;
};

} // namespace quenmira::toolkit
