/*
 * Draws a list of paint items with cairo. For each item whose ink meets the requested area,
 * paint_item picks a function by the menu flag or the type of the element's data, and that
 * function draws straight to the context in window coordinates. Radio circles, knob faces and
 * canvas stamps go through paint_sprite under a hash of their look, with a callback that draws the
 * picture. Canvas commands are replayed by paint_commands, which can come back to itself through
 * stamps. The helpers share the context's current path, so each leaves it empty for the next one.
 */
#include "gui/toolkit/painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "gui/toolkit/font_registry.hpp"
#include "gui/toolkit/look_hash.hpp"
#include "gui/toolkit/pick_list_menu.hpp"
#include "gui/toolkit/sprite_cache.hpp"
#include "gui/toolkit/text_lines.hpp"

namespace quenmira::toolkit {
namespace {

void set_color(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Only adds the outline to the path; the caller fills or strokes it. A radius above half the
// shorter side is cut down to that, which makes a pill or a circle.
void rounded_rectangle(cairo_t* cr, Rectangle r, float radius) {
    radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) / 2.0f);
    if (radius <= 0.0f) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        return;
    }
    const double pi = std::numbers::pi;
    // Starts a new subpath, since cairo_arc would otherwise draw a line from an existing current
    // point to the first corner. Between the corners that same behaviour supplies the straight
    // sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.right() - radius, r.y + radius, radius, -pi / 2.0, 0.0);
    cairo_arc(cr, r.right() - radius, r.bottom() - radius, radius, 0.0, pi / 2.0);
    cairo_arc(cr, r.x + radius, r.bottom() - radius, radius, pi / 2.0, pi);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, pi, 3.0 * pi / 2.0);
    cairo_close_path(cr);
}

// Background, then a border inside the rectangle's edges.
void paint_box(cairo_t* cr, Rectangle r, std::optional<Color> background, float border_width, Color border,
               float radius) {
    if (background && background->a > 0.0f) {
        rounded_rectangle(cr, r, radius);
        set_color(cr, *background);
        cairo_fill(cr);
    }
    if (border_width > 0.0f && border.a > 0.0f) {
        // A stroke is centred on its path, so the path moves in by half the width to keep the
        // border inside. For 100 by 40 with a border of 2 the path is 98 by 38, and a radius of 8
        // becomes 7.
        const float half = border_width / 2.0f;
        rounded_rectangle(cr, {r.x + half, r.y + half, r.width - border_width, r.height - border_width},
                          std::max(radius - half, 0.0f));
        cairo_set_line_width(cr, border_width);
        set_color(cr, border);
        cairo_stroke(cr);
    }
}

// One line of text with the top of its line box at top.
void show_line(cairo_t* cr, std::string_view line, float x, float top, float size, FontFace face, Color color) {
    if (line.empty() || color.a <= 0.0f) {
        return;
    }
    cairo_set_font_face(cr, detail::cairo_face(face));
    cairo_set_font_size(cr, em_size(size, face));
    set_color(cr, color);
    // cairo places text by its baseline, so the top of the line box is converted first.
    cairo_move_to(cr, x, top + baseline_offset(size, face));
    // The view need not end in a null character, which cairo_show_text requires, hence the copy.
    const std::string text(line);
    cairo_show_text(cr, text.c_str());
    // cairo_show_text leaves a current point behind the text; clearing it keeps the next arc from
    // being joined to it.
    cairo_new_path(cr);
}

// Text lines placed in box by the alignments.
void show_text_in(cairo_t* cr, std::string_view content, Rectangle box, float size, FontFace face, Color color,
                  Alignment align_x, Alignment align_y) {
    int lines = 0;
    // Lines are counted in a first run because the vertical alignment needs the height of the
    // whole block before the first line is drawn.
    for_each_line(content, [&](std::string_view) { ++lines; });
    float top = box.y + (box.height - static_cast<float>(lines) * size) * align_fraction(align_y);
    for_each_line(content, [&](std::string_view line) {
        const float width = text_width(line, size, face);
        // Each line is aligned by its own width. The arithmetic has to agree with text_ink in the
        // paint items, or glyphs could land outside the recorded ink.
        show_line(cr, line, box.x + (box.width - width) * align_fraction(align_x), top, size, face, color);
        top += size;
    });
}

