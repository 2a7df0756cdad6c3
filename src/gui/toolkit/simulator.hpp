#pragma once
// Drives an application (or a bare view function) with synthetic input, as
// the window would: each event is routed through the laid-out tree, and the
// messages it produced are applied with update() and the view is rebuilt.
// Every call returns the messages that event produced. Time starts at 0 and
// moves on only through advance().
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/toolkit/application.hpp"
#include "gui/toolkit/user_interface.hpp"

namespace quenmira::toolkit {

inline constexpr Size editor_window_size{924.0f, 812.0f};

template <class Message>
class Simulator {
public:
    explicit Simulator(Application<Message>& application, Size window = editor_window_size)
        : view_([&application] { return application.view(); }),
          application_(&application),
          ui_(window) {
        ui_.rebuild(view_());
    }

    // Messages are only collected; nothing applies them.
    explicit Simulator(std::function<Element()> view, Size window = editor_window_size)
        : view_(std::move(view)),
          ui_(window) {
        ui_.rebuild(view_());
    }

    std::vector<Message> send(const Event& event) {
        std::vector<Message> produced;
        for (std::any& message : ui_.dispatch(event)) {
            auto* typed = std::any_cast<Message>(&message);
            if (typed == nullptr) {
                throw std::logic_error("an element sent a message of another type");
            }
            produced.push_back(std::move(*typed));
        }
        apply(produced);
        return produced;
    }

    std::vector<Message> move_to(Point p) { return send(Event::cursor_moved(p, time_ms_, modifiers_)); }

    // press and release move the cursor there first (as a real pointer does)
    // and return the messages of both events.
    std::vector<Message> press(Point p, MouseButton b = MouseButton::Left) {
        auto produced = move_if_needed(p);
        append(produced, send(Event::button_pressed(p, b, time_ms_, modifiers_)));
        return produced;
    }
    std::vector<Message> release(Point p, MouseButton b = MouseButton::Left) {
        auto produced = move_if_needed(p);
        append(produced, send(Event::button_released(p, b, time_ms_, modifiers_)));
        return produced;
    }
    std::vector<Message> click(Point p, MouseButton b = MouseButton::Left) {
        auto produced = press(p, b);
        append(produced, release(p, b));
        return produced;
    }
    // Press at from, move in `steps` equal steps to `to`, release there.
    std::vector<Message> drag(Point from, Point to, int steps = 1) {
        auto produced = press(from);
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            append(produced, move_to({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
        }
        append(produced, release(to));
        return produced;
    }
    std::vector<Message> scroll_lines(Point p, float lines) {
        auto produced = move_if_needed(p);
        append(produced,
               send(Event::wheel_scrolled(p, {ScrollDelta::Unit::Lines, 0.0f, lines}, time_ms_, modifiers_)));
        return produced;
    }
    std::vector<Message> scroll_pixels(Point p, float pixels) {
        auto produced = move_if_needed(p);
        append(produced,
               send(Event::wheel_scrolled(p, {ScrollDelta::Unit::Pixels, 0.0f, pixels}, time_ms_, modifiers_)));
        return produced;
    }
    std::vector<Message> key_press(Key key) {
        set_modifier(key, true);
        return send(Event::key_pressed(key, ui_.cursor(), modifiers_, time_ms_));
    }
    std::vector<Message> key_release(Key key) {
        set_modifier(key, false);
        return send(Event::key_released(key, ui_.cursor(), modifiers_, time_ms_));
    }

    // One window frame: the application's frame message through update(),
    // and a new tree only when the application says the view changed, as in
    // the window.
    std::optional<Message> frame() {
        if (application_ == nullptr) {
            return std::nullopt;
        }
        std::optional<Message> message = application_->frame_message();
        if (message) {
            application_->update(*message);
            if (application_->frame_changed_view()) {
                ui_.rebuild(view_());
            }
        }
        return message;
    }

    void advance(std::uint64_t milliseconds) { time_ms_ += milliseconds; }
    std::uint64_t time_ms() const { return time_ms_; }

    // Rebuilds the view, e.g. after the test changed the application directly.
    void refresh() { ui_.rebuild(view_()); }

    std::optional<Rectangle> bounds_of(std::string_view id) const { return ui_.bounds_of(id); }
    std::optional<Rectangle> bounds_of_text(std::string_view content) const { return ui_.bounds_of_text(content); }
    Image render(float scale = 1.0f) const { return ui_.render(scale); }
    UserInterface& user_interface() { return ui_; }

private:
    // As the window does: a new tree only after messages were applied.
    void apply(const std::vector<Message>& messages) {
        if (messages.empty()) {
            return;
        }
        if (application_ != nullptr) {
            ui_.clear();
            for (const Message& m : messages) {
                application_->update(m);
            }
        }
        ui_.rebuild(view_());
    }
    std::vector<Message> move_if_needed(Point p) {
        if (ui_.cursor() == p) {
            return {};
        }
        return move_to(p);
    }
    static void append(std::vector<Message>& to, std::vector<Message> more) {
        for (auto& m : more) {
            to.push_back(std::move(m));
        }
    }
    void set_modifier(Key key, bool down) {
        if (key == Key::Shift)
            modifiers_.shift = down;
        if (key == Key::Control)
            modifiers_.control = down;
        if (key == Key::Alt)
            modifiers_.alt = down;
    }

    std::function<Element()> view_;
    Application<Message>* application_ = nullptr;
    UserInterface ui_;
    Modifiers modifiers_;
    std::uint64_t time_ms_ = 0;
};

} // namespace quenmira::toolkit
