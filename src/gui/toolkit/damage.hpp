#pragma once
// Which parts of a window need painting again: the items of two paints of the
// same window are compared one by one, and only the areas of items that
// changed are painted anew.
#include <cstdint>
#include <vector>

#include "gui/toolkit/geometry.hpp"
#include "gui/toolkit/paint_items.hpp"

namespace quenmira::toolkit {

// What a paint showed of one item, kept to compare with the next paint.
struct PaintedItem {
    Rectangle ink;
    std::uint64_t look = 0;
    Rectangle whole; // what a repaint takes whole: its text or canvas; empty for other items
    friend bool operator==(const PaintedItem&, const PaintedItem&) = default;
};

std::vector<PaintedItem> painted(const std::vector<PaintItem>& items);

// Window areas whose pixels may differ between a paint of `before` and one of
// `after`: the old and the new ink of every item that changed, and the ink of
// items only one side has. Items pair up by their place in the lists; a pixel
// that no changed item touches is painted by the same items in the same order
// both times, so it stays as it is.
std::vector<Rectangle> changed_areas(const std::vector<PaintedItem>& before, const std::vector<PaintedItem>& after);

// The areas in whole pixels of an image of the given size at a scale factor,
// cut to the image, overlapping or touching rectangles merged into one, and
// grown until none cuts through the text or canvas of an item that `painting`
// shows. Text is painted whole or not at all: under a clip, cairo bounds each
// glyph by its measured extents, which a hinted glyph's pixels can pass by a
// row, so a rectangle that cut a line would miss pixels that a whole draw
// paints. A canvas likewise: the anti-aliased edge of a shape a clip cuts
// comes out a shade apart from the same edge drawn unclipped.
std::vector<PixelRect> pixel_rects(const std::vector<Rectangle>& areas, float scale, PixelSize image,
                                   const std::vector<PaintedItem>& painting = {});

} // namespace quenmira::toolkit