void build_path(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    for (const PathSegment& s : path.segments()) {
        switch (s.kind) {
        case PathSegment::Kind::MoveTo: cairo_move_to(cr, s.a.x, s.a.y); break;
        case PathSegment::Kind::LineTo: cairo_line_to(cr, s.a.x, s.a.y); break;
        case PathSegment::Kind::CubicTo: cairo_curve_to(cr, s.a.x, s.a.y, s.b.x, s.b.y, s.c.x, s.c.y); break;
        case PathSegment::Kind::Circle:
            // Keeps the circle apart from the segments before it; without a new subpath a line
            // would run from the last point to its rightmost point.
            cairo_new_sub_path(cr);
            cairo_arc(cr, s.a.x, s.a.y, s.radius, 0.0, 2.0 * std::numbers::pi);
            cairo_close_path(cr);
            break;
        case PathSegment::Kind::Close: cairo_close_path(cr); break;
        }
    }
}

void paint_button(cairo_t* cr, const LayoutNode& n, const detail::ButtonData& d, const PaintState& state) {
    const ButtonAppearance& a = button_appearance(n, d, state);
    // The shadow is drawn first so that the button covers it; without an offset it is left out.
    if (a.shadow_offset != Point{}) {
        Rectangle shadow = n.bounds;
        shadow.x += a.shadow_offset.x;
        shadow.y += a.shadow_offset.y;
        rounded_rectangle(cr, shadow, a.border_radius);
        set_color(cr, a.shadow_color);
        cairo_fill(cr);
    }
    paint_box(cr, n.bounds, a.background, a.border_width, a.border_color, a.border_radius);
}

// A filled circle with its border drawn inside the radius.
void paint_disc(cairo_t* cr, Point c, float radius, Color fill, float border_width, Color border_color) {
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, radius, 0.0, 2.0 * std::numbers::pi);
    set_color(cr, fill);
    cairo_fill(cr);
    if (border_width > 0.0f) {
        // The fill above has consumed the path, so this arc stands alone. Its radius shrinks by
        // half the border for the same reason as in paint_box.
        cairo_arc(cr, c.x, c.y, radius - border_width / 2.0f, 0.0, 2.0 * std::numbers::pi);
        cairo_set_line_width(cr, border_width);
        set_color(cr, border_color);
        cairo_stroke(cr);
    }
}

void paint_radio(cairo_t* cr, const LayoutNode& n, const detail::RadioData& d, const PaintState& state) {
    const RadioAppearance& a = radio_appearance(n, d, state);
    const float radius = d.circle_size / 2.0f;
    const Point c{n.bounds.x + radius, n.bounds.y + n.bounds.height / 2.0f};
    // The circle is one of a few looks: copied from a picture of it.
    LookHash circle;
    // The tag separates these keys from those of knob faces. It is wrapped in a string view
    // because a bare literal is a pointer and would choose the bool overload of add.
    circle.add(std::string_view("radio circle"));
    circle.add(a.background);
    circle.add(a.border_width);
    circle.add(a.border_color);
    circle.add(a.dot_color);
    circle.add(radius);
    circle.add(d.selected);
    // One pixel more for antialiasing: a circle of radius 8 gets a square of 18 by 18.
    const float extent = radius + 1.0f;
    // The key holds no position, so equal circles anywhere in the window share it. What the
    // callback draws must depend only on values in the key, apart from the place.
    paint_sprite(cr, circle.value(), {c.x - extent, c.y - extent, 2.0f * extent, 2.0f * extent}, [&](cairo_t* own) {
        paint_disc(own, c, radius, a.background, a.border_width, a.border_color);
        if (d.selected) {
            cairo_arc(own, c.x, c.y, radius / 2.0f, 0.0, 2.0 * std::numbers::pi);
            set_color(own, a.dot_color);
            cairo_fill(own);
        }
    });
    const float label_x = n.bounds.x + d.circle_size + d.spacing;
    // The label is drawn directly and without clipping, so it may run past the element.
    show_line(cr, d.label, label_x, n.bounds.y + (n.bounds.height - d.text_size) / 2.0f, d.text_size, d.face,
              a.text_color);
}

