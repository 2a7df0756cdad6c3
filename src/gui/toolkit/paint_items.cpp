/*
 * Walks a laid-out tree and records, parent before child, what has to be painted, where it may
 * touch the window and a hash of its look. Collector::visit starts each hash with the element's
 * kind and bounds, and the look_of overload for its data adds the rest and appends the item. An
 * open pick-list menu is appended after the walk, so it is painted over the tree. The appearance
 * functions below are shared with the painter, which keeps the hash and the pixels in step. Items
 * point into the layout tree, so that tree must outlive them.
 */
#include "gui/toolkit/paint_items.hpp"

#include <algorithm>
#include <string_view>

#include "gui/toolkit/look_hash.hpp"
#include "gui/toolkit/pick_list_menu.hpp"
#include "gui/toolkit/text_lines.hpp"

namespace quenmira::toolkit {
namespace {

// Antialiasing reaches into the pixels next to an edge.
constexpr float edge_margin = 1.0f;

// Where text lines placed in box by the alignments land, grown by what glyphs
// may overhang their advance and line box.
Rectangle text_ink(std::string_view content, Rectangle box, float size, FontFace face, Alignment align_x,
                   Alignment align_y) {
    int lines = 0;
    // Starting from the box's own edges makes the result at least as wide as the box; longer lines
    // widen it. A line of 140 in a box of 100 at a fraction of 0.5 starts 20 left of the box and
    // ends 20 right of it.
    float left = box.x;
    float right = box.right();
    for_each_line(content, [&](std::string_view line) {
        ++lines;
        const float width = text_width(line, size, face);
        const float x = box.x + (box.width - width) * align_fraction(align_x);
        left = std::min(left, x);
        right = std::max(right, x + width);
    });
    const float height = static_cast<float>(lines) * size;
    const float top = box.y + (box.height - height) * align_fraction(align_y);
    // For a text size of 16 the margin is 4 for the glyphs plus 1 for antialiasing, 5 on each
    // side.
    return Rectangle{left, top, right - left, height}.expanded(0.25f * size + edge_margin);
}

struct Collector {
    const PaintState& state;
    std::vector<PaintItem>& items;

    // Reads the hash at the moment of the call, so whatever belongs to the look must have been
    // added to h before.
    void add(const LayoutNode& n, Color text_color, Rectangle ink, const LookHash& h, Rectangle whole = {}) {
        PaintItem item;
        item.node = &n;
        item.text_color = text_color;
        item.ink = ink;
        item.whole = whole;
        item.look = h.value();
        items.push_back(std::move(item));
    }

    // Handles the element first and its children after it, which is the painting order. The text
    // colour is passed down unchanged unless look_of replaces it, as a button does.
    void visit(const LayoutNode& n, Color text_color) {
        LookHash h;
        h.add(static_cast<std::uint64_t>(n.node->data.index()));
        h.add(n.bounds);
        Color children_text = text_color;
        std::visit([&](const auto& d) { look_of(n, d, text_color, h, children_text); }, n.node->data);
        for (const auto& child : n.children) {
            visit(child, children_text);
        }
    }

    // Spaces, rows and columns paint nothing and add no item, but visit still goes on to their
    // children.
    void look_of(const LayoutNode&, const detail::SpaceData&, Color, LookHash&, Color&) {}
    void look_of(const LayoutNode&, const detail::FlexData&, Color, LookHash&, Color&) {}

    // Every element but spaces, rows and columns is an item, also while it
    // shows nothing (a transparent text), so a tree built again from the same
    // view lists the same items in the same places.
    void look_of(const LayoutNode& n, const detail::ContainerData& d, Color text_color, LookHash& h, Color&) {
        // A missing background and a fully transparent one paint alike, so they share a hash.
        h.add(d.style.background.value_or(Color::transparent()));
        h.add(d.style.border_color);
        h.add(d.style.border_width);
        h.add(d.style.border_radius);
        add(n, text_color, n.bounds.expanded(edge_margin), h);
    }

    void look_of(const LayoutNode& n, const detail::TextData& d, Color text_color, LookHash& h, Color&) {
        h.add(d.content);
        h.add(d.size);
        h.add(d.face);
        // The resolved colour is hashed. When hovering a button changes its text colour, the texts
        // inside that inherit it change their look too.
        h.add(d.color.value_or(text_color));
        h.add(d.align_x);
        h.add(d.align_y);
        const Rectangle ink = text_ink(d.content, n.bounds, d.size, d.face, d.align_x, d.align_y);
        add(n, text_color, ink, h, ink);
    }

