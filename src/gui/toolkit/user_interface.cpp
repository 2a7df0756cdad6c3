/*
 * Keeps a laid-out element tree, turns input events into the messages its elements send, and
 * paints the tree into images. rebuild() or clear() sets the tree. dispatch() offers an event to
 * an open pick-list menu first and then walks the tree, and the draw functions read the same
 * layout together with the cursor and the remembered press. That press is stored as child indices,
 * so it carries over when the tree is replaced between press and release.
 */
#include "gui/toolkit/user_interface.hpp"

#include <cairo.h>

#include "gui/toolkit/painter.hpp"
#include "gui/toolkit/pick_list_menu.hpp"

namespace quenmira::toolkit {
namespace {

bool is_left_press(const Event& e) { return e.kind == Event::Kind::ButtonPressed && e.button == MouseButton::Left; }

bool is_left_release(const Event& e) {
    return e.kind == Event::Kind::ButtonReleased && e.button == MouseButton::Left;
}

// Hands one event to every element of the tree, in depth-first order.
struct Router {
    const Event& event;
    Size window;
    // These references are the UserInterface's own members, so a press recorded during one walk is
    // still there for the walk that handles the release.
    std::vector<std::size_t>& pressed_path;
    bool& has_press;
    std::vector<std::any>& messages;
    std::vector<std::size_t> path;
    bool consumed = false; // a press that opened a pick list goes nowhere else

    void visit(const LayoutNode& n) {
        if (consumed) {
            return;
        }
        // Children are visited even when the pointer is outside their parent, so every element
        // type below has to test inside itself if it cares.
        const bool inside = n.bounds.contains(event.position);
        std::visit(
            [&](const auto& d) {
                using T = std::decay_t<decltype(d)>;
                if constexpr (std::is_same_v<T, detail::ButtonData>) {
                    if (is_left_press(event) && inside && d.on_press) {
                        // A press only remembers the button; the message waits for a release
                        // inside the button at the same path. Of nested buttons under the pointer,
                        // the last one visited overwrites the others.
                        pressed_path = path;
                        has_press = true;
                    } else if (is_left_release(event) && inside && has_press && pressed_path == path) {
                        messages.push_back(*d.on_press);
                    }
                } else if constexpr (std::is_same_v<T, detail::RadioData>) {
                    if (is_left_press(event) && inside) {
                        messages.push_back(d.on_select);
                    }
                } else if constexpr (std::is_same_v<T, detail::PickListData>) {
                    if (is_left_press(event) && inside && !d.options.empty()) {
                        PickListBehaviour::open(n, window);
                        consumed = true;
                    }
                } else if constexpr (std::is_same_v<T, detail::KnobData>) {
                    // Knobs and canvases get events from outside their bounds too, which lets a
                    // drag go on after the pointer has left them.
                    if (auto position = d.state->handle_event(event, n.bounds, d.settings)) {
                        messages.push_back(d.on_change(*position));
                    }
                } else if constexpr (std::is_same_v<T, detail::CanvasData>) {
                    if (auto message = d.program->handle_event(event, n.bounds, event.position)) {
                        messages.push_back(std::move(*message));
                    }
                }
            },
            n.node->data);
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            // path holds the child index at each level: the root is {}, and the second child of
            // its first child is {0, 1}.
            path.push_back(i);
            visit(n.children[i]);
            path.pop_back();
        }
    }
};

// Paints the items into the image's pixel rectangles, each on white first.
void paint_into(Image& target, const std::vector<PaintItem>& items, const PaintState& state,
                const std::vector<PixelRect>& rects) {
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.data()), CAIRO_FORMAT_ARGB32,
                                            target.width(), target.height(), target.stride_bytes());
    cairo_t* cr = cairo_create(surface);
    const double scale = target.scale();
    for (const PixelRect& r : rects) {
        cairo_save(cr);
        // The clip is in device pixels, so it must be set before the scale. The save and restore
        // keep both from leaking into the next rectangle.
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_paint(cr);
        cairo_scale(cr, scale, scale);
        // Pixels back to layout units: at scale 2, a rectangle at x 10 with width 40 becomes x 5
        // with width 20.
        const Rectangle area{static_cast<float>(r.x / scale), static_cast<float>(r.y / scale),
                             static_cast<float>(r.width / scale), static_cast<float>(r.height / scale)};
        paint_items(cr, items, state, area);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

} // namespace

