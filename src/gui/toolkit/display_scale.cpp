#include "gui/toolkit/display_scale.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace quenmira::toolkit {

float scale_from_resources(std::string_view resources)
{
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
    const std::string value(resources.substr(start, resources.find('\n', start) - start));
    const float dpi = std::strtof(value.c_str(), nullptr);
    return dpi > 0.0f ? std::clamp(dpi / 96.0f, 0.5f, 4.0f) : 1.0f;
}

float display_scale_factor(xcb_connection_t* connection, std::uint32_t root)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 16);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply) {
        return 1.0f;
    }
    return scale_from_resources({static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))});
}

float display_scale_factor()
{
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    float scale = 1.0f;
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screen_number && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        if (screens.rem > 0) {
            scale = display_scale_factor(connection, screens.data->root);
        }
    }
    xcb_disconnect(connection);
    return scale;
}

} // namespace quenmira::toolkit