    void look_of(const LayoutNode& n, const detail::ButtonData& d, Color text_color, LookHash& h,
                 Color& children_text) {
        const ButtonAppearance& a = button_appearance(n, d, state);
        h.add(a);
        // Takes effect for the children because visit calls look_of before it descends.
        children_text = a.text_color;
        Rectangle shadow = n.bounds;
        shadow.x += a.shadow_offset.x;
        shadow.y += a.shadow_offset.y;
        // The shadow lies outside the bounds, so the ink spans both; with a zero offset the two
        // rectangles coincide.
        add(n, text_color, united(n.bounds, shadow).expanded(edge_margin), h);
    }

    void look_of(const LayoutNode& n, const detail::RadioData& d, Color text_color, LookHash& h, Color&) {
        const RadioAppearance& a = radio_appearance(n, d, state);
        h.add(a);
        h.add(d.label);
        h.add(d.selected);
        h.add(d.circle_size);
        h.add(d.spacing);
        h.add(d.text_size);
        h.add(d.face);
        // The label may run past the element's width.
        const float label_x = n.bounds.x + d.circle_size + d.spacing;
        // The label's box has the measured width of the text, so its ink follows the text and not
        // the element.
        const Rectangle label{label_x, n.bounds.y, text_width(d.label, d.text_size, d.face), n.bounds.height};
        const Rectangle circle{n.bounds.x, n.bounds.y, d.circle_size, n.bounds.height};
        const Rectangle label_ink =
            text_ink(d.label, label, d.text_size, d.face, Alignment::Start, Alignment::Center);
        // The ink holds element, circle and label, while the part to be repainted whole is just
        // the label.
        add(n, text_color, united(united(n.bounds, circle).expanded(edge_margin), label_ink), h, label_ink);
    }

    void look_of(const LayoutNode& n, const detail::PickListData& d, Color text_color, LookHash& h, Color&) {
        h.add(pick_list_appearance(n, d, state));
        // Hashes the label shown, with the same test as the painter: a selection past the end of
        // the options shows the placeholder.
        h.add(d.selected.has_value() && *d.selected < d.options.size() ? std::string_view(d.options[*d.selected])
                                                                       : std::string_view(d.placeholder));
        h.add(d.text_size);
        h.add(d.face);
        h.add(n.node->padding);
        // The label is clipped inside the box when painted, so the bounds with their margin are
        // enough.
        const Rectangle ink = n.bounds.expanded(edge_margin);
        add(n, text_color, ink, h, ink);
    }

    void look_of(const LayoutNode& n, const detail::KnobData& d, Color text_color, LookHash& h, Color&) {
        h.add(knob_appearance(n, d, state));
        // The position turns the notch, so each change of it changes the look.
        h.add(d.state->position());
        for (const TickMark& t : d.tick_marks) {
            h.add(t.position);
            h.add(tick_appearance(t, d.tick_style));
        }
        // Tick dots sit outside the rim, so the ink grows by their reach.
        add(n, text_color, n.bounds.expanded(tick_reach(d) + edge_margin), h);
    }

    void look_of(const LayoutNode& n, const detail::CanvasData& d, Color text_color, LookHash& h, Color&) {
        // The program draws here once and its commands are kept in the item, so the painter
        // replays what was hashed without calling draw again.
        Frame frame(n.bounds.size());
        d.program->draw(frame, n.bounds);
        Geometry drawing = std::move(frame).into_geometry();
        const Rectangle area = canvas_area(n, d);
        h.add(area);
        h.add(drawing.commands());
        add(n, text_color, area.expanded(edge_margin), h, area);
        // The commands are moved only after they were hashed. The add call has just appended this
        // canvas's item, so items.back() is the right one.
        items.back().drawing = std::move(drawing);
        items.back().clip = area;
    }

    void look_of(const LayoutNode& n, const detail::RuleData& d, Color text_color, LookHash& h, Color&) {
        h.add(d.vertical);
        h.add(d.style.color);
        h.add(d.style.thickness);
        h.add(d.style.fill_fraction);
        add(n, text_color, n.bounds.expanded(edge_margin), h);
    }