UserInterface::UserInterface(Size window) : window_(window) {}

void UserInterface::set_window_size(Size window) {
    window_ = window;
    // Forgetting what was painted makes the next repaint() cover the whole image.
    painted_.reset();
    if (layout_.node != nullptr) {
        layout_ = toolkit::layout(root_, window_);
    }
}

void UserInterface::rebuild(Element root) {
    root_ = std::move(root);
    layout_ = toolkit::layout(root_, window_);
}

void UserInterface::clear() {
    // The layout's nodes point at the element tree's nodes, so the layout is dropped first.
    layout_ = LayoutNode{};
    root_ = Element();
}

std::vector<std::any> UserInterface::dispatch(const Event& event) {
    std::vector<std::any> messages;
    if (event.kind == Event::Kind::CursorLeft) {
        cursor_inside_ = false;
    } else if (event.is_mouse()) {
        cursor_inside_ = true;
    }
    // Key events update the position as well, but leave cursor_inside_ as it was.
    cursor_ = event.position;
    if (layout_.node == nullptr) {
        return messages;
    }
    if (const LayoutNode* menu = find_open_pick_list(layout_)) {
        bool captured = false;
        if (auto message = PickListBehaviour::handle(*menu, window_, event, captured)) {
            messages.push_back(std::move(*message));
        }
        if (captured) {
            // The early return skips the reset at the end, so a release taken by the menu must
            // forget the press here.
            if (is_left_release(event)) {
                has_press_ = false;
            }
            return messages;
        }
    }
    Router router{event, window_, pressed_path_, has_press_, messages, {}};
    router.visit(layout_);
    // Cleared only after the walk, because the button compares against the remembered press during
    // it.
    if (is_left_release(event)) {
        has_press_ = false;
    }
    return messages;
}

void UserInterface::draw(Image& target) const {
    const PaintState state = paint_state();
    paint_into(target, paint_items(layout_, state), state, {{0, 0, target.width(), target.height()}});
}

std::vector<PixelRect> UserInterface::repaint(Image& target) {
    const PaintState state = paint_state();
    const std::vector<PaintItem> items = paint_items(layout_, state);
    std::vector<PaintedItem> now = painted(items);
    std::vector<PixelRect> rects;
    if (painted_) {
        rects = pixel_rects(changed_areas(*painted_, now), target.scale(), {target.width(), target.height()}, now);
    } else {
        rects = {{0, 0, target.width(), target.height()}};
    }
    paint_into(target, items, state, rects);
    // Recorded only once the pixels are in the image, so the next comparison starts from what it
    // really shows.
    painted_ = std::move(now);
    return rects;
}

PaintState UserInterface::paint_state() const {
    PaintState state;
    state.window = window_;
    if (cursor_inside_) {
        state.cursor = cursor_;
    }
    if (has_press_) {
        const LayoutNode* pressed = &layout_;
        for (std::size_t i : pressed_path_) {
            // The tree may have changed since the press. With path {0, 2} and a first child that
            // now has two children, the lookup ends in null and nothing is drawn as pressed.
            pressed = i < pressed->children.size() ? &pressed->children[i] : nullptr;
            if (pressed == nullptr) {
                break;
            }
        }
        state.pressed = pressed != nullptr ? pressed->node : nullptr;
    }
    return state;
}

Image UserInterface::render(float scale) const {
    // Draws into a fresh image and leaves painted_ alone, so it does not disturb a running series
    // of repaint() calls.
    Image image(window_, scale);
    draw(image);
    return image;
}

std::optional<Rectangle> UserInterface::bounds_of(std::string_view id) const {
    if (const LayoutNode* n = find_by_id(layout_, id)) {
        return n->bounds;
    }
    return std::nullopt;
}

std::optional<Rectangle> UserInterface::bounds_of_text(std::string_view content) const {
    if (const LayoutNode* n = find_text(layout_, content)) {
        return n->bounds;
    }
    return std::nullopt;
}

std::optional<Rectangle> UserInterface::menu_bounds() const {
    if (const LayoutNode* menu = find_open_pick_list(layout_)) {
        return PickListBehaviour::geometry(*menu, window_).bounds;
    }
    return std::nullopt;
}

} // namespace quenmira::toolkit
