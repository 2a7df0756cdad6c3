#pragma once
// Input events as the window (or a test) delivers them. Positions are window
// coordinates in logical units; every event carries the cursor position at
// its time, the modifier state and a time in milliseconds (for double clicks).
#include <cstdint>

#include "gui/toolkit/geometry.hpp"

namespace quenmira::toolkit {

enum class MouseButton { Left, Right, Middle };

enum class Key { Shift, Control, Alt, Other };

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// Wheel movement: positive y scrolls up (away from the user), positive x right.
struct ScrollDelta {
    enum class Unit { Lines, Pixels };
    Unit unit = Unit::Lines;
    float x = 0.0f;
    float y = 0.0f;
};

struct Event {
    enum class Kind {
        CursorMoved,
        ButtonPressed,
        ButtonReleased,
        WheelScrolled,
        KeyPressed,
        KeyReleased,
        CursorEntered,
        CursorLeft,
    };

    Kind kind = Kind::CursorMoved;
    Point position;                         // cursor position, window coordinates
    MouseButton button = MouseButton::Left; // ButtonPressed / ButtonReleased
    ScrollDelta scroll;                     // WheelScrolled
    Key key = Key::Other;                   // KeyPressed / KeyReleased
    Modifiers modifiers;                    // state after this event
    std::uint64_t time_ms = 0;

    static Event cursor_moved(Point p, std::uint64_t time_ms = 0, Modifiers m = {});
    static Event button_pressed(Point p, MouseButton b = MouseButton::Left, std::uint64_t time_ms = 0,
                                Modifiers m = {});
    static Event button_released(Point p, MouseButton b = MouseButton::Left, std::uint64_t time_ms = 0,
                                 Modifiers m = {});
    static Event wheel_scrolled(Point p, ScrollDelta delta, std::uint64_t time_ms = 0, Modifiers m = {});
    static Event key_pressed(Key k, Point p, Modifiers m, std::uint64_t time_ms = 0);
    static Event key_released(Key k, Point p, Modifiers m, std::uint64_t time_ms = 0);
    static Event cursor_entered(Point p, std::uint64_t time_ms = 0);
    static Event cursor_left(Point p, std::uint64_t time_ms = 0);

    bool is_mouse() const { return kind != Kind::KeyPressed && kind != Kind::KeyReleased; }
};

} // namespace quenmira::toolkit
