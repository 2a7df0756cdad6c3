/*
 * Finds the desktop's scale by reading the resource text of an X root window and parsing one entry
 * from it. The overload without arguments opens a connection and passes its screen's root to the
 * other, which hands the text to scale_from_resources(). Without a connection, screen, reply or
 * usable entry the result is 1.0.
 */
#include "gui/toolkit/display_scale.hpp"

#include "gui/toolkit/xcb_support.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace quenmira::toolkit {

float scale_from_resources(std::string_view resources) {
    // Only a key at the start of a line counts ("Xft.dpi:" inside a value does not).
    constexpr std::string_view key = "Xft.dpi:";
    std::size_t at = resources.find(key);
    while (at != std::string_view::npos && at != 0 && resources[at - 1] != '\n') {
        at = resources.find(key, at + 1);
    }
    if (at == std::string_view::npos) {
        return 1.0f;
    }
    const std::size_t start = at + key.size();
    // Without a newline the count stays huge and substr() takes the rest. The copy gives strtof()
    // its terminating null.
    const std::string value(resources.substr(start, resources.find('\n', start) - start));
    const float dpi = std::strtof(value.c_str(), nullptr);
    // 144 gives 1.5, while 480 gives 5 and is cut to 4.
    return dpi > 0.0f ? std::clamp(dpi / 96.0f, min_scale_factor, max_scale_factor) : 1.0f;
}

float display_scale_factor(xcb_connection_t* connection, std::uint32_t root) {
    // The length counts 32-bit units, so up to 256 KiB are read.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 16);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply) {
        return 1.0f;
    }
    return scale_from_resources({static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))});
}

float display_scale_factor() {
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    float scale = 1.0f;
    if (xcb_connection_has_error(connection) == 0) {
        if (const xcb_screen_t* screen = screen_of(connection, screen_number)) {
            scale = display_scale_factor(connection, screen->root);
        }
    }
    // Even a failed xcb_connect() returns an object that must be released.
    xcb_disconnect(connection);
    return scale;
}

} // namespace quenmira::toolkit
