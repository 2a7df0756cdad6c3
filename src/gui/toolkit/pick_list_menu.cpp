/*
 * Lays out the open menu of a pick list and turns mouse events into scrolling, a choice or a
 * dismissal. The layout is not stored: it is worked out from the pick list's bounds, its data and
 * the window, and hit testing, scrolling and entry placement start from that MenuGeometry. What
 * persists between events is the PickListState. A menu with column starts is laid out in columns
 * and does not scroll; one without is a single column that scrolls when cut short.
 */
#include "gui/toolkit/pick_list_menu.hpp"

#include <algorithm>
#include <cmath>

namespace quenmira::toolkit {
namespace {

const detail::PickListData& data_of(const LayoutNode& n) { return std::get<detail::PickListData>(n.node->data); }

constexpr float scrollbar_width = 8.0f;
constexpr float min_thumb_height = 16.0f;

// column_starts holds the first index of each column after the first, so {4, 9} makes three
// columns and an empty list makes one.
std::size_t column_count(const detail::PickListData& d) { return d.column_starts.size() + 1; }

// A start past the last option is cut to the option count, which leaves that column empty instead
// of reaching out of range.
std::size_t column_start(const detail::PickListData& d, std::size_t column) {
    return column == 0 ? 0 : std::min(d.column_starts[column - 1], d.options.size());
}

std::size_t column_end(const detail::PickListData& d, std::size_t column) {
    return column + 1 < column_count(d) ? column_start(d, column + 1) : d.options.size();
}

// Walks on while the next column starts at or before index: with starts {4, 9}, index 5 passes 4,
// stops at 9 and lands in column 1.
std::size_t column_of(const detail::PickListData& d, std::size_t index) {
    std::size_t column = 0;
    while (column + 1 < column_count(d) && index >= column_start(d, column + 1)) {
        ++column;
    }
    return column;
}

std::size_t longest_column(const detail::PickListData& d) {
    std::size_t rows = 0;
    for (std::size_t c = 0; c < column_count(d); ++c) {
        // The inner min makes a column whose start lies after its end count as zero rows; the
        // unsigned subtraction would otherwise wrap to a huge number.
        rows = std::max(rows, column_end(d, c) - std::min(column_start(d, c), column_end(d, c)));
    }
    return rows;
}

// Columns side by side, as high as the longest: below the box when they fit
// there, else above, else as low as the window lets them; moved left as far
// as the window's right edge needs.
MenuGeometry column_geometry(const LayoutNode& pick_list, Size window, float entry_height) {
    const auto& d = data_of(pick_list);
    const Rectangle box = pick_list.bounds;
    const float border = d.style.menu.border_width;
    MenuGeometry g;
    g.entry_height = entry_height;
    g.column_width = d.column_width;
    g.content_height = entry_height * static_cast<float>(longest_column(d));
    const Size full{d.column_width * static_cast<float>(column_count(d)) + 2.0f * border,
                    g.content_height + 2.0f * border};
    float top = box.bottom();
    if (top + full.height > window.height) {
        top = box.y >= full.height ? box.y - full.height : std::max(window.height - full.height, 0.0f);
    }
    // The max comes last, so a menu wider than the window keeps its left edge visible and runs off
    // the right.
    const float left = std::max(std::min(box.x, window.width - full.width), 0.0f);
    g.bounds = {left, top, full.width, full.height};
    g.entries = {left + border, top + border, full.width - 2.0f * border, g.content_height};
    return g;
}

} // namespace

const LayoutNode* find_open_pick_list(const LayoutNode& n) {
    if (n.node == nullptr) {
        return nullptr;
    }
    if (const auto* d = std::get_if<detail::PickListData>(&n.node->data); d != nullptr && d->state->is_open()) {
        return &n;
    }
    for (const auto& child : n.children) {
        if (const LayoutNode* found = find_open_pick_list(child)) {
            return found;
        }
    }
    return nullptr;
}

MenuGeometry PickListBehaviour::geometry(const LayoutNode& pick_list, Size window) {
    const auto& d = data_of(pick_list);
    const Rectangle box = pick_list.bounds;
    const float border = d.style.menu.border_width;
    const float entry_height = d.text_size + pick_list.node->padding.vertical();
    if (!d.column_starts.empty()) {
        return column_geometry(pick_list, window, entry_height);
    }
    MenuGeometry g;
    g.entry_height = entry_height;
    g.content_height = g.entry_height * static_cast<float>(d.options.size());
    const float full = g.content_height + 2.0f * border;
    const float below = std::max(window.height - box.bottom(), 0.0f);
    const float above = std::max(box.y, 0.0f);
    float height = full;
    float top = box.bottom();
    // The menu is cut short below when below has at least as much room as above. With a box from
    // 400 to 430 in a window 600 high and a full height of 302, 170 is left below and 400 above,
    // so it goes above with its top at 98.
    if (full > below) {
        if (below >= above) {
            height = below;
        } else {
            height = std::min(full, above);
            top = box.y - height;
        }
    }
    g.bounds = {box.x, top, box.width, height};
    g.entries = {box.x + border, top + border, std::max(box.width - 2.0f * border, 0.0f),
                 std::max(height - 2.0f * border, 0.0f)};
    g.column_width = g.entries.width;
    g.max_scroll = std::max(g.content_height - g.entries.height, 0.0f);
    if (g.max_scroll > 0.0f) {
        g.scrollbar = {g.entries.right() - scrollbar_width, g.entries.y, scrollbar_width, g.entries.height};
        // The thumb takes the visible share of the track: 200 of 800 gives 50, leaving 150 to
        // travel for a max_scroll of 600, so an offset of 300 puts it 75 down.
        const float thumb_height = std::min(
            std::max(g.entries.height * g.entries.height / g.content_height, min_thumb_height), g.entries.height);
        const float travel = g.entries.height - thumb_height;
        // Clamped on reading, since the stored offset may stem from a geometry with a larger
        // max_scroll.
        const float offset = std::clamp(d.state->scroll_offset_, 0.0f, g.max_scroll);
        g.thumb = {g.scrollbar.x, g.scrollbar.y + travel * offset / g.max_scroll, scrollbar_width, thumb_height};
    }
    return g;
}

std::optional<std::size_t> PickListBehaviour::entry_at(const LayoutNode& pick_list, Size window, Point cursor) {
    const auto& d = data_of(pick_list);
    const MenuGeometry g = geometry(pick_list, window);
    if (!g.entries.contains(cursor) || g.entry_height <= 0.0f) {
        return std::nullopt;
    }
    const float offset = std::clamp(d.state->scroll_offset_, 0.0f, g.max_scroll);
    const float row = std::floor((cursor.y - g.entries.y + offset) / g.entry_height);
    const float column = g.column_width > 0.0f ? std::floor((cursor.x - g.entries.x) / g.column_width) : 0.0f;
    if (row < 0.0f || column < 0.0f || column >= static_cast<float>(column_count(d))) {
        return std::nullopt;
    }
    const auto c = static_cast<std::size_t>(column);
    const std::size_t index = column_start(d, c) + static_cast<std::size_t>(row);
    // Columns can differ in length, and without this test a row below a short column would name an
    // entry of the next one. With starts {4} and 6 options, row 3 of column 1 gives index 7, which
    // is no entry.
    if (index >= column_end(d, c)) {
        return std::nullopt;
    }
    return index;
}

Rectangle PickListBehaviour::entry_cell(const LayoutNode& pick_list, const MenuGeometry& g, std::size_t index) {
    const auto& d = data_of(pick_list);
    const float offset = std::clamp(d.state->scroll_offset_, 0.0f, g.max_scroll);
    const std::size_t column = column_of(d, index);
    const auto row = static_cast<float>(index - column_start(d, column));
    return {g.entries.x + static_cast<float>(column) * g.column_width, g.entries.y + row * g.entry_height - offset,
            g.column_width, g.entry_height};
}

void PickListBehaviour::set_scroll(PickListState& state, const MenuGeometry& g, float offset) {
    state.scroll_offset_ = std::clamp(offset, 0.0f, g.max_scroll);
}

void PickListBehaviour::open(const LayoutNode& pick_list, Size window) {
    const auto& d = data_of(pick_list);
    PickListState& state = *d.state;
    state.open_ = true;
    state.dragging_scrollbar_ = false;
    const MenuGeometry g = geometry(pick_list, window);
    // Without a choice the menu opens at the top. With entries 20 high, 100 visible and entry 10
    // chosen, the offset is 200 - 40 = 160, unless set_scroll limits it.
    const float selected = d.selected ? static_cast<float>(*d.selected) : 0.0f;
    // The chosen entry in the middle of the visible area.
    set_scroll(state, g, selected * g.entry_height - (g.entries.height - g.entry_height) / 2.0f);
}

std::optional<std::any> PickListBehaviour::handle(const LayoutNode& pick_list, Size window, const Event& event,
                                                  bool& captured) {
    const auto& d = data_of(pick_list);
    PickListState& state = *d.state;
    const MenuGeometry g = geometry(pick_list, window);
    const Point p = event.position;
    captured = event.is_mouse();
    switch (event.kind) {
    case Event::Kind::CursorMoved:
        if (state.dragging_scrollbar_) {
            const float travel = g.entries.height - g.thumb.height;
            if (travel > 0.0f) {
                // Measured from the press, not from the last move, so overshooting an end and
                // coming back does not shift the thumb against the pointer. With 150 of travel and
                // a max_scroll of 600, one unit of movement scrolls 4.
                set_scroll(state, g, state.drag_start_offset_ + (p.y - state.drag_start_y_) * g.max_scroll / travel);
            }
        } else {
            captured = g.bounds.contains(p);
        }
        return std::nullopt;
    case Event::Kind::WheelScrolled:
        if (g.bounds.contains(p)) {
            const float delta = event.scroll.unit == ScrollDelta::Unit::Lines
                                    ? event.scroll.y * g.entry_height * entries_per_wheel_line
                                    : event.scroll.y;
            set_scroll(state, g, state.scroll_offset_ - delta);
        }
        return std::nullopt;
    case Event::Kind::ButtonPressed:
        // Tested before the entries, because the track lies inside their area and a press on it
        // would otherwise choose the entry there.
        if (event.button == MouseButton::Left && g.max_scroll > 0.0f && g.scrollbar.contains(p)) {
            if (!g.thumb.contains(p)) {
                // A press on the track first moves the thumb's middle there.
                const float travel = g.entries.height - g.thumb.height;
                set_scroll(state, g, (p.y - g.scrollbar.y - g.thumb.height / 2.0f) * g.max_scroll / travel);
            }
            // Anchored after any jump, so the drag goes on from the new offset.
            state.dragging_scrollbar_ = true;
            state.drag_start_y_ = p.y;
            state.drag_start_offset_ = state.scroll_offset_;
            return std::nullopt;
        }
        if (event.button == MouseButton::Left && g.bounds.contains(p)) {
            // The menu is closed before on_select runs. A press on the border or on a blank part
            // of a column picks nothing and leaves the menu open.
            if (auto index = entry_at(pick_list, window, p)) {
                state.close();
                return d.on_select(*index);
            }
            return std::nullopt;
        }
        state.close(); // a press anywhere else dismisses the menu
        return std::nullopt;
    case Event::Kind::ButtonReleased: state.dragging_scrollbar_ = false; return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace quenmira::toolkit
