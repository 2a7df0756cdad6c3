#pragma once
// A laid-out element tree with its interaction state: routes events to the
// elements (and to an open pick-list menu, which sits over everything and
// takes the events first), collects the messages they send and draws the
// tree. The window uses it on the editor thread; tests use it directly or
// through Simulator.
#include <any>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/toolkit/damage.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/event.hpp"
#include "gui/toolkit/image.hpp"
#include "gui/toolkit/layout.hpp"

namespace quenmira::toolkit {

class UserInterface {
public:
    explicit UserInterface(Size window);

    Size window_size() const { return window_; }
    void set_window_size(Size window);

    // Replaces the tree (from view()) and lays it out.
    void rebuild(Element root);
    // Drops the tree, e.g. before the application applies messages that may
    // destroy state objects the tree refers to.
    void clear();

    // Routes one event; returns the messages it produced, in order.
    std::vector<std::any> dispatch(const Event& event);

    // The whole window, on white.
    void draw(Image& target) const;
    Image render(float scale = 1.0f) const;

    // Keeps `target` (always the same image) showing the window: paints what
    // changed since the last repaint (everything the first time), with the same
    // pixels a whole draw gives, and answers the pixel rectangles it painted.
    std::vector<PixelRect> repaint(Image& target);

    const LayoutNode& layout() const { return layout_; }
    std::optional<Rectangle> bounds_of(std::string_view id) const;
    std::optional<Rectangle> bounds_of_text(std::string_view content) const;
    Point cursor() const { return cursor_; }
    // Where the open pick-list menu is drawn, if one is open.
    std::optional<Rectangle> menu_bounds() const;

private:
    PaintState paint_state() const;

    Size window_;
    std::optional<std::vector<PaintedItem>> painted_; // what the repainted image shows
    Element root_;
    LayoutNode layout_;
    Point cursor_;
    bool cursor_inside_ = false;
    std::vector<std::size_t> pressed_path_; // child indices of the pressed button or radio
    bool has_press_ = false;
};

} // namespace quenmira::toolkit
