#pragma once
// The scale factor the desktop asks for: Xft.dpi / 96 from the root window's
// resource database (as xrdb and desktop settings daemons set it), limited to
// 0.5-4. The window opens at this scale, and the size a host is told before
// the window exists comes from the same lookup.
#include <cstdint>
#include <string_view>

struct xcb_connection_t;

namespace quenmira::toolkit {

// The range of scale factors the editor is drawn at.
inline constexpr float min_scale_factor = 0.5f;
inline constexpr float max_scale_factor = 4.0f;

// The scale of the display named by $DISPLAY, read over a short connection of
// its own; 1.0 when there is no display or it says nothing.
float display_scale_factor();

// The same, over an open connection, for the screen whose root window is given.
float display_scale_factor(xcb_connection_t* connection, std::uint32_t root);

// Xft.dpi / 96 from the text of a resource database; 1.0 when it is missing
// or not a positive number.
float scale_from_resources(std::string_view resources);

} // namespace quenmira::toolkit
