#pragma once
// The three embedded Open Sans faces and text measurement. The faces are
// loaded from the data compiled into the binary, so no installed font is used.
#include <string_view>

namespace quenmira::toolkit {

enum class FontFace { Regular, Semibold, Bold };

inline constexpr float default_text_size = 14.0f;

// A text size is the height of one line: the face's ascent plus descent, so the
// glyphs of a line fit its box (a 14 high line sets Open Sans at about 10.3 em).
// em_size is the font size cairo is given for it.
float em_size(float size, FontFace face = FontFace::Regular);

// Horizontal advance of one line of text in logical units.
float text_width(std::string_view line, float size, FontFace face = FontFace::Regular);

// Offset from the top of a line box (as high as the text size) to the baseline.
float baseline_offset(float size, FontFace face = FontFace::Regular);

} // namespace quenmira::toolkit
