#pragma once
// The embedded Open Sans faces as cairo font faces. They are created once
// per process and never destroyed: cairo may keep scaled fonts of them in its
// caches after every window has closed, and a face destroyed under those
// caches (or a destroy callback into an unloaded plug-in) would crash later.
#include <cairo.h>

#include "gui/toolkit/font.hpp"

namespace quenmira::toolkit::detail {

cairo_font_face_t* cairo_face(FontFace face);

// Options for drawing and measuring text: anti-aliased, light hinting, and
// unhinted metrics so that text widths do not change with the scale factor.
const cairo_font_options_t* text_options();

} // namespace quenmira::toolkit::detail
