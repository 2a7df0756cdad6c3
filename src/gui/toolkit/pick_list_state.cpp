/*
 * Closing also ends a scrollbar drag but keeps the scroll offset.
 */
#include "gui/toolkit/pick_list_state.hpp"

namespace quenmira::toolkit {

void PickListState::close() {
    open_ = false;
    dragging_scrollbar_ = false;
}

} // namespace quenmira::toolkit
