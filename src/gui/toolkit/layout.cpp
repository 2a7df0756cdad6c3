/*
 * Turns an element tree into a tree of sized and positioned nodes. First lay goes down the
 * elements with the limits their parents offer and hands each one to leaf, lay_box or lay_flex;
 * these return nodes whose children are placed relative to the parent's top-left corner. Once the
 * whole tree has sizes, place adds up the parents' positions from the root down, which gives
 * window coordinates. Within a step, constrain narrows the offered limits by the element's own
 * lengths and resolve settles the final size. The finders at the end search the finished tree and
 * return pointers into it.
 */
#include "gui/toolkit/layout.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include "gui/toolkit/text_lines.hpp"

namespace quenmira::toolkit {
namespace {

using detail::Node;

constexpr float unbounded = std::numeric_limits<float>::infinity();

// The range of sizes a parent offers on each axis. Equal minimum and maximum pin a filling or
// shrinking child to that size; a fixed length overrides both.
struct Limits {
    float min_width = 0.0f;
    float max_width = unbounded;
    float min_height = 0.0f;
    float max_height = unbounded;
};

bool is_fill(Length l) { return l.kind == Length::Kind::Fill; }

// A shrinking row, column or container whose child fills an axis fills that
// axis itself, so that "fill" reaches through the containers around it.
Length effective(const Node& node, bool horizontal) {
    const Length own = horizontal ? node.width : node.height;
    if (own.kind == Length::Kind::Shrink && (horizontal ? node.fills_width : node.fills_height)) {
        // The length handed out is a plain Length::fill(), so in a row or column this wrapper
        // competes with that portion, whatever fill value its child carries.
        return Length::fill();
    }
    return own;
}

// Narrows the offered range by the element's own lengths. A fixed length replaces the range even
// beyond its maximum: 200 wide in an offer of 150 stays 200. A fill lifts the minimum to the
// maximum if that is finite, and a shrink leaves the range as it came.
Limits constrain(Limits l, Length width, Length height) {
    if (width.kind == Length::Kind::Fixed) {
        l.min_width = l.max_width = width.value;
    } else if (is_fill(width) && l.max_width < unbounded) {
        l.min_width = l.max_width;
    }
    if (height.kind == Length::Kind::Fixed) {
        l.min_height = l.max_height = height.value;
    } else if (is_fill(height) && l.max_height < unbounded) {
        l.min_height = l.max_height;
    }
    return l;
}

float resolve(Length length, float intrinsic, float min, float max) {
    switch (length.kind) {
    case Length::Kind::Fixed: return length.value;
    // Filling an endless axis has no meaning, so the element falls back to the size of its content
    // there.
    case Length::Kind::Fill: return max < unbounded ? max : intrinsic;
    case Length::Kind::Shrink: break;
    }
    // The inner std::max keeps the bounds in order, because std::clamp is undefined when the lower
    // bound exceeds the upper.
    return std::clamp(intrinsic, min, std::max(min, max));
}

// The minimum drops to zero so that a child may be smaller than its box, which leaves room for
// alignment. Padding larger than the box gives a maximum of zero instead of a negative one.
Limits inner(Limits l, Padding p) {
    return {0.0f, std::max(l.max_width - p.horizontal(), 0.0f), 0.0f, std::max(l.max_height - p.vertical(), 0.0f)};
}

// The result is negative when the content is larger than the space: centring 120 in 100 gives -10,
// so the overflow is shared by both sides.
float align_offset(Alignment a, float space, float size) {
    switch (a) {
    case Alignment::Start: return 0.0f;
    case Alignment::Center: return (space - size) / 2.0f;
    case Alignment::End: return space - size;
    }
    return 0.0f;
}

LayoutNode lay(const Element& element, Limits limits);

// Sizes an element without children from the size its content would like; the position stays at
// the origin until the parent sets it.
LayoutNode leaf(const Node& node, Limits limits, Size intrinsic) {
    LayoutNode out;
    out.node = &node;
    const Limits own = constrain(limits, node.width, node.height);
    out.bounds.width = resolve(node.width, intrinsic.width, own.min_width, own.max_width);
    out.bounds.height = resolve(node.height, intrinsic.height, own.min_height, own.max_height);
    return out;
}

// Lays out a row or column in three passes: children that do not fill the main axis, then those
// that do, then again those that fill the cross axis. For a row 300 wide with padding 10 on both
// sides, spacing 10 and children of fixed 80, fill 1 and fill 2, main_max is 280, available 260
// and remaining 180, so the fills get 60 and 120.
LayoutNode lay_flex(const Node& node, const detail::FlexData& flex, Limits limits) {
    const bool h = flex.horizontal;
    const Length width = effective(node, true);
    const Length height = effective(node, false);
    const Limits own = constrain(limits, width, height);
    const Padding& pad = node.padding;
    const float pad_main = h ? pad.horizontal() : pad.vertical();
    const float pad_cross = h ? pad.vertical() : pad.horizontal();
    const float main_max = std::max((h ? own.max_width : own.max_height) - pad_main, 0.0f);
    const float cross_max = std::max((h ? own.max_height : own.max_width) - pad_cross, 0.0f);
    const std::size_t count = node.children.size();
    const float spacing_total = count > 1 ? flex.spacing * static_cast<float>(count - 1) : 0.0f;
    // Spacing is taken off before any child is measured, so the gaps keep their size when the
    // children are short of space.
    const float available = std::max(main_max - spacing_total, 0.0f);

    auto main_of = [h](const LayoutNode& n) { return h ? n.bounds.width : n.bounds.height; };
    auto cross_of = [h](const LayoutNode& n) { return h ? n.bounds.height : n.bounds.width; };
    auto limits_for = [h](float main_min, float main_max_, float cross_min, float cross_max_) {
        return h ? Limits{main_min, main_max_, cross_min, cross_max_}
                 : Limits{cross_min, cross_max_, main_min, main_max_};
    };

    LayoutNode out;
    out.node = &node;
    // The passes fill the children out of order, so the slots are made first and out.children[i]
    // keeps matching node.children[i].
    out.children.resize(count);
    float used = 0.0f;
    float portions = 0.0f;
    float cross = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const Node& child = node.children[i].node();
        const Length child_main = effective(child, h);
        if (is_fill(child_main)) {
            portions += child_main.value;
            continue;
        }
        // Earlier children are served first: each one is offered what its predecessors left, down
        // to zero.
        out.children[i] = lay(node.children[i], limits_for(0.0f, std::max(available - used, 0.0f), 0.0f, cross_max));
        used += main_of(out.children[i]);
        // A child that fills the cross axis has just been stretched to cross_max, so counting it
        // would blow up a row or column that should shrink to its other children.
        if (!is_fill(effective(child, !h))) {
            cross = std::max(cross, cross_of(out.children[i]));
        }
    }
    const float remaining = std::max(available - used, 0.0f);
    float filled = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const Node& child = node.children[i].node();
        const Length child_main = effective(child, h);
        if (!is_fill(child_main)) {
            continue;
        }
        // The check avoids a division by zero when the fill values add up to nothing; such
        // children get no space.
        const float share = portions > 0.0f ? remaining * child_main.value / portions : 0.0f;
        // Minimum and maximum are both the share, so the child takes exactly its part on the main
        // axis.
        out.children[i] = lay(node.children[i], limits_for(share, share, 0.0f, cross_max));
        filled += main_of(out.children[i]);
        if (!is_fill(effective(child, !h))) {
            cross = std::max(cross, cross_of(out.children[i]));
        }
    }

