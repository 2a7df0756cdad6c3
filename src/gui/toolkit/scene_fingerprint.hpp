#pragma once
// A hash of everything a laid-out tree would draw, so the window can skip
// drawing a frame that would look exactly like the one on screen.
#include <cstdint>

#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/painter.hpp"

namespace quenmira::toolkit {

std::uint64_t scene_fingerprint(const LayoutNode& root, const PaintState& state);

} // namespace quenmira::toolkit
