#pragma once
// A thin vertical divider: a canvas 1 unit wide filled with the rule's colour,
// centred at the top of a slot of the rule's width.
#include "gui/message.hpp"
#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/color.hpp"
#include "gui/toolkit/element.hpp"

namespace quenmira {

class VerticalRule final : public toolkit::CanvasProgram<Message> {
public:
    VerticalRule(toolkit::Color color, float width, float height) : color_(color), width_(width), height_(height) {}

    // The canvas refers to this object: keep it in place while the tree lives.
    toolkit::Element view();
    void draw(toolkit::Frame& frame, toolkit::Rectangle bounds) const override;

    toolkit::Color color() const { return color_; }
    float width() const { return width_; }
    float height() const { return height_; }

private:
    toolkit::Color color_;
    float width_;
    float height_;
};

} // namespace quenmira
