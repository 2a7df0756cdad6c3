#pragma once
// The interaction state of one pick list, owned by the widget that shows it:
// whether the menu is open, its scroll position and an active scrollbar drag.

namespace quenmira::toolkit {

class PickListState {
public:
    bool is_open() const { return open_; }
    void close();

private:
    friend class PickListBehaviour;

    bool open_ = false;
    float scroll_offset_ = 0.0f; // logical units from the top of the entries
    bool dragging_scrollbar_ = false;
    float drag_start_y_ = 0.0f;
    float drag_start_offset_ = 0.0f;
};

} // namespace quenmira::toolkit
