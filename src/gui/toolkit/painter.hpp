#pragma once
// Paints the items of a laid-out tree with cairo, in logical units (the caller
// scales, and clips to the area it repaints).
#include <cairo.h>

#include <vector>

#include "gui/toolkit/paint_items.hpp"

namespace quenmira::toolkit {

// Paints, in order, every item whose ink meets area (window coordinates).
void paint_items(cairo_t* cr, const std::vector<PaintItem>& items, const PaintState& state, Rectangle area);

} // namespace quenmira::toolkit
