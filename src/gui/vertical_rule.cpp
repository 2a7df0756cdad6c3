#include "gui/vertical_rule.hpp"

#include <cmath>

namespace quenmira {

namespace tk = toolkit;

tk::Element VerticalRule::view() {
    // Centred to the whole unit at the left of the slot's middle: a line on a
    // half-unit position would be smeared over two pixel columns.
    const float left = std::floor((width_ - 1.0f) / 2.0f);
    return tk::Container(tk::Canvas(*this, 1.0f, height_))
        .width(width_)
        .padding(tk::Padding(0.0f, 0.0f, 0.0f, left))
        .align_y(tk::Alignment::Start);
}

void VerticalRule::draw(tk::Frame& frame, tk::Rectangle) const {
    frame.fill_rectangle({0.0f, 0.0f}, frame.size(), color_);
}

} // namespace quenmira
