#pragma once
// The open menu of a pick list: where it goes, how it scrolls and what a
// click in it chooses. Shared by the event routing and the painter.
#include <any>
#include <optional>

#include "gui/toolkit/event.hpp"
#include "gui/toolkit/layout.hpp"

namespace quenmira::toolkit {

struct MenuGeometry {
    Rectangle bounds;  // the whole menu, border included
    Rectangle entries; // the visible area of the entries, inside the border
    float entry_height = 0.0f;
    float content_height = 0.0f; // all entries
    float max_scroll = 0.0f;
    Rectangle scrollbar; // the track (empty when everything fits)
    Rectangle thumb;
    float column_width = 0.0f; // the whole width of the entries in one column
};

// The first pick list in the tree whose menu is open.
const LayoutNode* find_open_pick_list(const LayoutNode& root);

class PickListBehaviour {
public:
    // Wheel lines scroll this many entries.
    static constexpr float entries_per_wheel_line = 3.0f;

    static MenuGeometry geometry(const LayoutNode& pick_list, Size window);
    // The entry under the cursor, if the cursor is over an entry.
    static std::optional<std::size_t> entry_at(const LayoutNode& pick_list, Size window, Point cursor);
    // Where entry `index` is drawn, scrolled as the menu is (it may lie
    // outside the visible entries).
    static Rectangle entry_cell(const LayoutNode& pick_list, const MenuGeometry& g, std::size_t index);
    static float scroll_offset(const PickListState& state) { return state.scroll_offset_; }

    // Opens the menu with the chosen entry scrolled into view.
    static void open(const LayoutNode& pick_list, Size window);

    // One event while the menu is open. Sets captured when the event belongs
    // to the menu (everything but key events and moves elsewhere); returns the
    // message of a chosen entry.
    static std::optional<std::any> handle(const LayoutNode& pick_list, Size window, const Event& event,
                                          bool& captured);

private:
    static void set_scroll(PickListState& state, const MenuGeometry& g, float offset);
};

} // namespace quenmira::toolkit
