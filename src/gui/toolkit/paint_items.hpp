#pragma once
// A laid-out tree as the list of what it paints, in painting order: one item
// per element that draws something (and one for an open pick-list menu, last,
// over everything). Each item knows the window area it may touch and a hash
// of everything that decides its pixels, so two lists of the same window tell
// which areas need painting again.
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/layout.hpp"

namespace quenmira::toolkit {

// What the drawing shows of the interaction: hover and a held button.
struct PaintState {
    std::optional<Point> cursor;           // unset while the pointer is outside the window
    const detail::Node* pressed = nullptr; // the button being held down
    Size window;
};

struct PaintItem {
    const LayoutNode* node = nullptr;
    bool menu = false;      // the open menu of the pick list `node`
    Color text_color;       // for text: the colour of the enclosing button's label
    Rectangle ink;          // holds every pixel the item may touch, window coordinates
    Rectangle whole;        // a repaint takes this whole: its text or canvas (empty for others)
    std::uint64_t look = 0; // changes whenever the item's pixels would
    Geometry drawing;       // a canvas's drawing, recorded once for look and paint
    Rectangle clip;         // a canvas's drawing area
};

std::vector<PaintItem> paint_items(const LayoutNode& root, const PaintState& state);

// Whether the pointer hovers an element laid out at bounds.
inline bool hovered(const PaintState& state, Rectangle bounds) {
    return state.cursor && bounds.contains(*state.cursor);
}

// The look each interactive element shows in the given state; the painter and
// the looks of the items both take them from here.
const ButtonAppearance& button_appearance(const LayoutNode& n, const detail::ButtonData& d, const PaintState& state);
const RadioAppearance& radio_appearance(const LayoutNode& n, const detail::RadioData& d, const PaintState& state);
const PickListAppearance& pick_list_appearance(const LayoutNode& n, const detail::PickListData& d,
                                               const PaintState& state);
const KnobAppearance& knob_appearance(const LayoutNode& n, const detail::KnobData& d, const PaintState& state);
const TickMarkAppearance& tick_appearance(const TickMark& mark, const TickMarkStyle& style);
// How far a knob's tick dots reach out past its rim (0 without any).
float tick_reach(const detail::KnobData& d);
// The menu entry drawn lit: the one under the pointer, else the chosen one.
std::optional<std::size_t> lit_menu_entry(const LayoutNode& pick_list, const PaintState& state);
// The area a canvas draws into: its bounds grown by its overflow.
Rectangle canvas_area(const LayoutNode& n, const detail::CanvasData& d);

} // namespace quenmira::toolkit