    const Length own_cross = h ? height : width;
    float cross_size = cross;
    if (own_cross.kind == Length::Kind::Fixed) {
        cross_size = std::max(own_cross.value - pad_cross, 0.0f);
    } else if (is_fill(own_cross)) {
        cross_size = cross_max < unbounded ? cross_max : cross;
    } else {
        // A shrinking cross axis follows its largest counted child, but not below the minimum
        // demanded from outside.
        cross_size = std::max(cross, std::max((h ? own.min_height : own.min_width) - pad_cross, 0.0f));
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (is_fill(effective(node.children[i].node(), !h))) {
            const float m = main_of(out.children[i]);
            // The cross size is known only now, so the child's whole subtree is laid out a second
            // time. Its main size is pinned to the first result, which keeps the sums in used and
            // filled valid.
            out.children[i] = lay(node.children[i], limits_for(m, m, cross_size, cross_size));
        }
    }

    // Children are packed from the start of the main axis; leftover space stays at the end. Their
    // positions are still relative to this node.
    float cursor = h ? pad.left : pad.top;
    const float cross_start = h ? pad.top : pad.left;
    for (auto& child : out.children) {
        const float c = cross_start + align_offset(flex.align_items, cross_size, cross_of(child));
        child.bounds.x = h ? cursor : c;
        child.bounds.y = h ? c : cursor;
        cursor += main_of(child) + flex.spacing;
    }
    const float content_main = used + filled + spacing_total + pad_main;
    const float content_cross = cross_size + pad_cross;
    out.bounds.width = h ? resolve(width, content_main, own.min_width, own.max_width)
                         : resolve(width, content_cross, own.min_width, own.max_width);
    out.bounds.height = h ? resolve(height, content_cross, own.min_height, own.max_height)
                          : resolve(height, content_main, own.min_height, own.max_height);
    return out;
}

