#pragma once
// Draws a laid-out tree with cairo, in logical units (the caller scales).
#include <cairo.h>

#include <optional>
#include <vector>

#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/layout.hpp"

namespace quenmira::toolkit {

// What the drawing shows of the interaction: hover and a held button.
struct PaintState {
    std::optional<Point> cursor;              // unset while the pointer is outside the window
    const detail::Node* pressed = nullptr;    // the button being held down
    Size window;
};

void paint_tree(cairo_t* cr, const LayoutNode& root, const PaintState& state);

// Replays canvas commands with the canvas's top-left corner at origin.
void paint_commands(cairo_t* cr, const std::vector<DrawCommand>& commands, Point origin);

} // namespace quenmira::toolkit
