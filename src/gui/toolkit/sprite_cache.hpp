#pragma once
// Pictures of small drawings that stay the same while what is drawn over them
// changes (a knob's face under its turning notch), kept per thread and
// copied instead of drawn again. A picture is made for one position within
// the device pixel, so a copy lands on exactly the pixels the drawing covers;
// the colours match the drawing's up to rounding on antialiased edges.
#include <cairo.h>

#include <cstdint>

#include "gui/toolkit/geometry.hpp"

namespace quenmira::toolkit {

namespace detail {
// The drawing as a plain function and its argument, so that no call has to
// wrap it in storage of its own.
void paint_sprite(cairo_t* cr, std::uint64_t key, Rectangle area, void (*draw)(const void* callable, cairo_t*),
                  const void* callable);
} // namespace detail

// Paints into cr (whose matrix scales, with no rotation) what draw(cr) would
// paint inside area (user space), from a picture kept under key. key must
// change with everything the drawing depends on but its place; draw is called
// only when no picture is kept for key at this scale and sub-pixel position.
template <typename Draw>
void paint_sprite(cairo_t* cr, std::uint64_t key, Rectangle area, const Draw& draw) {
    detail::paint_sprite(
        cr, key, area, [](const void* callable, cairo_t* own) { (*static_cast<const Draw*>(callable))(own); }, &draw);
}

} // namespace quenmira::toolkit
