#pragma once
// The three embedded Open Sans faces and text measurement. The faces are
// loaded from the data compiled into the binary, so no installed font is used.
#include <string_view>

namespace quenmira::toolkit {

enum class FontFace { Regular, Semibold, Bold };

inline constexpr float default_text_size = 14.0f;

// Horizontal advance of one line of text in logical units.
float text_width(std::string_view line, float size, FontFace face = FontFace::Regular);

// Offset from the top of a line box (as high as the font size) to the
// baseline, chosen so that the glyphs sit centred in the box.
float baseline_offset(float size, FontFace face = FontFace::Regular);

} // namespace quenmira::toolkit
