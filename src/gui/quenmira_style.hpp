#pragma once
// The editor's own look for its two drop-down lists (preset and LFO target);
// every other widget keeps the toolkit's default style.
#include "gui/toolkit/style.hpp"

namespace quenmira {

struct QuenmiraStyle {
    static toolkit::PickListStyle pick_list();
};

} // namespace quenmira
