/*
 * Condenses a laid-out tree and its pointer state into one 64-bit number, so that two scenes can
 * be compared without painting them. A single Hasher is handed through the whole walk: the pointer
 * state goes in first, then each node before its children. The result depends on the order of the
 * add calls as well as on the values, so two fingerprints match only if both were fed in the same
 * sequence, barring a collision.
 */
#include "gui/toolkit/scene_fingerprint.hpp"

#include <bit>
#include <string_view>

#include "gui/toolkit/pick_list_menu.hpp"

namespace quenmira::toolkit {
namespace {

// FNV-1a over the values that reach the screen.
class Hasher {
public:
    // Takes the bytes by shifting, lowest first, so the result does not depend on the machine's
    // byte order.
    void add(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            hash_ = (hash_ ^ ((v >> (8 * i)) & 0xFFu)) * 0x100000001B3ull;
        }
    }
    // Hashes the bit pattern, so 0.0 and -0.0 count as different.
    void add(float v) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
    void add(bool v) { add(static_cast<std::uint64_t>(v)); }
    void add(std::string_view s)
    {
        // The length goes first so that "ab" then "c" differs from "a" then "bc".
        add(static_cast<std::uint64_t>(s.size()));
        for (char c : s) {
            hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        }
    }
    void add(Point p) { add(p.x); add(p.y); }
    void add(Color c) { add(c.r); add(c.g); add(c.b); add(c.a); }
    void add(Rectangle r) { add(r.x); add(r.y); add(r.width); add(r.height); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

void add_path(Hasher& h, const Path& path)
{
    for (const PathSegment& s : path.segments()) {
        h.add(static_cast<std::uint64_t>(s.kind));
        h.add(s.a);
        h.add(s.b);
        h.add(s.c);
        h.add(s.radius);
    }
}

void add_commands(Hasher& h, const std::vector<DrawCommand>& commands)
{
    for (const DrawCommand& command : commands) {
        // The variant index keeps a fill and a stroke of the same path apart.
        h.add(static_cast<std::uint64_t>(command.index()));
        std::visit(
            [&h](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillCommand>) {
                    add_path(h, c.path);
                    h.add(c.color);
                } else if constexpr (std::is_same_v<T, StrokeCommand>) {
                    add_path(h, c.path);
                    h.add(c.stroke.color);
                    h.add(c.stroke.width);
                } else {
                    h.add(c.text.content);
                    h.add(c.text.position);
                    h.add(c.text.size);
                    h.add(static_cast<std::uint64_t>(c.text.face));
                    h.add(c.text.color);
                    h.add(static_cast<std::uint64_t>(c.text.horizontal));
                    h.add(static_cast<std::uint64_t>(c.text.vertical));
                }
            },
            command);
    }
}

// A node adds its bounds and the index of its data type; kinds without a branch below add nothing
// more of their own. Needs n.node to be set, in the children too.
void add_node(Hasher& h, const LayoutNode& n)
{
    h.add(n.bounds);
    h.add(static_cast<std::uint64_t>(n.node->data.index()));
    std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, detail::TextData>) {
                h.add(d.content);
                h.add(d.size);
                h.add(static_cast<std::uint64_t>(d.face));
                h.add(d.color.value_or(Color::transparent()));
                // Tells an unset colour from one set to transparent, which the line above hashes
                // alike.
                h.add(d.color.has_value());
                // Packs both alignments into one number; with values from 0 to 2, (1, 2) gives 5
                // and (2, 1) gives 7.
                h.add(static_cast<std::uint64_t>(d.align_x) * 3 + static_cast<std::uint64_t>(d.align_y));
            } else if constexpr (std::is_same_v<T, detail::ContainerData>) {
                h.add(d.style.background.value_or(Color::transparent()));
                h.add(d.style.border_color);
                h.add(d.style.border_width);
                h.add(d.style.border_radius);
            } else if constexpr (std::is_same_v<T, detail::RadioData>) {
                h.add(d.label);
                h.add(d.selected);
            } else if constexpr (std::is_same_v<T, detail::PickListData>) {
                // Hashes the text shown, so a missing or out-of-range selection counts as the
                // placeholder.
                h.add(d.selected.has_value() && *d.selected < d.options.size() ? std::string_view(d.options[*d.selected])
                                                                               : std::string_view(d.placeholder));
                h.add(d.state->is_open());
                // The scroll offset outlives closing, so it is added just while the menu is open.
                if (d.state->is_open()) {
                    h.add(static_cast<std::uint64_t>(d.options.size()));
                    h.add(PickListBehaviour::scroll_offset(*d.state));
                }
            } else if constexpr (std::is_same_v<T, detail::KnobData>) {
                h.add(d.state->position());
                h.add(d.state->is_dragging());
                for (const TickMark& t : d.tick_marks) {
                    h.add(t.position);
                    h.add(static_cast<std::uint64_t>(t.tier));
                }
            } else if constexpr (std::is_same_v<T, detail::CanvasData>) {
                // Runs the program into a throwaway Frame and hashes the commands it records, so a
                // fingerprint costs one draw per canvas.
                Frame frame(n.bounds.size());
                d.program->draw(frame, n.bounds);
                add_commands(h, frame.commands());
            }
        },
        n.node->data);
    for (const auto& child : n.children) {
        add_node(h, child);
    }
}

} // namespace

std::uint64_t scene_fingerprint(const LayoutNode& root, const PaintState& state)
{
    Hasher h;
    if (root.node == nullptr) {
        return h.value();
    }
    // Hover and press looks follow the pointer, so any pointer change counts.
    h.add(state.cursor.has_value());
    h.add(state.cursor.value_or(Point{}));
    // Hashed as an address, so fingerprints are comparable only within one run of the process.
    h.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(state.pressed)));
    add_node(h, root);
    return h.value();
}

} // namespace quenmira::toolkit
