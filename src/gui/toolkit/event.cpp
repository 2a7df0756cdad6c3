/*
 * Builds input events: one helper fills the fields all kinds share, and the factories for buttons,
 * wheel and keys then add the single payload field their kind uses. Payload fields that don't
 * belong to the kind keep the struct's defaults, so a reader has to check the kind before trusting
 * the button, scroll or key.
 */
#include "gui/toolkit/event.hpp"

namespace quenmira::toolkit {
namespace {

Event make(Event::Kind kind, Point p, std::uint64_t time_ms, Modifiers m) {
    Event e;
    e.kind = kind;
    e.position = p;
    e.time_ms = time_ms;
    e.modifiers = m;
    return e;
}

} // namespace

Event Event::cursor_moved(Point p, std::uint64_t time_ms, Modifiers m) {
    return make(Kind::CursorMoved, p, time_ms, m);
}

Event Event::button_pressed(Point p, MouseButton b, std::uint64_t time_ms, Modifiers m) {
    Event e = make(Kind::ButtonPressed, p, time_ms, m);
    e.button = b;
    return e;
}

Event Event::button_released(Point p, MouseButton b, std::uint64_t time_ms, Modifiers m) {
    Event e = make(Kind::ButtonReleased, p, time_ms, m);
    e.button = b;
    return e;
}

Event Event::wheel_scrolled(Point p, ScrollDelta delta, std::uint64_t time_ms, Modifiers m) {
    Event e = make(Kind::WheelScrolled, p, time_ms, m);
    e.scroll = delta;
    return e;
}

Event Event::key_pressed(Key k, Point p, Modifiers m, std::uint64_t time_ms) {
    Event e = make(Kind::KeyPressed, p, time_ms, m);
    e.key = k;
    return e;
}

Event Event::key_released(Key k, Point p, Modifiers m, std::uint64_t time_ms) {
    Event e = make(Kind::KeyReleased, p, time_ms, m);
    e.key = k;
    return e;
}

// Enter and leave events take no modifiers from the caller, so all three flags read false here
// whatever keys are held.
Event Event::cursor_entered(Point p, std::uint64_t time_ms) { return make(Kind::CursorEntered, p, time_ms, {}); }

Event Event::cursor_left(Point p, std::uint64_t time_ms) { return make(Kind::CursorLeft, p, time_ms, {}); }

} // namespace quenmira::toolkit
