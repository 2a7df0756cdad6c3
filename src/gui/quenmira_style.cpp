/*
 * Sets the colours and borders of the drop-down lists: black on light grey with a thin darker
 * border, for the closed box and the open menu alike.
 */
#include "gui/quenmira_style.hpp"

namespace quenmira {

toolkit::PickListStyle QuenmiraStyle::pick_list() {
    using toolkit::Color;
    toolkit::PickListAppearance closed;
    closed.text_color = Color::black();
    closed.background = Color::gray(0.87f);
    closed.border_radius = 0.0f;
    closed.border_width = 1.0f;
    closed.border_color = Color::gray(0.7f);
    closed.icon_size_factor = 0.7f;

    toolkit::MenuAppearance menu;
    menu.text_color = Color::black();
    menu.background = Color::gray(0.87f);
    menu.border_width = 1.0f;
    menu.border_color = Color::gray(0.7f);
    // The selected entry is inverted, white on a darker grey, to stand out from the rest.
    menu.selected_text_color = Color::white();
    menu.selected_background = Color::gray(0.4f);

    // Hovering the closed box changes nothing.
    return {closed, closed, menu};
}

} // namespace quenmira
