#include "gui/vertical_rule.hpp"

namespace quenmira {

namespace tk = toolkit;

tk::Element VerticalRule::view()
{
    return tk::Container(tk::Canvas(*this, 1.0f, height_)).width(width_).center_x().align_y(tk::Alignment::Start);
}

void VerticalRule::draw(tk::Frame& frame, tk::Rectangle) const
{
    frame.fill_rectangle({0.0f, 0.0f}, frame.size(), color_);
}

} // namespace quenmira