    void menu(const LayoutNode& n) {
        const auto& d = std::get<detail::PickListData>(n.node->data);
        const MenuGeometry g = PickListBehaviour::geometry(n, state.window);
        LookHash h;
        h.add(g.bounds);
        h.add(d.style.menu);
        h.add(PickListBehaviour::scroll_offset(*d.state));
        // With nothing lit the number of options is hashed, a value that no valid entry index can
        // have.
        h.add(static_cast<std::uint64_t>(lit_menu_entry(n, state).value_or(d.options.size())));
        h.add(d.text_size);
        h.add(d.face);
        h.add(n.node->padding);
        h.add(d.column_width);
        for (const std::size_t start : d.column_starts) {
            h.add(static_cast<std::uint64_t>(start));
        }
        for (const std::string& option : d.options) {
            h.add(option);
        }
        add(n, Color::black(), g.bounds.expanded(edge_margin), h, g.bounds);
        // The item points at the pick list, which already has an item for its box; this flag tells
        // the painter which of the two to draw.
        items.back().menu = true;
    }
};

} // namespace

// The pressed look needs the pointer to be over the button as well: a held button goes back to
// idle when the pointer leaves it. The returned reference points into the element's style, as in
// the functions that follow.
const ButtonAppearance& button_appearance(const LayoutNode& n, const detail::ButtonData& d, const PaintState& state) {
    const bool over = hovered(state, n.bounds);
    return (state.pressed == n.node && over) ? d.style.pressed : over ? d.style.hovered : d.style.idle;
}

const RadioAppearance& radio_appearance(const LayoutNode& n, const detail::RadioData& d, const PaintState& state) {
    return hovered(state, n.bounds) ? d.style.hovered : d.style.idle;
}

const PickListAppearance& pick_list_appearance(const LayoutNode& n, const detail::PickListData& d,
                                               const PaintState& state) {
    return hovered(state, n.bounds) ? d.style.hovered : d.style.closed;
}

// Dragging comes before hovering, so a turning knob keeps its dragged look when the pointer runs
// off it.
const KnobAppearance& knob_appearance(const LayoutNode& n, const detail::KnobData& d, const PaintState& state) {
    return d.state->is_dragging() ? d.style.dragged : hovered(state, n.bounds) ? d.style.hovered : d.style.idle;
}

const TickMarkAppearance& tick_appearance(const TickMark& mark, const TickMarkStyle& style) {
    return mark.tier == TickTier::One   ? style.tier_one
           : mark.tier == TickTier::Two ? style.tier_two
                                        : style.tier_three;
}

// Measures to the outer edge of the farthest dot: an offset of 4 and a diameter of 3 reach 5.5.
// Dots that stay inside the rim give 0.
float tick_reach(const detail::KnobData& d) {
    float reach = 0.0f;
    for (const TickMark& mark : d.tick_marks) {
        reach = std::max(reach, d.tick_style.offset + tick_appearance(mark, d.tick_style).diameter / 2.0f);
    }
    return reach;
}

// Over the entries the answer of entry_at stands as it is; the chosen entry counts while the
// pointer is elsewhere or outside the window.
std::optional<std::size_t> lit_menu_entry(const LayoutNode& pick_list, const PaintState& state) {
    const auto& d = std::get<detail::PickListData>(pick_list.node->data);
    if (state.cursor && PickListBehaviour::geometry(pick_list, state.window).entries.contains(*state.cursor)) {
        return PickListBehaviour::entry_at(pick_list, state.window, *state.cursor);
    }
    return d.selected;
}

// Bounds at (10, 10) of 100 by 50 with an overflow of 5 on each side give (5, 5) and 110 by 60.
Rectangle canvas_area(const LayoutNode& n, const detail::CanvasData& d) {
    const Padding& o = d.overflow;
    return {n.bounds.x - o.left, n.bounds.y - o.top, n.bounds.width + o.horizontal(), n.bounds.height + o.vertical()};
}

std::vector<PaintItem> paint_items(const LayoutNode& root, const PaintState& state) {
    std::vector<PaintItem> items;
    // A layout node without an element has nothing to visit, and visit would dereference the null
    // pointer.
    if (root.node == nullptr) {
        return items;
    }
    Collector collector{state, items};
    collector.visit(root, Color::black());
    if (const LayoutNode* pick_list = find_open_pick_list(root)) {
        collector.menu(*pick_list);
    }
    return items;
}

} // namespace quenmira::toolkit