// A container or a button: one child inside padding.
LayoutNode lay_box(const Node& node, Limits limits, Alignment align_x, Alignment align_y) {
    const Length width = effective(node, true);
    const Length height = effective(node, false);
    const Limits own = constrain(limits, width, height);
    const Padding& pad = node.padding;
    LayoutNode out;
    out.node = &node;
    // A box without a child counts as having content of zero size, so it shrinks to its padding.
    LayoutNode content = node.children.empty() ? LayoutNode{} : lay(node.children.front(), inner(own, pad));
    out.bounds.width = resolve(width, content.bounds.width + pad.horizontal(), own.min_width, own.max_width);
    out.bounds.height = resolve(height, content.bounds.height + pad.vertical(), own.min_height, own.max_height);
    // Alignment needs the final size of the box, so it follows resolve.
    content.bounds.x = pad.left + align_offset(align_x, out.bounds.width - pad.horizontal(), content.bounds.width);
    content.bounds.y = pad.top + align_offset(align_y, out.bounds.height - pad.vertical(), content.bounds.height);
    if (!node.children.empty()) {
        out.children.push_back(std::move(content));
    }
    return out;
}

// As wide as the widest line and one text size high per line, the same line height the painter
// steps by.
Size text_size(const detail::TextData& text) {
    float width = 0.0f;
    int lines = 0;
    for_each_line(text.content, [&](std::string_view line) {
        width = std::max(width, text_width(line, text.size, text.face));
        ++lines;
    });
    return {width, static_cast<float>(lines) * text.size};
}

// Picks the layout by the type of the element's data. Kinds without a branch of their own, such as
// canvases, rules and spaces, have no content size and depend on their width and height lengths.
LayoutNode lay(const Element& element, Limits limits) {
    const Node& node = element.node();
    return std::visit(
        [&](const auto& data) -> LayoutNode {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, detail::FlexData>) {
                return lay_flex(node, data, limits);
            } else if constexpr (std::is_same_v<T, detail::ContainerData>) {
                return lay_box(node, limits, data.align_x, data.align_y);
            } else if constexpr (std::is_same_v<T, detail::ButtonData>) {
                return lay_box(node, limits, Alignment::Center, Alignment::Center);
            } else if constexpr (std::is_same_v<T, detail::TextData>) {
                return leaf(node, limits, text_size(data));
            } else if constexpr (std::is_same_v<T, detail::RadioData>) {
                const float label = text_width(data.label, data.text_size, data.face);
                return leaf(node, limits,
                            {data.circle_size + data.spacing + label, std::max(data.circle_size, data.text_size)});
            } else if constexpr (std::is_same_v<T, detail::PickListData>) {
                // A list of fixed width needs no measuring of its options.
                float widest = 0.0f;
                if (node.width.kind != Length::Kind::Fixed) {
                    widest = text_width(data.placeholder, data.text_size, data.face);
                    for (const auto& option : data.options) {
                        widest = std::max(widest, text_width(option, data.text_size, data.face));
                    }
                }
                // Room for the drop-down arrow: one text size beside the label.
                return leaf(
                    node, limits,
                    {widest + data.text_size + node.padding.horizontal(), data.text_size + node.padding.vertical()});
            } else if constexpr (std::is_same_v<T, detail::KnobData>) {
                return leaf(node, limits, {28.0f, 28.0f});
            } else {
                return leaf(node, limits, {0.0f, 0.0f});
            }
        },
        node.data);
}

// Must run exactly once per tree, since it adds to the stored positions. A node is moved before
// its children, because they need its window position as their origin.
void place(LayoutNode& node, Point origin) {
    node.bounds.x += origin.x;
    node.bounds.y += origin.y;
    for (auto& child : node.children) {
        place(child, node.bounds.position());
    }
}

// Tests a node before its children and returns the first match, or null. A node without an element
// is not tested, but its children are still searched.
template <class Match>
const LayoutNode* find(const LayoutNode& root, Match match) {
    if (root.node != nullptr && match(*root.node)) {
        return &root;
    }
    for (const auto& child : root.children) {
        if (const LayoutNode* found = find(child, match)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// The root may be anything from zero up to the window size; a root of fixed size can still exceed
// the window.
LayoutNode layout(const Element& root, Size window) {
    LayoutNode out = lay(root, Limits{0.0f, window.width, 0.0f, window.height});
    place(out, {0.0f, 0.0f});
    return out;
}

// Elements without an id are skipped, so looking for an empty id gives null and not the first
// unnamed element.
const LayoutNode* find_by_id(const LayoutNode& root, std::string_view id) {
    return find(root, [id](const Node& n) { return !n.id.empty() && n.id == id; });
}

// Compares the complete content of a text element; labels held inside radios and pick lists are
// not texts of their own and are not found.
const LayoutNode* find_text(const LayoutNode& root, std::string_view content) {
    return find(root, [content](const Node& n) {
        const auto* text = std::get_if<detail::TextData>(&n.data);
        return text != nullptr && text->content == content;
    });
}

// Matches by the address of the program, so two canvases with equal but separate programs are told
// apart.
const LayoutNode* find_canvas(const LayoutNode& root, const CanvasProgramBase* program) {
    return find(root, [program](const Node& n) {
        const auto* canvas = std::get_if<detail::CanvasData>(&n.data);
        return canvas != nullptr && canvas->program == program;
    });
}

} // namespace quenmira::toolkit