void paint_pick_list(cairo_t* cr, const LayoutNode& n, const detail::PickListData& d, const PaintState& state) {
    const PickListAppearance& a = pick_list_appearance(n, d, state);
    paint_box(cr, n.bounds, a.background, a.border_width, a.border_color, a.border_radius);
    const Padding& pad = n.node->padding;
    const float icon = d.text_size * a.icon_size_factor;
    const std::string& label = d.selected && *d.selected < d.options.size() ? d.options[*d.selected] : d.placeholder;
    cairo_save(cr);
    // The clip ends where the arrow begins, so a long label is cut off instead of running under
    // it. In a box too narrow for both the width stops at zero.
    cairo_rectangle(cr, n.bounds.x + pad.left, n.bounds.y, std::max(n.bounds.width - pad.horizontal() - icon, 0.0f),
                    n.bounds.height);
    cairo_clip(cr);
    show_line(cr, label, n.bounds.x + pad.left, n.bounds.y + (n.bounds.height - d.text_size) / 2.0f, d.text_size,
              d.face, a.text_color);
    // A cairo clip can only be narrowed, so restoring the saved state is what lets the arrow be
    // drawn.
    cairo_restore(cr);
    // The drop-down arrow: a triangle pointing down at the right edge.
    const float right = n.bounds.right() - pad.right;
    const float middle = n.bounds.y + n.bounds.height / 2.0f;
    cairo_new_path(cr);
    // The triangle is as wide as icon and half as high: an icon of 12 spans 12 by 6 around the
    // middle of the box.
    cairo_move_to(cr, right - icon, middle - icon / 4.0f);
    cairo_line_to(cr, right, middle - icon / 4.0f);
    cairo_line_to(cr, right - icon / 2.0f, middle + icon / 4.0f);
    cairo_close_path(cr);
    set_color(cr, a.text_color);
    cairo_fill(cr);
}

