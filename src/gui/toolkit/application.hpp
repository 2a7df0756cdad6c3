#pragma once
// What the window (or a test) runs: the application keeps the state, applies
// messages in update() and builds the element tree in view().
#include <any>
#include <optional>
#include <utility>

#include "gui/toolkit/element.hpp"

namespace quenmira::toolkit {

// The type-erased side the runtime drives; implement Application<Message>.
class ApplicationBase {
public:
    virtual ~ApplicationBase() = default;
    virtual Element view() = 0;
    // Applies a message produced by this application's own elements.
    virtual void apply(std::any message) = 0;
    virtual std::optional<std::any> frame_any() = 0;
    // False when the frame message just applied changed nothing that view()
    // shows (and replaced no state object the last tree refers to): the
    // runtime then keeps the tree it has, so an idle frame costs only what the
    // application's update does.
    virtual bool frame_changed_view() const { return true; }
};

template <class Message>
class Application : public ApplicationBase {
public:
    virtual void update(Message message) = 0;
    // The message sent on every frame (every 15 ms in the window), if any.
    virtual std::optional<Message> frame_message() { return std::nullopt; }

private:
    void apply(std::any message) final {
        if (auto* typed = std::any_cast<Message>(&message)) {
            update(std::move(*typed));
        }
    }
    std::optional<std::any> frame_any() final {
        if (auto message = frame_message()) {
            return std::any(std::move(*message));
        }
        return std::nullopt;
    }
};

} // namespace quenmira::toolkit
