/*
 * Folds the values of a drawing one after another into a single 64-bit number, which paint_items
 * stores as an item's look and the painter uses to name its sprites. The add overloads break
 * colours, rectangles, appearances, paths and canvas commands down to 64-bit words, and the first
 * overload mixes each word into the running state. Since the state is chained, the same values in
 * another order give another result.
 */
#pragma once
// A hash of the values that decide what a drawing looks like: one multiply
// per value, so that hashing every element's look costs little next to
// painting one of them.
#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/style.hpp"

namespace quenmira::toolkit {

class LookHash {
public:
    void add(std::uint64_t v) {
        // Multiplication carries changes towards the high bits only; the shift below brings them
        // back down, so that the next word meets a mixed low half as well.
        hash_ = (hash_ ^ v) * 0x9E3779B97F4A7C15ull;
        hash_ ^= hash_ >> 29;
    }
    // Uses the bit pattern, so 0.0 and -0.0 count as different looks although they compare equal.
    void add(float v) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
    // Without this overload a bool would convert equally well to the integer and the float version
    // and the call would be ambiguous. Other integer types need a cast to std::uint64_t for that
    // reason.
    void add(bool v) { add(static_cast<std::uint64_t>(v)); }
    template <class Enum>
    requires std::is_enum_v<Enum>
    void add(Enum v) { add(static_cast<std::uint64_t>(v)); }
    // std::hash promises equal results only within one run of the program, so these values must
    // not be stored beyond it.
    void add(std::string_view s) {
        add(static_cast<std::uint64_t>(s.size()));
        add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(s)));
    }
    // Packs both floats into one word to save a mixing step: 1.0 and 2.0 become
    // 0x3F80000040000000.
    void add(float a, float b) {
        add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(a)) << 32 | std::bit_cast<std::uint32_t>(b));
    }
    void add(Point p) { add(p.x, p.y); }
    void add(Color c) {
        add(c.r, c.g);
        add(c.b, c.a);
    }
    void add(Rectangle r) {
        add(r.x, r.y);
        add(r.width, r.height);
    }
    void add(const Padding& p) {
        add(p.top, p.right);
        add(p.bottom, p.left);
    }
    // The appearance overloads must cover each field that is drawn. A field left out could change
    // without changing the hash, and its element would look up to date.
    void add(const ButtonAppearance& a) {
        add(a.background);
        add(a.border_radius);
        add(a.border_width);
        add(a.border_color);
        add(a.text_color);
        add(a.shadow_offset);
        add(a.shadow_color);
    }
    void add(const RadioAppearance& a) {
        add(a.background);
        add(a.border_width);
        add(a.border_color);
        add(a.dot_color);
        add(a.text_color);
    }
    void add(const PickListAppearance& a) {
        add(a.text_color);
        add(a.background);
        add(a.border_radius);
        add(a.border_width);
        add(a.border_color);
        add(a.icon_size_factor);
    }
    void add(const MenuAppearance& a) {
        add(a.text_color);
        add(a.background);
        add(a.border_width);
        add(a.border_color);
        add(a.selected_text_color);
        add(a.selected_background);
        add(a.scrollbar_color);
    }
    void add(const KnobAppearance& a) {
        add(a.fill);
        add(a.border_width);
        add(a.border_color);
        add(a.notch_color);
        add(a.notch_width);
        add(a.notch_length);
    }
    void add(const TickMarkAppearance& a) {
        add(a.diameter);
        add(a.color);
    }
    void add(const Path& path) {
        for (const PathSegment& s : path.segments()) {
            add(s.kind);
            add(s.a);
            add(s.b);
            add(s.c);
            add(s.radius);
        }
    }
    void add(const std::vector<DrawCommand>& commands) {
        for (const DrawCommand& command : commands) {
            // The index comes first so that a fill and a stroke of the same path differ.
            add(static_cast<std::uint64_t>(command.index()));
            std::visit([this](const auto& c) { add_command(c); }, command);
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    void add_command(const FillCommand& c) {
        add(c.path);
        add(c.color);
    }
    void add_command(const StrokeCommand& c) {
        add(c.path);
        add(c.stroke.color);
        add(c.stroke.width);
    }
    void add_command(const StampCommand& c) {
        // The key stands in for the stamp's drawing, which is not walked here, so stamps with
        // different drawings need different keys.
        add(c.stamp->key());
        add(c.at);
    }
    void add_command(const TextCommand& c) {
        const CanvasText& t = c.text;
        add(t.content);
        add(t.position);
        add(t.size);
        add(t.face);
        add(t.color);
        add(t.horizontal);
        add(t.vertical);
    }

    // Not zero, because a zero state would stay zero while zeros are added and leading zeros would
    // leave no trace.
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

} // namespace quenmira::toolkit