// Paints the background first, then the clipped entries, column lines and scrollbar, and the
// border last, so that highlighted cells cannot cover it.
void paint_menu(cairo_t* cr, const LayoutNode& n, const PaintState& state) {
    const auto& d = std::get<detail::PickListData>(n.node->data);
    const MenuAppearance& a = d.style.menu;
    const MenuGeometry g = PickListBehaviour::geometry(n, state.window);
    paint_box(cr, g.bounds, a.background, 0.0f, a.border_color, 0.0f);
    const std::optional<std::size_t> highlighted = lit_menu_entry(n, state);
    const Padding& pad = n.node->padding;
    cairo_save(cr);
    cairo_rectangle(cr, g.entries.x, g.entries.y, g.entries.width, g.entries.height);
    cairo_clip(cr);
    for (std::size_t i = 0; i < d.options.size(); ++i) {
        const Rectangle cell = PickListBehaviour::entry_cell(n, g, i);
        // Skips cells scrolled out of view; the clip would hide them anyway, but their text need
        // not be drawn.
        if (cell.bottom() <= g.entries.y || cell.y > g.entries.bottom()) {
            continue;
        }
        const bool lit = highlighted && *highlighted == i;
        if (lit) {
            cairo_rectangle(cr, cell.x, cell.y, cell.width, cell.height);
            set_color(cr, a.selected_background);
            cairo_fill(cr);
        }
        // The text starts where the box's label does, in each column alike.
        const float column_left = g.bounds.x + (cell.x - g.entries.x);
        show_line(cr, d.options[i], column_left + pad.left, cell.y + pad.top, d.text_size, d.face,
                  lit ? a.selected_text_color : a.text_color);
    }
    // Columns side by side are parted by a line of the border's colour.
    for (float x = g.entries.x + g.column_width; x < g.entries.right() - 1.0f; x += g.column_width) {
        // Rounding down to a whole coordinate keeps the one-unit line from being smeared over two.
        cairo_rectangle(cr, std::floor(x), g.entries.y, 1.0f, g.entries.height);
        set_color(cr, a.border_color);
        cairo_fill(cr);
    }
    // The scrollbar appears only if there is something to scroll, drawn one unit smaller than the
    // thumb on each side.
    if (g.max_scroll > 0.0f) {
        rounded_rectangle(cr, {g.thumb.x + 1.0f, g.thumb.y + 1.0f, g.thumb.width - 2.0f, g.thumb.height - 2.0f},
                          3.0f);
        set_color(cr, a.scrollbar_color);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    paint_box(cr, g.bounds, std::nullopt, a.border_width, a.border_color, 0.0f);
}

// Screen angle (radians, clockwise from +x) of a knob position: 0.0 points
// 30 degrees left of straight down, 1.0 30 degrees right of it, over the top.
double knob_angle(float position) {
    // The middle position 0.5 gives 270 degrees, straight up, since y grows downwards.
    return (120.0 + 300.0 * static_cast<double>(position)) * std::numbers::pi / 180.0;
}

// Tick dots, disc and border: all of a knob but its notch.
void paint_knob_face(cairo_t* cr, Point c, float r, const detail::KnobData& d, const KnobAppearance& a) {
    for (const TickMark& mark : d.tick_marks) {
        const TickMarkAppearance& t = tick_appearance(mark, d.tick_style);
        // Marks outside 0.0-1.0 are drawn at the nearer end of the scale.
        const double angle = knob_angle(std::clamp(mark.position, 0.0f, 1.0f));
        const double distance = r + d.tick_style.offset;
        cairo_new_path(cr);
        cairo_arc(cr, c.x + distance * std::cos(angle), c.y + distance * std::sin(angle), t.diameter / 2.0, 0.0,
                  2.0 * std::numbers::pi);
        set_color(cr, t.color);
        cairo_fill(cr);
    }
    // Drawn after the dots, so the disc covers any part of them that reaches inside the rim.
    paint_disc(cr, c, r, a.fill, a.border_width, a.border_color);
}

// The face stays as it is while the knob turns, so it is copied from a
// picture made once per look; only the notch is drawn each time.
void paint_knob(cairo_t* cr, const LayoutNode& n, const detail::KnobData& d, const PaintState& state) {
    const Point c = n.bounds.center();
    const float r = std::min(n.bounds.width, n.bounds.height) / 2.0f;
    const KnobAppearance& a = knob_appearance(n, d, state);
    // The key must hold whatever paint_knob_face reads, or a changed knob would show an old
    // picture. The knob's own position is left out on purpose: turning it must not ask for a new
    // one.
    LookHash face;
    face.add(std::string_view("knob face"));
    face.add(a.fill);
    face.add(a.border_width);
    face.add(a.border_color);
    face.add(r);
    face.add(d.tick_style.offset);
    for (const TickMark& mark : d.tick_marks) {
        const TickMarkAppearance& t = tick_appearance(mark, d.tick_style);
        face.add(mark.position);
        face.add(t.diameter);
        face.add(t.color);
    }
    const float extent = r + tick_reach(d) + 1.0f; // room for antialiasing
    paint_sprite(cr, face.value(), {c.x - extent, c.y - extent, 2.0f * extent, 2.0f * extent},
                 [&](cairo_t* own) { paint_knob_face(own, c, r, d, a); });

    const double angle = knob_angle(d.state->position());
    // The notch runs from inner to outer along the angle. With a radius of 14, a border of 1 and a
    // notch length of 0.5, outer is 11 and inner 4; a longer notch stops at the centre.
    const double outer = r - a.border_width - 2.0;
    const double inner = std::max(outer - r * a.notch_length, 0.0);
    cairo_move_to(cr, c.x + inner * std::cos(angle), c.y + inner * std::sin(angle));
    cairo_line_to(cr, c.x + outer * std::cos(angle), c.y + outer * std::sin(angle));
    cairo_set_line_width(cr, a.notch_width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set_color(cr, a.notch_color);
    cairo_stroke(cr);
    // Puts back cairo's default cap, because strokes elsewhere do not set one and would come out
    // rounded.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void paint_rule(cairo_t* cr, const LayoutNode& n, const detail::RuleData& d) {
    const RuleStyle& s = d.style;
    const Rectangle b = n.bounds;
    if (d.vertical) {
        const float length = b.height * s.fill_fraction;
        // Rounding puts the long edge on a whole coordinate for a sharp line: 11.5 becomes 12. The
        // length is scaled by fill_fraction and centred, so the gaps at both ends are equal.
        const float left = std::round(b.x + b.width / 2.0f - s.thickness / 2.0f);
        cairo_rectangle(cr, left, b.y + (b.height - length) / 2.0f, s.thickness, length);
    } else {
        const float length = b.width * s.fill_fraction;
        const float top = std::round(b.y + b.height / 2.0f - s.thickness / 2.0f);
        cairo_rectangle(cr, b.x + (b.width - length) / 2.0f, top, length, s.thickness);
    }
    set_color(cr, s.color);
    cairo_fill(cr);
}

// Declared ahead because paint_stamp and paint_commands call each other.
void paint_commands(cairo_t* cr, const std::vector<DrawCommand>& commands, Point origin);

// The stamp's extent is relative to the point where it is put, so it is shifted by at. The key
// does not depend on that point, so repeated stamps share one picture.
void paint_stamp(cairo_t* cr, const Stamp& stamp, Point at) {
    const Rectangle e = stamp.extent();
    paint_sprite(cr, stamp.key(), {at.x + e.x, at.y + e.y, e.width, e.height},
                 [&](cairo_t* own) { paint_commands(own, stamp.drawing().commands(), at); });
}

// Replays canvas commands with the canvas's top-left corner at origin.
void paint_commands(cairo_t* cr, const std::vector<DrawCommand>& commands, Point origin) {
    cairo_save(cr);
    // Commands use coordinates relative to the canvas; the translation moves them into place, and
    // the restore at the end undoes it for later items.
    cairo_translate(cr, origin.x, origin.y);
    for (const DrawCommand& command : commands) {
        std::visit(
            [cr](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillCommand>) {
                    build_path(cr, c.path);
                    set_color(cr, c.color);
                    cairo_fill(cr);
                } else if constexpr (std::is_same_v<T, StrokeCommand>) {
                    build_path(cr, c.path);
                    cairo_set_line_width(cr, c.stroke.width);
                    set_color(cr, c.stroke.color);
                    cairo_stroke(cr);
                } else if constexpr (std::is_same_v<T, StampCommand>) {
                    paint_stamp(cr, *c.stamp, c.at);
                } else {
                    const CanvasText& t = c.text;
                    int lines = 0;
                    float width = 0.0f;
                    for_each_line(t.content, [&](std::string_view line) {
                        ++lines;
                        width = std::max(width, text_width(line, t.size, t.face));
                    });
                    const float height = static_cast<float>(lines) * t.size;
                    // The position is an anchor within the text block: a block 40 wide at x = 100
                    // with a fraction of 0.5 starts at 80.
                    const Rectangle box{t.position.x - width * align_fraction(t.horizontal),
                                        t.position.y - height * align_fraction(t.vertical), width, height};
                    // The box is exactly as high as the text, so vertical alignment is already
                    // settled. The horizontal one still places shorter lines within the widest.
                    show_text_in(cr, t.content, box, t.size, t.face, t.color, t.horizontal, Alignment::Start);
                }
            },
            command);
    }
    cairo_restore(cr);
}

// A canvas draws only inside its area, whatever its program asks for.
void paint_canvas(cairo_t* cr, const PaintItem& item) {
    cairo_save(cr);
    cairo_rectangle(cr, item.clip.x, item.clip.y, item.clip.width, item.clip.height);
    cairo_clip(cr);
    // The origin is the corner of the bounds and not of the clip, so a canvas with overflow
    // reaches its left and top margins with negative coordinates.
    paint_commands(cr, item.drawing.commands(), item.node->bounds.position());
    cairo_restore(cr);
}

void paint_item(cairo_t* cr, const PaintItem& item, const PaintState& state) {
    const LayoutNode& n = *item.node;
    // Asked before the type, since a menu item refers to a pick list and would otherwise be
    // painted as its closed box.
    if (item.menu) {
        paint_menu(cr, n, state);
        return;
    }
    std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, detail::ContainerData>) {
                paint_box(cr, n.bounds, d.style.background, d.style.border_width, d.style.border_color,
                          d.style.border_radius);
            } else if constexpr (std::is_same_v<T, detail::TextData>) {
                // The item's colour is the one inherited from an enclosing button, used when the
                // text sets none.
                show_text_in(cr, d.content, n.bounds, d.size, d.face, d.color.value_or(item.text_color), d.align_x,
                             d.align_y);
            } else if constexpr (std::is_same_v<T, detail::ButtonData>) {
                paint_button(cr, n, d, state);
            } else if constexpr (std::is_same_v<T, detail::RadioData>) {
                paint_radio(cr, n, d, state);
            } else if constexpr (std::is_same_v<T, detail::PickListData>) {
                paint_pick_list(cr, n, d, state);
            } else if constexpr (std::is_same_v<T, detail::KnobData>) {
                paint_knob(cr, n, d, state);
            } else if constexpr (std::is_same_v<T, detail::CanvasData>) {
                paint_canvas(cr, item);
            } else if constexpr (std::is_same_v<T, detail::RuleData>) {
                paint_rule(cr, n, d);
            }
        },
        n.node->data);
}

} // namespace

// The state should be the one the items were collected with, because appearances are looked up
// again here. Items are painted in list order and in full, as this function sets no clip to area
// itself.
void paint_items(cairo_t* cr, const std::vector<PaintItem>& items, const PaintState& state, Rectangle area) {
    cairo_set_font_options(cr, detail::text_options());
    for (const PaintItem& item : items) {
        if (item.ink.intersects(area)) {
            paint_item(cr, item, state);
        }
    }
}

} // namespace quenmira::toolkit
